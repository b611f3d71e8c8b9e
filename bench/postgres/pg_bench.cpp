// pg_bench: the PostgreSQL engine and qel import measured side by side with
// their peers in one run, on the generated 1,000,000-answer database.
//
//   import  qel import of the SQLite file into a local server (read, copy,
//           keys, check both sides' checksums), against PostgreSQL's own COPY
//           FROM loading the same rows from files the server wrote (text
//           format) into tables made in the same transaction (FREEZE, as
//           import does), with and without making the same keys and index.
//   window  opening the window and showing a task with 10 answers, over the
//           imported database against the same on the SQLite file (a copy
//           given the TaskID index the import makes on the server); and the
//           floor under it, a bare new session with the window's login and
//           settings running one SELECT 1.
//
// The server is a throwaway cluster started here (as the tests start theirs)
// under TMPDIR. Each side runs in turns with the other; medians are reported,
// and the ratio peer time / our time (import: higher is better, at least 0.5
// wanted; window: our time / SQLite time, at most 2.0 wanted).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/bench_main.h"
#include "bench/postgres/indexed_copy.h"
#include "bench/timing_support.h"
#include "data/postgres/PgLink.h"
#include "import/Importer.h"
#include "tests/support/postgres/PgCluster.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"

using namespace bench;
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
    int task = 500;
    int importRounds = 2;
    int windowRuns = 9;
    QString statementLog;  // where to copy the server's log of the window's statements
};

Options parse(const QStringList& args) {
    Options o;
    bench::readOptions(args, {
                                 {"--sqlite", [&](const QString& v) { o.sqlite = v; }},
                                 {"--prefix-file", [&](const QString& v) { o.prefixFile = v; }},
                                 {"--scratch", [&](const QString& v) { o.scratch = v; }},
                                 {"--task", [&](const QString& v) { o.task = v.toInt(); }},
                                 {"--import-rounds", [&](const QString& v) { o.importRounds = v.toInt(); }},
                                 {"--window-runs", [&](const QString& v) { o.windowRuns = v.toInt(); }},
                                 {"--statement-log", [&](const QString& v) { o.statementLog = v; }},
                             });
    if (o.sqlite.isEmpty() || o.prefixFile.isEmpty() || o.scratch.isEmpty())
        throw std::runtime_error(
            "usage: pg_bench --sqlite large.sqlite --prefix-file large.prefix --scratch DIR "
            "[--task 500] [--import-rounds 2] [--window-runs 9] [--statement-log FILE]");
    return o;
}

void printLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

void goToTask(TForm1& form, int id) {
    Table& tasks = *form.ADOTable2;
    while (tasks.loadedRowCount() < id && tasks.loadMore()) {
    }
    tasks.moveTo(id - 1);
    if (tasks.fieldByName(QStringLiteral("Id")).asInteger() != id)
        throw std::runtime_error("the task is not where it was expected");
}

struct WindowTimes {
    std::vector<double> open, show;
};

void timeWindow(const FormSettings& settings, int task, WindowTimes& times) {
    std::unique_ptr<TForm1> form;
    QStringList errors;
    times.open.push_back(seconds([&] {
        form = std::make_unique<TForm1>(settings);
        form->setErrorReporter([&](const QString& message) { errors << message; });
    }));
    times.show.push_back(seconds([&] {
        goToTask(*form, task);
        form->DBGrid1KeyUp(Qt::Key_Down, Qt::NoModifier);
    }));
    if (form->ADOTable1->loadedRowCount() != 10 || !errors.isEmpty())
        throw std::runtime_error(("the task did not show as expected: " + errors.join("; ")).toStdString());
    form.reset();
    QCoreApplication::processEvents();
}

// A new session as the window makes it (same URI, password and settings) and
// one trivial statement: what any window over the server pays before its work.
double timeBareSession(const QString& uri, const QString& password) {
    return seconds([&] {
        PgLink link(uri, password);
        link.exec(QStringLiteral("SELECT 1"));
    });
}

