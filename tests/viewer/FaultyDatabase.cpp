/*
 * Wraps a database and its row stores so that a chosen call throws instead of being carried out.
 * One FaultPlan is shared by reference, so the calls on the database and on the tables opened
 * through it are numbered in a single sequence. The database wrapper asks the plan first and
 * forwards afterwards, so a failed call never reaches the inner database.
 */
#include "tests/viewer/FaultyDatabase.h"

#include "data/DataError.h"
#include "tests/support/FakeRowStores.h"

using namespace qel::data;

namespace qeltest {

void FaultPlan::check(const char* call) {
    ++calls;
    // With failAt 3, calls 1 and 2 pass and call 3 throws; call 4 passes again, or throws too when
    // `lasting` is set. The count keeps running, so a reused plan needs `calls` set back for the
    // numbers to start afresh.
    if (failAt == 0 || calls < failAt || (calls > failAt && !lasting)) return;
    // Only the first failure is recorded, as later ones may just follow from it. An empty
    // `painting` is tested before the call, since calling an empty std::function throws.
    if (failures++ == 0) {
        firstFailure = QString::fromLatin1(call);
        firstFailureWhilePainting = painting && painting();
    }
    throw DataError(QStringLiteral("Injected fault in call %1 (%2)").arg(calls).arg(QLatin1String(call)));
}

namespace {

class FaultyRowStore : public ForwardingStore {
public:
    FaultyRowStore(std::unique_ptr<RowStore> inner, FaultPlan& plan) : ForwardingStore(std::move(inner)), FPlan(plan) {}

protected:
    void before(const char* call) override { FPlan.check(call); }

private:
    FaultPlan& FPlan;
};

class FaultyDatabase : public Database {
public:
    FaultyDatabase(std::unique_ptr<Database> inner, FaultPlan& plan) : FInner(std::move(inner)), FPlan(plan) {}

    QString engineName() const override { return FInner->engineName(); }
    QString filePath() const override { return FInner->filePath(); }
    std::unique_ptr<RowStore> openTable(const QString& name) override {
        FPlan.check("openTable");
        // The store gets the same plan, so its calls go on from the database's count.
        return std::make_unique<FaultyRowStore>(FInner->openTable(name), FPlan);
    }
    QStringList tableNames() override {
        FPlan.check("tableNames");
        return FInner->tableNames();
    }
    void close() override {
        FPlan.check("close");
        FInner->close();
    }
    void beginTransaction() override {
        FPlan.check("beginTransaction");
        FInner->beginTransaction();
    }
    void commitTransaction() override {
        FPlan.check("commitTransaction");
        FInner->commitTransaction();
    }
    // Never failed: a real engine's rollback fails only with its connection,
    // which ends the transaction too.
    void rollbackTransaction() override { FInner->rollbackTransaction(); }

private:
    std::unique_ptr<Database> FInner;
    FaultPlan& FPlan;
};

}  // namespace

std::unique_ptr<RowStore> faultyRowStore(std::unique_ptr<RowStore> store, FaultPlan& plan) {
    return std::make_unique<FaultyRowStore>(std::move(store), plan);
}

std::unique_ptr<Database> faultyDatabase(std::unique_ptr<Database> database, FaultPlan& plan) {
    return std::make_unique<FaultyDatabase>(std::move(database), plan);
}

}  // namespace qeltest
