/*
 * Decorates a real database and its row stores so that a chosen call throws. A counted method
 * first calls FaultPlan::check() and then forwards, so a failed call never reaches the real engine
 * and changes nothing there. openTable() wraps the store it returns with the same plan, so calls
 * on the database and on its tables share one sequence of numbers. The two functions at the end
 * make the wrappers.
 */
#include "tests/viewer/FaultyDatabase.h"

#include "data/DataError.h"

using namespace qel::data;

namespace qeltest {

// With failAt 3, calls 1 and 2 pass and call 3 throws; call 4 passes again, or throws too when
// lasting is set. Failed calls are counted as well. A run with failAt 0 leaves its total in calls,
// which tells how many positions there are to fail.
void FaultPlan::check(const char* call) {
    ++calls;
    if (failAt == 0 || calls < failAt || (calls > failAt && !lasting)) return;
    // Later failures leave the record of the first one alone. An unset painting function counts as
    // not painting.
    if (failures++ == 0) {
        firstFailure = QString::fromLatin1(call);
        firstFailureWhilePainting = painting && painting();
    }
    throw DataError(QStringLiteral("Injected fault in call %1 (%2)").arg(calls).arg(QLatin1String(call)));
}

namespace {

class FaultyRowStore : public RowStore {
public:
    FaultyRowStore(std::unique_ptr<RowStore> inner, FaultPlan& plan) : FInner(std::move(inner)), FPlan(plan) {}

    QString name() const override { return FInner->name(); }
    const QVector<FieldInfo>& fields() const override { return FInner->fields(); }
    bool isReadOnly() const override { return FInner->isReadOnly(); }

    QVector<RowKey> keys(const RowFilter& filter, std::optional<RowKey> after, int limit) override {
        FPlan.check("keys");
        return FInner->keys(filter, after, limit);
    }
    QVector<RowValues> rows(const QVector<RowKey>& keys) override {
        FPlan.check("rows");
        return FInner->rows(keys);
    }
    QHash<RowKey, RowValues> existingRows(const QVector<RowKey>& keys) override {
        FPlan.check("existingRows");
        return FInner->existingRows(keys);
    }
    RowKey insertRow(const RowValues& values) override {
        FPlan.check("insertRow");
        return FInner->insertRow(values);
    }
    RowKey updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) override {
        FPlan.check("updateRow");
        return FInner->updateRow(key, values, changed);
    }
    void deleteRow(RowKey key) override {
        FPlan.check("deleteRow");
        FInner->deleteRow(key);
    }
    // Only opening the scan is counted: the RowScan comes straight from the inner store, so
    // reading from it does not pass through the plan.
    std::unique_ptr<RowScan> scan(const QVector<int>& columns, const RowFilter& filter) override {
        FPlan.check("scan");
        return FInner->scan(columns, filter);
    }
    int64_t rowCount() override {
        FPlan.check("rowCount");
        return FInner->rowCount();
    }
    RowKey updateRowAsRead(RowKey key, const RowValues& asRead, const RowValues& values,
                           const QVector<bool>& changed) override {
        FPlan.check("updateRowAsRead");
        return FInner->updateRowAsRead(key, asRead, values, changed);
    }
    void deleteRowAsRead(RowKey key, const RowValues& asRead) override {
        FPlan.check("deleteRowAsRead");
        FInner->deleteRowAsRead(key, asRead);
    }

private:
    std::unique_ptr<RowStore> FInner;
    FaultPlan& FPlan;
};

class FaultyDatabase : public Database {
public:
    FaultyDatabase(std::unique_ptr<Database> inner, FaultPlan& plan) : FInner(std::move(inner)), FPlan(plan) {}

    QString engineName() const override { return FInner->engineName(); }
    QString filePath() const override { return FInner->filePath(); }
    std::unique_ptr<RowStore> openTable(const QString& name) override {
        FPlan.check("openTable");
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
    // A fault here leaves the inner transaction open, since the commit was not forwarded. The
    // caller has to roll back, and that call is passed on without a check.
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
