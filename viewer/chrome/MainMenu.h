#pragma once
// MainMenu: the window's menu bar, so that every command is found by looking,
// each with its keys.
//   File  Open database... (Ctrl+O), Open recent, Save task pages, Print, Quit (Ctrl+Q)
//   Edit  the navigator's editing commands, the page editor's, Preferences (Ctrl+Comma)
//   View  zoom, the answers' view
//   Go    the navigator's moves, go to a task, find, refresh
//   Help  the user guide (F1, at the section for the focus), the keys, about
// Each feature publishes its actions with their groups (ActionCollection); the
// bar lays them out. Opening is a signal: whoever holds the window opens the bank.

#include "viewer/services/ActionCollection.h"

#include <QMenuBar>

#include <functional>

namespace qel::viewer {

class UserGuide;
class ViewMemory;
class WindowServices;

class MainMenu : public QMenuBar {
    Q_OBJECT
public:
    // features: the actions of each, in the order given within a group.
    MainMenu(WindowServices& window, ViewMemory* memory, const QList<const ActionCollection*>& features,
             QWidget* parent);

    QMenu* fileMenu() const { return FFile; }
    QMenu* editMenu() const { return FEdit; }
    QMenu* viewMenu() const { return FView; }
    QMenu* goMenu() const { return FGo; }
    QMenu* recentMenu() const { return FRecent; }
    QAction* openAction() const { return FOpen; }
    QAction* quitAction() const { return FQuit; }
    QAction* guideAction() const { return FGuideAction; }
    QAction* preferencesAction() const { return FPreferences; }
    // The guide's window once F1 or Help > User guide showed it.
    UserGuide* userGuide() const { return FGuide; }

    // A feature that comes after the window was made (the bank's keys, which
    // the session keeps) publishes its actions here; the menus are laid out again.
    void publish(const ActionCollection& feature);

    // Every action of the menus with its keys, as Help > Keys lists them.
    QString keysText() const;

    // The dialog's hook; tests answer it instead (empty: cancelled).
    std::function<QString()> askLocation;
    // The bank shown, named in the About box.
    QString bankName;
    // Where each bank's keys are kept, in words, for Help > About.
    QString keyStore;

signals:
    // Open or Open recent chose a bank.
    void openRequested(const QString& location);
    // Edit > Preferences: whoever holds the settings' parts shows the dialog.
    void preferencesRequested();

private:
    void layOut();
    QMenu* menuFor(MenuName name) const;
    void fillRecent();
    void showKeys();
    void showAbout();
    void showGuide();

    WindowServices& FWindow;
    ViewMemory* FMemory;
    // The bar's own actions and every feature's, laid out by group.
    ActionCollection FCollection;
    QMenu* FFile;
    QMenu* FEdit;
    QMenu* FView;
    QMenu* FGo;
    QAction* FGuideAction = nullptr;
    QAction* FPreferences = nullptr;
    UserGuide* FGuide = nullptr;
    QMenu* FHelp;
    QMenu* FRecent;
    // The location last asked for: this window's bank did not change, so it did not open.
    QString FAsked;
    QAction* FOpen;
    QAction* FQuit;
};

}  // namespace qel::viewer
