// The data layer: the answers filter, the cursor and its end flags, reading in
// batches, field values, the grid model, read-only tables.

#include "data/DataError.h"
#include "tests/viewer/FaultyDatabase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/dataset/Connection.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/Navigator.h"

#include <QAbstractItemModelTester>
#include <QTableView>
#include <QToolButton>

using namespace qel::viewer;

using namespace qel::data;

using namespace qeltest;

namespace {

// Walks the table with its own cursor, so the caller's position is lost: afterwards the last row
// is current and the end flag is set. A table without rows gives an empty list, since first()
// leaves eof() true there.
QList<int> idsFromFirstToEnd(Table& table) {
    QList<int> ids;
    for (table.first(); !table.eof(); table.next()) ids << table.fieldByName("Id").asInteger();
    return ids;
}

// Row i holds Id i, and MemoryStore gives it key i as well, while its index in a Table is i - 1.
// The blob is empty in each third row: row 3 has none, row 4 has "x".
std::unique_ptr<MemoryStore> numbers(int count, bool readOnly) {
    QVector<RowValues> rows;
    for (int i = 1; i <= count; ++i)
        rows << RowValues{qlonglong(i), QString("row %1").arg(i), QByteArray(i % 3 ? "x" : "")};
    return std::make_unique<MemoryStore>(
        "t_Numbers",
        QVector<FieldInfo>{{"Id", FieldKind::Integer}, {"Caption", FieldKind::Text}, {"Page", FieldKind::Blob}}, rows,
        readOnly);
}

}  // namespace

// The sample's two tables are opened once and shared by the first tests, which move their cursors
// and set filters. Each test therefore sets the position or filter it relies on before checking.
// Tests that write, or need many rows, open tables of their own.
class DataTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    // Members are destroyed in reverse order: the tables go first, then the connection, then the
    // directory with the database file. Keep this order of declaration.
    Connection FConnection;
    Table FTasks;
    Table FAnswers;

