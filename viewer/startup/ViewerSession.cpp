#include "viewer/startup/ViewerSession.h"

#include "viewer/grids/DataGrid.h"

using namespace qel::settings;

namespace qel::viewer {

ViewerSession::ViewerSession(SettingsPlaces places, StartupHooks hooks, QObject* parent)
    : QObject(parent), FPlaces(std::move(places)), FHooks(std::move(hooks)) {}

ViewerSession::~ViewerSession() = default;

bool ViewerSession::start() {
    Startup startup = startViewer(FPlaces, FHooks);
    FExitStatus = startup.exitStatus;
    if (!startup.form) return false;
    adopt(std::move(startup));
    return true;
}

bool ViewerSession::open(const QString& location) {
    TForm1* old = form();
    if (old && !old->mayLeaveBank(QT_TRANSLATE_NOOP("LeavingPrompt", "open another database"))) return false;
    // What the old window remembers is what the new one starts with.
    if (old) old->rememberView();
    SettingsPlaces places = FPlaces;
    places.databaseArgument = location;
    Startup next = startViewer(places, FHooks);
    if (!next.form) return false;
    const bool shown = old && old->isVisible();
    Startup previous = std::move(FCurrent);
    adopt(std::move(next));
    if (shown) {
        form()->show();
        form()->DBGrid1->setFocus();
    }
    // Closed once the new one shows, so that the application does not end.
    if (previous.form) previous.form->close();
    return true;
}

void ViewerSession::adopt(Startup startup) {
    FCurrent = std::move(startup);
    TForm1* form = FCurrent.form.get();
    form->rememberBank();
    connect(form, &TForm1::openRequested, this, [this](const QString& location) {
        // Not from inside the old window's own slot: it may be deleted.
        QMetaObject::invokeMethod(
            this, [this, location] { open(location); }, Qt::QueuedConnection);
    });
    if (prepareForm) prepareForm(*form);
    emit formChanged(form);
}

}  // namespace qel::viewer
