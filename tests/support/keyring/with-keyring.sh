#!/bin/sh
# Runs a test with a session bus and a Secret Service of its own: a throwaway
# gnome-keyring-daemon, its login keyring made and unlocked under a test
# password in the test's HOME, gone with the bus when the test ends.
set -eu
exec dbus-run-session -- sh -c '
  printf "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' with-keyring "$@"
