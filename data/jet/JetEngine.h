#pragma once
// The viewer's entry for Jet 3 / Jet 4 (.mdb) files: recognised by their first
// page, opened read-only, checked against the DatabasePassword setting.

#include "data/DatabaseEngine.h"

namespace qel::data {

DatabaseEngine jetDatabaseEngine();

}  // namespace qel::data
