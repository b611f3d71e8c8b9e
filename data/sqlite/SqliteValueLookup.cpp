#include "data/sqlite/SqliteValueLookup.h"

#include "data/DataError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

namespace qel::data {

namespace {

// The values "field = n" can match: numbers equal to their integer form (SQLite
// compares 5.0 equal to 5). Text never equals a number in a field of numeric
// or no affinity; the window accepts only integer fields for the filter.
const char* const IntegerValueCondition = "typeof(%2) IN ('integer', 'real') AND %2 = CAST(%2 AS INTEGER)";

}  // namespace

SqliteValueLookup::SqliteValueLookup(QSqlDatabase db, QString quotedTable, QString quotedField, QString rowid)
    : FDb(std::move(db)), FTable(std::move(quotedTable)), FField(std::move(quotedField)), FRowid(std::move(rowid)) {
    // Qt's SQLite driver hands out its sqlite3 handle (as for SqliteStatements).
    const QVariant handle = FDb.driver() ? FDb.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        FHandle = *static_cast<sqlite3* const*>(handle.data());
}

bool SqliteValueLookup::inWriteTransaction() const {
    // Without the handle nothing tells: every query then builds afresh.
    return !FHandle || sqlite3_txn_state(FHandle, nullptr) == SQLITE_TXN_WRITE;
}

bool SqliteValueLookup::current() const {
    return FBuilt && !FProvisional && stamp() == FStamp;
}

SqliteValueLookup::Stamp SqliteValueLookup::stamp() const {
    QSqlQuery query(FDb);
    Stamp result;
    if (query.exec(QStringLiteral("PRAGMA data_version")) && query.next())
        result.dataVersion = query.value(0).toLongLong();
    if (query.exec(QStringLiteral("SELECT total_changes()")) && query.next())
        result.totalChanges = query.value(0).toLongLong();
    return result;
}

void SqliteValueLookup::build() {
    const Stamp before = stamp();
    QSqlQuery query(FDb);
    query.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT CAST(%2 AS INTEGER), %3 FROM %1 WHERE ") + QLatin1String(IntegerValueCondition);
    if (!query.exec(sql.arg(FTable, FField, FRowid)))
        throw DataError(QStringLiteral("Cannot read %1 of table %2: %3").arg(FField, FTable, query.lastError().text()));
    std::vector<Entry> entries;
    while (query.next()) entries.emplace_back(query.value(0).toLongLong(), query.value(1).toLongLong());
    std::sort(entries.begin(), entries.end());
    FEntries = std::move(entries);
    FStamp = before;
    FBuilt = true;
    FProvisional = inWriteTransaction();
}

std::vector<RowKey> SqliteValueLookup::keys(qint64 value, std::optional<RowKey> after, int limit) {
    if (!current()) build();
    const RowKey from = after ? *after + 1 : std::numeric_limits<RowKey>::min();
    std::vector<RowKey> result;
    for (auto entry = std::lower_bound(FEntries.cbegin(), FEntries.cend(), Entry{value, from});
         entry != FEntries.cend() && entry->first == value && int(result.size()) < limit; ++entry)
        result.push_back(entry->second);
    return result;
}

std::optional<qint64> SqliteValueLookup::valueOf(RowKey key) const {
    QSqlQuery query(FDb);
    const QString sql =
        QStringLiteral("SELECT CAST(%2 AS INTEGER) FROM %1 WHERE %3 = ? AND ") + QLatin1String(IntegerValueCondition);
    if (!query.prepare(sql.arg(FTable, FField, FRowid))) return std::nullopt;
    query.addBindValue(qlonglong(key));
    if (!query.exec() || !query.next()) return std::nullopt;
    return query.value(0).toLongLong();
}

void SqliteValueLookup::remove(RowKey key, qint64 value) {
    const auto entry = std::lower_bound(FEntries.begin(), FEntries.end(), Entry{value, key});
    if (entry != FEntries.end() && *entry == Entry{value, key}) FEntries.erase(entry);
}

void SqliteValueLookup::beforeWrite(std::optional<RowKey> key) {
    FWriteStart.reset();
    if (!current()) return;  // built afresh when next asked
    if (key)
        if (const std::optional<qint64> value = valueOf(*key)) remove(*key, *value);
    FWriteStart = FStamp;
}

void SqliteValueLookup::afterWrite(std::optional<RowKey> newKey) {
    if (!FWriteStart) return;
    // A write that a rollback may still undo: built afresh when next asked.
    if (inWriteTransaction()) {
        FBuilt = false;
        FWriteStart.reset();
        return;
    }
    const Stamp now = stamp();
    // One row changed by this connection and nothing else: the statement's own
    // row. More (a trigger) or less (nothing written) and the lookup is built again.
    if (now.dataVersion != FWriteStart->dataVersion || now.totalChanges != FWriteStart->totalChanges + 1) {
        FBuilt = false;
        FWriteStart.reset();
        return;
    }
    if (newKey) {
        if (const std::optional<qint64> value = valueOf(*newKey)) {
            const Entry entry{*value, *newKey};
            FEntries.insert(std::lower_bound(FEntries.begin(), FEntries.end(), entry), entry);
        }
    }
    FStamp = now;
    FWriteStart.reset();
}

}  // namespace qel::data
