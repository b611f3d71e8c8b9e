/*
 * Obtains the content key prefix and the database password from the settings or, on a terminal,
 * from a prompt, and returns them in an object that wipes them when it is destroyed. Both forms of
 * readQelSecrets read the settings and pass through secretsFrom, which asks only for what is
 * needed and missing. The form that takes a database also decides whether a password is needed
 * and, on a terminal, tries it by opening the database. The password of a server to be written to
 * takes a separate path, straight to the prompt.
 */
#include "cli/Secrets.h"

#include "cli/Messages.h"
#include "cli/QelDatabase.h"
#include "data/DataError.h"
#include "data/Location.h"
#include "import/Importer.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "settings/Settings.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

using namespace qel::settings;
using namespace qel::data;

namespace qel {

namespace {

// Global because a signal handler gets no argument of ours; it must be filled before the handler
// is installed.
termios savedTerminal;

// Ctrl+C at the prompt must not leave the terminal without echo.
extern "C" void restoreTerminalAndExit(int) {
    // Only calls allowed in a signal handler are made here: _exit, unlike exit, runs no
    // destructors and flushes no streams. 130 is 128 plus the number of SIGINT.
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    _exit(130);
}

}  // namespace

QString promptWithoutEcho(const QString& name) {
    std::fprintf(stderr, "%s: ", name.toUtf8().constData());
    std::fflush(stderr);
    // Fails when standard input is no terminal; the line is then read without touching echo or
    // signals.
    const bool terminal = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    struct sigaction previous = {};
    if (terminal) {
        struct sigaction restore = {};
        restore.sa_handler = restoreTerminalAndExit;
        // The handler is in place before echo goes off, and below echo is back before the handler
        // goes, so Ctrl+C finds no gap in which echo would stay off.
        sigaction(SIGINT, &restore, &previous);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        sigaction(SIGINT, &previous, nullptr);
    }
    // The Enter typed was not echoed either, so the line is ended here.
    std::fputs("\n", stderr);
    const QString value = QString::fromUtf8(line);
    // Only the local copy is wiped; the returned string is the caller's to wipe.
    WipeText(line);
    return value;
}

namespace {

QString obtain(const std::optional<QString>& configured, const QString& key, const QString& variable) {
    // A value that is set but empty counts as configured and is not asked for.
    if (configured) return *configured;
    if (isatty(STDIN_FILENO)) return promptWithoutEcho(key);
    throw SettingsError(QStringLiteral("%1 is not set: set the environment variable %2 or put %1=\"...\" in %3 "
                                       "(qel asks for it only when standard input is a terminal)")
                            .arg(key, variable, SettingsPlaces::defaultUserFile()));
}

}  // namespace

QelSecrets::~QelSecrets() {
    WipeText(contentKeyPrefix);
    wipeSecret(databasePassword);
}

namespace {

QelSecrets secretsFrom(const SecretSettings& settings, bool needPrefix, bool needPassword) {
    QelSecrets secrets;
    if (needPassword)
        secrets.databasePassword =
            obtain(settings.databasePassword, qel::settings::PasswordKey, qel::settings::PasswordVariable);
    if (needPrefix) {
        // Noted before the prompt, so that messages name the place the prefix really came from.
        const bool asked = !settings.contentKeyPrefix;
        const QString prefix =
            obtain(settings.contentKeyPrefix, qel::settings::PrefixKey, qel::settings::PrefixVariable);
        secrets.prefixSource = asked ? QStringLiteral("the prompt") : settings.prefixSource;
        // Must come before the conversion: toLatin1 replaces characters outside Latin-1, which
        // would hide them from the check.
        checkContentKeyPrefix(prefix, secrets.prefixSource);
        secrets.contentKeyPrefix = prefix.toLatin1().toStdString();
    }
    return secrets;
}

// On a terminal a password the bank or the server refuses is asked again,
// with its message, three times in all; the last refusal is the command's
// error.
void askAgainWhileRefused(const DatabaseFile& database, QString& password) {
    constexpr int Tries = 3;
    for (int tried = 1;; ++tried) {
        try {
            // Opened only to see whether the password is accepted, and closed at once. Refusals
            // one and two show the message and ask again; the third is thrown on to the caller.
            QelDatabase opened(database, password);
            return;
        } catch (const qel::data::DataError& e) {
            if (tried == Tries) throw;
            messages::error(e.text());
        }
        wipeSecret(password);
        password = promptWithoutEcho(qel::settings::PasswordKey);
    }
}

}  // namespace

QString destinationPassword(const QString& destination) {
    if (!destinationWantsPassword(destination)) return QString();
    if (!isatty(STDIN_FILENO))
        throw DataError(QStringLiteral("%1 asks for a password: set PGPASSWORD or put it in ~/.pgpass (qel asks for it "
                                       "only when standard input is a terminal)")
                            .arg(displayLocation(destination)));
    return promptWithoutEcho(QStringLiteral("Password for %1").arg(displayLocation(destination)));
}

// Read once: reading takes the secrets out of the environment.
QelSecrets readQelSecrets(bool needPrefix, bool needPassword) {
    return secretsFrom(readSecretSettings(SettingsPlaces::fromSystem()), needPrefix, needPassword);
}

QelSecrets readQelSecrets(bool needPrefix, const DatabaseFile& database) {
    // The bank's own keys are looked up under its location.
    SettingsPlaces places = SettingsPlaces::fromSystem();
    places.databaseArgument = database.path;
    const SecretSettings settings = readSecretSettings(places);
    // For a file only its own need counts, so a configured password is left unused when the file
    // has none. For a server a configured password is enough to make it needed.
    const bool needPassword =
        database.isFile ? database.needsPassword : settings.databasePassword || destinationWantsPassword(database.path);
    QelSecrets secrets = secretsFrom(settings, needPrefix, needPassword);
    // A configured password is tried too, so a wrong one in the settings leads to the prompt.
    // Without a terminal nothing is tried here.
    if (needPassword && isatty(STDIN_FILENO)) askAgainWhileRefused(database, secrets.databasePassword);
    return secrets;
}

}  // namespace qel
