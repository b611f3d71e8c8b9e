// The SQLite target: the new database is written to a work file beside the
// destination ("<name>.import-XXXXXX"), checked, flushed to disk and renamed
// over the destination at commit, so the destination is either untouched or
// complete. SQLite needs a name to open, so the work file has one; an import
// holds a lock on it while it runs, and the next import to the same
// destination removes the work files nobody holds (left by a killed import).

#include "import/ImportTarget.h"

#include "data/DataError.h"
#include "data/SqlNames.h"
#include "data/sqlite/SqliteNames.h"
#include "data/sqlite/SqliteRowScan.h"
#include "import/ImportRow.h"
#include "import/ReplacedFile.h"
#include "import/RowChecksum.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace qel {

using namespace qel::data;

namespace {

// The rows of a statement as a RowScan, for ImportRow.
class StatementScan : public RowScan {
public:
    // The statement is borrowed: the code that prepared it also finalizes it, once the scan is
    // done with it.
    explicit StatementScan(sqlite3_stmt* statement) : FStatement(statement) {}
    // False means either the end of the rows or an error, so the step's result is kept. checksum()
    // compares it with SQLITE_DONE to tell a complete read from a broken one.
    bool next() override { return (FResult = sqlite3_step(FStatement)) == SQLITE_ROW; }
    int result() const { return FResult; }
    ValueView value(int i) const override { return sqliteColumnView(FStatement, i); }

private:
    sqlite3_stmt* FStatement;
    int FResult = SQLITE_OK;
};

// A kind without a case of its own is declared TEXT. SQLite takes a column's affinity from these
// words: BOOLEAN and DATETIME match none of its named patterns and get NUMERIC, which leaves a
// date written as text alone but turns text that is purely a number into one.
QString declaredType(FieldKind kind) {
    switch (kind) {
        case FieldKind::Integer:
            return QStringLiteral("INTEGER");
        case FieldKind::Real:
            return QStringLiteral("REAL");
        case FieldKind::Boolean:
            return QStringLiteral("BOOLEAN");
        case FieldKind::Blob:
            return QStringLiteral("BLOB");
        case FieldKind::DateTime:
            return QStringLiteral("DATETIME");
        default:
            return QStringLiteral("TEXT");
    }
}

// Shared by createWorkFile() and removeStaleWorkFiles(). The infix and the length of the suffix
// (six characters) must agree in both, or files left by a killed import are no longer found.
const char WorkFileInfix[] = ".import-";

// The work file, created owner-only and locked; its name in `path`.
int createWorkFile(const QString& destination, QString& path) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
        // "bank.db" gives "bank.db.import-" and six of the 62 letters and digits. Staying in the
        // destination's directory keeps both names on one file system, which rename needs.
        path = destination + QLatin1String(WorkFileInfix) + suffix;
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A name already taken is worth another draw. Another error would most likely meet the
        // next name too, so it leaves the loop with errno still set for the message.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        // Locked, and still the file of that name (a cleanup may have taken it before the lock).
        struct stat held {
        }, named{};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(name.constData(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    throw DataError(
        QStringLiteral("Cannot create a file beside %1: %2").arg(destination, QString::fromLocal8Bit(strerror(errno))));
}

// Work files of earlier imports to `destination` that no import holds.
void removeStaleWorkFiles(const QString& destination) {
    const QFileInfo info(destination);
    const QString prefix = info.fileName() + QLatin1String(WorkFileInfix);
    const QDir directory = info.absoluteDir();
    for (const QString& name : directory.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(directory.filePath(name));
        // O_NONBLOCK keeps the open from waiting on a FIFO that happens to match the pattern, and
        // O_NOFOLLOW refuses a symbolic link.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat file {};
        // Getting the lock without waiting shows that no running import holds the file. It is
        // unlinked while the lock is still held, so an import that had just created it sees in
        // createWorkFile() that its name is gone and draws another.
        if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The flags let it take a directory as well as a file: a rename changes the directory, so the new
// name is on disk once the directory is flushed too.
void syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

class SqliteTarget : public ImportTarget {
public:
    // Made absolute at once, so a later change of the working directory cannot move the target.
    // Nothing on disk is touched before prepare().
    explicit SqliteTarget(const QString& path) : FPath(QFileInfo(path).absoluteFilePath()) {}

    // The order matters: SQLite refuses to close a connection with an unfinalized statement, and
    // the lock is let go last, after an uncommitted work file is removed. It also copes with a
    // prepare() that stopped halfway, since each step checks what exists.
    ~SqliteTarget() override {
        finalizeInsert();
        if (FDb) sqlite3_close(FDb);
        if (!FCommitted && !FTempPath.isEmpty()) QFile::remove(FTempPath);
        if (FWorkLock >= 0) ::close(FWorkLock);
    }

    QString location() const override { return FPath; }

    // The destination is checked before anything is created. A file of zero bytes counts as free
    // and needs no --replace; one byte is enough to be refused without it.
    void prepare(const QStringList&, bool replace) override {
        const QFileInfo info(FPath);
        if (info.exists() && !info.isFile()) throw DataError(QStringLiteral("%1 exists and is not a file").arg(FPath));
        if (info.exists() && info.size() > 0 && !replace)
            throw DataError(
                QStringLiteral("%1 already exists and holds data; give --replace to replace it").arg(FPath));
        if (!info.absoluteDir().exists())
            throw DataError(QStringLiteral("The directory of %1 does not exist").arg(FPath));
        // Engaged for a destination with data in it; commit() later chooses its way of replacing
        // by this. A missing or empty destination leaves it unset.
        if (info.exists() && info.size() > 0) FReplaced.emplace(FPath);
        removeStaleWorkFiles(FPath);
        FWorkLock = createWorkFile(FPath, FTempPath);
        // Without SQLITE_OPEN_CREATE this opens the very file that createWorkFile() made and
        // locked; SQLite takes an empty file as a new database. Should it fail, the destructor
        // closes the handle.
        if (sqlite3_open_v2(QFile::encodeName(FTempPath).constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            fail(QStringLiteral("cannot open the new file"));
        // The file is temporary until commit: no journal needed, one flush at the end.
        exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 4096; BEGIN");
    }

    // Makes the table and prepares the insert that appendRow() reuses for each row. The name and
    // fields are remembered for finishTable() and checksum(), so both must be called before the
    // next table is created.
    void createTable(const QString& name, const QVector<FieldInfo>& fields) override {
        FName = name;
        FFields = fields;
        const int key = importKeyColumn(fields);
        QStringList columns;
        QStringList marks;
        for (int i = 0; i < fields.size(); ++i) {
            // An Integer key column becomes INTEGER PRIMARY KEY, which SQLite stores as the rowid
            // itself. If no index equals the key, the table gets no primary key.
            columns << quotedIdentifier(fields[i].name) + ' ' + declaredType(fields[i].kind) +
                           (i == key ? QStringLiteral(" PRIMARY KEY") : QString());
            marks << QStringLiteral("?");
        }
        exec(QStringLiteral("CREATE TABLE %1 (%2)")
                 .arg(quotedIdentifier(name), columns.join(QStringLiteral(", ")))
                 .toUtf8());
        finalizeInsert();
        const QByteArray insert =
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quotedIdentifier(name), marks.join(',')).toUtf8();
        if (sqlite3_prepare_v2(FDb, insert.constData(), -1, &FInsert, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot prepare the rows of %1").arg(name));
    }

    // The row must have one value for each field in createTable()'s order, as SQLite numbers
    // parameters from 1: row[0] goes to the first mark. The reset makes the statement ready to be
    // bound again.
    void appendRow(const ImportRow& row) override {
        for (int i = 0; i < row.size(); ++i) bind(i + 1, row[i]);
        if (sqlite3_step(FInsert) != SQLITE_DONE) fail(QStringLiteral("cannot write a row of %1").arg(FName));
        sqlite3_reset(FInsert);
    }

    // The index is made after the rows, so it is built once instead of being updated by each
    // insert.
    void finishTable() override {
        finalizeInsert();
        const int indexed = importIndexedColumn(FFields);
        if (indexed >= 0) exec(sqliteIndexStatement(FName, FFields[indexed].name).toUtf8());
    }

    // Read back through the file's own rows, as the source was read.
    RowChecksum checksum() override {
        // The columns are named in field order, so the values reach ImportRow in the order it was
        // given the fields. The read uses the same connection and so sees rows not yet committed;
        // it must come before commit(), which closes it.
        QStringList columns;
        for (const FieldInfo& field : FFields) columns << quotedIdentifier(field.name);
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM %2").arg(columns.join(','), quotedIdentifier(FName)).toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(FDb, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot read %1 back").arg(FName));
        RowChecksum sum;
        ImportRow row(FFields, FName);
        StatementScan scan(statement);
        try {
            while (scan.next()) {
                row.read(scan);
                sum.add(row);
            }
        } catch (...) {
            // An unfinalized statement would keep the connection from closing.
            sqlite3_finalize(statement);
            throw;
        }
        sqlite3_finalize(statement);
        if (scan.result() != SQLITE_DONE) fail(QStringLiteral("cannot read %1 back").arg(FName));
        return sum;
    }

    // SQLite flushes nothing itself here, so the order carries the promise: commit, close, flush
    // the file, rename, flush the directory. Renaming before the flush could leave the final name
    // on incomplete data after a power cut.
    void commit() override {
        exec("COMMIT");
        if (sqlite3_close(FDb) != SQLITE_OK) fail(QStringLiteral("cannot close the new file"));
        FDb = nullptr;
        syncPath(FTempPath, O_RDONLY);
        if (FReplaced) {
            FReplaced->replaceWith(FTempPath);
        } else if (std::rename(QFile::encodeName(FTempPath).constData(), QFile::encodeName(FPath).constData()) != 0) {
            throw DataError(QStringLiteral("Cannot rename the new database to %1: %2")
                                .arg(FPath, QString::fromLocal8Bit(strerror(errno))));
        }
        // Set as soon as the work file has its final name; until then a failure makes the
        // destructor remove it.
        FCommitted = true;
        syncPath(QFileInfo(FPath).absolutePath(), O_RDONLY | O_DIRECTORY);
    }

private:
    void bind(int index, const ValueView& value) {
        int rc = SQLITE_OK;
        switch (value.type) {
            case ValueView::Type::Null:
                rc = sqlite3_bind_null(FInsert, index);
                break;
            case ValueView::Type::Integer:
                rc = sqlite3_bind_int64(FInsert, index, value.integer);
                break;
            case ValueView::Type::Real:
                rc = sqlite3_bind_double(FInsert, index, value.real);
                break;
            case ValueView::Type::Blob:
                // SQLite binds a null pointer as NULL, so an empty value is passed as "" to stay
                // an empty blob or text. SQLITE_TRANSIENT makes SQLite copy the bytes, which need
                // not outlive the call.
                rc = sqlite3_bind_blob64(FInsert, index, value.bytes.empty() ? "" : value.bytes.data(),
                                         sqlite3_uint64(value.bytes.size()), SQLITE_TRANSIENT);
                break;
            case ValueView::Type::Text:
                rc = sqlite3_bind_text64(FInsert, index, value.bytes.empty() ? "" : value.bytes.data(),
                                         sqlite3_uint64(value.bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
        }
        if (rc != SQLITE_OK) fail(QStringLiteral("cannot write a value of %1").arg(FName));
    }

    void exec(const QByteArray& sql) {
        char* message = nullptr;
        if (sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied before the message is freed; SQLite allocated it, so sqlite3_free() must
            // release it.
            const QString reason = QString::fromUtf8(message ? message : "unknown error");
            sqlite3_free(message);
            throw DataError(QStringLiteral("%1: %2").arg(FPath, reason));
        }
    }

    // Reads the connection's latest error, so call it before another SQLite call replaces that.
    // The message names the destination, not the work file.
    [[noreturn]] void fail(const QString& what) const {
        throw DataError(QStringLiteral("%1: %2: %3").arg(FPath, what, QString::fromUtf8(sqlite3_errmsg(FDb))));
    }

    // May be called repeatedly: finalizing a null statement does nothing, and the pointer is
    // cleared each time.
    void finalizeInsert() {
        sqlite3_finalize(FInsert);
        FInsert = nullptr;
    }

    QString FPath;
    QString FTempPath;
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FInsert = nullptr;
    QString FName;
    QVector<FieldInfo> FFields;
    bool FCommitted = false;
    int FWorkLock = -1;                     // held open, locked, until the import ends
    std::optional<ReplacedFile> FReplaced;  // the file replaced, held until then
};

}  // namespace

std::unique_ptr<ImportTarget> openSqliteTarget(const QString& path) {
    return std::make_unique<SqliteTarget>(path);
}

}  // namespace qel
