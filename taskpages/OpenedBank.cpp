#include "taskpages/OpenedBank.h"

namespace qel::taskpages {

using namespace qel::data;

OpenedBank::OpenedBank(std::unique_ptr<Database> database) : FDatabase(std::move(database)) {
    try {
        FDatabase->prepareForBulkReading();
        FTasks = FDatabase->openTable(qel::taskpages::TasksTable);
        FAnswers = FDatabase->openTable(qel::taskpages::AnswersTable);
        FPages = std::make_unique<TaskPages>(*FTasks, *FAnswers);
    } catch (...) {
        FDatabase->close();
        throw;
    }
}

OpenedBank::~OpenedBank() {
    FPages.reset();
    FDatabase->close();
}

}  // namespace qel::taskpages
