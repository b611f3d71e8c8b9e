/*
 * Reads, replaces and hashes whole files; the checksum goes through readFile, so for an unreadable
 * file it is the hash of the "<missing>" marker and no error is raised.
 */
#include "tests/support/QtFiles.h"

#include <QCryptographicHash>
#include <QFile>

namespace qeltest {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray fileChecksum(const QString& path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

}  // namespace qeltest
