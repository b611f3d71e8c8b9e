#include "taskpages/TaskPages.h"

#include "data/DataError.h"

namespace qel::taskpages {

using namespace qel::data;

namespace {

// Field names match without regard to case, and the first match wins. The -1 for a missing field
// is an error to requireField but only means "no captions" to the constructor.
int columnOf(const RowStore& table, const QString& name) {
    const QVector<FieldInfo>& fields = table.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The article is part of the name, so that the message reads "is not a blob field" or "is not an
// integer field".
const char* kindName(FieldKind kind) {
    return kind == FieldKind::Blob ? "a blob" : "an integer";
}

}  // namespace

void requireField(const RowStore& table, const QString& name, FieldKind kind) {
    const int column = columnOf(table, name);
    if (column < 0) throw DataError(QStringLiteral("Table \"%1\" has no field \"%2\"").arg(table.name(), name));
    if (table.fields()[column].kind != kind)
        throw DataError(QStringLiteral("Field \"%1\" of table \"%2\" is not %3 field")
                            .arg(name, table.name(), QLatin1String(kindName(kind))));
}

void requirePageFields(const RowStore& tasks, const RowStore& answers, bool taskImage) {
    requireField(tasks, IdField, FieldKind::Integer);
    requireField(tasks, ContentField, FieldKind::Blob);
    if (taskImage) requireField(tasks, ImageField, FieldKind::Blob);
    requireField(answers, IdField, FieldKind::Integer);
    requireField(answers, TaskIdField, FieldKind::Integer);
    requireField(answers, ContentField, FieldKind::Blob);
}

TaskPages::TaskPages(RowStore& tasks, RowStore& answers) : FTasks(tasks), FAnswers(answers) {
    using namespace qel::taskpages;
    requirePageFields(tasks, answers, true);
    FTaskColumns = {columnOf(tasks, IdField), columnOf(tasks, ContentField)};
    const int caption = columnOf(tasks, CaptionField);
    if (caption >= 0) {
        FCaptionColumn = FTaskColumns.size();
        FTaskColumns.append(caption);
    }
    FAnswerColumns = {columnOf(answers, IdField), columnOf(answers, TaskIdField), columnOf(answers, ContentField)};
    const int answerCaption = columnOf(answers, CaptionField);
    if (answerCaption >= 0) {
        FAnswerCaptionColumn = FAnswerColumns.size();
        FAnswerColumns.append(answerCaption);
    }
}

namespace {

std::string_view captionOf(const RowScan& row, int column) {
    if (column < 0) return {};
    const ValueView caption = row.value(column);
    // The constructor does not check the Caption field's kind, so a NULL or non-text caption is
    // turned into an empty one here.
    return caption.type == ValueView::Type::Text ? caption.bytes : std::string_view();
}

}  // namespace

std::unique_ptr<RowScan> TaskPages::scanTasks(const RowFilter& filter) {
    return FTasks.scan(FTaskColumns, filter);
}

StoredPageRow TaskPages::questionRow(const RowScan& row) const {
    StoredPageRow page;
    page.kind = PageKind::Question;
    page.id = rowKeyId(row.value(0));
    page.taskId = page.id;
    page.stored = row.value(1).bytes;
    page.caption = captionOf(row, FCaptionColumn);
    return page;
}

StoredPageRow TaskPages::answerRow(const RowScan& row) const {
    StoredPageRow page;
    page.kind = PageKind::Answer;
    page.id = rowKeyId(row.value(0));
    page.taskId = rowKeyId(row.value(1));
    page.stored = row.value(2).bytes;
    page.caption = captionOf(row, FAnswerCaptionColumn);
    return page;
}

bool TaskPages::visitAnswersOf(const RowKeyId& taskId, const Visit& visit) {
    // Without a whole-number Id a task has no answers: none can name it.
    if (!taskId.hasKey()) return true;
    const auto answers = FAnswers.scan(FAnswerColumns, RowFilter(FieldEquals{qel::taskpages::TaskIdField, *taskId.id}));
    while (answers->next()) {
        StoredPageRow page = answerRow(*answers);
        page.taskId = taskId;
        if (!visit(page)) return false;
    }
    return true;
}

bool TaskPages::forEachTask(const Visit& visit) {
    const auto tasks = scanTasks(RowFilter());
    while (tasks->next()) {
        const StoredPageRow question = questionRow(*tasks);
        // The question is visited first, and a false from it means its answers are not even
        // scanned. The answers' scan runs while the tasks' scan is still open.
        if (!visit(question) || !visitAnswersOf(question.id, visit)) return false;
    }
    return true;
}

bool TaskPages::forEachTask(const QVector<int32_t>& ids, const Visit& visit) {
    for (const int32_t id : ids) {
        const auto tasks = scanTasks(RowFilter(FieldEquals{qel::taskpages::IdField, id}));
        if (!tasks->next()) continue;
        const StoredPageRow question = questionRow(*tasks);
        if (!visit(question) || !visitAnswersOf(question.id, visit)) return false;
    }
    return true;
}

QVector<int32_t> TaskPages::unknownTasks(const QVector<int32_t>& ids) {
    QVector<int32_t> unknown;
    for (const int32_t id : ids)
        if (!scanTasks(RowFilter(FieldEquals{qel::taskpages::IdField, id}))->next()) unknown.append(id);
    return unknown;
}

bool TaskPages::forEachQuestion(const Visit& visit) {
    const auto tasks = scanTasks(RowFilter());
    while (tasks->next())
        if (!visit(questionRow(*tasks))) return false;
    return true;
}

// Reads the answers table by itself, so answers whose TaskID is unusable or names no task come
// too, unlike in forEachTask.
bool TaskPages::forEachAnswer(const Visit& visit) {
    const auto answers = FAnswers.scan(FAnswerColumns, RowFilter());
    while (answers->next())
        if (!visit(answerRow(*answers))) return false;
    return true;
}

}  // namespace qel::taskpages
