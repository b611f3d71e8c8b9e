#pragma once
// Small pieces the server benchmarks (pg_bench, rekey_bench, start_bench)
// share: their "--name value" options, the content key prefix from the settings
// file gen_large_db writes, wall-clock timing of a piece of work, and the
// median of repeated timings.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Hands the value after each "--name" of args (args[0] being the program) to
// the setter of that name; throws naming an unknown option or a missing value.
inline void readOptions(const QStringList& args,
                        const std::map<QString, std::function<void(const QString&)>>& setters) {
    for (int i = 1; i < args.size(); ++i) {
        const auto setter = setters.find(args[i]);
        if (setter == setters.end()) throw std::runtime_error(("unknown option " + args[i]).toStdString());
        if (i + 1 >= args.size()) throw std::runtime_error(("missing value after " + args[i]).toStdString());
        setter->second(args[++i]);
    }
}

// The value of the file's ContentKeyPrefix= line (quotes removed).
inline std::string readPrefixFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the prefix file");
    for (QByteArray line : f.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith("ContentKeyPrefix=")) {
            QByteArray value = line.mid(17);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value.toStdString();
        }
    }
    throw std::runtime_error("the prefix file has no ContentKeyPrefix line");
}

inline double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
