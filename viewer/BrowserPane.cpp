#include "BrowserPane.h"

#include "PageGuard.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Refuses to navigate anywhere the guard would not load from, so that a link in
// a page cannot even start leaving the page directory.
class PanePage : public QWebEnginePage {
public:
    PanePage(QWebEngineProfile* profile, const PageGuard& guard, QObject* parent)
        : QWebEnginePage(profile, parent), FGuard(guard)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return FGuard.allows(url); }
    // Console output of the pages is theirs, not the viewer's.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    const PageGuard& FGuard;
};

}  // namespace

PaneProfile::PaneProfile(const QString& pageDirectory, QObject* parent)
    : QObject(parent), FGuard(new PageGuard(pageDirectory, this)), FProfile(new QWebEngineProfile(this))
{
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

BrowserPane::BrowserPane(PaneProfile& profile, QWidget* parent) : QWebEngineView(parent)
{
    setPage(new PanePage(profile.profile(), *profile.guard(), this));
}

void BrowserPane::showFile(const QString& path)
{
    FShownFile = path;
    load(QUrl::fromLocalFile(path));
}
