/*
 * Asks for the location of a bank, as a file path or a PostgreSQL URI, and hands it back as one
 * string. ask() fills in the field that suits the previous location, runs the dialog modally and
 * reads location() if it was accepted. Nothing is opened or checked here, so the caller must be
 * ready for a location that does not work.
 */
#include "viewer/chrome/OpenDatabaseDialog.h"

#include "data/Location.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qel::viewer {

using namespace qel::data;

OpenDatabaseDialog::OpenDatabaseDialog(QWidget* parent)
    : QDialog(parent), FFile(new QLineEdit(this)), FUri(new QLineEdit(this)) {
    setWindowTitle(QCoreApplication::translate("OpenDatabaseDialog", "Open database"));
    FFile->setMinimumWidth(360);
    FUri->setPlaceholderText(QStringLiteral("postgresql://user@host/bank"));
    auto* browse = new QPushButton(QCoreApplication::translate("OpenDatabaseDialog", "Browse..."), this);
    connect(browse, &QPushButton::clicked, this, &OpenDatabaseDialog::browse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FFile, 1);
    fileRow->addWidget(browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QCoreApplication::translate("OpenDatabaseDialog", "File (SQLite, Jet):"), fileRow);
    form->addRow(QCoreApplication::translate("OpenDatabaseDialog", "or PostgreSQL URI:"), FUri);
    form->addRow(buttons);
}

// With "bank.mdb" in the file field and a URI of blanks, the trimmed URI is empty and "bank.mdb"
// is returned. With both fields blank the result is empty, which callers of ask() cannot tell from
// a cancel.
QString OpenDatabaseDialog::location() const {
    const QString uri = FUri->text().trimmed();
    return uri.isEmpty() ? FFile->text().trimmed() : uri;
}

void OpenDatabaseDialog::browse() {
    const QString file = QFileDialog::getOpenFileName(
        this, QCoreApplication::translate("OpenDatabaseDialog", "Open database"), FFile->text(),
        QCoreApplication::translate(
            "OpenDatabaseDialog",
            "Question banks (*.sqlite *.sqlite3 *.db *.mdb);;SQLite files (*.sqlite *.sqlite3 *.db);;"
            "Jet files (*.mdb);;All files (*)"));
    // A cancelled file dialog returns an empty name, and the path typed before is kept.
    if (!file.isEmpty()) FFile->setText(file);
}

QString OpenDatabaseDialog::ask(QWidget* parent, const QString& previous) {
    OpenDatabaseDialog dialog(parent);
    if (isUriLocation(previous))
        // A password typed into it is not shown again.
        dialog.FUri->setText(locationWithoutPassword(previous));
    else
        dialog.FFile->setText(previous);
    return dialog.exec() == QDialog::Accepted ? dialog.location() : QString();
}

}  // namespace qel::viewer
