#pragma once
// Helpers for the tests of the data layer and what stands on it: the error
// text of a call expected to fail, a database opened as the programs open it,
// and a connection of its own to an SQLite file, as another program would
// have.

#include "data/DataError.h"
#include "data/Database.h"
#include "tests/support/QtFiles.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace qeltest {

// The text of the DataError that `action` throws; empty when it throws none.
template <class Action>
QString errorOf(Action&& action) {
    return thrownMessage<qel::data::DataError>(std::forward<Action>(action));
}

// The database at a location (a file, a PostgreSQL URI) opened by the engine
// for it, without a password (libpq finds the server tests' own).
std::unique_ptr<qel::data::Database> openDatabase(const QString& location);

// Runs `work` with a connection of its own to the SQLite file, closed and
// removed afterwards. Throws std::runtime_error when the file cannot be opened.
void withConnection(const QString& file, const std::function<void(QSqlDatabase)>& work);

}  // namespace qeltest
