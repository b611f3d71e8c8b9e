// The window's search panel against qel search on the same bank, in one run:
// the time to the complete results list (panel: from Enter to the end of the
// search, every result in the list; qel: the process from start to exit, its
// output read), and the panel's time to its first result. Prints each side's
// median, the ratio panel / qel, and the machine.
//
// usage: search_bench --db DB --prefix-file FILE --qel QEL [--word W]... [--runs N] [--targets FILE]
// With --targets (bench/targets.json), each word's row says whether it meets
// the "search" targets.
// The prefix is read from the file and handed over in the environment, never
// on a command line.

#include "viewer/search/SearchPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qel::viewer;

namespace {

struct Options {
    QString db, prefixFile, qel;
    QStringList words;
    int runs = 5;
    QString targets;
};

struct Targets {
    double maxRatio = 0, maxFirst = 0;  // 0: none
};

Targets readTargets(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject search = QJsonDocument::fromJson(file.readAll()).object().value("search").toObject();
    return {search.value("max_ratio").toDouble(), search.value("max_first_seconds").toDouble()};
}

QString readPrefix(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QStringLiteral("ContentKeyPrefix="))) return line.mid(17);
    }
    return {};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Seconds to the end of qel search, its output read whole.
double runQel(const Options& options, const QString& prefix, const QString& word, int& lines) {
    QProcess qel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), prefix);
    qel.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    qel.start(options.qel, {QStringLiteral("search"), options.db, word, QStringLiteral("-i"), QStringLiteral("-q")});
    qel.waitForFinished(-1);
    const QByteArray out = qel.readAllStandardOutput();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    lines = int(out.count('\n'));
    return seconds;
}

// Seconds to the panel's complete list and to its first result.
double runPanel(SearchPanel& panel, const QString& word, double& first, int& results) {
    panel.field()->setText(word);
    QEventLoop loop;
    QElapsedTimer timer;
    first = -1;
    const auto a = QObject::connect(panel.results()->model(), &QAbstractItemModel::rowsInserted, &loop, [&] {
        if (first < 0) first = double(timer.nsecsElapsed()) / 1e9;
    });
    const auto b = QObject::connect(&panel, &SearchPanel::searchEnded, &loop, &QEventLoop::quit);
    timer.start();
    panel.search();
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(a);
    QObject::disconnect(b);
    results = panel.results()->topLevelItemCount();
    return seconds;
}

QString processorModel() {
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("model name")) return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    return QStringLiteral("unknown");
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Options options;
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--db")
            options.db = args[i + 1];
        else if (args[i] == "--prefix-file")
            options.prefixFile = args[i + 1];
        else if (args[i] == "--qel")
            options.qel = args[i + 1];
        else if (args[i] == "--word")
            options.words << args[i + 1];
        else if (args[i] == "--targets")
            options.targets = args[i + 1];
        else if (args[i] == "--runs")
            options.runs = std::max(1, args[i + 1].toInt());
    }
    if (options.words.isEmpty()) options.words << QStringLiteral("Task 5000");
    const QString prefix = readPrefix(options.prefixFile);
    if (options.db.isEmpty() || options.qel.isEmpty() || prefix.isEmpty()) {
        std::fprintf(stderr, "usage: search_bench --db DB --prefix-file FILE --qel QEL [--word W]... [--runs N]\n");
        return 2;
    }
    SearchPanel panel([&] {
        TaskSearchRequest request;
        request.location = options.db;
        request.contentKeyPrefix = prefix.toStdString();
        return request;
    });
    std::printf("processor: %s, %d threads\n", qPrintable(processorModel()), QThread::idealThreadCount());
    const Targets targets = readTargets(options.targets);
    std::printf("%-12s %8s %8s %10s %10s %10s %8s%s\n", "word", "results", "qel", "qel s", "panel s", "first s",
                "ratio", targets.maxRatio > 0 ? "  target" : "");
    for (const QString& word : options.words) {
        std::vector<double> qelTimes, panelTimes, firstTimes;
        int lines = 0, results = 0;
        for (int run = 0; run < options.runs; ++run) {
            double first = 0;
            qelTimes.push_back(runQel(options, prefix, word, lines));
            panelTimes.push_back(runPanel(panel, word, first, results));
            firstTimes.push_back(first);
        }
        const double ratio = median(panelTimes) / median(qelTimes);
        const bool met = ratio <= targets.maxRatio && median(firstTimes) <= targets.maxFirst;
        std::printf("%-12s %8d %8d %10.3f %10.3f %10.3f %8.2f%s\n", qPrintable(word), results, lines, median(qelTimes),
                    median(panelTimes), median(firstTimes), ratio,
                    targets.maxRatio > 0 ? (met ? "  pass" : "  FAIL") : "");
    }
    return 0;
}
