/*
 * Swaps a new database into the place of an existing file in steps that can be undone. The
 * constructor refuses a file with traces of another writer and takes SQLite's exclusive lock.
 * replaceWith then keeps the old file under a second name, renames the new one over it, drops the
 * lock and checks the result, going back to the old file if the check fails.
 */
#include "import/ReplacedFile.h"

#include "data/DataError.h"
#include "data/sqlite/SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qel {

using namespace qel::data;

namespace {

const char KeptInfix[] = ".replaced";

QByteArray nameOf(const QString& path) {
    return QFile::encodeName(path);
}

QString systemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

// Whether SQLite finds the file sound.
bool passesCheck(const QString& path, QString& reason) {
    sqlite3* db = nullptr;
    bool ok = false;
    // SQLite can hand back a connection even when opening fails, so the error text is read from it
    // and it is closed on both paths.
    if (sqlite3_open_v2(nameOf(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const char* answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // quick_check answers a sound file with the single row "ok"; otherwise the first row
            // is its first finding, which becomes the reason.
            ok = answer && std::strcmp(answer, "ok") == 0;
            reason = QString::fromUtf8(answer ? answer : "no answer");
        } else {
            reason = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    } else {
        reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open it");
    }
    sqlite3_close(db);
    return ok;
}

}  // namespace

ReplacedFile::ReplacedFile(const QString& path) : FPath(path) {
    struct stat info {};
    if (::stat(nameOf(path).constData(), &info) != 0)
        throw DataError(QStringLiteral("Cannot read %1: %2").arg(path, systemError()));
    FMode = info.st_mode & 07777;
    if (isReadOnlyFile(path))
        throw DataError(QStringLiteral("%1 is read-only (no write permission): qel import --replace leaves it as it "
                                       "is, as qel put does")
                            .arg(path));
    if (QFileInfo(path + QStringLiteral("-wal")).exists())
        throw DataError(QStringLiteral("%1 has a \"-wal\" file beside it: another program has it open, or a writer "
                                       "was killed; close that program, or open the database once to recover it, "
                                       "then replace it")
                            .arg(path));
    // A missing journal has size 0 and passes, as does an empty one, which holds nothing to roll
    // back.
    if (QFileInfo(path + QStringLiteral("-journal")).size() > 0)
        throw DataError(QStringLiteral("%1 has a \"-journal\" file beside it: a write to it is unfinished; open the "
                                       "database once to roll it back, then replace it")
                            .arg(path));
    // No wait: a program that holds it now is in the way.
    if (sqlite3_open_v2(nameOf(path).constData(), &FHold, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(FHold, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before release() closes it. The
        // destructor does not run when a constructor throws, hence the release here.
        const QString reason = QString::fromUtf8(FHold ? sqlite3_errmsg(FHold) : "cannot open it");
        release();
        throw DataError(
            QStringLiteral("%1 is in use by another program (%2); close it, then replace the file").arg(path, reason));
    }
}

ReplacedFile::~ReplacedFile() {
    release();
}

// A second call finds FHold null and does nothing, so the destructor can follow replaceWith.
void ReplacedFile::release() {
    if (!FHold) return;
    sqlite3_exec(FHold, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(FHold);
    FHold = nullptr;
}

void ReplacedFile::replaceWith(const QString& newFile) {
    // A hard link gives the old data a second name without copying it, so it stays reachable after
    // the rename over FPath. link fails on an existing name, hence the unlink of a leftover one
    // first.
    const QString kept = FPath + QLatin1String(KeptInfix);
    ::unlink(nameOf(kept).constData());
    if (::link(nameOf(FPath).constData(), nameOf(kept).constData()) != 0)
        throw DataError(
            QStringLiteral("Cannot keep %1 under a second name while it is replaced: %2").arg(FPath, systemError()));
    // The mode is set before the rename, so the new file does not appear under FPath with other
    // permissions.
    if (::chmod(nameOf(newFile).constData(), FMode) != 0 ||
        std::rename(nameOf(newFile).constData(), nameOf(FPath).constData()) != 0) {
        // Read before the unlink, which may overwrite errno.
        const QString reason = systemError();
        ::unlink(nameOf(kept).constData());
        throw DataError(QStringLiteral("Cannot rename the new database to %1: %2").arg(FPath, reason));
    }
    release();
    QString reason;
    if (!passesCheck(FPath, reason)) {
        // Renaming the kept name over FPath brings the old file back and drops the rejected one in
        // one step.
        std::rename(nameOf(kept).constData(), nameOf(FPath).constData());
        throw DataError(QStringLiteral("The new database did not pass SQLite's check under the name %1 (%2); the old "
                                       "one was put back")
                            .arg(FPath, reason));
    }
    ::unlink(nameOf(kept).constData());
}

}  // namespace qel