private slots:
    void initTestCase() {
        FConnection.open(copySample(FDir), QString());
        FTasks.open(FConnection.openTable("t_Tasks"));
        FAnswers.open(FConnection.openTable("t_Answers"));
    }

    void filter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("refused");

        QTest::newRow("empty text: every answer")
            << "" << QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113} << false;
        QTest::newRow("task 1") << "TaskID=1" << QList<int>{101, 102, 103, 104} << false;
        QTest::newRow("leading zeros") << "TaskID=0005" << QList<int>{109, 110, 111} << false;
        QTest::newRow("task without answers") << "TaskID=4" << QList<int>{} << false;
        QTest::newRow("negative") << "TaskID=-6" << QList<int>{} << false;
        QTest::newRow("lowest 32-bit") << "TaskID=-2147483648" << QList<int>{} << false;
        QTest::newRow("highest 32-bit") << "TaskID=2147483647" << QList<int>{} << false;

        // The accepted form is exact: `TaskID=`, an optional minus and ASCII digits, with the
        // value in the 32-bit range. The rows from here on each break one part of that.
        QTest::newRow("no number") << "TaskID=" << QList<int>{} << true;
        QTest::newRow("minus alone") << "TaskID=-" << QList<int>{} << true;
        QTest::newRow("plus sign") << "TaskID=+1" << QList<int>{} << true;
        QTest::newRow("space before number") << "TaskID= 1" << QList<int>{} << true;
        QTest::newRow("space after number") << "TaskID=1 " << QList<int>{} << true;
        QTest::newRow("other case") << "taskid=1" << QList<int>{} << true;
        QTest::newRow("other field") << "Id=1" << QList<int>{} << true;
        QTest::newRow("decimal point") << "TaskID=1.0" << QList<int>{} << true;
        QTest::newRow("SQL after number") << "TaskID=1 OR 1=1" << QList<int>{} << true;
        QTest::newRow("statement after number") << "TaskID=1;DELETE FROM t_Answers" << QList<int>{} << true;
        // U+0661 is the Arabic-Indic digit one. QChar::isDigit accepts it, so a check built on
        // that would let it through.
        QTest::newRow("non-ASCII digit") << QString("TaskID=\u0661") << QList<int>{} << true;
        // 2147483648 is one more than the highest 32-bit value. It has to be refused, not wrapped
        // round to the negative end.
        QTest::newRow("above 32-bit") << "TaskID=2147483648" << QList<int>{} << true;
        QTest::newRow("below 32-bit") << "TaskID=-2147483649" << QList<int>{} << true;
        QTest::newRow("far above 64-bit") << "TaskID=99999999999999999999999" << QList<int>{} << true;
    }

    void filter() {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        QFETCH(bool, refused);

        // Begins on the last of task 5's three answers, row 2. A refused filter must leave the
        // cursor there, and an accepted one must move it to the first row, so the two outcomes can
        // be told apart.
        FAnswers.setFilterText("TaskID=5");
        FAnswers.last();
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(DataError, FAnswers.setFilterText(text));
            // Nothing changed: filter, rows, cursor, and the file.
            QCOMPARE(FAnswers.filterText(), QString("TaskID=5"));
            // Checked before the walk below, which moves the cursor.
            QCOMPARE(FAnswers.currentRow(), 2);
            QCOMPARE(idsFromFirstToEnd(FAnswers), (QList<int>{109, 110, 111}));
            // Counted through a separate connection, so this is what the file holds and not what
            // the table remembers. All 13 answers must be left, also after the text with a DELETE
            // in it.
            QCOMPARE(query(FDir.filePath("sample.sqlite"), "SELECT count(*) FROM t_Answers").value(0).toInt(), 13);
        } else {
            FAnswers.setFilterText(text);
            // Row -1 stands for no current row; with rows, a new filter starts at row 0.
            QCOMPARE(FAnswers.currentRow(), ids.isEmpty() ? -1 : 0);
            QCOMPARE(FAnswers.eof(), ids.isEmpty());
            QCOMPARE(idsFromFirstToEnd(FAnswers), ids);
        }
    }

    void refusedFilterNamesTheText() {
        const QString message = thrownMessage<DataError>([&] { FAnswers.setFilterText("TaskID="); });
        QVERIFY2(message.contains("\"TaskID=\"") && message.contains("no number"), qPrintable(message));
    }

    void endFlags() {
        Table& t = FTasks;
        t.first();
        QVERIFY(t.bof() && !t.eof());
        // The sample has six tasks, so five steps from row 0 reach the last one, row 5. Arriving
        // there does not set the end flag; only a step beyond it does. The loop in
        // idsFromFirstToEnd depends on that: otherwise it would leave out the last row.
        for (int i = 0; i < 5; ++i) t.next();
        QCOMPARE(t.currentRow(), 5);
        QVERIFY(!t.eof());
        t.next();  // from the last row: end flag set, last row stays current
        QCOMPARE(t.currentRow(), 5);
        QVERIFY(t.eof() && !t.bof());
        // The end flag is no position of its own: one step back from it leads to row 4, not to row
        // 5 again.
        t.prior();
        QCOMPARE(t.currentRow(), 4);
        QVERIFY(!t.eof());
        t.last();
        QCOMPARE(t.currentRow(), 5);
        QVERIFY(t.eof());
        t.first();
        t.prior();
        QCOMPARE(t.currentRow(), 0);
        QVERIFY(t.bof());

        // No rows: both flags at once, no current row, fields read as null.
        FAnswers.setFilterText("TaskID=4");
        QVERIFY(FAnswers.bof() && FAnswers.eof());
        QCOMPARE(FAnswers.currentRow(), -1);
        FAnswers.next();
        QVERIFY(FAnswers.eof());
        QCOMPARE(FAnswers.fieldByName("Id").asText(), QString());
        QCOMPARE(FAnswers.fieldByName("HtmlContCmpr").blobSize(), 0);
    }

    void missingField() {
        const QString message = thrownMessage<DataError>([&] { FTasks.fieldByName("HtmlImgCon"); });
        QVERIFY2(message.contains("\"t_Tasks\"") && message.contains("\"HtmlImgCon\""), qPrintable(message));
    }

    // Many answers of one task among others: the filter keeps exactly them, in
    // table order, across several batches, and the grid model grows with them.
    void filterAcrossBatches() {
        QTemporaryDir dir;
        const QString file = copySample(dir);
        // Adds Ids 1001 to 2400. The task is 7 for even i and 8 for odd i, so 700 rows of each lie
        // alternately in the table, and a batch of matching keys has to be gathered from among the
        // others.
        execute(file,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1400) "
                "INSERT INTO t_Answers (Id, TaskID) SELECT 1000 + i, 7 + i % 2 FROM n");
        Connection connection;
        connection.open(file, QString());
        Table answers;
        // The model and its tester are attached before the table opens, so the opening, the new
        // filter and each later batch reach them as changes to a live model.
        TableModel model(answers);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        answers.open(connection.openTable("t_Answers"));
        answers.setFilterText("TaskID=7");

        QList<int> expected;
        for (int i = 2; i <= 1400; i += 2) expected << 1000 + i;
        QCOMPARE(idsFromFirstToEnd(answers), expected);
        // 700 matching rows end at index 699. Reaching the end has loaded every key, so the model
        // shows all rows and has nothing left to fetch.
        QCOMPARE(answers.currentRow(), 699);
        QCOMPARE(model.rowCount(), 700);
        QVERIFY(!model.canFetchMore(QModelIndex()));
    }

    // Opening a large table reads one batch of keys and no values; a value is
    // read with a batch of rows around it, not the whole table.
    void openReadsOneBatch() {
        auto store = numbers(100000, true);
        // The table takes over the store below; this reference is how the test still reads the
        // counters, and it holds only while the table keeps the store.
        MemoryStore& counted = *store;
        Table table;
        TableModel model(table);
        table.open(std::move(store));
        // The upper bounds allow one batch of up to 256 keys on opening, and up to 64 rows once a
        // value is asked for.
        QVERIFY(counted.keysHandedOut <= 256);
        QCOMPARE(counted.rowsHandedOut, 0);
        QCOMPARE(table.fieldByName("Id").asInteger(), 1);
        QVERIFY(counted.rowsHandedOut <= 64);
        QVERIFY(model.canFetchMore(QModelIndex()));
        // The grid shows only the rows whose keys are known so far, and asks for more through
        // canFetchMore.
        QCOMPARE(model.rowCount(), counted.keysHandedOut);

        // Going to the last row needs all the keys but only the values around that row: at most a
        // second batch of 64, so 128 in all.
        table.last();
        QCOMPARE(table.fieldByName("Id").asInteger(), 100000);
        QVERIFY(counted.rowsHandedOut <= 128);
    }

    void fieldValues_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("asInteger");  // invalid: must throw
        QTest::addColumn<QString>("asText");

        // A null reads as 0 and as empty text; it does not throw.
        QTest::newRow("null") << QVariant() << QVariant(0) << "";
        QTest::newRow("integer") << QVariant(qlonglong(-5)) << QVariant(-5) << "-5";
        QTest::newRow("decimal text") << QVariant("42") << QVariant(42) << "42";
        QTest::newRow("lowest 32-bit") << QVariant(qlonglong(INT32_MIN)) << QVariant(INT32_MIN) << "-2147483648";
        // 2 to the power of 32 cut down to 32 bits would be 0, a plausible but wrong Id, so
        // asInteger must throw. The text still shows the full number.
        QTest::newRow("beyond 32-bit") << QVariant(qlonglong(1) << 32) << QVariant() << "4294967296";
        QTest::newRow("not a number") << QVariant("seven") << QVariant() << "seven";
    }

    void fieldValues() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, asInteger);
        QFETCH(QString, asText);

        Table table;
        table.open(std::make_unique<MemoryStore>("t_One", QVector<FieldInfo>{{"Id", FieldKind::Integer}},
                                                 QVector<RowValues>{{stored}}, true));
        const Field id = table.fieldByName("Id");
        QCOMPARE(id.asText(), asText);
        if (asInteger.isValid()) {
            QCOMPARE(id.asInteger(), asInteger.toInt());
        } else {
            // The message has to name both the field and the table, so that the user can find the
            // value.
            const QString message = thrownMessage<DataError>([&] { id.asInteger(); });
            QVERIFY2(message.contains("\"Id\"") && message.contains("\"t_One\""), qPrintable(message));
        }
    }

    // Blob cells show a marker, the current row carries the mark of the state.
    void modelShowsBlobsAndCurrentRow() {
        Table table;
        TableModel model(table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.open(numbers(5, false));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Page"));
        // This blob holds "x"; the cell shows the marker in place of the content, and cannot be
        // edited although the table is writable.
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString("(BLOB)"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QString("row 3"));
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

        // Row 3 is the one with Id 4 and the caption "row 4". Only the current row has a mark in
        // the vertical header, hence the empty text for row 0.
        table.moveTo(3);
        QCOMPARE(model.headerData(3, Qt::Vertical).toString(), TableModel::browseMark());
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString());
        // Setting a cell puts the table into the editing state without a separate call, which the
        // changed mark shows.
        QVERIFY(model.setData(model.index(3, 1), "changed"));
        QCOMPARE(model.headerData(3, Qt::Vertical).toString(), TableModel::editMark());
        QVERIFY(!model.setData(model.index(3, 0), "not a number"));  // refused, the row keeps its Id
        QCOMPARE(model.data(model.index(3, 0)).toLongLong(), 4);
        // Inserting posts the edited row first.
        table.insert();
        // The new row takes the current place, index 3, and pushes the edited row down to index 4.
        // Its caption there shows that the edit was kept.
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.headerData(3, Qt::Vertical).toString(), TableModel::insertMark());
        QCOMPARE(model.data(model.index(4, 1)).toString(), QString("changed"));
    }

    // Five rows with 5 MB captions: a grid cell shows the first few hundred
    // characters, editing gets the whole text. Painting the grid over them
    // once froze the window for about 24 s.
    void longTextsShownShortened() {
        const QString longText = QString("0123456789").repeated(500000);
        QVector<RowValues> rows;
        for (int i = 1; i <= 5; ++i) rows << RowValues{qlonglong(i), QString::number(i) + longText};
        Table table;
        TableModel model(table);
        table.open(std::make_unique<MemoryStore>(
            "t_Long", QVector<FieldInfo>{{"Id", FieldKind::Integer}, {"Caption", FieldKind::Text}}, rows, false));
        const QString shown = model.data(model.index(2, 1)).toString();
        // The cut text is followed by one more character, the ellipsis U+2026, hence the 1 added
        // to the length.
        QCOMPARE(shown.size(), TableModel::DisplayedTextLength + 1);
        QVERIFY(shown.startsWith("3012345678") && shown.endsWith(QChar(0x2026)));
        // Editing has to start from the whole text: from the shortened one, saving the cell would
        // cut the stored value.
        QCOMPARE(model.data(model.index(2, 1), Qt::EditRole).toString(), QString::number(3) + longText);
        QCOMPARE(model.data(model.index(0, 0)).toLongLong(), 1);  // short values as they are

        // A grid over them paints (the time is the benchmark's, not the test's).
        QTableView grid;
        grid.setModel(&model);
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // grab() renders the widget at once, so the cells are painted before the test ends.
        grid.grab();
    }

    // Rows others delete or change while the table is open. A deleted row
    // stays listed, marked, with null values: moving onto and past it works,
    // changing it is refused. A row read again after the cache let it go shows
    // its new values, marked changed. Refresh shows the table as it is.
    void rowsChangedByOthers() {
        auto owned = numbers(2000, false);
        MemoryStore& store = *owned;
        Table table;
        TableModel model(table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.open(std::move(owned));
        // Loads all 2000 keys first. A row deleted before its key was read would not be listed,
        // and so could not be shown as deleted.
        table.last();
        QCOMPARE(table.value(2, 1).toString(), QString("row 3"));  // row 3 read once
        // The store counts from 1 and the table from 0: key 2 is row 1, key 3 is row 2, and key
        // 1500 is row 1499.
        store.deleteRow(2);
        // Only the caption is flagged as changed, so the null given for the Id is not stored.
        store.updateRow(3, {QVariant(), QString("changed")}, {false, true});
        store.deleteRow(1500);
        // Every row read: the cache lets row 3 go on the way.
        for (int row = 0; row < table.loadedRowCount(); ++row) table.value(row, 0);

        RowMark mark = RowMark::None;
        // The mark is returned through the last argument, next to the value, which is null for a
        // deleted row.
        QCOMPARE(table.shownValue(1, 0, mark), QVariant());
        QCOMPARE(mark, RowMark::Deleted);
        QCOMPARE(model.data(model.index(1, 0)).toString(), TableModel::deletedText());
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), TableModel::deletedMark());
        QVERIFY(!(model.flags(model.index(1, 1)) & Qt::ItemIsEditable));
        // The value read before the change is what makes this row recognisable as changed; a row
        // first read now would have nothing to differ from.
        QCOMPARE(table.shownValue(2, 1, mark).toString(), QString("changed"));
        QCOMPARE(mark, RowMark::Changed);
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), TableModel::changedMark());
        QCOMPARE(table.rowMark(1499), RowMark::Deleted);

        table.first();
        table.next();
        QCOMPARE(table.currentRow(), 1);
        QVERIFY(table.fieldByName("Id").isNull());
        QCOMPARE(table.currentRowMark(), RowMark::Deleted);
        const QString refused = thrownMessage<DataError>([&] { table.setValue(1, "typed"); });
        QVERIFY2(refused.contains("deleted by another user"), qPrintable(refused));
        QVERIFY_THROWS_EXCEPTION(DataError, table.deleteCurrent());
        // Both refusals must leave the table browsing, not halfway into an edit, or the step to
        // the next row would have something to post.
        QCOMPARE(table.state(), Table::State::Browse);
        table.next();
        QCOMPARE(table.fieldByName("Id").asInteger(), 3);

        // The cursor follows the row and not the index: Id 3 stays current, but moves from row 2
        // to row 1 because the deleted row before it is no longer listed. What is read now counts
        // as the current state, so the changed mark goes too.
        table.refresh();
        QCOMPARE(table.fieldByName("Id").asInteger(), 3);
        QCOMPARE(table.currentRow(), 1);
        QCOMPARE(table.currentRowMark(), RowMark::None);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QString("changed"));
        table.last();
        // 2000 rows less the two deleted ones.
        QCOMPARE(table.loadedRowCount(), 1998);
    }

    // Reads that fail while the grid paints: the cell shows a marker, nothing
    // throws, and the store is not asked again for every cell until an action
    // reads again; then the values come back.
    void failedReadsWhilePainting() {
        FaultPlan plan;
        Table table;
        TableModel model(table);
        table.open(faultyRowStore(numbers(300, false), plan));
        // Set after opening, so that the keys are read normally and the very next call to the
        // store, the one for the values, is the first to fail.
        plan.failAt = plan.calls + 1;
        plan.lasting = true;
        const QModelIndex cell = model.index(0, 1);
        QCOMPARE(model.data(cell).toString(), QString());
        // The marker stands in the first column while the caption stays empty; the reason is in
        // the tooltip.
        QCOMPARE(model.data(model.index(0, 0)).toString(), TableModel::notReadText());
        QVERIFY(model.data(cell, Qt::ToolTipRole).toString().contains("Injected fault"));
        // Nothing more is offered for fetching while reads fail, or a view would keep asking for
        // it.
        QVERIFY(!model.canFetchMore(QModelIndex()));
        // A hundred more cells are asked for, yet the count stays at one failure: after it,
        // painting no longer reaches the store.
        for (int row = 0; row < 100; ++row) model.data(model.index(row, 1));
        QCOMPARE(plan.failures, 1);

        plan.failAt = 0;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Moving the cursor is an action, so it may read again, and this time the read succeeds.
        table.next();
        QCOMPARE(table.fieldByName("Caption").asText(), QString("row 2"));
        // wait() is satisfied only by a signal that comes after it starts. The model therefore has
        // to announce the recovered values from the event loop, not from within the calls above.
        QVERIFY(changed.wait());
        QCOMPARE(model.data(cell).toString(), QString("row 1"));
        QVERIFY(model.canFetchMore(QModelIndex()));
    }

    // A read-only table: nothing editable in the grid, the navigator's editing
    // buttons disabled, editing calls refused.
    void readOnlyTable() {
        Table table;
        TableModel model(table);
        Navigator navigator;
        // Connected before the table opens, so the buttons must follow the opening by themselves.
        navigator.setDataSource(&model);
        table.open(numbers(3, true));
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        for (NavigateButton b : {NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit,
                                 NavigateButton::Post, NavigateButton::Cancel})
            QVERIFY(!navigator.button(b)->isEnabled());
        for (NavigateButton b : {NavigateButton::Next, NavigateButton::Last, NavigateButton::Refresh})
            QVERIFY(navigator.button(b)->isEnabled());
        // The table itself refuses, so code that does not go through the buttons is stopped as
        // well. The model turns the refusal into a false result, as views expect from setData.
        QVERIFY_THROWS_EXCEPTION(DataError, table.insert());
        QVERIFY_THROWS_EXCEPTION(DataError, table.deleteCurrent());
        QVERIFY(!model.setData(model.index(0, 1), "x"));
        QCOMPARE(table.state(), Table::State::Browse);
    }
};

// The macro creates the QApplication before the test object. The grid and the navigator are
// widgets and cannot be built without it.
QEL_VIEWER_TEST_MAIN(DataTest)
#include "tst_data.moc"
