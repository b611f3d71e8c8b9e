/*
 * Stores one page, enciphered under its row's key, by updating the row with the Id or inserting a
 * new one. A request is first turned into a set of column values with a flag for each changed
 * column; the row is then looked up, written, and read back through the same Id lookup. putPage()
 * wraps this in a transaction of its own, while putPageInTransaction() leaves the commit to its
 * caller. storedPage() gives the content that an editor later hands back as storedAsRead, so that
 * a change made in between is noticed.
 */
#include "pagewrite/PutPage.h"

#include "data/DataError.h"
#include "data/Transaction.h"
#include "pages/PageCipher.h"

#include <QDateTime>
#include <QSet>

#include <exception>

using namespace qel::taskpages;
using namespace qel::data;

namespace qel {

namespace {

// Callers check with requiredColumn() that the table has an Id field before they filter on it.
RowFilter idEquals(int32_t id) {
    return RowFilter(FieldEquals{IdField, id});
}

// The value of a --field setting as its field holds it.
QVariant convertedValue(const RowStore& store, const FieldInfo& field, const QString& text) {
    // Builds the error without throwing it, so that each case below shows its own throw.
    const auto refuse = [&](const QString& expected) {
        return DataError(QStringLiteral("The field \"%1\" of \"%2\" holds %3; \"%4\" is not one")
                             .arg(field.name, store.name(), expected, text));
    };
    bool ok = false;
    // Numbers, booleans and dates are trimmed before conversion, so " 42 " sets an integer field
    // to 42. Text is kept exactly as given, spaces included. A whole number beyond 64 bits fails
    // the conversion and is refused like a word would be.
    switch (field.kind) {
        case FieldKind::Integer: {
            const qlonglong number = text.trimmed().toLongLong(&ok);
            if (!ok) throw refuse(QStringLiteral("whole numbers"));
            return number;
        }
        case FieldKind::Real: {
            const double number = text.trimmed().toDouble(&ok);
            if (!ok) throw refuse(QStringLiteral("numbers"));
            return number;
        }
        case FieldKind::Boolean: {
            const QString word = text.trimmed().toLower();
            if (word == "1" || word == "true" || word == "yes") return true;
            if (word == "0" || word == "false" || word == "no") return false;
            throw refuse(QStringLiteral("true or false"));
        }
        case FieldKind::DateTime: {
            const QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!moment.isValid()) throw refuse(QStringLiteral("dates and times (e.g. 2024-05-31T14:30:00)"));
            return moment;
        }
        case FieldKind::Blob:
            throw DataError(QStringLiteral("The field \"%1\" of \"%2\" holds bytes; qel put sets only text and number "
                                           "fields")
                                .arg(field.name, store.name()));
        case FieldKind::Text:
        case FieldKind::Other:
            break;
    }
    return text;
}

// Fills `values` and `changed` with the request's other fields.
void setOtherFields(const RowStore& store, const PutRequest& request, RowValues& values, QVector<bool>& changed) {
    // Columns already set, kept by index and not by name: field names match without regard to
    // case, so "Title" and "title" count as the same field given twice.
    QSet<int> seen;
    for (const FieldSetting& setting : request.fields) {
        const int column = requiredColumn(store, setting.name);
        const QString name = store.fields()[column].name;
        // The Id and the content come from the request itself, as does the task of an answer; a
        // setting for one of them would compete with the value putPageInTransaction() puts in the
        // same column.
        if (name.compare(IdField, Qt::CaseInsensitive) == 0 || name.compare(ContentField, Qt::CaseInsensitive) == 0 ||
            (request.table == PageTable::Answers && name.compare(TaskIdField, Qt::CaseInsensitive) == 0))
            throw DataError(QStringLiteral("The field \"%1\" is set by %2 itself%3")
                                .arg(name, request.writer,
                                     request.table == PageTable::Answers && name == TaskIdField
                                         ? QStringLiteral(" (use --task-of)")
                                         : QString()));
        if (seen.contains(column)) throw DataError(QStringLiteral("The field \"%1\" is given twice").arg(name));
        seen.insert(column);
        values[column] = convertedValue(store, store.fields()[column], setting.value);
        changed[column] = true;
    }
}

// Makes sure an answer is not attached to a task that does not exist. One key is enough to show
// that the task is there.
void requireTask(Database& database, int32_t taskId) {
    std::unique_ptr<RowStore> tasks = database.openTable(tableName(PageTable::Tasks));
    requiredColumn(*tasks, IdField);
    if (tasks->keys(idEquals(taskId), std::nullopt, 1).isEmpty())
        throw DataError(
            QStringLiteral("There is no task with Id %1 in \"%2\"; put the task first").arg(taskId).arg(tasks->name()));
}

// The one row with the Id, if any.
std::optional<RowKey> rowWithId(RowStore& store, int32_t id, const QString& writer) {
    // Two keys are enough to tell a single row from several, however many share the Id.
    const QVector<RowKey> keys = store.keys(idEquals(id), std::nullopt, 2);
    if (keys.size() > 1)
        throw DataError(QStringLiteral("The table \"%1\" has several rows with Id %2; %3 changes none of them")
                            .arg(store.name(), QString::number(id), writer));
    if (keys.isEmpty()) return std::nullopt;
    return keys.first();
}

[[noreturn]] void refuseChangedRow(const PutRequest& request, bool gone) {
    throw PageConflict(QStringLiteral("The page of the %1 with Id %2 was %3 by another user since it was read; "
                                      "nothing was written")
                           .arg(rowKindName(request.table))
                           .arg(request.id)
                           .arg(gone ? QStringLiteral("deleted") : QStringLiteral("changed")));
}

}  // namespace

