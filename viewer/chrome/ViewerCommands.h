#pragma once
// ViewerCommands: what the window offers beyond the form, with its shortcuts:
// find in the pages (Ctrl+F), go to a task by its Id (Ctrl+G), zoom of the
// panes (Ctrl+plus, Ctrl+minus, Ctrl+0; remembered), print or save as PDF the
// shown pages (Ctrl+P), save the shown task's two pages to a folder (Ctrl+S),
// and the panes' context menu, which offers only these and copying.
//
// The dialogs are hooks, so that tests can answer them.

#include "viewer/services/ActionCollection.h"

#include <QObject>

#include <QHash>
#include <QKeySequence>
#include <QList>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPageLayout;
class QPrinter;
class QWebEngineView;

namespace qel::viewer {

class BrowserPane;
class FindBar;
class ViewMemory;
class WindowServices;

struct ViewerCommandsParts {
    BrowserPane* question = nullptr;
    BrowserPane* answers = nullptr;
    FindBar* find = nullptr;
    ViewMemory* memory = nullptr;
};

enum class ViewerCommand { Find, GoTo, ZoomIn, ZoomOut, ZoomReset, Print, Save };

class ViewerCommands : public QObject {
    Q_OBJECT
public:
    ViewerCommands(WindowServices& window, ViewerCommandsParts parts, QObject* parent = nullptr);

    // The zoom steps; the factor is one of them.
    static const QList<double>& zoomLevels();
    double zoom() const { return FZoom; }
    void zoomIn();
    void zoomOut();
    void zoomReset();

    void openFind();
    void goToTask();
    // Asks for a printer (or a PDF file) and prints both pages, the question's
    // first, as one document.
    void print();
    // Without a dialog: both pages into one PDF file; printed(ok, message) tells the end.
    void printToPdf(const QString& file);
    // Asks for a folder and saves the two page files there.
    void savePages();
    // Without a dialog; returns false (after telling the user why) on failure.
    bool savePagesTo(const QString& folder);

    // The window's action for a command, with its keys (for the menu bar).
    QAction* action(ViewerCommand command) const { return FActions.value(command); }
    // Save and print (File), zoom (View), go to and find (Go).
    const ActionCollection& actions() const { return FMenuActions; }

    // The context menu of a pane, built afresh each time.
    QMenu* paneMenu(BrowserPane* pane);
    // Actions of others, at the end of the panes' menu.
    void addPaneActions(const QList<QAction*>& actions) { FPaneActions += actions; }

    // Hooks for the dialogs.
    std::function<std::optional<int32_t>()> askTaskId;
    std::function<QString()> askFolder;
    std::function<bool(const QStringList& existing)> confirmReplace;
    std::function<bool(QPrinter&)> askPrinter;
    std::function<void(const QString&)> tell;

signals:
    void printed(bool ok, const QString& message);

private:
    QAction* addAction(const QString& text, const QList<QKeySequence>& keys, void (ViewerCommands::*slot)());
    void setZoom(double factor);
    bool pagesShown();
    void printPages(std::function<void(QWebEngineView*)> start, const std::function<void()>& cleanup);

    WindowServices& FWindow;
    ViewerCommandsParts FParts;
    ActionCollection FMenuActions;
    QList<QAction*> FPaneActions;
    QHash<ViewerCommand, QAction*> FActions;
    double FZoom = 1.0;
};

}  // namespace qel::viewer
