#include "viewer/BrowserPane.h"

#include "viewer/PageGuard.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <csignal>

Q_LOGGING_CATEGORY(PaneLog, "qel.panes")

namespace {

// A page of a pane. Refuses to navigate anywhere the guard would not load
// from, so that a link cannot even start leaving the page directory; shows no
// dialog (an endless row of modal alerts would lock the window, a prompt could
// pose as a password box) and grants no permission. What a page asked for is
// logged, never its text.
class PanePage : public QWebEnginePage {
public:
    PanePage(QWebEngineProfile* profile, const PageGuard& guard, QObject* parent)
        : QWebEnginePage(profile, parent), FGuard(guard) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return FGuard.allows(url); }
    // Console output of the pages is theirs, not the viewer's.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl&, const QString&) override { refused("an alert"); }
    bool javaScriptConfirm(const QUrl&, const QString&) override {
        refused("a confirmation");
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        refused("a prompt");
        return false;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        refused("a file selection");
        return {};
    }

private:
    void refused(const char* what) {
        // Once per page is enough to know; a page calling it in a loop must not flood the log.
        if (!FLogged) qCInfo(PaneLog, "A page asked for %s dialog; pages get no dialogs.", what);
        FLogged = true;
    }

    const PageGuard& FGuard;
    bool FLogged = false;
};

// Switches of the browser engine that no profile setting offers; they must be
// in place before the engine starts, which the first profile does.
// - Every host name resolves to nothing: the engine looks names up itself,
//   past every request check (WebRTC's servers and candidates, prefetching),
//   and a lookup alone carries data out.
// - WebRTC sends its STUN and TURN packets itself, past every request check:
//   only "proxied" transport is allowed, and the only proxy leads nowhere
//   (loopback included); nor does it announce local names by multicast.
QString engineSwitches() {
    return QStringLiteral(
        " --host-resolver-rules=\"MAP * ~NOTFOUND\""
        " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
        " --proxy-server=socks5://127.0.0.1:0 --proxy-bypass-list=<-loopback>"
        " --disable-features=WebRtcHideLocalIpsWithMdns");
}

QWebEngineProfile* newEngineProfile(QObject* parent) {
    static const bool prepared = [] {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + engineSwitches().toUtf8());
        return true;
    }();
    Q_UNUSED(prepared);
    return new QWebEngineProfile(parent);
}

}  // namespace

PaneProfile::PaneProfile(const QString& pageDirectory, QObject* parent)
    : QObject(parent), FGuard(new PageGuard(pageDirectory, this)), FProfile(newEngineProfile(this)) {
    // A profile without a storage name is off the record: nothing is written to disk.
    FProfile->setHttpCacheType(QWebEngineProfile::NoCache);
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    FProfile->setUrlRequestInterceptor(FGuard);
    QWebEngineSettings* settings = FProfile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Needed for pictures beside a page; the guard keeps them inside the directory.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
}

PaneProfile::~PaneProfile() = default;

BrowserPane::BrowserPane(PaneProfile& profile, QWidget* parent) : QWebEngineView(parent), FProfile(profile) {
    newPage();
    FWatch.setInterval(1000);
    connect(&FWatch, &QTimer::timeout, this, &BrowserPane::watch);
}

void BrowserPane::newPage() {
    auto* page = new PanePage(FProfile.profile(), *FProfile.guard(), this);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &BrowserPane::rendererEnded);
    // The view deletes the page it had, as its child.
    setPage(page);
    FProbeAge.invalidate();
    ++FProbeNumber;  // answers to the old page's probe no longer count
}

void BrowserPane::showFile(const QString& path) {
    FShownFile = path;
    FRestarted = false;
    load(QUrl::fromLocalFile(path));
    FWatch.start();
}

// Once a second the page is asked for a trivial answer, in a world of its own
// that the page's scripts cannot touch. A renderer busy for ever never answers.
void BrowserPane::watch() {
    if (page()->renderProcessPid() <= 0) return;  // still starting: nothing to ask yet
    if (FProbeAge.isValid()) {
        if (FProbeAge.elapsed() > UnresponsiveMilliseconds) closeUnresponsivePage();
        return;
    }
    FProbeAge.start();
    const quint64 number = FProbeNumber;
    QPointer<BrowserPane> pane(this);
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [pane, number](const QVariant&) {
        if (pane && pane->FProbeNumber == number) pane->FProbeAge.invalidate();
    });
}

void BrowserPane::closeUnresponsivePage() {
    qCWarning(PaneLog, "A page stopped answering for %d s and was closed.", UnresponsiveMilliseconds / 1000);
    FWatch.stop();
    // A renderer stuck in a script does not end when its page goes, and the
    // other pane may share it: it is ended (it is one of the engine's own
    // processes), and the page replaced once the engine has seen it end, so
    // that the new page gets a new renderer.
    FClosing = true;
    const qint64 renderer = page()->renderProcessPid();
    if (renderer <= 0 || ::kill(pid_t(renderer), SIGKILL) != 0) rendererEnded();
}

void BrowserPane::rendererEnded() {
    const bool closed = FClosing;
    FClosing = false;
    const QString file = FShownFile;
    newPage();
    // The page of the file asked for last gets one more try in the new page
    // (it may have been asked for while an earlier page held the renderer, or
    // its renderer crashed, or the other pane's page took the shared renderer
    // down). One more only: a page that stops answering or crashes every time
    // leaves the pane blank until the next file.
    if (!file.isEmpty() && !FRestarted) {
        FRestarted = true;
        load(QUrl::fromLocalFile(file));
        FWatch.start();
    } else {
        FShownFile.clear();
    }
    if (closed) emit pageClosed(file);
}
