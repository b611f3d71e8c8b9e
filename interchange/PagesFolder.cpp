/*
 * Turns a bank's records into a folder with one file per page and a JSON manifest, and turns such
 * a folder back into records. Writing takes tasks from a source one by one, stores their pages and
 * puts the manifest in place at the end. Reading first checks the whole manifest against the files
 * and plans each task with its answers, and only then loads pages and hands tasks to the sink.
 * Both directions share the default page names and the rule that each manifest row stands on one
 * line.
 */
#include "interchange/PagesFolder.h"

#include "files/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>

#include <limits>
#include <vector>

namespace qel::interchange {

namespace {

const QString TasksFolder = QStringLiteral("tasks");
const QString AnswersFolder = QStringLiteral("answers");

// Id 5 in the tasks folder gives "tasks/5.htm". The export uses this for its files, and pageOf()
// falls back to it for a row without "Page".
QString pageName(const QString& folder, int32_t id) {
    return QStringLiteral("%1/%2.htm").arg(folder).arg(id);
}

// The promise that nothing was written also covers a failure after some tasks went to the sink. It
// holds when the sink keeps them back until its own finish, as BankWriter does, and the caller
// does not call that finish after an error.
[[noreturn]] void refuse(const QString& where, const QString& what) {
    throw FolderError(QStringLiteral("%1: %2; nothing was written").arg(where, what).toStdString());
}

void writeFile(const QString& directory, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(directory).filePath(name);
    const QFileInfo info(path);
    WholeFile file(QFile::encodeName(info.absolutePath()).toStdString(),
                   QFile::encodeName(info.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                   WholeFile::Options{});
    file.write(std::string_view(bytes.constData(), size_t(bytes.size())));
    file.finish();
}

// The compact form has no line breaks, and JSON escapes those inside a caption, so a row stays on
// the one line that readManifest() wants.
QByteArray rowLine(const QJsonObject& row) {
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

// One row of the manifest, where it stands.
struct ManifestRow {
    // Counted from 1, for messages of the form "path:line".
    int line = 0;
    QJsonObject fields;
};

struct Manifest {
    std::vector<ManifestRow> tasks, answers;
};

// Parses the text twice: as a whole, to prove it is JSON and count the rows, then line by line,
// because Qt's parsed document does not tell on which line a row stood.
Manifest readManifest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) refuse(path, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const QByteArray text = file.readAll();
    QJsonParseError error;
    const QJsonDocument whole = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = int(text.left(error.offset).count('\n')) + 1;
        refuse(QStringLiteral("%1:%2").arg(path).arg(line), QStringLiteral("not JSON (%1)").arg(error.errorString()));
    }
    if (!whole.isObject() || !whole.object().value(QStringLiteral("tasks")).isArray() ||
        !whole.object().value(QStringLiteral("answers")).isArray())
        refuse(path, QStringLiteral("wants an object with the arrays \"tasks\" and \"answers\""));

    // The rows with their lines: one row per line, as the export writes them.
    Manifest manifest;
    // The array the current line belongs to; null until a line opens with one of the two names.
    std::vector<ManifestRow>* section = nullptr;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i].trimmed();
        if (line.startsWith("\"tasks\"")) section = &manifest.tasks;
        if (line.startsWith("\"answers\"")) section = &manifest.answers;
        if (line.endsWith(',')) line.chop(1);
        if (!line.startsWith('{') || !line.endsWith('}') || !section) continue;
        const QJsonDocument row = QJsonDocument::fromJson(line);
        if (row.isObject()) section->push_back({i + 1, row.object()});
    }
    // A row spread over two lines, or two rows on one line, is not picked up above, so the counts
    // differ and the file is refused instead of losing rows silently.
    if (manifest.tasks.size() != size_t(whole.object().value(QStringLiteral("tasks")).toArray().size()) ||
        manifest.answers.size() != size_t(whole.object().value(QStringLiteral("answers")).toArray().size()))
        refuse(path, QStringLiteral("each row must stand on a line of its own, as qel export writes them"));
    return manifest;
}

// Three outcomes: a number; none with `ok` true, when the value is absent or null; none with `ok`
// false, when it is unfit. So 5.0 gives 5, while 5.5, 2147483648 and the string "5" are unfit.
std::optional<int32_t> wholeNumber(const QJsonValue& value, bool& ok) {
    ok = true;
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    // The default of 0.5 is not whole, so a value of another type fails the test as well.
    const double number = value.toDouble(0.5);
    if (!value.isDouble() || number != double(int64_t(number)) || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
        ok = false;
        return std::nullopt;
    }
    return int32_t(number);
}

// Takes true and false, the numbers 1 and 0, and a few words in either case. Anything else gives
// none: the number 2 and null both turn into an empty string, which matches no word.
std::optional<bool> truth(const QJsonValue& value) {
    if (value.isBool()) return value.toBool();
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1)) return value.toDouble() == 1;
    const QString word = value.toString().trimmed().toLower();
    if (word == "1" || word == "true" || word == "yes") return true;
    if (word == "0" || word == "false" || word == "no") return false;
    return std::nullopt;
}

