// start_bench: the viewer's start as its users feel it, over a local
// PostgreSQL server against the same bank in an indexed SQLite file.
//
// Each start is a new process of the real viewer on the X display this runs
// on (xvfb-run in a terminal without one). The time runs from just before the
// process is started to the moment both panes have loaded the first task's
// pages: the viewer starts its browser engine, opens the database (for the
// server: a new session, the catalog, the first rows), shows its window; as
// soon as the window is on the screen the Down key is sent to it (xdotool),
// the grid moves to the next task and on the key's release the task's pages
// are deciphered, written and loaded into both panes. The viewer tells when
// (QEL_VIEWER_TIMING=1, viewer/StartTimes.h); the clock is the system's
// monotonic clock on both sides.
//
// The server is a throwaway cluster (the tests' fixture) into which the bank
// is imported first (untimed). The two sides start in turns, after one
// untimed start of each; medians are reported, and the ratio server / SQLite.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/postgres/indexed_copy.h"
#include "bench/timing_support.h"
#include "import/Importer.h"
#include "tests/support/postgres/PgCluster.h"

using namespace bench;
using namespace qeltest;
using namespace qel;

using bench::median;

namespace {

struct Options {
    QString sqlite;
    QString prefixFile;
    QString scratch;
    QString viewer = QStringLiteral(QEL_VIEWER_PROGRAM);
    int runs = 7;
};

Options parse(const QStringList& args) {
    Options o;
    bench::readOptions(args, {
                                 {"--sqlite", [&](const QString& v) { o.sqlite = v; }},
                                 {"--prefix-file", [&](const QString& v) { o.prefixFile = v; }},
                                 {"--scratch", [&](const QString& v) { o.scratch = v; }},
                                 {"--viewer", [&](const QString& v) { o.viewer = v; }},
                                 {"--runs", [&](const QString& v) { o.runs = v.toInt(); }},
                             });
    if (o.sqlite.isEmpty() || o.prefixFile.isEmpty() || o.scratch.isEmpty() || o.runs < 1)
        throw std::runtime_error(
            "usage: start_bench --sqlite large.sqlite --prefix-file large.prefix --scratch DIR [--runs 7] "
            "[--viewer PATH]");
    return o;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string processorModel() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly))
        for (const QByteArray& line : cpuinfo.readAll().split('\n'))
            if (line.startsWith("model name")) return line.mid(line.indexOf(':') + 1).trimmed().toStdString();
    return "unknown";
}

void printLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

struct Start {
    double exposed;  // the window on the screen
    double shown;    // both panes loaded after the key
};

// One start of the viewer: its database and secrets come in its environment.
Start startOnce(const Options& options, const QProcessEnvironment& environment) {
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = nowMs();
    viewer.start(options.viewer, {});
    if (!viewer.waitForStarted(10000)) throw std::runtime_error("the viewer did not start");
    Start got{-1, -1};
    QByteArray pending;
    while (got.shown < 0) {
        if (!viewer.waitForReadyRead(60000)) {
            viewer.kill();
            viewer.waitForFinished();
            throw std::runtime_error("the viewer ended or went quiet before both panes were loaded");
        }
        pending += viewer.readAllStandardOutput();
        for (int end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            if (words.value(0) == "exposed" && words.size() == 3) {
                got.exposed = words[2].toDouble() - start;
                // The window takes the input focus, then the key goes to it.
                if (QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                       QString::fromLatin1(words[1]), QStringLiteral("key"), QStringLiteral("Down")}) !=
                    0)
                    throw std::runtime_error("xdotool failed");
            } else if (words.value(0) == "shown" && words.size() == 2) {
                got.shown = words[1].toDouble() - start;
            }
        }
    }
    viewer.kill();
    viewer.waitForFinished();
    return got;
}

void run(const Options& options) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        throw std::runtime_error("no X display: run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"");
    QDir().mkpath(options.scratch);
    qputenv("TMPDIR", QFile::encodeName(options.scratch));
    std::printf("processor: %s\n", processorModel().c_str());
    printLoad("at the start");
    std::printf("starting a throwaway PostgreSQL cluster under %s and importing the bank\n",
                qPrintable(options.scratch));
    PgCluster cluster;
    cluster.createDatabase(QStringLiteral("bench"));
    const QString uri = cluster.socketUri(QStringLiteral("bench"));
    ImportOptions replace;
    replace.replace = true;
    importDatabase(options.sqlite, QString(), uri, cluster.superPassword(), replace);
    const QString sqlite = indexedCopy(options.sqlite, options.scratch);

    // Each start gets an empty home of its own: no settings file, no memory of
    // an earlier view; the database and the secrets are in the environment.
    const QTemporaryDir home(QDir(options.scratch).filePath(QStringLiteral("home-XXXXXX")));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QEL_DATABASE", "QEL_DATABASE_PASSWORD", "QEL_CONTENT_KEY_PREFIX", "QT_QPA_PLATFORM"})
        base.remove(QString::fromLatin1(name));
    base.insert(QStringLiteral("HOME"), home.path());
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    base.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    base.insert(QStringLiteral("QEL_VIEWER_TIMING"), QStringLiteral("1"));
    base.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"),
                QString::fromStdString(bench::readPrefixFile(options.prefixFile)));
    if (geteuid() == 0) base.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcessEnvironment onSqlite = base, onServer = base;
    onSqlite.insert(QStringLiteral("QEL_DATABASE"), sqlite);
    onServer.insert(QStringLiteral("QEL_DATABASE"), uri);
    onServer.insert(QStringLiteral("QEL_DATABASE_PASSWORD"), cluster.superPassword());

    startOnce(options, onSqlite);  // one of each, untimed: the programs and files into the system's cache
    startOnce(options, onServer);
    std::vector<Start> sqliteStarts, serverStarts;
    for (int r = 0; r < options.runs; ++r) {
        if (r % 2) {
            serverStarts.push_back(startOnce(options, onServer));
            sqliteStarts.push_back(startOnce(options, onSqlite));
        } else {
            sqliteStarts.push_back(startOnce(options, onSqlite));
            serverStarts.push_back(startOnce(options, onServer));
        }
        std::printf("start %d: SQLite %.0f ms (window at %.0f ms), server %.0f ms (window at %.0f ms)\n", r + 1,
                    sqliteStarts.back().shown, sqliteStarts.back().exposed, serverStarts.back().shown,
                    serverStarts.back().exposed);
    }
    printLoad("at the end");

    const auto medianOf = [](const std::vector<Start>& starts, double Start::*field) {
        std::vector<double> values;
        for (const Start& s : starts) values.push_back(s.*field);
        return median(values);
    };
    std::printf("\n%d starts of each, medians\n\n", options.runs);
    std::printf("| from the process start to | server | SQLite | ratio (server / SQLite) |\n|---|---:|---:|---:|\n");
    for (auto [what, field] : {std::pair{"the window on the screen", &Start::exposed},
                               std::pair{"the first task's pages in both panes", &Start::shown}}) {
        const double server = medianOf(serverStarts, field), local = medianOf(sqliteStarts, field);
        std::printf("| %s | %.0f ms | %.0f ms | %.3f |\n", what, server, local, server / local);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    return bench::runReportingErrors("start_bench", [&] { run(parse(application.arguments())); });
}