void run(const Options& options) {
    QDir().mkpath(options.scratch);
    qputenv("TMPDIR", QFile::encodeName(options.scratch));
    printLoad("at the start");
    std::printf("starting a throwaway PostgreSQL cluster under %s\n", qPrintable(options.scratch));
    PgCluster cluster;
    cluster.createDatabase(QStringLiteral("bench"));
    const QString uri = cluster.socketUri(QStringLiteral("bench"));
    PgLink link(uri, cluster.superPassword(), 0);

    // Import against COPY FROM, in turns.
    std::vector<double> imports, copies, copiesWithKeys;
    const QString tasksFile = cluster.directory() + QStringLiteral("/tasks.copy");
    const QString answersFile = cluster.directory() + QStringLiteral("/answers.copy");
    // With --import-rounds 0 the database is imported once for the window, untimed.
    for (int round = 0; round < std::max(options.importRounds, 1); ++round) {
        ImportOptions replace;
        replace.replace = true;
        // When each step began: copying a table (keys and index included), checking it.
        QElapsedTimer clock;
        QStringList steps;
        QString lastStep;
        replace.progress = [&](const QString& table, const QString& step, qint64) {
            if (table + step != lastStep)
                steps << QStringLiteral("%1 %2 from %3 s").arg(table, step).arg(clock.elapsed() / 1000.0, 0, 'f', 1);
            lastStep = table + step;
        };
        ImportReport report;
        clock.start();
        imports.push_back(seconds(
            [&] { report = importDatabase(options.sqlite, QString(), uri, cluster.superPassword(), replace); }));
        std::printf("import %d: %.1f s (%lld + %lld rows; %s)\n", round + 1, imports.back(),
                    qlonglong(report.tables[0].destinationRows), qlonglong(report.tables[1].destinationRows),
                    qPrintable(steps.join(QStringLiteral(", "))));
        if (options.importRounds == 0) break;
        if (round == 0)
            link.execScript(
                QStringLiteral("COPY \"t_Tasks\" TO '%1'; COPY \"t_Answers\" TO '%2'").arg(tasksFile, answersFile));
        link.execScript(QStringLiteral("DROP TABLE IF EXISTS ref_tasks, ref_answers; CHECKPOINT"));
        double keys = 0;
        // Tables made in the loading transaction, as import makes its own, so
        // COPY may FREEZE the rows as import does.
        copies.push_back(seconds([&] {
            link.execScript(QStringLiteral("BEGIN; CREATE TABLE ref_tasks (LIKE \"t_Tasks\"); "
                                           "CREATE TABLE ref_answers (LIKE \"t_Answers\"); "
                                           "COPY ref_tasks FROM '%1' (FREEZE); COPY ref_answers FROM '%2' (FREEZE)")
                                .arg(tasksFile, answersFile));
        }));
        keys = seconds([&] {
            link.execScript(
                QStringLiteral("ALTER TABLE ref_tasks ADD PRIMARY KEY (\"Id\"); "
                               "ALTER TABLE ref_answers ADD PRIMARY KEY (\"Id\"); "
                               "CREATE INDEX ON ref_answers (\"TaskID\"); COMMIT"));
        });
        copiesWithKeys.push_back(copies.back() + keys);
        std::printf("COPY FROM %d: %.1f s, with keys and index %.1f s\n", round + 1, copies.back(),
                    copiesWithKeys.back());
        link.execScript(QStringLiteral("DROP TABLE ref_tasks, ref_answers; CHECKPOINT"));
    }
    QFile::remove(tasksFile);
    QFile::remove(answersFile);

    // The window over both, in turns.
    const QTemporaryDir pages(QDir(options.scratch).filePath(QStringLiteral("pages-XXXXXX")));
    const QString prefix = QString::fromStdString(bench::readPrefixFile(options.prefixFile));
    FormSettings onSqlite;
    onSqlite.databasePath = indexedCopy(options.sqlite, options.scratch);
    onSqlite.contentKeyPrefix = prefix;
    onSqlite.pageDirectory = pages.path();
    FormSettings onServer = onSqlite;
    onServer.databasePath = uri;
    onServer.databasePassword = cluster.superPassword();
    if (!options.statementLog.isEmpty()) {
        // Every statement and connection of the window runs, with milliseconds.
        for (const char* setting : {"log_statement = 'all'", "log_connections = on", "log_disconnections = on",
                                    "log_line_prefix = '%m [%p] '"})
            link.execScript(QStringLiteral("ALTER SYSTEM SET %1").arg(QLatin1String(setting)));
        link.execScript(QStringLiteral("SELECT pg_reload_conf()"));
    }
    WindowTimes sqlite, server;
    std::vector<double> bareSessions;
    timeWindow(onSqlite, options.task, sqlite);  // warm-up of both, untimed
    timeWindow(onServer, options.task, server);
    sqlite = server = WindowTimes();
    for (int r = 0; r < options.windowRuns; ++r) {
        if (r % 2) {
            timeWindow(onServer, options.task, server);
            timeWindow(onSqlite, options.task, sqlite);
        } else {
            timeWindow(onSqlite, options.task, sqlite);
            timeWindow(onServer, options.task, server);
        }
        bareSessions.push_back(timeBareSession(uri, onServer.databasePassword));
    }

    printLoad("at the end");
    std::printf("\n| measurement | ours | peer | ratio |\n|---|---|---|---|\n");
    if (options.importRounds > 0) {
        const double importS = median(imports), copyS = median(copies), copyKeysS = median(copiesWithKeys);
        std::printf("| qel import vs COPY FROM (rows only) | %.1f s | %.1f s | %.2f (copy/import) |\n", importS, copyS,
                    copyS / importS);
        std::printf("| qel import vs COPY FROM + keys + index | %.1f s | %.1f s | %.2f (copy/import) |\n", importS,
                    copyKeysS, copyKeysS / importS);
    }
    std::vector<double> serverTotal, sqliteTotal;
    for (size_t i = 0; i < server.open.size(); ++i) {
        serverTotal.push_back(server.open[i] + server.show[i]);
        sqliteTotal.push_back(sqlite.open[i] + sqlite.show[i]);
    }
    const auto row = [](const char* what, const std::vector<double>& ours, const std::vector<double>& peer) {
        std::printf("| %s | %.1f ms | %.1f ms | %.2f (server/SQLite) |\n", what, median(ours) * 1e3, median(peer) * 1e3,
                    median(ours) / median(peer));
    };
    row("open the window", server.open, sqlite.open);
    row("show task with 10 answers", server.show, sqlite.show);
    row("open + show", serverTotal, sqliteTotal);
    row("bare session (connect, SELECT 1) / SQLite's open + show", bareSessions, sqliteTotal);
    if (!options.statementLog.isEmpty()) {
        QFile::remove(options.statementLog);
        QFile::copy(cluster.directory() + QStringLiteral("/server.log"), options.statementLog);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    return bench::runReportingErrors("pg_bench", [&] { run(parse(application.arguments())); });
}
