// The engines the viewer knows, and the choice of engine for a location: a URI
// by its scheme, a file by its content.

#include "data/engines/DatabaseOpener.h"
#include "data/DataError.h"
#include "data/Location.h"
#include "data/sqlite/SqliteDatabase.h"

#include "data/jet/JetEngine.h"
#include "data/postgres/PgEngine.h"

#include <QFile>
#include <QFileInfo>

namespace qel::data {

// Built on the first call and kept until the program ends, so the references to single engines
// returned below stay valid. The order counts: the first engine that accepts a location gets it.
const std::vector<DatabaseEngine>& databaseEngines() {
    static const std::vector<DatabaseEngine> engines = {
        SqliteDatabase::engine(),
        jetDatabaseEngine(),
        pgDatabaseEngine(),
    };
    return engines;
}

namespace {

const DatabaseEngine& engineForUri(const QString& location) {
    const QString scheme = uriScheme(location);
    for (const DatabaseEngine& engine : databaseEngines())
        if (engine.schemes.contains(scheme)) return engine;
    QStringList known;
    for (const DatabaseEngine& engine : databaseEngines())
        for (const QString& s : engine.schemes) known << s + QStringLiteral("://");
    throw DataError(QStringLiteral("%1: the viewer opens no database of the kind \"%2://\" (it knows %3 and files)")
                        .arg(displayLocation(location), scheme, known.join(QStringLiteral(", "))));
}

// Missing, not a file and unreadable are tested in that order, so that each fault gets its own
// message. The file's name plays no part in the choice.
const DatabaseEngine& engineForFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw DataError(QStringLiteral("The database file %1 does not exist").arg(path));
    if (!info.isFile()) throw DataError(QStringLiteral("The database path %1 is not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot read the database file %1: %2").arg(path, file.errorString()));
    // A file shorter than headLength gives a shorter head, down to an empty one, so a recogniser
    // has to heed the size.
    const QByteArray head = file.read(DatabaseEngine::headLength);
    // An engine reached by URI alone, such as PostgreSQL, leaves recognises unset, so it is tested
    // before the call.
    for (const DatabaseEngine& engine : databaseEngines())
        if (engine.recognises && engine.recognises(head)) return engine;
    throw DataError(
        QStringLiteral("%1 is not a database the viewer can read (neither an SQLite nor a Jet file)").arg(path));
}

}  // namespace

const DatabaseEngine& engineForLocation(const QString& location) {
    return isUriLocation(location) ? engineForUri(location) : engineForFile(location);
}

}  // namespace qel::data
