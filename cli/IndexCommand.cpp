// qel index DB: the persistent index on the answers' TaskID, which makes
// showing a task read only its answers. Opening a database never adds it; this
// is the user's explicit request.

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "data/DataError.h"
#include "data/Transaction.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <string>

using namespace qel::taskpages;

namespace qel {

using namespace qel::data;

namespace {

using qel::taskpages::AnswersTable;
using qel::taskpages::TaskIdField;

struct IndexArguments {
    std::string database;
    bool quiet = false;
};

// One decimal is enough for a running clock: 12345 ms gives "12.3".
QString seconds(qint64 milliseconds) {
    return QString::number(double(milliseconds) / 1000, 'f', 1);
}

// Building the index is one statement whose progress SQLite does not count:
// the line shows the time it has taken so far.
class IndexProgress {
public:
    // Whether a line is wanted is settled once, and the clock starts here. The destructor erases
    // the line on every way out of the scope, a thrown DataError included.
    explicit IndexProgress(bool quiet) : FWanted(messages::progressWanted(quiet)) { FTimer.start(); }
    ~IndexProgress() { messages::clearProgress(); }

    // Called back by addIndex while it builds: false asks it to stop, true to go on. The flag is
    // looked at on every call, the line redrawn at most every 200 ms: with calls at 150, 210 and
    // 300 ms only the one at 210 writes.
    bool working() {
        if (interrupted()) return false;
        const qint64 now = FTimer.elapsed();
        if (FWanted && now - FShown >= 200) {
            FShown = now;
            messages::showProgress(QStringLiteral("indexing, %1 s").arg(seconds(now)));
        }
        return true;
    }

private:
    bool FWanted;
    // Milliseconds since the start at the last redraw; beginning at 0 keeps an index built in
    // under 200 ms from showing a line at all.
    qint64 FShown = 0;
    QElapsedTimer FTimer;
};

// Looks for the index twice: first without a transaction, so that a file that has it is not
// reserved for writing, then again inside one, because another program may have added it in
// between.
int runIndex(const IndexArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    const QString what = QStringLiteral("%1.%2").arg(AnswersTable, TaskIdField);
    // Refused before any secret is read or the database opened.
    if (!file.engine->addsIndexes) {
        messages::error(QStringLiteral("%1 is a %2 database: qel index adds the %3 index to SQLite files only "
                                       "(this engine finds a task's answers its own way)")
                            .arg(file.shown, file.engine->name, what));
        return ExitError;
    }
    const QelSecrets secrets = readQelSecrets(false, file);
    QelDatabase opened(file, secrets.databasePassword);
    Database& database = opened.database();
    if (database.indexOn(AnswersTable, TaskIdField) == IndexState::Present) {
        messages::note(QStringLiteral("%1 already has an index on %2: nothing to do").arg(file.shown, what));
        return ExitOk;
    }
    QElapsedTimer timer;
    timer.start();
    watchInterrupts();
    // Declared outside the try block, since the last message depends on it.
    bool added = false;
    try {
        // Reserved from the start (a read-only file is refused here): no other
        // writer between the check and the index.
        Transaction transaction(database);
        if (database.indexOn(AnswersTable, TaskIdField) == IndexState::Missing) {
            if (!arguments.quiet)
                messages::note(QStringLiteral("indexing the %1 answers of %2 by %3")
                                   .arg(database.openTable(AnswersTable)->rowCount())
                                   .arg(file.shown, TaskIdField));
            IndexProgress progress(arguments.quiet);
            database.addIndex(AnswersTable, TaskIdField, [&progress] { return progress.working(); });
            // Reached only when addIndex returns normally; a throw goes past it and past setting
            // `added`.
            transaction.commit();
            added = true;
        }
    } catch (const DataError& e) {
        // A build stopped by the callback and a real failure are both expected here as DataError;
        // the flag tells them apart. Once it is raised, a DataError is reported as an interruption
        // whatever its cause.
        if (interrupted()) {
            messages::error(QStringLiteral("interrupted: %1 is as it was").arg(file.shown));
            return ExitInterrupted;
        }
        messages::error(QStringLiteral("%1 (the database is as it was)").arg(e.text()));
        return ExitError;
    }
    if (added)
        messages::note(QStringLiteral("%1 indexed by %2 in %3 s").arg(file.shown, what, seconds(timer.elapsed())));
    else  // by another program, meanwhile
        messages::note(QStringLiteral("%1 already has an index on %2: nothing to do").arg(file.shown, what));
    return ExitOk;
}

}  // namespace

// runIndex gets its arguments only after parsing, so the action shares ownership of the struct
// that the options write into.
Command indexCommand() {
    return {"index", "Add the index on the answers' TaskID to an SQLite file, which speeds up showing a task",
            [](CLI::App& sub) -> RunCommand {
                auto arguments = std::make_shared<IndexArguments>();
                sub.add_option("DB", arguments->database,
                               "The SQLite database file (not a PostgreSQL URI: a server keeps its own indexes)")
                    ->required();
                sub.add_flag("-q,--quiet", arguments->quiet, "No progress line");
                sub.footer(
                    "Neither the viewer nor the other subcommands change a file to speed it up; this does,\n"
                    "once, in one transaction (a failure or an interruption leaves the file as it was).\n"
                    "A file that has the index already is left alone. qel import makes it in the copies\n"
                    "it writes.\n"
                    "Exit status: 0 indexed or already indexed, 2 error, 130 interrupted.\n"
                    "Example: qel index questions.sqlite");
                return [arguments] { return runIndex(*arguments); };
            }};
}

}  // namespace qel
