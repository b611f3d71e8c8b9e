#include "viewer/panes/PlainMessageBox.h"

#include <QPushButton>

namespace qel::viewer {

QMessageBox::StandardButton showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

int askPlainChoice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QList<Choice>& choices) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> buttons;
    for (const Choice& choice : choices) buttons << box.addButton(choice.text, choice.role);
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.last());
    box.exec();
    const int clicked = int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    return clicked < 0 ? int(choices.size()) - 1 : clicked;
}

}  // namespace qel::viewer
