#pragma once
// How the viewer opens a database file: by its content, whatever its name.
//
// Each engine is described by a DatabaseEngine entry: whether it recognises a
// file's first bytes, whether that file needs the DatabasePassword setting, and
// how to open it. databaseEngines() (DatabaseOpener.cpp) lists the entries the
// viewer knows, tried in order.
//
// Adding an engine: implement Database and RowStore for it (no SQL or other
// engine detail leaks above RowStore), write a function returning its
// DatabaseEngine entry, and add that entry in databaseEngines(). The Jet entry
// there is the example: viewer/jet/ provides `DatabaseEngine jetDatabaseEngine();`
// in jet/JetEngine.h and the CMake target `viewer_jet`, which viewer_engines links.

#include "Database.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct DatabaseEngine {
    QString name;
    // `head` holds the file's first bytes (up to headLength, fewer for a short file).
    std::function<bool(const QByteArray& head)> recognises;
    std::function<bool(const QString& path)> needsPassword;
    // Throws DataError naming the file and the reason when it cannot be opened
    // (e.g. a wrong password).
    std::function<std::unique_ptr<Database>(const QString& path, const QString& password)> open;

    static constexpr int headLength = 128;
};

// The engine for the file at `path`. Throws DataError when the file is missing
// or unreadable, or no engine recognises it ("... is not a database the viewer
// can read").
const DatabaseEngine& engineForFile(const QString& path);

const std::vector<DatabaseEngine>& databaseEngines();
