#include "data/RowStore.h"

#include <QByteArray>

namespace qel::data {

namespace {

constexpr int ScanBatch = 256;

// A scan over keys() and rows(), a batch of rows at a time.
class KeyedRowScan : public RowScan {
public:
    KeyedRowScan(RowStore& store, QVector<int> columns, RowFilter filter)
        : FStore(store), FColumns(std::move(columns)), FFilter(std::move(filter)), FText(FColumns.size()) {}

    bool next() override {
        if (++FPosition < FRows.size()) return prepareRow();
        if (FDone) return false;
        const QVector<RowKey> keys = FStore.keys(FFilter, FLastKey, ScanBatch);
        FDone = keys.size() < ScanBatch;
        if (keys.isEmpty()) return false;
        FLastKey = keys.last();
        FRows = FStore.rows(keys);
        FPosition = 0;
        return prepareRow();
    }

    ValueView value(int i) const override {
        const QVariant& v = FRows[FPosition].at(FColumns[i]);
        ValueView view;
        if (v.isNull()) return view;
        view.type = viewType(v);
        switch (view.type) {
            case ValueView::Type::Integer:
                view.integer = v.toLongLong();
                break;
            case ValueView::Type::Real:
                view.real = v.toDouble();
                break;
            case ValueView::Type::Blob: {
                const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
                view.bytes = std::string_view(bytes.constData(), size_t(bytes.size()));
                break;
            }
            default:
                view.bytes = std::string_view(FText[i].constData(), size_t(FText[i].size()));
                break;
        }
        return view;
    }

private:
    // Texts are handed out as UTF-8, converted once per row; so are dates and
    // other values that are neither numbers nor bytes (as QVariant writes them).
    bool prepareRow() {
        const RowValues& row = FRows[FPosition];
        for (int i = 0; i < FColumns.size(); ++i) {
            const QVariant& v = row.at(FColumns[i]);
            const bool text = !v.isNull() && viewType(v) == ValueView::Type::Text;
            FText[i] = text ? v.toString().toUtf8() : QByteArray();
        }
        return true;
    }

    // Numbers and bytes are handed out as they are, everything else as text.
    static ValueView::Type viewType(const QVariant& v) {
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                return ValueView::Type::Integer;
            case QMetaType::Double:
            case QMetaType::Float:
                return ValueView::Type::Real;
            case QMetaType::QByteArray:
                return ValueView::Type::Blob;
            default:
                return ValueView::Type::Text;
        }
    }

    RowStore& FStore;
    QVector<int> FColumns;
    RowFilter FFilter;
    QVector<RowValues> FRows;
    QVector<QByteArray> FText;
    int FPosition = -1;
    std::optional<RowKey> FLastKey;
    bool FDone = false;
};

}  // namespace

std::unique_ptr<RowScan> RowStore::scan(const QVector<int>& columns, const RowFilter& filter) {
    return std::make_unique<KeyedRowScan>(*this, columns, filter);
}

QHash<RowKey, RowValues> RowStore::existingRows(const QVector<RowKey>& keys) {
    const QVector<RowValues> values = rows(keys);
    QHash<RowKey, RowValues> found;
    found.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) found.insert(keys[i], values[i]);
    return found;
}

int64_t RowStore::rowCount() {
    constexpr int Batch = 65536;
    int64_t count = 0;
    std::optional<RowKey> after;
    for (;;) {
        const QVector<RowKey> batch = keys(RowFilter(), after, Batch);
        count += batch.size();
        if (batch.size() < Batch) return count;
        after = batch.last();
    }
}

}  // namespace qel::data
