#pragma once
// The viewer's entry for PostgreSQL: locations "postgresql://..." and
// "postgres://..." (libpq's URI syntax).

#include "data/DatabaseEngine.h"

namespace qel::data {

DatabaseEngine pgDatabaseEngine();

}  // namespace qel::data
