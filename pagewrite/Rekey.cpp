/*
 * Re-enciphers every page that has a key from the current prefix to a new one, in a single
 * transaction over both tables. check() is a read-only pass that counts and lists doubtful rows;
 * rewrite() holds both tables, works through them batch by batch, reads each batch back before
 * going on, and commits once at the end. After the commit the pages are read again, and their
 * digest is compared with the one summed while writing. Deciphering is shared out over threads,
 * whereas database calls stay on the calling thread.
 */
#include "pagewrite/Rekey.h"

#include "data/DataError.h"
#include "data/Transaction.h"
#include "pages/BatchDecipherer.h"
#include "pages/PageCipher.h"
#include "pagewrite/ParallelRows.h"
#include "pagewrite/PrefixRule.h"
#include "rtl/SecureWipe.h"

#include <algorithm>
#include <atomic>

using namespace qel::taskpages;
using namespace qel::data;

namespace qel {

namespace {

// The order of the tables here is also the order in which rewriteInOneTransaction() locks and
// rewrites them.
const PageTable Tables[] = {PageTable::Tasks, PageTable::Answers};

// Both the re-enciphering and the read-back rest on this test; pagesToWrite() applies the same two
// conditions one by one.
bool hasPage(const PageRow& row) {
    return row.id.hasKey() && !row.stored.isEmpty();
}

std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// A digest of every page, whatever the order of the rows: the sum of one hash
// per row, of the table, the Id and the page.
uint64_t pageDigest(PageTable table, int32_t id, const QByteArray& page) {
    // The hash values are compared only within one run, so it does not matter that std::hash may
    // differ between library builds.
    const uint64_t text = std::hash<std::string_view>()(viewOf(page));
    // The Id is shifted up by one bit to make room for the table: Id 3 gives 6 for a task and 7
    // for an answer. Going through uint32_t keeps a negative Id within 32 bits, so the shift loses
    // nothing. The multiplication spreads these small numbers over all 64 bits.
    const uint64_t where = (uint64_t(uint32_t(id)) << 1 | (table == PageTable::Answers ? 1 : 0)) * 0x9E3779B97F4A7C15u;
    return text ^ where;
}

// One page to decipher: from `stored` into `page`.
struct Pending {
    // The pointers lead into rows or arrays owned by the caller, which must neither move nor be
    // freed until decipherShared() returns.
    int32_t id;
    const QByteArray* stored;
    QByteArray* page;
};

// Deciphers every pending page under the prefix, the pages shared out over
// `jobs` threads, each with a batch decipherer of its own; then, in the same
// thread, runs `then` on each page's index.
void decipherShared(int jobs, std::string_view prefix, const std::vector<Pending>& pending,
                    const std::function<void(size_t index)>& then) {
    forEachShare(jobs, pending.size(), [&](size_t begin, size_t end) {
        std::vector<StoredPage> pages;
        pages.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            const Pending& p = pending[i];
            // Deciphering keeps the length, so the page gets its full size first and the
            // decipherer writes straight into it. Each index belongs to one share, so no two
            // threads touch the same array.
            p.page->resize(p.stored->size());
            pages.push_back(StoredPage{p.id, p.stored->constData(), size_t(p.stored->size()), p.page->data()});
        }
        BatchDecipherer(prefix).decipher(pages.data(), pages.size());
        // Runs only after the whole share is deciphered. `then` is called from several threads at
        // once, so whatever it shares between pages must be atomic.
        if (then)
            for (size_t i = begin; i < end; ++i) then(i);
    });
}

// The rows of a batch that have a page.
std::vector<PageRow*> rowsWithPages(std::vector<PageRow>& batch) {
    std::vector<PageRow*> rows;
    for (PageRow& row : batch)
        if (hasPage(row)) rows.push_back(&row);
    return rows;
}

// Their pages, to be deciphered from what the rows hold.
std::vector<Pending> pagesOf(const std::vector<PageRow*>& rows) {
    // Keeps the order of `rows`, so an index handed to `then` also finds the row.
    std::vector<Pending> pending;
    pending.reserve(rows.size());
    for (PageRow* row : rows) pending.push_back(Pending{*row->id.id, &row->stored, &row->page});
    return pending;
}

std::vector<Pending> pagesOf(std::vector<PageRow>& batch) {
    return pagesOf(rowsWithPages(batch));
}

}  // namespace

