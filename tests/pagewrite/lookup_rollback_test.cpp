// A table kept open across a rolled-back transaction (as a writing command
// keeps it) finds rows by a field's value as the file holds them, not as the
// undone writes left them: SQLite's in-memory lookup of a field without an
// index forgets what it learnt inside the transaction.

#include "data/Transaction.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/WriteTestSupport.h"

#include <gtest/gtest.h>

using namespace qel::data;

using namespace qeltest::write;

namespace {

QVector<RowKey> byTask(RowStore& answers, int task) {
    return answers.keys(RowFilter(FieldEquals{"TaskID", task}), std::nullopt, 100);
}

QVector<RowKey> truth(const QString& file, int task) {
    QVector<RowKey> keys;
    for (const QVariant& key : query(file, "SELECT rowid FROM t_Answers WHERE TaskID = ? ORDER BY rowid", {task}))
        keys << key.toLongLong();
    return keys;
}

}  // namespace

TEST(LookupAfterRollback, FindsRowsAsCommitted) {
    enum class Write { Insert, Move, Delete };
    struct Case {
        const char* name;
        Write write;
        bool queriedInside;           // the lookup asked again before the rollback
        QVector<RowKey> insideTask1;  // what it then finds: the transaction's own rows
    };
    const Case cases[] = {
        {"insert", Write::Insert, false, {}}, {"insert, queried inside", Write::Insert, true, {1, 2, 4}},
        {"move", Write::Move, false, {}},     {"move, queried inside", Write::Move, true, {2}},
        {"delete", Write::Delete, false, {}}, {"delete, queried inside", Write::Delete, true, {1}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("loose.sqlite");
        // No index on TaskID: the store answers the filter from its lookup.
        query(file, "CREATE TABLE t_Answers(Id INTEGER, TaskID INTEGER, HtmlContCmpr BLOB)");
        query(file, "INSERT INTO t_Answers VALUES (1, 1, NULL), (2, 1, NULL), (3, 2, NULL)");
        auto db = qeltest::openDatabase(file);
        const std::unique_ptr<RowStore> answers = db->openTable("t_Answers");
        ASSERT_EQ(byTask(*answers, 1), truth(file, 1)) << c.name;

        {
            Transaction transaction(*db);
            RowValues values(3);
            QVector<bool> changed(3, false);
            switch (c.write) {
                case Write::Insert:
                    values[0] = 4;
                    values[1] = 1;
                    answers->insertRow(values);
                    break;
                case Write::Move:
                    values[1] = 2;
                    changed[1] = true;
                    answers->updateRow(1, values, changed);
                    break;
                case Write::Delete:
                    answers->deleteRow(2);
                    break;
            }
            if (c.queriedInside) {
                EXPECT_EQ(byTask(*answers, 1), c.insideTask1) << c.name;
            }
        }  // rolled back

        for (int task : {1, 2}) EXPECT_EQ(byTask(*answers, task), truth(file, task)) << c.name << ", task " << task;
        EXPECT_EQ(byTask(*answers, 1), (QVector<RowKey>{1, 2})) << c.name;
        db->close();
    }
}
