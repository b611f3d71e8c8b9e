#pragma once
// A bank out to files and files into a bank: a folder of page files with
// bank.json (interchange/PagesFolder.h), and the files of other question
// systems (formats/Formats.h). qel export --layout pages | --format, qel import
// DIR|FILE BANK.

#include "cli/QelDatabase.h"
#include "formats/Formats.h"
#include "interchange/BankRecords.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace qel {

// `format` none: the folder layout into `target` (a directory); else the file
// `target`. Returns the exit status; throws on errors as the commands do.
int exportBankFiles(const DatabaseFile& file, const std::string& target, std::optional<formats::Format> format,
                    bool force, bool noCheck);

// The folder or file `source` into an existing bank, or a new one made first
// (and removed again when the import fails). All or nothing.
int importBankFiles(const QString& source, const std::string& bank);

}  // namespace qel
