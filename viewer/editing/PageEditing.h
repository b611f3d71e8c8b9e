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
#include "viewer/services/ActionCollection.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <string>

class QAction;

namespace qel::viewer {

class PaneProfile;
class WindowBank;
class WindowServices;

enum class PageConflictChoice { ReloadTheirs, Overwrite, GoBack };

class PageEditing : public QObject {
    Q_OBJECT
public:
    // settingsFile: its PageEncoding names the code page of pages that neither
    // declare one nor are valid UTF-8 (else windows-1252, as browsers read them).
    PageEditing(WindowServices& window, WindowBank& bank, PaneProfile& profile, QString settingsFile,
                QObject* parent = nullptr);
    ~PageEditing() override;

    QAction* editQuestionAction() const { return FEditQuestion; }
    QAction* editAnswerAction() const { return FEditAnswer; }
    QList<QAction*> actions() const { return {FEditQuestion, FEditAnswer}; }
    // Both in the Edit menu, after the tasks' commands.
    const ActionCollection& menuActions() const { return FMenuActions; }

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
    void openEditor(qel::PageTable table);
    bool save();
    bool reloadTheirs();
    WindowServices& FWindow;
    WindowBank& FBank;
    PaneProfile& FProfile;
    QString FSettingsFile;
    ActionCollection FMenuActions;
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

}  // namespace qel::viewer
