// qel search DB PATTERN: every page deciphered and read in its own encoding,
// its text (tags removed, character references decoded) searched, and the
// rows' captions too; one line per match, in table order.

#include "cli/Command.h"
#include "cli/EncodingOption.h"
#include "cli/Interrupt.h"
#include "cli/JsonLine.h"
#include "cli/Messages.h"
#include "cli/PipelineOptions.h"
#include "cli/PrefixCheck.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "cli/TerminalText.h"
#include "search/HtmlText.h"
#include "search/Pipeline.h"
#include "search/RowSearch.h"
#include "search/TextMatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

using namespace qel::taskpages;

namespace qel {

namespace {

// Filled by the option parser through the members' addresses, then read by runSearch and the
// classes below, which keep references to it or copy what they need. One object serves the whole
// command.
struct SearchArguments {
    std::string database;
    std::string pattern;
    bool regex = false;
    bool ignoreCase = false;
    // Empty when --in was not given; searchScope then takes it as "all".
    std::vector<std::string> in;
    bool taskIdsOnly = false;
    bool countPerTask = false;
    bool noCheck = false;
    bool json = false;
    EncodingOption encoding;
    PipelineOptions pipeline;
};

// What --in names.
SearchScope searchScope(const std::vector<std::string>& in) {
    SearchScope scope;
    // The names add up and their order does not matter: "questions,captions" sets those two and
    // leaves answers false, and a name given twice changes nothing.
    for (const std::string& what : in.empty() ? std::vector<std::string>{"all"} : in) {
        scope.questions = scope.questions || what == "questions" || what == "both" || what == "all";
        scope.answers = scope.answers || what == "answers" || what == "both" || what == "all";
        scope.captions = scope.captions || what == "captions" || what == "all";
    }
    return scope;
}

// A row's taskId counts only when taskHasKey is set; otherwise the label shows "?" instead of a
// number that names no task.
QString taskLabel(const BatchRow& row) {
    return row.taskHasKey ? QString::number(row.taskId) : QStringLiteral("?");
}

// The label ends in ": ", so callers append the snippet or the warning's text directly.
std::string pageLabel(const BatchRow& row) {
    const QString label = row.kind == PageKind::Question
                              ? QStringLiteral("task %1 question %2: ").arg(taskLabel(row), QString::number(row.id))
                              : QStringLiteral("task %1 answer %2: ").arg(taskLabel(row), QString::number(row.id));
    return label.toStdString();
}

// A question row's caption belongs to the task itself, so the label has no question Id; an
// answer's caption names the answer.
std::string captionLabel(const BatchRow& row) {
    const QString label =
        row.kind == PageKind::Question
            ? QStringLiteral("task %1 caption: ").arg(taskLabel(row))
            : QStringLiteral("task %1 answer %2 caption: ").arg(taskLabel(row), QString::number(row.id));
    return label.toStdString();
}

// A worker's step: each row's caption, then its page, searched; the lines
// found go into the batch's output.
class BatchSearch {
public:
    // The scope and the pattern are worked out again here from the arguments, so that a
    // BatchSearch depends on no other and keeps its matcher and line buffer to itself.
    BatchSearch(const SearchArguments& arguments, Encoding fallback)
        : FSearch(fromTerminal(arguments.pattern), arguments.regex, arguments.ignoreCase, searchScope(arguments.in),
                  fallback),
          FJson(arguments.json) {}

