#pragma once
// SecretsDialog: asks for a bank's keys that were found nowhere else (or were
// found wrong), naming the bank, with masked input; tries what is typed on the
// bank before it closes (`check`), and offers to remember the keys as the
// bank's own (checked by default).

#include "viewer/startup/BankKeyCheck.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;
class QPushButton;

namespace qel::viewer {

struct EnteredSecrets {
    std::optional<QString> contentKeyPrefix;
    std::optional<QString> databasePassword;
    bool remember = true;
};

struct SecretsRequest {
    bool askPrefix = false;
    bool askPassword = false;
    QString settingsFile;  // where "remember" writes when there is no key store
    QString bankName;      // the bank asked about, as messages name it
    QString keyStore;      // where "remember" keeps the keys, in words
    QString problem;       // why it is asked again (a wrong kept prefix, the server's refusal)
    // Tries what was typed; Fine closes the dialog, WrongPrefix offers to go
    // on anyway, Refused asks again, CannotOpen gives up (the dialog is
    // rejected). None: accepted as typed.
    std::function<BankKeyCheck(const EnteredSecrets&)> check;
};

class SecretsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SecretsDialog(const SecretsRequest& request, QWidget* parent = nullptr);
    // Overwrites what was typed (see wipeEntries).
    ~SecretsDialog() override;

    EnteredSecrets entered() const;

    QLineEdit* prefixEdit() const { return FPrefix; }
    QLineEdit* passwordEdit() const { return FPassword; }
    QCheckBox* rememberBox() const { return FRemember; }
    QDialogButtonBox* buttons() const { return FButtons; }
    QLabel* problemLabel() const { return FProblem; }
    // Shown once the typed prefix was judged wrong.
    QPushButton* anywayButton() const { return FAnyway; }
    // What made the dialog give up (CannotOpen), for the caller's message.
    BankKeyCheck lastCheck() const { return FLastCheck; }

    void accept() override;

    // Shows the dialog; nullopt when the user cancels or the check gave up.
    static std::optional<EnteredSecrets> ask(const SecretsRequest& request);

private:
    void updateState();
    // Empties the fields and overwrites the characters typed into them, unless
    // a copy taken with entered() still holds them (its holder wipes them).
    void wipeEntries();

    QLineEdit* FPrefix = nullptr;
    QLineEdit* FPassword = nullptr;
    QLabel* FPrefixHint = nullptr;
    QCheckBox* FRemember = nullptr;
    QDialogButtonBox* FButtons = nullptr;
    QLabel* FProblem = nullptr;
    QPushButton* FAnyway = nullptr;
    std::function<BankKeyCheck(const EnteredSecrets&)> FCheck;
    BankKeyCheck FLastCheck;
};

}  // namespace qel::viewer
