#include "viewer/startup/ViewerStartup.h"

#include <QCoreApplication>

#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/engines/DatabaseOpener.h"
#include "secrets/SecretWipe.h"
#include "taskpages/TaskPages.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/dataset/Connection.h"
#include "viewer/panes/PlainMessageBox.h"

#include <cstdio>

using namespace qel;
using namespace qel::taskpages;
using namespace qel::settings;

namespace qel::viewer {

using namespace qel::data;

namespace {

Startup failed(const StartupHooks& hooks, const QString& message, int status) {
    hooks.showError(message);
    Startup startup;
    startup.exitStatus = status;
    return startup;
}

}  // namespace

StartupHooks StartupHooks::interactive() {
    return {&SecretsDialog::ask, [](const QString& message) {
                // Also on the error output, for a start from a terminal or a script.
                std::fprintf(stderr, "%s\n", qPrintable(message));
                showPlainMessage(nullptr, QMessageBox::Critical, QStringLiteral("Form1"), message);
            }};
}

Startup startViewer(const SettingsPlaces& places, const StartupHooks& hooks) {
    try {
        ViewerSettings settings = readSettings(places);
        WipeOnExit wipeSettings(settings.databasePassword, settings.contentKeyPrefix);
        const DatabaseEngine& engine = engineForLocation(settings.databasePath);

        SecretsRequest request;
        request.askPrefix = !settings.contentKeyPrefix;
        request.askPassword = !settings.databasePassword && engine.needsPassword(settings.databasePath);
        request.settingsFile = places.userFile;
        if (request.askPrefix || request.askPassword) {
            std::optional<EnteredSecrets> entered = hooks.askSecrets(request);
            if (!entered)
                return failed(hooks,
                              QCoreApplication::translate(
                                  "ViewerStartup", "Start-up cancelled: the viewer cannot run without its settings."),
                              StartupSettingsError);
            WipeOnExit wipeEntered(entered->contentKeyPrefix, entered->databasePassword);
            if (request.askPrefix) {
                settings.contentKeyPrefix = entered->contentKeyPrefix;
                settings.prefixSource = QCoreApplication::translate("ViewerStartup", "the settings dialog");
            }
            if (request.askPassword) settings.databasePassword = entered->databasePassword;
            if (entered->remember) {
                try {
                    rememberSettings(places.userFile, entered->contentKeyPrefix, entered->databasePassword);
                } catch (const SettingsError& e) {
                    // The values were entered; the viewer can still run with them.
                    hooks.showError(e.text());
                }
            }
        }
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
        startup.pages = std::move(pages.own);
        startup.form = std::make_unique<TForm1>(form);
        return startup;
    } catch (const SettingsError& e) {
        return failed(hooks, e.text(), StartupSettingsError);
    } catch (const std::exception& e) {
        return failed(hooks, QString::fromUtf8(e.what()), StartupDatabaseError);
    }
}

}  // namespace qel::viewer
