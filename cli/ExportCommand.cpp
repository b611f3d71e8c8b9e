// qel export DB DIR: every task's question page and answers' pages as files,
// the same bytes the viewer writes to "ques.htm" and "ans.htm" for that task,
// and an index.html that links them.

#include "cli/BankFiles.h"
#include "cli/BufferedPageFile.h"
#include "cli/Command.h"
#include "cli/EncodingOption.h"
#include "cli/ExportDirectory.h"
#include "cli/ExportFile.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/PipelineOptions.h"
#include "cli/PrefixCheck.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "data/DataError.h"
#include "search/HtmlText.h"
#include "search/Pipeline.h"

#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_set>

using namespace qel::taskpages;

namespace qel {

using namespace qel::data;

namespace {

// Filled by the parser and then only read. An empty format means that --format was not given; an
// empty tasks means the whole bank.
struct ExportArguments {
    std::string database;
    std::string directory;
    std::vector<int32_t> tasks;
    bool force = false;
    bool noCheck = false;
    std::string layout = "viewer";
    std::string format;
    EncodingOption encoding;
    PipelineOptions pipeline;
};

// Id 7 with "ques" gives "7.ques.htm". IndexPage::add spells the same names out in its links, so a
// change here must be made there too.
std::string fileName(int32_t id, const char* kind) {
    return std::to_string(id) + '.' + kind + ".htm";
}

// The page that lists the exported tasks, written as they come; captions in
// UTF-8 when they are, else in the fallback code page.
class IndexPage {
public:
    // Writes the head of the page at once, so whether there is a Caption column must be known
    // before the object is made. The header cells must match the cells that add() writes.
    IndexPage(const ExportDirectory& directory, const QString& databaseName, bool withCaption, Encoding fallback)
        : FFile(directory, "index.html"), FWithCaption(withCaption), FFallback(fallback) {
        const QString title = htmlEscaped(QStringLiteral("Tasks of %1").arg(databaseName));
        QString head = QStringLiteral(
                           "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "</head>\n<body>\n<h1>%1</h1>\n<table>\n<tr><th>Id</th>")
                           .arg(title);
        if (withCaption) head += QStringLiteral("<th>Caption</th>");
        head += QStringLiteral("<th>Question</th><th>Answers</th></tr>\n");
        write(head);
    }

    void add(int32_t id, std::string_view caption) {
        const QString number = QString::number(id);
        QString row = QStringLiteral("<tr><td>%1</td>").arg(number);
        if (FWithCaption) {
            const std::string_view text = textAsUtf8(caption, FFallback, FScratch);
            // The caption is text from the database, so it is escaped before it goes into the
            // markup.
            row +=
                QStringLiteral("<td>%1</td>").arg(htmlEscaped(QString::fromUtf8(text.data(), qsizetype(text.size()))));
        }
        // The number is put into this new piece before it is appended, so a "%1" inside a caption
        // already in the row stays as it is.
        row += QStringLiteral(
                   "<td><a href=\"%1.ques.htm\">question</a></td>"
                   "<td><a href=\"%1.ans.htm\">answers</a></td></tr>\n")
                   .arg(number);
        write(row);
    }

    // Closes the markup and then completes the file. Without this call the page remains unfinished
    // and index.html does not appear.
    void finish() {
        write(QStringLiteral("</table>\n</body>\n</html>\n"));
        FFile.finish();
    }

private:
    void write(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        FFile.write(std::string_view(bytes.constData(), size_t(bytes.size())));
    }

    BufferedPageFile FFile;
    bool FWithCaption;
    Encoding FFallback;
    std::string FScratch;
};

// A task's files written from one batch that holds the whole task (the
// question row at `question`, its answers up to `end`), in a worker. The
// pages of the answers with a key follow the question's page in the batch,
// one after another: the answers file is written from them at once.
void writeTask(const ExportDirectory& directory, const Batch& batch, size_t question, size_t end) {
    const BatchRow& task = batch.rows[question];
    ExportFile::writeWhole(directory, fileName(task.id, "ques"), batch.page(task));
    // The answers' part of batch.pages starts where the question's page ends. With a question at
    // 100 of size 50 and answers at 150 (size 20) and 170 (size 30), from is 150 and to becomes
    // 200, so 50 bytes are written.
    const size_t from = task.pageBegin + task.pageSize;
    size_t to = from;
    // Each answer with a key moves the end forward; the others are passed over. When there is
    // none, to stays equal to from and the answers file is written empty, so the link in the index
    // still leads somewhere.
    for (size_t i = question + 1; i < end; ++i)
        if (batch.rows[i].hasKey) to = batch.rows[i].pageBegin + batch.rows[i].pageSize;
    ExportFile::writeWhole(directory, fileName(task.id, "ans"), std::string_view(batch.pages).substr(from, to - from));
}

// The work step: every task that the batch holds whole and that is to be
// exported, its files written and its question row flagged. The rest (the
// answers of a task begun in an earlier batch, a task that goes on in the
// next) is left to the consuming side.
void writeWholeTasks(const ExportDirectory& directory, Batch& batch, std::atomic<int64_t>& written) {
    // Walks the batch group by group, a group being a row and the rows after it up to the next
    // question. For the rows answer, question, answer, question, answer in a batch that ends
    // inside a task, the first answer is skipped, the middle task is written and the last one is
    // left.
    const size_t count = batch.rows.size();
    for (size_t question = 0; question < count;) {
        size_t end = question + 1;
        while (end < count && batch.rows[end].kind != PageKind::Question) ++end;
        BatchRow& task = batch.rows[question];
        // Only the last group can be cut off by the batch's end; a group followed by another
        // question is complete.
        const bool whole = !(end == count && batch.endsInsideTask);
        if (task.kind == PageKind::Question && task.hasKey && !task.leftOut && whole) {
            // Asked between tasks, so that a worker stops before it begins the next pair of files.
            if (interrupted()) throw Interrupted();
            writeTask(directory, batch, question, end);
            // Set only after both files are written. TaskFiles::startTask reads it to decide
            // whether to write the files itself, so setting it earlier could pass off an unwritten
            // task as done.
            task.flagged = true;
            ++written;
        }
        question = end;
    }
}

// The consuming side, batches in table order: the index, the warnings, and
// the files of the tasks no worker wrote.
class TaskFiles {
public:
    // Making the index starts index.html, so this object is created only once withCaption is known
    // (see ExportRun::startFiles).
    TaskFiles(const ExportDirectory& directory, const QString& databaseName, bool withCaption, Encoding fallback)
        : FDirectory(directory), FIndex(directory, databaseName, withCaption, fallback) {}

