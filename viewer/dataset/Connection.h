#pragma once
// Connection: the window's database connection. Opens a location (a file or a
// URI) with the engine chosen for it and hands out its tables.

#include "data/Database.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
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
    // A wrapper (tests) is given the database and is never handed tables opened ahead.
    void open(const QString& location, const QString& password, const DatabaseWrapper& wrap = {});
    // Starts opening a server's location and its named tables on a thread of
    // its own, so that the new session and the catalog are made while the
    // window is being built; the next open() of the same location and password
    // in this process takes that database, or throws its error, and openTable
    // those tables (a table that could not be opened ahead is asked for again,
    // so its error comes where it always has). Files are opened where they are
    // used: an engine's handle of a file belongs to the thread that made it.
    static void openAhead(const QString& location, const QString& password, const QStringList& tables);
    bool isOpen() const { return FOpen; }
    // For transactions over both tables; throws DataError when not open.
    Database& database();
    // The named table of the open database; throws DataError naming it.
    std::unique_ptr<RowStore> openTable(const QString& name);
    // Ends the connection; its tables are switched off afterwards by their owner.
    void close();

private:
    std::unique_ptr<Database> FDatabase;
    std::map<QString, std::unique_ptr<RowStore>> FOpenedAhead;
    bool FOpen = false;
};

}  // namespace qel::data
