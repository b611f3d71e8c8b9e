/*
 * Shows modal message boxes whose text is taken literally and kept to a bounded size. Both public
 * functions pass the text through setPlainText(), which cuts it at shownLength() and puts a longer
 * copy under the details button, then block in exec() until the user answers.
 */
#include "viewer/panes/PlainMessageBox.h"

#include <QCoreApplication>
#include <QPushButton>

namespace qel::viewer {

namespace {

// Where the text is cut for the box: at MessageShownLines lines or
// MessageShownCharacters, whichever comes first; the whole size when it fits.
qsizetype shownLength(const QString& text) {
    qsizetype end = qMin(text.size(), MessageShownCharacters);
    qsizetype line = -1;
    for (qsizetype lines = 0; lines < MessageShownLines; ++lines) {
        line = text.indexOf(u'\n', line + 1);
        if (line < 0 || line >= end) return end;
    }
    // The cut falls before the newline that ends the last line allowed: were the limit 2 lines,
    // "a\nb\nc" would be cut at 3, leaving "a\nb".
    return line;
}

// A box of plain text, the long part of it under Show Details.
void setPlainText(QMessageBox& box, const QString& text) {
    // Without this Qt guesses the format and could render text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    const qsizetype shown = shownLength(text);
    if (shown == text.size()) {
        box.setText(text);
        return;
    }
    box.setText(text.left(shown) +
                QCoreApplication::translate("PlainMessageBox", "\n... (%1 more characters under Show Details)")
                    .arg(QString::number(text.size() - shown)));
    // The details start again from the beginning of the text, not from the cut, and have a limit
    // of their own.
    QString details = text.left(MessageDetailCharacters);
    if (text.size() > details.size())
        details += QCoreApplication::translate("PlainMessageBox", "\n... (%1 more characters not shown)")
                       .arg(text.size() - details.size());
    box.setDetailedText(details);
}

}  // namespace

QMessageBox::StandardButton showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, QString(), buttons, parent);
    setPlainText(box, text);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

// The list of choices must not be empty: its first entry becomes the default button and its last
// the one Esc picks.
int askPlainChoice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QList<Choice>& choices) {
    QMessageBox box(icon, title, QString(), QMessageBox::NoButton, parent);
    setPlainText(box, text);
    QList<QPushButton*> buttons;
    for (const Choice& choice : choices) buttons << box.addButton(choice.text, choice.role);
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.last());
    box.exec();
    const int clicked = int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    // A clicked button not found in the list gives -1, which counts as the last choice: index 2 of
    // three.
    return clicked < 0 ? int(choices.size()) - 1 : clicked;
}

}  // namespace qel::viewer
