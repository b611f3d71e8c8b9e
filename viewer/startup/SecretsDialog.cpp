#include "viewer/startup/SecretsDialog.h"

#include "secrets/SecretWipe.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qel;
using namespace qel::settings;

namespace qel::viewer {

SecretsDialog::SecretsDialog(const SecretsRequest& request, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Viewer settings"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("The viewer needs these settings to open the database and read its pages."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    if (request.askPrefix) {
        FPrefix = new QLineEdit(this);
        FPrefix->setEchoMode(QLineEdit::Password);
        FPrefix->setMaxLength(qel::settings::PrefixLength);
        FPrefixHint = new QLabel(this);
        form->addRow(tr("Content key prefix:"), FPrefix);
        form->addRow(QString(), FPrefixHint);
        connect(FPrefix, &QLineEdit::textChanged, this, &SecretsDialog::updateState);
    }
    if (request.askPassword) {
        FPassword = new QLineEdit(this);
        FPassword->setEchoMode(QLineEdit::Password);
        form->addRow(tr("Database password:"), FPassword);
    }
    layout->addLayout(form);

    FRemember = new QCheckBox(tr("Remember in %1 (readable only by you)").arg(request.settingsFile), this);
    layout->addWidget(FRemember);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(FButtons);
    updateState();
}

SecretsDialog::~SecretsDialog() {
    wipeEntries();
}

void SecretsDialog::wipeEntries() {
    for (QLineEdit* edit : {FPrefix, FPassword}) {
        if (!edit) continue;
        // Once the field holds an empty text (and no undo steps), this copy is
        // the last one of the typed characters.
        QString typed = edit->text();
        edit->setText(QString());
        wipeSecret(typed);
    }
}

void SecretsDialog::updateState() {
    bool valid = true;
    if (FPrefix) {
        const QString prefix = FPrefix->text();
        const bool printable = isPrintableAscii(prefix);
        valid = printable && prefix.size() == qel::settings::PrefixLength;
        FPrefixHint->setText(printable ? tr("%1 of %2 characters").arg(prefix.size()).arg(qel::settings::PrefixLength)
                                       : tr("Only printable ASCII characters are allowed"));
    }
    FButtons->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

EnteredSecrets SecretsDialog::entered() const {
    EnteredSecrets result;
    if (FPrefix) result.contentKeyPrefix = FPrefix->text();
    if (FPassword) result.databasePassword = FPassword->text();
    result.remember = FRemember->isChecked();
    return result;
}

std::optional<EnteredSecrets> SecretsDialog::ask(const SecretsRequest& request) {
    SecretsDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.entered();
}

}  // namespace qel::viewer
