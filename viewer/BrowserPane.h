#pragma once
// BrowserPane: a web view that shows one page file. All panes of a window share
// a PaneProfile: no cache, nothing stored, JavaScript on but no new windows, no
// remote access from local pages, every request checked by a PageGuard.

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

private:
    QString FShownFile;
};