// A page path inside the folder, from the manifest: relative, never climbing out.
QString pageOf(const QString& where, const ManifestRow& row, const QString& folder, std::optional<int32_t> id) {
    const QJsonValue page = row.fields.value(QStringLiteral("Page"));
    if (page.isUndefined()) {
        if (!id) refuse(where, QStringLiteral("a row without \"Id\" needs \"Page\", the file of its page"));
        return pageName(folder, *id);
    }
    // Cleaned before the tests, so "tasks/../../x" becomes "../x" and is refused, while
    // "tasks/./5.htm" becomes "tasks/5.htm". The duplicate check and the search for unnamed files
    // compare names in this form.
    const QString name = QDir::cleanPath(page.toString());
    if (!page.isString() || name.isEmpty() || QDir::isAbsolutePath(name) || name == ".." || name.startsWith("../"))
        refuse(where, QStringLiteral("\"Page\" must name a file inside the folder"));
    return name;
}

// The record's own page stays empty during the checks; `page` is the file it will be read from.
struct PlannedAnswer {
    AnswerRecord record;
    QString page;
};

// `where` keeps the manifest row, so that a refusal by the sink, long after parsing, can still
// point at it.
struct PlannedTask {
    TaskRecord record;
    QString page;
    QString where;
    std::vector<PlannedAnswer> answers;
};

