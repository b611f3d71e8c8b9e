// qel search DB PATTERN: every page deciphered, its text (tags removed,
// character references decoded) searched; one line per match, in table order.

#include "cli/Command.h"
#include "cli/HtmlText.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Pipeline.h"
#include "cli/PipelineOptions.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr int ContextLength = 30;
constexpr int LongestMatchShown = 200;

struct SearchArguments {
    std::string database;
    std::string pattern;
    bool regex = false;
    bool ignoreCase = false;
    std::string in = "both";
    PipelineOptions pipeline;
};

// Finds the pattern in a page's text (UTF-8): a plain text or a regular
// expression. Plain texts are searched in the bytes (ignoring ASCII case when
// asked); a regular expression, or a text with non-ASCII letters whose case is
// to be ignored, goes through Qt's Unicode text.
class Matcher {
public:
    explicit Matcher(const SearchArguments& arguments)
        : FPattern(QString::fromLocal8Bit(arguments.pattern.c_str())),
          FBytes(FPattern.toStdString()),
          FIgnoreCase(arguments.ignoreCase),
          FRegex(arguments.regex) {
        const bool ascii = std::all_of(FBytes.begin(), FBytes.end(), [](char c) { return (c & 0x80) == 0; });
        FUnicode = FRegex || (FIgnoreCase && !ascii);
        if (FIgnoreCase) FBytes = lowered(FBytes);
        if (FRegex) {
            FExpression.setPattern(FPattern);
            FExpression.setPatternOptions(FIgnoreCase ? QRegularExpression::CaseInsensitiveOption
                                                      : QRegularExpression::NoPatternOption);
        }
    }

    // Empty when the pattern is valid.
    QString problem() const {
        if (FRegex && !FExpression.isValid())
            return QStringLiteral("invalid regular expression: %1 (at offset %2)")
                .arg(FExpression.errorString())
                .arg(FExpression.patternErrorOffset());
        if (!FRegex && FPattern.isEmpty()) return QStringLiteral("the pattern is empty");
        return {};
    }

    // Calls found(start, length) in bytes for every match, left to right, none
    // overlapping.
    template <typename Found>
    void forEachMatch(const std::string& text, Found found) {
        if (FUnicode) {
            forEachUnicodeMatch(text, found);
            return;
        }
        const std::string* haystack = &text;
        if (FIgnoreCase) {
            FLowered = text;
            for (char& c : FLowered) c = asciiLower(c);
            haystack = &FLowered;
        }
        for (size_t at = haystack->find(FBytes); at != std::string::npos;
             at = haystack->find(FBytes, at + FBytes.size()))
            found(at, FBytes.size());
    }

private:
    static char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    static std::string lowered(std::string text) {
        for (char& c : text) c = asciiLower(c);
        return text;
    }

    template <typename Found>
    void forEachUnicodeMatch(const std::string& text, Found found) {
        const QString unicode = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // Positions back in UTF-8 bytes, counted on from the previous match.
        qsizetype units = 0;
        size_t bytes = 0;
        const auto bytesAt = [&](qsizetype position) {
            bytes += size_t(QStringView(unicode).mid(units, position - units).toUtf8().size());
            units = position;
            return bytes;
        };
        const auto report = [&](qsizetype start, qsizetype length) {
            const size_t begin = bytesAt(start);
            const size_t end = bytesAt(start + length);
            found(begin, end - begin);
        };
        if (!FRegex) {
            for (qsizetype at = unicode.indexOf(FPattern, 0, Qt::CaseInsensitive); at >= 0;
                 at = unicode.indexOf(FPattern, at + FPattern.size(), Qt::CaseInsensitive))
                report(at, FPattern.size());
            return;
        }
        auto matches = FExpression.globalMatch(unicode);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            report(match.capturedStart(), match.capturedLength());
        }
    }

    QString FPattern;
    std::string FBytes;
    bool FIgnoreCase;
    bool FRegex;
    bool FUnicode = false;
    QRegularExpression FExpression;
    std::string FLowered;
};

// Moves back or on by up to `count` characters of UTF-8 text.
size_t charactersBack(const std::string& text, size_t at, int count) {
    while (at > 0 && count > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) --count;
    }
    return at;
}

size_t charactersOn(const std::string& text, size_t at, int count) {
    while (at < text.size() && count > 0) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        --count;
    }
    return at;
}

std::string snippet(const std::string& text, size_t start, size_t length) {
    const size_t from = charactersBack(text, start, ContextLength);
    const size_t matchEnd = start + length;
    const size_t shownEnd = std::min(matchEnd, charactersOn(text, start, LongestMatchShown));
    const size_t to = charactersOn(text, matchEnd, ContextLength);
    std::string shown;
    if (from > 0) shown += "...";
    shown.append(text, from, shownEnd - from);
    if (shownEnd < matchEnd) shown += "...";
    shown.append(text, matchEnd, to - matchEnd);
    if (to < text.size()) shown += "...";
    return shown;
}

