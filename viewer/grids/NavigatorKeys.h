#pragma once
// NavigatorKeys: a key for each of the navigator's ten commands, active while
// the tasks grid (or its cell editor) or the navigator has the focus, so that
// a pane keeps its own keys. Each action clicks its button, so a command the
// navigator cannot do now (a read-only table, no row) does nothing.
//   Ctrl+Home, Ctrl+PgUp, Ctrl+PgDn, Ctrl+End  first, prior, next, last
//   Insert, Ctrl+Delete, Ctrl+F2               insert, delete, edit
//   Ctrl+Enter, Esc, F5                        post, cancel, refresh
// F5 works from anywhere in the window.

#include "viewer/grids/Navigator.h"
#include "viewer/services/ActionCollection.h"

#include <QKeySequence>
#include <QList>

class QAction;

namespace qel::viewer {

class DataGrid;

struct NavigatorKey {
    NavigateButton button;
    QString text;
    QList<QKeySequence> keys;
};

// In the navigator's order.
const QList<NavigatorKey>& navigatorKeys();

// The actions, in the same order; owned by `window`.
QList<QAction*> createNavigatorActions(Navigator* navigator, DataGrid* grid, QWidget* window);

// Those actions in the menu bar: the moves and refresh in Go, the editing commands in Edit.
ActionCollection navigatorMenuActions(const QList<QAction*>& actions);

}  // namespace qel::viewer
