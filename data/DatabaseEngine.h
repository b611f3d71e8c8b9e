#pragma once
// How the viewer picks the engine for a database location.
//
// A location is either a file path or a URI ("scheme://..."). A URI belongs to
// the engine that lists its scheme; a file belongs to the engine that recognises
// its first bytes, whatever its name. Each engine is described by a
// DatabaseEngine entry; databaseEngines() (data/engines/) lists every
// engine the viewer knows, all of them always built, tried in order.
//
// Adding an engine: implement Database and RowStore for it (no SQL or other
// engine detail leaks above RowStore), write a function returning its
// DatabaseEngine entry, and add that entry in databaseEngines(). The Jet entry
// there is the example of a file engine (data/jet/, target `qel_data_jet`), the
// PostgreSQL entry of a server engine (data/postgres/, target `qel_data_postgres`).

#include "data/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qel::data {

struct DatabaseEngine {
    QString name;
    // Server engines: the URI schemes they open (lower case). Empty for file engines.
    QStringList schemes;
    // File engines: whether `head`, the file's first bytes (up to headLength,
    // fewer for a short file), is of this engine. Unset for server engines.
    std::function<bool(const QByteArray& head)> recognises;
    // Whether the location cannot be opened without the DatabasePassword
    // setting (the viewer then asks for it when it is not set).
    std::function<bool(const QString& location)> needsPassword;
    // Throws DataError naming the location and the reason when it cannot be
    // opened (e.g. a wrong password). An empty password means none was given.
    std::function<std::unique_ptr<Database>(const QString& location, const QString& password)> open;
    // Whether its databases take a persistent index made on request
    // (Database::addIndex); the others answer filters their own way.
    bool addsIndexes = false;

    static constexpr int headLength = 128;
};

}  // namespace qel::data
