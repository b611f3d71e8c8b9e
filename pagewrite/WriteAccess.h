#pragma once
// Whether a writing command may change a table, asked before it reads anything
// for the change. A read-only engine or file is refused as such; on a server
// the message names what the role lacks (a table right, or a session that may
// not write at all), so that its owner knows what to grant.

#include "data/Database.h"

#include <QString>
#include <QStringList>

namespace qel {

// `rights` are SQL's names ("SELECT", "INSERT", "UPDATE"); `command` is the
// command as the user typed it ("qel put"). Throws DataError.
void requireWriteAccess(qel::data::Database& database, qel::data::RowStore& store, const QStringList& rights,
                        const QString& command);

// In the open transaction: no other session changes the table until it ends,
// so that a change made meanwhile is neither overwritten nor left behind. A
// server's table is locked against writers (readers go on); an SQLite
// transaction holds off other writers from its start.
void holdOffOtherWriters(qel::data::RowStore& store);

}  // namespace qel
