/*
 * Shows the language and the answers view as they are set now and changes them when OK is pressed;
 * Cancel leaves both alone. The language goes to ViewMemory, while the answers view is switched
 * through the menu's own action, so that menu and dialog cannot disagree. The widgets hold the
 * pending choices until apply() compares them with the current settings.
 */
#include "viewer/chrome/PreferencesDialog.h"

#include "viewer/chrome/ViewMemory.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace qel::viewer {

namespace {

// Disabling the label only greys it, to set the explanation apart from the settings.
QLabel* explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setEnabled(false);
    return label;
}

}  // namespace

QStringList PreferencesDialog::languages() {
    return {QStringLiteral("en"), QStringLiteral("ru")};
}

PreferencesDialog::PreferencesDialog(ViewMemory& memory, QAction* answersOneByOne, QWidget* parent)
    : QDialog(parent),
      FMemory(memory),
      FAnswersAction(answersOneByOne),
      FLanguage(new QComboBox(this)),
      FAnswers(new QCheckBox(tr("&Answers one by one"), this)) {
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(tr("Preferences"));

    FLanguage->setObjectName(QStringLiteral("Language"));
    // The system's language is stored as an empty code, and this entry has to stay at index 0, the
    // fallback used below.
    FLanguage->addItem(tr("The system's language"), QString());
    // Each language by its own name, so that a user who cannot read the current one finds theirs.
    for (const QString& code : languages()) {
        const QLocale locale(code);
        FLanguage->addItem(locale.nativeLanguageName(), code);
    }
    // findData() gives -1 for a code that is not in the list, and qMax turns that into 0, the
    // system's language. "ru" is found at index 2, after the system's entry and "en".
    FLanguage->setCurrentIndex(qMax(0, FLanguage->findData(memory.language())));
    FLanguage->setAccessibleName(tr("Language"));
    FAnswers->setObjectName(QStringLiteral("AnswersOneByOne"));
    FAnswers->setChecked(answersOneByOne ? answersOneByOne->isChecked() : memory.answersOneByOne());
    // Without the action there is nothing to switch, so the box shows the remembered value but
    // cannot be changed.
    FAnswers->setEnabled(answersOneByOne);

    auto* form = new QFormLayout;
    form->addRow(tr("&Language:"), FLanguage);
    form->addRow(QString(), explanation(tr("Default: the system's language (from LANG). Menus, messages and the "
                                           "answers view follow it from the next start; the pages do not change."),
                                        this));
    form->addRow(QString(), FAnswers);
    form->addRow(QString(), explanation(tr("Default: off, the answers page. On: the answers one by one, each in a "
                                           "block of its own, the right ones marked (the same as View's entry)."),
                                        this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PreferencesDialog::apply() {
    const QString language = FLanguage->currentData().toString();
    // An unchanged language is not set again, which spares setLanguage() its write to disk.
    if (language != FMemory.language()) FMemory.setLanguage(language);
    // trigger() flips the checkable action and emits triggered, as a click in the menu does;
    // setChecked() would not emit that signal. The comparison comes first because triggering an
    // action that already agrees would switch it the wrong way.
    if (FAnswersAction && FAnswersAction->isChecked() != FAnswers->isChecked()) FAnswersAction->trigger();
}

}  // namespace qel::viewer
