/*
 * Builds a form with the fields the request asks for, and tries the typed keys with the request's
 * check before closing. OK leads to accept(), which closes the dialog, keeps it open with the
 * problem shown, or rejects it, depending on the outcome; "Open anyway" skips the check. Edits of
 * the prefix go through updateState(), which enables OK for a complete prefix. Fields that were
 * not asked for stay null, so code using them must test for that.
 */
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
    setWindowTitle(request.bankName.isEmpty() ? tr("Viewer settings") : tr("Keys for %1").arg(request.bankName));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(request.bankName.isEmpty()
                       ? tr("The viewer needs these settings to open the database and read its pages.")
                       : tr("The viewer needs the keys of %1 to open it and read its pages.").arg(request.bankName),
                   this);
    intro->setWordWrap(true);
    // As plain text, a bank name that holds markup is shown as it is written.
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);
    FProblem = new QLabel(request.problem, this);
    FProblem->setWordWrap(true);
    FProblem->setTextFormat(Qt::PlainText);
    FProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    FProblem->setVisible(!request.problem.isEmpty());
    layout->addWidget(FProblem);
    FCheck = request.check;

    auto* form = new QFormLayout;
    if (request.askPrefix) {
        FPrefix = new QLineEdit(this);
        FPrefix->setEchoMode(QLineEdit::Password);
        // The field cuts longer input off, so the size test in updateState() fails just for a
        // prefix that is too short.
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

    FRemember =
        new QCheckBox(request.keyStore.isEmpty() ? tr("Remember in %1 (readable only by you)").arg(request.settingsFile)
                                                 : tr("Remember the key in %1").arg(request.keyStore),
                      this);
    FRemember->setChecked(true);
    layout->addWidget(FRemember);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FAnyway = FButtons->addButton(tr("Open anyway"), QDialogButtonBox::AcceptRole);
    FAnyway->setVisible(false);
    // Going on past a wrong judgement is the user's choice, never the default.
    connect(FAnyway, &QPushButton::clicked, this, [this] { QDialog::accept(); });
    // The buttons' own clicked signals are used because the box's accepted() would come from both
    // OK and "Open anyway", which share the accept role, and could not tell them apart.
    connect(FButtons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &SecretsDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(FButtons);
    // Sets the first state: OK starts disabled when an empty prefix field is shown, and enabled
    // when a password alone is asked for.
    updateState();
}

SecretsDialog::~SecretsDialog() {
    // The child widgets still exist in this body. Emptying a filled prefix field calls
    // updateState() once more, which needs the hint and the buttons.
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

void SecretsDialog::accept() {
    if (!FCheck) return QDialog::accept();
    EnteredSecrets typed = entered();
    // Declared after typed, so that its destructor runs first, on each way out, while the two
    // texts are still there to be overwritten.
    WipeOnExit wipeTyped(typed.contentKeyPrefix, typed.databasePassword);
    FLastCheck = FCheck(typed);
    // Set afresh on each attempt, so that neither the offer nor the message of an earlier one
    // lingers.
    FAnyway->setVisible(FLastCheck.outcome == BankKeyCheck::Outcome::WrongPrefix);
    FProblem->setText(FLastCheck.message);
    FProblem->setVisible(!FLastCheck.message.isEmpty());
    switch (FLastCheck.outcome) {
        case BankKeyCheck::Outcome::Fine:
            return QDialog::accept();
        case BankKeyCheck::Outcome::CannotOpen:
            // Ends like a cancel for ask(), which returns nullopt; code that holds the dialog
            // itself can still read the reason from lastCheck().
            return reject();
        case BankKeyCheck::Outcome::WrongPrefix:
            if (FPrefix) FPrefix->setFocus();
            return;
        case BankKeyCheck::Outcome::Refused:
            if (FPassword) FPassword->setFocus();
            return;
    }
}

void SecretsDialog::updateState() {
    // The password takes no part in this: an empty one is allowed, as a server may want none.
    bool valid = true;
    if (FPrefix) {
        const QString prefix = FPrefix->text();
        const bool printable = isPrintableAscii(prefix);
        valid = printable && prefix.size() == qel::settings::PrefixLength;
        // A prefix changed since its judgement is judged afresh.
        if (FAnyway) FAnyway->setVisible(false);
        FPrefixHint->setText(printable ? tr("%1 of %2 characters").arg(prefix.size()).arg(qel::settings::PrefixLength)
                                       : tr("Only printable ASCII characters are allowed"));
    }
    FButtons->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

EnteredSecrets SecretsDialog::entered() const {
    EnteredSecrets result;
    // A field that was not asked for leaves its optional unset, while one shown but left blank
    // gives an empty text.
    if (FPrefix) result.contentKeyPrefix = FPrefix->text();
    if (FPassword) result.databasePassword = FPassword->text();
    result.remember = FRemember->isChecked();
    return result;
}

std::optional<EnteredSecrets> SecretsDialog::ask(const SecretsRequest& request) {
    SecretsDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Taken before the dialog is destroyed and its fields are emptied; overwriting the returned
    // texts is left to the caller.
    return dialog.entered();
}

}  // namespace qel::viewer