// Stricter than requireBankPrefix(), which refuses only a wrong verdict: here undecided evidence
// is refused too, unless there was no page to judge. With no pages at all both counts are 0 and
// the rewrite may go on.
bool prefixAllowsRewrite(const KeyEvidence& evidence) {
    return evidence.verdict() == KeyVerdict::Right || evidence.pages() == evidence.pages(PageLook::Empty);
}

Rekey::Rekey(Database& database, std::string_view currentPrefix, std::string_view newPrefix, RekeyOptions options)
    : FDatabase(database), FCurrent(currentPrefix), FNew(newPrefix), FOptions(std::move(options)) {}

Rekey::~Rekey() {
    WipeText(FCurrent);
    WipeText(FNew);
}

// Counted once, at the first call, and kept; a negative FTotal means not counted yet. The total
// can therefore fall behind if rows are added later, which affects only the progress shown.
int64_t Rekey::totalRows() {
    if (FTotal < 0) {
        FTotal = 0;
        for (PageTable table : Tables) FTotal += FDatabase.openTable(tableName(table))->rowCount();
    }
    return FTotal;
}

void Rekey::report(RekeyStage stage, int64_t done) {
    // The rows are counted only when somebody listens to the progress.
    if (FOptions.progress) FOptions.progress(stage, done, totalRows());
}

void Rekey::stopIfInterrupted() {
    if (FOptions.interrupted && FOptions.interrupted()) throw RekeyInterrupted();
}

void Rekey::requireWritable() {
    for (PageTable table : Tables)
        FDatabase.openTable(tableName(table))
            ->requireWriteAccess(FDatabase, {QStringLiteral("SELECT"), QStringLiteral("UPDATE")},
                                 QStringLiteral("qel rekey"));
}

RekeyCheck Rekey::check() {
    requireWritable();
    RekeyCheck check;
    report(RekeyStage::Checking, 0);
    for (PageTable table : Tables) {
        std::unique_ptr<RowStore> store = FDatabase.openTable(tableName(table));
        scanBatches(*store, [&](std::vector<PageRow>& batch) {
            stopIfInterrupted();
            decipherShared(FOptions.jobs, FCurrent, pagesOf(batch), {});
            for (PageRow& row : batch) {
                ++check.rows;
                if (row.stored.isEmpty()) {
                    ++check.empty;
                    continue;
                }
                // Stays as constructed for a row without a key, which is listed without having
                // been judged.
                PageEvidence page;
                if (row.id.hasKey()) {
                    ++check.pages;
                    page = pageEvidence(viewOf(row.page));
                    check.evidence.add(page);
                    // A page can be listed as odd for its look and still pass as text; notText
                    // counts only those that do not pass.
                    if (page.look == PageLook::Text) continue;
                    if (!page.text) ++check.notText;
                } else {
                    ++check.withoutKey;
                }
                ++check.odd;
                // The list is capped, while the counters above go on for every row.
                if (check.listed.size() < RekeyCheck::MaxListed)
                    check.listed.push_back(SuspectRow{table, row.id, page});
            }
            report(RekeyStage::Checking, check.rows);
        });
    }
    // Kept for rewrite(), which then refuses to start unless forced.
    FCheckedUnsafe = !check.safe();
    return check;
}

RekeyResult Rekey::rewrite() {
    requireWritable();
    if (!FOptions.force && FCheckedUnsafe)
        throw DataError(
            QStringLiteral("The pages do not show the current prefix right, rows have no key, or pages not text "
                           "were found; nothing was changed"));
    RekeyResult result;
    const uint64_t writtenDigest = rewriteInOneTransaction(result);
    // The new pages are already committed here, so a DataError while verifying is reported in the
    // result and not thrown: a caller must not take it for a rewrite that was undone.
    try {
        const uint64_t readDigest = verifyAfterCommit(result);
        // Both the digest and the count must agree: 120 tasks and 300 answers written need 420
        // pages verified.
        result.verifiedEqual = readDigest == writtenDigest && result.verified == result.tasks + result.answers;
    } catch (const DataError& e) {
        result.verifyError = e.text();
    }
    return result;
}

