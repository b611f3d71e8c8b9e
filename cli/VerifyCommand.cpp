// qel verify DB: every row deciphered, and all the pages together judge the
// content key prefix (pages/KeyEvidence.h). Under a right prefix the rows
// that are odd but may be legitimate (empty, too short to judge, binary) are
// listed as warnings; rows without a key are faults.

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/JsonLine.h"
#include "cli/Messages.h"
#include "cli/PipelineOptions.h"
#include "cli/PrefixCheck.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "search/Pipeline.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cstdio>
#include <vector>

using namespace qel::taskpages;

namespace qel {

namespace {

struct VerifyArguments {
    std::string database;
    bool json = false;
    PipelineOptions pipeline;
};

// A row without a key has no number to be named by, so only its kind is given. A keyed row whose
// task has no key still shows its own: "task ? answer 7".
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
    // The null string means "nothing odd"; add() tests for it with isEmpty().
    return {};
}

// The consuming side: the evidence added up in table order, the rows listed.
// Odd rows are held back until the pages have shown the prefix right (then
// they are warnings), so that a wrong prefix gives its verdict instead of a
// line for every row.
class VerifyReport {
public:
    explicit VerifyReport(bool json) : FJson(json) {}

    // Expects the rows in table order, one call at a time, since nothing here is locked. A row
    // without a key is a fault whatever the prefix, so it is reported at once and may come out
    // ahead of odd rows still held from earlier.
    void add(const Batch& batch, const BatchRow& row) {
        ++FRows;
        if (!row.hasKey) {
            ++FWithoutKey;
            const std::string_view why = batch.note(row);
            // The two-argument arg() fills both places in one pass, so a "%1" inside the note is
            // not taken for a place marker. fromUtf8 copies the note, and the finding does not
            // depend on the batch's storage.
            report({QStringLiteral("%1: no key, not deciphered (%2)")
                        .arg(rowLabel(row), QString::fromUtf8(why.data(), qsizetype(why.size()))),
                    rowObject(row, QStringLiteral("no key"), QString::fromUtf8(why.data(), qsizetype(why.size())))});
            return;
        }
        FEvidence.add(row.evidence);
        const QString odd = oddness(row.evidence);
        if (odd.isEmpty()) {
            // Tested on pages of text because they are the ones that weigh for the prefix. The
            // row's evidence is already added, so the page that tips the verdict to Right also
            // releases the held rows.
            if (FEvidence.verdict() == qel::KeyVerdict::Right) releaseHeld();
            return;
        }
        const Finding line{QStringLiteral("%1: warning: %2").arg(rowLabel(row), odd),
                           rowObject(row, QStringLiteral("odd"), odd)};
        // Once released, odd rows are reported directly, even if later pages move the verdict away
        // from Right. Until then the first MostHeld are kept and the rest only counted: of 1500
        // odd rows, 1000 are held and FHeldOver reaches 500.
        if (FReleased)
            report(line);
        else if (FHeld.size() < MostHeld)
            FHeld.push_back(line);
        else
            ++FHeldOver;
    }

    int64_t rows() const { return FRows; }

