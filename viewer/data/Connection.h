#pragma once
// Connection: the window's database connection. Opens a file with the engine
// that recognises its content and hands out its tables.

#include "Database.h"

#include <QObject>

#include <memory>

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Throws DataError naming the file and the reason.
    void open(const QString& path, const QString& password);
    bool isOpen() const { return FOpen; }
    // The named table of the open database; throws DataError naming it.
    std::unique_ptr<RowStore> openTable(const QString& name);
    // Ends the connection; its tables are switched off afterwards by their owner.
    void close();

private:
    std::unique_ptr<Database> FDatabase;
    bool FOpen = false;
};
