#include "viewer/panes/PageGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <cerrno>

namespace qel::viewer {

namespace {

// What a page may load: its own kind and the resources a page is made of.
const QSet<QString> PageFileKinds = {
    QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"), QStringLiteral("css"),
    QStringLiteral("js"),  QStringLiteral("png"),  QStringLiteral("jpg"),   QStringLiteral("jpeg"),
    QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("svg"),   QStringLiteral("webp"),
    QStringLiteral("ico"), QStringLiteral("woff"), QStringLiteral("woff2"), QStringLiteral("ttf"),
    QStringLiteral("otf"), QStringLiteral("mp3"),  QStringLiteral("wav"),   QStringLiteral("ogg"),
    QStringLiteral("mp4"), QStringLiteral("webm"),
};

// The path with "." and ".." resolved and, for files that exist, symbolic links
// followed, so that no spelling of a path outside the directory gets through.
QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The part of `path` below `root`, empty when it is not below it.
QString below(const QString& root, const QString& path) {
    const QString prefix = root.endsWith('/') ? root : root + '/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

bool acceptableName(const QString& relative) {
    if (relative.isEmpty()) return false;
    const QStringList parts = relative.split('/');
    for (const QString& part : parts)
        if (part.isEmpty() || part.startsWith('.')) return false;
    return PageFileKinds.contains(QFileInfo(parts.last()).suffix().toLower());
}

}  // namespace

PageGuard::PageGuard(const QString& directory, QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {
    setDirectory(directory);
}

void PageGuard::setDirectory(const QString& directory) {
    FSpelledDirectory = QDir::cleanPath(QDir(directory).absolutePath());
    FDirectory = resolved(FSpelledDirectory);
}

void PageGuard::setPrivateFiles(const QStringList& paths) {
    FPrivateFiles.clear();
    for (const QString& path : paths)
        if (!path.isEmpty()) FPrivateFiles << resolved(QDir(path).absolutePath());
}

bool PageGuard::allows(const QUrl& url) const {
    if (!url.isLocalFile() || !url.host().isEmpty()) return false;
    // Both the name asked for and the file it leads to must pass.
    const QString asked = QDir::cleanPath(url.toLocalFile());
    const QString path = resolved(asked);
    QString askedName = below(FSpelledDirectory, asked);
    if (askedName.isEmpty()) askedName = below(FDirectory, asked);
    if (!acceptableName(below(FDirectory, path)) || !acceptableName(askedName) || FPrivateFiles.contains(path))
        return false;
    // A FIFO or device under a page's name could stall the engine; a second
    // name of a file (a hard link) may be the name of any file of the user's,
    // the settings or the database included.
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return errno == ENOENT;
    return S_ISREG(file.st_mode) && file.st_nlink == 1;
}

void PageGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (allows(info.requestUrl())) return;
    info.block(true);
    emit blocked(info.requestUrl());
}

}  // namespace qel::viewer
