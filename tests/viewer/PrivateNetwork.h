#pragma once
// A network of the test's own: the process moves into a new network namespace
// and a mount namespace in which /etc/resolv.conf names 127.0.0.1 as the only
// name server. Besides loopback there is one more device, with an address and
// the default route, so that the browser engine sees a network to use; its
// other end (WireDevice) is where everything sent out that way arrives. Name
// lookups, loopback and that wire are all NetworkSentinel needs to watch.
//
// Must be called before any thread exists (a user namespace needs that, and
// the browser engine must start inside). As root the namespaces are made
// directly; otherwise inside a new user namespace, as `unshare -rn` does.

#include <QString>

namespace qeltest {

// The far end of the default route, seen by no one but the sentinel.
inline constexpr const char* WireDevice = "qel-wire";

// Empty when the process is now in its private network; else why it cannot be
// (the caller skips, saying so).
QString enterPrivateNetwork();

}  // namespace qeltest
