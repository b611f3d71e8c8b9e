/*
 * Builds the indexed copy under a temporary name and renames it once the index is in, so an
 * interrupted build is not taken for a finished one.
 */
#include "bench/postgres/indexed_copy.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace bench {

QString indexedCopy(const QString& source, const QString& scratch) {
    const QString copy = QDir(scratch).filePath(QStringLiteral("large-indexed.sqlite"));
    // Only the name is checked, so a different source needs another scratch directory.
    if (QFile::exists(copy)) return copy;
    const QString partial = copy + QStringLiteral(".partial");
    // QFile::copy refuses to overwrite a leftover partial file.
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) throw std::runtime_error("cannot copy the SQLite database");
    // The copy inherits the source's permissions, and CREATE INDEX must write even if those were
    // read-only.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(partial).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE INDEX t_Answers_TaskID ON t_Answers (TaskID)", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot index the copy");
    sqlite3_close(db);
    QFile::rename(partial, copy);
    return copy;
}

}  // namespace bench
