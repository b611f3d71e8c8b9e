#pragma once
// The two secrets, taken as the viewer takes them: the environment, else the
// user's settings file. A missing one is asked for without echo when standard
// input is a terminal; otherwise the command fails naming where to set it.
// Never from the command line, never printed.

#include <QString>

#include <string>

namespace qel {

struct QelSecrets {
    std::string contentKeyPrefix;  // 32 printable ASCII characters (checked)
    QString prefixSource;          // for messages: where it came from
    QString databasePassword;      // empty when the database needs none
    QelSecrets() = default;
    QelSecrets(QelSecrets&&) = default;
    QelSecrets(const QelSecrets&) = delete;
    QelSecrets& operator=(const QelSecrets&) = delete;
    ~QelSecrets();
};

struct DatabaseFile;

// Throws SettingsError (settings file unsafe or unreadable, a value missing or
// invalid).
QelSecrets readQelSecrets(bool needPrefix, bool needPassword);

// The password the database wants: a file's own when it has one; for a server
// DatabasePassword when it is set (as in the viewer), else none when libpq's
// own sources (PGPASSWORD, ~/.pgpass) serve, else asked for as above.
QelSecrets readQelSecrets(bool needPrefix, const DatabaseFile& database);

// The password of a server the command writes to: libpq's own sources
// (PGPASSWORD, ~/.pgpass), else asked for on a terminal; none for a file.
// Throws DataError when one is wanted and there is no terminal.
QString destinationPassword(const QString& destination);

// Asks for a secret on the terminal without echo (the name shown as the
// prompt, on standard error) and returns the line typed.
QString promptWithoutEcho(const QString& name);

}  // namespace qel
