// qel rekey DB: every page re-enciphered under a new content key prefix, all
// or nothing (see Rekey.h). The new prefix comes from the environment or a
// prompt, never from the command line.

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/PipelineOptions.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "data/DataError.h"
#include "pagewrite/Rekey.h"
#include "settings/Settings.h"

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace qel::data;

namespace {

const QString NewPrefixVariable = QStringLiteral("QEL_NEW_CONTENT_KEY_PREFIX");

struct RekeyArguments {
    std::string database;
    bool force = false;
    bool updateSettings = false;
    PipelineOptions pipeline;
};

void printLine(const QString& text) {
    messages::clearProgress();
    std::fputs((text + '\n').toUtf8().constData(), stdout);
}

// The new prefix (in contentKeyPrefix, wiped with it): the environment, else
// asked twice without echo.
QelSecrets newPrefix(const QString& currentSource, std::string_view current) {
    QString prefix = qEnvironmentVariable(NewPrefixVariable.toUtf8().constData());
    QString source = QStringLiteral("environment variable %1").arg(NewPrefixVariable);
    if (prefix.isEmpty()) {
        if (!isatty(STDIN_FILENO))
            throw SettingsError(QStringLiteral("The new ContentKeyPrefix is not set: set the environment variable %1 "
                                               "(qel asks for it only when standard input is a terminal)")
                                    .arg(NewPrefixVariable));
        prefix = promptWithoutEcho(QStringLiteral("New ContentKeyPrefix"));
        QString again = promptWithoutEcho(QStringLiteral("New ContentKeyPrefix again"));
        const bool same = prefix == again;
        again.fill(QChar(0));
        if (!same) {
            prefix.fill(QChar(0));
            throw SettingsError(QStringLiteral("The two new prefixes differ; nothing was changed"));
        }
        source = QStringLiteral("the prompt");
    }
    checkContentKeyPrefix(prefix, source);
    QelSecrets result;
    result.contentKeyPrefix = prefix.toLatin1().toStdString();
    result.prefixSource = source;
    prefix.fill(QChar(0));
    if (result.contentKeyPrefix == current)
        throw SettingsError(
            QStringLiteral("The new ContentKeyPrefix is the current one (from %1); nothing to do").arg(currentSource));
    return result;
}

QString rowName(const qel::SuspectRow& row) {
    const QString kind = qel::rowKindName(row.table);
    if (!row.id.hasKey()) return QStringLiteral("%1 row: no key (%2)").arg(kind, row.id.reason);
    return QStringLiteral("%1 %2: the deciphered page does not look like text").arg(kind).arg(*row.id.id);
}

const char* stageText(qel::RekeyStage stage) {
    switch (stage) {
        case qel::RekeyStage::Checking:
            return "Checking every page under the current prefix";
        case qel::RekeyStage::Rewriting:
            return "Re-enciphering every page under the new prefix (one transaction)";
        case qel::RekeyStage::Verifying:
            return "Verifying every page under the new prefix";
    }
    return "";
}

int runRekey(const RekeyArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file);
    const QelSecrets next = newPrefix(secrets.prefixSource, secrets.contentKeyPrefix);
    QelDatabase database(file, secrets.databasePassword);

    std::unique_ptr<Progress> progress;
    std::optional<qel::RekeyStage> shownStage;
    int64_t shownDone = 0;
    qel::RekeyOptions options;
    options.jobs = arguments.pipeline.workers();
    options.force = arguments.force;
    options.interrupted = [] { return interrupted(); };
    options.progress = [&](qel::RekeyStage stage, int64_t done, int64_t total) {
        if (stage != shownStage) {
            progress.reset();
            if (!arguments.pipeline.quiet) messages::note(QString::fromLatin1(stageText(stage)));
            progress = std::make_unique<Progress>(arguments.pipeline.quiet);
            shownStage = stage;
            shownDone = 0;
        }
        progress->setTotal(total);
        progress->advance(done - shownDone);
        shownDone = done;
    };
    watchInterrupts();
    qel::Rekey rekey(database.database(), secrets.contentKeyPrefix, next.contentKeyPrefix, options);

