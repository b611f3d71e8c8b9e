#include "PageGuard.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The path with "." and ".." resolved and, for files that exist, symbolic links
// followed, so that no spelling of a path outside the directory gets through.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

PageGuard::PageGuard(const QString& directory, QObject* parent) : QWebEngineUrlRequestInterceptor(parent)
{
    setDirectory(directory);
}

void PageGuard::setDirectory(const QString& directory) { FDirectory = resolved(QDir(directory).absolutePath()); }

bool PageGuard::allows(const QUrl& url) const
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString path = resolved(url.toLocalFile());
    const QString root = FDirectory.endsWith('/') ? FDirectory : FDirectory + '/';
    return path.startsWith(root) && path.size() > root.size();
}

void PageGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (allows(info.requestUrl()))
        return;
    info.block(true);
    emit blocked(info.requestUrl());
}