    // The lines of a row are gathered in FLines first and then appended to the batch's output as
    // one block. The row keeps only the block's place, through which SearchOutput::add gets it
    // back by batch.outputOf.
    void operator()(Batch& batch) {
        for (BatchRow& row : batch.rows) {
            // The buffer outlives the row; without this a row would repeat the lines of the rows
            // before it.
            FLines.clear();
            // The label is made at the first match only: most rows have none.
            std::string labels[2];
            // Called once per match; start and length mark the match within text, from which
            // snippet cuts the part to show.
            FSearch.search(batch, row, [&](MatchPlace place, const std::string& text, size_t start, size_t length) {
                if (FJson) {
                    FLines += jsonMatch(row, place, snippet(text, start, length));
                    return;
                }
                // Slot 0 holds the caption's label, slot 1 the page's. A finished label is not
                // empty, so an empty slot means it has not been made yet.
                std::string& label = labels[place == MatchPlace::Caption ? 0 : 1];
                if (label.empty()) label = place == MatchPlace::Caption ? captionLabel(row) : pageLabel(row);
                // One match must add exactly one newline, here and in the JSON branch:
                // SearchOutput counts matches by counting newlines.
                FLines += label + terminalSafe(snippet(text, start, length)) + '\n';
            });
            // A row without a match stays unflagged, and the consumer passes over it.
            if (FLines.empty()) continue;
            row.flagged = true;
            // The start is taken before the append. With 120 bytes already in the output and 45
            // bytes of lines, the row gets begin 120 and size 45, and the next row with a match
            // begins at 165. Both fields have 32 bits, so one batch's output has to stay below 4
            // GiB.
            row.outputBegin = uint32_t(batch.output.size());
            row.outputSize = uint32_t(FLines.size());
            batch.output += FLines;
        }
    }

private:
    static std::string jsonMatch(const BatchRow& row, MatchPlace place, const std::string& found) {
        QJsonObject match{
            {QStringLiteral("kind"),
             row.kind == PageKind::Question ? QStringLiteral("question") : QStringLiteral("answer")},
            {QStringLiteral("id"), row.id},
            {QStringLiteral("in"), place == MatchPlace::Caption ? QStringLiteral("caption") : QStringLiteral("page")},
            {QStringLiteral("snippet"), QString::fromUtf8(found.data(), qsizetype(found.size()))}};
        // The member is present in each object, as null when the row has no task key, so a reader
        // of the JSON need not test for a missing name.
        match.insert(QStringLiteral("task"), row.taskHasKey ? QJsonValue(row.taskId) : QJsonValue(QJsonValue::Null));
        return jsonLine(match);
    }

    RowSearch FSearch;
    bool FJson;
    std::string FLines;
};

// The consuming side: what was found, in table order, as lines, task Ids or
// counts per task.
class SearchOutput {
public:
    explicit SearchOutput(const SearchArguments& arguments)
        : FTaskIdsOnly(arguments.taskIdsOnly), FCountPerTask(arguments.countPerTask), FJson(arguments.json) {}

    // Takes the rows one by one in the order the batch holds them. The outcome goes three ways: a
    // warning, lines on standard output, or a count for the task. The lines the workers made are
    // still needed with -l and -c, as the source of the counts.
    void add(const Batch& batch, const BatchRow& row) {
        if (!row.hasKey) {
            ++FUnreadable;
            const std::string_view why = batch.note(row);
            // Gives "a question row" or "an answer row". The note is put in last, so a percent
            // sign in it cannot be mistaken for a place marker.
            messages::warning(
                QStringLiteral("a%1 row not searched: %2")
                    .arg(row.kind == PageKind::Question ? QStringLiteral(" question") : QStringLiteral("n answer"))
                    .arg(QString::fromUtf8(why.data(), qsizetype(why.size()))));
            return;
        }
        // A match past the point where the search stopped may be missing: no
        // "none found" may be told.
        if (row.captionCutShort) notSearchedToTheEnd(captionLabel(row), "caption");
        // A row cut short is not dropped: the matches found before that point are still printed or
        // counted below, while the exit status becomes an error.
        if (row.pageCutShort) notSearchedToTheEnd(pageLabel(row), "page");
        if (!row.flagged) return;
        const std::string_view lines = batch.outputOf(row);
        FMatches += std::count(lines.begin(), lines.end(), '\n');
        if (FTaskIdsOnly || FCountPerTask) {
            countForTask(row, std::count(lines.begin(), lines.end(), '\n'));
            return;
        }
        // The progress line is cleared first, so that found lines do not run into it.
        messages::clearProgress();
        printFoundLines(lines);
    }

