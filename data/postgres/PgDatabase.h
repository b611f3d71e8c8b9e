#pragma once
// The server engine: a PostgreSQL database reached through libpq (see PgLink
// for the location, the password, TLS and the time limits). A table the role
// may not insert into, update and delete from, or a read-only session (a
// standby server, default_transaction_read_only), opens read-only.

#include "data/Database.h"
#include "data/postgres/PgCatalog.h"
#include "data/postgres/PgLink.h"

namespace qel::data {

class PgDatabase : public Database {
public:
    // Throws DataError naming the location (never its password) and the reason.
    PgDatabase(const QString& location, const QString& password);

    QString engineName() const override { return QStringLiteral("PostgreSQL"); }
    // The URI, as messages show it.
    QString filePath() const override { return FLink.location(); }
    std::unique_ptr<RowStore> openTable(const QString& name) override;
    QStringList tableNames() override;
    void close() override;
    void beginTransaction() override { FLink.begin(); }
    void commitTransaction() override { FLink.commit(); }
    void rollbackTransaction() override { FLink.rollback(); }
    void beginReadTransaction() override { FLink.beginRead(); }
    void endReadTransaction() override { FLink.rollback(); }

private:
    PgLink FLink;
    PgCatalog FCatalog;
};

}  // namespace qel::data
