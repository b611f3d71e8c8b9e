#pragma once
// A database that fails on purpose, for the window's fault-injection tests: it
// hands every call to a real database and its tables, counting the calls that
// can fail in a real engine (reads, writes, transactions, opening, closing;
// not the names and fields, which are read once when a table opens, nor a
// rollback, which fails only with the connection in a real engine). The call
// numbered `failAt` throws a DataError instead; with `lasting`, so does every
// call after it until the plan is changed (a lost server).

#include "data/Database.h"

#include <functional>
#include <memory>

namespace qeltest {

struct FaultPlan {
    int failAt = 0;  // 0: no fault
    bool lasting = false;
    int calls = 0;
    int failures = 0;
    QString firstFailure;  // the call that failed first, for messages
    // Whether a widget is being painted now (the test's application tells).
    std::function<bool()> painting;
    bool firstFailureWhilePainting = false;

    // Counts a call; throws when it is to fail.
    void check(const char* call);
};

// Wrap `database` or `store`; `plan` must outlive them.
std::unique_ptr<qel::data::RowStore> faultyRowStore(std::unique_ptr<qel::data::RowStore> store, FaultPlan& plan);
std::unique_ptr<qel::data::Database> faultyDatabase(std::unique_ptr<qel::data::Database> database, FaultPlan& plan);

}  // namespace qeltest
