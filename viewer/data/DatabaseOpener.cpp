// The engines the viewer knows, and the choice of engine for a location: a URI
// by its scheme, a file by its content.

#include "DataError.h"
#include "DatabaseEngine.h"
#include "sqlite/SqliteDatabase.h"

#include "JetEngine.h"
#include "PgEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace qel::data {

// The list is built on the first call and lives until the program ends, so the functions below can
// return references into it. Order counts: the first engine that matches is taken.
const std::vector<DatabaseEngine>& databaseEngines() {
    static const std::vector<DatabaseEngine> engines = {
        SqliteDatabase::engine(),
        jetDatabaseEngine(),
        pgDatabaseEngine(),
    };
    return engines;
}

namespace {

// RFC 3986 scheme, then "://". A Windows-style "C:/..." or a plain path never matches.
const QRegularExpression UriPattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));

QString schemeOf(const QString& location) {
    const QRegularExpressionMatch match = UriPattern.match(location);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

const DatabaseEngine& engineForUri(const QString& location) {
    const QString scheme = schemeOf(location);
    for (const DatabaseEngine& engine : databaseEngines())
        if (engine.schemes.contains(scheme)) return engine;
    QStringList known;
    for (const DatabaseEngine& engine : databaseEngines())
        for (const QString& s : engine.schemes) known << s + QStringLiteral("://");
    // The location passes through displayLocation() because a URI can carry a password, which
    // would otherwise end up in the message.
    throw DataError(QStringLiteral("%1: the viewer opens no database of the kind \"%2://\" (it knows %3 and files)")
                        .arg(displayLocation(location), scheme, known.join(QStringLiteral(", "))));
}

const DatabaseEngine& engineForFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw DataError(QStringLiteral("The database file %1 does not exist").arg(path));
    if (!info.isFile()) throw DataError(QStringLiteral("The database path %1 is not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot read the database file %1: %2").arg(path, file.errorString()));
    const QByteArray head = file.read(DatabaseEngine::headLength);
    // An engine may leave recognises empty and is then passed over; calling an empty std::function
    // would throw.
    for (const DatabaseEngine& engine : databaseEngines())
        if (engine.recognises && engine.recognises(head)) return engine;
    throw DataError(
        QStringLiteral("%1 is not a database the viewer can read (neither an SQLite nor a Jet file)").arg(path));
}

}  // namespace

bool isUriLocation(const QString& location) {
    return UriPattern.match(location).hasMatch();
}

QString displayLocation(const QString& location) {
    if (!isUriLocation(location)) return location;
    // Whatever the URI holds after "user:" up to "@" in its authority is a password.
    static const QRegularExpression password(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:]*):[^/?#@]*@"));
    static const QRegularExpression passwordParameter(QStringLiteral("([?&]password=)[^&#]*"),
                                                      QRegularExpression::CaseInsensitiveOption);
    QString shown = location;
    shown.replace(password, QStringLiteral("\\1@"));
    shown.replace(passwordParameter, QStringLiteral("\\1(hidden)"));
    return shown;
}

// A URI is judged by its scheme alone, without connecting, whereas a path is opened and its first
// bytes are read. Either way a DataError is thrown when no engine fits, so callers always get a
// usable entry.
const DatabaseEngine& engineForLocation(const QString& location) {
    return isUriLocation(location) ? engineForUri(location) : engineForFile(location);
}

}  // namespace qel::data
