#pragma once
// The window's message boxes. Their text may carry outside words (task Ids,
// file names, database locations, engines' errors), and a message box shows
// text that merely looks like markup as rich text, with links that open the
// system browser: these show it as plain text, always. A long text (a
// server's error may be megabytes) is cut to a readable size in the box, the
// rest under Show Details, itself bounded.

#include <QMessageBox>

namespace qel::viewer {

// The most a box shows of a text, in characters and in lines, and the most
// its details hold.
constexpr qsizetype MessageShownCharacters = 1500;
constexpr qsizetype MessageShownLines = 20;
constexpr qsizetype MessageDetailCharacters = 64 * 1024;

QMessageBox::StandardButton showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A question with its own choices, shown as plain text. The first choice is the
// default, the last is what Esc picks; returns the index of the one clicked
// (the last when the box was closed otherwise).
struct Choice {
    QString text;
    QMessageBox::ButtonRole role;
};
int askPlainChoice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QList<Choice>& choices);

}  // namespace qel::viewer
