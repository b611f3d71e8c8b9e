// qel info DB: what the file is, without the content key prefix.

#include "cli/Command.h"
#include "cli/Messages.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "cli/TerminalText.h"
#include "data/DataError.h"
#include "keys/BankKeys.h"
#include "settings/Settings.h"

#include <QFileInfo>

#include <cstdio>
#include <string>

namespace qel {

using namespace qel::data;

namespace {

QString indexText(IndexState state) {
    switch (state) {
        case IndexState::Present:
            return QStringLiteral("yes");
        case IndexState::Missing:
            return QStringLiteral("no (a task's answers are found through a lookup made in memory)");
        case IndexState::Unknown:
            break;
    }
    return QStringLiteral("not applicable (the engine reads the whole file into memory)");
}

void line(const QString& label, const QString& value) {
    std::printf("%-16s %s\n", (label + ':').toUtf8().constData(), terminalSafe(value).c_str());
}

int runInfo(const std::string& databaseArgument) {
    const DatabaseFile file = locateDatabase(databaseArgument);
    line(QStringLiteral("Database"), file.shown);
    line(QStringLiteral("Engine"), file.engine->name);
    if (file.isFile) line(QStringLiteral("File size"), QStringLiteral("%1 bytes").arg(QFileInfo(file.path).size()));
    line(QStringLiteral("Password"), !file.isFile ? QStringLiteral("DatabasePassword, else PGPASSWORD or ~/.pgpass")
                                     : file.needsPassword ? QStringLiteral("needed (DatabasePassword)")
                                                          : QStringLiteral("not needed"));
    line(QStringLiteral("Keys kept in"), keys::openBankKeys(keys::defaultFallbackFile())->where());
    std::fflush(stdout);

    const QelSecrets secrets = readQelSecrets(false, file);
    QelDatabase database(file, secrets.databasePassword);
    std::printf("Tables:\n");
    for (const QString& name : database.database().tableNames()) {
        QString rows;
        try {
            rows = QStringLiteral("%1 rows").arg(database.database().openTable(name)->rowCount());
        } catch (const DataError& e) {
            rows = QStringLiteral("cannot be read: ") + e.text();
        }
        std::printf("  %-30s %s\n", terminalSafe(name).c_str(), terminalSafe(rows).c_str());
    }
    line(QStringLiteral("TaskID index"),
         indexText(database.database().indexOn(qel::taskpages::AnswersTable, qel::taskpages::TaskIdField)));
    return ExitOk;
}

}  // namespace

Command infoCommand() {
    return {"info", "Engine, file size, tables and row counts, password, TaskID index (no key prefix needed)",
            [](CLI::App& sub) -> RunCommand {
                auto database = std::make_shared<std::string>();
                sub.add_option("DB", *database, "The database file (SQLite or Jet .mdb)")->required();
                sub.footer("Example: qel info questions.sqlite");
                return [database] { return runInfo(*database); };
            }};
}

}  // namespace qel