uint64_t Rekey::rewriteInOneTransaction(RekeyResult& result) {
    uint64_t digest = 0;
    int64_t done = 0;
    report(RekeyStage::Rewriting, 0);
    Transaction transaction(FDatabase);
    // Both tables held first: neither changes while the other is rewritten.
    std::vector<std::unique_ptr<RowStore>> stores;
    for (PageTable table : Tables) {
        stores.push_back(FDatabase.openTable(tableName(table)));
        stores.back()->holdOffOtherWriters();
    }
    // The pages as others left them before the lock, judged as every writer does.
    if (!FOptions.force) requireBankPrefix(FDatabase, FCurrent, QStringLiteral("qel rekey"));
    // The stores were opened in the order of Tables, so stores[t] belongs to Tables[t].
    for (size_t t = 0; t < stores.size(); ++t) {
        RowStore& store = *stores[t];
        const int contentColumn = requiredColumn(store, ContentField);
        // Read by keys and not by a streaming scan, because each batch is written to while the
        // table is still being walked.
        keyedBatches(store, [&](std::vector<PageRow>& batch) {
            stopIfInterrupted();
            digest += rewriteBatch(Tables[t], store, contentColumn, batch, result);
            done += int64_t(batch.size());
            if (FOptions.afterBatchWritten) FOptions.afterBatchWritten(done);
            report(RekeyStage::Rewriting, done);
        });
    }
    // The last chance to stop: once committed, the rewrite can no longer be given up.
    stopIfInterrupted();
    // Judges all the pages actually rewritten, where the check after the lock may have stopped at
    // the first verdict of right.
    if (!FOptions.force && !prefixAllowsRewrite(result.evidence))
        throw DataError(QStringLiteral("The pages do not show the current prefix right (%1 of %2 do not look like "
                                       "text); nothing was changed")
                            .arg(result.evidence.notText())
                            .arg(result.evidence.pages()));
    transaction.commit();
    // Set only once commit() has returned, so a failed commit does not count as done.
    FCommitted = true;
    return digest;
}

// The order matters: pagesToWrite() may still refuse a row, and does so before anything of this
// batch is written. The read-back follows the write at once, inside the same transaction.
uint64_t Rekey::rewriteBatch(PageTable table, RowStore& store, int contentColumn, std::vector<PageRow>& batch,
                             RekeyResult& result) {
    const std::vector<PageRow*> rows = rowsWithPages(batch);
    const uint64_t digest = reencipher(table, rows);
    const RewrittenPages rewritten = pagesToWrite(table, store, batch, result);
    store.writeColumn(contentColumn, rewritten.keys, rewritten.pages);
    checkReadBack(store, contentColumn, rewritten.keys, rows);
    return digest;
}

uint64_t Rekey::reencipher(PageTable table, const std::vector<PageRow*>& rows) {
    // Threads add in no fixed order; the sum wraps around at 64 bits and comes out the same in any
    // order.
    std::atomic<uint64_t> digest{0};
    decipherShared(FOptions.jobs, FCurrent, pagesOf(rows), [&](size_t i) {
        PageRow& row = *rows[i];
        row.written.resize(row.page.size());
        // A cipher for each call, so the threads share no cipher state.
        PageDecipherer(FNew).encipher(*row.id.id, row.page.constData(), row.written.data(), size_t(row.page.size()));
        // The digest is taken of the deciphered page, not of the stored bytes, so it can be
        // compared with one taken under the new prefix.
        digest += pageDigest(table, *row.id.id, row.page);
    });
    return digest;
}

