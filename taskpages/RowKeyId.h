#pragma once
// The key of a row is made from its Id, which must be a whole number within
// the 32-bit range. A row whose Id is anything else (NULL, 2.5, text, a number
// beyond 32 bits) has no key: its page is never deciphered, under a made-up
// key or otherwise, and whoever shows pages says why there is none.

#include "data/RowScan.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace qel::taskpages {

struct RowKeyId {
    std::optional<int32_t> id;
    // Only when there is no key: why, for messages ("its Id is NULL", "its Id
    // 2.5 is not a whole number").
    QString reason;

    bool hasKey() const { return id.has_value(); }
};

RowKeyId rowKeyId(const qel::data::ValueView& value);
// The same rule for a value as the window's tables hold it, seen as a scan
// sees it (data/VariantView.h), so that the window and qel agree on every row.
RowKeyId rowKeyId(const QVariant& value);

}  // namespace qel::taskpages
