#pragma once
// Every engine the programs know, and the choice of one for a location: a URI
// by its scheme, a file by its first bytes.

#include "data/DatabaseEngine.h"

#include <QString>

#include <vector>

namespace qel::data {

// The engine for a location. Throws DataError when a file is missing or
// unreadable, no engine recognises it, or no engine has the URI's scheme.
const DatabaseEngine& engineForLocation(const QString& location);

const std::vector<DatabaseEngine>& databaseEngines();

}  // namespace qel::data
