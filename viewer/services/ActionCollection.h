#pragma once
// ActionCollection: the actions a feature of the window offers, each with the
// place it has in the menu bar. A feature publishes its collection; the menu
// bar (chrome/MainMenu) lays every collection out, group after group, a
// separator between groups, in the order the actions were published.

#include <QList>

class QAction;

namespace qel::viewer {

// The groups in the order the menu bar shows them; each belongs to one menu.
enum class MenuGroup {
    FileOpen,  // open a bank, the recent ones
    FileTask,  // save, print the shown task
    FileKeys,  // the bank's kept keys
    FileQuit,
    EditUndo,  // undo, redo
    EditTask,  // the tasks' and the pages' editing commands
    EditPreferences,
    ViewZoom,
    ViewOptions,
    GoMove,  // first, prior, next, last
    GoFind,  // go to a task, find in the pages, find in all tasks
    GoRefresh,
};

enum class MenuName { File, Edit, View, Go };

MenuName menuOf(MenuGroup group);

class ActionCollection {
public:
    struct Entry {
        QAction* action;
        MenuGroup group;
    };

    void add(QAction* action, MenuGroup group) { FEntries.append({action, group}); }
    void add(const ActionCollection& other) { FEntries += other.FEntries; }
    const QList<Entry>& entries() const { return FEntries; }
    // The actions of one group, in the order they were published.
    QList<QAction*> actions(MenuGroup group) const;

private:
    QList<Entry> FEntries;
};

}  // namespace qel::viewer
