/*
 * Makes databases for the writing tests and reads them back. A database is either the sample
 * copied into a scratch directory or one created from Schema and filled with predictable pages.
 * storedRows() then fetches the enciphered bytes, decipher() turns them into pages under a given
 * prefix, and the checks compare those with the expected files, with madePage() or with a second
 * database. Reading back works on an SQLite file or a PostgreSQL URI, while query() and the
 * functions that create databases take SQLite files alone. Failing SQL throws; a page that reads
 * wrongly makes the check return false and name the row in `failure`.
 */
#include "tests/support/WriteTestSupport.h"

#include "data/postgres/PgLink.h"
#include "data/postgres/PgValues.h"
#include "pages/PageCipher.h"
#include "tests/support/DataTestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <stdexcept>

using namespace qel::data;

namespace qeltest::write {

namespace {

// Values are bound by position, so `bound` must follow the order of the question marks in `sql`.
// The exception carries the statement as well as the driver's message, since a test may run many.
void run(QSqlQuery& q, const QString& sql, const QVariantList& bound) {
    if (!q.prepare(sql)) throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
    for (const QVariant& value : bound) q.addBindValue(value);
    if (!q.exec()) throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
}

// Any location without this exact prefix is opened as an SQLite file.
bool onServer(const QString& location) {
    return location.startsWith(QStringLiteral("postgresql://"));
}

// One statement per entry, because the SQLite driver runs a single statement per query. INTEGER
// PRIMARY KEY makes Id an alias of rowid, so the reads below that order by rowid get the rows in
// Id order.
const char* Schema[] = {
    "CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, Caption TEXT, HtmlContCmpr BLOB, HtmlImgCont BLOB, Score INTEGER)",
    "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, Caption TEXT, HtmlContCmpr BLOB, IsRight INTEGER)",
};

}  // namespace

QString sampleDatabase() {
    return QStringLiteral(QEL_TEST_DATA_DIR "/sample/sample.sqlite");
}

QByteArray expectedPage(int taskId, const char* kind) {
    QFile file(QStringLiteral(QEL_TEST_DATA_DIR "/sample/expected/%1.%2.htm").arg(taskId).arg(kind));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no expected page " + file.fileName().toStdString());
    return file.readAll();
}

QString copySample(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("sample.sqlite"));
    // QFile::copy() refuses to overwrite, so an earlier copy in the same directory has to go
    // first.
    QFile::remove(path);
    if (!QFile::copy(sampleDatabase(), path)) throw std::runtime_error("cannot copy the sample database");
    // The copy takes over the fixture's permissions, which may be read-only; the tests need to
    // write to it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

QString emptyDatabase(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("empty.sqlite"));
    for (const char* sql : Schema) query(path, sql);
    return path;
}

// A statement that yields no rows, such as CREATE TABLE, gives an empty list.
QVariantList query(const QString& file, const QString& sql, const QVariantList& bound) {
    QVariantList result;
    withConnection(file, [&](QSqlDatabase db) {
        QSqlQuery q(db);
        run(q, sql, bound);
        while (q.next()) result << q.value(0);
    });
    return result;
}

// Both branches select the same three columns in Id order, so rows from a file and from a server
// can be compared by position. Tasks have no TaskID column; the literal 0 stands in its place and
// becomes the row's taskId.
std::vector<StoredRow> storedRows(const QString& location, const QString& table) {
    std::vector<StoredRow> rows;
    const bool answers = table == QStringLiteral("t_Answers");
    if (onServer(location)) {
        PgLink link(location, QString());
        const PgResult result =
            link.exec(QStringLiteral("SELECT \"Id\", %1, \"HtmlContCmpr\" FROM \"%2\" ORDER BY \"Id\"")
                          .arg(answers ? QStringLiteral("\"TaskID\"") : QStringLiteral("0"), table));
        for (int row = 0; row < result.rowCount(); ++row)
            rows.push_back(StoredRow{result.bytes(row, 0).toLongLong(), result.bytes(row, 1).toLongLong(),
                                     pgValue(pgtype::Bytea, result.bytes(row, 2)).toByteArray()});
        return rows;
    }
    const QString& file = location;
    withConnection(file, [&](QSqlDatabase db) {
        QSqlQuery q(db);
        run(q,
            QStringLiteral("SELECT Id, %1, HtmlContCmpr FROM %2 ORDER BY rowid")
                .arg(answers ? QStringLiteral("TaskID") : QStringLiteral("0"), table),
            {});
        while (q.next())
            rows.push_back(StoredRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toByteArray()});
    });
    return rows;
}

// Gives one line per row, tasks before answers. The two kinds of location format a row
// differently, so compare only texts taken from the same kind.
QString everything(const QString& location) {
    QString text;
    if (onServer(location)) {
        PgLink link(location, QString());
        for (const char* table : {"t_Tasks", "t_Answers"}) {
            const PgResult result =
                link.exec(QStringLiteral("SELECT t::text FROM \"%1\" t ORDER BY \"Id\"").arg(table));
            for (int row = 0; row < result.rowCount(); ++row) text += result.text(row, 0) + '\n';
        }
        return text;
    }
    const QString& file = location;
    // quote() writes NULL as a word and a blob as hex. Without it a single NULL column would turn
    // the whole concatenation into NULL.
    for (const char* table : {"t_Tasks", "t_Answers"})
        for (const QVariant& row :
             query(file, QStringLiteral("SELECT quote(Id) || ',' || quote(Caption) || ',' || quote(HtmlContCmpr) "
                                        "FROM %1 ORDER BY rowid")
                             .arg(table)))
            text += row.toString() + '\n';
    return text;
}