// No value means there is no such row, whereas a row whose content is NULL or empty gives an empty
// array. The caller can pass the result on as storedAsRead and keep that difference.
std::optional<QByteArray> storedPage(Database& database, PageTable table, int32_t id) {
    std::unique_ptr<RowStore> store = database.openTable(tableName(table));
    requiredColumn(*store, IdField);
    const int contentColumn = requiredColumn(*store, ContentField);
    const std::optional<RowKey> key = rowWithId(*store, id, QStringLiteral("the page editor"));
    if (!key) return std::nullopt;
    return contentBytes(store->rows({*key}).first().value(contentColumn));
}

// Splits at the first "=", so the value may hold more of them: "a=b=c" gives the name "a" and the
// value "b=c". Only the name is trimmed. An "=" at position 0 leaves no name and is refused like a
// missing one.
FieldSetting parseFieldSetting(const QString& text) {
    const int equals = text.indexOf('=');
    if (equals <= 0) throw DataError(QStringLiteral("--field wants NAME=VALUE, not \"%1\"").arg(text));
    return FieldSetting{text.left(equals).trimmed(), text.mid(equals + 1)};
}

PutOutcome putPage(Database& database, std::string_view contentKeyPrefix, const PutRequest& request) {
    Transaction transaction(database);
    PutOutcome outcome = putPageInTransaction(database, transaction, contentKeyPrefix, request);
    transaction.commit();
    return outcome;
}

