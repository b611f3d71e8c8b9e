#include "Rekey.h"

#include "DataError.h"
#include "PageCipher.h"
#include "PageText.h"
#include "ParallelRows.h"
#include "Transaction.h"

#include <algorithm>
#include <atomic>

namespace qel {

namespace {

// Rows read, ciphered and written together. The engine hands out whole rows,
// so this stays small enough for rows with large pages and pictures.
constexpr int BatchRows = 64;

const PageTable Tables[] = {PageTable::Tasks, PageTable::Answers};

bool hasPage(const PageRow& row) { return row.id.id && !row.stored.isEmpty(); }

// A digest of every page, whatever the order of the rows: the sum of one hash
// per row, of the table, the Id and the page.
uint64_t pageDigest(PageTable table, int32_t id, const QByteArray& page)
{
    const uint64_t text = std::hash<std::string_view>()(std::string_view(page.constData(), size_t(page.size())));
    const uint64_t where = (uint64_t(uint32_t(id)) << 1 | (table == PageTable::Answers ? 1 : 0)) * 0x9E3779B97F4A7C15u;
    return text ^ where;
}

void decipherInto(PageDecipherer& cipher, int32_t id, const QByteArray& stored, QByteArray& page)
{
    page.resize(stored.size());
    cipher.decipher(id, stored.constData(), page.data(), size_t(stored.size()));
}

QString describe(const SuspectRow& row)
{
    return QStringLiteral("the %1 with Id %2").arg(rowKindName(row.table)).arg(*row.id.id);
}

}  // namespace

Rekey::Rekey(Database& database, std::string_view currentPrefix, std::string_view newPrefix, RekeyOptions options)
    : FDatabase(database), FCurrent(currentPrefix), FNew(newPrefix), FOptions(std::move(options))
{
}

Rekey::~Rekey()
{
    std::fill(FCurrent.begin(), FCurrent.end(), '\0');
    std::fill(FNew.begin(), FNew.end(), '\0');
}

int64_t Rekey::totalRows()
{
    if (FTotal < 0) {
        FTotal = 0;
        for (PageTable table : Tables)
            FTotal += countRows(*FDatabase.openTable(tableName(table)));
    }
    return FTotal;
}

void Rekey::report(RekeyStage stage, int64_t done)
{
    if (FOptions.progress)
        FOptions.progress(stage, done, totalRows());
}

void Rekey::stopIfInterrupted()
{
    if (FOptions.interrupted && FOptions.interrupted())
        throw RekeyInterrupted();
}

RekeyCheck Rekey::check()
{
    RekeyCheck check;
    report(RekeyStage::Checking, 0);
    for (PageTable table : Tables) {
        std::unique_ptr<RowStore> store = FDatabase.openTable(tableName(table));
        forEachBatch(*store, BatchRows, [&](std::vector<PageRow>& batch) {
            stopIfInterrupted();
            forEachShare(FOptions.jobs, batch.size(), [&](size_t begin, size_t end) {
                PageDecipherer cipher(FCurrent);
                for (size_t i = begin; i < end; ++i) {
                    PageRow& row = batch[i];
                    if (!hasPage(row))
                        continue;
                    decipherInto(cipher, *row.id.id, row.stored, row.page);
                    row.looksLikeText = looksLikeText(std::string_view(row.page.constData(), size_t(row.page.size())));
                }
            });
            for (const PageRow& row : batch) {
                ++check.rows;
                if (row.stored.isEmpty()) {
                    ++check.empty;
                    continue;
                }
                if (row.id.id)
                    ++check.pages;
                if (row.id.id && row.looksLikeText)
                    continue;
                ++check.suspect;
                if (check.listed.size() < RekeyCheck::MaxListed)
                    check.listed.push_back(SuspectRow{table, row.id});
            }
            report(RekeyStage::Checking, check.rows);
        });
    }
    return check;
}

RekeyResult Rekey::rewrite()
{
    RekeyResult result;
    std::atomic<uint64_t> writtenDigest{0};
    int64_t done = 0;
    report(RekeyStage::Rewriting, 0);
    {
        Transaction transaction(FDatabase);
        for (PageTable table : Tables) {
            std::unique_ptr<RowStore> store = FDatabase.openTable(tableName(table));
            const int contentColumn = requiredColumn(*store, ContentField);
            const int fieldCount = store->fields().size();
            QVector<bool> changed(fieldCount, false);
            changed[contentColumn] = true;
            RowValues values(fieldCount);
            forEachBatch(*store, BatchRows, [&](std::vector<PageRow>& batch) {
                stopIfInterrupted();
                forEachShare(FOptions.jobs, batch.size(), [&](size_t begin, size_t end) {
                    PageDecipherer current(FCurrent);
                    PageDecipherer next(FNew);
                    uint64_t digest = 0;
                    for (size_t i = begin; i < end; ++i) {
                        PageRow& row = batch[i];
                        if (!hasPage(row))
                            continue;
                        const int32_t id = *row.id.id;
                        decipherInto(current, id, row.stored, row.page);
                        row.looksLikeText =
                            looksLikeText(std::string_view(row.page.constData(), size_t(row.page.size())));
                        row.written.resize(row.page.size());
                        next.encipher(id, row.page.constData(), row.written.data(), size_t(row.page.size()));
                        digest += pageDigest(table, id, row.page);
                    }
                    writtenDigest += digest;
                });

                QVector<RowKey> writtenKeys;
                for (const PageRow& row : batch) {
                    ++done;
                    if (row.stored.isEmpty())
                        continue;
                    if (!row.id.id) {
                        if (!FOptions.force)
                            throw DataError(QStringLiteral("A %1 row has content but no key (%2); nothing was changed")
                                                .arg(rowKindName(table), row.id.reason));
                        ++result.leftAsStored;
                        continue;
                    }
                    if (!row.looksLikeText) {
                        if (!FOptions.force)
                            throw DataError(QStringLiteral("The page of %1 does not look like text under the current "
                                                           "prefix; nothing was changed")
                                                .arg(describe(SuspectRow{table, row.id})));
                        ++result.notText;
                    }
                    values[contentColumn] = row.written;
                    store->updateRow(row.key, values, changed);
                    writtenKeys.append(row.key);
                    ++(table == PageTable::Tasks ? result.tasks : result.answers);
                }
                if (writtenKeys.isEmpty()) {
                    report(RekeyStage::Rewriting, done);
                    return;
                }

                // Read back in the transaction: what the rows hold now must
                // decipher under the new prefix to the pages they held.
                const QVector<RowValues> readBack = store->rows(writtenKeys);
                std::vector<const PageRow*> rewritten;
                for (const PageRow& row : batch)
                    if (hasPage(row))
                        rewritten.push_back(&row);
                std::atomic<int> differing{0};
                forEachShare(FOptions.jobs, rewritten.size(), [&](size_t begin, size_t end) {
                    PageDecipherer next(FNew);
                    QByteArray page;
                    for (size_t i = begin; i < end; ++i) {
                        const QByteArray stored = contentBytes(readBack[int(i)].value(contentColumn));
                        decipherInto(next, *rewritten[i]->id.id, stored, page);
                        if (page != rewritten[i]->page)
                            ++differing;
                    }
                });
                if (differing > 0)
                    throw DataError(QStringLiteral("%1 pages of \"%2\" read back under the new prefix differ from "
                                                   "what they were; nothing was changed")
                                        .arg(differing.load())
                                        .arg(store->name()));
                if (FOptions.afterBatchWritten)
                    FOptions.afterBatchWritten(done);
                report(RekeyStage::Rewriting, done);
            });
        }
        stopIfInterrupted();
        transaction.commit();
    }

    // After the commit: every page once more, under the new prefix alone.
    uint64_t readDigest = 0;
    done = 0;
    report(RekeyStage::Verifying, 0);
    for (PageTable table : Tables) {
        std::unique_ptr<RowStore> store = FDatabase.openTable(tableName(table));
        forEachBatch(*store, BatchRows, [&](std::vector<PageRow>& batch) {
            std::atomic<uint64_t> digest{0};
            std::atomic<int64_t> pages{0};
            forEachShare(FOptions.jobs, batch.size(), [&](size_t begin, size_t end) {
                PageDecipherer next(FNew);
                uint64_t shareDigest = 0;
                int64_t sharePages = 0;
                for (size_t i = begin; i < end; ++i) {
                    PageRow& row = batch[i];
                    if (!hasPage(row))
                        continue;
                    decipherInto(next, *row.id.id, row.stored, row.page);
                    shareDigest += pageDigest(table, *row.id.id, row.page);
                    ++sharePages;
                }
                digest += shareDigest;
                pages += sharePages;
            });
            readDigest += digest;
            result.verified += pages;
            done += int64_t(batch.size());
            report(RekeyStage::Verifying, done);
        });
    }
    result.verifiedEqual = readDigest == writtenDigest && result.verified == result.tasks + result.answers;
    return result;
}

}  // namespace qel