// The row's Id takes part in the cipher, so the same bytes read differently under another Id. The
// page is as long as the stored bytes.
QByteArray decipher(const std::string& prefix, int32_t id, const QByteArray& stored) {
    QByteArray page(stored.size(), '\0');
    qel::PageDecipherer(prefix).decipher(id, stored.constData(), page.data(), size_t(stored.size()));
    return page;
}

QByteArray encipher(const std::string& prefix, int32_t id, const QByteArray& page) {
    QByteArray stored(page.size(), '\0');
    qel::PageDecipherer(prefix).encipher(id, page.constData(), stored.data(), size_t(page.size()));
    return stored;
}

bool sampleReadsUnder(const QString& file, const std::string& prefix, QString* failure) {
    // Each answer is deciphered under its own Id before being joined to the others of its task;
    // joining the stored bytes first would lose those Ids. The join follows Id order, which is the
    // order the expected answers file must have.
    std::map<int64_t, QByteArray> answers;
    for (const StoredRow& row : storedRows(file, "t_Answers"))
        answers[row.taskId] += decipher(prefix, int32_t(row.id), row.stored);
    const std::vector<StoredRow> tasks = storedRows(file, "t_Tasks");
    if (tasks.size() != 6) {
        *failure = QStringLiteral("%1 tasks").arg(tasks.size());
        return false;
    }
    for (const StoredRow& task : tasks) {
        if (decipher(prefix, int32_t(task.id), task.stored) != expectedPage(int(task.id), "ques")) {
            *failure = QStringLiteral("the question of task %1").arg(task.id);
            return false;
        }
        // A task without answers gets an empty entry here, which matches only an empty expected
        // file.
        if (answers[task.id] != expectedPage(int(task.id), "ans")) {
            *failure = QStringLiteral("the answers of task %1").arg(task.id);
            return false;
        }
    }
    return true;
}

// Rows are paired by position, hence the exception when the row counts differ. Both sides are
// deciphered under the Id found in `file`. Empty pages are left out, as they would be equal under
// any prefix.
int pagesReadingAsBefore(const QString& file, const QString& original, const std::string& prefix) {
    int count = 0;
    for (const char* table : {"t_Tasks", "t_Answers"}) {
        const std::vector<StoredRow> now = storedRows(file, table);
        const std::vector<StoredRow> before = storedRows(original, table);
        if (now.size() != before.size()) throw std::runtime_error("the tables differ in size");
        for (size_t i = 0; i < now.size(); ++i) {
            const int32_t id = int32_t(now[i].id);
            if (!now[i].stored.isEmpty() &&
                decipher(prefix, id, now[i].stored) == decipher(prefix, id, before[i].stored))
                ++count;
        }
    }
    return count;
}

// Repeats a unit holding the Id and cuts it to length: for Id 1 the unit "<p>row 1 " has 9 bytes,
// so a size of 20 takes three units, 27 bytes, cut to 20. A size too small to reach the number
// gives the same page for every row.
QByteArray madePage(int32_t id, int size) {
    const QByteArray unit = QStringLiteral("<p>row %1 ").arg(id).toUtf8();
    QByteArray page;
    while (page.size() < size) page += unit;
    page.truncate(size);
    return page;
}

QString generatedDatabase(const QTemporaryDir& dir, const std::string& prefix, int tasks, int pageSize) {
    const QString path = dir.filePath(QStringLiteral("generated.sqlite"));
    for (const char* sql : Schema) query(path, sql);
    withConnection(path, [&](QSqlDatabase db) {
        // One transaction around all the inserts spares SQLite a commit per row, which matters
        // with many tasks.
        db.transaction();
        QSqlQuery q(db);
        for (int32_t id = 1; id <= tasks; ++id)
            run(q, "INSERT INTO t_Tasks(Id, Caption, HtmlContCmpr) VALUES (?, ?, ?)",
                {id, QStringLiteral("task %1").arg(id), encipher(prefix, id, madePage(id, pageSize))});
        // (id + 1) / 2 gives each task two answers in a row: answers 1 and 2 belong to task 1,
        // answers 3 and 4 to task 2. The negated Id in madePage() keeps the page of answer 3
        // different from that of task 3; the cipher still uses the positive Id.
        for (int32_t id = 1; id <= 2 * tasks; ++id)
            run(q, "INSERT INTO t_Answers(Id, TaskID, HtmlContCmpr) VALUES (?, ?, ?)",
                {id, (id + 1) / 2, encipher(prefix, id, madePage(-id, pageSize))});
        db.commit();
    });
    return path;
}

// Must rebuild the pages just as generatedDatabase() made them, including the negated Id for
// answers, and needs the same `pageSize`. `failure` is written only when the result is false.
bool generatedReadsUnder(const QString& file, const std::string& prefix, int pageSize, QString* failure) {
    for (const char* table : {"t_Tasks", "t_Answers"}) {
        const bool answers = QByteArray(table) == "t_Answers";
        for (const StoredRow& row : storedRows(file, table)) {
            const int32_t id = int32_t(row.id);
            if (decipher(prefix, id, row.stored) != madePage(answers ? -id : id, pageSize)) {
                *failure = QStringLiteral("%1 row %2").arg(table).arg(id);
                return false;
            }
        }
    }
    return true;
}

}  // namespace qeltest::write
