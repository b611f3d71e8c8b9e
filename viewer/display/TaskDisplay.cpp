#include "viewer/display/TaskDisplay.h"

#include "crypto/QELblowfish.h"
#include "data/DataError.h"
#include "files/PageFile.h"
#include "pages/PageCipher.h"
#include "rtl/SecureWipe.h"
#include "taskpages/RowKeyId.h"
#include "taskpages/TaskPages.h"
#include "viewer/bank/WindowBank.h"
#include "viewer/dataset/Table.h"
#include "viewer/display/AnswerBlocks.h"
#include "viewer/display/KeyPrefixNotice.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/PageDirectory.h"
#include "viewer/services/WindowServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <limits>

using namespace qel;

namespace qel::viewer {

using namespace qel::data;
using namespace qel::taskpages;
using namespace qel::viewer;

namespace {

const QString QuestionPage = QStringLiteral("ques.htm");
const QString AnswersPage = QStringLiteral("ans.htm");

// A page file just written, for the check that it looks like text.
QByteArray readPage(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TaskDisplay::TaskDisplay(TaskDisplayParts parts, WindowServices& window, QString pageDirectory, QObject* parent)
    : QObject(parent),
      FParts(parts),
      FWindow(window),
      FPageDirectory(std::move(pageDirectory)),
      FAnswersOneByOne(new QAction(QCoreApplication::translate("TaskDisplay", "&Answers one by one"), this)) {
    FAnswersOneByOne->setCheckable(true);
    connect(FAnswersOneByOne, &QAction::toggled, this, [this] {
        if (!FShownTaskId.isNull()) FWindow.handle([this] { showCurrentTask(); });
    });
    FActions.add(FAnswersOneByOne, MenuGroup::ViewOptions);
    connect(FParts.tasks, &Table::cursorChanged, this, &TaskDisplay::scheduleTaskCheck);
}

void TaskDisplay::markSeen() {
    FTaskSeen = currentTaskMark();
}

TaskDisplay::TaskMark TaskDisplay::currentTaskMark() const {
    Table* tasks = FParts.tasks;
    if (!tasks->isActive() || tasks->currentRow() < 0) return TaskMark();
    return TaskMark{tasks->currentRow(), tasks->currentKey()};
}

void TaskDisplay::scheduleTaskCheck() {
    // Checked once control is back in the event loop: a navigator click shows
    // the task itself, and a row moved by a key press is shown on the key's
    // release, so neither is shown twice.
    if (FTaskCheckPending) return;
    FTaskCheckPending = true;
    QTimer::singleShot(0, this, &TaskDisplay::showTaskIfChanged);
}

void TaskDisplay::showTaskIfChanged() {
    FTaskCheckPending = false;
    if (!FParts.tasks->isActive() || (keyHeld && keyHeld()) || currentTaskMark() == FTaskSeen) return;
    FWindow.handle([this] { showCurrentTask(); });
}

void TaskDisplay::showCurrentTask() {
    Table& tasks = *FParts.tasks;
    Table& answers = *FParts.answers;
    BrowserPane& question = *FParts.question;
    BrowserPane& answersPane = *FParts.answersPane;
    // A page being written belongs to its task: leaving the task asks first.
    if (allowTask && !allowTask([&] {
            const bool task = tasks.currentRow() >= 0 && tasks.state() != Table::State::Insert;
            return task ? tasks.fieldByName(IdField).value() : QVariant();
        }))
        return;
    // Seen even when showing it fails: the error is shown once, not again at
    // every later check.
    FTaskSeen = currentTaskMark();
    FShownTaskId = QVariant();
    const Field id = tasks.fieldByName(IdField);
    if (tasks.currentRow() < 0 || tasks.state() == Table::State::Insert) {
        // No task, or a new one without an Id yet: no page and no answers.
        showRowNote(RowMark::None);
        showEmptyPage(QuestionPage, question);
        showEmptyPage(AnswersPage, answersPane);
        FParts.notice->checkPages({});
        return;
    }
    // Reading the Id finds out whether the task still exists.
    FShownTaskId = id.value();
    showRowNote(tasks.currentRowMark());
    if (tasks.currentRowMark() == RowMark::Deleted) {
        showEmptyPage(QuestionPage, question);
        showEmptyPage(AnswersPage, answersPane);
        FParts.notice->checkPages({});
        return;
    }
    if (id.isNull()) {
        // A stored task without an Id has no key and no answers: the question
        // pane says so through the export's error.
        showEmptyPage(AnswersPage, answersPane);
        FParts.notice->checkPages({});
        exportPage(tasks, QuestionPage, question, true);
        return;
    }
    exportPage(tasks, QuestionPage, question, true);
    answers.setFilterText(TaskIdField + QLatin1Char('=') + id.asText());
    answers.first();
    if (FAnswersOneByOne->isChecked()) {
        // ans.htm is written as always; the pane loads only the view it shows.
        const QStringList withoutKey = writePageFile(answers, AnswersPage, false);
        showAnswerBlocks();
        refuseRowsWithoutKey(answers, withoutKey);
    } else {
        exportPage(answers, AnswersPage, answersPane, false);
    }
    FParts.notice->checkPages(
        {readPage(pageFilePath(FPageDirectory, QuestionPage)), readPage(pageFilePath(FPageDirectory, AnswersPage))});
}

void TaskDisplay::showRowNote(RowMark mark) {
    QLabel& rowNote = *FParts.rowNote;
    QString note;
    if (mark == RowMark::Deleted)
        note = QCoreApplication::translate(
            "TaskDisplay",
            "This task was deleted by another user after the list was read: it has no pages. "
            "Refresh shows the tasks as they are now.");
    else if (mark == RowMark::Changed)
        note = QCoreApplication::translate(
            "TaskDisplay",
            "This task was changed by another user after the list was read: it is shown as it is "
            "now. Refresh reads all tasks afresh.");
    if (note == rowNote.toolTip() && rowNote.isHidden() == note.isEmpty()) return;
    rowNote.setToolTip(note);
    rowNote.setVisible(!note.isEmpty());
    emit rowNoteChanged();
}

void TaskDisplay::showAnswerBlocks() {
    // ans.htm stays as it is; this view is a page file beside it.
    Table& answers = *FParts.answers;
    const QString path = pageFilePath(FPageDirectory, answerblocks::PageName);
    PageFile file(path);
    const bool hasCaption = answers.fieldIndex(CaptionField) >= 0;
    const bool hasRight = answers.fieldIndex(IsRightField) >= 0;
    int number = 0;
    answers.first();
    decipherRows(answers, false, [&](const QByteArray& page, int count) {
        const QString caption = hasCaption ? answers.fieldByName(CaptionField).value().toString() : QString();
        const bool right = hasRight && answers.fieldByName(IsRightField).value().toInt() != 0;
        const QByteArray start = answerblocks::blockStart(++number, caption, right);
        const QByteArray end = answerblocks::blockEnd();
        file.write(start.constData(), start.size());
        file.write(page.constData(), count);
        file.write(end.constData(), end.size());
    });
    file.finish();
    FParts.answersPane->showFile(path);
}

void TaskDisplay::showEmptyPage(const QString& fileName, BrowserPane& pane) {
    const QString path = pageFilePath(FPageDirectory, fileName);
    PageFile(path).finish();
    pane.showFile(path);
}

void TaskDisplay::exportPage(Table& table, const QString& fileName, BrowserPane& pane, bool currentRowOnly) {
    const QStringList withoutKey = writePageFile(table, fileName, currentRowOnly);
    pane.showFile(pageFilePath(FPageDirectory, fileName));
    refuseRowsWithoutKey(table, withoutKey);
}

QStringList TaskDisplay::decipherRows(Table& table, bool currentRowOnly,
                                      const std::function<void(const QByteArray& page, int count)>& write) {
    QByteArray buffer;
    // Rows whose Id gives no key show no page; the message says why, once the
    // pane shows the others'.
    QStringList withoutKey;
    const auto decipherRow = [&] {
        const QVariant idValue = table.fieldByName(IdField).value();
        // A row deleted by others since the list was read has no page any more.
        if (table.currentRowMark() == RowMark::Deleted) return;
        const Field content = table.fieldByName(ContentField);
        const RowKeyId id = rowKeyId(idValue);
        int count = 0;
        // No task, or a new one not yet saved, has no page to show and nothing
        // to explain.
        const bool storedRow = table.currentRow() >= 0 && table.state() != Table::State::Insert;
        if (id.hasKey())
            decryptContent(content, buffer, *id.id, count);
        else if (storedRow)
            withoutKey << id.reason;
        write(buffer, count);
    };
    if (currentRowOnly) {
        decipherRow();
    } else {
        while (!table.eof()) {
            decipherRow();
            table.next();
        }
    }
    return withoutKey;
}

QStringList TaskDisplay::writePageFile(Table& table, const QString& fileName, bool currentRowOnly) {
    PageFile file(pageFilePath(FPageDirectory, fileName));
    const QStringList withoutKey = decipherRows(table, currentRowOnly, [&](const QByteArray& page, int count) {
        // Its content is not shown, but a task row must have it.
        if (currentRowOnly && !table.fieldByName(ImageField).isBlob())
            throw DataError(
                QCoreApplication::translate("TaskDisplay", "Field \"%1\" of table \"%2\" is not a blob field")
                    .arg(ImageField, table.name()));
        file.write(page.constData(), count);
    });
    file.finish();
    return withoutKey;
}

void TaskDisplay::refuseRowsWithoutKey(const Table& table, const QStringList& withoutKey) {
    if (!withoutKey.isEmpty())
        throw DataError(QCoreApplication::translate("TaskDisplay",
                                                    "No page shown for %1 of table \"%2\" (a page's key is made from a "
                                                    "whole-number Id): %3")
                            .arg(withoutKey.size() == 1
                                     ? QCoreApplication::translate("TaskDisplay", "a row")
                                     : QCoreApplication::translate("TaskDisplay", "%1 rows").arg(withoutKey.size()),
                                 table.name(),
                                 withoutKey.mid(0, 3).join(QStringLiteral("; ")) +
                                     (withoutKey.size() > 3 ? QStringLiteral("; ...") : QString())));
}

void TaskDisplay::decryptContent(const Field& field, QByteArray& buffer, int32_t id, int& count) {
    char key[qel::RowKeyLength];
    FParts.bank->rowKey(id, key);

    // The blob's bytes are shared with the table's copy, not copied again; the
    // reference is dropped on every way out.
    const QByteArray content = field.blobBytes();
    if (content.size() > std::numeric_limits<int>::max()) {
        WipeBytes(key, 0, sizeof key);
        throw DataError(QCoreApplication::translate("TaskDisplay", "Field \"%1\" of row %2 is too large to decipher")
                            .arg(field.name(), QString::number(id)));
    }
    buffer.resize(content.size());
    count = 0;
    if (!content.isEmpty()) {
        qel::decipherPage(*FParts.cipher, key, content.constData(), buffer.data(), uint32_t(content.size()));
        count = int(content.size());
    }
    WipeBytes(key, 0, sizeof key);
}

}  // namespace qel::viewer
