#pragma once
// The window's questions before it would lose or delete what the user has:
// an edit not yet posted (before closing or refreshing), and a task's answers
// (before deleting the task). Message boxes; the window holds them as hooks so
// that tests can answer.

class QWidget;

namespace qel::viewer {

enum class UnpostedEditChoice { Post, Discard, GoBack };
enum class TaskDeletionChoice { TaskAndAnswers, TaskOnly, Cancel };

// `what`: what the window is about to do, e.g. "close the window".
UnpostedEditChoice askAboutUnpostedEdit(QWidget* window, const char* what);
TaskDeletionChoice askAboutTaskDeletion(QWidget* window);

}  // namespace qel::viewer
