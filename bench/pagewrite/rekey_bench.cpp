// rekey_bench: qel rekey's library on a PostgreSQL server measured side by
// side with its peers in one run, on a generated database (gen_large_db).
//
//   SQLite   the same re-enciphering of the same rows in a copy of the file:
//            how much the server costs over a file on the same disk.
//   floor    the server's own least work for rewriting every page in one
//            transaction: one UPDATE storing every page afresh as itself, no
//            bytes leaving the server, rolled back.
//
// Each round re-enciphers both copies from one prefix to the other (check,
// rewrite in one transaction, verify), in turns, and runs the floor once.
// Medians are reported with the ratios ours / peer (lower is better). The
// server is a throwaway cluster started here under the scratch directory.

#include "bench/bench_main.h"
#include "bench/timing_support.h"
#include "data/DatabaseEngine.h"
#include "data/engines/DatabaseOpener.h"
#include "data/postgres/PgLink.h"
#include "import/Importer.h"
#include "pagewrite/Rekey.h"
#include "tests/support/postgres/PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qeltest;
using namespace qel;
using namespace qel::data;
using bench::median;
using bench::seconds;

namespace {

struct Options {
    QString sqlite;
    QString prefixFile;
    QString scratch;
    int rounds = 3;
    int jobs = 2;
};

Options parse(const QStringList& args) {
    Options o;
    bench::readOptions(args, {
                                 {"--sqlite", [&](const QString& v) { o.sqlite = v; }},
                                 {"--prefix-file", [&](const QString& v) { o.prefixFile = v; }},
                                 {"--scratch", [&](const QString& v) { o.scratch = v; }},
                                 {"--rounds", [&](const QString& v) { o.rounds = v.toInt(); }},
                                 {"--jobs", [&](const QString& v) { o.jobs = v.toInt(); }},
                             });
    if (o.sqlite.isEmpty() || o.prefixFile.isEmpty() || o.scratch.isEmpty() || o.rounds < 1)
        throw std::runtime_error(
            "usage: rekey_bench --sqlite large.sqlite --prefix-file large.prefix --scratch DIR "
            "[--rounds N] [--jobs N]");
    return o;
}

struct Times {
    std::vector<double> check, rewrite;
    int64_t pages = 0;
};

// One rekey of the database from `from` to `to`, timed by stage.
void rekeyOnce(const QString& location, const QString& password, const std::string& from, const std::string& to,
               int jobs, Times& times) {
    auto db = engineForLocation(location).open(location, password);
    qel::RekeyOptions options;
    options.jobs = jobs;
    qel::Rekey rekey(*db, from, to, options);
    qel::RekeyCheck check;
    times.check.push_back(seconds([&] { check = rekey.check(); }));
    if (!check.safe()) throw std::runtime_error("the pages do not show the current prefix right");
    qel::RekeyResult result;
    times.rewrite.push_back(seconds([&] { result = rekey.rewrite(); }));
    if (!result.verifiedEqual) throw std::runtime_error("the rekey did not verify");
    times.pages = result.tasks + result.answers;
    db->close();
}

void run(const Options& options) {
    QDir().mkpath(options.scratch);
    const std::string prefixes[2] = {bench::readPrefixFile(options.prefixFile), "rekey-bench:the|other~prefix.012"};
    const QString copy = QDir(options.scratch).filePath(QStringLiteral("rekey-bench.sqlite"));
    QFile::remove(copy);
    if (!QFile::copy(options.sqlite, copy)) throw std::runtime_error("cannot copy the SQLite database");
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    qputenv("TMPDIR", QFile::encodeName(options.scratch));
    std::printf("starting a throwaway PostgreSQL cluster under %s\n", qPrintable(options.scratch));
    PgCluster cluster;
    cluster.createDatabase(QStringLiteral("bench"));
    const QString uri = cluster.socketUri(QStringLiteral("bench"));
    std::printf("importing the database into it\n");
    importDatabase(copy, QString(), uri, cluster.superPassword(), ImportOptions());
    PgLink link(uri, cluster.superPassword(), 0);
    link.execScript(QStringLiteral("VACUUM ANALYZE"));
    link.execScript(QStringLiteral("CHECKPOINT"));

    Times sqlite, server;
    std::vector<double> floor;
    for (int round = 0; round < options.rounds; ++round) {
        const std::string& from = prefixes[round % 2];
        const std::string& to = prefixes[(round + 1) % 2];
        if (round % 2) {
            rekeyOnce(uri, cluster.superPassword(), from, to, options.jobs, server);
            rekeyOnce(copy, QString(), from, to, options.jobs, sqlite);
        } else {
            rekeyOnce(copy, QString(), from, to, options.jobs, sqlite);
            rekeyOnce(uri, cluster.superPassword(), from, to, options.jobs, server);
        }
        floor.push_back(seconds([&] {
            // "|| ''" makes a new value of every page, stored afresh as ours are.
            link.execScript(
                QStringLiteral("BEGIN; UPDATE \"t_Tasks\" SET \"HtmlContCmpr\" = \"HtmlContCmpr\" || ''::bytea; "
                               "UPDATE \"t_Answers\" SET \"HtmlContCmpr\" = \"HtmlContCmpr\" || ''::bytea; "
                               "ROLLBACK"));
        }));
        std::printf("round %d: SQLite %.2f + %.2f s, server %.2f + %.2f s (check + rewrite), floor %.2f s\n", round + 1,
                    sqlite.check.back(), sqlite.rewrite.back(), server.check.back(), server.rewrite.back(),
                    floor.back());
        // Dead row versions from the last round, as a server's autovacuum would clear them.
        link.execScript(QStringLiteral("VACUUM"));
    }

    std::printf("\n%lld pages, %d ciphering threads\n", static_cast<long long>(server.pages), options.jobs);
    std::printf("| measurement | server | peer | ratio (server/peer) |\n|---|---|---|---|\n");
    const auto row = [](const char* what, double ours, double peer) {
        std::printf("| %s | %.2f s | %.2f s | %.2f |\n", what, ours, peer, ours / peer);
    };
    row("check, vs SQLite", median(server.check), median(sqlite.check));
    row("rewrite + verify, vs SQLite", median(server.rewrite), median(sqlite.rewrite));
    row("rewrite + verify, vs the server's own UPDATE", median(server.rewrite), median(floor));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    return bench::runReportingErrors("rekey_bench", [&] { run(parse(application.arguments())); });
}
