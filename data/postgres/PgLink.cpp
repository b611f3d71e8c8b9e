/*
 * Wraps one libpq connection and the results it yields, turning failures into DataError.
 * Statements pass through ensureConnected(), which reconnects a dropped link only outside a
 * transaction; a refused statement ends in failStatement(), which frees the result and throws.
 * FInTransaction ties these together: begin() sets it, and a successful commit() or any rollback()
 * clears it. A copy spans several calls: copyIn(), putCopyData() and endCopy(), or copyOut() and
 * nextCopyRow() until it returns false, with no other statement in between.
 */
#include "data/postgres/PgLink.h"

#include "data/DatabaseEngine.h"
#include "data/Location.h"
#include "data/ServerNotices.h"

#include <libpq-fe.h>

#include <vector>

namespace qel::data {

namespace {

// libpq messages end with a newline and sometimes span lines.
QString cleaned(const char* message) {
    // Trimming comes first, so that "a\nb\n" becomes "a; b" without a trailing separator.
    return QString::fromUtf8(message).trimmed().replace(QLatin1Char('\n'), QStringLiteral("; "));
}

// Matches the English wording, and decides only whether failConnect() adds its hint about where
// the password comes from.
bool isAuthenticationFailure(const QString& message) {
    return message.contains(QStringLiteral("password authentication failed")) ||
           message.contains(QStringLiteral("no password supplied"));
}

// libpq writes notices to standard error as they come, control characters
// and all; they go to the program's sink instead.
void passNotice(void*, const char* message) {
    serverNotice(cleaned(message));
}

}  // namespace

// The self-assignment test keeps the result from being cleared and then used. Taking the pointer
// and nulling the source leaves one owner; PQclear() accepts null.
PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(FResult);
        FResult = other.FResult;
        other.FResult = nullptr;
    }
    return *this;
}

PgResult::~PgResult() {
    PQclear(FResult);
}

int PgResult::rowCount() const {
    return FResult ? PQntuples(FResult) : 0;
}
int PgResult::columnCount() const {
    return FResult ? PQnfields(FResult) : 0;
}
bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(FResult, row, column) != 0;
}

// Keeps NULL and an empty value apart: NULL gives a null QByteArray, an empty value an empty but
// non-null one. exec() draws the same line for its parameters. The bytes are copied, so they
// outlive the result.
QByteArray PgResult::bytes(int row, int column) const {
    if (isNull(row, column)) return QByteArray();
    const int length = PQgetlength(FResult, row, column);
    return length == 0 ? QByteArray("") : QByteArray(PQgetvalue(FResult, row, column), length);
}

// Points into libpq's own storage, valid only while this result lives. A NULL also reads as an
// empty string here, so isNull() must tell them apart.
const char* PgResult::data(int row, int column) const {
    return PQgetvalue(FResult, row, column);
}
int PgResult::length(int row, int column) const {
    return PQgetlength(FResult, row, column);
}

unsigned PgResult::columnType(int column) const {
    return PQftype(FResult, column);
}

// libpq gives the count as text, "3" after an UPDATE of three rows, and an empty string for
// commands that have none, which counts as 0.
int PgResult::affectedRows() const {
    const char* count = PQcmdTuples(FResult);
    return count && *count ? QByteArray(count).toInt() : 0;
}

void checkPgLocation(const QString& location) {
    const QString shown = displayLocation(location);
    const QString problem = postgresUriProblem(location);
    if (!problem.isEmpty()) throw DataError(QStringLiteral("%1 is not a valid PostgreSQL URI: %2").arg(shown, problem));
    if (uriCarriesPassword(location))
        throw DataError(QStringLiteral("The database URI %1 carries a password, which the viewer does not take from "
                                       "a URI (it would show in settings, process lists and messages). Remove it and "
                                       "set DatabasePassword, PGPASSWORD or ~/.pgpass instead.")
                            .arg(shown));
}

// Makes a trial connection without the setting's password. A location that fails the check answers
// false here; the PgLink constructor repeats the check and throws the reason.
bool pgServerWantsPassword(const QString& location) {
    try {
        checkPgLocation(location);
    } catch (const DataError&) {
        return false;
    }
    const QByteArray uri = location.toUtf8();
    const QByteArray timeout = QByteArray::number(ConnectTimeoutSeconds);
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {timeout.constData(), uri.constData(), nullptr};
    // The last argument makes libpq expand the URI given as dbname; with 0 it would be taken as a
    // plain database name.
    pg_conn* probe = PQconnectdbParams(keys, values, 1);
    // True only when the server asked for a password and libpq had none to give. An unreachable
    // server, or a wrong password found in PGPASSWORD, answers false.
    const bool wants = probe && PQstatus(probe) != CONNECTION_OK && PQconnectionNeedsPassword(probe);
    PQfinish(probe);
    return wants;
}

