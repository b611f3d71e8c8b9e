#pragma once
// Putting one page into the database: the page is enciphered under its row's
// key and stored in the row's content field; the row is made when no row has
// that Id (a new answer needs the Id of its task). Other fields of the row may
// be set at the same time, each value bound as a parameter, converted to the
// field's kind. Before committing, the stored bytes are read back and
// deciphered: unless they give the page exactly, nothing is written.

#include "data/Database.h"
#include "data/Transaction.h"
#include "pagewrite/PageRows.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>
#include <string_view>

namespace qel {

struct FieldSetting {
    QString name;
    QString value;
};

struct PutRequest {
    PageTable table = PageTable::Tasks;
    int32_t id = 0;
    // Answers: the task the answer belongs to; needed when the row is new.
    std::optional<int32_t> taskOf;
    QVector<FieldSetting> fields;
    QByteArray page;
    // The row's stored content as the writer read it before changing the page
    // (empty: a row without content). When given, a row whose content differs
    // by the time of writing (another user saved it meanwhile), or that is
    // gone, is left alone: PageConflict.
    std::optional<QByteArray> storedAsRead;
    // Who writes, for messages: "qel put", "The page editor".
    QString writer = QStringLiteral("qel put");
};

struct PutOutcome {
    bool created = false;
    // The content now stored (the page enciphered).
    QByteArray stored;
};

// The row changed or vanished since the writer read it; nothing was written.
class PageConflict : public qel::data::DataError {
public:
    using DataError::DataError;
};

// The stored content of the row with this Id, read afresh; none when there
// is no such row. Throws DataError (a missing table or field, several rows).
std::optional<QByteArray> storedPage(qel::data::Database& database, PageTable table, int32_t id);

// Throws DataError naming what is wrong (a read-only database, a missing
// table or field, a value that does not fit its field, no task for a new
// answer, several rows with the Id, a failed read-back); the database is then
// as it was.
PutOutcome putPage(qel::data::Database& database, std::string_view contentKeyPrefix, const PutRequest& request);
// The same inside a transaction the caller holds, for many pages written
// together: the caller commits, or rolls all of them back (a refused
// storedAsRead update rolls it back here).
PutOutcome putPageInTransaction(qel::data::Database& database, qel::data::Transaction& transaction,
                                std::string_view contentKeyPrefix, const PutRequest& request);

// "NAME=VALUE" as given on a command line; throws DataError when there is no "=" or no name.
FieldSetting parseFieldSetting(const QString& text);

}  // namespace qel
