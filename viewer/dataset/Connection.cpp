#include "viewer/dataset/Connection.h"

#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/engines/DatabaseOpener.h"

namespace qel::data {

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() = default;

void Connection::open(const QString& location, const QString& password) {
    const DatabaseEngine& engine = engineForLocation(location);
    FDatabase = engine.open(location, password);
    FOpen = true;
}

std::unique_ptr<RowStore> Connection::openTable(const QString& name) {
    if (!FOpen) throw DataError(QStringLiteral("The database connection is not open"));
    return FDatabase->openTable(name);
}

void Connection::close() {
    if (FDatabase) FDatabase->close();
    FOpen = false;
}

}  // namespace qel::data
