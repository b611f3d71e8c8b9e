#pragma once
// A database transaction for the length of a scope: begun on construction,
// rolled back on destruction unless commit() succeeded, so that an error or an
// exception leaves the data as it was.

#include "data/Database.h"

namespace qel::data {

class Transaction {
public:
    explicit Transaction(Database& database) : FDatabase(database) { FDatabase.beginTransaction(); }
    ~Transaction() {
        if (!FOpen) return;
        try {
            FDatabase.rollbackTransaction();
        } catch (const DataError&) {
            // The engine undoes an unfinished transaction when the connection
            // ends; nothing more can be done here.
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DataError; the transaction then stays open and is rolled back.
    void commit() {
        FDatabase.commitTransaction();
        FOpen = false;
    }

    // Ends it now, undone (after a statement the engine refused, when nothing
    // more can be done in it); the destructor then does nothing.
    void rollback() {
        if (!FOpen) return;
        FOpen = false;
        FDatabase.rollbackTransaction();
    }

private:
    Database& FDatabase;
    bool FOpen = true;
};

}  // namespace qel::data
