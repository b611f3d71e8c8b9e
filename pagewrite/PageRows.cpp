#include "pagewrite/PageRows.h"

#include "data/DataError.h"

#include <algorithm>

using namespace qel::taskpages;
using namespace qel::data;

namespace qel {

namespace {

// A scanned batch holds up to this many rows, and pages of about this many bytes.
constexpr int BatchRows = 64;
constexpr int BatchBytes = 4 << 20;
// A batch read by its keys is sized by the pages of the batch before it: about
// BatchBytes, within these bounds, growing at most fourfold from one batch to
// the next. Many rows a batch means few round trips to a server; the first
// batch is small in case the pages are large.
constexpr int MinKeyedRows = 16;
constexpr int MaxKeyedRows = 256;

int nextKeyedRows(qsizetype rows, qsizetype bytes) {
    const qsizetype fitting = rows * BatchBytes / std::max<qsizetype>(bytes, 1);
    return int(std::clamp<qsizetype>(fitting, MinKeyedRows, std::min<qsizetype>(4 * rows, MaxKeyedRows)));
}

}  // namespace

QString tableName(PageTable table) {
    return table == PageTable::Tasks ? qel::taskpages::TasksTable : qel::taskpages::AnswersTable;
}

QString rowKindName(PageTable table) {
    return table == PageTable::Tasks ? QStringLiteral("task") : QStringLiteral("answer");
}

int fieldColumn(const RowStore& store, const QString& name) {
    const QVector<FieldInfo>& fields = store.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int requiredColumn(const RowStore& store, const QString& name) {
    const int column = fieldColumn(store, name);
    if (column < 0) throw DataError(QStringLiteral("The table \"%1\" has no field \"%2\"").arg(store.name(), name));
    return column;
}

QByteArray contentBytes(const QVariant& value) {
    if (value.isNull()) return QByteArray();
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    // A page stored in a text field: its bytes as the engine gives them.
    return value.toString().toUtf8();
}

void scanBatches(RowStore& store, const VisitBatch& visit) {
    const std::unique_ptr<RowScan> scan =
        store.scan({requiredColumn(store, IdField), requiredColumn(store, ContentField)}, RowFilter());
    std::vector<PageRow> batch;
    qsizetype bytes = 0;
    const auto handOn = [&] {
        visit(batch);
        batch.clear();
        bytes = 0;
    };
    while (scan->next()) {
        PageRow row;
        row.id = rowKeyId(scan->value(0));
        const ValueView content = scan->value(1);
        if (!content.isNull()) row.stored = QByteArray(content.bytes.data(), qsizetype(content.bytes.size()));
        bytes += row.stored.size();
        batch.push_back(std::move(row));
        if (batch.size() >= size_t(BatchRows) || bytes >= BatchBytes) handOn();
    }
    if (!batch.empty()) handOn();
}

void keyedBatches(RowStore& store, const VisitBatch& visit) {
    const int idColumn = requiredColumn(store, IdField);
    const int contentColumn = requiredColumn(store, ContentField);
    std::optional<RowKey> after;
    std::vector<PageRow> batch;
    int limit = MinKeyedRows;
    for (;;) {
        const QVector<RowKey> keys = store.keys(RowFilter(), after, limit);
        if (keys.isEmpty()) return;
        after = keys.last();
        const QVector<RowValues> rows = store.rows(keys);
        batch.clear();
        batch.resize(size_t(keys.size()));
        qsizetype bytes = 0;
        for (int i = 0; i < keys.size(); ++i) {
            PageRow& row = batch[size_t(i)];
            row.key = keys[i];
            row.id = rowKeyId(rows[i].value(idColumn));
            row.stored = contentBytes(rows[i].value(contentColumn));
            bytes += row.stored.size();
        }
        visit(batch);
        if (keys.size() < limit) return;
        limit = nextKeyedRows(keys.size(), bytes);
    }
}

}  // namespace qel
