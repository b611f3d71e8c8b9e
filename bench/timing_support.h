#pragma once
// Small pieces the server benchmarks (pg_bench, rekey_bench) share: the content
// key prefix from the settings file gen_large_db writes, wall-clock timing of a
// piece of work, and the median of repeated timings.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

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