PgLink::PgLink(const QString& location, const QString& password, int statementTimeoutMs)
    : FShownLocation(displayLocation(location)), FStatementTimeoutMs(statementTimeoutMs) {
    checkPgLocation(location);
    // These byte arrays own the text that the pointers in `values` refer to, so they must live
    // until PQconnectdbParams() returns.
    const QByteArray uri = location.toUtf8();
    const QByteArray secret = password.toUtf8();
    const QByteArray connectTimeout = QByteArray::number(ConnectTimeoutSeconds);
    // Defaults first: the URI's own values come later and override them. What
    // follows the URI cannot be overridden by it.
    // The statement timeout goes with the connection's start-up, costing no
    // round trip; a URI with its own "options" replaces it.
    const QByteArray serverOptions = "-c statement_timeout=" + QByteArray::number(FStatementTimeoutMs);
    // The two lists run in parallel, a key and its value at the same index, and each ends with a
    // null. An entry added to one needs its partner at the same place in the other.
    std::vector<const char*> keys = {"connect_timeout",  "keepalives",       "keepalives_idle",  "keepalives_interval",
                                     "keepalives_count", "tcp_user_timeout", "application_name", "options",
                                     "dbname",           "client_encoding"};
    std::vector<const char*> values = {connectTimeout.constData(),
                                       "1",
                                       "10",
                                       "5",
                                       "3",
                                       "30000",
                                       "qel",
                                       serverOptions.constData(),
                                       uri.constData(),
                                       "UTF8"};
    if (!secret.isEmpty()) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    FConn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!FConn) throw DataError(QStringLiteral("Cannot connect to %1: out of memory").arg(FShownLocation));
    PQsetNoticeProcessor(FConn, passNotice, nullptr);
    // The destructor does not run when a constructor throws, so the connection is closed here.
    // failConnect() has read libpq's message by then, which close() would free.
    try {
        if (PQstatus(FConn) != CONNECTION_OK) failConnect(QStringLiteral("Cannot connect to"));
    } catch (...) {
        close();
        throw;
    }
}

PgLink::~PgLink() {
    close();
}

void PgLink::close() {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
}

void PgLink::failConnect(const QString& what, const QString& after) {
    QString reason = cleaned(PQerrorMessage(FConn));
    if (isAuthenticationFailure(reason))
        reason += QStringLiteral(" (the password is the DatabasePassword setting, else PGPASSWORD or ~/.pgpass)");
    throw DataError(QStringLiteral("%1 the database server %2: %3%4").arg(what, FShownLocation, reason, after));
}

// PQstatus() reports what libpq last noticed and sends nothing, so a connection the server has
// dropped may still look good until a statement fails on it. Within a transaction a reconnection
// is refused, because the new session would lack the earlier changes and run the rest outside any
// transaction. After rollback() the next call may reconnect.
void PgLink::ensureConnected() {
    if (!FConn) throw DataError(QStringLiteral("The connection to %1 is closed").arg(FShownLocation));
    if (PQstatus(FConn) == CONNECTION_OK) return;
    if (FInTransaction)
        throw DataError(QStringLiteral("The connection to %1 was lost during a transaction, whose changes were not "
                                       "kept; roll it back to go on")
                            .arg(FShownLocation));
    PQreset(FConn);
    if (PQstatus(FConn) != CONNECTION_OK)
        failConnect(QStringLiteral("Lost the connection to"),
                    QStringLiteral(". Nothing was lost in the window; the next action tries to connect again."));
}

// Takes ownership of `result` and never returns. A null result means libpq itself failed, so the
// connection's message is used. The state and the message are copied before PQclear(), which frees
// the memory they point into.
void PgLink::failStatement(pg_result* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    FLastSqlState = state ? QString::fromLatin1(state) : QString();
    QString reason = cleaned(result ? PQresultErrorMessage(result) : PQerrorMessage(FConn));
    if (reason.isEmpty()) reason = cleaned(PQerrorMessage(FConn));
    PQclear(result);
    // Tested before the SQLSTATE, since a server that shuts down may send an error of its own and
    // then drop the connection.
    if (PQstatus(FConn) == CONNECTION_BAD)
        throw DataError(QStringLiteral("Lost the connection to the database server %1 (%2). Nothing was lost in "
                                       "the window; the next action connects again.")
                            .arg(FShownLocation, reason));
    // This state is the server's code for a cancelled statement, as when statement_timeout runs
    // out. A limit of 1500 ms shows as 1.5 s.
    if (FLastSqlState == QStringLiteral("57014"))
        throw DataError(QStringLiteral("The database server %1 did not finish within %2 s and the statement was "
                                       "cancelled (%3)")
                            .arg(FShownLocation, QString::number(FStatementTimeoutMs / 1000.0), reason));
    throw DataError(QStringLiteral("%1: %2").arg(FShownLocation, reason));
}

