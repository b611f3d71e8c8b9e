/*
 * Takes the viewer from its settings to a constructed window, or to a shown error and an exit
 * status. Secrets that are already present are tried on the bank where their origin calls for it;
 * missing or refused ones are asked for through a hook, which gets a check to run on what was
 * typed. The accepted values may be remembered, and are then copied into the form's settings.
 * Failures inside startViewer come back as a Startup without a form, so callers test the form
 * pointer.
 */
#include "viewer/startup/ViewerStartup.h"

#include <QCoreApplication>

#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/Location.h"
#include "data/engines/DatabaseOpener.h"
#include "keys/BankKeys.h"
#include "secrets/SecretWipe.h"
#include "taskpages/TaskPages.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/dataset/Connection.h"
#include "viewer/panes/PlainMessageBox.h"

#include <QApplication>

#include <cstdio>

using namespace qel;
using namespace qel::taskpages;
using namespace qel::settings;

namespace qel::viewer {

using namespace qel::data;

namespace {

// A server or a Jet file that refuses the password is asked again this many times in all.
constexpr int PasswordTries = 3;

// Kept as the bank's own where there is a key store, else (tests without one)
// in the settings file as before.
void rememberBankKeys(const SettingsPlaces& places, const keys::BankId& bank, const std::optional<QString>& prefix,
                      const std::optional<QString>& password) {
    // Without a key store the bank plays no part: the values go to the one settings file. In
    // either case an empty optional means that the value was not asked for.
    if (!places.bankKeys) return rememberSettings(places.userFile, prefix, password);
    if (prefix) places.bankKeys->remember(bank, keys::SecretKind::ContentKeyPrefix, *prefix);
    if (password) places.bankKeys->remember(bank, keys::SecretKind::DatabasePassword, *password);
}

// Shows the message before returning, so a caller that gets a null form has nothing left to
// report.
Startup failed(const StartupHooks& hooks, const QString& message, int status) {
    hooks.showError(message);
    Startup startup;
    startup.exitStatus = status;
    return startup;
}

}  // namespace

StartupHooks StartupHooks::interactive() {
    return {&SecretsDialog::ask,
            [](const QString& message) {
                // Also on the error output, for a start from a terminal or a script.
                std::fprintf(stderr, "%s\n", qPrintable(message));
                // No parent, because an error may come before there is any window; a note, below,
                // follows something done in a window and is attached to the active one.
                showPlainMessage(nullptr, QMessageBox::Critical, QStringLiteral("Form1"), message);
            },
            [](const QString& message) {
                showPlainMessage(QApplication::activeWindow(), QMessageBox::Information, QStringLiteral("Form1"),
                                 message);
            }};
}

Startup startViewer(const SettingsPlaces& places, const StartupHooks& hooks) {
    try {
        ViewerSettings settings = readSettings(places);
        // Declared right after the settings, so it is destroyed before them on every way out,
        // exceptions included. The guards further down are placed in the same way.
        WipeOnExit wipeSettings(settings.databasePassword, settings.contentKeyPrefix);
        const DatabaseEngine& engine = engineForLocation(settings.databasePath);
        const bool needsPassword = engine.needsPassword(settings.databasePath);
        // A server is tried first: whether it wants a password it says when asked.
        const bool server = isUriLocation(settings.databasePath);
        const keys::BankId bank = keys::BankId::of(settings.databasePath);

        SecretsRequest request;
        request.askPrefix = !settings.contentKeyPrefix;
        // A missing password alone does not bring up the dialog; the engine must also say that
        // this location needs one.
        request.askPassword = !settings.databasePassword && needsPassword;
        request.settingsFile = places.userFile;
        request.bankName = bank.shown;
        if (places.bankKeys) request.keyStore = places.bankKeys->where();

        // What the environment gives is taken as given (scripts set it on
        // purpose); what was kept is tried on the bank first, and asked for
        // again when the bank refuses it.
        const auto given = [](SecretOrigin origin) {
            return origin == SecretOrigin::Environment || origin == SecretOrigin::Demo;
        };
        const bool judgePrefix = !given(settings.prefixOrigin);
        // Tried here only when nothing is missing, since otherwise the dialog's check does it;
        // this also makes the prefix certain to be set below. With the prefix and password both
        // from the environment there is no trial. With the prefix from the environment but a kept
        // password, a bank that needs a password or is on a server is still tried.
        if (!request.askPrefix && !request.askPassword &&
            (judgePrefix || ((needsPassword || server) && !given(settings.passwordOrigin)))) {
            const BankKeyCheck kept =
                checkBankKeys(settings.databasePath, settings.databasePassword.value_or(QString()),
                              *settings.contentKeyPrefix, judgePrefix, needsPassword);
            // A refused password from the environment ends start-up instead of opening a dialog,
            // which a script could not answer. A bank that cannot be opened at all ends it too, as
            // no other secret would help.
            if (kept.outcome == BankKeyCheck::Outcome::CannotOpen ||
                (kept.outcome == BankKeyCheck::Outcome::Refused && given(settings.passwordOrigin)))
                return failed(hooks, kept.message, StartupDatabaseError);
            if (kept.outcome == BankKeyCheck::Outcome::WrongPrefix) {
                request.askPrefix = true;
                request.problem =
                    QCoreApplication::translate("ViewerStartup", "The prefix from %1 is wrong for this bank. %2")
                        .arg(settings.prefixSource, kept.message);
            } else if (kept.outcome == BankKeyCheck::Outcome::Refused) {
                request.askPassword = true;
                request.problem = kept.message;
            }
        }
        if (request.askPrefix || request.askPassword) {
            int refusals = 0;
            BankKeyCheck lastCheck;
            // Captures locals by reference, the request included, so it may be called only while
            // askSecrets is running. Each result is also kept in lastCheck, which later tells a
            // failure from a cancellation.
            request.check = [&](const EnteredSecrets& typed) {
                // A secret that was not asked for comes from the settings. The prefix is certain
                // to be there in that case, because askPrefix is set whenever it is missing.
                const QString& prefix = request.askPrefix ? *typed.contentKeyPrefix : *settings.contentKeyPrefix;
                const QString& password = request.askPassword ? typed.databasePassword.value_or(QString())
                                                              : settings.databasePassword.value_or(QString());
                // A typed prefix is judged even if judgePrefix is false.
                lastCheck = checkBankKeys(settings.databasePath, password, prefix, request.askPrefix || judgePrefix,
                                          needsPassword);
                // Counts only refusals inside the dialog, not the earlier one of a kept password.
                // The first and second come back as Refused, so another try is possible; the third
                // is turned into CannotOpen.
                if (lastCheck.outcome == BankKeyCheck::Outcome::Refused && ++refusals == PasswordTries)
                    lastCheck.outcome = BankKeyCheck::Outcome::CannotOpen;
                // The dialog was not asked for a password here, so typing the prefix again could
                // not cure the refusal.
                if (lastCheck.outcome == BankKeyCheck::Outcome::Refused && !request.askPassword) {
                    // A password kept or from the settings file, refused once a prefix was typed.
                    lastCheck.outcome = BankKeyCheck::Outcome::CannotOpen;
                }
                return lastCheck;
            };
            std::optional<EnteredSecrets> entered = hooks.askSecrets(request);
            if (!entered) {
                // No values can mean that the user gave up or that the bank failed for good. The
                // second is reported with the bank's own message and status 1, the first as a
                // cancelled start with status 2.
                if (lastCheck.outcome == BankKeyCheck::Outcome::CannotOpen)
                    return failed(hooks, lastCheck.message, StartupDatabaseError);
                return failed(hooks,
                              QCoreApplication::translate(
                                  "ViewerStartup", "Start-up cancelled: the viewer cannot run without its settings."),
                              StartupSettingsError);
            }
            WipeOnExit wipeEntered(entered->contentKeyPrefix, entered->databasePassword);
            if (request.askPrefix) {
                // The old value is wiped before the assignment, since afterwards it could no
                // longer be reached. The source is changed along with the value, so that later
                // messages name the dialog and not the place the rejected prefix came from.
                wipeSecret(settings.contentKeyPrefix);
                settings.contentKeyPrefix = entered->contentKeyPrefix;
                settings.prefixSource =
                    QCoreApplication::translate("ViewerStartup", "the dialog for %1").arg(bank.shown);
            }
            if (request.askPassword) {
                wipeSecret(settings.databasePassword);
                settings.databasePassword = entered->databasePassword;
            }
            if (entered->remember) {
                try {
                    // Only what was asked for is passed on, so a password from the environment is
                    // not written to the store just because a prefix was typed.
                    rememberBankKeys(places, bank, request.askPrefix ? entered->contentKeyPrefix : std::nullopt,
                                     request.askPassword ? entered->databasePassword : std::nullopt);
                } catch (const std::exception& e) {
                    // The values were entered; the viewer can still run with them.
                    hooks.showError(QString::fromUtf8(e.what()));
                }
            }
        }
        // Applies on every path that gets this far, also to a prefix from the environment that was
        // never tried on the bank.
        checkContentKeyPrefix(settings.contentKeyPrefix.value_or(QString()), settings.prefixSource);

        FormSettings form;
        WipeOnExit wipeForm(form.databasePassword, form.contentKeyPrefix);
        form.databasePath = settings.databasePath;
        form.databasePassword = settings.databasePassword.value_or(QString());
        form.contentKeyPrefix = *settings.contentKeyPrefix;
        PageDirectoryChoice pages = choosePageDirectory(places.programDir, places.environment);
        form.pageDirectory = pages.path;
        form.pageDirectoryNote = pages.note;
        form.settingsFile = places.userFile;
        form.prefixSource = settings.prefixSource;
        form.viewMemoryFile = ViewMemory::defaultFile();
        // A server's session is made while the browser engine starts with the window.
        Connection::openAhead(form.databasePath, form.databasePassword,
                              {qel::taskpages::TasksTable, qel::taskpages::AnswersTable});
        Startup startup;
        // The directory's owner moves into the result, so that it outlives the window using its
        // path. Should the form's constructor throw, startup is unwound and the owner is destroyed
        // with it.
        startup.pages = std::move(pages.own);
        startup.form = std::make_unique<TForm1>(form);
        return startup;
    } catch (const SettingsError& e) {
        // Settings failures have their own handler to get status 2; other standard exceptions,
        // from the engine or the form, end with status 1.
        return failed(hooks, e.text(), StartupSettingsError);
    } catch (const std::exception& e) {
        return failed(hooks, QString::fromUtf8(e.what()), StartupDatabaseError);
    }
}

}  // namespace qel::viewer
