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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QVector>

#include <cstdio>
#include <string>

namespace qel {

using namespace qel::data;

namespace {

// The switch has no default, which lets a compiler warn when a new IndexState is not handled;
// Unknown leaves it and takes the text at the end.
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

// The report's lines, printed as text or as one JSON object.
class InfoReport {
public:
    // The form is fixed for the whole report: text goes out line by line as it is learnt, JSON is
    // gathered in FObject and goes out in finish().
    explicit InfoReport(bool json) : FJson(json) {}

    // `number`: the value as JSON gives it, when it is not the text.
    void line(const char* key, const QString& label, const QString& value, const QJsonValue& number = {}) {
        if (FJson) {
            // An omitted number is a null QJsonValue, and the text is stored instead. For a file
            // of 4096 bytes the text is "4096 bytes" while JSON gets the number 4096.
            FObject.insert(QLatin1String(key), number.isUndefined() || number.isNull() ? QJsonValue(value) : number);
            return;
        }
        std::printf("%-16s %s\n", (label + ':').toUtf8().constData(), terminalSafe(value).c_str());
        // Flushed each time, so that the lines already known are visible even when opening the
        // database later waits or fails.
        std::fflush(stdout);
    }
    // `rows` and `counts` run in parallel and must be equally long. A count of -1 marks a table
    // that could not be read, whose second string is then the error text; 0 is an ordinary empty
    // table.
    void tables(const QVector<QPair<QString, QString>>& rows, const QVector<qint64>& counts) {
        if (FJson) {
            QJsonArray list;
            for (int i = 0; i < rows.size(); ++i) {
                QJsonObject table{{QStringLiteral("name"), rows[i].first}};
                if (counts[i] >= 0)
                    table.insert(QStringLiteral("rows"), counts[i]);
                else
                    table.insert(QStringLiteral("error"), rows[i].second);
                list.append(table);
            }
            FObject.insert(QStringLiteral("tables"), list);
            return;
        }
        std::printf("Tables:\n");
        // The second string already reads as a row count or an error, so `counts` is not needed
        // here.
        for (const auto& row : rows)
            std::printf("  %-30s %s\n", terminalSafe(row.first).c_str(), terminalSafe(row.second).c_str());
    }
    // Has to come last: in JSON mode nothing is printed before it, so an exception earlier in
    // runInfo leaves no partial object on standard output.
    void finish() {
        // JSON escapes every control character itself.
        if (FJson) std::printf("%s\n", QJsonDocument(FObject).toJson(QJsonDocument::Compact).constData());
    }

private:
    bool FJson;
    QJsonObject FObject;
};

// Reports first what can be told without opening the database, then opens it for the tables and
// the index.
int runInfo(const std::string& databaseArgument, bool json) {
    const DatabaseFile file = locateDatabase(databaseArgument);
    InfoReport report(json);
    report.line("database", QStringLiteral("Database"), file.shown);
    report.line("engine", QStringLiteral("Engine"), file.engine->name);
    if (file.isFile)
        report.line("fileSize", QStringLiteral("File size"),
                    QStringLiteral("%1 bytes").arg(QFileInfo(file.path).size()),
                    QJsonValue(qint64(QFileInfo(file.path).size())));
    // The server case is tested first; needsPassword decides only between the two texts for files.
    report.line("password", QStringLiteral("Password"),
                !file.isFile         ? QStringLiteral("DatabasePassword, else PGPASSWORD or ~/.pgpass")
                : file.needsPassword ? QStringLiteral("needed (DatabasePassword)")
                                     : QStringLiteral("not needed"));
    report.line("keysKeptIn", QStringLiteral("Keys kept in"), keys::openBankKeys(keys::defaultFallbackFile())->where());
    if (!file.isFile)
        report.line("server", QStringLiteral("On a server"),
                    QStringLiteral("the role's rights decide what qel may change (put, delete, rekey and import want "
                                   "SELECT and UPDATE, INSERT or DELETE on the tables); other users may change rows "
                                   "meanwhile; qel index applies to SQLite files only"));

    const QelSecrets secrets = readQelSecrets(false, file);
    QelDatabase database(file, secrets.databasePassword);
    QVector<QPair<QString, QString>> rows;
    QVector<qint64> counts;
    for (const QString& name : database.database().tableNames()) {
        // The try block is inside the loop, so one unreadable table does not end the report. The
        // count is taken before either append, so a failed table gets its one entry in each list
        // from the catch clause.
        try {
            const qint64 count = database.database().openTable(name)->rowCount();
            rows.append({name, QStringLiteral("%1 rows").arg(count)});
            counts.append(count);
        } catch (const DataError& e) {
            rows.append({name, QStringLiteral("cannot be read: ") + e.text()});
            counts.append(-1);
        }
    }
    report.tables(rows, counts);
    report.line("taskIdIndex", QStringLiteral("TaskID index"),
                indexText(database.database().indexOn(qel::taskpages::AnswersTable, qel::taskpages::TaskIdField)));
    report.finish();
    return ExitOk;
}

}  // namespace

Command infoCommand() {
    return {
        "info", "Engine, file size, tables and row counts, password, TaskID index (no key prefix needed)",
        [](CLI::App& sub) -> RunCommand {
            // Both values are shared with the returned action, which reads them after the parser
            // has written them.
            auto database = std::make_shared<std::string>();
            auto json = std::make_shared<bool>(false);
            sub.add_option("DB", *database, "The database: a file (SQLite, Jet .mdb) or a PostgreSQL URI")->required();
            sub.add_flag("--json", *json, "One JSON object instead of the lines");
            sub.footer(
                "--json: {\"database\", \"engine\", \"fileSize\" (files), \"password\", \"keysKeptIn\",\n"
                "\"server\" (servers), \"tables\": [{\"name\", \"rows\" or \"error\"}], \"taskIdIndex\"}.\n"
                "Example: qel info questions.sqlite\n"
                "Example: qel info 'postgresql://reader@dbhost/questions' --json");
            return [database, json] { return runInfo(*database, *json); };
        }};
}

}  // namespace qel
