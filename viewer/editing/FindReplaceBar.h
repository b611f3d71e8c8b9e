#pragma once
// Find and replace in a page's source: Enter or F3 finds the next match,
// Shift+Enter or Shift+F3 the one before (going round at the ends); Replace
// changes the selected match and finds the next; Replace all changes every
// match as one step of undo. Matching ignores case.

#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qel::viewer {

class FindReplaceBar : public QFrame {
    Q_OBJECT
public:
    explicit FindReplaceBar(QWidget* parent = nullptr);

    void setEditor(QPlainTextEdit* editor) { FEditor = editor; }
    // Shows the bar with the focus in the find field (replacing: in the
    // replace field once something is to be found).
    void open(bool replacing);

    bool findNext(bool backward = false);
    void replaceOne();
    int replaceAll();

    QLineEdit* findField() const { return FFind; }
    QLineEdit* replaceField() const { return FReplace; }
    QString status() const;

private:
    QPlainTextEdit* FEditor = nullptr;
    QLineEdit* FFind;
    QLineEdit* FReplace;
    QLabel* FStatus;
};

}  // namespace qel::viewer
