/*
 * Binds keyboard shortcuts to the navigator by way of its own buttons. One static table pairs each
 * button with a text and its keys; createNavigatorActions turns the table into actions that click
 * those buttons, and navigatorMenuActions sorts the same actions into menu groups. Table, action
 * list and NavigateButton share one order, which the menu step relies on when it uses the enum
 * value as an index. An application-wide event filter lets text fields claim some of the keys
 * before the shortcuts see them.
 */
#include "viewer/grids/NavigatorKeys.h"

#include "viewer/grids/DataGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

namespace qel::viewer {

// Keep the entries in the order of NavigateButton: Edit is 6, so its action must be the seventh.
// The texts are translated on the first call and stay as they are, even if the language changes
// later.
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

namespace {

// A text field of the form keeps the navigator's keys it uses itself: they
// reach the field instead of moving the tasks.
class TextFieldKeys : public QObject {
public:
    // Being a child of the window, the filter goes away with it.
    explicit TextFieldKeys(QWidget* window) : QObject(window), FWindow(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends ShortcutOverride to the focused widget before it tries the shortcuts; if the
        // event is accepted, the key arrives as an ordinary key press instead.
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != FWindow) return false;
        if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget) &&
            !qobject_cast<QTextEdit*>(widget))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed = key->keyCombination();
        // The match is exact, modifiers included. Ctrl+PgUp and Ctrl+PgDn are not listed, so this
        // filter does not claim them for a field.
        for (const QKeyCombination used :
             {QKeyCombination(Qt::CTRL, Qt::Key_Home), QKeyCombination(Qt::CTRL, Qt::Key_End),
              QKeyCombination(Qt::CTRL, Qt::Key_Delete)})
            if (pressed == used) event->accept();
        // Accepting only marks the event; it must still travel on to the field, so it is not
        // filtered out.
        return false;
    }

private:
    QWidget* FWindow;
};

}  // namespace

// Call once per window: a second set of actions would make the same keys ambiguous, and Qt then
// triggers neither. The grid is captured as a plain pointer and must live as long as the navigator
// can be clicked.
QList<QAction*> createNavigatorActions(Navigator* navigator, DataGrid* grid, QWidget* window) {
    new TextFieldKeys(window);
    QList<QAction*> actions;
    for (const NavigatorKey& key : navigatorKeys()) {
        auto* action = new QAction(key.text, window);
        action->setShortcuts(key.keys);
        const NavigateButton button = key.button;
        QObject::connect(action, &QAction::triggered, navigator, [navigator, grid, button] {
            // What is typed in an open cell editor belongs to the post; Esc drops it.
            if (button == NavigateButton::Post) grid->commitOpenEditor();
            if (button == NavigateButton::Cancel) grid->cancelOpenEditor();
            // The click comes last, so the cell editor is already closed or committed when the
            // button acts.
            navigator->button(button)->click();
        });
        if (button != NavigateButton::Cancel) {
            // Anywhere in the form; a text field that uses the key itself keeps it.
            action->setShortcutContext(Qt::WindowShortcut);
            // Having the window as parent does not activate a shortcut; the action must also be
            // added to a widget.
            window->addAction(action);
        } else {
            // Esc also closes the find bar and the search panel: only here is it the navigator's.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The context is measured from the widgets that hold the action, so it is added to
            // both.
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
        // Refresh (9) is tested first, or it would fall through to EditTask. First to Last (0 to
        // 3) lie below Insert (4) and become moves; Insert to Cancel (4 to 8) remain for editing.
        const MenuGroup group = button == NavigateButton::Refresh ? MenuGroup::GoRefresh
                                : button < NavigateButton::Insert ? MenuGroup::GoMove
                                                                  : MenuGroup::EditTask;
        collection.add(actions.value(int(button)), group);
    }
    return collection;
}

}  // namespace qel::viewer
