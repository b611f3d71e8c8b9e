#pragma once
// The pages of tasks, read from the tasks and answers tables: a task's question
// page is its own row's page; its answers' pages are those of the answers whose
// TaskID is the task's Id, in table order. The window shows them one task at a
// time through its tables; TaskPages streams them from the engine's tables for
// bulk work (the command-line tool), a row at a time, never a whole table.
//
// Rows come with their stored bytes: deciphering is the caller's, under the
// row's key (RowKeyId.h). Rows without a key come too, so that the caller can
// say why it shows no page for them.

#include "data/RowStore.h"
#include "taskpages/RowKeyId.h"

#include <QString>

#include <functional>
#include <string_view>

namespace qel::taskpages {

inline const QString TasksTable = QStringLiteral("t_Tasks");
inline const QString AnswersTable = QStringLiteral("t_Answers");
inline const QString IdField = QStringLiteral("Id");
inline const QString TaskIdField = QStringLiteral("TaskID");
inline const QString ContentField = QStringLiteral("HtmlContCmpr");
inline const QString ImageField = QStringLiteral("HtmlImgCont");
inline const QString CaptionField = QStringLiteral("Caption");
inline const QString IsRightField = QStringLiteral("IsRight");

// Throws DataError unless the table has the field, of that kind.
void requireField(const qel::data::RowStore& table, const QString& name, qel::data::FieldKind kind);
// Throws DataError unless both tables have the fields a task's pages are read
// from; taskImage: the tasks' image field too (the window checks it where it
// shows a task).
void requirePageFields(const qel::data::RowStore& tasks, const qel::data::RowStore& answers, bool taskImage);

enum class PageKind { Question, Answer };

// One row's stored page. The views are valid during the call only.
struct StoredPageRow {
    PageKind kind = PageKind::Question;
    RowKeyId id;      // the row's own Id
    RowKeyId taskId;  // the task's Id (for a question, its own)
    std::string_view stored;
    std::string_view caption;  // when the row's table has a Caption field of text
};

class TaskPages {
public:
    // Checks the fields the pages need, as the window does; throws DataError
    // naming the table and the field.
    TaskPages(qel::data::RowStore& tasks, qel::data::RowStore& answers);

    // Whether the tasks table has a Caption field.
    bool hasCaption() const { return FCaptionColumn >= 0; }
    int64_t taskCount() { return FTasks.rowCount(); }
    int64_t answerCount() { return FAnswers.rowCount(); }

    // Returns false to stop.
    using Visit = std::function<bool(const StoredPageRow&)>;

    // Every task in table order, each as its question followed by its answers.
    // Returns false when the visitor stopped it.
    bool forEachTask(const Visit& visit);
    // The tasks with these Ids, in this order (a task row per Id: the first).
    bool forEachTask(const QVector<int32_t>& ids, const Visit& visit);
    // Of these Ids, those that no task has.
    QVector<int32_t> unknownTasks(const QVector<int32_t>& ids);

    // Every question in the tasks' table order; every answer in the answers'.
    bool forEachQuestion(const Visit& visit);
    bool forEachAnswer(const Visit& visit);

private:
    std::unique_ptr<qel::data::RowScan> scanTasks(const qel::data::RowFilter& filter);
    StoredPageRow questionRow(const qel::data::RowScan& row) const;
    StoredPageRow answerRow(const qel::data::RowScan& row) const;
    bool visitAnswersOf(const RowKeyId& taskId, const Visit& visit);

    qel::data::RowStore& FTasks;
    qel::data::RowStore& FAnswers;
    QVector<int> FTaskColumns;    // Id, content[, Caption]
    QVector<int> FAnswerColumns;  // Id, TaskID, content[, Caption]
    int FCaptionColumn = -1;      // in FTaskColumns
    int FAnswerCaptionColumn = -1;
};

}  // namespace qel::taskpages
