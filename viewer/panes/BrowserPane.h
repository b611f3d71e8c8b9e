#pragma once
// BrowserPane: a web view that shows one page file. All panes of a window share
// a PaneProfile: no cache, nothing stored, JavaScript on but no new windows, no
// remote access from local pages, every request checked by a PageGuard, no
// network by any other way either (WebRTC included).
//
// The pages are data from the database and may be hostile: a pane shows no
// JavaScript dialog, grants no permission, and a page that stops answering
// (an endless loop) is closed after a few seconds, its renderer ended, so that
// the pane shows the next page it is given. A renderer may take at most
// RendererMemoryBytes for its data: past that, allocations fail, and a page
// that cannot go on without them ends its renderer. The pane then says, over
// the page, that the page was stopped and why, until it is given a file again.

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

class QLabel;
class QWebEngineProfile;

namespace qel::viewer {

class PageGuard;

class PaneProfile : public QObject {
    Q_OBJECT
public:
    PaneProfile(const QString& pageDirectory, QObject* parent = nullptr);
    ~PaneProfile() override;

    QWebEngineProfile* profile() const { return FProfile; }
    PageGuard* guard() const { return FGuard; }

    // The renderer a pane ended because its page stopped answering: the other
    // panes it served load their pages again without a word.
    qint64 closedRenderer = 0;

private:
    PageGuard* FGuard;
    QWebEngineProfile* FProfile;
};

class BrowserPane : public QWebEngineView {
    Q_OBJECT
public:
    BrowserPane(PaneProfile& profile, QWidget* parent = nullptr);

    // Loads the file afresh, also when it is the file already shown.
    void showFile(const QString& path);
    // The file last shown; empty while the pane is blank.
    QString shownFile() const { return FShownFile; }
    PaneProfile& paneProfile() const { return FProfile; }

    // What the pane says over a page it stopped; empty while it says nothing.
    QString notice() const;

    // The user's Copy of the selection as it was when the user right-clicked
    // (pages themselves may not copy, nor change what the user copies).
    void copySelection();

    // How long a page may go without answering before it is closed.
    static constexpr int UnresponsiveMilliseconds = 5000;
    // The most data memory a renderer (the panes may share one) may take: a
    // page that takes more is closed. The kernel fails allocations a little
    // above, where a page growing faster than it is looked at is held.
    static constexpr quint64 RendererMemoryBytes = quint64(1) << 30;
    static constexpr quint64 LimitMarginBytes = quint64(256) << 20;
    static constexpr int MemoryCheckMilliseconds = 100;

signals:
    // The page of `file` was stopped: it stopped answering and was closed, or
    // its renderer ended (it went over the memory a renderer may take, or
    // crashed); `why` says which, as the notice does. The file is loaded once
    // more in a new page; if that stops too, the pane stays blank until the
    // next showFile().
    void pageStopped(const QString& file, const QString& why);

private:
    enum class Stop { None, Unresponsive, Memory };

    void newPage();
    void watch();
    void watchMemory();
    void stopRenderer(Stop why);
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status);
    void showNotice(const QString& text);
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The blank pane in the window's colours (dark with a dark theme); a bank
    // page on white, as a browser shows a page that sets no colours.
    void followPalette();

    PaneProfile& FProfile;
    QString FShownFile;
    QTimer FWatch;
    QTimer FMemoryWatch;
    QElapsedTimer FProbeAge;   // valid while a probe awaits its answer
    QElapsedTimer FLastWatch;  // since the last look, to tell a busy window from a busy page
    quint64 FProbeNumber = 0;
    bool FRestarted = false;      // the shown file was loaded again after its renderer ended
    Stop FStopping = Stop::None;  // why the renderer was told to end
    qint64 FRenderer = 0;         // the page's renderer as last seen, its memory limited
    quint64 FRendererData = 0;    // the renderer's data memory when last looked at
    QLabel* FNotice;
};

}  // namespace qel::viewer
