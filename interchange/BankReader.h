#pragma once
// A bank's tasks and answers read out as records, in table order, each page
// deciphered under the bank's key (the answers of a task in their table order).
// Rows whose Id gives no key are left out and counted.

#include "data/Database.h"
#include "interchange/BankRecords.h"
#include "pages/PageCipher.h"

#include <QVector>

#include <memory>
#include <optional>
#include <string_view>

namespace qel::interchange {

class BankReader : public RecordSource {
public:
    BankReader(qel::data::Database& database, std::string_view contentKeyPrefix);
    ~BankReader() override;
    BankReader(const BankReader&) = delete;
    BankReader& operator=(const BankReader&) = delete;

    // Throws DataError.
    bool next(TaskRecord& task) override;

    // Rows left out: their Id is not a whole number within 32 bits.
    int64_t rowsLeftOut() const { return FLeftOut; }

private:
    QVector<AnswerRecord> answersOf(int32_t taskId);

    std::unique_ptr<qel::data::RowStore> FTasks, FAnswers;
    qel::PageDecipherer FDecipherer;
    QVector<qel::data::RowKey> FBatch;
    int FInBatch = 0;
    std::optional<qel::data::RowKey> FLastKey;
    bool FEnded = false;
    int64_t FLeftOut = 0;
};

}  // namespace qel::interchange
