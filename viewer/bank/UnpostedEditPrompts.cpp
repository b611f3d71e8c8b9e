#include "viewer/bank/UnpostedEditPrompts.h"

#include "viewer/panes/PlainMessageBox.h"

namespace qel::viewer {

UnpostedEditChoice askAboutUnpostedEdit(QWidget* window, const char* what) {
    const int choice = askPlainChoice(
        window, QMessageBox::Question, window->windowTitle(),
        QStringLiteral("A row has changes that are not posted yet. Post them before you %1?").arg(QLatin1String(what)),
        {{QStringLiteral("Post"), QMessageBox::AcceptRole},
         {QStringLiteral("Discard"), QMessageBox::DestructiveRole},
         {QStringLiteral("Go back"), QMessageBox::RejectRole}});
    return choice == 0   ? UnpostedEditChoice::Post
           : choice == 1 ? UnpostedEditChoice::Discard
                         : UnpostedEditChoice::GoBack;
}

TaskDeletionChoice askAboutTaskDeletion(QWidget* window) {
    const int choice =
        askPlainChoice(window, QMessageBox::Question, window->windowTitle(),
                       QStringLiteral("Delete this task? Its answers are deleted with it unless you keep them."),
                       {{QStringLiteral("Delete task and answers"), QMessageBox::AcceptRole},
                        {QStringLiteral("Delete task only"), QMessageBox::DestructiveRole},
                        {QMessageBox::tr("Cancel"), QMessageBox::RejectRole}});
    return choice == 0   ? TaskDeletionChoice::TaskAndAnswers
           : choice == 1 ? TaskDeletionChoice::TaskOnly
                         : TaskDeletionChoice::Cancel;
}

}  // namespace qel::viewer