QByteArray readPage(const QString& directory, const QString& name) {
    QFile file(QDir(directory).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        refuse(file.fileName(), QStringLiteral("cannot be read: %1").arg(file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading broke off, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        refuse(file.fileName(), QStringLiteral("cannot be read: %1").arg(file.errorString()));
    return bytes;
}

}  // namespace

// The source must give every task and answer an Id, as BankReader does, since the Ids name the
// files and are read here without a check. `written` may be empty; otherwise it is called after
// each task with the running counts.
FolderCounts writePagesFolder(RecordSource& source, const QString& directory,
                              const std::function<void(const FolderCounts&)>& written) {
    for (const QString& folder : {TasksFolder, AnswersFolder})
        if (!QDir(directory).mkpath(folder))
            throw FolderError(
                QStringLiteral("Cannot make the folder %1").arg(QDir(directory).filePath(folder)).toStdString());
    // Answers arrive between tasks but belong in a second array, so the two halves of the manifest
    // grow side by side and are joined at the end.
    QByteArray tasks = "{\n\"tasks\": [\n";
    QByteArray answers = "\"answers\": [\n";
    FolderCounts counts;
    TaskRecord task;
    while (source.next(task)) {
        // The comma goes before each row but the first, so no count of the rows is needed in
        // advance.
        if (counts.tasks > 0) tasks += ",\n";
        QJsonObject row{{QStringLiteral("Id"), *task.id}, {QStringLiteral("Caption"), task.caption}};
        // A missing score is written as null, which wholeNumber() reads back as none.
        row.insert(QStringLiteral("Score"), task.score ? QJsonValue(*task.score) : QJsonValue(QJsonValue::Null));
        tasks += rowLine(row);
        writeFile(directory, pageName(TasksFolder, *task.id), task.page);
        for (const AnswerRecord& answer : task.answers) {
            if (counts.answers > 0) answers += ",\n";
            answers += rowLine(QJsonObject{{QStringLiteral("Id"), *answer.id},
                                           {QStringLiteral("TaskID"), *task.id},
                                           {QStringLiteral("Caption"), answer.caption},
                                           {QStringLiteral("IsRight"), answer.isRight}});
            writeFile(directory, pageName(AnswersFolder, *answer.id), answer.page);
            ++counts.answers;
        }
        ++counts.tasks;
        if (written) written(counts);
    }
    // Written last, when all rows are known and their pages are in place. The extra line break
    // ends the last row; an empty array has no row to end and gets none.
    writeFile(directory, ManifestName,
              tasks + (counts.tasks ? "\n" : "") + "],\n" + answers + (counts.answers ? "\n" : "") + "]\n}\n");
    return counts;
}

// All checks on rows and file names come before the first call to the sink, so a faulty manifest
// is refused before any task is handed over. After that, a page that cannot be read or a record
// the sink refuses can still stop it.
FolderCounts readPagesFolder(const QString& directory, RecordSink& sink) {
    const QString manifestPath = QDir(directory).filePath(ManifestName);
    const Manifest manifest = readManifest(manifestPath);
    const auto at = [&](const ManifestRow& row) { return QStringLiteral("%1:%2").arg(manifestPath).arg(row.line); };

    std::vector<PlannedTask> tasks;
    // Holds positions, not pointers, because `tasks` may move its elements as it grows.
    QHash<int32_t, size_t> taskAt;
    QSet<QString> named;
    // Each page must exist and belong to one row. Tasks and answers share the set, so a task and
    // an answer cannot name the same file either.
    const auto name = [&](const QString& where, const QString& page) {
        if (named.contains(page)) refuse(where, QStringLiteral("the page %1 is named twice").arg(page));
        if (!QFileInfo(QDir(directory).filePath(page)).isFile())
            refuse(where, QStringLiteral("its page %1 is not in the folder").arg(page));
        named.insert(page);
    };
    for (const ManifestRow& row : manifest.tasks) {
        bool ok = false;
        PlannedTask task;
        task.record.id = wholeNumber(row.fields.value(QStringLiteral("Id")), ok);
        if (!ok) refuse(at(row), QStringLiteral("\"Id\" must be a whole number within 32 bits"));
        task.record.score = wholeNumber(row.fields.value(QStringLiteral("Score")), ok);
        if (!ok) refuse(at(row), QStringLiteral("\"Score\" must be a whole number or null"));
        task.record.caption = row.fields.value(QStringLiteral("Caption")).toString();
        // A task without an Id is allowed but is not entered here, so no answer in the manifest
        // can refer to it.
        if (task.record.id) {
            if (taskAt.contains(*task.record.id))
                refuse(at(row), QStringLiteral("the task Id %1 is given twice").arg(*task.record.id));
            taskAt.insert(*task.record.id, tasks.size());
        }
        task.where = at(row);
        task.page = pageOf(at(row), row, TasksFolder, task.record.id);
        name(at(row), task.page);
        tasks.push_back(std::move(task));
    }
    QSet<int32_t> answerIds;
    for (const ManifestRow& row : manifest.answers) {
        bool ok = false;
        PlannedAnswer answer;
        answer.record.id = wholeNumber(row.fields.value(QStringLiteral("Id")), ok);
        if (!ok) refuse(at(row), QStringLiteral("\"Id\" must be a whole number within 32 bits"));
        const std::optional<int32_t> taskId = wholeNumber(row.fields.value(QStringLiteral("TaskID")), ok);
        if (!ok || !taskId) refuse(at(row), QStringLiteral("\"TaskID\" must be the Id of a task"));
        if (!taskAt.contains(*taskId))
            refuse(at(row), QStringLiteral("the answer's task %1 is not among the tasks").arg(*taskId));
        const QJsonValue given = row.fields.value(QStringLiteral("IsRight"));
        // An absent "IsRight" means a wrong answer, but a null one is refused, since truth() gives
        // none for it.
        const std::optional<bool> right = given.isUndefined() ? std::optional(false) : truth(given);
        if (!right) refuse(at(row), QStringLiteral("\"IsRight\" must be true or false (or 1 or 0)"));
        answer.record.isRight = *right;
        answer.record.caption = row.fields.value(QStringLiteral("Caption")).toString();
        if (answer.record.id) {
            if (answerIds.contains(*answer.record.id))
                refuse(at(row), QStringLiteral("the answer Id %1 is given twice").arg(*answer.record.id));
            answerIds.insert(*answer.record.id);
        }
        answer.page = pageOf(at(row), row, AnswersFolder, answer.record.id);
        name(at(row), answer.page);
        // Appending keeps the answers of a task in manifest order, even when the rows of several
        // tasks are mixed.
        tasks[taskAt.value(*taskId)].answers.push_back(std::move(answer));
    }
    // A page no row names would be lost without a word.
    for (const QString& folder : {TasksFolder, AnswersFolder}) {
        QDirIterator files(QDir(directory).filePath(folder), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Both sides are made absolute first, so the result is relative to the folder, such as
            // "tasks/5.htm", the form in which the names were stored.
            if (!named.contains(
                    QDir(QFileInfo(directory).absoluteFilePath()).relativeFilePath(QFileInfo(path).absoluteFilePath())))
                refuse(path, QStringLiteral("no row of %1 names this page").arg(ManifestName));
        }
    }

    std::vector<int32_t> taskIds(taskAt.keyBegin(), taskAt.keyEnd());
    // Told before the first task, so that a record without an Id does not receive one that a later
    // row brings.
    sink.idsToCome(taskIds, std::vector<int32_t>(answerIds.begin(), answerIds.end()));
    FolderCounts counts;
    for (PlannedTask& task : tasks) {
        // Pages are loaded just before their task is handed over, so they need not all be in
        // memory at the start.
        task.record.page = readPage(directory, task.page);
        for (PlannedAnswer& answer : task.answers) {
            answer.record.page = readPage(directory, answer.page);
            task.record.answers.push_back(std::move(answer.record));
        }
        // Counted before the record is moved into the sink, after which its answers can no longer
        // be relied on.
        counts.answers += int64_t(task.record.answers.size());
        try {
            sink.task(std::move(task.record));
        } catch (const std::exception& e) {
            // What the bank refuses (an Id it has, a value its field cannot hold) is told at the row.
            refuse(task.where, QString::fromStdString(e.what()));
        }
        ++counts.tasks;
    }
    return counts;
}

}  // namespace qel::interchange
