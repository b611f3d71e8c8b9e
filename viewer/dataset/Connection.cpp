#include "viewer/dataset/Connection.h"

#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/engines/DatabaseOpener.h"

namespace qel::data {

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() = default;

void Connection::open(const QString& location, const QString& password, const DatabaseWrapper& wrap) {
    const DatabaseEngine& engine = engineForLocation(location);
    FDatabase = engine.open(location, password);
    if (wrap) FDatabase = wrap(std::move(FDatabase));
    FOpen = true;
}

Database& Connection::database() {
    if (!FOpen) throw DataError(QStringLiteral("The database connection is not open"));
    return *FDatabase;
}

std::unique_ptr<RowStore> Connection::openTable(const QString& name) {
    return database().openTable(name);
}

void Connection::close() {
    // Closed even when the engine fails at it: its tables are switched off next.
    FOpen = false;
    if (FDatabase) FDatabase->close();
}

}  // namespace qel::data
