#pragma once
// The viewer's entry for PostgreSQL: locations "postgresql://..." and
// "postgres://..." (libpq's URI syntax).

#include "DatabaseEngine.h"

namespace qel::data {

DatabaseEngine pgDatabaseEngine();

}  // namespace qel::data
