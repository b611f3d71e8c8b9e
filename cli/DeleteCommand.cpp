// qel delete BANK --task ID [--with-answers] | --answer ID: a row removed, all
// or nothing (pagewrite/DeleteRows.h).

#include "cli/Command.h"
#include "cli/Messages.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "pagewrite/DeleteRows.h"

#include <memory>
#include <optional>
#include <string>

namespace qel {

namespace {

// The parser fills these in while it reads the arguments. runDelete relies on exactly one of task
// and answer being set.
struct DeleteArguments {
    std::string database;
    std::optional<int32_t> task;
    std::optional<int32_t> answer;
    bool withAnswers = false;
};

// Branches on which Id was given: a set task goes to deleteTask, otherwise answer is dereferenced
// without a test. That holds because deleteCommand makes the parser demand one of the two.
int runDelete(const DeleteArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(false, file);
    QelDatabase database(file, secrets.databasePassword);
    if (arguments.task) {
        const int answers = deleteTask(database.database(), *arguments.task, arguments.withAnswers);
        // A count of 0 leaves the second part empty: task 12 with three answers gives "Deleted the
        // task with Id 12 and its 3 answer(s)", without answers just the first half.
        messages::note(QStringLiteral("Deleted the task with Id %1%2")
                           .arg(*arguments.task)
                           .arg(answers ? QStringLiteral(" and its %1 answer(s)").arg(answers) : QString()));
    } else {
        deleteAnswer(database.database(), *arguments.answer);
        messages::note(QStringLiteral("Deleted the answer with Id %1").arg(*arguments.answer));
    }
    return ExitOk;
}

}  // namespace

Command deleteCommand() {
    return {
        "delete", "Delete a task (with its answers) or an answer, all or nothing", [](CLI::App& sub) -> RunCommand {
            // Shared, because the parser writes into it after this function has returned and the
            // returned RunCommand reads it later still.
            auto arguments = std::make_shared<DeleteArguments>();
            sub.add_option("BANK", arguments->database, "The database: an SQLite file or a PostgreSQL URI")->required();
            CLI::Option_group* row = sub.add_option_group("row", "Which row (one of them)");
            CLI::Option* task = row->add_option("--task", arguments->task, "The Id of the task");
            row->add_option("--answer", arguments->answer, "The Id of the answer");
            // Exactly one of the group's options: giving neither or both is a parse error, so
            // runDelete never meets an empty answer.
            row->require_option(1);
            sub.add_flag("--with-answers", arguments->withAnswers, "Delete the task's answers with it")->needs(task);
            sub.footer(
                "A task that has answers is deleted only with --with-answers, in one transaction\n"
                "with them, so that no answer is left without its task.\n"
                "Examples: qel delete bank.sqlite --task 12 --with-answers\n"
                "          qel delete 'postgresql://editor@dbhost/questions' --answer 120\n"
                "On PostgreSQL the role needs SELECT and DELETE on the tables.");
            return [arguments] { return runDelete(*arguments); };
        }};
}

}  // namespace qel
