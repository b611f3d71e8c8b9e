// qel put DB (--task ID | --answer ID [--task-of TASKID]) FILE: one page
// enciphered into its row, all or nothing (see PutPage.h).

#include "cli/Command.h"
#include "cli/Messages.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "cli/StandardStreams.h"
#include "data/DataError.h"
#include "pagewrite/PutPage.h"

#include <QFile>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {

using namespace qel::data;

namespace {

// What the command line fills in. The parser lets exactly one of task and answer be set, and
// taskOf only together with answer; runPut relies on this.
struct PutArguments {
    std::string database;
    std::optional<int32_t> task;
    std::optional<int32_t> answer;
    std::optional<int32_t> taskOf;
    std::string file;
    std::vector<std::string> fields;
    bool noCheck = false;
};

// Returns the page's bytes unchanged from a file or, for the name -, from standard input. An empty
// input gives an empty page, not an error; failures to open or read throw DataError with the name
// shown to the user.
QByteArray readPage(const std::string& name) {
    // Asked first, so a closed standard input is reported as such and not read.
    if (name == "-" && standardInputWasClosed())
        throw DataError(QStringLiteral("Cannot read the page: no input on standard input (it is closed)"));
    QFile file;
    bool opened = false;
    if (name == "-") {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(QString::fromLocal8Bit(name.c_str()));
        opened = file.open(QIODevice::ReadOnly);
    }
    // Standard input has no file name to put into the messages.
    const QString shown = name == "-" ? QStringLiteral("standard input") : file.fileName();
    if (!opened) throw DataError(QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()));
    QByteArray page = file.readAll();
    // readAll gives back what it got even when reading fails, so only the error state tells a
    // broken read from the end of the file. Without this check a cut-off page could be stored.
    if (file.error() != QFileDevice::NoError)
        throw DataError(QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()));
    return page;
}

// Builds the request, then opens the bank and hands both to putPage. The page is read before the
// bank is opened, so an unreadable file ends the command first.
int runPut(const PutArguments& arguments) {
    qel::PutRequest request;
    request.table = arguments.task ? qel::PageTable::Tasks : qel::PageTable::Answers;
    // Without a task the parser has made sure of an answer, so the dereference holds.
    request.id = arguments.task ? *arguments.task : *arguments.answer;
    request.taskOf = arguments.taskOf;
    request.checkPrefix = !arguments.noCheck;
    // The field settings are parsed before any secret is asked for.
    for (const std::string& field : arguments.fields)
        request.fields.append(qel::parseFieldSetting(QString::fromLocal8Bit(field.c_str())));
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file);
    // After the secrets: a prompt for them reads standard input first.
    request.page = readPage(arguments.file);
    QelDatabase database(file, secrets.databasePassword);
    const qel::PutOutcome outcome = qel::putPage(database.database(), secrets.contentKeyPrefix, request);
    messages::note(QStringLiteral("%1 the page of the %2 with Id %3 (%4 bytes), read back and checked")
                       .arg(outcome.created ? QStringLiteral("Added a row with") : QStringLiteral("Replaced"),
                            qel::rowKindName(request.table))
                       .arg(request.id)
                       .arg(request.page.size()));
    return ExitOk;
}

}  // namespace

Command putCommand() {
    return {
        "put", "Encipher a page into a task or answer row, making the row when missing",
        [](CLI::App& sub) -> RunCommand {
            // Shared, because the parser writes into these fields after this function has returned
            // and the command reads them later still.
            auto arguments = std::make_shared<PutArguments>();
            sub.add_option("DB", arguments->database, "The database: an SQLite file or a PostgreSQL URI")->required();
            CLI::Option_group* row = sub.add_option_group("row", "Which row (one of them)");
            row->add_option("--task", arguments->task, "The Id of the task row");
            CLI::Option* answer = row->add_option("--answer", arguments->answer, "The Id of the answer row");
            // Exactly one: neither or both is refused while parsing.
            row->require_option(1);
            // needs refuses --task-of without --answer, so the option cannot be given for a task
            // row.
            sub.add_option("--task-of", arguments->taskOf,
                           "The task an answer belongs to (needed for a new answer; moves an existing one)")
                ->needs(answer);
            sub.add_option("FILE", arguments->file, "The page's file, or - for standard input")->required();
            sub.add_option("--field", arguments->fields,
                           "Another field of the row, e.g. --field Caption=Ohm's law (repeatable)")
                ->type_name("NAME=VALUE");
            sub.add_flag("--no-check", arguments->noCheck,
                         "Write although the bank's pages do not read under the ContentKeyPrefix");
            sub.footer(
                "The page is stored enciphered under the row's key, read back and deciphered before\n"
                "it is committed: unless it gives the file's bytes exactly, nothing is written.\n"
                "First, in the same transaction, the bank's pages judge the ContentKeyPrefix (as\n"
                "qel verify does): judged wrong, nothing is written and the exit status is 2.\n"
                "Examples: qel put bank.sqlite --task 12 question12.htm --field Caption=\"Ohm's law\"\n"
                "          qel put bank.sqlite --answer 120 --task-of 12 - < answer120.htm\n"
                "          qel put 'postgresql://editor@dbhost/questions' --task 12 question12.htm\n"
                "On PostgreSQL the role needs SELECT and UPDATE on the table (INSERT for a new row);\n"
                "the password comes from DatabasePassword, PGPASSWORD or ~/.pgpass.");
            return [arguments] { return runPut(*arguments); };
        }};
}

}  // namespace qel
