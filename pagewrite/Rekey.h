#pragma once
// Re-enciphering every task and answer page under a new content key prefix.
//
// check() deciphers every row under the current prefix and judges the prefix
// from all the pages (pages/KeyEvidence.h), writing nothing; it lists the odd
// rows (no key, binary content, too short to judge). Re-enciphering pages
// deciphered under a wrong prefix would lose them for good: unless the user
// means it (force), rewrite() goes on only when the prefix is judged right (or
// there is no page to lose) and every row with a page has a key.
//
// rewrite() then works in one transaction, in which no other session may
// change the two tables (readers go on; see RowStore::holdOffOtherWriters):
// every row is deciphered under the current prefix, enciphered under the new
// one and written back a batch at a time (RowStore::writeColumn); each batch is
// read back and deciphered under the new prefix before the next, and the
// transaction is committed only when every page read back equals the page it
// came from. An error or an interruption rolls everything back, and a kill
// leaves it to the engine to undo: every row stays under the current prefix.
// After the commit every row is read once more under the new prefix, in a
// read transaction of its own, and compared with what was written (through a
// digest of all pages, so memory stays bounded); pages that others wrote since
// the commit differ but still read as text, which is told apart from a fault.
//
// Rows without content stay as they are (an empty page has no bytes to
// encipher). A row whose Id gives no key, or whose page does not read as text
// under the current prefix, is named by check() and stops rewrite(); with
// force the first is left as stored and the second carried over as it is.

#include "data/Database.h"
#include "pages/KeyEvidence.h"
#include "pagewrite/PageRows.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

enum class RekeyStage { Checking, Rewriting, Verifying };

struct RekeyOptions {
    int jobs = 1;        // ciphering threads
    bool force = false;  // go on under a prefix not judged right, and leave rows without a key as stored
    // Called after each batch, from the calling thread.
    std::function<void(RekeyStage stage, int64_t done, int64_t total)> progress;
    // Asked between batches; true stops the work (rewrite(): rolled back).
    std::function<bool()> interrupted;
    // For tests: called in the transaction after each batch is written.
    std::function<void(int64_t rowsWritten)> afterBatchWritten;
};

struct SuspectRow {
    PageTable table = PageTable::Tasks;
    taskpages::RowKeyId id;  // without a key: id.reason says why
    PageEvidence page;       // with a key: what the page is
};

// Whether pages may be re-enciphered without force: the prefix judged right,
// or no page with bytes to lose.
bool prefixAllowsRewrite(const KeyEvidence& evidence);

struct RekeyCheck {
    int64_t rows = 0;                // in both tables
    int64_t pages = 0;               // rows with content and a key
    int64_t empty = 0;               // rows without content
    int64_t withoutKey = 0;          // rows with content but no key
    KeyEvidence evidence;            // of every page under the current prefix
    int64_t notText = 0;             // pages that do not read as text
    int64_t odd = 0;                 // rows without a key, and pages that are not text
    std::vector<SuspectRow> listed;  // the first few odd rows, in table order
    static constexpr size_t MaxListed = 20;

    // Whether rewrite() goes on without force.
    bool safe() const { return withoutKey == 0 && notText == 0 && prefixAllowsRewrite(evidence); }
};

struct RekeyResult {
    int64_t tasks = 0;  // pages re-enciphered
    int64_t answers = 0;
    int64_t leftAsStored = 0;    // rows without a key
    int64_t notText = 0;         // pages that did not look like text (re-enciphered as they were)
    KeyEvidence evidence;        // of the pages rewritten, under the current prefix
    int64_t verified = 0;        // pages read back under the new prefix after the commit
    bool verifiedEqual = false;  // and found equal to what was written
    // When not equal: the pages read after the commit that do not read as
    // text under the new prefix; none beyond notText means that others wrote
    // meanwhile under it, not that the rewrite failed.
    int64_t verifiedNotText = 0;
    // Why the check after the commit could not be made (a lost connection); empty when it was.
    QString verifyError;
    bool othersWroteMeanwhile() const { return verifyError.isEmpty() && !verifiedEqual && verifiedNotText <= notText; }
};

// Thrown when options.interrupted() answered true.
struct RekeyInterrupted {};

class Rekey {
public:
    // The prefixes are copied and wiped again on destruction.
    Rekey(qel::data::Database& database, std::string_view currentPrefix, std::string_view newPrefix,
          RekeyOptions options);
    ~Rekey();
    Rekey(const Rekey&) = delete;
    Rekey& operator=(const Rekey&) = delete;

    // Writes nothing. Throws DataError (a read-only database among others),
    // RekeyInterrupted.
    RekeyCheck check();
    // Throws DataError (nothing changed) when, force being off, a row with a
    // page has no key or the pages do not show the prefix right (at once when
    // check() found so, and judged again on the pages rewritten, before the
    // commit), or a page does not read as text; when the engine fails, or
    // when a page read back differs; RekeyInterrupted likewise. After the
    // commit it throws nothing: the result says how the check went.
    RekeyResult rewrite();
    // Whether rewrite() got as far as the commit: after that the rows are under
    // the new prefix, also when verifying them fails.
    bool committed() const { return FCommitted; }

private:
    // The keys of a batch's rows to write and their pages under the new prefix.
    struct RewrittenPages {
        QVector<qel::data::RowKey> keys;
        QVector<QByteArray> pages;
    };

    void requireWritable();
    int64_t totalRows();
    void report(RekeyStage stage, int64_t done);
    void stopIfInterrupted();

    // rewrite()'s steps. Every batch of both tables in one transaction,
    // committed only when every batch read back as it should; returns the
    // digest of the pages written.
    uint64_t rewriteInOneTransaction(RekeyResult& result);
    uint64_t rewriteBatch(PageTable table, qel::data::RowStore& store, int contentColumn, std::vector<PageRow>& batch,
                          RekeyResult& result);
    // Each page deciphered under the current prefix, judged, and enciphered
    // under the new one; returns the digest of the pages.
    uint64_t reencipher(PageTable table, const std::vector<PageRow*>& rows);
    // Every row with a page and a key; without force, a row with a page but
    // no key, or a page that does not read as text, stops everything.
    RewrittenPages pagesToWrite(PageTable table, const qel::data::RowStore& store, const std::vector<PageRow>& batch,
                                RekeyResult& result) const;
    // Read back in the transaction: what the rows hold now must decipher under
    // the new prefix to the pages they held (`rows`, in the order of `keys`).
    void checkReadBack(qel::data::RowStore& store, int contentColumn, const QVector<qel::data::RowKey>& keys,
                       const std::vector<PageRow*>& rows);
    // After the commit: every page once more, under the new prefix alone;
    // returns the digest of the pages read.
    uint64_t verifyAfterCommit(RekeyResult& result);

    qel::data::Database& FDatabase;
    std::string FCurrent;
    std::string FNew;
    RekeyOptions FOptions;
    int64_t FTotal = -1;
    bool FCommitted = false;
    bool FCheckedUnsafe = false;  // the last check() did not allow a rewrite
};

}  // namespace qel
