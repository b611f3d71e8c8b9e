#pragma once
// TForm1: the viewer's one window. Two grids (tasks, answers), the navigator on
// the tasks, two browser panes (question, answers), the data components and the
// cipher that deciphers every page. Creating it opens the database and both
// tables; closing it runs FormClose.
//
// Showing a task (a key released in the tasks grid, any navigator click, and
// any other change of the current task, such as a mouse click in the grid):
// the task's page goes to "ques.htm" in the left pane, the answers are narrowed
// to the task's and their pages go, one after another, to "ans.htm" in the
// right pane. A new task without an Id yet, or no task at all, gives empty
// pages. The page files lie in the page directory (the program's own).
//
// Every slot, timer and event handler that may reach the data layer runs
// through handle(): an exception becomes the error box, one at a time, and the
// window carries on. A task deleted by others since the list was read shows
// empty pages and a note above the grids. Closing or refreshing with an edit
// not yet posted asks first; deleting a task asks whether its answers go too;
// closing or showing another task while a page is being written with unsaved
// changes asks too.

#include "viewer/chrome/FormFrame.h"
#include "viewer/dataset/Connection.h"
#include "viewer/grids/Navigator.h"
#include "viewer/services/ActionCollection.h"
#include "viewer/services/WindowServices.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class TQEL_blowfish;
namespace qeltest {
class TForm1Probe;
}  // namespace qeltest
namespace qel::viewer {
class BrowserPane;
class DataGrid;
class FindBar;
class FormPlacement;
class NoticeBand;
class MainMenu;
class PageEditing;
class PaneProfile;
class SearchPanel;
class TaskDisplay;
class ViewerCommands;
class ViewMemory;
class WindowBank;
class WindowLayout;
}  // namespace qel::viewer
namespace qel::data {
class Field;
class Table;
class TableModel;
}  // namespace qel::data

struct FormSettings {
    QString databasePath;
    QString databasePassword;
    QString contentKeyPrefix;
    // Where the page files go (see PageDirectory.h) and, when that is not
    // beside the program, the window's note saying so.
    QString pageDirectory;
    QString pageDirectoryNote = {};
    // The settings file, which pages may never read (nor the database).
    QString settingsFile = {};
    // Where the prefix came from, for the notice on pages that do not look like text.
    QString prefixSource = {};
    // The file of the remembered zoom and column widths; empty: remember nothing.
    QString viewMemoryFile = {};
    // Tests only: the decorator the database is used through.
    qel::data::DatabaseWrapper wrapDatabase = {};
};

class TForm1 : public QWidget, private qel::viewer::WindowServices {
    Q_OBJECT
public:
    // Throws DataError when the database or a table or field it needs is missing.
    explicit TForm1(const FormSettings& settings, QWidget* parent = nullptr);
    ~TForm1() override;

    // The components, under the names they have on the form.
    qel::viewer::DataGrid* DBGrid1 = nullptr;
    qel::viewer::Navigator* DBNavigator2 = nullptr;
    qel::viewer::BrowserPane* WB1 = nullptr;
    qel::viewer::BrowserPane* WB2 = nullptr;
    qel::viewer::DataGrid* DBGrid2 = nullptr;
    qel::data::Connection* ADOConnection1 = nullptr;
    qel::data::Table* ADOTable2 = nullptr;  // "t_Tasks"
    qel::data::Table* ADOTable1 = nullptr;  // "t_Answers", filtered
    qel::data::TableModel* DataSource1 = nullptr;
    qel::data::TableModel* DataSource2 = nullptr;
    TQEL_blowfish* QEL_blowfish1 = nullptr;

    void FormClose();
    // Both show the current task; key, shift state and button are not used.
    void DBGrid1KeyUp(int key, Qt::KeyboardModifiers shift);
    void DBNavigator2Click(qel::viewer::NavigateButton button);
    // Writes the deciphered page of the current row (currentRowOnly) or of every
    // row from the current one to the end into the page file, then shows it in
    // the pane. A file that cannot be written throws, and the pane stays as it was.
    void ExportPage(qel::data::Table& table, const QString& fileName, qel::viewer::BrowserPane& pane,
                    bool currentRowOnly);
    // Deciphers the row's content field into buffer (replacing its content) with
    // the key made from ContentKeyPrefix and the row's id; count receives the
    // number of page bytes. Empty or null content gives 0 bytes and leaves the
    // cipher untouched.
    void DecryptContent(const qel::data::Field& field, QByteArray& buffer, int32_t id, int& count);

