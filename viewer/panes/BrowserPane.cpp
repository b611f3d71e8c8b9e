#include "viewer/panes/BrowserPane.h"

#include "viewer/panes/ClipboardGuard.h"
#include "viewer/panes/PageGuard.h"
#include "viewer/panes/RendererMemory.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <csignal>

namespace qel::viewer {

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

// Pages may not write the clipboard. A page's own copy command (which the
// engine allows on a click or a key) does nothing, in every frame; and the
// copy and cut events stop before any handler of the page, in a world of
// their own that the page cannot reach, so a page cannot replace what the
// user copies with Ctrl+C. The writes of the asynchronous clipboard need a
// permission, which panes never grant. What gets past these (ClipboardGuard)
// is undone.
void refuseClipboardWrites(QWebEngineScriptCollection& scripts) {
    QWebEngineScript command;
    command.setName(QStringLiteral("qel-no-copy-command"));
    command.setInjectionPoint(QWebEngineScript::DocumentCreation);
    command.setWorldId(QWebEngineScript::MainWorld);
    command.setRunsOnSubFrames(true);
    command.setSourceCode(QStringLiteral(R"((() => {
  const run = Document.prototype.execCommand;
  Object.defineProperty(Document.prototype, 'execCommand', {
    value: function (name, ...rest) {
      return /^(copy|cut)$/i.test(String(name)) ? false : run.call(this, name, ...rest);
    },
    writable: false, configurable: false });
})();)"));
    scripts.insert(command);
    QWebEngineScript events;
    events.setName(QStringLiteral("qel-no-copy-handlers"));
    events.setInjectionPoint(QWebEngineScript::DocumentCreation);
    events.setWorldId(QWebEngineScript::ApplicationWorld);
    events.setRunsOnSubFrames(true);
    events.setSourceCode(QStringLiteral(
        "for (const type of ['copy', 'cut']) window.addEventListener(type, e => e.stopImmediatePropagation(), true);"));
    scripts.insert(events);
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
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    refuseClipboardWrites(*FProfile->scripts());
}

PaneProfile::~PaneProfile() = default;

BrowserPane::BrowserPane(PaneProfile& profile, QWidget* parent)
    : QWebEngineView(parent), FProfile(profile), FNotice(new QLabel(this)) {
    ClipboardGuard::instance().watch(this, [this] { return selectedText(); });
    FNotice->setTextFormat(Qt::PlainText);
    FNotice->setWordWrap(true);
    FNotice->setMargin(6);
    FNotice->setAutoFillBackground(true);
    FNotice->setBackgroundRole(QPalette::ToolTipBase);
    FNotice->setForegroundRole(QPalette::ToolTipText);
    FNotice->hide();
    newPage();
    FWatch.setInterval(1000);
    connect(&FWatch, &QTimer::timeout, this, &BrowserPane::watch);
    FMemoryWatch.setInterval(MemoryCheckMilliseconds);
    connect(&FMemoryWatch, &QTimer::timeout, this, &BrowserPane::watchMemory);
}

void BrowserPane::newPage() {
    auto* page = new PanePage(FProfile.profile(), *FProfile.guard(), this);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) { rendererEnded(status); });
    // The renderer is known once a load starts or soon after: limited at once.
    connect(page, &QWebEnginePage::loadStarted, this, &BrowserPane::watchMemory);
    connect(page, &QWebEnginePage::loadProgress, this, &BrowserPane::watchMemory);
    // The view deletes the page it had, as its child.
    setPage(page);
    followPalette();
    FProbeAge.invalidate();
    ++FProbeNumber;  // answers to the old page's probe no longer count
}

void BrowserPane::copySelection() {
    ClipboardGuard& guard = ClipboardGuard::instance();
    guard.userCopies(guard.selectionAtMenu(this));
}

QString BrowserPane::notice() const {
    return FNotice->text();
}

void BrowserPane::showNotice(const QString& text) {
    FNotice->setText(text);
    FNotice->setVisible(!text.isEmpty());
    FNotice->setGeometry(0, 0, width(), FNotice->heightForWidth(width()));
    FNotice->raise();
}

void BrowserPane::resizeEvent(QResizeEvent* event) {
    QWebEngineView::resizeEvent(event);
    FNotice->setGeometry(0, 0, width(), FNotice->heightForWidth(width()));
}

