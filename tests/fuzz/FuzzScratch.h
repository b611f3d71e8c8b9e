#pragma once
// Where harnesses that write files put them: a memory file system when there is
// one, as every input is written and synced to disk otherwise.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace qeltest {

inline QString scratchRoot() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

}  // namespace qeltest
