#pragma once
// PageGuard: the request interceptor of the browser panes' profile. The pages
// shown are data from the database, so they may load nothing but files inside
// the page directory (the pages themselves and images beside them): no network,
// no other files. Every other request is blocked.

#include <QWebEngineUrlRequestInterceptor>

class PageGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit PageGuard(const QString& directory, QObject* parent = nullptr);

    void setDirectory(const QString& directory);
    QString directory() const { return FDirectory; }
    bool allows(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    void blocked(const QUrl& url);

private:
    QString FDirectory;
};