    // Before this window's bank is left for another (what: "open another
    // database", "close the window"): asks about an edit not posted and a page
    // not saved; false: stay.
    bool mayLeaveBank(const char* what);
    // The window's place, size and splitters written to the view file.
    void rememberView();
    // The bank shown goes first in File > Open recent.
    void rememberBank();
    // As opened (a URI may carry a password: never shown as it is).
    QString databaseLocation() const;
    QString pageDirectory() const { return FPageDirectory; }
    void setPageDirectory(const QString& directory);
    // The window's error box; tests catch the messages instead.
    void setErrorReporter(std::function<void(const QString&)> report) { FReportError = std::move(report); }

signals:
    // File > Open or Open recent chose a bank; whoever holds the window opens it.
    void openRequested(const QString& location);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Tests reach the window's parts through it (tests/support/window).
    friend class qeltest::TForm1Probe;
    static constexpr int SearchPanelWidth = 420;

    // WindowServices, for the features.
    QWidget* windowWidget() override { return this; }
    bool goToTask(int32_t id) override;
    QString shownTaskName() const override;
    bool handle(const std::function<void()>& handler) override;
    bool settleRowEdits(const char* what) override;
    void showTaskAfresh() override;
    void returnFocus() override;

    void createComponents(const FormSettings& settings);
    void placeComponents();
    // What a screen reader says for the grids and the panes.
    void nameForAssistiveTools();
    void placeNoticeBand();
    void createFeatures(const FormSettings& settings);
    void createSearchPanel();
    // Edit > Undo, Redo (Ctrl+Z, Ctrl+Shift+Z) over the bank's EditHistory.
    qel::viewer::ActionCollection createUndoActions();
    int menuBarHeight() const;
    void openDatabase(const FormSettings& settings);
    // server: a database on a server rather than a file.
    void showReadOnlyHint(bool readOnly, bool server);
    void teardown();
    void reportError(const QString& message);

    // Shown beside the navigator when the database cannot be changed.
    QLabel* FReadOnlyHint = nullptr;
    // Above the grids: the row note, the prefix notice, the page-directory note.
    qel::viewer::NoticeBand* FNotices = nullptr;
    // Find in the pages (Ctrl+F), beside the navigator.
    qel::viewer::FindBar* FFindBar = nullptr;
    std::unique_ptr<qel::viewer::WindowBank> FBank;
    qel::viewer::TaskDisplay* FDisplay = nullptr;
    // Find, go to, zoom, print, save, the panes' menu.
    qel::viewer::ViewerCommands* FCommands = nullptr;
    // Writing the pages (Ctrl+E, Ctrl+Shift+E; PageEditing.h).
    qel::viewer::PageEditing* FEditing = nullptr;
    qel::viewer::ViewMemory* FMemory = nullptr;
    // Where the controls sit, and the splitters between them.
    qel::viewer::WindowLayout* FLayout = nullptr;
    // The navigator's commands with their keys (NavigatorKeys.h), in its order.
    QList<QAction*> FNavigatorActions;
    qel::viewer::MainMenu* FMenu = nullptr;
    // Find in all tasks (Ctrl+Shift+F, Go menu): the search panel beside the
    // form's area; the window grows by its width while it is open.
    qel::viewer::SearchPanel* FSearch = nullptr;

    // The controls sit on its canvas, which scrolls when the window had to be
    // made smaller than the form to fit on the screen (FormFrame.h).
    qel::viewer::FormFrame FFrame;
    qel::viewer::FormPlacement* FPlacement = nullptr;
    qel::viewer::PaneProfile* FPaneProfile = nullptr;
    QString FPageDirectory;
    std::function<void(const QString&)> FReportError;
    // An error box is open: what fails meanwhile (its event loop runs the
    // window's timers) belongs to the action it reports.
    bool FErrorShown = false;
};
