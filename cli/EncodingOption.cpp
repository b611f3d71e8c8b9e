/*
 * Settles which code page to fall back on, taking the first source that names one: the option, the
 * user's settings file, then windows-1252. The name is stored as typed during parsing and checked
 * only when fallback() runs.
 */
#include "cli/EncodingOption.h"

#include "settings/Settings.h"

using namespace qel::settings;

namespace qel {

namespace {

Encoding known(const QString& name, const QString& where) {
    const std::optional<Encoding> encoding = encodingForLabel(name.toStdString());
    if (!encoding || !isFallbackEncoding(*encoding))
        throw SettingsError(QStringLiteral("%1: \"%2\" is not an encoding qel reads pages in (known: %3)")
                                .arg(where, shortForMessage(name), QString::fromStdString(fallbackEncodingNames())));
    return *encoding;
}

}  // namespace

void EncodingOption::addTo(CLI::App& sub) {
    sub.add_option("--encoding", name,
                   "Code page of pages that neither declare one nor are UTF-8: windows-1252 (default), "
                   "windows-1251, koi8-r or utf-8");
}

Encoding EncodingOption::fallback() const {
    // A name given here ends the search: when it is unknown, known() throws and the settings file
    // is not consulted.
    if (!name.empty()) return known(QString::fromStdString(name), QStringLiteral("--encoding"));
    const QString file = SettingsPlaces::defaultUserFile();
    if (const std::optional<QString> setting = readPageEncoding(file))
        return known(*setting, QStringLiteral("%1 in the settings file %2").arg(qel::settings::PageEncodingKey, file));
    return Encoding::Windows1252;
}

}  // namespace qel
