// qel export DB DIR: every task's question page and answers' pages as files,
// the same bytes the viewer writes to "ques.htm" and "ans.htm" for that task,
// and an index.html that links them.

#include "Command.h"
#include "DataError.h"
#include "ExportDirectory.h"
#include "HtmlText.h"
#include "Interrupt.h"
#include "Messages.h"
#include "BufferedPageFile.h"
#include "Pipeline.h"
#include "PipelineOptions.h"
#include "Progress.h"
#include "QelDatabase.h"
#include "Secrets.h"

#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

// What the command line fills in; an empty `tasks` means every task.
struct ExportArguments {
    std::string database;
    std::string directory;
    std::vector<int32_t> tasks;
    bool force = false;
    PipelineOptions pipeline;
};

// Task 7 with "ques" gives "7.ques.htm". IndexPage::add() spells the same pattern out in its
// links, so the two must change together.
std::string fileName(int32_t id, const char* kind) { return std::to_string(id) + '.' + kind + ".htm"; }

// The page that lists the exported tasks, written as they come.
class IndexPage {
public:
    IndexPage(const std::string& directory, const QString& databaseName, bool withCaption)
        : FFile(directory, "index.html"), FWithCaption(withCaption)
    {
        // Escaped once here, since the name goes into both the title and the heading.
        const QString title = htmlEscaped(QStringLiteral("Tasks of %1").arg(databaseName));
        QString head = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                      "</head>\n<body>\n<h1>%1</h1>\n<table>\n<tr><th>Id</th>")
                           .arg(title);
        if (withCaption)
            head += QStringLiteral("<th>Caption</th>");
        head += QStringLiteral("<th>Question</th><th>Answers</th></tr>\n");
        write(head);
    }

    void add(int32_t id, std::string_view caption)
    {
        const QString number = QString::number(id);
        QString row = QStringLiteral("<tr><td>%1</td>").arg(number);
        if (FWithCaption)
            row += QStringLiteral("<td>%1</td>")
                       .arg(htmlEscaped(QString::fromUtf8(caption.data(), qsizetype(caption.size()))));
        // Each piece has its number or caption filled in before it is appended, so a caption that
        // contains "%1" is not taken for a placeholder.
        row += QStringLiteral("<td><a href=\"%1.ques.htm\">question</a></td>"
                              "<td><a href=\"%1.ans.htm\">answers</a></td></tr>\n")
                   .arg(number);
        write(row);
    }

    void finish()
    {
        write(QStringLiteral("</table>\n</body>\n</html>\n"));
        FFile.finish();
    }

private:
    void write(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        FFile.write(std::string_view(bytes.constData(), size_t(bytes.size())));
    }

    BufferedPageFile FFile;
    bool FWithCaption;
};

// The consuming side: files of one task after another.
class TaskFiles {
public:
    TaskFiles(const ExportDirectory& directory, const QString& databaseName, bool withCaption)
        : FDirectory(directory.path()), FIndex(directory.path(), databaseName, withCaption)
    {
    }

    // Relies on the order of the rows: a question row opens a task, and the answer rows after it
    // go to that task without a check of their own. The open task is kept in members, so its
    // answers may continue in the next batch.
    void consume(const Batch& batch)
    {
        for (const BatchRow& row : batch.rows) {
            // Asked for each row, so that an interruption need not wait for the end of a large
            // batch.
            if (interrupted())
                throw Interrupted();
            if (row.kind == PageKind::Question)
                startTask(batch, row);
            else
                addAnswer(batch, row);
        }
    }

    void finish()
    {
        // The last task has no following question row to close it.
        finishTask();
        FIndex.finish();
    }

