#pragma once
// Pages may not write the clipboard. The panes' scripts refuse a page's copy
// command and its copy handlers (BrowserPane), but a page can still reach a
// copy command no script of ours is in (a new frame's). Every write the
// browser engine makes ends in this process's clipboard, so it is judged here
// as well: a change made by this process soon after the user clicked or typed
// in a pane (which is when the engine lets a page copy) stands only when the
// user asked for it (Copy or Cut, by key or by the pane's menu); else what the
// clipboard held before is put back.
//
// What the user copies from a pane is the selection as the window saw it
// before the page heard of the copy: Ctrl+C in a pane never reaches the page
// (its key handlers cannot change the selection first), the selection is taken
// as it was when Ctrl went down, and the pane's menu copies the selection as it
// was when the right button went down (before the page's own handlers ran).
// The copy is plain text. A page's selections are kept out of the X11 primary
// selection: a change of it while a pane has the focus is undone.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMimeData;
class QWidget;

namespace qel::viewer {

class ClipboardGuard : public QObject {
public:
    // Made by the first pane, for the whole application.
    static ClipboardGuard& instance();

    // A pane whose clicks and keys let its page copy, until it is destroyed;
    // `selection` is its selected text as the window sees it now.
    void watch(QWidget* pane, std::function<QString()> selection);

    // The pane's selection as it was when the user last right-clicked it (or
    // now, if never): what its menu's Copy copies.
    QString selectionAtMenu(const QWidget* pane) const;

    // The user copies `text` from a pane: it goes to the clipboard as plain text.
    void userCopies(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClipboardGuard();
    struct Pane {
        std::function<QString()> selection;
        QString atMenu;     // when the right button last went down
        QString atControl;  // when Ctrl last went down
        bool menuTaken = false;
        bool controlTaken = false;  // Ctrl is held since it went down in the pane
    };

    void changed();
    void selectionChanged();
    Pane* paneOf(const QWidget* widget);

    std::unique_ptr<QMimeData> FKept;           // the clipboard as the user last had it
    std::unique_ptr<QMimeData> FKeptSelection;  // the primary selection as others left it
    QElapsedTimer FPaneInput;                   // since a click or key in a pane
    QElapsedTimer FAsked;                       // since the user asked to copy
    bool FRestoring = false;
    bool FOwnWrite = false;  // the user's copy from a pane being written
    QHash<const QObject*, Pane> FPanes;
};

}  // namespace qel::viewer
