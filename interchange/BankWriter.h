#pragma once
// Records written into a bank: each page enciphered under the bank's key
// through putPage's rule (read back and checked row by row), all of them in one
// transaction that finish() commits. A writer destroyed before finish(), or a
// record refused, leaves the bank as it was.

#include "data/Database.h"
#include "data/Transaction.h"
#include "interchange/BankRecords.h"

#include <QSet>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::interchange {

class BankWriter : public RecordSink {
public:
    // The prefix is kept (and wiped again) for the writer's life.
    BankWriter(qel::data::Database& database, std::string_view contentKeyPrefix);
    ~BankWriter() override;
    BankWriter(const BankWriter&) = delete;
    BankWriter& operator=(const BankWriter&) = delete;

    // Throws DataError naming the record (an Id the bank or an earlier record
    // already has, a value that does not fit its field, a failed read-back).
    void task(TaskRecord&& task) override;
    void skipped(const QString& what) override;
    void idsToCome(const std::vector<int32_t>& taskIds, const std::vector<int32_t>& answerIds) override;
    void finish();

    int64_t tasksWritten() const { return FTasks; }
    int64_t answersWritten() const { return FAnswers; }
    const QStringList& skippedOnes() const { return FSkipped; }

private:
    int32_t newId(bool answer);
    void claim(bool answer, int32_t id);

    qel::data::Database& FDatabase;
    std::string FPrefix;
    qel::data::Transaction FTransaction;
    QSet<int32_t> FTaskIds, FAnswerIds;
    int64_t FNextTaskId = 1, FNextAnswerId = 1;
    int64_t FTasks = 0, FAnswers = 0;
    QStringList FSkipped;
};

}  // namespace qel::interchange