// Runs one statement with its parameters apart from the SQL text. A null parameter value is sent
// as NULL, and the server infers the parameter types. The pointers refer into `params`, which
// stays alive for the whole call.
PgResult PgLink::exec(const QString& sql, const QVector<PgParam>& params, Retry retry, Results results) {
    ensureConnected();
    const QByteArray text = sql.toUtf8();
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& param : params) {
        values.push_back(param.value.isNull() ? nullptr : param.value.constData());
        lengths.push_back(int(param.value.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    // Runs at most twice. Only a statement marked ReadOnly is repeated: a write may have taken
    // effect before the connection broke, and running it again could apply it twice.
    for (int attempt = 0;; ++attempt) {
        FLastSqlState.clear();
        pg_result* result = PQexecParams(FConn, text.constData(), int(params.size()), nullptr, values.data(),
                                         lengths.data(), formats.data(), results == Results::Binary ? 1 : 0);
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgResult(result);
        // A read that met a connection the server had dropped (a restart) is
        // simply run again on a new one.
        if (retry == Retry::ReadOnly && attempt == 0 && !FInTransaction && PQstatus(FConn) == CONNECTION_BAD) {
            PQclear(result);
            ensureConnected();
            continue;
        }
        failStatement(result);
    }
}

// PQexec() takes several statements in one string and returns the last result, or the first error;
// any rows are discarded.
void PgLink::execScript(const QString& sql) {
    ensureConnected();
    pg_result* result = PQexec(FConn, sql.toUtf8().constData());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) failStatement(result);
    PQclear(result);
}

void PgLink::begin() {
    if (FInTransaction) throw DataError(QStringLiteral("%1: a transaction is already open").arg(FShownLocation));
    execScript(QStringLiteral("BEGIN"));
    // Set only once BEGIN has succeeded, so that a failed start leaves the link free to reconnect.
    FInTransaction = true;
}

// When this throws, FInTransaction stays set and the caller must still call rollback(), as
// Transaction's destructor does.
void PgLink::commit() {
    ensureConnected();
    pg_result* result = PQexec(FConn, "COMMIT");
    if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) failStatement(result);
    // A transaction that had failed answers COMMIT with ROLLBACK.
    const bool committed = qstrcmp(PQcmdStatus(result), "COMMIT") == 0;
    PQclear(result);
    if (!committed)
        throw DataError(QStringLiteral("%1: the transaction had failed and was rolled back; nothing of it was kept")
                            .arg(FShownLocation));
    FInTransaction = false;
}

// The flag is cleared before anything is sent, so that the link can reconnect later even if
// ROLLBACK fails. On a dead connection nothing is sent: the server undoes the work when the
// session ends.
void PgLink::rollback() {
    const bool connected = FConn && PQstatus(FConn) == CONNECTION_OK;
    FInTransaction = false;
    if (connected) execScript(QStringLiteral("ROLLBACK"));
}

// Needs a COPY ... FROM STDIN statement; any other status than PGRES_COPY_IN is treated as a
// failure.
void PgLink::copyIn(const QString& sql) {
    ensureConnected();
    pg_result* result = PQexec(FConn, sql.toUtf8().constData());
    if (!result || PQresultStatus(result) != PGRES_COPY_IN) failStatement(result);
    PQclear(result);
}

// The pieces need not match row boundaries. Success means only that libpq took the data; a row the
// server refuses is reported by endCopy().
void PgLink::putCopyData(const char* data, int size) {
    if (PQputCopyData(FConn, data, size) != 1) failStatement(nullptr);
}

void PgLink::copyOut(const QString& sql) {
    ensureConnected();
    pg_result* result = PQexec(FConn, sql.toUtf8().constData());
    if (!result || PQresultStatus(result) != PGRES_COPY_OUT) failStatement(result);
    PQclear(result);
}

// Waits for a whole row, so a size of 0 or more is data, -1 the end and -2 an error. At the end
// finishCopy() fetches the server's verdict, so a copy that broke off midway throws instead of
// passing for a complete one.
bool PgLink::nextCopyRow(QByteArray& row) {
    char* data = nullptr;
    const int size = PQgetCopyData(FConn, &data, 0);
    if (size >= 0) {
        row = QByteArray(data, size);
        // libpq allocates a buffer for each row, which must be freed with its own function once
        // copied.
        PQfreemem(data);
        return true;
    }
    if (size == -2) failStatement(nullptr);
    finishCopy();
    return false;
}

// Reads until libpq returns null, without which the connection would refuse the next statement.
// The first failure is held back until then, and later results are freed.
void PgLink::finishCopy() {
    pg_result* failed = nullptr;
    while (pg_result* result = PQgetResult(FConn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
            failed = result;
        else
            PQclear(result);
    }
    if (failed) failStatement(failed);
}

void PgLink::endCopy() {
    // The null message ends the copy normally; a text here would make the server abandon it.
    if (PQputCopyEnd(FConn, nullptr) != 1) failStatement(nullptr);
    finishCopy();
}

}  // namespace qel::data
