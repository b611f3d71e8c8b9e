#include "tests/pagewrite/MixedLoad.h"

#include "data/DataError.h"
#include "data/Transaction.h"
#include "pagewrite/PageRows.h"
#include "pagewrite/PrefixRule.h"
#include "pagewrite/PutPage.h"
#include "pagewrite/Rekey.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/WriteTestSupport.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace qel;
using namespace qel::data;

namespace qeltest::write {

namespace {

// What the load shares: the prefix the settings hold, and the first fault.
class Shared {
public:
    explicit Shared(std::string prefix) : FPrefix(std::move(prefix)) {}
    std::string prefix() {
        std::lock_guard<std::mutex> hold(FMutex);
        return FPrefix;
    }
    void setPrefix(const std::string& prefix) {
        std::lock_guard<std::mutex> hold(FMutex);
        FPrefix = prefix;
    }
    void fault(const QString& text) {
        std::lock_guard<std::mutex> hold(FMutex);
        if (FFault.isEmpty()) FFault = text;
    }
    QString fault() {
        std::lock_guard<std::mutex> hold(FMutex);
        return FFault;
    }
    std::atomic<bool> stop{false};

private:
    std::mutex FMutex;
    std::string FPrefix;
    QString FFault;
};

QByteArray writtenPage(int writer, int64_t count, int32_t id) {
    return QStringLiteral("<p>write %1 of writer %2 to task %3</p>")
        .arg(count)
        .arg(writer)
        .arg(id)
        .toUtf8()
        .repeated(4);
}

// Which of the two prefixes a page reads under as one of the pages it may be; -1: neither.
int prefixOfPage(const QByteArray& stored, int32_t id, bool answer, int pageSize, const std::string prefixes[2]) {
    for (int p = 0; p < 2; ++p) {
        const QByteArray page = decipher(prefixes[p], id, stored);
        if (page == madePage(answer ? -id : id, pageSize) || page.startsWith("<p>write ")) return p;
    }
    return -1;
}

}  // namespace

MixedLoadOutcome runMixedLoad(const QString& location, const std::string& prefix, const std::string& otherPrefix,
                              int tasks, int pageSize, int writers, bool oneStateAcrossTables) {
    const std::string prefixes[2] = {prefix, otherPrefix};
    Shared shared(prefix);
    MixedLoadOutcome outcome;
    std::atomic<int64_t> writes{0}, refused{0}, failed{0}, reads{0};
    // The last page each writer put into each of its tasks.
    std::vector<std::map<int32_t, QByteArray>> last{size_t(writers)};

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            auto db = openDatabase(location);
            for (int64_t count = 0; !shared.stop; ++count) {
                const int32_t id = int32_t(1 + (count * writers + w) % tasks);
                if ((id - 1) % writers != w) continue;
                PutRequest request;
                request.id = id;
                request.page = writtenPage(w, count, id);
                try {
                    putPage(*db, shared.prefix(), request);
                    last[size_t(w)][id] = request.page;
                    ++writes;
                } catch (const PrefixRefused&) {
                    ++refused;
                } catch (const DataError&) {
                    ++failed;
                }
            }
        });
    threads.emplace_back([&] {
        auto db = openDatabase(location);
        while (!shared.stop) {
            try {
                const ReadTransaction oneState(*db);
                int seen[2] = {-1, -1};
                for (PageTable table : {PageTable::Tasks, PageTable::Answers}) {
                    const bool answers = table == PageTable::Answers;
                    std::unique_ptr<RowStore> store = db->openTable(tableName(table));
                    if (!oneStateAcrossTables) seen[0] = seen[1] = -1;
                    scanBatches(*store, [&](std::vector<PageRow>& batch) {
                        for (const PageRow& row : batch) {
                            const int p = prefixOfPage(row.stored, *row.id.id, answers, pageSize, prefixes);
                            if (p < 0)
                                shared.fault(
                                    QStringLiteral("a read found row %1 under neither prefix").arg(*row.id.id));
                            else if (seen[1 - p] >= 0)
                                shared.fault(
                                    QStringLiteral("a read found two prefixes at once (row %1)").arg(*row.id.id));
                            else
                                seen[p] = 1;
                        }
                    });
                }
                ++reads;
            } catch (const DataError&) {
                // A reader that waited too long for a lock reads again.
            }
        }
    });

    // The rekey there and back, the settings following each commit.
    {
        auto db = openDatabase(location);
        for (int step = 0; step < 2; ++step) {
            const std::string& from = prefixes[step];
            const std::string& to = prefixes[1 - step];
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A rekey that cannot get the lock from the writers changes nothing: it is tried again.
            for (int attempt = 0;; ++attempt) {
                try {
                    Rekey rekey(*db, from, to, RekeyOptions());
                    const RekeyResult result = rekey.rewrite();
                    shared.setPrefix(to);
                    ++outcome.rekeys;
                    if (!result.verifiedEqual && !result.othersWroteMeanwhile())
                        shared.fault(QStringLiteral("the check after a rekey's commit found a fault"));
                    break;
                } catch (const DataError& e) {
                    if (attempt < 100 && e.text().contains(QStringLiteral("locked"))) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        continue;
                    }
                    shared.fault(QStringLiteral("a rekey failed: ") + e.text());
                    break;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    shared.stop = true;
    for (std::thread& thread : threads) thread.join();

    // Every row under the final prefix, each task holding its last successful write.
    const std::string final = shared.prefix();
    std::map<int32_t, QByteArray> expected;
    for (const auto& writer : last) expected.insert(writer.begin(), writer.end());
    for (const char* table : {"t_Tasks", "t_Answers"}) {
        const bool answers = QByteArray(table) == "t_Answers";
        for (const StoredRow& row : storedRows(location, table)) {
            const int32_t id = int32_t(row.id);
            const auto written = answers ? expected.end() : expected.find(id);
            const QByteArray want =
                written != expected.end() ? written->second : madePage(answers ? -id : id, pageSize);
            if (decipher(final, id, row.stored) != want)
                shared.fault(
                    QStringLiteral("%1 row %2 does not hold its last write under the final prefix").arg(table).arg(id));
            ++outcome.rowsChecked;
        }
    }
    outcome.writes = writes;
    outcome.refused = refused;
    outcome.failed = failed;
    outcome.reads = reads;
    outcome.fault = shared.fault();
    return outcome;
}

}  // namespace qeltest::write