// Goes through the batch in order and leaves out exactly the rows that rowsWithPages() leaves out.
// The keys therefore match, index by index, the rows that checkReadBack() compares them with.
Rekey::RewrittenPages Rekey::pagesToWrite(PageTable table, const RowStore& store, const std::vector<PageRow>& batch,
                                          RekeyResult& result) const {
    RewrittenPages rewritten;
    for (const PageRow& row : batch) {
        if (row.stored.isEmpty()) continue;
        if (!row.id.hasKey()) {
            if (!FOptions.force)
                throw DataError(QStringLiteral("A row of \"%1\" has a page but no key (%2); nothing was changed")
                                    .arg(store.name(), row.id.reason));
            // When forced, a page without a key is left untouched, since no row key can be made
            // for it under either prefix.
            ++result.leftAsStored;
            continue;
        }
        const PageEvidence page = pageEvidence(viewOf(row.page));
        result.evidence.add(page);
        if (!page.text) {
            if (!FOptions.force)
                throw DataError(QStringLiteral("The page of the %1 with Id %2 does not read as text under the current "
                                               "prefix (%3 bytes); re-enciphering it as it is would hide that for "
                                               "good, so nothing was changed (--force carries it over)")
                                    .arg(rowKindName(table))
                                    .arg(*row.id.id)
                                    .arg(page.judgedBytes));
            // When forced, the page is counted here and still written with the others.
            ++result.notText;
        }
        rewritten.keys.append(row.key);
        rewritten.pages.append(row.written);
        ++(table == PageTable::Tasks ? result.tasks : result.answers);
    }
    return rewritten;
}

void Rekey::checkReadBack(RowStore& store, int contentColumn, const QVector<RowKey>& keys,
                          const std::vector<PageRow*>& rows) {
    const QVector<RowValues> readBack = store.rows(keys);
    // Both vectors get their full size before the loop, because `check` keeps pointers to their
    // elements.
    std::vector<QByteArray> stored(rows.size()), page(rows.size());
    std::vector<Pending> check;
    for (size_t i = 0; i < rows.size(); ++i) {
        stored[i] = contentBytes(readBack[int(i)].value(contentColumn));
        check.push_back(Pending{*rows[i]->id.id, &stored[i], &page[i]});
    }
    std::atomic<int> differing{0};
    // Compares with the pages still in memory from the current prefix, so an error in enciphering
    // or in storing shows up here, before the commit.
    decipherShared(FOptions.jobs, FNew, check, [&](size_t i) {
        if (page[i] != rows[i]->page) ++differing;
    });
    if (differing > 0)
        throw DataError(QStringLiteral("%1 pages of \"%2\" read back under the new prefix differ from what they were; "
                                       "nothing was changed")
                            .arg(differing.load())
                            .arg(store.name()));
}

// Has no point of interruption: the change is already made, and stopping would only leave it
// unverified.
uint64_t Rekey::verifyAfterCommit(RekeyResult& result) {
    uint64_t digest = 0;
    int64_t done = 0;
    std::atomic<int64_t> notText{0};
    report(RekeyStage::Verifying, 0);
    // The committed state, one state of it even while others write.
    const ReadTransaction oneState(FDatabase);
    for (PageTable table : Tables) {
        std::unique_ptr<RowStore> store = FDatabase.openTable(tableName(table));
        scanBatches(*store, [&](std::vector<PageRow>& batch) {
            const std::vector<Pending> pending = pagesOf(batch);
            std::atomic<uint64_t> batchDigest{0};
            // Sums the same digest as reencipher(), now from the committed bytes under the new
            // prefix. Rows without a key are missing from both sums, so those left as stored do
            // not upset the comparison.
            decipherShared(FOptions.jobs, FNew, pending, [&](size_t i) {
                batchDigest += pageDigest(table, pending[i].id, *pending[i].page);
                if (!pageEvidence(viewOf(*pending[i].page)).text) ++notText;
            });
            digest += batchDigest;
            result.verified += int64_t(pending.size());
            done += int64_t(batch.size());
            report(RekeyStage::Verifying, done);
        });
    }
    result.verifiedNotText = notText;
    return digest;
}

}  // namespace qel