QString rowLabel(const BatchRow& row) {
    const QString task = row.taskHasKey ? QString::number(row.taskId) : QStringLiteral("?");
    return row.kind == PageKind::Question ? QStringLiteral("task %1 question %2").arg(task).arg(row.id)
                                          : QStringLiteral("task %1 answer %2").arg(task).arg(row.id);
}

int runSearch(const SearchArguments& arguments) {
    const Matcher check(arguments);
    if (!check.problem().isEmpty()) {
        messages::error(check.problem());
        return ExitError;
    }
    const bool questions = arguments.in != "answers";
    const bool answers = arguments.in != "questions";
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file);
    const QString password = secrets.databasePassword;

    std::atomic<int64_t> total{0};
    int64_t matches = 0;
    int64_t unreadable = 0;
    Progress progress(arguments.pipeline.quiet);
    watchInterrupts();

    PipelineSteps steps;
    steps.read = [&](BatchSink& sink) {
        QelDatabase database(file, password);
        TaskPages& pages = database.pages();
        if (progress.shown()) total = (questions ? pages.taskCount() : 0) + (answers ? pages.answerCount() : 0);
        const auto add = [&sink](const StoredPageRow& row) { return sink.add(row); };
        if (questions && !pages.forEachQuestion(add)) return;
        if (answers) pages.forEachAnswer(add);
    };
    steps.makeWork = [&arguments]() -> WorkStep {
        auto matcher = std::make_shared<Matcher>(arguments);
        return [matcher](Batch& batch) {
            std::string text;
            std::string lines;
            for (BatchRow& row : batch.rows) {
                if (!row.hasKey) continue;
                pageText(batch.page(row), text);
                lines.clear();
                std::string label;
                matcher->forEachMatch(text, [&](size_t start, size_t length) {
                    if (label.empty()) label = rowLabel(row).toStdString() + ": ";
                    lines += label + snippet(text, start, length) + '\n';
                });
                if (lines.empty()) continue;
                row.flagged = true;
                row.outputBegin = uint32_t(batch.output.size());
                row.outputSize = uint32_t(lines.size());
                batch.output += lines;
            }
        };
    };
    steps.consume = [&](const Batch& batch) {
        progress.setTotal(total.load());
        for (const BatchRow& row : batch.rows) {
            if (!row.hasKey) {
                ++unreadable;
                const std::string_view why = batch.note(row);
                messages::warning(
                    QStringLiteral("a%1 row not searched: %2")
                        .arg(row.kind == PageKind::Question ? QStringLiteral(" question") : QStringLiteral("n answer"))
                        .arg(QString::fromUtf8(why.data(), qsizetype(why.size()))));
                continue;
            }
            if (!row.flagged) continue;
            ++matches;
            const std::string_view lines = batch.outputOf(row);
            messages::clearProgress();
            std::fwrite(lines.data(), 1, lines.size(), stdout);
        }
        std::fflush(stdout);
        progress.advance(int64_t(batch.rows.size()));
    };
    try {
        runPipeline(arguments.pipeline.workers(), secrets.contentKeyPrefix, steps);
    } catch (const Interrupted&) {
        progress.finish();
        messages::error(QStringLiteral("interrupted"));
        return ExitInterrupted;
    }
    progress.finish();
    // As grep: an error wins over a match, a match over none.
    if (unreadable > 0) return ExitError;
    return matches > 0 ? ExitOk : ExitFindings;
}

}  // namespace

Command searchCommand() {
    return {"search", "Find a text in every deciphered page (tags removed, entities decoded)",
            [](CLI::App& sub) -> RunCommand {
                auto arguments = std::make_shared<SearchArguments>();
                sub.add_option("DB", arguments->database, "The database file (SQLite or Jet .mdb)")->required();
                sub.add_option("PATTERN", arguments->pattern, "The text to find (a regular expression with --regex)")
                    ->required();
                sub.add_flag("-E,--regex", arguments->regex, "PATTERN is a regular expression (Perl syntax)");
                sub.add_flag("-i,--ignore-case", arguments->ignoreCase, "Ignore case");
                sub.add_option("--in", arguments->in, "Which pages: questions, answers or both (default)")
                    ->check(CLI::IsMember({"questions", "answers", "both"}));
                arguments->pipeline.addTo(sub);
                sub.footer(
                    "Prints \"task <Id> question <Id>: <snippet>\" or \"task <Id> answer <Id>: <snippet>\"\n"
                    "for every match: questions in the tasks' table order, then answers in theirs.\n"
                    "Exit status: 0 a match, 1 none, 2 an error (as grep), 130 interrupted.\n"
                    "Example: qel search questions.sqlite -i \"photosynthesis\" --in answers");
                return [arguments] { return runSearch(*arguments); };
            }};
}
