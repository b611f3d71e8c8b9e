#pragma once
// OpenDatabaseDialog: File > Open database. A file (SQLite or Jet, chosen in
// the file dialog or typed) or a PostgreSQL URI; the URI goes first when both
// are given. A password is not asked here: it is asked as at start-up.

#include <QDialog>

class QLineEdit;

namespace qel::viewer {

class OpenDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenDatabaseDialog(QWidget* parent = nullptr);

    QString location() const;
    QLineEdit* fileField() const { return FFile; }
    QLineEdit* uriField() const { return FUri; }

    // Empty when cancelled.
    // `previous`: what was asked last, shown again (an open that failed is
    // corrected, not typed again).
    static QString ask(QWidget* parent, const QString& previous = QString());

private:
    void browse();

    QLineEdit* FFile;
    QLineEdit* FUri;
};

}  // namespace qel::viewer
