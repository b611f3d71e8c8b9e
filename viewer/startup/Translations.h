#pragma once
// The window's language: its own texts and Qt's (the standard dialogs' buttons),
// chosen from the locale's user-interface languages.

#include <QLocale>

namespace qel::viewer {

// The language chosen in Preferences, else the system locale's.
QLocale chosenLocale();

// Installs the translators on the application; English needs none. Returns
// whether the window's own texts were found in one of the locale's languages.
bool installTranslations(const QLocale& locale = chosenLocale());

}  // namespace qel::viewer