    // Rows must arrive in table order: an answer belongs to the question last seen, which may have
    // come in an earlier batch.
    void consume(const Batch& batch) {
        for (const BatchRow& row : batch.rows) {
            if (interrupted()) throw Interrupted();
            if (row.kind == PageKind::Question)
                startTask(batch, row);
            else
                addAnswer(batch, row);
        }
    }

    void finish() {
        finishTask();
        FIndex.finish();
    }

    int64_t tasksDone() const { return FTasksDone; }
    int64_t tasksWrittenHere() const { return FWrittenHere; }
    int64_t rowsLeftOut() const { return FLeftOut; }

private:
    // None: no task is open, or the current one is left out. Written: a worker has made both
    // files. WritingHere: FAnswers is open and takes the answers as they come.
    enum class Task { None, Written, WritingHere };

    // A new question is what ends the task before it. finishTask leaves the state at None, so the
    // early returns below also make addAnswer drop the answers of a task left out, without
    // counting them one by one.
    void startTask(const Batch& batch, const BatchRow& row) {
        finishTask();
        if (!row.hasKey) {
            leaveOut(QStringLiteral("a task left out (no file has its name): %1")
                         .arg(QString::fromUtf8(batch.note(row).data(), qsizetype(batch.note(row).size()))));
            return;
        }
        if (row.leftOut) {
            leaveOut(QStringLiteral("task %1 left out: a task with that Id came earlier in the table").arg(row.id));
            return;
        }
        FTaskId = row.id;
        // Copied, because the index row is written only when the task ends, and that may be in a
        // later batch than this one.
        FCaption.assign(batch.note(row));
        if (row.flagged) {
            FTask = Task::Written;
            return;
        }
        // No worker flagged this task, for instance because its answers go on in the next batch.
        // The question's page is complete here and is written whole; the answers file stays open
        // until finishTask.
        ExportFile::writeWhole(FDirectory, fileName(row.id, "ques"), batch.page(row));
        FAnswers.emplace(FDirectory, fileName(row.id, "ans"));
        FTask = Task::WritingHere;
    }

    void addAnswer(const Batch& batch, const BatchRow& row) {
        if (FTask == Task::None) return;  // the answers of a task left out
        // Reported for tasks that a worker wrote as well: writeTask passes over an answer without
        // a key silently, so this is where it is counted.
        if (!row.hasKey) {
            leaveOut(QStringLiteral("an answer of task %1 left out of %2: %3")
                         .arg(FTaskId)
                         .arg(QString::fromStdString(fileName(FTaskId, "ans")),
                              QString::fromUtf8(batch.note(row).data(), qsizetype(batch.note(row).size()))));
            return;
        }
        // In the Written state the worker's file already holds this page, so there is nothing to
        // add.
        if (FTask == Task::WritingHere) FAnswers->write(batch.page(row));
    }

