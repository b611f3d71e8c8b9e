#include "viewer/bank/UnpostedEditPrompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace qel::viewer {

UnpostedEditChoice askAboutUnpostedEdit(QWidget* window, const char* what) {
    QMessageBox box(
        QMessageBox::Question, window->windowTitle(),
        QStringLiteral("A row has changes that are not posted yet. Post them before you %1?").arg(QLatin1String(what)),
        QMessageBox::NoButton, window);
    QPushButton* post = box.addButton(QStringLiteral("Post"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* back = box.addButton(QStringLiteral("Go back"), QMessageBox::RejectRole);
    box.setDefaultButton(post);
    box.setEscapeButton(back);
    box.exec();
    if (box.clickedButton() == post) return UnpostedEditChoice::Post;
    if (box.clickedButton() == discard) return UnpostedEditChoice::Discard;
    return UnpostedEditChoice::GoBack;
}

TaskDeletionChoice askAboutTaskDeletion(QWidget* window) {
    QMessageBox box(QMessageBox::Question, window->windowTitle(),
                    QStringLiteral("Delete this task? Its answers are deleted with it unless you keep them."),
                    QMessageBox::NoButton, window);
    QPushButton* both = box.addButton(QStringLiteral("Delete task and answers"), QMessageBox::AcceptRole);
    QPushButton* taskOnly = box.addButton(QStringLiteral("Delete task only"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(both);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == both) return TaskDeletionChoice::TaskAndAnswers;
    if (box.clickedButton() == taskOnly) return TaskDeletionChoice::TaskOnly;
    return TaskDeletionChoice::Cancel;
}

}  // namespace qel::viewer
