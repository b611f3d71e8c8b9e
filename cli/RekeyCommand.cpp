// qel rekey DB: every page re-enciphered under a new content key prefix, all
// or nothing (see Rekey.h). The new prefix comes from the environment or a
// prompt, never from the command line.

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/PipelineOptions.h"
#include "cli/PrefixCheck.h"
#include "cli/Progress.h"
#include "cli/QelDatabase.h"
#include "cli/Secrets.h"
#include "data/DataError.h"
#include "pagewrite/Rekey.h"
#include "settings/Settings.h"

#include <QStringList>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>

using namespace qel::settings;

namespace qel {

using namespace qel::data;

namespace {

const QString NewPrefixVariable = QStringLiteral("QEL_NEW_CONTENT_KEY_PREFIX");

struct RekeyArguments {
    std::string database;
    bool force = false;
    bool updateSettings = false;
    PipelineOptions pipeline;
};

// The new prefix (in contentKeyPrefix, wiped with it): the environment, else
// asked twice without echo.
QelSecrets newPrefix(const QString& currentSource, std::string_view current) {
    // A variable that is set but empty counts as not set and leads to the prompt.
    QString prefix = qEnvironmentVariable(NewPrefixVariable.toUtf8().constData());
    QString source = QStringLiteral("environment variable %1").arg(NewPrefixVariable);
    if (prefix.isEmpty()) {
        // Without a terminal nobody could answer the prompt, and input piped in must not be taken
        // for a prefix.
        if (!isatty(STDIN_FILENO))
            throw SettingsError(QStringLiteral("The new ContentKeyPrefix is not set: set the environment variable %1 "
                                               "(qel asks for it only when standard input is a terminal)")
                                    .arg(NewPrefixVariable));
        prefix = promptWithoutEcho(QStringLiteral("New ContentKeyPrefix"));
        QString again = promptWithoutEcho(QStringLiteral("New ContentKeyPrefix again"));
        // Compared first, so that the second copy can be overwritten on both outcomes and the
        // first one before the throw.
        const bool same = prefix == again;
        again.fill(QChar(0));
        if (!same) {
            prefix.fill(QChar(0));
            throw SettingsError(QStringLiteral("The two new prefixes differ; nothing was changed"));
        }
        source = QStringLiteral("the prompt");
    }
    // Checked while still a QString: Latin-1 cannot hold every character, so a prefix converted
    // first might no longer be the one given.
    checkContentKeyPrefix(prefix, source);
    QelSecrets result;
    result.contentKeyPrefix = prefix.toLatin1().toStdString();
    result.prefixSource = source;
    prefix.fill(QChar(0));
    // An equal prefix is refused, since the run would rewrite every page for nothing. The QString
    // has been blanked by then, so this throw need not do it.
    if (result.contentKeyPrefix == current)
        throw SettingsError(
            QStringLiteral("The new ContentKeyPrefix is the current one (from %1); nothing to do").arg(currentSource));
    return result;
}

// One line of the report for a row the check found odd. A row without a key has no Id to show, so
// the reason stands in its place; with Id 12 and 9 bytes judged, the line ends in "12: warning:
// too short to judge (9 bytes)".
QString rowName(const qel::SuspectRow& row) {
    const QString kind = qel::rowKindName(row.table);
    if (!row.id.hasKey()) return QStringLiteral("%1 row: no key (%2)").arg(kind, row.id.reason);
    const QString name = QStringLiteral("%1 %2: warning: ").arg(kind).arg(*row.id.id);
    switch (row.page.look) {
        case qel::PageLook::Empty:
            return name + QStringLiteral("empty");
        case qel::PageLook::Short:
            return name + QStringLiteral("too short to judge (%1 bytes)").arg(row.page.judgedBytes);
        // Every other look is worded as binary content, so only odd rows may be passed in.
        default:
            return name + QStringLiteral("binary content, not text (%1 bytes)").arg(row.page.judgedBytes);
    }
}

// The text of the note that opens a stage. The switch has no default, so a stage added to the enum
// needs its own case here or its note is empty.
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

// A progress line per stage, each stage named once.
class StageProgress {
public:
    explicit StageProgress(bool quiet) : FQuiet(quiet) {}

