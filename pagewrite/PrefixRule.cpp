/*
 * Judges a content key prefix by the pages stored now and refuses the write when they speak
 * against it. Pages of the tasks table, then of the answers table, are deciphered one at a time
 * into a single KeyEvidence. Reading ends as soon as that evidence says right, so a fitting prefix
 * seldom costs a full scan of a large bank.
 */
#include "pagewrite/PrefixRule.h"

#include "pages/PageCipher.h"
#include "pagewrite/PageRows.h"

using namespace qel::taskpages;
using namespace qel::data;

namespace qel {

namespace {

const PageTable Tables[] = {PageTable::Tasks, PageTable::Answers};

// Adds the pages of one table to `evidence` until it says right; false then.
bool judgeTable(Database& database, PageTable table, PageDecipherer& cipher, KeyEvidence& evidence) {
    std::unique_ptr<RowStore> store = database.openTable(tableName(table));
    const std::unique_ptr<RowScan> scan =
        store->scan({requiredColumn(*store, IdField), requiredColumn(*store, ContentField)}, RowFilter());
    while (scan->next()) {
        const RowKeyId id = rowKeyId(scan->value(0));
        const ValueView content = scan->value(1);
        // Rows without a key or without content say nothing about the prefix and are passed over.
        if (!id.hasKey() || content.isNull() || content.bytes.empty()) continue;
        evidence.add(cipher.decipher(*id.id, content.bytes));
        if (evidence.verdict() == KeyVerdict::Right) return false;
    }
    return true;
}

}  // namespace

void requireBankPrefix(Database& database, std::string_view contentKeyPrefix, const QString& writer) {
    PageDecipherer cipher(contentKeyPrefix);
    KeyEvidence evidence;
    for (PageTable table : Tables)
        if (!judgeTable(database, table, cipher, evidence)) return;
    // Only a Wrong verdict refuses; evidence that has not settled after both tables, as in a bank
    // without pages, lets the write go on.
    if (evidence.verdict() != KeyVerdict::Wrong) return;
    throw PrefixRefused(QStringLiteral("The ContentKeyPrefix is wrong for this bank: %1 of the %2 pages checked look "
                                       "like random bytes under it, as a wrong key gives them (was the bank rekeyed "
                                       "with another prefix?); %3 wrote nothing")
                            .arg(evidence.notText())
                            .arg(evidence.pages() - evidence.pages(PageLook::Empty))
                            .arg(writer),
                        evidence);
}

}  // namespace qel
