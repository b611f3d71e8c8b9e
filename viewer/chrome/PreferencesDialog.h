#pragma once
// Edit > Preferences (Ctrl+Comma): the settings a user may change from the
// window, each with its default and what it does. They are kept with the view
// memory (view.ini); the secrets and the database stay in the settings file
// and the keyring, never here.

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;

namespace qel::viewer {

class ViewMemory;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    // answersOneByOne: View's action, so that the menu and the dialog agree.
    PreferencesDialog(ViewMemory& memory, QAction* answersOneByOne, QWidget* parent);

    QComboBox* languageBox() const { return FLanguage; }
    QCheckBox* answersBox() const { return FAnswers; }

    // The languages the window is translated into, as codes ("en", "ru").
    static QStringList languages();

private:
    void apply();

    ViewMemory& FMemory;
    QAction* FAnswersAction;
    QComboBox* FLanguage;
    QCheckBox* FAnswers;
};

}  // namespace qel::viewer
