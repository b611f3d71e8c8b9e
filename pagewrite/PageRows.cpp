#include "PageRows.h"

#include "DataError.h"

#include <cmath>
#include <limits>

namespace qel {

QString tableName(PageTable table)
{
    return table == PageTable::Tasks ? QStringLiteral("t_Tasks") : QStringLiteral("t_Answers");
}

QString rowKindName(PageTable table)
{
    return table == PageTable::Tasks ? QStringLiteral("task") : QStringLiteral("answer");
}

int fieldColumn(const RowStore& store, const QString& name)
{
    const QVector<FieldInfo>& fields = store.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int requiredColumn(const RowStore& store, const QString& name)
{
    const int column = fieldColumn(store, name);
    if (column < 0)
        throw DataError(QStringLiteral("The table \"%1\" has no field \"%2\"").arg(store.name(), name));
    return column;
}

RowId rowId(const QVariant& value)
{
    RowId result;
    if (value.isNull()) {
        result.reason = QStringLiteral("its Id is NULL");
        return result;
    }
    bool whole = false;
    qlonglong number = 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double real = value.toDouble();
        whole = std::isfinite(real) && std::trunc(real) == real && std::abs(real) < 1e18;
        number = whole ? qlonglong(real) : 0;
    } else {
        number = value.toString().trimmed().toLongLong(&whole);
    }
    if (!whole) {
        result.reason = QStringLiteral("its Id %1 is not a whole number").arg(value.toString());
    } else if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
        result.reason = QStringLiteral("its Id %1 is beyond the 32-bit range").arg(number);
    } else {
        result.id = int32_t(number);
    }
    return result;
}

QByteArray contentBytes(const QVariant& value)
{
    if (value.isNull())
        return QByteArray();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    // A page stored in a text field: its bytes as the engine gives them.
    return value.toString().toUtf8();
}

void forEachBatch(RowStore& store, int batchRows, const std::function<void(std::vector<PageRow>&)>& visit)
{
    const int idColumn = requiredColumn(store, IdField);
    const int contentColumn = requiredColumn(store, ContentField);
    std::optional<RowKey> after;
    std::vector<PageRow> batch;
    for (;;) {
        const QVector<RowKey> keys = store.keys(RowFilter(), after, batchRows);
        if (keys.isEmpty())
            return;
        after = keys.last();
        const QVector<RowValues> rows = store.rows(keys);
        batch.clear();
        batch.resize(size_t(keys.size()));
        for (int i = 0; i < keys.size(); ++i) {
            PageRow& row = batch[size_t(i)];
            row.key = keys[i];
            row.id = rowId(rows[i].value(idColumn));
            row.stored = contentBytes(rows[i].value(contentColumn));
        }
        visit(batch);
        if (keys.size() < batchRows)
            return;
    }
}

int64_t countRows(RowStore& store)
{
    constexpr int Batch = 65536;
    int64_t count = 0;
    std::optional<RowKey> after;
    for (;;) {
        const QVector<RowKey> keys = store.keys(RowFilter(), after, Batch);
        count += keys.size();
        if (keys.size() < Batch)
            return count;
        after = keys.last();
    }
}

}  // namespace qel
