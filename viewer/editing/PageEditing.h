#pragma once
// PageEditing: writing pages from the window. Its two actions, "Edit question
// page" (Ctrl+E) and "Edit answer page" (Ctrl+Shift+E), open a PageEditor on
// the current task's page or the current answer's; saving goes through
// putPage (pagewrite/), as `qel put` does: enciphered under the window's
// prefix with the row's Id, in one transaction, read back before the commit,
// and refused when another user changed the page since it was opened (the
// user then chooses: their page, with the user's text kept in a second tab,
// or overwrite). A bank the window cannot write opens the editor read-only,
// saying why.
//
// The window asks it before it closes or shows another task (settle,
// allowTask). The dialogs are hooks, so that tests can answer them.

#include "encodings/PageEncoding.h"
#include "pagewrite/PageRows.h"
#include "viewer/editing/PageEditor.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <string>

class PaneProfile;
class QAction;
namespace qel::data {
class Connection;
class Table;
}  // namespace qel::data

struct PageEditingTargets {
    QWidget* window = nullptr;
    PaneProfile* profile = nullptr;
    qel::data::Connection* connection = nullptr;
    qel::data::Table* tasks = nullptr;
    qel::data::Table* answers = nullptr;
    // The window's content key prefix (never shown, never copied beyond the cipher).
    const std::string* contentKeyPrefix = nullptr;
    // Its PageEncoding names the code page of pages that neither declare one
    // nor are valid UTF-8 (else windows-1252, as browsers read them).
    QString settingsFile;
    // The window's question about edits in the grids not yet posted; false: go back.
    std::function<bool(const char* what)> settleRowEdits;
    // Shows the current task afresh, its rows read again.
    std::function<void()> showSaved;
    std::function<bool(int32_t)> goToTask;
    // The window's error boundary: runs the action, an exception becomes the error box.
    std::function<bool(const std::function<void()>&)> handle;
};

enum class PageConflictChoice { ReloadTheirs, Overwrite, GoBack };

class PageEditing : public QObject {
    Q_OBJECT
public:
    PageEditing(PageEditingTargets targets, QObject* parent = nullptr);
    ~PageEditing() override;

    QAction* editQuestionAction() const { return FEditQuestion; }
    QAction* editAnswerAction() const { return FEditAnswer; }
    QList<QAction*> actions() const { return {FEditQuestion, FEditAnswer}; }

    void editQuestion();
    void editAnswer();
    // The open editor, if any.
    PageEditor* editor() const { return FEditor; }

    // Before the window does `what` ("close the window"): asks about unsaved
    // changes and closes the editor; false: stay.
    bool settle(const char* what);
    // Before the window shows another task (Id, or null for none): an editor
    // on another task's page closes, asking first when it has unsaved
    // changes; false when the user goes back to it (the window is then moved
    // back to its task).
    bool allowTask(const QVariant& taskId);

    // Hooks for the dialogs.
    std::function<PageConflictChoice(const QString& message)> askConflict;
    std::function<void(const QString& message)> tell;

    // The code page of pages that declare none and are not UTF-8 (the
    // settings file's PageEncoding, as qel's); throws SettingsError for one
    // not known.
    Encoding fallbackEncoding() const;

private:
    void edit(qel::PageTable table);
    void openEditor(qel::PageTable table, qel::data::Table& rows);
    bool save();
    bool reloadTheirs();
    PageEditingTargets FTargets;
    QAction* FEditQuestion;
    QAction* FEditAnswer;
    QPointer<PageEditor> FEditor;
    // The row edited.
    qel::PageTable FTable = qel::PageTable::Tasks;
    int32_t FId = 0;
    int32_t FTaskId = 0;
    // Its content as stored when read, for the check that nobody changed it.
    QByteArray FStoredAsRead;
    Encoding FFallback = Encoding::Windows1252;
    // The window is being moved back to the edited task.
    bool FGoingBack = false;
};
