// The viewer's entry: the command line, the application, the main window, the
// event loop.

#include "viewer/grids/DataGrid.h"
#include "viewer/startup/BrowserSandbox.h"
#include "viewer/startup/Diagnostics.h"
#include "viewer/startup/EndSignals.h"
#include "viewer/startup/FileLimit.h"
#include "viewer/startup/ProcessProtection.h"
#include "viewer/startup/StartTimes.h"
#include "viewer/startup/Translations.h"
#include "viewer/startup/ViewerArguments.h"
#include "viewer/startup/ViewerSession.h"
#include "viewer/startup/ViewerStartup.h"

#include <QApplication>

#include <cstdio>

using namespace qel::settings;
using namespace qel::viewer;

int main(int argc, char* argv[]) {
    protectProcess();
    quietBrowserEngineUnlessAsked();
    // Needed by the browser panes, before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qel-viewer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QEL_VERSION));
    installTranslations();
    endOnSignals(application);

    const ViewerArguments commandLine = parseViewerArguments(QCoreApplication::arguments());
    switch (commandLine.action) {
        case ViewerArguments::Action::Help:
        case ViewerArguments::Action::Version:
            std::fputs(qPrintable(commandLine.text), stdout);
            return StartupOk;
        case ViewerArguments::Action::Refuse:
            std::fprintf(stderr, "%s\n", qPrintable(commandLine.text));
            return StartupUsageError;
        case ViewerArguments::Action::Run:
            break;
    }

    // Before the engine starts, which would end the process without a word.
    const QString refusal = sandboxRefusal();
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        return StartupEnvironmentError;
    }
    // Before any window: the first page pane starts the browser engine.
    if (const QString problem = openFileLimitProblem(); !problem.isEmpty()) {
        StartupHooks::interactive().showError(problem);
        return StartupEnvironmentError;
    }

    SettingsPlaces places = SettingsPlaces::fromSystem();
    places.databaseArgument = commandLine.database;
    ViewerSession session(places, StartupHooks::interactive());
    if (!session.start()) return session.exitStatus();
    if (startTimesWanted()) reportStartTimes(*session.form());
    // The keys go to the tasks grid from the start.
    session.form()->DBGrid1->setFocus();
    session.form()->show();
    return application.exec();
}
