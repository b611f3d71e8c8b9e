// The engines the viewer knows, and the choice of engine by a file's content.

#include "DataError.h"
#include "DatabaseEngine.h"
#include "sqlite/SqliteDatabase.h"

#include "JetEngine.h"

#include <QFile>
#include <QFileInfo>

const std::vector<DatabaseEngine>& databaseEngines()
{
    static const std::vector<DatabaseEngine> engines = {
        SqliteDatabase::engine(),
        jetDatabaseEngine(),
    };
    return engines;
}

const DatabaseEngine& engineForFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DataError(QStringLiteral("The database file %1 does not exist").arg(path));
    if (!info.isFile())
        throw DataError(QStringLiteral("The database path %1 is not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot read the database file %1: %2").arg(path, file.errorString()));
    const QByteArray head = file.read(DatabaseEngine::headLength);
    for (const DatabaseEngine& engine : databaseEngines())
        if (engine.recognises(head))
            return engine;
    throw DataError(QStringLiteral("%1 is not a database the viewer can read (neither an SQLite nor a Jet file)")
                        .arg(path));
}
