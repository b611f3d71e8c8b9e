/*
 * Prepares what the display and window-opening benchmarks run on: option parsing, scratch copies
 * of the generated databases, windows built on those copies, and the rows against which the
 * written pages are checked. SetDatabases must run first, since scratch location, prefix file and
 * settling time are read from the one shared Databases value. The usual path is WorkingCopy, then
 * GetSharedForm, GoToTask and the timed display, after which TaskRows and CheckPageFiles decipher
 * the same rows again and compare them with the page files. Failures here are thrown as
 * std::runtime_error.
 */
#include "bench/display/bench_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <map>
#include <stdexcept>

#include "crypto/QELblowfish.h"
#include "pages/PageCipher.h"
#include "settings/Settings.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"

using namespace qel;
using namespace qel::settings;
using namespace qel::viewer;
using namespace qel::data;

namespace bench {

namespace {

Databases g_databases;

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

// Options known here are consumed and the others are moved down over them, so argc and argv end up
// holding only what Google Benchmark should see. With "prog --task 7 --benchmark_list_tests",
// argv[1] becomes "--benchmark_list_tests" and argc becomes 2.
Databases TakeOptions(int& argc, char** argv) {
    Databases d;
    QString dir;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Advances the loop's own i, so the value is not looked at again as an option.
        const auto value = [&] {
            if (i + 1 >= argc) Fail(arg + " needs a value");
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == "--db-dir") {
            dir = value();
        } else if (arg == "--display-db") {
            d.display = value();
        } else if (arg == "--small-db") {
            d.small = value();
        } else if (arg == "--large-db") {
            d.large = value();
        } else if (arg == "--prefix-file") {
            d.prefixFile = value();
        } else if (arg == "--scratch") {
            d.scratch = value();
        } else if (arg == "--task") {
            bool ok = false;
            d.taskId = value().toInt(&ok);
            // toInt clears ok for text that is not a number or does not fit an int; 0 is refused
            // too, because GoToTask turns an Id into row Id - 1.
            if (!ok || d.taskId < 1) Fail("--task needs a task Id");
        } else if (arg == "--settle-ms") {
            bool ok = false;
            d.settleMilliseconds = value().toInt(&ok);
            if (!ok || d.settleMilliseconds < 0) Fail("--settle-ms needs a number of milliseconds");
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Filled in after the loop and only where still empty, so a file named by its own option wins
    // over --db-dir wherever either stands on the command line.
    if (!dir.isEmpty()) {
        const QDir base(dir);
        const auto fill = [&](QString& path, const char* name) {
            if (path.isEmpty()) path = base.filePath(QLatin1String(name));
        };
        fill(d.display, "display.sqlite");
        fill(d.small, "ratio.sqlite");
        fill(d.large, "large.sqlite");
        fill(d.prefixFile, "bench.ini");
    }
    return d;
}

void SetDatabases(const Databases& databases) {
    g_databases = databases;
}

const Databases& GetDatabases() {
    return g_databases;
}

// A directory given with --scratch is created if needed and left in place afterwards; only the
// temporary one is removed.
QString ScratchDirectory() {
    static std::unique_ptr<QTemporaryDir> temporary;  // removed with its copies at exit
    if (!g_databases.scratch.isEmpty()) {
        QDir().mkpath(g_databases.scratch);
        return g_databases.scratch;
    }
    if (!temporary) {
        temporary = std::make_unique<QTemporaryDir>(QDir::temp().filePath("display_bench-XXXXXX"));
        if (!temporary->isValid()) Fail("cannot make a scratch directory: " + temporary->errorString());
    }
    return temporary->path();
}

QString FreshCopy(const QString& source, const QString& name, CopyState state) {
    const QString path = QDir(ScratchDirectory()).filePath(name);
    // An earlier ReadOnly copy of this name may be in the way, so it is made writable before it is
    // removed. It has to go, because QFile::copy does not overwrite an existing file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(path);
    // SQLite could take a leftover rollback journal for one belonging to the new copy and roll it
    // back into it.
    QFile::remove(path + "-journal");
    if (!QFile::copy(source, path)) Fail("cannot copy " + source + " to " + path);
    // QFile::copy also copies the permissions, so a write-protected source would otherwise give a
    // copy in which no index can be made.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On disk before anything is timed, so that writing the copy back does not
    // overlap what is measured next.
    QFile copy(path);
    if (!copy.open(QIODevice::ReadOnly) || ::fsync(copy.handle()) != 0) Fail("cannot flush " + path);
    // The fsync above has to come first, as DONTNEED does not drop pages still waiting to be
    // written. posix_fadvise returns its error number, hence the test against 0.
    if (state == CopyState::Evicted && ::posix_fadvise(copy.handle(), 0, 0, POSIX_FADV_DONTNEED) != 0)
        Fail("cannot drop " + path + " from the file cache");
    if (state == CopyState::ReadOnly) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    return path;
}

QString WorkingCopy(const QString& source, CopyState state) {
    // Indexed by CopyState, so the order must follow the enumerators: ratio.sqlite in state
    // Evicted becomes evicted-ratio.sqlite.
    static const char* const kinds[] = {"work-", "evicted-", "readonly-"};
    static QHash<QString, QString> copies;
    const QString name = kinds[int(state)] + QFileInfo(source).fileName();
    auto found = copies.find(name);
    // FreshCopy runs before the insert, so a copy that failed is not remembered. Later calls
    // return the path alone: an Evicted copy is dropped from the file cache when it is made, not
    // at each call.
    if (found == copies.end()) found = copies.insert(name, FreshCopy(source, name, state));
    return *found;
}

QString ContentKeyPrefix(const QString& database) {
    // The viewer's settings order, with the database given as the environment
    // would give it and the prefix file in the place of the user's settings file.
    SettingsPlaces places;
    places.environment.insert(qel::settings::DatabaseVariable, database);
    places.userFile = g_databases.prefixFile;
    places.programDir = QCoreApplication::applicationDirPath();
    places.currentDir = QDir::currentPath();
    const ViewerSettings read = readSettings(places);
    if (!read.contentKeyPrefix) Fail("no ContentKeyPrefix in " + g_databases.prefixFile);
    checkContentKeyPrefix(*read.contentKeyPrefix, read.prefixSource);
    return *read.contentKeyPrefix;
}

FormSettings SettingsFor(const QString& database, const QString& pageDirectory) {
    return FormSettings{database, QString(), ContentKeyPrefix(database), pageDirectory, {}, {}};
}

// The reporter keeps the bare pointer, so the list must outlive the window.
std::unique_ptr<TForm1> OpenForm(const FormSettings& settings, QStringList* errors) {
    auto form = std::make_unique<TForm1>(settings);
    form->setErrorReporter([errors](const QString& message) { errors->append(message); });
    return form;
}

namespace {

// Members are destroyed in reverse order, so form must stay last: the window goes while its error
// list and page directory still exist.
struct KeptWindow {
    QTemporaryDir pages;
    FormSettings settings;
    QStringList errors;
    std::unique_ptr<TForm1> form;
};

std::map<QString, std::unique_ptr<KeptWindow>>& SharedForms() {
    static std::map<QString, std::unique_ptr<KeptWindow>> forms;
    return forms;
}

}  // namespace

// The window is stored only once it is complete, so an exception on the way leaves the entry null
// and the next call tries again. The returned pointers stay valid until CloseSharedForms, since
// each KeptWindow has its own heap allocation that does not move.
SharedForm GetSharedForm(const QString& database) {
    std::unique_ptr<KeptWindow>& window = SharedForms()[database];
    if (!window) {
        auto made = std::make_unique<KeptWindow>();
        made->settings = SettingsFor(database, made->pages.path());
        made->form = OpenForm(made->settings, &made->errors);
        // The panes' first page starts the browser engine's page processes.
        made->form->DBGrid1KeyUp(Qt::Key_Down, Qt::NoModifier);
        Settle();
        window = std::move(made);
    }
    return {window->pages.path(), &window->settings, window->form.get(), &window->errors};
}

// Must be called while the QApplication still exists, because widgets cannot outlive it.
void CloseSharedForms() {
    SharedForms().clear();
}

// Keeps polling until the time is up, even when no events are pending; with --settle-ms 0 no
// events are processed at all.
void Settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < g_databases.settleMilliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void GoToTask(TForm1& form, int32_t id) {
    Table& tasks = *form.ADOTable2;
    // Tasks are stored in Id order, one row each.
    while (tasks.loadedRowCount() < id && tasks.loadMore()) {
    }
    // Rows count from 0, so Id 500 is row 499 and needs 500 loaded rows. The check below catches a
    // table that is too short or has gaps in its Ids.
    tasks.moveTo(id - 1);
    if (tasks.fieldByName("Id").asInteger() != id) Fail(QString("no task %1 at row %2").arg(id).arg(id - 1));
}

QVector<StoredRow> TaskRows(const QString& database, int32_t taskId) {
    const QString connection = "display_bench_rows";
    QVector<StoredRow> rows;
    {
        // The inner block destroys the database handle and its queries before removeDatabase,
        // which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(database);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!db.open()) Fail("cannot open " + database + ": " + db.lastError().text());
        for (const char* sql : {"SELECT Id, HtmlContCmpr FROM t_Tasks WHERE Id = ?",
                                "SELECT Id, HtmlContCmpr FROM t_Answers WHERE TaskID = ? ORDER BY rowid"}) {
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(taskId);
            if (!query.exec()) Fail(query.lastError().text());
            while (query.next()) rows.append({query.value(0).toInt(), query.value(1).toByteArray()});
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (rows.isEmpty()) Fail(QString("%1 has no task %2").arg(database).arg(taskId));
    return rows;
}

void DecipherRow(TQEL_blowfish& cipher, const std::string& prefix, const StoredRow& row, QByteArray& page) {
    char key[qel::RowKeyLength];
    qel::rowKey(prefix, row.id, key);
    page.resize(row.content.size());
    qel::decipherPage(cipher, key, row.content.constData(), page.data(), uint32_t(row.content.size()));
}

// Needs the task's row first and the answers after it in table order, as TaskRows returns them,
// because ans.htm is compared with the answers joined without a separator.
QString CheckPageFiles(const QString& pageDirectory, const QVector<StoredRow>& rows, const std::string& prefix) {
    TQEL_blowfish cipher(nullptr);
    QByteArray question, answers, page;
    DecipherRow(cipher, prefix, rows[0], question);
    for (int i = 1; i < rows.size(); ++i) {
        DecipherRow(cipher, prefix, rows[i], page);
        answers += page;
    }
    // With a wrong prefix the window and this check would produce the same garbage and the
    // comparisons below would still pass, so the text itself is tested first.
    if (!question.startsWith("<html")) return "the task's page does not decipher to HTML: wrong prefix file?";
    const auto read = [&](const char* name) {
        QFile file(QDir(pageDirectory).filePath(QLatin1String(name)));
        // The marker keeps an unreadable ans.htm apart from the empty one expected for a task
        // without answers.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    if (read("ques.htm") != question) return "ques.htm differs from the task's deciphered page";
    if (read("ans.htm") != answers) return "ans.htm differs from the answers' deciphered pages";
    return QString();
}

}  // namespace bench
