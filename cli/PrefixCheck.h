#pragma once
// The content key prefix judged (pages/KeyEvidence.h) before a bulk command
// writes or reports anything. PrefixGate sits between the reader and the
// pipeline, in the reader thread: it holds back the first rows read and
// deciphers their pages itself until the judgement says right, or SamplePages
// pages were seen, or the rows end, and only then hands the rows on. Judged
// wrong, it stops the run (PrefixJudgedWrong) before any row reaches a worker,
// unless told to go on.

#include "pages/KeyEvidence.h"
#include "pages/PageCipher.h"
#include "search/Pipeline.h"

#include <QString>

#include <deque>
#include <stdexcept>
#include <string>

namespace qel {

// Thrown by PrefixGate, through runPipeline.
class PrefixJudgedWrong : public std::runtime_error {
public:
    PrefixJudgedWrong() : std::runtime_error("the content key prefix was judged wrong") {}
};

class PrefixGate {
public:
    static constexpr int64_t SamplePages = 32;

    // `judged` receives the evidence of the rows held back; read it once the
    // pipeline has ended. The prefix is copied and wiped again.
    PrefixGate(BatchSink& sink, std::string_view contentKeyPrefix, qel::KeyEvidence& judged, bool stopWhenWrong);
    PrefixGate(const PrefixGate&) = delete;
    PrefixGate& operator=(const PrefixGate&) = delete;

    // As BatchSink::add.
    bool add(const taskpages::StoredPageRow& row, bool leftOut = false);
    // At the end of the rows: judges and hands on what is still held.
    void finish();

private:
    struct HeldRow {
        taskpages::StoredPageRow row;  // its views point into the strings below
        std::string stored;
        std::string caption;
        bool leftOut = false;
    };

    bool release();

    BatchSink& FSink;
    qel::PageDecipherer FDecipherer;
    qel::KeyEvidence& FJudged;
    bool FStopWhenWrong;
    bool FReleased = false;
    std::deque<HeldRow> FHeld;
};

// The judgement in words, the same for every command: "The ContentKeyPrefix
// (from ...) is wrong: 17 of the 17 pages checked look like random bytes, as
// a wrong key gives them."
QString prefixJudgementText(const qel::KeyEvidence& evidence, const QString& prefixSource);

}  // namespace qel