void BrowserPane::followPalette() {
    page()->setBackgroundColor(FShownFile.isEmpty() ? palette().color(QPalette::Base) : QColor(Qt::white));
}

void BrowserPane::changeEvent(QEvent* event) {
    QWebEngineView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) followPalette();
}

void BrowserPane::showFile(const QString& path) {
    showNotice(QString());
    FShownFile = path;
    followPalette();
    FRestarted = false;
    load(QUrl::fromLocalFile(path));
    FWatch.start();
    FMemoryWatch.start();
}

// Once a second the page is asked for a trivial answer, in a world of its own
// that the page's scripts cannot touch. A renderer busy for ever never answers.
void BrowserPane::watch() {
    if (page()->renderProcessPid() <= 0) return;  // still starting: nothing to ask yet
    // The window itself was busy (a long message, a slow server): the answer
    // may be waiting behind it, so the page is asked afresh, never blamed.
    const bool windowStalled = FLastWatch.isValid() && FLastWatch.elapsed() > 2 * FWatch.interval();
    FLastWatch.start();
    if (windowStalled && FProbeAge.isValid()) {
        FProbeAge.invalidate();
        ++FProbeNumber;
    }
    if (FProbeAge.isValid()) {
        if (FProbeAge.elapsed() > UnresponsiveMilliseconds) {
            qCWarning(PaneLog, "A page stopped answering for %d s and was closed.", UnresponsiveMilliseconds / 1000);
            stopRenderer(Stop::Unresponsive);
        }
        return;
    }
    FProbeAge.start();
    const quint64 number = FProbeNumber;
    QPointer<BrowserPane> pane(this);
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [pane, number](const QVariant&) {
        if (pane && pane->FProbeNumber == number) pane->FProbeAge.invalidate();
    });
}

// Often enough that a page filling memory as fast as it can is seen past
// RendererMemoryBytes well before the kernel's limit a little above it.
void BrowserPane::watchMemory() {
    const qint64 renderer = page()->renderProcessPid();
    if (renderer <= 0) return;
    if (renderer != FRenderer) limitRendererMemory(FRenderer = renderer, RendererMemoryBytes + LimitMarginBytes);
    FRendererData = rendererMemory(renderer);
    if (FRendererData > RendererMemoryBytes) {
        qCWarning(PaneLog, "A page took more than %llu MiB of memory and was closed.", RendererMemoryBytes >> 20);
        stopRenderer(Stop::Memory);
    }
}

void BrowserPane::stopRenderer(Stop why) {
    FWatch.stop();
    FMemoryWatch.stop();
    // A renderer stuck in a script does not end when its page goes, and the
    // other pane may share it: it is ended (it is one of the engine's own
    // processes), and the page replaced once the engine has seen it end, so
    // that the new page gets a new renderer.
    FStopping = why;
    const qint64 renderer = page()->renderProcessPid();
    FProfile.closedRenderer = renderer;
    if (renderer <= 0 || ::kill(pid_t(renderer), SIGKILL) != 0) rendererEnded(QWebEnginePage::KilledTerminationStatus);
}

void BrowserPane::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status) {
    const QString tooMuchMemory =
        QCoreApplication::translate("BrowserPane", "it needed more than the %1 MiB of memory a page may take")
            .arg(RendererMemoryBytes >> 20);
    QString why;
    if (FStopping == Stop::Unresponsive)
        why = QCoreApplication::translate("BrowserPane", "it stopped answering for %1 s")
                  .arg(UnresponsiveMilliseconds / 1000);
    else if (FStopping == Stop::Memory)
        why = tooMuchMemory;
    else if (status != QWebEnginePage::NormalTerminationStatus && FRenderer != FProfile.closedRenderer)
        // Ended by the engine itself: near its limit, most likely because it met it.
        why = FRendererData >= RendererMemoryBytes / 2
                  ? tooMuchMemory
                  : QCoreApplication::translate("BrowserPane", "its renderer crashed");
    FStopping = Stop::None;
    FRendererData = 0;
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
        FMemoryWatch.start();
    } else {
        FShownFile.clear();
    }
    if (why.isEmpty()) return;
    showNotice(QCoreApplication::translate("BrowserPane", "This page was stopped: %1.%2")
                   .arg(why, FShownFile.isEmpty()
                                 ? QString()
                                 : QCoreApplication::translate("BrowserPane", " It is shown once more.")));
    emit pageStopped(file, why);
}

}  // namespace qel::viewer
