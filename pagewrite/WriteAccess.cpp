/*
 * Stops a writing command with an error that tells the user what stands in its way, and locks a
 * table for a change. The concrete type behind the RowStore decides the route: a PgRowStore is
 * asked for the session's state and its missing rights, another store just whether it is
 * read-only.
 */
#include "pagewrite/WriteAccess.h"

#include "data/DataError.h"
#include "data/postgres/PgRowStore.h"

using namespace qel::data;

namespace qel {

namespace {

// Quotes an identifier for the GRANT statement in the message; a quote inside the name is doubled,
// so a"b becomes "a""b".
QString quotedName(const QString& name) {
    QString text = name;
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

}  // namespace

void requireWriteAccess(Database& database, RowStore& store, const QStringList& rights, const QString& command) {
    auto* server = dynamic_cast<PgRowStore*>(&store);
    if (!server) {
        if (store.isReadOnly())
            throw DataError(QStringLiteral("The %1 database %2 is read-only: %3 cannot change it")
                                .arg(database.engineName(), database.filePath(), command));
        return;
    }
    // The server's rights, not isReadOnly(): that asks for every right a
    // window's edits need, DELETE included, which these commands never use.
    const PgRowStore::WriteAccess access = server->writeAccess(rights);
    // Comes before the missing rights, because no GRANT helps while the session itself cannot
    // write.
    if (access.readOnlySession)
        throw DataError(
            QStringLiteral("The session on %1 is read-only (a standby server, or "
                           "default_transaction_read_only set for the role \"%2\" or the database): %3 cannot "
                           "change it")
                .arg(database.filePath(), access.role, command));
    if (!access.missing.isEmpty())
        throw DataError(QStringLiteral("The role \"%1\" lacks %2 on the table \"%3\" of %4: %5 needs %6 there. The "
                                       "table's owner can grant it: GRANT %2 ON %7 TO %8")
                            .arg(access.role, access.missing.join(QStringLiteral(", ")), store.name(),
                                 database.filePath(), command, rights.join(QStringLiteral(", ")),
                                 quotedName(store.name()), quotedName(access.role)));
}

void holdOffOtherWriters(RowStore& store) {
    // For another kind of store this does nothing, so the caller's open transaction has to hold
    // writers off by itself.
    if (auto* server = dynamic_cast<PgRowStore*>(&store)) server->holdOffOtherWriters();
}

}  // namespace qel