    int64_t tasksDone() const { return FTasksDone; }
    int64_t rowsLeftOut() const { return FLeftOut; }

private:
    void startTask(const Batch& batch, const BatchRow& row)
    {
        // Closes the previous task before anything can return early; otherwise the answers of a
        // task left out would be added to the previous task's file.
        finishTask();
        if (!row.hasKey) {
            leaveOut(QStringLiteral("a task left out (no file has its name): %1")
                         .arg(QString::fromUtf8(batch.note(row).data(), qsizetype(batch.note(row).size()))));
            return;
        }
        // A second task with Id 7 would write to the same two file names and replace the pages of
        // the first, so the first one in the table wins.
        if (!FSeen.insert(row.id).second) {
            leaveOut(QStringLiteral("task %1 left out: a task with that Id came earlier in the table").arg(row.id));
            return;
        }
        // The question page is complete at once, while the answers file stays open for the rows to
        // come. A task without answers still gets an answers file, which the index links to.
        BufferedPageFile question(FDirectory, fileName(row.id, "ques"));
        question.write(batch.page(row));
        question.finish();
        FAnswers.emplace(FDirectory, fileName(row.id, "ans"));
        FTaskId = row.id;
        // Copied, because the index row is written only when the task ends, perhaps while a later
        // batch is being consumed.
        FCaption.assign(batch.note(row));
    }

    void addAnswer(const Batch& batch, const BatchRow& row)
    {
        // Dropped without a warning or a count of its own, since startTask() has already reported
        // the task.
        if (!FAnswers)
            return;  // the answers of a task left out
        if (!row.hasKey) {
            leaveOut(QStringLiteral("an answer of task %1 left out of %2: %3")
                         .arg(FTaskId)
                         .arg(QString::fromStdString(fileName(FTaskId, "ans")),
                              QString::fromUtf8(batch.note(row).data(), qsizetype(batch.note(row).size()))));
            return;
        }
        // Pages are joined in the order they arrive, with nothing put between them.
        FAnswers->write(batch.page(row));
    }

    void finishTask()
    {
        if (!FAnswers)
            return;
        // The task is listed and counted only after its answers file is complete, so the index has
        // no link to a task that failed midway.
        FAnswers->finish();
        FAnswers.reset();
        FIndex.add(FTaskId, FCaption);
        ++FTasksDone;
    }

    void leaveOut(const QString& what)
    {
        messages::warning(what);
        ++FLeftOut;
    }

    std::string FDirectory;
    IndexPage FIndex;
    // Holds a file exactly while a task is open; FTaskId and FCaption belong to that task. Empty
    // before the first task and after one left out.
    std::optional<BufferedPageFile> FAnswers;
    int32_t FTaskId = 0;
    std::string FCaption;
    std::unordered_set<int32_t> FSeen;
    int64_t FTasksDone = 0;
    // Tasks and answers warned of; the answers of a task left out are not included. Above zero, it
    // changes the exit status.
    int64_t FLeftOut = 0;
};

