/*
 * Judges the content key prefix on the first pages of a run and words the judgement. Rows passed
 * to add are held and judged until release hands them to the sink in the order they came; from
 * then on add passes rows straight through. The caller must call finish after the last row, or the
 * rows of a small bank could stay held.
 */
#include "cli/PrefixCheck.h"

#include "settings/Settings.h"

using namespace qel::taskpages;

namespace qel {

PrefixGate::PrefixGate(BatchSink& sink, std::string_view contentKeyPrefix, qel::KeyEvidence& judged, bool stopWhenWrong)
    : FSink(sink), FDecipherer(contentKeyPrefix), FJudged(judged), FStopWhenWrong(stopWhenWrong) {}

bool PrefixGate::add(const StoredPageRow& row, bool leftOut) {
    if (FReleased) return FSink.add(row, leftOut);
    // The row's views are pointed at copies owned by the held entry, so that they stay valid after
    // the caller moves on. A deque keeps its elements in place when others are added or removed at
    // the ends, which the views rely on.
    HeldRow& held = FHeld.emplace_back();
    held.row = row;
    held.stored.assign(row.stored);
    held.caption.assign(row.caption);
    held.row.stored = held.stored;
    held.row.caption = held.caption;
    held.leftOut = leftOut;
    // Rows without a key or a stored page are held in their place but give no evidence.
    if (row.id.hasKey() && !row.stored.empty()) FJudged.add(FDecipherer.decipher(*row.id.id, row.stored));
    const int64_t seen = FJudged.pages() - FJudged.pages(qel::PageLook::Empty);
    if (FJudged.verdict() == qel::KeyVerdict::Right || seen >= SamplePages) return release();
    return true;
}

void PrefixGate::finish() {
    if (!FReleased) release();
}

bool PrefixGate::release() {
    // Set before the throw, so a later finish does not release again.
    FReleased = true;
    if (FStopWhenWrong && FJudged.verdict() == qel::KeyVerdict::Wrong) throw PrefixJudgedWrong();
    bool going = true;
    while (going && !FHeld.empty()) {
        going = FSink.add(FHeld.front().row, FHeld.front().leftOut);
        FHeld.pop_front();
    }
    FHeld.clear();
    return going;
}

QString prefixJudgementText(const qel::KeyEvidence& evidence, const QString& prefixSource) {
    using qel::PageLook;
    const QString prefix = QStringLiteral("The %1 (from %2)").arg(qel::settings::PrefixKey, prefixSource);
    // With 20 pages of which 3 are empty, 17 are checked; 2 of them not text leave 15 read as
    // text.
    const int64_t checked = evidence.pages() - evidence.pages(PageLook::Empty);
    const int64_t text = checked - evidence.notText();
    const int64_t notText = evidence.notText();
    switch (evidence.verdict()) {
        case qel::KeyVerdict::Right:
            return QStringLiteral("%1 is right: %2 of the %3 pages checked read as text.")
                .arg(prefix)
                .arg(text)
                .arg(checked);
        case qel::KeyVerdict::Wrong:
            return QStringLiteral(
                       "%1 is wrong: %2 of the %3 pages checked look like random bytes, as a wrong key "
                       "gives them.")
                .arg(prefix)
                .arg(notText)
                .arg(checked);
        case qel::KeyVerdict::CannotTell:
            break;
    }
    return QStringLiteral(
               "Cannot tell whether the %1 (from %2) is right: the %3 pages checked are too few or too "
               "short to judge (%4 read as text, %5 do not; %6 are under %7 bytes).")
        .arg(qel::settings::PrefixKey, prefixSource)
        .arg(checked)
        .arg(text)
        .arg(notText)
        .arg(evidence.pages(PageLook::Short))
        .arg(qel::ShortPageBytes);
}

}  // namespace qel
