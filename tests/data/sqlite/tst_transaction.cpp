// Transactions on the SQLite engine: a commit keeps every change, leaving the
// scope without one undoes them all, other connections never see a part, and
// a read-only file refuses to start one.

#include "data/DataError.h"
#include "data/Transaction.h"
#include "data/sqlite/SqliteDatabase.h"
#include "tests/viewer/TestSupport.h"

using namespace qel::data;

using namespace qeltest;

namespace {

QVector<bool> onlyColumn(int column, int count) {
    QVector<bool> changed(count, false);
    changed[column] = true;
    return changed;
}

// Writes `caption` into the Caption of the first two tasks through the engine.
void captionFirstTwo(RowStore& tasks, const QString& caption) {
    const int column = 1;
    RowValues values(tasks.fields().size());
    values[column] = caption;
    for (RowKey key : tasks.keys(RowFilter(), std::nullopt, 2))
        tasks.updateRow(key, values, onlyColumn(column, values.size()));
}

QVariantList captions(const QString& file) {
    return query(file, "SELECT Caption FROM t_Tasks ORDER BY rowid LIMIT 2");
}

}  // namespace

class TransactionTest : public QObject {
    Q_OBJECT

private slots:
    void commitKeepsEveryChange() {
        QTemporaryDir dir;
        const QString file = copySample(dir);
        SqliteDatabase db(file);
        auto tasks = db.openTable("t_Tasks");
        QCOMPARE(tasks->fields().at(1).name, QString("Caption"));
        Transaction transaction(db);
        captionFirstTwo(*tasks, "changed");
        // Another connection reads the committed state meanwhile.
        QVERIFY(!captions(file).contains(QVariant("changed")));
        transaction.commit();
        QCOMPARE(captions(file), (QVariantList{"changed", "changed"}));
    }

    void leavingWithoutCommitUndoesAll() {
        QTemporaryDir dir;
        const QString file = copySample(dir);
        const QVariantList before = captions(file);
        SqliteDatabase db(file);
        auto tasks = db.openTable("t_Tasks");
        try {
            Transaction transaction(db);
            captionFirstTwo(*tasks, "lost");
            throw DataError("a failure half-way");
        } catch (const DataError&) {
        }
        QCOMPARE(captions(file), before);
        // The connection goes on working after the rollback.
        Transaction again(db);
        captionFirstTwo(*tasks, "kept");
        again.commit();
        QCOMPARE(captions(file), (QVariantList{"kept", "kept"}));
    }

    void readOnlyFileRefused() {
        QTemporaryDir dir;
        const QString file = copySample(dir);
        QFile::setPermissions(file, QFileDevice::ReadOwner);
        SqliteDatabase db(file);
        const QString message = thrownMessage<DataError>([&] { Transaction transaction(db); });
        QVERIFY2(message.contains("read-only") && message.contains(file), qPrintable(message));
    }
};

QEL_VIEWER_TEST_MAIN(TransactionTest)
#include "tst_transaction.moc"
