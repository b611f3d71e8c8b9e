#pragma once
// PageGuard: the request interceptor of the browser panes' profile. The pages
// shown are data from the database, so they may load the page files and
// ordinary web resources placed beside them (pictures, style sheets, scripts,
// fonts, sound and video, in the page directory or a folder below it), and
// nothing else: no network; no hidden file or anything in a hidden folder
// (where settings live); no file of another kind (databases, settings); none of
// the private files named to it, whatever they are called; nothing but regular
// files with one name (a hard link in the directory could be a second name of
// the settings or the database). Every other request is blocked.

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

namespace qel::viewer {

class PageGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit PageGuard(const QString& directory, QObject* parent = nullptr);

    void setDirectory(const QString& directory);
    QString directory() const { return FDirectory; }
    // Files no page may read even where the other rules would let it (the
    // database, the settings file).
    void setPrivateFiles(const QStringList& paths);
    bool allows(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    void blocked(const QUrl& url);

private:
    QString FDirectory;         // with links followed
    QString FSpelledDirectory;  // as given, for names asked through it
    QStringList FPrivateFiles;
};

}  // namespace qel::viewer
