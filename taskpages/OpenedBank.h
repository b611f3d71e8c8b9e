#pragma once
// A bank opened for reading its pages in bulk: its tasks and answers tables
// and the task pages over them, closed together. qel's commands and the
// window's search panel read a whole bank this way.

#include "data/Database.h"
#include "taskpages/TaskPages.h"

#include <memory>

namespace qel::taskpages {

class OpenedBank {
public:
    // Takes the database just opened; prepares it for bulk reading and opens
    // both tables. Throws DataError (the database is closed again).
    explicit OpenedBank(std::unique_ptr<qel::data::Database> database);
    ~OpenedBank();
    OpenedBank(const OpenedBank&) = delete;
    OpenedBank& operator=(const OpenedBank&) = delete;

    qel::data::Database& database() { return *FDatabase; }
    TaskPages& pages() { return *FPages; }

private:
    std::unique_ptr<qel::data::Database> FDatabase;
    std::unique_ptr<qel::data::RowStore> FTasks;
    std::unique_ptr<qel::data::RowStore> FAnswers;
    std::unique_ptr<TaskPages> FPages;
};

}  // namespace qel::taskpages
