#pragma once
// BrowserPane: a web view that shows one page file. All panes of a window share
// a PaneProfile: no cache, nothing stored, JavaScript on but no new windows, no
// remote access from local pages, every request checked by a PageGuard, no
// network by any other way either (WebRTC included).
//
// The pages are data from the database and may be hostile: a pane shows no
// JavaScript dialog, grants no permission, and a page that stops answering
// (an endless loop) is closed after a few seconds, its renderer ended, so that
// the pane shows the next page it is given.

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

class PageGuard;
class QWebEngineProfile;

class PaneProfile : public QObject {
    Q_OBJECT
public:
    PaneProfile(const QString& pageDirectory, QObject* parent = nullptr);
    ~PaneProfile() override;

    QWebEngineProfile* profile() const { return FProfile; }
    PageGuard* guard() const { return FGuard; }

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

    // How long a page may go without answering before it is closed.
    static constexpr int UnresponsiveMilliseconds = 5000;

signals:
    // The page of `file` stopped answering and was closed. The file is loaded
    // once more in a new page; if it stops answering again, the pane stays
    // blank until the next showFile().
    void pageClosed(const QString& file);

private:
    void newPage();
    void watch();
    void closeUnresponsivePage();
    void rendererEnded();

    PaneProfile& FProfile;
    QString FShownFile;
    QTimer FWatch;
    QElapsedTimer FProbeAge;  // valid while a probe awaits its answer
    quint64 FProbeNumber = 0;
    bool FRestarted = false;  // the shown file was loaded again after its renderer ended
    bool FClosing = false;    // an unresponsive page's renderer was told to end
};
