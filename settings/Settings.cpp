#include "settings/Settings.h"

#include "data/Location.h"
#include "files/OwnerOnly.h"
#include "files/PageFile.h"
#include "keys/BankKeys.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qel::settings {

using namespace qel::data;

namespace {

const QFileDevice::Permissions OthersMask = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// A line may hold a secret: its text is overwritten when the last copy goes.
struct SettingsLine {
    QString text;
    QString key;  // empty for comments, sections and blank lines

    ~SettingsLine() { wipeSecret(text); }
};

// Key and value are cut from the line through views, so that no other copy of
// a secret is made and left behind.
QString keyOf(const QString& line) {
    const QStringView trimmed = QStringView(line).trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith(';') || trimmed.startsWith('['))
        return QString();
    const qsizetype equals = trimmed.indexOf('=');
    return (equals < 0 ? trimmed : trimmed.left(equals).trimmed()).toString();
}

QString valueOf(const QString& line) {
    QStringView value = QStringView(line).mid(line.indexOf('=') + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return value.toString();
}

// The values of a settings file, secrets among them, overwritten when dropped.
struct FileValues {
    QHash<QString, QString> values;

    FileValues() = default;
    FileValues(const FileValues&) = default;
    FileValues& operator=(const FileValues&) = default;
    ~FileValues() {
        for (QString& value : values) wipeSecret(value);
    }
};

QVector<SettingsLine> readLines(const QString& path) {
    // Opened without waiting (a FIFO would block until someone writes to it)
    // and read only when it is a regular file.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw SettingsError(QStringLiteral("Cannot read the settings file %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw SettingsError(QStringLiteral("Cannot read the settings file %1: it is not a regular file").arg(path));
    }
    // Unbuffered: the lines are read into our own buffers, which are wiped,
    // not into the file's buffer, which would be freed as it is.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        close(fd);
        throw SettingsError(QStringLiteral("Cannot read the settings file %1: %2").arg(path, file.errorString()));
    }
    QVector<SettingsLine> lines;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        QString text = QString::fromUtf8(bytes);
        wipeSecret(bytes);
        while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
        lines.append({text, keyOf(text)});
        wipeSecret(text);
    }
    return lines;
}

void checkPrivate(const QString& path) {
    if (QFileInfo(path).permissions() & OthersMask)
        throw SettingsError(QStringLiteral("The settings file %1 can be read or changed by other users, but it "
                                           "holds secrets. Make it private with:  chmod 600 %1")
                                .arg(path));
}

// The keys and values of a settings file; unknown keys are refused so that a
// misspelt key does not pass unnoticed.
FileValues readSettingsFile(const QString& path, bool mustBePrivate) {
    if (mustBePrivate) checkPrivate(path);
    FileValues values;
    int number = 0;
    for (const SettingsLine& line : readLines(path)) {
        ++number;
        if (line.key.isEmpty()) continue;
        if (!line.text.contains('='))
            throw SettingsError(
                QStringLiteral("Settings file %1, line %2: expected Key=value").arg(path, QString::number(number)));
        using namespace qel::settings;
        if (line.key != DatabaseKey && line.key != PasswordKey && line.key != PrefixKey && line.key != PageEncodingKey)
            throw SettingsError(QStringLiteral("Settings file %1, line %2: unknown key \"%3\" (known: %4, %5, %6, %7)")
                                    .arg(path, QString::number(number), shortForMessage(line.key), DatabaseKey,
                                         PasswordKey, PrefixKey, PageEncodingKey));
        values.values.insert(line.key, valueOf(line.text));
    }
    return values;
}