    // Does nothing when no task is open, so startTask and finish can call it freely. The answers
    // file is completed before the index row is added, so the index lists a task only after its
    // files are done.
    void finishTask() {
        if (FTask == Task::None) return;
        if (FTask == Task::WritingHere) {
            FAnswers->finish();
            FAnswers.reset();
            ++FWrittenHere;
        }
        FTask = Task::None;
        FIndex.add(FTaskId, FCaption);
        ++FTasksDone;
    }

    // The count decides the exit status: one row left out is enough for run() to return
    // ExitFindings instead of ExitOk.
    void leaveOut(const QString& what) {
        messages::warning(what);
        ++FLeftOut;
    }

    const ExportDirectory& FDirectory;
    IndexPage FIndex;
    // Holds a file only in the WritingHere state. Destroying it unfinished removes the file, which
    // ExportRun::stopped relies on.
    std::optional<BufferedPageFile> FAnswers;
    Task FTask = Task::None;
    int32_t FTaskId = 0;
    std::string FCaption;
    int64_t FTasksDone = 0;
    int64_t FWrittenHere = 0;
    int64_t FLeftOut = 0;
};

QString idList(const QVector<int32_t>& ids) {
    QStringList texts;
    for (const int32_t id : ids) texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// One export: the pipeline's steps, what they did, and the note at the end.
class ExportRun {
public:
    // Repeated --task values are dropped and the first order is kept: 7, 12, 7 becomes 7, 12. The
    // fallback encoding is settled here, so a wrong name throws before the pipeline starts.
    ExportRun(const ExportArguments& arguments, const DatabaseFile& file, const ExportDirectory& directory)
        : FArguments(arguments), FFile(file), FDirectory(directory), FFallback(arguments.encoding.fallback()) {
        for (const int32_t id : arguments.tasks)
            if (!FChosen.contains(id)) FChosen.append(id);
    }

    // The exit status; a message says why when it is not ExitOk.
    int run() {
        try {
            if (!exportAll()) return ExitError;
        } catch (const Interrupted&) {
            messages::error(QStringLiteral("interrupted"));
            return ExitInterrupted;
        } catch (const std::exception& e) {
            messages::error(e.what());
            return ExitError;
        }
        if (!FArguments.pipeline.quiet)
            messages::note(QStringLiteral("Exported %1 task(s) to %2")
                               .arg(FTaskFiles->tasksDone())
                               .arg(QString::fromStdString(FDirectory.path())));
        // After a successful exportAll, FTaskFiles is set even for an empty bank, so it can be
        // dereferenced here and in the note above.
        return FTaskFiles->rowsLeftOut() > 0 ? ExitFindings : ExitOk;
    }

    // After a failed run: the unfinished files removed, and what is left said.
    void stopped(ExportDirectory& directory) {
        // Counts files rather than index rows: workers may have finished tasks that the consuming
        // side has not reached. Five from workers and one written here make 6. It is read before
        // the reset below, which discards the second number.
        const int64_t done = FWrittenByWorkers.load() + (FTaskFiles ? FTaskFiles->tasksWrittenHere() : 0);
        FTaskFiles.reset();  // removes the files left unfinished
        // Must follow the reset: the directory is removed only if this run made it and it is
        // empty, and an unfinished file would keep it in place.
        directory.removeIfUnused();
        messages::note(done > 0 ? QStringLiteral("Stopped: the files of %1 task(s) are complete in %2; index.html "
                                                 "was not written.")
                                      .arg(done)
                                      .arg(QString::fromStdString(directory.path()))
                                : QStringLiteral("Stopped: no task was exported."));
    }

private:
    // Every file written, index.html last; false when the first pages judged
    // the prefix wrong and nothing was written.
    bool exportAll() {
        const QelSecrets secrets = readQelSecrets(true, FFile);
        Progress progress(FArguments.pipeline.quiet);
        try {
            runPipeline(FArguments.pipeline.workers(), secrets.contentKeyPrefix, steps(secrets, progress));
        } catch (const PrefixJudgedWrong&) {
            // The reason is reported here because run() adds no message of its own when this
            // returns false.
            messages::error(prefixJudgementText(FJudged, secrets.prefixSource) +
                            QStringLiteral(" Nothing was exported; check the prefix with qel verify, or give "
                                           "--no-check to export regardless."));
            return false;
        }
        // With no rows at all consume never ran, so the files are started here and an index.html
        // with an empty table is still written.
        startFiles();
        FTaskFiles->finish();
        progress.finish();
        // When the evidence settles nothing the export still goes through, with a warning that the
        // prefix could not be confirmed.
        if (!FArguments.noCheck && FJudged.verdict() == qel::KeyVerdict::CannotTell)
            messages::warning(prefixJudgementText(FJudged, secrets.prefixSource));
        return true;
    }

    // The steps keep references to secrets and progress and a pointer to this object, so they must
    // not be used after exportAll returns.
    PipelineSteps steps(const QelSecrets& secrets, Progress& progress) {
        PipelineSteps steps;
        steps.read = [this, &secrets, &progress](BatchSink& sink) { read(sink, secrets, progress); };
        // Lets workers write most of the work on their own, since writeTask needs the whole task
        // in one batch. A task that is split all the same is handled by TaskFiles.
        steps.keepTasksWhole = true;
        steps.checkStop = throwIfInterrupted;
        steps.makeWork = [this]() -> WorkStep {
            // Workers share the directory and the counter, which is atomic for that reason; the
            // batch is the one handed to the step.
            return [this](Batch& batch) { writeWholeTasks(FDirectory, batch, FWrittenByWorkers); };
        };
        steps.consume = [this, &progress](const Batch& batch) {
            // Started with the first batch and not before the pipeline, because read() finds out
            // whether there are captions, and a prefix judged wrong must leave no index behind.
            startFiles();
            progress.setTotal(FTotal.load());
            FTaskFiles->consume(batch);
            progress.advance(int64_t(batch.rows.size()));
        };
        return steps;
    }

    // In the reader thread. A task whose Id came earlier is left out (its
    // answers with it), marked here where the rows are still in table order.
    void read(BatchSink& sink, const QelSecrets& secrets, const Progress& progress) {
        // Opened inside the read step, so the connection is made and used in the reader thread
        // alone.
        QelDatabase database(FFile, secrets.databasePassword);
        TaskPages& pages = database.pages();
        // Must be stored before the first row is added: startFiles reads it when the first batch
        // arrives and the index cannot change its columns later.
        FWithCaption = pages.hasCaption();
        std::optional<PrefixGate> gate;
        // With --no-check there is no gate and rows go straight to the sink; otherwise they pass
        // through it and the evidence gathers in FJudged.
        if (!FArguments.noCheck) gate.emplace(sink, secrets.contentKeyPrefix, FJudged, true);
        std::unordered_set<int32_t> seen;
        const auto add = [&](const StoredPageRow& row) {
            // insert reports false for an Id already in the set: for tasks 7, 9, 7 the third is
            // marked. Questions without a key are not compared, and answers follow their
            // question's fate.
            const bool repeated = row.kind == PageKind::Question && row.id.hasKey() && !seen.insert(*row.id.id).second;
            return gate ? gate->add(row, repeated) : sink.add(row, repeated);
        };
        if (FChosen.isEmpty()) {
            // Counted only when progress is shown, which spares the queries otherwise. Tasks and
            // answers are added together because progress advances by rows of both kinds.
            if (progress.shown()) FTotal = pages.taskCount() + pages.answerCount();
            pages.forEachTask(add);
        } else {
            // Checked before a row is read, so one mistyped Id stops the export instead of giving
            // a partial one.
            const QVector<int32_t> unknown = pages.unknownTasks(FChosen);
            if (!unknown.isEmpty())
                throw DataError(QStringLiteral("%1 has no task with Id %2").arg(FFile.shown, idList(unknown)));
            pages.forEachTask(FChosen, add);
        }
        if (gate) gate->finish();
    }

    // Creates the files once; later calls do nothing. A database file is titled by its name
    // without the directories, another source by its shown form.
    void startFiles() {
        if (!FTaskFiles)
            FTaskFiles.emplace(FDirectory, FFile.isFile ? QFileInfo(FFile.path).fileName() : FFile.shown,
                               FWithCaption.load(), FFallback);
    }

    // These three are borrowed from runExport, where they are declared before the run and so
    // outlive it.
    const ExportArguments& FArguments;
    const DatabaseFile& FFile;
    const ExportDirectory& FDirectory;
    const Encoding FFallback;
    QVector<int32_t> FChosen;
    std::optional<TaskFiles> FTaskFiles;
    // Atomic, as these three are set in reader or worker threads and read on the consuming side.
    std::atomic<int64_t> FWrittenByWorkers{0};
    std::atomic<int64_t> FTotal{0};
    std::atomic<bool> FWithCaption{false};
    qel::KeyEvidence FJudged;
};

int runExport(const ExportArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    // The parser refuses --format together with --layout, so at most one of the two conditions
    // comes from the command line. Both lead to exportBankFiles, which takes an unset format for
    // the pages layout.
    if (arguments.layout == "pages" || !arguments.format.empty()) {
        if (!arguments.tasks.empty())
            throw DataError(QStringLiteral("--layout pages and --format export the whole bank; --task does not apply"));
        std::optional<formats::Format> format;
        if (!arguments.format.empty()) format = formats::formatNamed(QString::fromStdString(arguments.format));
        return exportBankFiles(file, arguments.directory, format, arguments.force, arguments.noCheck);
    }
    // From here on Ctrl+C stops cleanly: no half-written file is left.
    watchInterrupts();
    ExportDirectory directory(arguments.directory, arguments.force);
    ExportRun run(arguments, file, directory);
    const int status = run.run();
    // ExitFindings is a completed export with rows left out, so its files stay; other statuses go
    // through stopped().
    if (status != ExitOk && status != ExitFindings) run.stopped(directory);
    return status;
}

}  // namespace

Command exportCommand() {
    return {"export", "Write every task's question and answers pages, and an index.html, into a directory",
            [](CLI::App& sub) -> RunCommand {
                auto arguments = std::make_shared<ExportArguments>();
                sub.add_option("DB", arguments->database, "The database: a file (SQLite, Jet .mdb) or a PostgreSQL URI")
                    ->required();
                sub.add_option("DIR", arguments->directory, "The directory for the pages (made 0700 if missing)")
                    ->required();
                // One value per --task, so that in "--task 7 bank.sqlite pages" the words after
                // the 7 are still read as DB and DIR; take_all keeps the values of repeated
                // options.
                sub.add_option("--task", arguments->tasks, "Only the task with this Id (repeatable)")
                    ->expected(1)
                    ->take_all();
                sub.add_flag("--force", arguments->force,
                             "Write into an existing non-empty DIR, replacing files of the same names");
                sub.add_flag("--no-check", arguments->noCheck,
                             "Export even when the first pages look like random bytes (a wrong prefix)");
                sub.add_option("--layout", arguments->layout,
                               "viewer: the viewer's pages and index.html; pages: one file per page and bank.json, "
                               "which qel import reads back")
                    ->check(CLI::IsMember({"viewer", "pages"}));
                // excludes looks --layout up by name, so that option has to be added first.
                sub.add_option("--format", arguments->format,
                               "moodle, qti or gift: the bank as one file of that format (DIR is then the file; "
                               "a QTI package is a zip)")
                    ->check(CLI::IsMember({"moodle", "qti", "gift"}))
                    ->excludes("--layout");
                arguments->encoding.addTo(sub);
                arguments->pipeline.addTo(sub);
                sub.footer(
                    "Files: DIR/<Id>.ques.htm, DIR/<Id>.ans.htm (answers in table order), DIR/index.html;\n"
                    "owner-only, each written under a temporary name and renamed when complete; each\n"
                    "page's bytes as stored, deciphered. Captions in index.html are read as UTF-8 when\n"
                    "they are, else in the --encoding code page. The first pages are checked first: when\n"
                    "they look like random bytes the content key prefix is wrong, and nothing is written.\n"
                    "Exit status: 0 done, 1 rows left out (no whole-number Id), 2 error, 130 interrupted.\n"
                    "Example: qel export questions.sqlite pages/ --task 7 --task 12\n"
                    "--layout pages: DIR/tasks/<Id>.htm, DIR/answers/<Id>.htm (each page's bytes as stored,\n"
                    "deciphered) and DIR/bank.json (every task's Id, Caption, Score and every answer's Id,\n"
                    "TaskID, Caption, IsRight in table order, one row per line); qel import DIR BANK\n"
                    "reads it back, and exporting again gives the same files.\n"
                    "Example: qel export mybank.sqlite mybank-pages/ --layout pages\n"
                    "--format moodle|qti|gift: the whole bank as Moodle XML, a QTI 2.1 content package or\n"
                    "GIFT text (docs/formats.md says how tasks and answers map); qel import reads them.\n"
                    "Example: qel export mybank.sqlite mybank.xml --format moodle");
                // The lambda's copy of the pointer keeps the arguments alive until the command has
                // run.
                return [arguments] { return runExport(*arguments); };
            }};
}

}  // namespace qel