    // Prints the counts; the exit status, as grep's: an error wins over a
    // match, a match over none.
    int finish() {
        // Only -c fills FTasks, so the loop prints nothing in the other modes.
        for (const int32_t task : FTasks) {
            if (FJson)
                std::fputs(
                    jsonLine({{QStringLiteral("task"), task}, {QStringLiteral("matches"), qint64(FCounts[task])}})
                        .c_str(),
                    stdout);
            else
                std::printf("task %d: %lld\n", task, static_cast<long long>(FCounts[task]));
        }
        std::fflush(stdout);
        if (FUnreadable > 0) return ExitError;
        return FMatches > 0 ? ExitOk : ExitFindings;
    }

private:
    // Adds to the same counter as unreadable rows, since finish only asks whether it is above
    // zero. A row cut short in both caption and page adds two. The label leads the message: "task
    // 7 answer 12 caption: the caption was not searched to its end".
    void notSearchedToTheEnd(const std::string& label, const char* what) {
        ++FUnreadable;
        messages::warning(QStringLiteral("%1the %2 was not searched to its end: the regular expression met the "
                                         "engine's backtracking limit there, so matches after that point are "
                                         "missing (a simpler expression, e.g. without nested repetition, avoids it)")
                              .arg(QString::fromStdString(label), QLatin1String(what)));
    }

    // Matches in a row without a task key appear under no task, but add has already put them into
    // FMatches, so they still decide the exit status.
    void countForTask(const BatchRow& row, int64_t matches) {
        if (!row.taskHasKey) return;
        // The lookup creates a missing count as 0, and a flagged row brings at least one match, so
        // this holds once per task. If task 5 has two matches in its question and one in an
        // answer, it is printed or listed at the first row, and its count ends at 3.
        if (FCounts[row.taskId] == 0) {
            if (FTaskIdsOnly) {
                messages::clearProgress();
                if (FJson)
                    std::fputs(jsonLine({{QStringLiteral("task"), row.taskId}}).c_str(), stdout);
                else
                    std::printf("%d\n", row.taskId);
            } else {
                // The total is not known until the last answer has been read, so the task is only
                // noted here and printed by finish. With -l the Id can go out at once.
                FTasks.push_back(row.taskId);
            }
        }
        FCounts[row.taskId] += matches;
    }

    bool FTaskIdsOnly;
    bool FCountPerTask;
    bool FJson;
    int64_t FMatches = 0;
    int64_t FUnreadable = 0;
    std::map<int32_t, int64_t> FCounts;
    std::vector<int32_t> FTasks;  // with a count, in the order of their first match
};

// The reader's step: the rows the scope needs; the first pages judge the prefix.
void readRows(TaskPages& pages, BatchSink& sink, const SearchScope& scope, PrefixGate* gate) {
    // With a gate each row goes to it instead of to the sink; the gate was built on that same
    // sink. Its finish has to come after the last row.
    readSearchedRows(pages, scope, [&](const StoredPageRow& row) { return gate ? gate->add(row) : sink.add(row); });
    if (gate) gate->finish();
}

// The pattern's error said; true when it can be searched for.
bool patternIsValid(const SearchArguments& arguments) {
    // This matcher is made only to learn whether the pattern can be used, and is then dropped; the
    // workers build their own with the real setting for case.
    const QString problem = TextMatcher(fromTerminal(arguments.pattern), arguments.regex, false).problem();
    if (problem.isEmpty()) return true;
    messages::error(problem);
    return false;
}

// One search: the pipeline's steps and what the run ends with.
class SearchRun {
public:
    // Arguments, file and secrets are kept by reference and must outlive the run. FCheckPrefix is
    // worked out from FScope, so FScope has to stay declared before it: members are initialized in
    // the order of their declaration. A search of captions alone reads no page and so never checks
    // the prefix.
    SearchRun(const SearchArguments& arguments, const DatabaseFile& file, const QelSecrets& secrets)
        : FArguments(arguments),
          FScope(searchScope(arguments.in)),
          FFallback(arguments.encoding.fallback()),
          FFile(file),
          FSecrets(secrets),
          FCheckPrefix(FScope.pages() && !arguments.noCheck),
          FOutput(arguments),
          FProgress(arguments.pipeline.quiet) {}

