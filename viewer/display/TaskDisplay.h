#pragma once
// TaskDisplay: showing the current task. Its question page goes to "ques.htm"
// in the question pane; the answers are narrowed to the task's and their pages
// go, one after another, to "ans.htm" in the answers pane (or, with View >
// Answers one by one, each in a block of its own). A new task without an Id
// yet, or no task at all, gives empty pages; a task deleted by others shows
// empty pages and a note. It watches the current task and shows it once when
// it changes (a change is told apart by the row's key, without reading it).

#include "data/RowStore.h"
#include "viewer/services/ActionCollection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class TQEL_blowfish;
namespace qel::data {
enum class RowMark;
class Field;
class Table;
}  // namespace qel::data

namespace qel::viewer {

class BrowserPane;
class KeyPrefixNotice;
class WindowBank;
class WindowServices;

struct TaskDisplayParts {
    qel::data::Table* tasks = nullptr;
    qel::data::Table* answers = nullptr;
    BrowserPane* question = nullptr;
    BrowserPane* answersPane = nullptr;
    KeyPrefixNotice* notice = nullptr;
    // In the band above the grids when the task was deleted or changed by others.
    QLabel* rowNote = nullptr;
    TQEL_blowfish* cipher = nullptr;
    const WindowBank* bank = nullptr;
};

class TaskDisplay : public QObject {
    Q_OBJECT
public:
    TaskDisplay(TaskDisplayParts parts, WindowServices& window, QString pageDirectory, QObject* parent = nullptr);

    void setPageDirectory(const QString& directory) { FPageDirectory = directory; }
    // View > Answers one by one (AnswerBlocks.h); off at first.
    QAction* answersOneByOne() const { return FAnswersOneByOne; }
    const ActionCollection& actions() const { return FActions; }

    // The task current now counts as seen (at opening: it is not shown until selected).
    void markSeen();
    void showCurrentTask();
    // The shown task's Id, null while none is known.
    QVariant shownTaskId() const { return FShownTaskId; }

    // Before another task is shown, given how to read its Id (null for none),
    // read only when asked; false: stay.
    std::function<bool(const std::function<QVariant()>& taskId)> allowTask;
    // Whether a key is held in the tasks grid (its release shows the task).
    std::function<bool()> keyHeld;

    // TForm1::ExportPage's and DecryptContent's bodies.
    void exportPage(qel::data::Table& table, const QString& fileName, BrowserPane& pane, bool currentRowOnly);
    void decryptContent(const qel::data::Field& field, QByteArray& buffer, int32_t id, int& count);

signals:
    // The row note was shown, changed or hidden: the notice band is placed again.
    void rowNoteChanged();

public slots:
    // The current task changed somehow: checked once control is back in the event loop.
    void scheduleTaskCheck();

private:
    // The current task, as far as telling one task from another goes.
    struct TaskMark {
        int row = -1;
        std::optional<qel::data::RowKey> key;
        bool operator==(const TaskMark& other) const { return row == other.row && key == other.key; }
    };
    TaskMark currentTaskMark() const;
    void showTaskIfChanged();
    void showEmptyPage(const QString& fileName, BrowserPane& pane);
    void showAnswerBlocks();
    void showRowNote(qel::data::RowMark mark);
    // Deciphers the current row (currentRowOnly) or each from the current one
    // to the end, skipping rows others deleted, and hands each page to
    // `write`; returns why stored rows had no key.
    QStringList decipherRows(qel::data::Table& table, bool currentRowOnly,
                             const std::function<void(const QByteArray& page, int count)>& write);
    // ExportPage's two halves: the page file written (returns why rows had no
    // key), and the error naming those rows after the pane shows the rest.
    QStringList writePageFile(qel::data::Table& table, const QString& fileName, bool currentRowOnly);
    static void refuseRowsWithoutKey(const qel::data::Table& table, const QStringList& withoutKey);

    TaskDisplayParts FParts;
    WindowServices& FWindow;
    QString FPageDirectory;
    QAction* FAnswersOneByOne;
    ActionCollection FActions;
    TaskMark FTaskSeen;
    QVariant FShownTaskId;
    bool FTaskCheckPending = false;
};

}  // namespace qel::viewer