// Everything that can be refused from the request alone, such as an unknown field or a value of
// the wrong kind, is refused before any row is written. An exception leaves the caller's
// transaction uncommitted.
PutOutcome putPageInTransaction(Database& database, Transaction& transaction, std::string_view contentKeyPrefix,
                                const PutRequest& request) {
    std::unique_ptr<RowStore> store = database.openTable(tableName(request.table));
    store->requireWriteAccess(database, {QStringLiteral("SELECT"), QStringLiteral("UPDATE")}, request.writer);
    const int idColumn = requiredColumn(*store, IdField);
    const int contentColumn = requiredColumn(*store, ContentField);
    const int taskColumn = request.table == PageTable::Answers ? requiredColumn(*store, TaskIdField) : -1;

    const int fieldCount = store->fields().size();
    // The values run parallel to the table's fields; `changed` marks the columns an update is to
    // write, so the row's other fields keep what they hold.
    RowValues values(fieldCount);
    QVector<bool> changed(fieldCount, false);
    setOtherFields(*store, request, values, changed);

    PageDecipherer cipher(contentKeyPrefix);
    const std::string stored =
        cipher.encipher(request.id, std::string_view(request.page.constData(), size_t(request.page.size())));
    // From a non-null pointer: an empty page is stored as an empty value, not as NULL.
    values[contentColumn] = QByteArray(stored.data(), qsizetype(stored.size()));
    changed[contentColumn] = true;

    PutOutcome outcome;
    const std::optional<RowKey> existing = rowWithId(*store, request.id, request.writer);
    // A new answer must name its task. For an existing answer taskOf is optional, and when given
    // it moves the answer to that task, which must exist.
    if (request.table == PageTable::Answers) {
        if (!existing && !request.taskOf)
            throw DataError(
                QStringLiteral("There is no answer with Id %1; a new answer needs --task-of TASKID").arg(request.id));
        if (request.taskOf) {
            requireTask(database, *request.taskOf);
            values[taskColumn] = qlonglong(*request.taskOf);
            changed[taskColumn] = true;
        }
    }
    if (existing && request.storedAsRead) {
        // The row as it is now must hold the content read; the update itself
        // checks the whole row again, so that a change in between is caught too.
        const RowValues now = store->rows({*existing}).first();
        // Compares the enciphered bytes, so no key is involved. A NULL content equals an empty
        // storedAsRead, since contentBytes() gives an empty array for both.
        if (contentBytes(now.value(contentColumn)) != *request.storedAsRead) refuseChangedRow(request, false);
        try {
            store->updateRowAsRead(*existing, now, values, changed);
        } catch (const DataError&) {
            // Refused by the server (a constraint, a trigger) or changed by
            // another user meanwhile. The failed transaction takes no more
            // statements on some engines: the re-check has one of its own,
            // and the server's own reason is what is said when nobody else
            // changed the row.
            const std::exception_ptr refused = std::current_exception();
            // This undoes the caller's whole transaction, including pages put earlier in it; the
            // caller must not go on to commit.
            transaction.rollback();
            Transaction recheck(database);
            const std::optional<RowKey> still = rowWithId(*store, request.id, request.writer);
            if (!still) refuseChangedRow(request, true);
            if (contentBytes(store->rows({*still}).first().value(contentColumn)) != *request.storedAsRead)
                refuseChangedRow(request, false);
            std::rethrow_exception(refused);
        }
    } else if (existing) {
        // Without storedAsRead the row is overwritten whatever it holds now.
        store->updateRow(*existing, values, changed);
    } else if (request.storedAsRead) {
        // The writer had read a row that is no longer there; inserting it again would bring back a
        // page that another user deleted.
        refuseChangedRow(request, true);
    } else {
        // INSERT is asked for only here, so a user who may only update can still replace existing
        // pages.
        store->requireWriteAccess(database, {QStringLiteral("INSERT")},
                                  request.writer + QStringLiteral(" (a new row)"));
        // The Id is set for a new row only; an update leaves the Id column unmarked.
        values[idColumn] = qlonglong(request.id);
        store->insertRow(values);
        outcome.created = true;
    }

    // Read back the way every reader finds the row: by its Id.
    const std::optional<RowKey> written = rowWithId(*store, request.id, request.writer);
    if (!written)
        throw DataError(QStringLiteral("The %1 with Id %2 cannot be found after writing it; nothing was changed")
                            .arg(rowKindName(request.table))
                            .arg(request.id));
    // Runs before the commit, so a field that cut short or altered the bytes is found while the
    // write can still be undone.
    const QByteArray readBack = contentBytes(store->rows({*written}).first().value(contentColumn));
    const std::string page =
        cipher.decipher(request.id, std::string_view(readBack.constData(), size_t(readBack.size())));
    if (page != std::string_view(request.page.constData(), size_t(request.page.size())))
        throw DataError(QStringLiteral("The page read back from the %1 with Id %2 differs from the page written; "
                                       "nothing was changed")
                            .arg(rowKindName(request.table))
                            .arg(request.id));
    // The bytes as the database returned them, fit to serve as storedAsRead for the writer's next
    // save.
    outcome.stored = readBack;
    return outcome;
}

}  // namespace qel
