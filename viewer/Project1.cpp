// The viewer's entry: the application, the main window, the event loop.

#include "Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Needed by the browser panes, before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    Startup startup = startViewer(SettingsPlaces::fromSystem(), StartupHooks::interactive());
    if (!startup.form)
        return startup.exitStatus;
    startup.form->show();
    return application.exec();
}