    // The exit status; a message says why when it is an error.
    int run() {
        // Both handlers end the progress display before they print, and both skip FOutput.finish,
        // so a stopped run prints no counts per task.
        try {
            runPipeline(FArguments.pipeline.workers(), FSecrets.contentKeyPrefix, steps());
        } catch (const Interrupted&) {
            FProgress.finish();
            messages::error(QStringLiteral("interrupted"));
            return ExitInterrupted;
        } catch (const PrefixJudgedWrong&) {
            FProgress.finish();
            messages::error(prefixJudgementText(FJudged, FSecrets.prefixSource) +
                            QStringLiteral(" Nothing was searched; check the prefix with qel verify, or give "
                                           "--no-check to search regardless."));
            return ExitError;
        }
        FProgress.finish();
        // The gate fills FJudged while rows are being read, so it is looked at only after
        // runPipeline has ended. An undecided verdict does not stop the search; it only adds this
        // warning.
        if (FCheckPrefix && FJudged.verdict() == qel::KeyVerdict::CannotTell)
            messages::warning(prefixJudgementText(FJudged, FSecrets.prefixSource));
        return FOutput.finish();
    }

private:
    // The steps capture this, so the SearchRun must stay in place until runPipeline returns.
    PipelineSteps steps() {
        PipelineSteps steps;
        steps.read = [this](BatchSink& sink) { read(sink); };
        steps.makeWork = [this]() -> WorkStep {
            // Each call of makeWork builds a separate BatchSearch. The shared pointer lets copies
            // of the step use the same one, and lets the lambda call its non-const operator.
            return [search = std::make_shared<BatchSearch>(FArguments, FFallback)](Batch& batch) { (*search)(batch); };
        };
        steps.consume = [this](const Batch& batch) { consume(batch); };
        steps.checkStop = throwIfInterrupted;
        return steps;
    }

    // In the reader thread.
    void read(BatchSink& sink) {
        QelDatabase database(FFile, FSecrets.databasePassword);
        TaskPages& pages = database.pages();
        // The rows are counted only when the progress is shown. Captions lie in both tables, so
        // they need both counts: with 40 tasks and 160 answers, --in captions gives 200 and --in
        // questions gives 40.
        if (FProgress.shown())
            FTotal = (FScope.questions || FScope.captions ? pages.taskCount() : 0) +
                     (FScope.answers || FScope.captions ? pages.answerCount() : 0);
        // Stays empty when the prefix is not checked, and readRows then gets a null pointer and
        // feeds the sink directly.
        std::optional<PrefixGate> gate;
        if (FCheckPrefix) gate.emplace(sink, FSecrets.contentKeyPrefix, FJudged, true);
        readRows(pages, sink, FScope, gate ? &*gate : nullptr);
    }

    void consume(const Batch& batch) {
        // The total is loaded anew for each batch, since the reader sets it while the run is under
        // way; until then it is 0.
        FProgress.setTotal(FTotal.load());
        for (const BatchRow& row : batch.rows) FOutput.add(batch, row);
        // Standard output is fully buffered when it goes to a pipe or a file; the flush lets what
        // a batch found appear without waiting for the end.
        std::fflush(stdout);
        FProgress.advance(int64_t(batch.rows.size()));
    }

