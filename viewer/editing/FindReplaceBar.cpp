/*
 * Finds and replaces text in the editor FEditor points to; without an editor or a search text
 * nothing happens. Buttons, Return and the shortcuts all lead to findNext, replaceOne or
 * replaceAll. The editor's own selection links the steps: findNext selects a hit, and replaceOne
 * replaces the selection if it matches, then finds the next. Searches ignore case, as no case flag
 * is given.
 */
#include "viewer/editing/FindReplaceBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace qel::viewer {

FindReplaceBar::FindReplaceBar(QWidget* parent)
    : QFrame(parent), FFind(new QLineEdit(this)), FReplace(new QLineEdit(this)), FStatus(new QLabel(this)) {
    FFind->setPlaceholderText(QCoreApplication::translate("FindReplaceBar", "Find"));
    FReplace->setPlaceholderText(QCoreApplication::translate("FindReplaceBar", "Replace with"));
    FStatus->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(FFind, 2);
    const auto button = [this, layout](const QString& text, auto slot) {
        auto* b = new QToolButton(this);
        b->setText(text);
        connect(b, &QToolButton::clicked, this, slot);
        layout->addWidget(b);
    };
    button(QCoreApplication::translate("FindReplaceBar", "Previous"), [this] { findNext(true); });
    button(QCoreApplication::translate("FindReplaceBar", "Next"), [this] { findNext(false); });
    layout->addWidget(FReplace, 2);
    button(QCoreApplication::translate("FindReplaceBar", "Replace"), [this] { replaceOne(); });
    button(QCoreApplication::translate("FindReplaceBar", "Replace all"), [this] { replaceAll(); });
    layout->addWidget(FStatus, 1);
    connect(FFind, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    connect(FReplace, &QLineEdit::returnPressed, this, [this] { replaceOne(); });
    for (const auto& [keys, backward] :
         {std::pair{QKeySequence(Qt::Key_F3), false}, std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F3), true},
          std::pair{QKeySequence(Qt::SHIFT | Qt::Key_Return), true}}) {
        // Works only while the focus is in the bar or its fields, so these keys keep their meaning
        // in the editor.
        auto* shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        // A plain copy, because lambdas cannot capture a structured binding before C++20.
        const bool back = backward;
        connect(shortcut, &QShortcut::activated, this, [this, back] { findNext(back); });
    }
    hide();
}

void FindReplaceBar::open(bool replacing) {
    show();
    // The replacement field gets the focus only when there is already something to find.
    QLineEdit* field = replacing && !FFind->text().isEmpty() ? FReplace : FFind;
    field->setFocus();
    field->selectAll();
}

QString FindReplaceBar::status() const {
    return FStatus->text();
}

bool FindReplaceBar::findNext(bool backward) {
    if (!FEditor || FFind->text().isEmpty()) return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument* document = FEditor->document();
    // The search leaves from the selection's end, or from its start when going backward, so the
    // current hit is not found again at once.
    QTextCursor found = document->find(FFind->text(), FEditor->textCursor(), flags);
    if (found.isNull()) {
        // Round from the other end.
        QTextCursor start(document);
        // A new cursor stands at the document's start, which suits only the forward search. A sole
        // hit is found again this way.
        if (backward) start.movePosition(QTextCursor::End);
        found = document->find(FFind->text(), start, flags);
    }
    FStatus->setText(found.isNull() ? QCoreApplication::translate("FindReplaceBar", "Not found") : QString());
    if (found.isNull()) return false;
    FEditor->setTextCursor(found);
    return true;
}

void FindReplaceBar::replaceOne() {
    if (!FEditor || FEditor->isReadOnly() || FFind->text().isEmpty()) return;
    QTextCursor cursor = FEditor->textCursor();
    // The comparison ignores case like the search: looking for "cat", a selected "Cat" is
    // replaced. With anything else selected, or nothing, the first press only moves to a hit.
    if (cursor.hasSelection() && cursor.selectedText().compare(FFind->text(), Qt::CaseInsensitive) == 0)
        cursor.insertText(FReplace->text());
    findNext(false);
}

int FindReplaceBar::replaceAll() {
    if (!FEditor || FEditor->isReadOnly() || FFind->text().isEmpty()) return 0;
    QTextDocument* document = FEditor->document();
    QTextCursor edit(document);
    // Edit blocks belong to the document, so the insertions made through the other cursors join
    // this one and a single undo takes them all back.
    edit.beginEditBlock();
    int count = 0;
    // insertText leaves the cursor behind the new text, and the search goes on from there without
    // going round. Replacing "a" by "aa" in "aba" therefore ends after two, with "aabaa";
    // searching the inserted text again would never end.
    for (QTextCursor found = document->find(FFind->text(), 0); !found.isNull();
         found = document->find(FFind->text(), found)) {
        found.insertText(FReplace->text());
        ++count;
    }
    edit.endEditBlock();
    FStatus->setText(QCoreApplication::translate("FindReplaceBar", "%1 replaced").arg(count));
    return count;
}

}  // namespace qel::viewer
