/*
 * Runs one text search over two web pages and numbers their matches as one sequence. A change of
 * the text, or a page load while the bar is visible, leads to search(), which asks both panes;
 * their answers come back later to onResult(), which fills the counts and the current position and
 * updates the status. step() relies on those counts to move within a pane or to hand over to the
 * other through enterPane(). The generation number captured with each request ties an answer to
 * its search.
 */
#include "viewer/panes/FindBar.h"

#include "viewer/panes/BrowserPane.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineFindTextResult>

namespace qel::viewer {

// The order of the panes fixes the numbering: index 0 is counted first, and FCounts, FActive and
// the pane numbers given to onResult() use the same index.
FindBar::FindBar(BrowserPane* question, BrowserPane* answers, QWidget* parent)
    : QFrame(parent),
      FPanes{question, answers},
      FField(new QLineEdit(this)),
      FStatus(new QLabel(this)),
      FPrevious(new QToolButton(this)),
      FNext(new QToolButton(this)),
      FClose(new QToolButton(this)) {
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    FField->setPlaceholderText(QCoreApplication::translate("FindBar", "Find in pages"));
    FField->setClearButtonEnabled(true);
    FField->setAccessibleName(QCoreApplication::translate("FindBar", "Find in pages"));
    FField->installEventFilter(this);
    FStatus->setMinimumWidth(70);
    FStatus->setAlignment(Qt::AlignCenter);
    FPrevious->setArrowType(Qt::UpArrow);
    FPrevious->setToolTip(QCoreApplication::translate("FindBar", "Previous match (Shift+Enter, Shift+F3)"));
    FNext->setArrowType(Qt::DownArrow);
    FNext->setToolTip(QCoreApplication::translate("FindBar", "Next match (Enter, F3)"));
    FClose->setText(QStringLiteral("\u00D7"));
    FClose->setToolTip(QCoreApplication::translate("FindBar", "Close (Esc)"));
    FPrevious->setAccessibleName(QCoreApplication::translate("FindBar", "Previous match"));
    FNext->setAccessibleName(QCoreApplication::translate("FindBar", "Next match"));
    FClose->setAccessibleName(QCoreApplication::translate("FindBar", "Close the find bar"));
    for (QToolButton* button : {FPrevious, FNext, FClose}) {
        button->setAutoRaise(true);
        // A click leaves the focus in the text field, so Enter, F3 and Esc go on reaching
        // eventFilter().
        button->setFocusPolicy(Qt::NoFocus);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 1, 1);
    layout->setSpacing(2);
    layout->addWidget(FField, 1);
    layout->addWidget(FStatus);
    layout->addWidget(FPrevious);
    layout->addWidget(FNext);
    layout->addWidget(FClose);

    connect(FField, &QLineEdit::textChanged, this, &FindBar::search);
    connect(FPrevious, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(FNext, &QToolButton::clicked, this, &FindBar::findNext);
    connect(FClose, &QToolButton::clicked, this, &FindBar::close);
    // Another task's pages: the same search in them, once both have loaded.
    for (BrowserPane* pane : FPanes)
        connect(pane, &QWebEngineView::loadFinished, this, [this] {
            // Each pane's load starts a search of its own; the later one raises FGeneration, so
            // answers to the earlier one are dropped.
            if (isVisible()) QTimer::singleShot(0, this, &FindBar::search);
        });
    hide();
}

void FindBar::open() {
    show();
    raise();
    FField->setFocus(Qt::ShortcutFocusReason);
    FField->selectAll();
    // Text left from the last time raises no textChanged, so its search is started here.
    if (!FField->text().isEmpty()) search();
}

void FindBar::close() {
    // Answers still on their way now belong to an older generation and cannot change the counts or
    // the status of a closed bar.
    ++FGeneration;
    for (BrowserPane* pane : FPanes) pane->findText(QString());
    // Read before hide(). Unlike isVisible(), isHidden() does not depend on the parent being
    // shown; closing a bar already hidden emits nothing.
    const bool wasShown = !isHidden();
    hide();
    if (wasShown) emit closed();
}

QString FindBar::status() const {
    return FStatus->text();
}

void FindBar::search() {
    const int generation = ++FGeneration;
    FCounts = {0, 0};
    FActive = 0;
    FActiveMatch = 0;
    const QString text = FField->text();
    if (text.isEmpty()) {
        for (BrowserPane* pane : FPanes) pane->findText(QString());
        FPendingResults = 0;
        showStatus();
        emit searched();
        return;
    }
    // Set before either request, so that onResult() waits for both counts before it picks the
    // current match.
    FPendingResults = 2;
    for (int pane = 0; pane < 2; ++pane) {
        FPanes[pane]->findText(QString());
        FPanes[pane]->findText(text, {}, [this, pane, generation](const QWebEngineFindTextResult& result) {
            onResult(pane, generation, result);
        });
    }
}

void FindBar::onResult(int pane, int generation, const QWebEngineFindTextResult& result) {
    if (generation != FGeneration) return;
    FCounts[pane] = result.numberOfMatches();
    if (FPendingResults > 0) {
        // The first answers of a new search: the current match is the first
        // of the first pane that has any.
        if (--FPendingResults > 0) return;
        // With counts {0, 4} the current match is the first of pane 1, shown as "1 of 4"; with {0,
        // 0} FActiveMatch stays 0.
        FActive = FCounts[0] > 0 ? 0 : 1;
        FActiveMatch = FCounts[FActive] > 0 ? 1 : 0;
    } else if (pane == FActive) {
        // The answer to a step. Only the active pane gives the position; a late answer from the
        // pane just left updates no more than its count.
        FActiveMatch = result.activeMatch();
    }
    showStatus();
    emit searched();
}

void FindBar::findNext() {
    step(false);
}

void FindBar::findPrevious() {
    step(true);
}

void FindBar::step(bool backward) {
    if (FPendingResults > 0 || total() == 0) return;
    // With counts {3, 2}, Next at match 3 of pane 0 enters pane 1 (4 of 5), and Previous at match
    // 1 of pane 0 enters pane 1 at its end (5 of 5). When the other pane has no matches, the
    // engine is left to go on in this one.
    const bool leavesPane = backward ? FActiveMatch <= 1 : FActiveMatch >= FCounts[FActive];
    const int other = 1 - FActive;
    if (leavesPane && FCounts[other] > 0) {
        enterPane(other, backward);
        return;
    }
    const int generation = FGeneration;
    const int pane = FActive;
    FPanes[pane]->findText(
        FField->text(), backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [this, pane, generation](const QWebEngineFindTextResult& result) { onResult(pane, generation, result); });
}

void FindBar::enterPane(int pane, bool backward) {
    // The pane left keeps no current match; the one entered starts afresh at
    // its first match (its last, going backward).
    FPanes[FActive]->findText(QString());
    // Set before the request, since onResult() takes a position only from FActive. The generation
    // stays the same, as the counts of this search still hold.
    FActive = pane;
    FActiveMatch = 0;
    const int generation = FGeneration;
    FPanes[pane]->findText(QString());
    FPanes[pane]->findText(
        FField->text(), backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [this, pane, generation](const QWebEngineFindTextResult& result) { onResult(pane, generation, result); });
}

// A match in pane 1 is numbered after those of pane 0, so the count of pane 0 is added to its
// position there.
void FindBar::showStatus() {
    if (FField->text().isEmpty())
        FStatus->clear();
    else if (total() == 0)
        FStatus->setText(QCoreApplication::translate("FindBar", "No matches"));
    else
        FStatus->setText(QCoreApplication::translate("FindBar", "%1 of %2")
                             .arg((FActive == 1 ? FCounts[0] : 0) + FActiveMatch)
                             .arg(total()));
}

// Sees the field's keys before the field does; returning true ends their handling here, while
// other keys go on to the line edit as typing.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_F3:
                step(shift);
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace qel::viewer
