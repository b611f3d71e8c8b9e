#pragma once
// SecretsDialog: asks at start-up for the settings that were found nowhere
// else, with masked input, and offers to remember them in the settings file.

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace qel::viewer {

struct SecretsRequest {
    bool askPrefix = false;
    bool askPassword = false;
    QString settingsFile;  // where "remember" writes
};

struct EnteredSecrets {
    std::optional<QString> contentKeyPrefix;
    std::optional<QString> databasePassword;
    bool remember = false;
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

    // Shows the dialog; nullopt when the user cancels.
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
};

}  // namespace qel::viewer
