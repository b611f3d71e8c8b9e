#include "data/postgres/PgEngine.h"

#include "data/postgres/PgDatabase.h"

namespace qel::data {

DatabaseEngine pgDatabaseEngine() {
    DatabaseEngine e;
    e.name = QStringLiteral("PostgreSQL");
    e.schemes = {QStringLiteral("postgresql"), QStringLiteral("postgres")};
    // libpq finds a password itself (PGPASSWORD, ~/.pgpass) when the setting is empty.
    e.needsPassword = [](const QString&) { return false; };
    e.open = [](const QString& location, const QString& password) -> std::unique_ptr<Database> {
        return std::make_unique<PgDatabase>(location, password);
    };
    return e;
}

}  // namespace qel::data
