/*
 * Ties the groups of menu actions to their menus, and picks one group's actions out of a
 * collection by a scan that keeps the order they were added in.
 */
#include "viewer/services/ActionCollection.h"

namespace qel::viewer {

MenuName menuOf(MenuGroup group) {
    switch (group) {
        case MenuGroup::FileOpen:
        case MenuGroup::FileTask:
        case MenuGroup::FileKeys:
        case MenuGroup::FileQuit:
            return MenuName::File;
        case MenuGroup::EditUndo:
        case MenuGroup::EditTask:
        case MenuGroup::EditPreferences:
            return MenuName::Edit;
        case MenuGroup::ViewZoom:
        case MenuGroup::ViewOptions:
            return MenuName::View;
        // The Go groups leave the switch for the return below it, so every path through the
        // function ends in a value.
        case MenuGroup::GoMove:
        case MenuGroup::GoFind:
        case MenuGroup::GoRefresh:
            break;
    }
    return MenuName::Go;
}

QList<QAction*> ActionCollection::actions(MenuGroup group) const {
    QList<QAction*> found;
    for (const Entry& entry : FEntries)
        if (entry.group == group) found << entry.action;
    return found;
}

}  // namespace qel::viewer
