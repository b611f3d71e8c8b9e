#include "viewer/grids/NavigatorKeys.h"

#include "viewer/grids/DataGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>

namespace qel::viewer {

const QList<NavigatorKey>& navigatorKeys() {
    // Made once, after the translators are installed (the window is built after them).
    static const QList<NavigatorKey> keys{
        {NavigateButton::First,
         QCoreApplication::translate("NavigatorKeys", "First task"),
         {QKeySequence(Qt::CTRL | Qt::Key_Home)}},
        {NavigateButton::Prior,
         QCoreApplication::translate("NavigatorKeys", "Previous task"),
         {QKeySequence(Qt::CTRL | Qt::Key_PageUp)}},
        {NavigateButton::Next,
         QCoreApplication::translate("NavigatorKeys", "Next task"),
         {QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
        {NavigateButton::Last,
         QCoreApplication::translate("NavigatorKeys", "Last task"),
         {QKeySequence(Qt::CTRL | Qt::Key_End)}},
        {NavigateButton::Insert,
         QCoreApplication::translate("NavigatorKeys", "Insert task"),
         {QKeySequence(Qt::Key_Insert)}},
        {NavigateButton::Delete,
         QCoreApplication::translate("NavigatorKeys", "Delete task..."),
         {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
        {NavigateButton::Edit,
         QCoreApplication::translate("NavigatorKeys", "Edit task"),
         {QKeySequence(Qt::CTRL | Qt::Key_F2)}},
        {NavigateButton::Post,
         QCoreApplication::translate("NavigatorKeys", "Post edit"),
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}},
        {NavigateButton::Cancel,
         QCoreApplication::translate("NavigatorKeys", "Cancel edit"),
         {QKeySequence(Qt::Key_Escape)}},
        {NavigateButton::Refresh, QCoreApplication::translate("NavigatorKeys", "Refresh"), {QKeySequence(Qt::Key_F5)}},
    };
    return keys;
}

QList<QAction*> createNavigatorActions(Navigator* navigator, DataGrid* grid, QWidget* window) {
    QList<QAction*> actions;
    for (const NavigatorKey& key : navigatorKeys()) {
        auto* action = new QAction(key.text, window);
        action->setShortcuts(key.keys);
        const NavigateButton button = key.button;
        QObject::connect(action, &QAction::triggered, navigator, [navigator, grid, button] {
            // What is typed in an open cell editor belongs to the post; Esc drops it.
            if (button == NavigateButton::Post) grid->commitOpenEditor();
            if (button == NavigateButton::Cancel) grid->cancelOpenEditor();
            navigator->button(button)->click();
        });
        if (button == NavigateButton::Refresh) {
            action->setShortcutContext(Qt::WindowShortcut);
            window->addAction(action);
        } else {
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            grid->addAction(action);
            navigator->addAction(action);
        }
        actions << action;
    }
    return actions;
}

ActionCollection navigatorMenuActions(const QList<QAction*>& actions) {
    ActionCollection collection;
    for (const NavigatorKey& key : navigatorKeys()) {
        const NavigateButton button = key.button;
        const MenuGroup group = button == NavigateButton::Refresh ? MenuGroup::GoRefresh
                                : button < NavigateButton::Insert ? MenuGroup::GoMove
                                                                  : MenuGroup::EditTask;
        collection.add(actions.value(int(button)), group);
    }
    return collection;
}

}  // namespace qel::viewer