    // The summary and the exit status.
    int finish(const QString& prefixSource) {
        const qel::KeyVerdict verdict = FEvidence.verdict();
        // No more evidence can come, so an undecided verdict releases the rows as well; under a
        // wrong one they stay unlisted. This must precede the summary below, which takes its copy
        // of FFindings.
        if (verdict != qel::KeyVerdict::Wrong) releaseHeld();
        using qel::PageLook;
        if (FJson) {
            // Indexed by the numeric value of the verdict, so the order must follow that of
            // KeyVerdict.
            const char* verdicts[] = {"right", "wrong", "cannot tell"};
            QJsonObject summary{{QStringLiteral("rows"), qint64(FRows)},
                                {QStringLiteral("text"), qint64(FEvidence.pages(PageLook::Text))},
                                {QStringLiteral("binary"), qint64(FEvidence.pages(PageLook::Binary))},
                                {QStringLiteral("short"), qint64(FEvidence.pages(PageLook::Short))},
                                {QStringLiteral("empty"), qint64(FEvidence.pages(PageLook::Empty))},
                                {QStringLiteral("withoutKey"), qint64(FWithoutKey)},
                                {QStringLiteral("prefix"), QLatin1String(verdicts[int(verdict)])},
                                {QStringLiteral("judgement"), prefixJudgementText(FEvidence, prefixSource)},
                                {QStringLiteral("findings"), FFindings}};
            if (FHeldOver > 0) summary.insert(QStringLiteral("findingsLeftOut"), qint64(FHeldOver));
            std::fputs(jsonLine(summary).c_str(), stdout);
            std::fflush(stdout);
            // Odd rows do not affect the status, but a single row without a key gives ExitFindings
            // even under a right prefix. The text branch below keeps to the same rule.
            return verdict == qel::KeyVerdict::Wrong || FWithoutKey > 0 ? ExitFindings : ExitOk;
        }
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
    // Bounds the memory used under a wrong prefix, when nearly every row of a large database may
    // be odd.
    static constexpr size_t MostHeld = 1000;

    // A row's line, and the same as an object for --json.
    struct Finding {
        QString text;
        QJsonObject json;
    };

    // "id" and "task" are left out when the row lacks that key, so a reader of the JSON must not
    // count on them.
    static QJsonObject rowObject(const BatchRow& row, const QString& finding, const QString& why) {
        QJsonObject object{{QStringLiteral("kind"),
                            row.kind == PageKind::Question ? QStringLiteral("question") : QStringLiteral("answer")},
                           {QStringLiteral("finding"), finding},
                           {QStringLiteral("why"), why}};
        if (row.hasKey) object.insert(QStringLiteral("id"), row.id);
        if (row.taskHasKey) object.insert(QStringLiteral("task"), row.taskId);
        return object;
    }

    // With --json the findings are gathered until finish() writes the one object; otherwise each
    // line goes out as it is found.
    void report(const Finding& finding) {
        if (FJson)
            FFindings.append(finding.json);
        else
            messages::reportLine(finding.text);
    }

    // Called for each page of text under a right verdict and again from finish(); the flag makes
    // every call after the first do nothing.
    void releaseHeld() {
        if (FReleased) return;
        FReleased = true;
        for (const Finding& line : FHeld) report(line);
        // The rows counted here came after the held ones and before any reported later, so this
        // line stands between the two. With --json the count goes into "findingsLeftOut" instead.
        if (FHeldOver > 0 && !FJson)
            messages::reportLine(QStringLiteral("... and %1 more odd rows before these").arg(FHeldOver));
        FHeld.clear();
    }

    qel::KeyEvidence FEvidence;
    // Includes the rows without a key, which never reach FEvidence.
    int64_t FRows = 0;
    int64_t FWithoutKey = 0;
    bool FJson;
    QJsonArray FFindings;
    std::vector<Finding> FHeld;
    int64_t FHeldOver = 0;
    bool FReleased = false;
};

// The steps keep references to all the arguments, which must therefore outlive the pipeline's run.
PipelineSteps verifySteps(const DatabaseFile& file, const QString& password, Progress& progress,
                          std::atomic<int64_t>& total, VerifyReport& report) {
    PipelineSteps steps;
    steps.read = [&file, &password, &progress, &total](BatchSink& sink) {
        QelDatabase database(file, password);
        TaskPages& pages = database.pages();
        // The counts serve the progress display alone, so a quiet run spares the queries and total
        // stays 0. It is atomic because this step writes it and consume reads it, possibly on
        // another thread.
        if (progress.shown()) total = pages.taskCount() + pages.answerCount();
        const auto add = [&sink](const StoredPageRow& row) { return sink.add(row); };
        // The answers follow only if the walk over the questions returns true, so a walk cut short
        // is not taken up again with the second table.
        if (pages.forEachQuestion(add)) pages.forEachAnswer(add);
    };
    // The work step captures nothing and writes only into the rows of its own batch, so several
    // can run side by side. Evidence for a row without a key is left unset, and add() does not
    // read it.
    steps.makeWork = []() -> WorkStep {
        return [](Batch& batch) {
            for (BatchRow& row : batch.rows)
                if (row.hasKey) row.evidence = qel::pageEvidence(batch.page(row));
        };
    };
    steps.checkStop = throwIfInterrupted;
    steps.consume = [&progress, &total, &report](const Batch& batch) {
        // Loaded anew for each batch, as it is 0 until the read step has counted.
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
    VerifyReport report(arguments.json);
    // Started only once the secrets have been read. From here an interruption reaches this
    // function as Interrupted, thrown by the checkStop step.
    watchInterrupts();
    try {
        runPipeline(arguments.pipeline.workers(), secrets.contentKeyPrefix,
                    verifySteps(file, secrets.databasePassword, progress, total, report));
    } catch (const Interrupted&) {
        progress.finish();
        // No verdict or summary follows, since part of the pages cannot stand for all of them; odd
        // rows still held are dropped. Other exceptions pass through to main(), which prints them
        // and returns ExitError.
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
                // Shared because the parser fills these fields through references after this
                // lambda has returned. The closure returned below holds a copy of the pointer and
                // reads the values when the command is run.
                auto arguments = std::make_shared<VerifyArguments>();
                sub.add_option("DB", arguments->database, "The database: a file (SQLite, Jet .mdb) or a PostgreSQL URI")
                    ->required();
                sub.add_flag("--json", arguments->json,
                             "One JSON object at the end: the counts, \"prefix\" (right, wrong, cannot tell), "
                             "\"judgement\", \"findings\" (the odd rows and those without a key)");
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