    // Called through the options with the rows done so far in the stage. Progress wants the rows
    // added since the last call: done values of 100 and then 250 advance it by 100 and 150.
    void operator()(qel::RekeyStage stage, int64_t done, int64_t total) {
        if (stage != FStage) {
            // The old line is cleared before the note, and the new Progress starts its clock
            // afresh, so the rate is that of this stage alone.
            FProgress.reset();
            if (!FQuiet) messages::note(QString::fromLatin1(stageText(stage)));
            FProgress = std::make_unique<Progress>(FQuiet);
            FStage = stage;
            FDone = 0;
        }
        FProgress->setTotal(total);
        FProgress->advance(done - FDone);
        FDone = done;
    }
    // Clears the line before a report is printed. FStage stays set and FProgress is null from
    // here, so the next progress call must bring a new stage.
    void end() { FProgress.reset(); }

private:
    bool FQuiet;
    std::unique_ptr<Progress> FProgress;
    std::optional<qel::RekeyStage> FStage;
    // Rows of the current stage already passed to FProgress.
    int64_t FDone = 0;
};

// The check's findings; true when the rewrite may go on (safe, or forced, and
// then says what the force skips).
bool reportCheck(const qel::RekeyCheck& check, const QString& prefixSource, bool force) {
    for (const qel::SuspectRow& row : check.listed) messages::reportLine(rowName(row));
    // odd is the full count, while listed may hold fewer rows: 60 odd with 50 listed gives "...
    // and 10 more".
    if (check.odd > int64_t(check.listed.size()))
        messages::reportLine(QStringLiteral("... and %1 more").arg(check.odd - int64_t(check.listed.size())));
    messages::reportLine(prefixJudgementText(check.evidence, prefixSource));
    if (check.safe()) return true;
    // Each condition that stands in the way adds a clause. The same text explains the refusal or,
    // under --force, says what is being overridden, so a new condition in safe() needs a clause
    // here.
    QStringList skipped;
    if (!qel::prefixAllowsRewrite(check.evidence))
        skipped << QStringLiteral(
            "the pages do not show the current prefix right, and re-enciphering them would "
            "lose them for good");
    if (check.withoutKey > 0)
        skipped << QStringLiteral("%1 rows with a page have no key and would stay as stored").arg(check.withoutKey);
    if (check.notText > 0)
        skipped << QStringLiteral("%1 pages (listed above) do not read as text and would be carried over as they are")
                       .arg(check.notText);
    if (!force) {
        messages::error(QStringLiteral("Nothing was changed: %1. Use --force if you are sure.")
                            .arg(skipped.join(QStringLiteral("; "))));
        return false;
    }
    messages::warning(QStringLiteral("--force: going on although %1").arg(skipped.join(QStringLiteral("; "))));
    return true;
}

// Where the new prefix must now be set, once the rows are under it; false
// when the settings file could not be changed (the message says what to do).
bool reportNewPrefix(const RekeyArguments& arguments, const QelSecrets& secrets, const QelSecrets& next) {
    const QString settingsFile = SettingsPlaces::fromSystem().userFile;
    bool updated = true;
    if (arguments.updateSettings) {
        // A failure here is reported and not thrown, since the rows are already committed and the
        // remaining advice must still be printed. The false return turns the exit status into an
        // error.
        try {
            rememberSettings(settingsFile, QString::fromLatin1(next.contentKeyPrefix.c_str()), std::nullopt);
            messages::reportLine(QStringLiteral("ContentKeyPrefix updated in %1.").arg(settingsFile));
        } catch (const SettingsError& e) {
            messages::error(QStringLiteral("The rows are committed under the new prefix, but the settings could not "
                                           "follow: %1. Set ContentKeyPrefix in %2 to the new prefix yourself (the "
                                           "one given as %3 or at the prompt) before the next qel command or window "
                                           "uses this database; until then they refuse to write under the old one.")
                                .arg(e.text(), settingsFile, NewPrefixVariable));
            updated = false;
        }
    } else {
        messages::reportLine(QStringLiteral("The database now needs the new prefix: change ContentKeyPrefix in %1 "
                                            "(or run qel rekey with --update-settings next time).")
                                 .arg(settingsFile));
    }
    // The settings reader clears the variable once read: its source tells.
    if (secrets.prefixSource.contains(qel::settings::PrefixVariable))
        messages::reportLine(QStringLiteral("The environment variable %1 still holds the old prefix: change it too.")
                                 .arg(qel::settings::PrefixVariable));
    return updated;
}

// The progress callback keeps a reference, so the StageProgress must outlive the options and the
// Rekey that uses them; runRekey declares it before both.
qel::RekeyOptions rekeyOptions(const RekeyArguments& arguments, StageProgress& progress) {
    qel::RekeyOptions options;
    options.jobs = arguments.pipeline.workers();
    options.force = arguments.force;
    options.interrupted = [] { return interrupted(); };
    options.progress = [&progress](qel::RekeyStage stage, int64_t done, int64_t total) {
        progress(stage, done, total);
    };
    return options;
}

// The check, then the rewrite when the check allows it; the result, or the
// exit status when it ends before the rewrite is done.
std::variant<qel::RekeyResult, int> checkAndRewrite(qel::Rekey& rekey, StageProgress& progress,
                                                    const QString& prefixSource, bool force) {
    // Each way out handled here ends the progress line first, so that it does not stay on the
    // screen beside the report or the error.
    try {
        const qel::RekeyCheck check = rekey.check();
        progress.end();
        if (!reportCheck(check, prefixSource, force)) return ExitFindings;
        qel::RekeyResult result = rekey.rewrite();
        progress.end();
        return result;
    } catch (const qel::RekeyInterrupted&) {
        progress.end();
        messages::error(
            QStringLiteral("Interrupted: nothing was changed, every row is still under the current "
                           "prefix"));
        return ExitInterrupted;
    } catch (const DataError& e) {
        progress.end();
        // After the commit the claim that nothing was changed would be false, so the error is
        // thrown on with the new state added. Before the commit the error is printed here with
        // that assurance, and the status ends the run.
        if (rekey.committed())
            throw DataError(e.text() + QStringLiteral(" (after the commit: the rows are under the new prefix)"));
        messages::error(e.text());
        messages::error(QStringLiteral("Nothing was changed: every row is still under the current prefix"));
        return ExitError;
    }
}

// What was rewritten and how the check after the commit went; false when it
// found a fault or could not be made.
bool reportRewrite(const qel::RekeyResult& result) {
    messages::reportLine(QStringLiteral("Re-enciphered %1 task pages and %2 answer pages under the new prefix.")
                             .arg(result.tasks)
                             .arg(result.answers));
    if (result.leftAsStored > 0)
        messages::reportLine(QStringLiteral("%1 rows without a key were left as stored.").arg(result.leftAsStored));
    // Looked at first: when the second reading failed, its counts cannot be relied on. The rows
    // stay committed, so only the return value turns false.
    if (!result.verifyError.isEmpty()) {
        messages::error(QStringLiteral("The rows are committed under the new prefix, but reading them again failed: "
                                       "%1. Check them with qel verify.")
                            .arg(result.verifyError));
        return false;
    }
    if (result.verifiedEqual) {
        messages::reportLine(
            QStringLiteral("Verified: all %1 pages read under the new prefix as they were.").arg(result.verified));
        return true;
    }
    // Pages changed by others since the commit cannot match what was written, so this still counts
    // as success.
    if (result.othersWroteMeanwhile()) {
        messages::reportLine(QStringLiteral("Verified: all %1 pages read under the new prefix; others wrote some of "
                                            "them after the commit, so not all are as this rekey left them.")
                                 .arg(result.verified));
        return true;
    }
    // Pages that were not text before the rekey are taken off, as they were carried over that way:
    // 5 not text now and 2 before gives 3.
    messages::error(QStringLiteral("Verifying after the commit: %1 of the %2 pages do not read as text under the new "
                                   "prefix. The rows are committed under it; check them with qel verify.")
                        .arg(result.verifiedNotText - result.notText)
                        .arg(result.verified));
    return false;
}

// Runs the whole command: locate the bank, read the current secrets, get the new prefix, then
// check, rewrite and report. A missing or unchanged new prefix ends it before the bank is opened
// for the rekey.
int runRekey(const RekeyArguments& arguments) {
    const DatabaseFile file = locateDatabase(arguments.database);
    const QelSecrets secrets = readQelSecrets(true, file);
    const QelSecrets next = newPrefix(secrets.prefixSource, secrets.contentKeyPrefix);
    QelDatabase database(file, secrets.databasePassword);

    StageProgress progress(arguments.pipeline.quiet);
    const qel::RekeyOptions options = rekeyOptions(arguments, progress);
    // Watched only after the prompts, and before the rekey starts, so that a Ctrl+C during the
    // work is seen through the interrupted option.
    watchInterrupts();
    qel::Rekey rekey(database.database(), secrets.contentKeyPrefix, next.contentKeyPrefix, options);

    const auto outcome = checkAndRewrite(rekey, progress, secrets.prefixSource, arguments.force);
    // A status means the rewrite was not completed, so there is no result to report and the
    // settings must keep the old prefix.
    if (const int* status = std::get_if<int>(&outcome)) return *status;
    // The settings follow the commit whatever the check after it found.
    const bool checked = reportRewrite(std::get<qel::RekeyResult>(outcome));
    // Kept in a variable of its own: joined to the report above with &&, a failed verification
    // would skip this step and leave the user without word of the new prefix.
    const bool followed = reportNewPrefix(arguments, secrets, next);
    std::fflush(stdout);
    return checked && followed ? ExitOk : ExitError;
}

}  // namespace

Command rekeyCommand() {
    return {
        "rekey", "Re-encipher every page under a new content key prefix, all or nothing",
        [](CLI::App& sub) -> RunCommand {
            // The options hold references to these fields; the returned command shares ownership
            // and so keeps them alive until it runs.
            auto arguments = std::make_shared<RekeyArguments>();
            sub.add_option("DB", arguments->database, "The database: an SQLite file or a PostgreSQL URI")->required();
            sub.add_flag("--force", arguments->force,
                         "Go on although the pages do not show the current prefix right, or rows have no key");
            sub.add_flag("--update-settings", arguments->updateSettings,
                         "Write the new prefix into the settings file (kept readable by you only)");
            arguments->pipeline.addTo(sub);
            sub.footer(
                "The new prefix comes from the environment variable QEL_NEW_CONTENT_KEY_PREFIX, else it\n"
                "is asked for twice without echo; never from the command line. Every page is first\n"
                "deciphered under the current prefix, and the pages together judge it (as qel verify\n"
                "does): nothing is written unless it is right, or when a row with a page has no key\n"
                "(see --force). Odd pages (not text, too short to judge, empty) are listed; one\n"
                "that does not read as text stops the rekey unless --force carries it over as it\n"
                "is. A put waits for the rekey and then refuses the old prefix. The pages are\n"
                "rewritten in one\n"
                "transaction: an error, Ctrl+C or a crash\n"
                "leaves every row under the current prefix. After the commit every page is read\n"
                "again under the new prefix.\n"
                "Exit status: 0 done, 1 the prefix is not shown right, rows have no key or pages\n"
                "are not text (nothing changed), 2 error, 130 interrupted.\n"
                "On PostgreSQL the role needs SELECT and UPDATE on both tables.\n"
                "Example: QEL_NEW_CONTENT_KEY_PREFIX=... qel rekey bank.sqlite --update-settings");
            return [arguments] { return runRekey(*arguments); };
        }};
}

}  // namespace qel
