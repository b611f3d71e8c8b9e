// qel search DB PATTERN: every page deciphered, its text (tags removed,
// character references decoded) searched; one line per match, in table order.

#include "Command.h"
#include "HtmlText.h"
#include "Interrupt.h"
#include "Messages.h"
#include "Pipeline.h"
#include "PipelineOptions.h"
#include "Progress.h"
#include "QelDatabase.h"
#include "Secrets.h"

#include <QRegularExpression>

#include <atomic>
#include <cstdio>

namespace {

constexpr int ContextLength = 30;
constexpr int LongestMatchShown = 200;

// Filled in by the command-line parser, then only read by runSearch and its work steps.
struct SearchArguments {
    std::string database;
    std::string pattern;
    bool regex = false;
    bool ignoreCase = false;
    std::string in = "both";
    PipelineOptions pipeline;
};

// Finds the pattern in a page's text: a plain text or a regular expression.
class Matcher {
public:
    explicit Matcher(const SearchArguments& arguments)
        : FText(QString::fromLocal8Bit(arguments.pattern.c_str())),
          FCase(arguments.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive), FRegex(arguments.regex)
    {
        if (FRegex) {
            FExpression.setPattern(FText);
            FExpression.setPatternOptions(arguments.ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                               : QRegularExpression::NoPatternOption);
        }
    }

    // Empty when the pattern is valid.
    QString problem() const
    {
        // An invalid expression is only reported here, not by the constructor, so this has to be
        // asked before the first forEachMatch.
        if (FRegex && !FExpression.isValid())
            return QStringLiteral("invalid regular expression: %1 (at offset %2)")
                .arg(FExpression.errorString())
                .arg(FExpression.patternErrorOffset());
        if (!FRegex && FText.isEmpty())
            return QStringLiteral("the pattern is empty");
        return {};
    }

    // Calls found(start, length) for every match, left to right, none overlapping.
    template <typename Found>
    void forEachMatch(const QString& text, Found found) const
    {
        // The search resumes behind the whole match: "aa" is found in "aaaa" at 0 and 2, not at 1.
        // An empty text would never move on, which is why problem() refuses it.
        if (!FRegex) {
            for (qsizetype at = text.indexOf(FText, 0, FCase); at >= 0;
                 at = text.indexOf(FText, at + FText.size(), FCase))
                found(at, FText.size());
            return;
        }
        // An expression may match nothing at all, as x* does; such matches are reported too, with
        // length 0.
        auto matches = FExpression.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            found(match.capturedStart(), match.capturedLength());
        }
    }

private:
    QString FText;
    Qt::CaseSensitivity FCase;
    bool FRegex;
    QRegularExpression FExpression;
};

// Cuts out the match with up to ContextLength characters on either side, and "..." wherever text
// is left out. A match of 5 at 50 in a text of 100 shows characters 20 to 84, with dots at both
// ends.
QString snippet(const QString& text, qsizetype start, qsizetype length)
{
    const qsizetype from = std::max<qsizetype>(0, start - ContextLength);
    // A long match loses its tail, not the context behind it: of 300 characters at 50 in a text of
    // 1000, the snippet has 20 to 249, dots, then 350 to 379 and dots again.
    const qsizetype shownLength = std::min<qsizetype>(length, LongestMatchShown);
    const qsizetype to = std::min<qsizetype>(text.size(), start + shownLength + ContextLength);
    QString shown;
    if (from > 0)
        shown += QStringLiteral("...");
    shown += QStringView(text).mid(from, start + shownLength - from);
    if (shownLength < length)
        shown += QStringLiteral("...");
    shown += QStringView(text).mid(start + length, std::max<qsizetype>(0, to - start - shownLength));
    if (start + length + ContextLength < text.size())
        shown += QStringLiteral("...");
    return shown;
}

QString rowLabel(const BatchRow& row)
{
    // A row whose task has no key cannot name it, so the label shows "?" in place of the number.
    const QString task = row.taskHasKey ? QString::number(row.taskId) : QStringLiteral("?");
    return row.kind == PageKind::Question ? QStringLiteral("task %1 question %2").arg(task).arg(row.id)
                                          : QStringLiteral("task %1 answer %2").arg(task).arg(row.id);
}