    qel::RekeyResult result;
    try {
        const qel::RekeyCheck check = rekey.check();
        progress.reset();
        if (check.suspect > 0) {
            for (const qel::SuspectRow& row : check.listed) printLine(rowName(row));
            if (check.suspect > int64_t(check.listed.size()))
                printLine(QStringLiteral("... and %1 more").arg(check.suspect - int64_t(check.listed.size())));
            printLine(QStringLiteral("%1 of %2 rows look wrong under the current prefix.")
                          .arg(check.suspect)
                          .arg(check.rows));
            if (check.prefixProbablyWrong())
                printLine(QStringLiteral("Most pages do not look like text: the ContentKeyPrefix (from %1) is "
                                         "probably wrong.")
                              .arg(secrets.prefixSource));
            if (!arguments.force) {
                messages::error(
                    QStringLiteral("Nothing was changed: re-enciphering these rows would lose their pages "
                                   "for good. Use --force to re-encipher them as they are."));
                return ExitFindings;
            }
            messages::warning(QStringLiteral("--force: these rows are re-enciphered as they are"));
        }
        result = rekey.rewrite();
    } catch (const qel::RekeyInterrupted&) {
        progress.reset();
        messages::error(
            QStringLiteral("Interrupted: nothing was changed, every row is still under the current "
                           "prefix"));
        return ExitInterrupted;
    } catch (const DataError& e) {
        progress.reset();
        if (rekey.committed())
            throw DataError(e.text() + QStringLiteral(" (after the commit: the rows are under the new prefix)"));
        messages::error(e.text());
        messages::error(QStringLiteral("Nothing was changed: every row is still under the current prefix"));
        return ExitError;
    }
    progress.reset();

    printLine(QStringLiteral("Re-enciphered %1 task pages and %2 answer pages under the new prefix.")
                  .arg(result.tasks)
                  .arg(result.answers));
    if (result.leftAsStored > 0)
        printLine(QStringLiteral("%1 rows without a key were left as stored.").arg(result.leftAsStored));
    if (!result.verifiedEqual) {
        messages::error(QStringLiteral("Verifying after the commit: the %1 pages read under the new prefix differ from "
                                       "what was written (was the database changed meanwhile?). Check it with "
                                       "qel verify.")
                            .arg(result.verified));
        return ExitError;
    }
    printLine(QStringLiteral("Verified: all %1 pages read under the new prefix as they were.").arg(result.verified));

    const QString settingsFile = SettingsPlaces::fromSystem().userFile;
    if (arguments.updateSettings) {
        try {
            rememberSettings(settingsFile, QString::fromLatin1(next.contentKeyPrefix.c_str()), std::nullopt);
        } catch (const SettingsError& e) {
            throw SettingsError(e.text() + QStringLiteral(" (the database is under the new prefix: set "
                                                          "ContentKeyPrefix yourself)"));
        }
        printLine(QStringLiteral("ContentKeyPrefix updated in %1.").arg(settingsFile));
    } else {
        printLine(QStringLiteral("The database now needs the new prefix: change ContentKeyPrefix in %1 "
                                 "(or run qel rekey with --update-settings next time).")
                      .arg(settingsFile));
    }
    // The settings reader clears the variable once read: its source tells.
    if (secrets.prefixSource.contains(settings::PrefixVariable))
        printLine(QStringLiteral("The environment variable %1 still holds the old prefix: change it too.")
                      .arg(settings::PrefixVariable));
    std::fflush(stdout);
    return ExitOk;
}

}  // namespace

Command rekeyCommand() {
    return {
        "rekey", "Re-encipher every page under a new content key prefix, all or nothing",
        [](CLI::App& sub) -> RunCommand {
            auto arguments = std::make_shared<RekeyArguments>();
            sub.add_option("DB", arguments->database, "The database: an SQLite file or a PostgreSQL URI")->required();
            sub.add_flag("--force", arguments->force,
                         "Re-encipher also the rows that do not look like text under the current prefix");
            sub.add_flag("--update-settings", arguments->updateSettings,
                         "Write the new prefix into the settings file (kept readable by you only)");
            arguments->pipeline.addTo(sub);
            sub.footer(
                "The new prefix comes from the environment variable QEL_NEW_CONTENT_KEY_PREFIX, else it\n"
                "is asked for twice without echo; never from the command line. Every page is first\n"
                "checked under the current prefix; nothing is written when any looks wrong (see\n"
                "--force). The pages are rewritten in one transaction: an error, Ctrl+C or a crash\n"
                "leaves every row under the current prefix. After the commit every page is read\n"
                "again under the new prefix.\n"
                "Exit status: 0 done, 1 rows look wrong (nothing changed), 2 error, 130 interrupted.\n"
                "On PostgreSQL the role needs SELECT and UPDATE on both tables.\n"
                "Example: QEL_NEW_CONTENT_KEY_PREFIX=... qel rekey bank.sqlite --update-settings");
            return [arguments] { return runRekey(*arguments); };
        }};
}
