// qel import SOURCE DEST: a question bank into a new SQLite file or a
// PostgreSQL database, all or nothing, checked on both sides (import/Importer.h).

#include "cli/BankFiles.h"
#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Progress.h"
#include "cli/Secrets.h"
#include "cli/TerminalText.h"
#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/Location.h"
#include "data/engines/DatabaseOpener.h"
#include "import/Importer.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace qel::settings;

namespace qel {

using namespace qel::data;

namespace {

// Filled by the option parser and read by runImport afterwards; a flag that is not given keeps its
// false, and an omitted schema stays empty.
struct ImportArguments {
    std::string source;
    std::string destination;
    bool replace = false;
    bool allTables = false;
    std::string schema;
    bool quiet = false;
};

// A file argument is taken from the current directory; a URI as it is.
QString location(const std::string& argument) {
    const QString given = QString::fromLocal8Bit(argument.c_str());
    return isUriLocation(given) ? given : QDir::current().absoluteFilePath(given);
}

// DatabasePassword belongs to the source: asked for when a Jet file needs it,
// passed on to a server when it is set (else libpq finds its own).
QString sourcePassword(const QString& source) {
    // The needsPassword case comes first because such a source cannot do without one; a URI uses
    // only what the settings hold, and an unset password becomes a null QString instead of an
    // error.
    if (engineForLocation(source).needsPassword(source)) return readQelSecrets(false, true).databasePassword;
    if (isUriLocation(source))
        return readSecretSettings(SettingsPlaces::fromSystem()).databasePassword.value_or(QString());
    return QString();
}

// Names and locations may hold characters a terminal would obey, so they go through terminalSafe.
// Rows and checksums are printed for both sides, next to each other, so that the reader can
// compare them.
void printReport(const ImportReport& report) {
    std::printf("Imported %s into %s\n", terminalSafe(report.source).c_str(), terminalSafe(report.destination).c_str());
    std::printf("  %-20s %12s %12s  %s\n", "table", "source rows", "copied rows", "checksum (source = copy)");
    for (const ImportedTable& table : report.tables)
        std::printf("  %-20s %12lld %12lld  %s = %s\n", terminalSafe(table.name).c_str(), qlonglong(table.sourceRows),
                    qlonglong(table.destinationRows), qPrintable(table.sourceChecksum),
                    qPrintable(table.destinationChecksum));
    if (!report.skipped.isEmpty())
        std::printf("Skipped (give --all-tables to copy them): %s\n",
                    terminalSafe(report.skipped.join(QStringLiteral(", "))).c_str());
}

// Turns the outcome into an exit status: a source that is a folder or a recognised question file
// is handed to importBankFiles, anything else is copied by importDatabase. Interrupted is not
// derived from std::exception, so it needs its own catch clause.
int runImport(const ImportArguments& arguments) {
    try {
        // A folder of pages or a question file of another system goes into a bank.
        const QString given = QString::fromLocal8Bit(arguments.source.c_str());
        // A URI is never examined as a question file: isUriLocation is tested before detectFormat,
        // and && stops there.
        if (QFileInfo(given).isDir() || (!isUriLocation(given) && formats::detectFormat(given)))
            return importBankFiles(given, arguments.destination);
        const QString source = location(arguments.source);
        const QString destination = location(arguments.destination);
        ImportOptions options;
        options.replace = arguments.replace;
        options.allTables = arguments.allTables;
        options.schema = QString::fromStdString(arguments.schema);
        const QString fromPassword = sourcePassword(source);
        const QString toPassword = destinationPassword(destination);

        // Both passwords are in hand by now. From this call on Ctrl+C does not end the process but
        // raises a flag, which has an effect only where the work looks at it.
        watchInterrupts();
        // The callback below holds these three by reference, so they must outlive importDatabase.
        std::optional<Progress> progress;
        QString shownStep;
        qint64 shownRows = 0;
        // Called from within importDatabase with the running total of the current step, not with
        // an increment.
        options.progress = [&](const QString& table, const QString& step, qint64 rows) {
            if (interrupted()) throw Interrupted();
            const QString current = table + ' ' + step;
            // The first call always enters this branch: shownStep is empty, while `current`
            // contains at least the space. So `progress` holds a value before it is dereferenced
            // below.
            if (current != shownStep) {
                progress.reset();
                if (!arguments.quiet)
                    messages::note(QStringLiteral("%1: %2").arg(table, step == QStringLiteral("copied")
                                                                           ? QStringLiteral("copying")
                                                                           : QStringLiteral("checking the copy")));
                // Made even when quiet, since the advance below needs an object; the flag is
                // passed on to it instead.
                progress.emplace(arguments.quiet);
                shownStep = current;
                shownRows = 0;
            }
            // advance takes a difference: totals of 500 and then 1200 in one step give 500 and
            // 700. A new step starts again from 0.
            progress->advance(rows - shownRows);
            shownRows = rows;
        };
        const ImportReport report = importDatabase(source, fromPassword, destination, toPassword, options);
        // Ended before the report, which goes to standard output.
        progress.reset();
        printReport(report);
        return ExitOk;
    } catch (const Interrupted&) {
        messages::error(QStringLiteral("interrupted: nothing was written to the destination"));
        return ExitInterrupted;
    } catch (const std::exception& e) {
        messages::error(e.what());
        return ExitError;
    }
}

}  // namespace

// The parser fills the arguments after this setup function has returned and before the returned
// action runs, so they live in a shared_ptr that the action keeps alive.
Command importCommand() {
    return {"import", "Copy the tasks and answers into a new SQLite file or a PostgreSQL database, checked",
            [](CLI::App& sub) -> RunCommand {
                auto arguments = std::make_shared<ImportArguments>();
                sub.add_option("SOURCE", arguments->source,
                               "The database to copy (Jet .mdb, SQLite, PostgreSQL URI), or a folder of pages")
                    ->required();
                sub.add_option("DEST", arguments->destination,
                               "A new SQLite file, or a PostgreSQL URI (postgresql://user@host/db); for a folder\n"
                               "also an existing bank")
                    ->required();
                sub.add_flag("--replace", arguments->replace, "Replace a destination that already holds data");
                sub.add_flag("--all-tables", arguments->allTables, "Copy the source's other tables too");
                sub.add_option("--schema", arguments->schema, "PostgreSQL: make the tables in this schema");
                sub.add_flag("-q,--quiet", arguments->quiet, "No progress line");
                sub.footer(
                    "All or nothing: one transaction on PostgreSQL, a temporary file renamed at the end for\n"
                    "SQLite. Blobs are copied byte for byte, never deciphered. Every table is read back and\n"
                    "compared with the source (row counts and a checksum of every row's values).\n"
                    "DatabasePassword is the source's; a PostgreSQL destination's password comes from\n"
                    "PGPASSWORD or ~/.pgpass, else it is asked for without echo. Never in the URI.\n"
                    "Exit status: 0 done, 2 error (nothing written), 130 interrupted (nothing written).\n"
                    "Example: qel import 1.mdb 'postgresql://bank_owner@dbhost/questions?sslmode=verify-full'\n"
                    "A folder as qel export --layout pages writes it (tasks/<Id>.htm, answers/<Id>.htm,\n"
                    "bank.json) goes into a new or an existing bank, each page enciphered under the bank's\n"
                    "content key prefix and read back, in one transaction. The whole folder is checked\n"
                    "first: a page bank.json does not name, a row without its page, an Id given twice or\n"
                    "an answer whose task is missing is an error naming the file and line; nothing is\n"
                    "written. Rows without an Id get new ones (their page named by \"Page\").\n"
                    "Example: qel import mybank-pages/ mybank.sqlite");
                return [arguments] { return runImport(*arguments); };
            }};
}

}  // namespace qel