QString idList(const QVector<int32_t>& ids)
{
    QStringList texts;
    for (const int32_t id : ids)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// Runs the export as two pipeline steps, one reading rows from the database and one writing files
// from the finished batches. Exceptions inside the try become an exit status and a closing note;
// those from locating the database or preparing the directory go to the caller.
int runExport(const ExportArguments& arguments)
{
    const DatabaseFile file = locateDatabase(arguments.database);
    // Repeated Ids are dropped and the order of first mention is kept: 7, 12, 7 becomes 7, 12.
    QVector<int32_t> chosen;
    for (const int32_t id : arguments.tasks)
        if (!chosen.contains(id))
            chosen.append(id);
    // Made after the database is located and before the secrets are read, so a failure to locate
    // leaves no new directory, and a refused directory ends the run early.
    ExportDirectory directory(arguments.directory, arguments.force);
    // Declared outside the try, because the code after it still needs the counts and must be able
    // to discard unfinished files.
    std::optional<TaskFiles> files;
    int status = ExitOk;
    try {
        const QelSecrets secrets = readQelSecrets(true, file.needsPassword);
        const QString password = secrets.databasePassword;
        // Set by the reading step and read by the consuming one; atomic, so that the two may run
        // on different threads.
        std::atomic<int64_t> total{0};
        std::atomic<bool> withCaption{false};
        Progress progress(arguments.pipeline.quiet);
        watchInterrupts();

        PipelineSteps steps;
        steps.read = [&](BatchSink& sink) {
            QelDatabase database(file, password);
            TaskPages& pages = database.pages();
            // Has to be stored before the first row is handed over: startFiles() reads it once,
            // when it creates the index with or without a caption column.
            withCaption = pages.hasCaption();
            const auto add = [&sink](const StoredPageRow& row) { return sink.add(row); };
            if (chosen.isEmpty()) {
                // Counted only for a full export; with chosen tasks the total stays 0.
                total = pages.taskCount() + pages.answerCount();
                pages.forEachTask(add);
            } else {
                // Checked before any row is read, so one mistyped Id stops the run before a page
                // is written.
                const QVector<int32_t> unknown = pages.unknownTasks(chosen);
                if (!unknown.isEmpty())
                    throw DataError(QStringLiteral("%1 has no task with Id %2").arg(file.path, idList(unknown)));
                pages.forEachTask(chosen, add);
            }
        };
        // Creates the files only when first needed, as the caption setting is not known until the
        // database is open. Later calls change nothing.
        const auto startFiles = [&] {
            if (!files)
                files.emplace(directory, QFileInfo(file.path).fileName(), withCaption.load());
        };
        steps.consume = [&](const Batch& batch) {
            startFiles();
            progress.setTotal(total.load());
            files->consume(batch);
            progress.advance(int64_t(batch.rows.size()));
        };
        runPipeline(arguments.pipeline.workers(), secrets.contentKeyPrefix, steps);
        // If no batch arrived, for instance from an empty table, the files do not exist yet; this
        // still gives an index.html with no tasks in it.
        startFiles();
        files->finish();
        progress.finish();
    } catch (const Interrupted&) {
        messages::error(QStringLiteral("interrupted"));
        status = ExitInterrupted;
    } catch (const std::exception& e) {
        messages::error(e.what());
        status = ExitError;
    }
    if (status != ExitOk) {
        // The count is taken before the reset destroys its owner, and the reset comes before
        // removeIfUnused(), which removes the directory only if it is empty.
        const int64_t done = files ? files->tasksDone() : 0;
        files.reset();  // removes the files left unfinished
        directory.removeIfUnused();
        messages::note(done > 0 ? QStringLiteral("Stopped: the files of %1 task(s) are complete in %2; index.html "
                                                 "was not written.")
                                      .arg(done)
                                      .arg(QString::fromStdString(directory.path()))
                                : QStringLiteral("Stopped: no task was exported."));
        return status;
    }
    if (!arguments.pipeline.quiet)
        messages::note(QStringLiteral("Exported %1 task(s) to %2")
                           .arg(files->tasksDone())
                           .arg(QString::fromStdString(directory.path())));
    // The export is complete here, but a single row left out, such as a repeated task Id, is
    // enough to return ExitFindings.
    return files->rowsLeftOut() > 0 ? ExitFindings : ExitOk;
}

}  // namespace

Command exportCommand()
{
    return {"export", "Write every task's question and answers pages, and an index.html, into a directory",
            [](CLI::App& sub) -> RunCommand {
                // Shared, because the options write into these fields when the command line is
                // parsed, after this function has returned; the returned callback keeps them alive
                // until the run.
                auto arguments = std::make_shared<ExportArguments>();
                sub.add_option("DB", arguments->database, "The database file (SQLite or Jet .mdb)")->required();
                sub.add_option("DIR", arguments->directory, "The directory for the pages (made 0700 if missing)")
                    ->required();
                // Each --task takes one value, so the words after it remain free for DB and DIR,
                // and repeated options add up to a list.
                sub.add_option("--task", arguments->tasks, "Only the task with this Id (repeatable)")
                    ->expected(1)
                    ->take_all();
                sub.add_flag("--force", arguments->force,
                             "Write into an existing non-empty DIR, replacing files of the same names");
                arguments->pipeline.addTo(sub);
                sub.footer("Files: DIR/<Id>.ques.htm, DIR/<Id>.ans.htm (answers in table order), DIR/index.html;\n"
                           "owner-only, each written under a temporary name and renamed when complete.\n"
                           "Exit status: 0 done, 1 rows left out (no whole-number Id), 2 error, 130 interrupted.\n"
                           "Example: qel export questions.sqlite pages/ --task 7 --task 12");
                return [arguments] { return runExport(*arguments); };
            }};
}
