#pragma once
// What the display and window-opening benchmarks share: the generated
// databases named on the command line, scratch copies of them (the generated
// files themselves are never opened by the viewer, so they keep their state:
// no index), the window built on a copy the way the program builds it, and the
// stored rows of a task for the deciphering-only reference.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>
#include <string>

class TForm1;
class TQEL_blowfish;
struct FormSettings;

namespace bench {

struct Databases {
    QString prefixFile;  // settings file with ContentKeyPrefix=...
    QString display;     // 1 task with 1,000 answers of 4 KiB
    QString small;       // 1,000 tasks, 10,000 answers
    QString large;       // 100,000 tasks, 1,000,000 answers
    QString scratch;     // where the copies go; a new temporary directory when empty
    int32_t taskId = 500;
    int settleMilliseconds = 2000;  // see Settle()
};

// Takes this program's options out of argv (the rest is Google Benchmark's):
// --db-dir DIR (display.sqlite, ratio.sqlite, large.sqlite, bench.ini in it),
// --display-db, --small-db, --large-db, --prefix-file, --scratch, --task N,
// --settle-ms N.
// Throws std::runtime_error on a bad option.
Databases TakeOptions(int& argc, char** argv);

void SetDatabases(const Databases& databases);
const Databases& GetDatabases();

// The directory that holds the scratch copies.
QString ScratchDirectory();
enum class CopyState {
    Cached,    // the copy's pages stay in the system's file cache, as after copying
    Evicted,   // dropped from the file cache: the next read comes from the disk
    ReadOnly,  // cached, and nobody may write it: the viewer opens it read-only
};

// A new copy of `source` named `name` in the scratch directory, replacing any
// earlier copy of that name, written to disk before it is returned. Throws
// std::runtime_error.
QString FreshCopy(const QString& source, const QString& name, CopyState state = CopyState::Cached);
// The copy the viewer works on, made on first use and kept for the whole run
// (one per source and state).
QString WorkingCopy(const QString& source, CopyState state = CopyState::Cached);

// The content key prefix, read from the prefix file through the viewer's own
// settings code. It is never printed.
QString ContentKeyPrefix(const QString& database);

// The window's settings for `database`: the prefix as the program reads it, no
// password (SQLite), the page files in `pageDirectory`.
FormSettings SettingsFor(const QString& database, const QString& pageDirectory);

// TForm1 as the program makes it: constructed, not shown, no event loop run.
// Errors the window would show in its error box are collected in `errors`.
std::unique_ptr<TForm1> OpenForm(const FormSettings& settings, QStringList* errors);

// One window per database, made on first use, its first task shown once and
// settled, and kept until CloseSharedForms(), so that the repetitions of the
// display benchmarks do not each start and stop browser panes.
struct SharedForm {
    QString pageDirectory;
    FormSettings* settings = nullptr;
    TForm1* form = nullptr;
    QStringList* errors = nullptr;
};
SharedForm GetSharedForm(const QString& database);
void CloseSharedForms();

// Runs the event loop for a while, untimed: a new window starts the browser
// engine's helper processes, whose start-up would otherwise share the two
// cores with what is timed next.
void Settle();

// Makes the task with this Id the current row of the tasks table.
void GoToTask(TForm1& form, int32_t id);

// A stored row as the display reads it.
struct StoredRow {
    int32_t id = 0;
    QByteArray content;  // HtmlContCmpr, enciphered
};

// The task's row, then its answers in table order: the rows one display reads.
QVector<StoredRow> TaskRows(const QString& database, int32_t taskId);

// DecryptContent's recipe on one stored row with the project's components: a
// fresh MD5 component for the key, the one cipher keyed without a vector, the
// page deciphered in CBC, the key wiped. `page` receives the page bytes.
void DecipherRow(TQEL_blowfish& cipher, const std::string& prefix, const StoredRow& row, QByteArray& page);

// What ques.htm and ans.htm must hold after showing the task of these rows;
// an empty text when they do, else what differs.
QString CheckPageFiles(const QString& pageDirectory, const QVector<StoredRow>& rows, const std::string& prefix);

}  // namespace bench
