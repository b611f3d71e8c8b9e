#pragma once
// Start-up: read the settings, ask for what is missing, open the window. A
// failure is shown and ends start-up with an exit status before any window is
// shown.

#include "settings/Settings.h"
#include "viewer/Unit1.h"
#include "viewer/panes/PageDirectory.h"
#include "viewer/startup/SecretsDialog.h"

#include <functional>
#include <memory>

namespace qel::viewer {

enum StartupStatus : int {
    StartupOk = 0,
    StartupDatabaseError = 1,  // the database, a table or a field could not be opened
    StartupSettingsError = 2,  // settings missing, unsafe, invalid or not entered
    StartupUsageError = 2,     // a command line the viewer does not accept
    // The machine cannot run the browser engine as the viewer is started: as
    // root with its sandbox on, or with too few files the process may open.
    StartupEnvironmentError = 3,
};

struct StartupHooks {
    std::function<std::optional<EnteredSecrets>(const SecretsRequest&)> askSecrets;
    std::function<void(const QString& message)> showError;
    // What the user asked for was done ("Forgot the key of ..."); none: not said.
    std::function<void(const QString& message)> showNote;

    // The dialog and a message box.
    static StartupHooks interactive();
};

struct Startup {
    // The window's own page directory, removed after the window (declared first).
    std::unique_ptr<WindowPageDirectory> pages;
    std::unique_ptr<TForm1> form;  // null when start-up failed
    int exitStatus = StartupOk;
};

Startup startViewer(const qel::settings::SettingsPlaces& places, const StartupHooks& hooks);

}  // namespace qel::viewer
