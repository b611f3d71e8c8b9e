/*
 * Holds row values by key and compares each read of a row with the previous one. read() fetches
 * rows from the store, marks the missing ones deleted and those with a new fingerprint changed,
 * and keeps the values; find() and mark() then answer from memory.
 */
#include "viewer/dataset/RowCache.h"

#include <QDateTime>
#include <QHashFunctions>

namespace qel::data {

namespace {

// Rows held; the cache is emptied when it would grow past this.
constexpr int CacheLimit = 1024;

size_t valueHash(const QVariant& value) {
    if (value.isNull()) return 0;
    switch (value.typeId()) {
        case QMetaType::QByteArray:
            return qHash(*static_cast<const QByteArray*>(value.constData()));
        case QMetaType::QString:
            return qHash(*static_cast<const QString*>(value.constData()));
        case QMetaType::Double:
            return qHash(value.toDouble());
        case QMetaType::QDateTime:
            return qHash(value.toDateTime());
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return qHash(value.toLongLong());
        default:
            return qHash(value.toString());
    }
}

// Tells two versions of a row apart without keeping the first one's values.
size_t fingerprint(const RowValues& values) {
    size_t hash = qHash(values.size());
    // The type is mixed in with the value, so a null text and a null number differ although both
    // values hash to 0.
    for (const QVariant& value : values) hash = qHashMulti(hash, value.typeId(), valueHash(value));
    return hash;
}

}  // namespace

const RowValues* RowCache::find(RowKey key) const {
    const auto found = FValues.constFind(key);
    return found == FValues.constEnd() ? nullptr : &*found;
}

RowMark RowCache::mark(RowKey key) const {
    // Deleted wins for a row that was first seen changed and later found gone.
    if (FDeleted.contains(key)) return RowMark::Deleted;
    if (FChanged.contains(key)) return RowMark::Changed;
    return RowMark::None;
}

bool RowCache::read(RowStore& store, const QVector<RowKey>& keys) {
    const QHash<RowKey, RowValues> found = store.existingRows(keys);
    // With 1000 rows held, 64 more would make 1064, so all values go first. Fingerprints and marks
    // stay, so a row read again is still compared with its earlier version.
    if (FValues.size() + keys.size() > CacheLimit) FValues.clear();
    bool marked = false;
    for (RowKey key : keys) {
        const auto row = found.constFind(key);
        if (row == found.constEnd()) {
            FDeleted.insert(key);
            marked = true;
            continue;
        }
        const size_t print = fingerprint(*row);
        const auto known = FFingerprints.find(key);
        if (known == FFingerprints.end()) {
            FFingerprints.insert(key, print);
        } else if (*known != print) {
            *known = print;
            // A row that changes a second time gets its new fingerprint but no new mark, so it
            // does not make read() return true.
            if (!FChanged.contains(key)) {
                FChanged.insert(key);
                marked = true;
            }
        }
        FValues.insert(key, *row);
    }
    return marked;
}

void RowCache::forget(RowKey key) {
    FValues.remove(key);
    FFingerprints.remove(key);
    FChanged.remove(key);
}

void RowCache::clear() {
    FValues.clear();
    FFingerprints.clear();
    FDeleted.clear();
    FChanged.clear();
}

}  // namespace qel::data
