#pragma once
// The viewer's settings and where they come from.
//
// - DatabasePassword, ContentKeyPrefix: environment variables
//   QEL_DATABASE_PASSWORD and QEL_CONTENT_KEY_PREFIX (for scripts), else the
//   bank's own keys (keys/: the desktop keyring, else an owner-only file),
//   else the user's settings file, else the dialog that asks for the bank's
//   keys (which may remember them as the bank's own).
// - PageEncoding: qel's code page for pages that neither declare one nor are
//   UTF-8 (the settings file only).
// - The database: the command line's DATABASE, else QEL_DATABASE, else "Database" in the settings file, else
//   "1.mdb" in the current directory, else "1.mdb" beside the program, else the
//   demo database (beside the program, or in the installed data directory),
//   which always uses its own settings file.
//
// The settings file holds "Key=value" lines (values may be put in double
// quotes; "#" and ";" start comments; [sections] are ignored). Because it holds
// secrets it must be private to its owner; a file others may read is refused.
//
// Secret values never appear in a message: errors name the setting and where it
// came from, not its value.

#include "rtl/Exception.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

namespace qel::keys {
class BankKeys;
}

namespace qel::settings {

class SettingsError : public Exception {
public:
    explicit SettingsError(const QString& message) : Exception(message.toStdString()) {}
    QString text() const { return QString::fromStdString(Message()); }
};

inline const QString DatabaseKey = QStringLiteral("Database");
inline const QString PasswordKey = QStringLiteral("DatabasePassword");
inline const QString PrefixKey = QStringLiteral("ContentKeyPrefix");
// qel's code page for pages that neither declare one nor are UTF-8.
inline const QString PageEncodingKey = QStringLiteral("PageEncoding");
inline const QString DatabaseVariable = QStringLiteral("QEL_DATABASE");
inline const QString PasswordVariable = QStringLiteral("QEL_DATABASE_PASSWORD");
inline const QString PrefixVariable = QStringLiteral("QEL_CONTENT_KEY_PREFIX");
inline const QString DefaultDatabaseName = QStringLiteral("1.mdb");
inline const QString DemoDatabaseName = QStringLiteral("demo.sqlite");
inline const QString DemoSettingsName = QStringLiteral("demo.ini");
inline constexpr int PrefixLength = 32;

// Where settings are looked for. fromSystem() gives the real places; tests
// point them elsewhere.
struct SettingsPlaces {
    QProcessEnvironment environment;
    QString userFile;    // the user's settings file
    QString programDir;  // beside the program: "1.mdb", the demo
    QString currentDir;
    // The database named on the command line; it goes before QEL_DATABASE.
    QString databaseArgument;
    // Each bank's own keys; none in tests that do not need them.
    std::shared_ptr<qel::keys::BankKeys> bankKeys;

    // The bank keys are the user's store (keys::openBankKeys). Takes QEL_DATABASE_PASSWORD and QEL_CONTENT_KEY_PREFIX
    // out of the process environment once copied, their values overwritten where they were: call it before the browser
    // engine starts.
    static SettingsPlaces fromSystem();
    // <user configuration directory>/qel-viewer/viewer.ini
    static QString defaultUserFile();
};

// Where a secret was found: the window judges and asks again about what it did
// not come from the environment, which scripts set on purpose.
enum class SecretOrigin { None, Environment, BankKeys, SettingsFile, Demo };

struct ViewerSettings {
    QString databasePath;
    bool demo = false;
    std::optional<QString> databasePassword;
    std::optional<QString> contentKeyPrefix;
    // Where the prefix came from, for messages ("environment variable ...").
    QString prefixSource;
    SecretOrigin prefixOrigin = SecretOrigin::None;
    SecretOrigin passwordOrigin = SecretOrigin::None;
};

// Throws SettingsError (unsafe or unreadable settings file, no database found).
ViewerSettings readSettings(const SettingsPlaces& places);

// The shared data directory of an installed program (<prefix>/share/qel-viewer,
// holding the demo, for a program in <prefix>/bin); empty for a program that is
// not installed (the build tree).
QString installedDataDirectory(const QString& programDir);

// The two secrets alone, for a program that is given its database
// (places.databaseArgument, whose own keys are looked up when it is set): each
// from its environment variable, else the bank's keys, else the user's
// settings file (which must be private). Throws SettingsError.
struct SecretSettings {
    std::optional<QString> databasePassword;
    std::optional<QString> contentKeyPrefix;
    QString prefixSource;  // see ViewerSettings
    SecretOrigin prefixOrigin = SecretOrigin::None;
    SecretOrigin passwordOrigin = SecretOrigin::None;
};
SecretSettings readSecretSettings(const SettingsPlaces& places);

// PageEncoding from the user's settings file (which must be private, as it
// holds secrets); none when the file or the key is missing. Throws
// SettingsError.
std::optional<QString> readPageEncoding(const QString& userFile);

bool isPrintableAscii(const QString& text);

// A name or value from outside as a message shows it: its start only, with its
// length, so that a huge one cannot flood a message box.
QString shortForMessage(const QString& text);

// Throws SettingsError unless the prefix is 32 printable ASCII characters.
void checkContentKeyPrefix(const QString& prefix, const QString& source);

// Writes the given values into the settings file, keeping its other lines,
// readable and writable by its owner only. Throws SettingsError.
void rememberSettings(const QString& userFile, const std::optional<QString>& contentKeyPrefix,
                      const std::optional<QString>& databasePassword);

}  // namespace qel::settings
