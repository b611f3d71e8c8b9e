#pragma once
// ViewerSession: the window the viewer runs, and the bank it shows. Opening
// another bank (File > Open, Open recent) asks first about an edit not posted,
// then opens the new bank as start-up does (its secrets asked for when they are
// not set) in a new window in the old one's place; the old window closes only
// once the new bank is open, so a bank that fails to open leaves it as it was.

#include "viewer/startup/ViewerStartup.h"

#include <QObject>

namespace qel::viewer {

class ViewerSession : public QObject {
    Q_OBJECT
public:
    ViewerSession(qel::settings::SettingsPlaces places, StartupHooks hooks, QObject* parent = nullptr);
    ~ViewerSession() override;

    // The first window, on the bank the settings name (not shown yet).
    bool start();
    int exitStatus() const { return FExitStatus; }
    TForm1* form() const { return FCurrent.form.get(); }

    // False when the user went back or the bank did not open (the error shown).
    bool open(const QString& location);

    // Tests: what each new window is made ready with before it is shown.
    std::function<void(TForm1&)> prepareForm;

    // File > Forget this bank's key: the shown bank's prefix and password
    // taken out of the key store; it is asked for the next time it opens.
    void forgetBankKeys();

signals:
    // A new window took the place of the old one.
    void formChanged(TForm1* form);

private:
    void adopt(Startup startup);
    void offerForgetting(TForm1& form);

    qel::settings::SettingsPlaces FPlaces;
    StartupHooks FHooks;
    Startup FCurrent;
    int FExitStatus = StartupOk;
};

}  // namespace qel::viewer