std::optional<QString> environmentValue(const QProcessEnvironment& environment, const QString& name) {
    const QString value = environment.value(name);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<QString> fileValue(const FileValues& file, const QString& key) {
    const auto found = file.values.constFind(key);
    return found == file.values.constEnd() || found->isEmpty() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<QString> keptValue(const SettingsPlaces& places, const QString& location, keys::SecretKind kind) {
    if (!places.bankKeys || location.isEmpty()) return std::nullopt;
    try {
        return places.bankKeys->find(keys::BankId::of(location), kind);
    } catch (const keys::KeyStoreError& e) {
        throw SettingsError(QString::fromUtf8(e.what()));
    }
}

// Each secret from its environment variable, else the bank's own keys, else
// the user's settings file.
SecretSettings secretsFrom(const SettingsPlaces& places, const FileValues& user, const QString& location) {
    using namespace qel::settings;
    SecretSettings secrets;
    if ((secrets.contentKeyPrefix = environmentValue(places.environment, PrefixVariable))) {
        secrets.prefixSource = QStringLiteral("environment variable %1").arg(PrefixVariable);
        secrets.prefixOrigin = SecretOrigin::Environment;
    } else if ((secrets.contentKeyPrefix = keptValue(places, location, keys::SecretKind::ContentKeyPrefix))) {
        secrets.prefixSource =
            QStringLiteral("the key kept for %1 in %2").arg(keys::BankId::of(location).shown, places.bankKeys->where());
        secrets.prefixOrigin = SecretOrigin::BankKeys;
    } else if ((secrets.contentKeyPrefix = fileValue(user, PrefixKey))) {
        secrets.prefixSource = QStringLiteral("the settings file %1").arg(places.userFile);
        secrets.prefixOrigin = SecretOrigin::SettingsFile;
    }
    if ((secrets.databasePassword = environmentValue(places.environment, PasswordVariable)))
        secrets.passwordOrigin = SecretOrigin::Environment;
    else if ((secrets.databasePassword = keptValue(places, location, keys::SecretKind::DatabasePassword)))
        secrets.passwordOrigin = SecretOrigin::BankKeys;
    else if ((secrets.databasePassword = fileValue(user, PasswordKey)))
        secrets.passwordOrigin = SecretOrigin::SettingsFile;
    return secrets;
}

// The demo lies beside the program in the build tree, and in the shared data
// directory when installed. Empty when there is none.
QString demoDirectory(const QString& programDir) {
    if (QFileInfo::exists(QDir(programDir).filePath(qel::settings::DemoDatabaseName)))
        return QDir::cleanPath(programDir);
    return installedDataDirectory(programDir);
}

}  // namespace

QString installedDataDirectory(const QString& programDir) {
    // QEL_DATA_FROM_BIN: the install's data directory seen from its programs' (CMake's GNUInstallDirs).
    const QString directory = QDir::cleanPath(programDir + QStringLiteral("/" QEL_DATA_FROM_BIN));
    return QFileInfo::exists(QDir(directory).filePath(qel::settings::DemoDatabaseName)) ? directory : QString();
}

SettingsPlaces SettingsPlaces::fromSystem() {
    SettingsPlaces places{QProcessEnvironment::systemEnvironment(),
                          defaultUserFile(),
                          QCoreApplication::applicationDirPath(),
                          QDir::currentPath(),
                          QString(),
                          keys::openBankKeys(keys::defaultFallbackFile())};
    // Read now; every process started from here on (the browser engine's
    // helpers, renderers included) must not inherit them, and the process's
    // own first environment (its /proc/<pid>/environ) must not keep them.
    for (const QString& name : {qel::settings::PasswordVariable, qel::settings::PrefixVariable}) {
        const QByteArray variable = name.toLatin1();
        if (char* value = std::getenv(variable.constData())) WipeBytes(value, 0, std::strlen(value));
        qunsetenv(variable.constData());
    }
    return places;
}

QString shortForMessage(const QString& text) {
    constexpr int Shown = 40;
    if (text.size() <= Shown) return text;
    return text.left(Shown) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString SettingsPlaces::defaultUserFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/qel-viewer/viewer.ini");
}

ViewerSettings readSettings(const SettingsPlaces& places) {
    using namespace qel::settings;
    const FileValues user = QFileInfo::exists(places.userFile) ? readSettingsFile(places.userFile, true) : FileValues();

    ViewerSettings result;
    std::optional<QString> given = environmentValue(places.environment, DatabaseVariable);
    if (!places.databaseArgument.isEmpty()) given = places.databaseArgument;
    if (given) {
        result.databasePath = isUriLocation(*given) ? *given : QDir(places.currentDir).absoluteFilePath(*given);
    } else if (const auto fromFile = fileValue(user, DatabaseKey)) {
        // A relative path in the file is read from the file's own directory; a URI is kept as it is.
        result.databasePath =
            isUriLocation(*fromFile) ? *fromFile : QFileInfo(places.userFile).absoluteDir().absoluteFilePath(*fromFile);
    } else if (QFileInfo::exists(QDir(places.currentDir).filePath(DefaultDatabaseName))) {
        result.databasePath = QDir(places.currentDir).absoluteFilePath(DefaultDatabaseName);
    } else if (QFileInfo::exists(QDir(places.programDir).filePath(DefaultDatabaseName))) {
        result.databasePath = QDir(places.programDir).absoluteFilePath(DefaultDatabaseName);
    } else if (!demoDirectory(places.programDir).isEmpty()) {
        result.databasePath = QDir(demoDirectory(places.programDir)).absoluteFilePath(DemoDatabaseName);
        result.demo = true;
    } else {
        throw SettingsError(QStringLiteral("No database configured and no %1 found in %2 or %3. Set %4 or put "
                                           "\"%5=<path>\" in %6.")
                                .arg(DefaultDatabaseName, places.currentDir, places.programDir, DatabaseVariable,
                                     DatabaseKey, places.userFile));
    }

    if (result.demo) {
        // The demo's rows were enciphered under its own prefix: its settings
        // file is the only one that fits them.
        const QString demoFile = QDir(demoDirectory(places.programDir)).filePath(DemoSettingsName);
        if (!QFileInfo::exists(demoFile))
            throw SettingsError(QStringLiteral("The demo settings file %1 is missing").arg(demoFile));
        const FileValues demo = readSettingsFile(demoFile, false);
        result.contentKeyPrefix = fileValue(demo, PrefixKey);
        result.databasePassword = fileValue(demo, PasswordKey);
        result.prefixSource = QStringLiteral("the demo settings file %1").arg(demoFile);
        result.prefixOrigin = result.passwordOrigin = SecretOrigin::Demo;
        return result;
    }

    const SecretSettings secrets = secretsFrom(places, user, result.databasePath);
    result.contentKeyPrefix = secrets.contentKeyPrefix;
    result.prefixSource = secrets.prefixSource;
    result.databasePassword = secrets.databasePassword;
    result.prefixOrigin = secrets.prefixOrigin;
    result.passwordOrigin = secrets.passwordOrigin;
    return result;
}

SecretSettings readSecretSettings(const SettingsPlaces& places) {
    const FileValues user = QFileInfo::exists(places.userFile) ? readSettingsFile(places.userFile, true) : FileValues();
    const QString location = places.databaseArgument.isEmpty() || isUriLocation(places.databaseArgument)
                                 ? places.databaseArgument
                                 : QDir(places.currentDir).absoluteFilePath(places.databaseArgument);
    return secretsFrom(places, user, location);
}

std::optional<QString> readPageEncoding(const QString& userFile) {
    if (!QFileInfo::exists(userFile)) return std::nullopt;
    return fileValue(readSettingsFile(userFile, true), qel::settings::PageEncodingKey);
}

bool isPrintableAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

void checkContentKeyPrefix(const QString& prefix, const QString& source) {
    const bool printable = isPrintableAscii(prefix);
    if (prefix.size() != qel::settings::PrefixLength || !printable)
        throw SettingsError(QStringLiteral("%1 from %2 must be %3 printable ASCII characters; it has %4 characters%5")
                                .arg(qel::settings::PrefixKey, source)
                                .arg(qel::settings::PrefixLength)
                                .arg(prefix.size())
                                .arg(printable ? QString() : QStringLiteral(", not all of them printable ASCII")));
}

void rememberSettings(const QString& userFile, const std::optional<QString>& contentKeyPrefix,
                      const std::optional<QString>& databasePassword) {
    QVector<SettingsLine> lines;
    if (QFileInfo::exists(userFile)) {
        checkPrivate(userFile);
        lines = readLines(userFile);
    }
    const auto set = [&lines](const QString& key, const std::optional<QString>& value) {
        if (!value) return;
        // Built in one buffer: no intermediate copy of the value is left behind.
        QString text;
        text.reserve(key.size() + value->size() + 3);
        text.append(key).append(QStringLiteral("=\"")).append(*value).append('"');
        // The reader takes a key's last line: the value goes on the first one
        // and later ones are dropped.
        bool written = false;
        for (auto line = lines.begin(); line != lines.end();) {
            if (line->key != key) {
                ++line;
            } else if (written) {
                line = lines.erase(line);
            } else {
                wipeSecret(line->text);
                line->text = text;
                written = true;
                ++line;
            }
        }
        if (!written) lines.append({text, key});
        wipeSecret(text);
    };
    set(qel::settings::PrefixKey, contentKeyPrefix);
    set(qel::settings::PasswordKey, databasePassword);

    const QFileInfo info(userFile);
    if (!info.absoluteDir().exists() && !makeOwnerOnlyFolder(info.absolutePath()))
        throw SettingsError(QStringLiteral("Cannot create the directory %1").arg(info.absolutePath()));
    // Written beside it owner-only from the start, then put in its place in one step.
    QByteArray content;
    WipeOnExit wipeContent(content);
    qsizetype most = 0;  // three UTF-8 bytes at most per UTF-16 unit, and the line end
    for (const SettingsLine& line : lines) most += 3 * line.text.size() + 1;
    content.reserve(most);  // never moved while it grows, so no copy is left behind
    for (const SettingsLine& line : lines) {
        QByteArray bytes = line.text.toUtf8();
        content.append(bytes).append('\n');
        wipeSecret(bytes);
    }
    try {
        PageFile file(userFile, PageFile::Sync::ToDisk);
        file.write(content.constData(), content.size());
        file.finish();
    } catch (const PageFileError& e) {
        throw SettingsError(QString::fromStdString(e.Message()));
    }
}

}  // namespace qel::settings
