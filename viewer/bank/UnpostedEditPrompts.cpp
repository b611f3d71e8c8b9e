/*
 * Asks the user two three-way questions in a message box and turns the index of the chosen button
 * into an enum value. The order of each button list and the index tests after it belong together:
 * moving a button changes what its index means.
 */
#include "viewer/bank/UnpostedEditPrompts.h"

#include <QCoreApplication>

#include "viewer/panes/PlainMessageBox.h"

namespace qel::viewer {

UnpostedEditChoice askAboutUnpostedEdit(QWidget* window, const char* what) {
    // `what` is looked up in the LeavingPrompt context, so a new phrase needs its translation
    // there. The window gives the box its title and must not be null.
    const int choice =
        askPlainChoice(window, QMessageBox::Question, window->windowTitle(),
                       QCoreApplication::translate(
                           "UnpostedEditPrompts", "A row has changes that are not posted yet. Post them before you %1?")
                           .arg(QCoreApplication::translate("LeavingPrompt", what)),
                       {{QCoreApplication::translate("UnpostedEditPrompts", "Post"), QMessageBox::AcceptRole},
                        {QCoreApplication::translate("UnpostedEditPrompts", "Discard"), QMessageBox::DestructiveRole},
                        {QCoreApplication::translate("UnpostedEditPrompts", "Go back"), QMessageBox::RejectRole}});
    return choice == 0   ? UnpostedEditChoice::Post
           : choice == 1 ? UnpostedEditChoice::Discard
                         : UnpostedEditChoice::GoBack;
}

TaskDeletionChoice askAboutTaskDeletion(QWidget* window) {
    const int choice = askPlainChoice(
        window, QMessageBox::Question, window->windowTitle(),
        QCoreApplication::translate("UnpostedEditPrompts",
                                    "Delete this task? Its answers are deleted with it unless you keep them."),
        {{QCoreApplication::translate("UnpostedEditPrompts", "Delete task and answers"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("UnpostedEditPrompts", "Delete task only"), QMessageBox::DestructiveRole},
         {QMessageBox::tr("Cancel"), QMessageBox::RejectRole}});
    // Any index but 0 and 1 counts as Cancel, so an unexpected result deletes nothing.
    return choice == 0   ? TaskDeletionChoice::TaskAndAnswers
           : choice == 1 ? TaskDeletionChoice::TaskOnly
                         : TaskDeletionChoice::Cancel;
}

}  // namespace qel::viewer
