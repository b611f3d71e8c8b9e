// The SQLite target: the new database is written to a temporary file beside the
// destination, checked, flushed to disk and renamed over the destination at
// commit, so the destination is either untouched or complete.

#include "ImportTarget.h"

#include "DataError.h"
#include "RowChecksum.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

QString quoted(const QString& identifier)
{
    QString text = identifier;
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

QString declaredType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer: return QStringLiteral("INTEGER");
    case FieldKind::Real: return QStringLiteral("REAL");
    case FieldKind::Boolean: return QStringLiteral("BOOLEAN");
    case FieldKind::Blob: return QStringLiteral("BLOB");
    case FieldKind::DateTime: return QStringLiteral("DATETIME");
    default: return QStringLiteral("TEXT");
    }
}

void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

class SqliteTarget : public ImportTarget {
public:
    explicit SqliteTarget(const QString& path) : FPath(QFileInfo(path).absoluteFilePath()) {}

    ~SqliteTarget() override
    {
        finalizeInsert();
        if (FDb)
            sqlite3_close(FDb);
        if (!FCommitted && !FTempPath.isEmpty())
            QFile::remove(FTempPath);
    }

    QString location() const override { return FPath; }

    void prepare(const QStringList&, bool replace) override
    {
        const QFileInfo info(FPath);
        if (info.exists() && !info.isFile())
            throw DataError(QStringLiteral("%1 exists and is not a file").arg(FPath));
        if (info.exists() && info.size() > 0 && !replace)
            throw DataError(QStringLiteral("%1 already exists and holds data; give --replace to replace it").arg(FPath));
        if (!info.absoluteDir().exists())
            throw DataError(QStringLiteral("The directory of %1 does not exist").arg(FPath));
        QTemporaryFile temporary(FPath + QStringLiteral(".import-XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open())
            throw DataError(QStringLiteral("Cannot create a file beside %1: %2").arg(FPath, temporary.errorString()));
        FTempPath = temporary.fileName();
        temporary.close();
        if (sqlite3_open_v2(QFile::encodeName(FTempPath).constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            fail(QStringLiteral("cannot open the new file"));
        // The file is temporary until commit: no journal needed, one flush at the end.
        exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 4096; BEGIN");
    }

    void createTable(const QString& name, const QVector<FieldInfo>& fields) override
    {
        FName = name;
        FFields = fields;
        const int key = importKeyColumn(fields);
        QStringList columns;
        QStringList marks;
        for (int i = 0; i < fields.size(); ++i) {
            columns << quoted(fields[i].name) + ' ' + declaredType(fields[i].kind) +
                           (i == key ? QStringLiteral(" PRIMARY KEY") : QString());
            marks << QStringLiteral("?");
        }
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(name), columns.join(QStringLiteral(", "))).toUtf8());
        finalizeInsert();
        const QByteArray insert =
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(name), marks.join(',')).toUtf8();
        if (sqlite3_prepare_v2(FDb, insert.constData(), -1, &FInsert, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot prepare the rows of %1").arg(name));
    }

    void appendRow(const RowValues& values) override
    {
        for (int i = 0; i < FFields.size(); ++i)
            bind(i + 1, values.value(i), FFields[i].kind);
        if (sqlite3_step(FInsert) != SQLITE_DONE)
            fail(QStringLiteral("cannot write a row of %1").arg(FName));
        sqlite3_reset(FInsert);
    }

    void finishTable() override
    {
        finalizeInsert();
        const int indexed = importIndexedColumn(FFields);
        if (indexed >= 0)
            exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(quoted(FName + '_' + FFields[indexed].name), quoted(FName), quoted(FFields[indexed].name))
                     .toUtf8());
    }

    void scanTable(const QString& name, const std::function<void(const RowValues&)>& visit) override
    {
        sqlite3_stmt* scan = nullptr;
        const QByteArray sql = QStringLiteral("SELECT * FROM %1").arg(quoted(name)).toUtf8();
        if (sqlite3_prepare_v2(FDb, sql.constData(), -1, &scan, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot read %1 back").arg(name));
        const int count = sqlite3_column_count(scan);
        RowValues values(count);
        int step;
        while ((step = sqlite3_step(scan)) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i)
                values[i] = columnValue(scan, i);
            visit(values);
        }
        sqlite3_finalize(scan);
        if (step != SQLITE_DONE)
            fail(QStringLiteral("cannot read %1 back").arg(name));
    }

    void commit() override
    {
        exec("COMMIT");
        if (sqlite3_close(FDb) != SQLITE_OK)
            fail(QStringLiteral("cannot close the new file"));
        FDb = nullptr;
        syncPath(FTempPath, O_RDONLY);
        if (std::rename(QFile::encodeName(FTempPath).constData(), QFile::encodeName(FPath).constData()) != 0)
            throw DataError(QStringLiteral("Cannot rename the new database to %1: %2")
                                .arg(FPath, QString::fromLocal8Bit(strerror(errno))));
        FCommitted = true;
        syncPath(QFileInfo(FPath).absolutePath(), O_RDONLY | O_DIRECTORY);
    }

private:
    void bind(int index, const QVariant& value, FieldKind kind)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(FInsert, index);
        } else if (kind == FieldKind::Integer || kind == FieldKind::Boolean) {
            rc = sqlite3_bind_int64(FInsert, index, kind == FieldKind::Boolean ? value.toBool() : value.toLongLong());
        } else if (kind == FieldKind::Real) {
            rc = sqlite3_bind_double(FInsert, index, value.toDouble());
        } else if (kind == FieldKind::Blob) {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(FInsert, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray text =
                (kind == FieldKind::DateTime ? importDateTimeText(value) : value.toString()).toUtf8();
            rc = sqlite3_bind_text64(FInsert, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("cannot write a value of %1").arg(FName));
    }

    static QVariant columnValue(sqlite3_stmt* scan, int column)
    {
        switch (sqlite3_column_type(scan, column)) {
        case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(scan, column));
        case SQLITE_FLOAT: return sqlite3_column_double(scan, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(scan, column)),
                                     sqlite3_column_bytes(scan, column));
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(scan, column);
            const int size = sqlite3_column_bytes(scan, column);
            return size ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
        }
        default: return QVariant();
        }
    }

    void exec(const QByteArray& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(message ? message : "unknown error");
            sqlite3_free(message);
            throw DataError(QStringLiteral("%1: %2").arg(FPath, reason));
        }
    }

    [[noreturn]] void fail(const QString& what) const
    {
        throw DataError(QStringLiteral("%1: %2: %3").arg(FPath, what, QString::fromUtf8(sqlite3_errmsg(FDb))));
    }

    void finalizeInsert()
    {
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
};

}  // namespace

std::unique_ptr<ImportTarget> openSqliteTarget(const QString& path) { return std::make_unique<SqliteTarget>(path); }
