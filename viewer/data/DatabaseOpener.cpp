// The engines the viewer knows, and the choice of engine by a file's content.

#include "DataError.h"
#include "DatabaseEngine.h"
#include "sqlite/SqliteDatabase.h"

#ifdef QEL_HAVE_JET_ENGINE
#include "JetEngine.h"
#endif

#include <QFile>
#include <QFileInfo>

namespace {

#ifndef QEL_HAVE_JET_ENGINE
bool isJetFile(const QByteArray& head) { return head.mid(4, 15) == "Standard Jet DB"; }

// Recognised so that the message says what the file is; reading it comes later.
DatabaseEngine jetNotSupportedYet()
{
    DatabaseEngine e;
    e.name = QStringLiteral("Jet");
    e.recognises = isJetFile;
    e.needsPassword = [](const QString&) { return false; };
    e.open = [](const QString& path, const QString&) -> std::unique_ptr<Database> {
        throw DataError(QStringLiteral("%1 is a Jet (.mdb) database: this build cannot read Jet files yet. "
                                       "Convert it to SQLite or use an SQLite database.")
                            .arg(path));
    };
    return e;
}
#endif

}  // namespace

const std::vector<DatabaseEngine>& databaseEngines()
{
    static const std::vector<DatabaseEngine> engines = {
        SqliteDatabase::engine(),
#ifdef QEL_HAVE_JET_ENGINE
        jetDatabaseEngine(),
#else
        jetNotSupportedYet(),
#endif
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
