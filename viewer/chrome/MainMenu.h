#pragma once
// MainMenu: the window's menu bar, so that every command is found by looking,
// each with its keys.
//   File  Open database... (Ctrl+O), Open recent, Save task pages, Print, Quit (Ctrl+Q)
//   Edit  the navigator's editing commands; a place for the page editor's actions
//   View  zoom, the answers' view
//   Go    the navigator's moves, go to a task, find, refresh
//   Help  the keys, about
// Opening is the window's signal: whoever holds the window opens the bank.

#include <QMenuBar>

#include <functional>

class QAction;
class ViewerCommands;
class ViewMemory;

struct MainMenuTargets {
    QWidget* window = nullptr;
    ViewerCommands* commands = nullptr;
    // The navigator's actions, in its order (NavigatorKeys.h).
    QList<QAction*> navigator;
    ViewMemory* memory = nullptr;
    // Checkable choices of the View menu.
    QList<QAction*> viewOptions;
    // A location chosen in Open or Open recent.
    std::function<void(const QString& location)> open;
};

class MainMenu : public QMenuBar {
    Q_OBJECT
public:
    MainMenu(MainMenuTargets targets, QWidget* parent);

    QMenu* fileMenu() const { return FFile; }
    QMenu* editMenu() const { return FEdit; }
    QMenu* viewMenu() const { return FView; }
    QMenu* goMenu() const { return FGo; }
    QMenu* recentMenu() const { return FRecent; }
    QAction* openAction() const { return FOpen; }
    QAction* quitAction() const { return FQuit; }

    // The page editor's actions ("Edit question page", Ctrl+E; "Edit answer
    // page", Ctrl+Shift+E) go here, in the Edit menu after the task's commands.
    void addPageEditActions(const QList<QAction*>& actions);

    // Every action of the menus with its keys, as Help > Keys lists them.
    QString keysText() const;

    // The dialog's hook; tests answer it instead (empty: cancelled).
    std::function<QString()> askLocation;

private:
    void fillRecent();
    void showKeys();
    void showAbout();

    MainMenuTargets FTargets;
    QMenu* FFile;
    QMenu* FEdit;
    QMenu* FView;
    QMenu* FGo;
    QMenu* FHelp;
    QMenu* FRecent;
    QAction* FOpen;
    QAction* FQuit;
    QAction* FPageEditPlace;
};