    const SearchArguments& FArguments;
    const SearchScope FScope;
    const Encoding FFallback;
    const DatabaseFile& FFile;
    const QelSecrets& FSecrets;
    const bool FCheckPrefix;
    // Written by the reader thread and loaded in consume, hence atomic.
    std::atomic<int64_t> FTotal{0};
    qel::KeyEvidence FJudged;
    SearchOutput FOutput;
    Progress FProgress;
};

// The order matters: a faulty pattern is refused before anything is opened or asked for, and the
// file must be located before its password can be looked up. Interrupts are watched only after the
// prompts, which have their own handling of Ctrl+C. File and secrets live here because the run
// refers to them.
int runSearch(const SearchArguments& arguments) {
    if (!patternIsValid(arguments)) return ExitError;
    const DatabaseFile file = locateDatabase(arguments.database);
    // Captions alone need no key.
    const QelSecrets secrets = readQelSecrets(searchScope(arguments.in).pages(), file);
    watchInterrupts();
    SearchRun run(arguments, file, secrets);
    return run.run();
}

}  // namespace

Command searchCommand() {
    return {
        "search", "Find a text in every page (read in its own encoding) and in the captions",
        [](CLI::App& sub) -> RunCommand {
            // Shared, because the parser writes into it after this function has returned, and the
            // command returned below reads it later still.
            auto arguments = std::make_shared<SearchArguments>();
            sub.add_option("DB", arguments->database, "The database: a file (SQLite, Jet .mdb) or a PostgreSQL URI")
                ->required();
            sub.add_option("PATTERN", arguments->pattern, "The text to find (a regular expression with --regex)")
                ->required();
            sub.add_flag("-E,--regex", arguments->regex, "PATTERN is a regular expression (Perl syntax)");
            sub.add_flag("-i,--ignore-case", arguments->ignoreCase, "Ignore case (of every alphabet)");
            // Accepts a comma-separated list; each name is checked on its own, so searchScope
            // meets only names it knows.
            sub.add_option("--in", arguments->in,
                           "What to search, one or more of: questions, answers, captions; both (questions "
                           "and answers), all (default)")
                ->delimiter(',')
                ->check(CLI::IsMember({"questions", "answers", "captions", "both", "all"}));
            auto* ids = sub.add_flag("-l,--tasks-only", arguments->taskIdsOnly,
                                     "Print only the Ids of the tasks with a match, one a line");
            // Giving -l and -c together is refused while parsing, so SearchOutput never has both
            // set.
            sub.add_flag("-c,--count", arguments->countPerTask, "Print the number of matches per task")->excludes(ids);
            sub.add_flag("--json", arguments->json,
                         "One JSON object per line: {task, kind, id, in, snippet} per match; {task} with -l, "
                         "{task, matches} with -c");
            sub.add_flag("--no-check", arguments->noCheck,
                         "Search even when the first pages look like random bytes (a wrong prefix)");
            arguments->encoding.addTo(sub);
            arguments->pipeline.addTo(sub);
            sub.footer(
                "Prints \"task <Id> question <Id>: <snippet>\", \"task <Id> answer <Id>: <snippet>\",\n"
                "\"task <Id> caption: <snippet>\" or \"task <Id> answer <Id> caption: <snippet>\" for\n"
                "every match: questions in the tasks' table order, then answers in theirs; a row's\n"
                "caption before its page. A page is read in the charset it declares, else as UTF-8\n"
                "when valid, else in the --encoding code page. Snippets come in the terminal's\n"
                "encoding. The first pages are checked first: when they look like random bytes the\n"
                "content key prefix is wrong, and nothing is searched (exit status 2).\n"
                "Exit status: 0 a match, 1 none, 2 an error or a page not searched to its end (a regular\n"
                "expression that met the engine's backtracking limit; the row is named), as grep; 130\n"
                "interrupted.\n"
                "Example: qel search questions.sqlite -i \"photosynthesis\" --in answers,captions");
            return [arguments] { return runSearch(*arguments); };
        }};
}

}  // namespace qel
