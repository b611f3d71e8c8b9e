#pragma once
// Pages may not write the clipboard. The panes' scripts refuse a page's copy
// command and its copy handlers (BrowserPane), but a page can still reach a
// copy command no script of ours is in (a new frame's). Every write the
// browser engine makes ends in this process's clipboard, so it is judged here
// as well: a change made by this process soon after the user clicked or typed
// in a pane (which is when the engine lets a page copy) stands only when the
// user asked for it (Copy or Cut, by key or by the pane's menu); else what the
// clipboard held before is put back.

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

#include <memory>

class QMimeData;
class QWidget;

namespace qel::viewer {

class ClipboardGuard : public QObject {
public:
    // Made by the first pane, for the whole application.
    static ClipboardGuard& instance();

    // A pane whose clicks and keys let its page copy, until it is destroyed.
    void watch(QWidget* pane);

    // The user asked a pane to copy or cut (its menu).
    void userCopies();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClipboardGuard();
    void changed();
    bool insidePane(const QWidget* widget) const;

    std::unique_ptr<QMimeData> FKept;  // the clipboard as the user last had it
    QElapsedTimer FPaneInput;          // since a click or key in a pane
    QElapsedTimer FAsked;              // since the user asked to copy
    bool FRestoring = false;
    QSet<const QObject*> FPanes;
};

}  // namespace qel::viewer
