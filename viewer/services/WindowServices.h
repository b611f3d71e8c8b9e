#pragma once
// WindowServices: what a feature of the window gets from it, and nothing more.
// The form implements it; features hold a reference, never the form.

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace qel::viewer {

class WindowServices {
public:
    virtual ~WindowServices() = default;
    // The window itself: the parent of dialogs, the owner of shortcuts.
    virtual QWidget* windowWidget() = 0;
    // Makes the task with this Id current (and shows it); false when there is none.
    virtual bool goToTask(int32_t id) = 0;
    // The shown task's name for saved files ("task-7", or "task" while none is shown).
    virtual QString shownTaskName() const = 0;
    // The window's error boundary: runs the action, an exception becomes the
    // error box. Returns whether it ran through.
    virtual bool handle(const std::function<void()>& action) = 0;
    // Before what would post or drop an edit in the grids the user has not
    // posted (what: "save the page"): asks, then posts or discards; false: go back.
    virtual bool settleRowEdits(const char* what) = 0;
    // The tasks read again and the current one shown afresh.
    virtual void showTaskAfresh() = 0;
    // A feature's dialog closed: the keys go back to the tasks grid.
    virtual void returnFocus() = 0;
};

}  // namespace qel::viewer
