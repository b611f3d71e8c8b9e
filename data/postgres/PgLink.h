#pragma once
// PgLink: one libpq connection to a PostgreSQL server, as the data layer uses it.
//
// The location is a libpq connection URI ("postgresql://user@host:port/db?...").
// The password never comes from the URI (one that carries a password is
// refused): it is the DatabasePassword setting when that is given, else what
// libpq finds itself (PGPASSWORD, ~/.pgpass). TLS is libpq's "sslmode".
//
// Time limits, unless the URI sets its own (its "options" replace ours):
// connecting gives up after
// ConnectTimeoutSeconds, a statement after the statement timeout given (the
// server cancels it), and a silent network after about half a minute (TCP
// keepalives and user timeout).
//
// A lost server: the failing call throws a DataError saying so; the next call
// reconnects first (once; failing that it throws again, so the window never
// waits longer than the connect timeout). Reads that failed only because the
// connection had been lost are run once more after reconnecting.

#include "data/DataError.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

struct pg_conn;
struct pg_result;

namespace qel::data {

constexpr int ConnectTimeoutSeconds = 10;
constexpr int DefaultStatementTimeoutMs = 30000;

// One statement parameter: text (the server converts it to the type the
// statement needs) or raw bytes (a bytea). A null QByteArray is SQL NULL.
struct PgParam {
    QByteArray value;
    bool binary = false;
};

class PgResult {
public:
    explicit PgResult(pg_result* result = nullptr) : FResult(result) {}
    PgResult(PgResult&& other) noexcept : FResult(other.FResult) { other.FResult = nullptr; }
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    ~PgResult();

    int rowCount() const;
    int columnCount() const;
    bool isNull(int row, int column) const;
    // The value's text (libpq's text result format); a null value gives a null array.
    QByteArray bytes(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
    // The value as sent, without a copy (valid while the result lives): text,
    // or the binary form when the statement asked for binary results.
    const char* data(int row, int column) const;
    int length(int row, int column) const;
    unsigned columnType(int column) const;
    // Rows an INSERT, UPDATE or DELETE touched.
    int affectedRows() const;

private:
    pg_result* FResult;
};

class PgLink {
public:
    enum class Retry { Never, ReadOnly };
    // How result values come: as text, or in the types' binary forms (no hex
    // for bytea, no number parsing).
    enum class Results { Text, Binary };

    // Connects. Throws DataError naming the location (without any password) and
    // the reason: refused URI, unreachable server, failed login, ...
    PgLink(const QString& location, const QString& password, int statementTimeoutMs = DefaultStatementTimeoutMs);
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // The location as messages show it.
    QString location() const { return FShownLocation; }

    // Runs one statement; `sql` refers to its parameters as $1, $2, ... Throws
    // DataError with the server's message (and the SQLSTATE class for the caller
    // to tell conflicts apart: see lastSqlState()).
    PgResult exec(const QString& sql, const QVector<PgParam>& params = {}, Retry retry = Retry::Never,
                  Results results = Results::Text);
    QString lastSqlState() const { return FLastSqlState; }
    // Runs statements without parameters, several separated by ";" allowed.
    void execScript(const QString& sql);

    // COPY ... FROM STDIN: start it with exec-like text, then send data, then end.
    void copyIn(const QString& sql);
    void putCopyData(const char* data, int size);
    void endCopy();
    // COPY ... TO STDOUT: start it, then take the rows one by one (false after
    // the last; `row` holds one row's data as the server sent it).
    void copyOut(const QString& sql);
    bool nextCopyRow(QByteArray& row);

    // Reconnects when the connection was lost. Throws when the server cannot be reached.
    void ensureConnected();
    // Ends the connection for good; later calls throw.
    void close();

    // A transaction: while one is open a lost connection is not replaced (its
    // changes are gone with it): every call throws until rollback().
    void begin();
    // A read-only transaction in one snapshot (repeatable read), ended by rollback().
    void beginRead();
    // Throws DataError when the server did not commit (the transaction had
    // failed); the transaction then counts as open until rollback().
    void commit();
    void rollback();
    bool inTransaction() const { return FInTransaction; }

    pg_conn* raw() const { return FConn; }

private:
    [[noreturn]] void failConnect(const QString& what, const QString& after = QString());
    [[noreturn]] void failStatement(pg_result* result);
    // After a COPY: takes the server's closing results; throws on the first that failed.
    void finishCopy();

    pg_conn* FConn = nullptr;
    QString FShownLocation;
    int FStatementTimeoutMs;
    bool FInTransaction = false;
    QString FLastSqlState;
};

// Whether the server asks for a password that libpq does not find itself
// (PGPASSWORD, ~/.pgpass). False when the location is refused or unreachable:
// connecting then says why.
bool pgServerWantsPassword(const QString& location);

// Throws DataError when the location carries a password or is not a URI libpq
// accepts. The message never repeats the password.
void checkPgLocation(const QString& location);

}  // namespace qel::data
