#pragma once
// Connection: the window's database connection. Opens a location (a file or a
// URI) with the engine chosen for it and hands out its tables.

#include "data/Database.h"

#include <QObject>

#include <functional>
#include <memory>

namespace qel::data {

// Tests only: takes the database just opened and returns what the window uses
// instead (a decorator that fails on purpose).
using DatabaseWrapper = std::function<std::unique_ptr<Database>(std::unique_ptr<Database>)>;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // `location` is a file path or a URI. Throws DataError naming it and the reason.
    void open(const QString& location, const QString& password, const DatabaseWrapper& wrap = {});
    bool isOpen() const { return FOpen; }
    // For transactions over both tables; throws DataError when not open.
    Database& database();
    // The named table of the open database; throws DataError naming it.
    std::unique_ptr<RowStore> openTable(const QString& name);
    // Ends the connection; its tables are switched off afterwards by their owner.
    void close();

private:
    std::unique_ptr<Database> FDatabase;
    bool FOpen = false;
};

}  // namespace qel::data
