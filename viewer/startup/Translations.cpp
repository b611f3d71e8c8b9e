/*
 * Picks the language, the kept choice before the system's, and installs a translator for each
 * catalogue that loads: two of Qt's from its own directory, then the window's from the program's
 * resources. Only the last one decides the return value.
 */
#include "viewer/startup/Translations.h"

#include "viewer/chrome/ViewMemory.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qel::viewer {

namespace {

// Built into the program by CMake (qt_add_translations), so that nothing beside
// it can go missing or be swapped.
const QString OwnTranslations = QStringLiteral(":/i18n");

bool install(const QLocale& locale, const QString& name, const QString& directory) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, name, QStringLiteral("_"), directory) && !translator->isEmpty() &&
        QCoreApplication::installTranslator(translator))
        return true;
    // Reached when loading or installing failed; an installed translator stays, owned by the
    // application.
    delete translator;
    return false;
}

}  // namespace

QLocale chosenLocale() {
    const QString code = ViewMemory(ViewMemory::defaultFile()).language();
    return code.isEmpty() ? QLocale::system() : QLocale(code);
}

bool installTranslations(const QLocale& locale) {
    const QString qtDirectory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt searches the translator installed last first, so the window's own texts, installed after
    // these, take precedence.
    install(locale, QStringLiteral("qtbase"), qtDirectory);
    install(locale, QStringLiteral("qtwebengine"), qtDirectory);
    return install(locale, QStringLiteral("qel_viewer"), OwnTranslations);
}

}  // namespace qel::viewer
