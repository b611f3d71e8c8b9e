#pragma once
// NavigatorKeys: a key for each of the navigator's ten commands, active
// wherever the focus is in the form (a text field that uses the same key keeps
// it), Esc only in the tasks grid (or its cell editor) and the navigator. Each
// action clicks its button, so a command the navigator cannot do now (a
// read-only table, no row) does nothing.
//   Ctrl+Home, Ctrl+PgUp, Ctrl+PgDn, Ctrl+End  first, prior, next, last
//   Insert, Ctrl+Delete, Ctrl+F2               insert, delete, edit
//   Ctrl+Enter, Esc, F5                        post, cancel, refresh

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
