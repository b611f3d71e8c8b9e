/*
 * Counts rows as they are done and redraws one line with the count, rate and time left. advance
 * adds up the rows and calls show at most once per 200 ms; the destructor clears the line.
 */
#include "cli/Progress.h"

#include "cli/Messages.h"

namespace qel {

namespace {

constexpr qint64 IntervalMs = 200;

QString duration(double seconds) {
    // Rounded to whole seconds: 3725.4 becomes 3725 and reads 1:02:05, while 65 reads 1:05.
    const qint64 s = qint64(seconds + 0.5);
    return s >= 3600 ? QStringLiteral("%1:%2:%3")
                           .arg(s / 3600)
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

Progress::Progress(bool quiet) : FWanted(messages::progressWanted(quiet)) {
    FTimer.start();
}

Progress::~Progress() {
    finish();
}

void Progress::advance(int64_t rows) {
    FDone += rows;
    if (!FWanted) return;
    const qint64 now = FTimer.elapsed();
    // The first line also waits 200 ms, so a short command shows none.
    if (FLastShown < 0 ? now < IntervalMs : now - FLastShown < IntervalMs) return;
    FLastShown = now;
    show();
}

void Progress::show() {
    const double seconds = double(FTimer.elapsed()) / 1000;
    const double rate = seconds > 0 ? double(FDone) / seconds : 0;
    QString line =
        FTotal > 0 ? QStringLiteral("%1 of %2 rows").arg(FDone).arg(FTotal) : QStringLiteral("%1 rows").arg(FDone);
    line += QStringLiteral(", %1 rows/s").arg(qint64(rate));
    // 300 of 1200 rows after 3 s make 100 rows/s and leave 900 / 100 = 9 s, shown as 0:09.
    if (FTotal > FDone && rate > 0) line += QStringLiteral(", %1 left").arg(duration(double(FTotal - FDone) / rate));
    messages::showProgress(line);
}

void Progress::finish() {
    if (FWanted) messages::clearProgress();
}

}  // namespace qel