int runSearch(const SearchArguments& arguments)
{
    // This matcher only validates the pattern, before the database is looked for or any secret is
    // read; the work steps build their own.
    const Matcher check(arguments);
    if (!check.problem().isEmpty()) {
        messages::error(check.problem());
        return ExitError;
    }
    // "both" differs from either word, so both flags come out true; the option's check lets no
    // fourth value through.
    const bool questions = arguments.in != "answers";
    const bool answers = arguments.in != "questions";
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file.needsPassword);
    const QString password = secrets.databasePassword;

    // Set in the read step and loaded in the consume step, so it is atomic in case these run on
    // different threads. The two plain counters below are touched only by consume and, once
    // runPipeline has returned, by this function.
    std::atomic<int64_t> total{0};
    int64_t matches = 0;
    int64_t unreadable = 0;
    Progress progress(arguments.pipeline.quiet);
    watchInterrupts();

    PipelineSteps steps;
    steps.read = [&](BatchSink& sink) {
        // Opened inside the step that reads it, so the connection and its tables live exactly as
        // long as the reading.
        QelDatabase database(file, password);
        TaskPages& pages = database.pages();
        total = (questions ? pages.taskCount() : 0) + (answers ? pages.answerCount() : 0);
        const auto add = [&sink](const StoredPageRow& row) { return sink.add(row); };
        // A false result ends the step before the answers. Questions go to the sink first, which
        // gives the order promised in the footer.
        if (questions && !pages.forEachQuestion(add))
            return;
        if (answers)
            pages.forEachAnswer(add);
    };
    steps.makeWork = [&arguments]() -> WorkStep {
        // Each call makes a matcher of its own, so work steps share none; the returned function
        // keeps it alive.
        auto matcher = std::make_shared<Matcher>(arguments);
        return [matcher](Batch& batch) {
            for (BatchRow& row : batch.rows) {
                // Such a row has no page to search; it passes through unflagged and consume
                // reports it.
                if (!row.hasKey)
                    continue;
                const QString text = pageText(batch.page(row));
                QString lines;
                const QString label = rowLabel(row);
                matcher->forEachMatch(text, [&](qsizetype start, qsizetype length) {
                    lines += label + QStringLiteral(": ") + snippet(text, start, length) + '\n';
                });
                if (lines.isEmpty())
                    continue;
                const QByteArray bytes = lines.toUtf8();
                row.flagged = true;
                // All rows of a batch share one output text, so the offset has to be taken before
                // the append. If the first matching row writes 80 bytes, it gets 0 and 80, and the
                // next one begins at 80.
                row.outputBegin = uint32_t(batch.output.size());
                row.outputSize = uint32_t(bytes.size());
                batch.output.append(bytes.constData(), size_t(bytes.size()));
            }
        };
    };
    steps.consume = [&](const Batch& batch) {
        // The total is known only once the read step has counted the rows, so it is passed on
        // again with each batch.
        progress.setTotal(total.load());
        for (const BatchRow& row : batch.rows) {
            if (!row.hasKey) {
                ++unreadable;
                const std::string_view why = batch.note(row);
                // The inserted piece completes the article as well: "a question row" or "an answer
                // row".
                messages::warning(QStringLiteral("a%1 row not searched: %2")
                                      .arg(row.kind == PageKind::Question ? QStringLiteral(" question")
                                                                          : QStringLiteral("n answer"))
                                      .arg(QString::fromUtf8(why.data(), qsizetype(why.size()))));
                continue;
            }
            if (!row.flagged)
                continue;
            // Counts pages with a match, not the matches themselves; the exit status only asks
            // whether there was one.
            ++matches;
            const std::string_view lines = batch.outputOf(row);
            // The progress display goes before the lines are printed, so that the two do not mix
            // on a terminal.
            messages::clearProgress();
            std::fwrite(lines.data(), 1, lines.size(), stdout);
        }
        std::fflush(stdout);
        progress.advance(int64_t(batch.rows.size()));
    };
    try {
        // Only an interruption is handled here; other exceptions go on to main, which prints them
        // and returns ExitError.
        runPipeline(arguments.pipeline.workers(), secrets.contentKeyPrefix, steps);
    } catch (const Interrupted&) {
        progress.finish();
        messages::error(QStringLiteral("interrupted"));
        return ExitInterrupted;
    }
    progress.finish();
    // As grep: an error wins over a match, a match over none.
    if (unreadable > 0)
        return ExitError;
    // For a search, ExitFindings means that nothing was found, the 1 of the footer.
    return matches > 0 ? ExitOk : ExitFindings;
}

}  // namespace

Command searchCommand()
{
    return {"search", "Find a text in every deciphered page (tags removed, entities decoded)",
            [](CLI::App& sub) -> RunCommand {
                // The options write into this object during the parse, after this function has
                // returned. Shared ownership through the returned function keeps it alive until
                // the search has run.
                auto arguments = std::make_shared<SearchArguments>();
                sub.add_option("DB", arguments->database, "The database file (SQLite or Jet .mdb)")->required();
                sub.add_option("PATTERN", arguments->pattern, "The text to find (a regular expression with --regex)")
                    ->required();
                sub.add_flag("-E,--regex", arguments->regex, "PATTERN is a regular expression (Perl syntax)");
                sub.add_flag("-i,--ignore-case", arguments->ignoreCase, "Ignore case");
                sub.add_option("--in", arguments->in, "Which pages: questions, answers or both (default)")
                    ->check(CLI::IsMember({"questions", "answers", "both"}));
                arguments->pipeline.addTo(sub);
                sub.footer("Prints \"task <Id> question <Id>: <snippet>\" or \"task <Id> answer <Id>: <snippet>\"\n"
                           "for every match: questions in the tasks' table order, then answers in theirs.\n"
                           "Exit status: 0 a match, 1 none, 2 an error (as grep), 130 interrupted.\n"
                           "Example: qel search questions.sqlite -i \"photosynthesis\" --in answers");
                return [arguments] { return runSearch(*arguments); };
            }};
}
