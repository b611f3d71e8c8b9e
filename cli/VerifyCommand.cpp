// qel verify DB: every row deciphered, and all the pages together judge the
// content key prefix (pages/KeyEvidence.h). Under a right prefix the rows
// that are odd but may be legitimate (empty, too short to judge, binary) are
// listed as warnings; rows without a key are faults.

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/PipelineOptions.h"
#include "cli/PrefixCheck.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "data/Transaction.h"
#include "search/Pipeline.h"

#include <atomic>
#include <cstdio>
#include <vector>

using namespace qel::taskpages;

namespace qel {

namespace {

struct VerifyArguments {
    std::string database;
    PipelineOptions pipeline;
};

QString rowLabel(const BatchRow& row) {
    if (!row.hasKey)
        return row.kind == PageKind::Question ? QStringLiteral("a question row") : QStringLiteral("an answer row");
    const QString task = row.taskHasKey ? QString::number(row.taskId) : QStringLiteral("?");
    return row.kind == PageKind::Question ? QStringLiteral("task %1 question %2").arg(task).arg(row.id)
                                          : QStringLiteral("task %1 answer %2").arg(task).arg(row.id);
}

// Why a page is odd, or nothing for a page of text.
QString oddness(const qel::PageEvidence& page) {
    switch (page.look) {
        case qel::PageLook::Empty:
            return QStringLiteral("empty");
        case qel::PageLook::Short:
            return QStringLiteral("too short to judge (%1 bytes)").arg(page.judgedBytes);
        case qel::PageLook::Binary:
            return QStringLiteral("binary content, not text (%1 bytes)").arg(page.judgedBytes);
        case qel::PageLook::Text:
            break;
    }
    return {};
}

// The consuming side: the evidence added up in table order, the rows listed.
// Odd rows are held back until the pages have shown the prefix right (then
// they are warnings), so that a wrong prefix gives its verdict instead of a
// line for every row.
class VerifyReport {
public:
    void add(const Batch& batch, const BatchRow& row) {
        ++FRows;
        if (!row.hasKey) {
            ++FWithoutKey;
            const std::string_view why = batch.note(row);
            messages::reportLine(QStringLiteral("%1: no key, not deciphered (%2)")
                                     .arg(rowLabel(row), QString::fromUtf8(why.data(), qsizetype(why.size()))));
            return;
        }
        FEvidence.add(row.evidence);
        const QString odd = oddness(row.evidence);
        if (odd.isEmpty()) {
            if (FEvidence.verdict() == qel::KeyVerdict::Right) releaseHeld();
            return;
        }
        const QString line = QStringLiteral("%1: warning: %2").arg(rowLabel(row), odd);
        if (FReleased)
            messages::reportLine(line);
        else if (FHeld.size() < MostHeld)
            FHeld.push_back(line);
        else
            ++FHeldOver;
    }

    int64_t rows() const { return FRows; }

    // The summary and the exit status.
    int finish(const QString& prefixSource) {
        const qel::KeyVerdict verdict = FEvidence.verdict();
        if (verdict != qel::KeyVerdict::Wrong) releaseHeld();
        using qel::PageLook;
        messages::reportLine(
            QStringLiteral("Checked %1 rows: %2 pages of text, %3 binary, %4 too short to judge, %5 empty, "
                           "%6 without a key.")
                .arg(FRows)
                .arg(FEvidence.pages(PageLook::Text))
                .arg(FEvidence.pages(PageLook::Binary))
                .arg(FEvidence.pages(PageLook::Short))
                .arg(FEvidence.pages(PageLook::Empty))
                .arg(FWithoutKey));
        messages::reportLine(prefixJudgementText(FEvidence, prefixSource));
        std::fflush(stdout);
        return verdict == qel::KeyVerdict::Wrong || FWithoutKey > 0 ? ExitFindings : ExitOk;
    }

private:
    static constexpr size_t MostHeld = 1000;

    void releaseHeld() {
        if (FReleased) return;
        FReleased = true;
        for (const QString& line : FHeld) messages::reportLine(line);
        if (FHeldOver > 0) messages::reportLine(QStringLiteral("... and %1 more odd rows before these").arg(FHeldOver));
        FHeld.clear();
    }

    qel::KeyEvidence FEvidence;
    int64_t FRows = 0;
    int64_t FWithoutKey = 0;
    std::vector<QString> FHeld;
    int64_t FHeldOver = 0;
    bool FReleased = false;
};

PipelineSteps verifySteps(const DatabaseFile& file, const QString& password, Progress& progress,
                          std::atomic<int64_t>& total, VerifyReport& report) {
    PipelineSteps steps;
    steps.read = [&file, &password, &progress, &total](BatchSink& sink) {
        QelDatabase database(file, password);
        const qel::data::ReadTransaction oneState(database.database());
        TaskPages& pages = database.pages();
        if (progress.shown()) total = pages.taskCount() + pages.answerCount();
        const auto add = [&sink](const StoredPageRow& row) { return sink.add(row); };
        if (pages.forEachQuestion(add)) pages.forEachAnswer(add);
    };
    steps.makeWork = []() -> WorkStep {
        return [](Batch& batch) {
            for (BatchRow& row : batch.rows)
                if (row.hasKey) row.evidence = qel::pageEvidence(batch.page(row));
        };
    };
    steps.checkStop = throwIfInterrupted;
    steps.consume = [&progress, &total, &report](const Batch& batch) {
        progress.setTotal(total.load());
        for (const BatchRow& row : batch.rows) report.add(batch, row);
        progress.advance(int64_t(batch.rows.size()));
    };
    return steps;
}

int runVerify(const VerifyArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file);
    std::atomic<int64_t> total{0};
    Progress progress(arguments.pipeline.quiet);
    VerifyReport report;
    watchInterrupts();
    try {
        runPipeline(arguments.pipeline.workers(), secrets.contentKeyPrefix,
                    verifySteps(file, secrets.databasePassword, progress, total, report));
    } catch (const Interrupted&) {
        progress.finish();
        messages::error(QStringLiteral("interrupted after %1 rows").arg(report.rows()));
        return ExitInterrupted;
    }
    progress.finish();
    return report.finish(secrets.prefixSource);
}

}  // namespace

Command verifyCommand() {
    return {"verify", "Decipher every row and judge the content key prefix from all the pages",
            [](CLI::App& sub) -> RunCommand {
                auto arguments = std::make_shared<VerifyArguments>();
                sub.add_option("DB", arguments->database, "The database file (SQLite or Jet .mdb)")->required();
                arguments->pipeline.addTo(sub);
                sub.footer(
                    "Every page weighs for or against the prefix: a page of text for it, a page that looks\n"
                    "like random bytes (more than 2 % control bytes) against it, a page of a few bytes\n"
                    "hardly at all. Under a right prefix the odd rows are listed as warnings: empty, too\n"
                    "short to judge, binary content.\n"
                    "Exit status: 0 the prefix is right (or cannot be told wrong), 1 it is wrong or rows\n"
                    "have no key, 2 error, 130 interrupted.\n"
                    "Example: qel verify questions.sqlite");
                return [arguments] { return runVerify(*arguments); };
            }};
}

}  // namespace qel
