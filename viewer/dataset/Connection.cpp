/*
 * Opens the database the window works on and hands out its tables, either straight from the engine
 * or from a start made earlier in the background. openAhead() leaves one pending database behind a
 * process-wide lock; the next open() takes it out, uses it when location and password are the
 * same, and otherwise opens afresh. Tables prepared with it wait in FOpenedAhead until openTable()
 * hands each of them out once. close() ends the session but keeps the Database object, since
 * stores may still have to be destroyed after it.
 */
#include "viewer/dataset/Connection.h"

#include <QCoreApplication>

#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/engines/DatabaseOpener.h"
#include "secrets/SecretWipe.h"

#include <future>
#include <mutex>

using namespace qel;

namespace qel::data {

namespace {

// The tables are declared after the database so that they are destroyed before it: a store must
// not outlive its Database.
struct Opened {
    std::unique_ptr<Database> database;
    std::map<QString, std::unique_ptr<RowStore>> tables;
};

// A database being opened ahead, for the next open() of its location.
struct Ahead {
    QString location;
    QString password;
    std::future<Opened> opened;
};

std::mutex AheadLock;
std::unique_ptr<Ahead> Pending;

// Empties Pending, so one database opened ahead serves at most one open().
std::unique_ptr<Ahead> takeAhead() {
    std::lock_guard<std::mutex> lock(AheadLock);
    return std::move(Pending);
}

}  // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() = default;

void Connection::openAhead(const QString& location, const QString& password, const QStringList& tables) {
    const DatabaseEngine* engine = nullptr;
    try {
        engine = &engineForLocation(location);
    } catch (const DataError&) {
        return;  // open() says why, where it always has
    }
    if (engine->schemes.isEmpty()) return;
    auto ahead = std::make_unique<Ahead>();
    ahead->location = location;
    ahead->password = password;
    // The task works on its own copy of the password, and an exception from the engine stays in
    // the future until open() asks for the result.
    ahead->opened = std::async(std::launch::async, [engine, location, tables, secret = password]() mutable {
        WipeOnExit wipe(secret);
        Opened opened{engine->open(location, secret), {}};
        for (const QString& name : tables) {
            try {
                opened.tables[name] = opened.database->openTable(name);
            } catch (const DataError&) {
                // openTable asks again and throws there.
            }
        }
        return opened;
    });
    std::lock_guard<std::mutex> lock(AheadLock);
    // An earlier database still pending is dropped here, which waits for its thread, as a future
    // from std::async does when destroyed.
    Pending = std::move(ahead);
}

void Connection::open(const QString& location, const QString& password, const DatabaseWrapper& wrap) {
    if (std::unique_ptr<Ahead> ahead = takeAhead()) {
        const bool same = ahead->location == location && ahead->password == password;
        wipeSecret(ahead->password);
        if (same) {
            // Waits when the thread is still at work and rethrows its error. The entry is already
            // taken, so another open() starts anew.
            Opened opened = ahead->opened.get();
            FDatabase = std::move(opened.database);
            if (wrap)
                FDatabase = wrap(std::move(FDatabase));
            else
                FOpenedAhead = std::move(opened.tables);
            FOpen = true;
            return;
        }
    }
    const DatabaseEngine& engine = engineForLocation(location);
    FDatabase = engine.open(location, password);
    if (wrap) FDatabase = wrap(std::move(FDatabase));
    FOpen = true;
}

Database& Connection::database() {
    if (!FOpen) throw DataError(QCoreApplication::translate("Connection", "The database connection is not open"));
    return *FDatabase;
}

std::unique_ptr<RowStore> Connection::openTable(const QString& name) {
    Database& open = database();
    const auto ahead = FOpenedAhead.find(name);
    if (ahead == FOpenedAhead.end()) return open.openTable(name);
    std::unique_ptr<RowStore> table = std::move(ahead->second);
    FOpenedAhead.erase(ahead);
    return table;
}

void Connection::close() {
    // Closed even when the engine fails at it: its tables are switched off next.
    FOpenedAhead.clear();
    FOpen = false;
    if (FDatabase) FDatabase->close();
}

}  // namespace qel::data
