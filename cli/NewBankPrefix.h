#pragma once
// The content key prefix a new bank is made under: the one set (environment
// or settings file), else 32 fresh characters from the system's random source,
// kept in the user's owner-only settings file. Never printed.

#include "cli/Secrets.h"

namespace qel {

// prefixSource says where it is kept, for the note. Throws SettingsError.
QelSecrets prefixForNewBank();

}  // namespace qel
