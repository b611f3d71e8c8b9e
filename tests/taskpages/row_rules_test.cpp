// The rules of qel's rows: which row Ids give a key, and a value as a scan
// hands it out.

#include "data/DataError.h"
#include "data/RowStore.h"
#include "data/VariantView.h"
#include "taskpages/RowKeyId.h"
#include "tests/support/FakeRowStores.h"

#include <QDate>

#include <gtest/gtest.h>

#include <string>

using namespace qel;
using namespace qel::taskpages;
using namespace qel::data;

namespace {

TEST(RowKeyId, OnlyWholeNumbersInThe32BitRangeGiveAKey) {
    const struct {
        QVariant id;
        std::optional<int32_t> key;
        const char* reason;
    } cases[] = {
        {QVariant(qlonglong(7)), 7, ""},
        {QVariant(qlonglong(-5)), -5, ""},
        {QVariant(0), 0, ""},
        {QVariant(qlonglong(2147483647)), 2147483647, ""},
        {QVariant(qlonglong(-2147483648LL)), -2147483647 - 1, ""},
        {QVariant(3.0), 3, ""},
        {QVariant(), std::nullopt, "its Id is NULL"},
        {QVariant(2.5), std::nullopt, "its Id 2.5 is not a whole number"},
        {QVariant(-0.5), std::nullopt, "not a whole number"},
        {QVariant(qlonglong(2147483648LL)), std::nullopt, "its Id 2147483648 is outside the 32-bit range"},
        {QVariant(1e12), std::nullopt, "outside the 32-bit range"},
        {QVariant(QStringLiteral("12")), std::nullopt, "its Id is text (\"12\"), not a number"},
        {QVariant(QByteArray("\x01")), std::nullopt, "blob"},
        // The integer types other than qlonglong that a store may hand out;
        // the scan once took short and long for text and wrapped an unsigned
        // number beyond the signed range round to a negative one.
        {QVariant::fromValue(short(-5)), -5, ""},
        {QVariant::fromValue(ushort(65535)), 65535, ""},
        {QVariant::fromValue(long(7)), 7, ""},
        {QVariant::fromValue(ulong(7)), 7, ""},
        {QVariant::fromValue(qulonglong(2147483648ULL)), std::nullopt, "its Id 2147483648 is outside the 32-bit range"},
        {QVariant::fromValue(qulonglong(4611686018427387904ULL)), std::nullopt,
         "its Id 4611686018427387904 is outside the 32-bit range"},
        {QVariant::fromValue(qulonglong(18446744073709551611ULL)), std::nullopt, "outside the 32-bit range"},
        {QVariant::fromValue(ulong(18446744073709551615UL)), std::nullopt, "outside the 32-bit range"},
    };
    QVector<QVariant> values;
    for (const auto& c : cases) values << c.id;
    // The window takes a row's Id as its table holds it; qel, through a scan.
    const std::unique_ptr<qeltest::MemoryStore> store = qeltest::MemoryStore::ofValues(values);
    const std::unique_ptr<RowScan> scan = store->scan({0}, RowFilter());
    for (const auto& c : cases) {
        const RowKeyId key = rowKeyId(c.id);
        EXPECT_EQ(key.id, c.key) << c.id.toString().toStdString();
        EXPECT_TRUE(key.reason.contains(QString::fromUtf8(c.reason))) << key.reason.toStdString();
        EXPECT_EQ(key.reason.isEmpty(), c.key.has_value());
        ASSERT_TRUE(scan->next());
        const RowKeyId scanned = rowKeyId(scan->value(0));
        EXPECT_EQ(scanned.id, key.id) << c.id.toString().toStdString();
        EXPECT_EQ(scanned.reason, key.reason) << c.id.toString().toStdString();
    }
    EXPECT_FALSE(scan->next());
}

// Numbers and bytes are handed out as they are, everything else as its text.
TEST(VariantView, NumbersAndBytesAsTheyAreTheRestAsText) {
    using Type = ValueView::Type;
    const QByteArray blob("\x00\xff", 2);
    const struct {
        QVariant value;
        Type type;
        int64_t integer;
        double real;
        std::string bytes;
    } cases[] = {
        {QVariant(), Type::Null, 0, 0, ""},
        {QVariant(true), Type::Integer, 1, 0, ""},
        {QVariant::fromValue(short(-32768)), Type::Integer, -32768, 0, ""},
        {QVariant::fromValue(long(-9)), Type::Integer, -9, 0, ""},
        {QVariant(uint(4294967295U)), Type::Integer, 4294967295LL, 0, ""},
        {QVariant::fromValue(qulonglong(9223372036854775807ULL)), Type::Integer, 9223372036854775807LL, 0, ""},
        {QVariant::fromValue(qulonglong(9223372036854775808ULL)), Type::Real, 0, 9223372036854775808.0, ""},
        {QVariant(2.5f), Type::Real, 0, 2.5, ""},
        {QVariant(blob), Type::Blob, 0, 0, std::string("\x00\xff", 2)},
        {QVariant(QStringLiteral("Zürich")), Type::Text, 0, 0, "Z\xc3\xbcrich"},
        {QVariant(QDate(2024, 2, 29)), Type::Text, 0, 0, "2024-02-29"},
    };
    for (const auto& c : cases) {
        QByteArray text;
        const ValueView view = variantView(c.value, text);
        const std::string shown = c.value.toString().toStdString();
        EXPECT_EQ(view.type, c.type) << shown;
        EXPECT_EQ(view.integer, c.integer) << shown;
        EXPECT_EQ(view.real, c.real) << shown;
        EXPECT_EQ(std::string(view.bytes), c.bytes) << shown;
    }
}

}  // namespace
