/*
 * Keeps the current window together with what it depends on, and replaces both when another bank
 * is opened. Both start and open build a complete Startup through startViewer and hand it to
 * adopt, which stores it, wires its signals and menu, and announces it. A request from the window
 * comes back through the event loop to open. The places and hooks given at construction serve each
 * of these start-ups.
 */
#include "viewer/startup/ViewerSession.h"

#include "keys/BankKeys.h"
#include "viewer/chrome/MainMenu.h"
#include "viewer/grids/DataGrid.h"

#include <QMenu>

using namespace qel::settings;

namespace qel::viewer {

ViewerSession::ViewerSession(SettingsPlaces places, StartupHooks hooks, QObject* parent)
    : QObject(parent), FPlaces(std::move(places)), FHooks(std::move(hooks)) {}

ViewerSession::~ViewerSession() = default;

// On false the hooks have already shown the error, and exitStatus tells the caller what to end
// with. On true the window exists but is still hidden; showing it is left to the caller.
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
    // A copy, so the location chosen here does not change the places the session was made with. A
    // failed open leaves both FPlaces and FCurrent untouched.
    SettingsPlaces places = FPlaces;
    places.databaseArgument = location;
    Startup next = startViewer(places, FHooks);
    if (!next.form) return false;
    const bool shown = old && old->isVisible();
    // Moved out before adopt assigns FCurrent. Otherwise that assignment would destroy the old
    // window and its page directory before the new window is shown.
    Startup previous = std::move(FCurrent);
    adopt(std::move(next));
    if (shown) {
        form()->show();
        form()->DBGrid1->setFocus();
    }
    // Closed once the new one shows, so that the application does not end.
    if (previous.form) previous.form->close();
    // The old Startup is destroyed on return, the window before its page directory, because
    // members go in reverse order of declaration.
    return true;
}

void ViewerSession::adopt(Startup startup) {
    FCurrent = std::move(startup);
    TForm1* form = FCurrent.form.get();
    form->rememberBank();
    // The session is the context of both the connection and the queued call, so a request still
    // waiting when the session is destroyed is dropped.
    connect(form, &TForm1::openRequested, this, [this](const QString& location) {
        // Not from inside the old window's own slot: it may be deleted.
        QMetaObject::invokeMethod(
            this, [this, location] { open(location); }, Qt::QueuedConnection);
    });
    offerForgetting(*form);
    // Runs after the menu is complete and before formChanged, so listeners get a form that is
    // already prepared.
    if (prepareForm) prepareForm(*form);
    emit formChanged(form);
}

void ViewerSession::offerForgetting(TForm1& form) {
    auto* menu = form.findChild<MainMenu*>();
    if (!menu || !FPlaces.bankKeys) return;
    menu->keyStore = FPlaces.bankKeys->where();
    auto* forget = new QAction(tr("&Forget this bank's key"), menu);
    forget->setObjectName(QStringLiteral("ForgetBankKey"));
    // Bound to the session and not to a bank: which bank is meant is worked out when the action is
    // triggered.
    connect(forget, &QAction::triggered, this, &ViewerSession::forgetBankKeys);
    ActionCollection keys;
    keys.add(forget, MenuGroup::FileKeys);
    menu->publish(keys);
}

void ViewerSession::forgetBankKeys() {
    if (!form() || !FPlaces.bankKeys) return;
    const keys::BankId bank = keys::BankId::of(form()->databaseLocation());
    try {
        // Both calls are made before their results are combined; written inside the || the second
        // would be skipped whenever a prefix was found. One hit is enough for the "forgotten"
        // note. A KeyStoreError from the first call leaves the password untried.
        const bool prefix = FPlaces.bankKeys->forget(bank, keys::SecretKind::ContentKeyPrefix);
        const bool password = FPlaces.bankKeys->forget(bank, keys::SecretKind::DatabasePassword);
        if (FHooks.showNote)
            FHooks.showNote(prefix || password
                                ? tr("The key of %1 is forgotten (%2). It is asked for the next time "
                                     "the bank is opened.")
                                      .arg(bank.shown, FPlaces.bankKeys->where())
                                : tr("No key of %1 was kept in %2.").arg(bank.shown, FPlaces.bankKeys->where()));
    } catch (const keys::KeyStoreError& e) {
        FHooks.showError(QString::fromUtf8(e.what()));
    }
}

}  // namespace qel::viewer
