// qel verify DB: every row deciphered and checked to look like text; the rows
// that do not are listed, with a summary.

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Pipeline.h"
#include "cli/PipelineOptions.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "pages/PageText.h"

#include <atomic>
#include <cstdio>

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

void printLine(const QString& text) {
    messages::clearProgress();
    std::fputs((text + '\n').toUtf8().constData(), stdout);
}

int runVerify(const VerifyArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file);
    const QString password = secrets.databasePassword;

    std::atomic<int64_t> total{0};
    int64_t checked = 0;
    int64_t wrong = 0;
    int64_t withoutKey = 0;
    Progress progress(arguments.pipeline.quiet);
    watchInterrupts();

    PipelineSteps steps;
    steps.read = [&](BatchSink& sink) {
        QelDatabase database(file, password);
        TaskPages& pages = database.pages();
        if (progress.shown()) total = pages.taskCount() + pages.answerCount();
        const auto add = [&sink](const StoredPageRow& row) { return sink.add(row); };
        if (pages.forEachQuestion(add)) pages.forEachAnswer(add);
    };
    steps.makeWork = []() -> WorkStep {
        return [](Batch& batch) {
            for (BatchRow& row : batch.rows) row.flagged = row.hasKey && !qel::looksLikeText(batch.page(row));
        };
    };
    steps.consume = [&](const Batch& batch) {
        progress.setTotal(total.load());
        for (const BatchRow& row : batch.rows) {
            ++checked;
            if (!row.hasKey) {
                ++withoutKey;
                const std::string_view why = batch.note(row);
                printLine(QStringLiteral("%1: no key, not deciphered (%2)")
                              .arg(rowLabel(row), QString::fromUtf8(why.data(), qsizetype(why.size()))));
            } else if (row.flagged) {
                ++wrong;
                printLine(QStringLiteral("%1: the deciphered page does not look like text (%2 bytes)")
                              .arg(rowLabel(row))
                              .arg(row.pageSize));
            }
        }
        progress.advance(int64_t(batch.rows.size()));
    };
    try {
        runPipeline(arguments.pipeline.workers(), secrets.contentKeyPrefix, steps);
    } catch (const Interrupted&) {
        progress.finish();
        messages::error(QStringLiteral("interrupted after %1 rows").arg(checked));
        return ExitInterrupted;
    }
    progress.finish();
    const int64_t deciphered = checked - withoutKey;
    QString summary = QStringLiteral("Checked %1 rows: %2 look wrong").arg(checked).arg(wrong + withoutKey);
    if (withoutKey > 0) summary += QStringLiteral(" (%1 without a key)").arg(withoutKey);
    printLine(summary + '.');
    if (deciphered > 0 && wrong * 2 > deciphered)
        printLine(QStringLiteral("Most pages do not look like text: the ContentKeyPrefix (from %1) is probably wrong.")
                      .arg(secrets.prefixSource));
    std::fflush(stdout);
    return wrong + withoutKey > 0 ? ExitFindings : ExitOk;
}

}  // namespace

Command verifyCommand() {
    return {"verify", "Decipher every row and report the pages that do not look like text",
            [](CLI::App& sub) -> RunCommand {
                auto arguments = std::make_shared<VerifyArguments>();
                sub.add_option("DB", arguments->database, "The database file (SQLite or Jet .mdb)")->required();
                arguments->pipeline.addTo(sub);
                sub.footer(
                    "A page looks wrong when more than 2 % of its bytes are control bytes other than\n"
                    "tab, line feed, form feed and carriage return: what a wrong prefix gives.\n"
                    "Exit status: 0 all look right, 1 some look wrong, 2 error, 130 interrupted.\n"
                    "Example: qel verify questions.sqlite");
                return [arguments] { return runVerify(*arguments); };
            }};
}
