#pragma once
// A bank as a folder of page files and bank.json (interchange/PagesFolder.h),
// both ways: qel export --layout pages and qel import DIR BANK.

#include "cli/QelDatabase.h"

#include <QString>

#include <string>

namespace qel {

// Returns the exit status; throws on errors as the commands do.
int exportPagesLayout(const DatabaseFile& file, const std::string& directory, bool force, bool noCheck);

// Into an existing bank, or a new one made first (and removed again when the
// import fails). All or nothing.
int importPagesLayout(const QString& directory, const std::string& bank);

}  // namespace qel
