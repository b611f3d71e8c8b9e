#pragma once
// The progress line of a long command: rows done, rate, time left. Shown on
// standard error only when it is a terminal and not silenced (--quiet), at most
// a few times a second.

#include <QElapsedTimer>

#include <cstdint>

namespace qel {

class Progress {
public:
    explicit Progress(bool quiet);
    ~Progress();

    // The total, once known (0: unknown, no time left is shown).
    void setTotal(int64_t rows) { FTotal = rows; }
    // Whether the line is shown at all: counting the rows for it costs a pass
    // over the tables, made only when it is.
    bool shown() const { return FWanted; }
    void advance(int64_t rows);
    void finish();

private:
    void show();

    bool FWanted;
    int64_t FTotal = 0;
    int64_t FDone = 0;
    qint64 FLastShown = -1;
    QElapsedTimer FTimer;
};

}  // namespace qel
