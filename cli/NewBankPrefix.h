#pragma once
// The content key prefix a new bank is made under: the one set (environment
// or settings file), else 32 fresh characters from the system's random source;
// kept as that bank's own key (keys/BankKeys.h). Never printed.

#include "cli/Secrets.h"

#include <QString>

namespace qel {

// Throws SettingsError.
QelSecrets prefixForNewBank();

// Once the bank is made: the prefix kept as its key; prefixSource then says
// where, for the note. Throws SettingsError.
void keepPrefixOfNewBank(const QString& location, QelSecrets& secrets);

}  // namespace qel
