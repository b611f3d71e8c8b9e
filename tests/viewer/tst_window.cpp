// The window: its components and layout, the navigator's effect on the tasks
// table and the file, in-place editing, an empty tasks table, closing.

#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Connection.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/panes/BrowserPane.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QToolTip>

using namespace qel::viewer;

using namespace qel::data;

using namespace qeltest;

// Opens the window on a copy of the sample database for every test, acts on it through navigator
// buttons, keys and the mouse, and checks three places against each other: the tables' state, the
// grids' models and the file itself. The file is read by separate queries, so a change counts as
// saved once it has really been written. Questions to the user are answered by callbacks set on
// the bank, and errors gather in a list that cleanup requires to be empty. The metatypes declared
// here let buttons and choices travel through test data columns and recorded signals.
Q_DECLARE_METATYPE(NavigateButton)
Q_DECLARE_METATYPE(TaskDeletionChoice)

namespace {

// The window with both grids' models checked on every change.
std::unique_ptr<OpenForm> openCheckedForm(const QString& database, const QString& pageDirectory) {
    // The testers are stored with the opened window, so they keep watching for as long as it is
    // held. In QtTest mode a model that breaks the item model rules fails the running test.
    auto open = openForm(database, pageDirectory);
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    for (QAbstractItemModel* model : {open->form->DataSource1, open->form->DataSource2})
        open->watchers.push_back(std::make_unique<QAbstractItemModelTester>(model, mode));
    return open;
}

QList<int> taskIdsInFile(const QString& file) {
    QList<int> ids;
    // Reads the file rather than the grid, so rows that are still unposted do not appear.
    for (const QVariant& id : query(file, "SELECT Id FROM t_Tasks ORDER BY rowid")) ids << id.toInt();
    return ids;
}

int currentTaskId(TForm1& form) {
    return form.ADOTable2->fieldByName("Id").asInteger();
}

void click(TForm1& form, NavigateButton button) {
    // click() does nothing on a disabled button, so a button wrongly disabled shows up as a
    // missing effect in the checks that follow.
    form.DBNavigator2->button(button)->click();
}

void typeIntoCell(TForm1& form, int row, int column, const QString& text) {
    typeIntoGridCell(form.DBGrid1, row, column, text);
}

}  // namespace

class WindowTest : public WindowTestBase {
    Q_OBJECT

private:
    // Showing a new row (on the Insert click, on keys released while typing
    // into it) gives empty pages and no error: the row has no content and no
    // answers yet.
    void expectEmptyPagesShown() {
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        for (const QString name : {"ques.htm", "ans.htm"}) {
            QFile page(FDir.filePath(name));
            // The page files must exist with size 0: a missing file would not do, as the panes are
            // expected to show these very files.
            QVERIFY2(page.exists(), qPrintable(name));
            QCOMPARE(page.size(), 0);
        }
        QCOMPARE(form().WB1->shownFile(), FDir.filePath("ques.htm"));
        QCOMPARE(form().WB2->shownFile(), FDir.filePath("ans.htm"));
    }

private slots:
    void init() {
        FFile = copySample(FDir);
        FOpen = openCheckedForm(FFile, FDir.path());
    }

    void cleanup() {
        // A test that provokes an error on purpose has to clear the list itself, as
        // refusedDeletion does.
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        FOpen.reset();
    }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Rectangles are x, y, width, height. The left column is 361 wide and the right one starts
        // at 368, a gap of 7; the grids end at 24 + 153 = 177 and the panes start at 184, again 7
        // further down.
        QTest::newRow("DBGrid1") << "DBGrid1" << QRect(0, 24, 361, 153);
        QTest::newRow("DBNavigator2") << "DBNavigator2" << QRect(248, 552, 240, 25);
        QTest::newRow("WB1") << "WB1" << QRect(0, 184, 361, 353);
        QTest::newRow("WB2") << "WB2" << QRect(368, 184, 476, 353);
        QTest::newRow("DBGrid2") << "DBGrid2" << QRect(368, 24, 481, 153);
    }

    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        auto* widget = form().findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->window(), &form());
        // On the area below the menu bar.
        QCOMPARE(geometryOnArea(form(), widget), geometry);
    }

    void window() {
        QCOMPARE(form().windowTitle(), QString("Form1"));
        QCOMPARE(form().pos(), QPoint(97, 123));
        // families() gives the requested font names, so this holds even where the font is not
        // installed and another is drawn.
        QCOMPARE(form().font().families().value(0), QString("MS Sans Serif"));
        QCOMPARE(form().font().pixelSize(), 11);
        for (const char* name : {"ADOConnection1", "ADOTable2", "ADOTable1", "DataSource1", "DataSource2"})
            QVERIFY2(form().findChild<QObject*>(name), name);
        QCOMPARE(form().DataSource1->columnCount(), 5);
        QStringList titles;
        for (int c = 0; c < 5; ++c) titles << form().DataSource1->headerData(c, Qt::Horizontal).toString();
        // The order matters beyond this test: others address Id as column 0 and Caption as column
        // 1 by number.
        QCOMPARE(titles, (QStringList{"Id", "Caption", "HtmlContCmpr", "HtmlImgCont", "Score"}));
        QVERIFY(!form().DBGrid1->horizontalHeader()->isHidden());
        QVERIFY(!form().DBGrid1->verticalHeader()->isHidden());

        // At start: the first task current, every answer listed, panes blank.
        QCOMPARE(currentTaskId(form()), 1);
        QCOMPARE(form().DataSource1->headerData(0, Qt::Vertical).toString(), TableModel::browseMark());
        // 13 is the whole answers table, not the answers of task 1, although task 1 is already
        // current.
        QCOMPARE(form().DataSource2->rowCount(), 13);
        QVERIFY(form().WB1->url().isEmpty() && form().WB2->url().isEmpty());
    }

    // A caption cut off, in either grid, shows its whole text as a plain-text
    // tool tip; one shown whole has none.
    void cutOffCaptionsHaveToolTips() {
        const QString caption = "<b>Ohm's law</b> for a resistor of 6 ohms across 24 volts";
        execute(FFile,
                "UPDATE t_Tasks SET Caption = '<b>Ohm''s law</b> for a resistor of 6 ohms across 24 volts' "
                "WHERE Id = 1");
        execute(FFile,
                "UPDATE t_Answers SET Caption = '<b>Ohm''s law</b> for a resistor of 6 ohms across 24 volts' "
                "WHERE Id = 101");
        // The rows were changed in the file behind the window's back, so it has to read them again
        // before the grids can show the long captions.
        click(form(), NavigateButton::Refresh);
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        for (DataGrid* grid : {form().DBGrid1, form().DBGrid2}) {
            const int column = grid->dataSource()->table().fieldIndex("Caption");
            QTRY_VERIFY(grid->model()->rowCount() > 0);
            const QModelIndex cell = grid->model()->index(0, column);
            QCOMPARE(cell.data().toString(), caption);
            grid->setColumnWidth(column, 60);
            const QPoint inCell = grid->visualRect(cell).center();
            QCOMPARE(grid->cutOffText(inCell), caption);
            // The help event is sent straight to the viewport, which avoids waiting for the mouse
            // to rest; its position is in viewport coordinates, like visualRect.
            QHelpEvent help(QEvent::ToolTip, inCell, grid->viewport()->mapToGlobal(inCell));
            QApplication::sendEvent(grid->viewport(), &help);
            QTRY_VERIFY(QToolTip::isVisible());
            // The caption contains markup characters on purpose. Unescaped, Qt could take the tip
            // for rich text and show bold type instead of the literal tags.
            QVERIFY2(QToolTip::text().contains("&lt;b&gt;Ohm"), qPrintable(QToolTip::text()));
            QToolTip::hideText();
            grid->setColumnWidth(column, 1000);
            // The cell's rectangle is asked for again because the column went from 60 to 1000
            // pixels, which moves its centre.
            QCOMPARE(grid->cutOffText(grid->visualRect(cell).center()), QString());
        }
    }

    // The five controls come in this order in the focus chain.
    void tabOrder() {
        const QList<QWidget*> controls{form().DBGrid1, form().DBNavigator2, form().WB1, form().WB2, form().DBGrid2};
        QStringList order;
        // The focus chain is a ring that also holds other widgets, so the walk notes just the five
        // controls, each at its first appearance.
        for (QWidget* w = form().DBGrid1; order.size() < controls.size(); w = w->nextInFocusChain()) {
            if (controls.contains(w) && !order.contains(w->objectName())) order << w->objectName();
            // Coming back to DBGrid1 before all five are found means one is not in the chain;
            // failing here keeps the loop from running round for ever.
            QVERIFY(w->nextInFocusChain() != form().DBGrid1 || order.size() == controls.size());
        }
        QCOMPARE(order, (QStringList{"DBGrid1", "DBNavigator2", "WB1", "WB2", "DBGrid2"}));

        // Tab leaves a grid instead of moving between its cells.
        form().show();
        // Focus changes by Tab need an active window, not merely a visible one.
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        form().DBGrid1->setFocus();
        QTest::keyClick(form().DBGrid1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form().DBNavigator2);
    }

    void moves_data() {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<NavigateButton>("button");
        QTest::addColumn<int>("expectedId");
        // Rows count from 0 and the sample's Ids from 1, so row 3 is task 4: Prior leads to 3 and
        // Next to 5. Refresh at row 2 must stay on task 3.
        QTest::newRow("first") << 3 << NavigateButton::First << 1;
        QTest::newRow("prior") << 3 << NavigateButton::Prior << 3;
        QTest::newRow("next") << 3 << NavigateButton::Next << 5;
        QTest::newRow("last") << 0 << NavigateButton::Last << 6;
        QTest::newRow("refresh") << 2 << NavigateButton::Refresh << 3;
    }

    // Each move changes the current row, not the file, and is reported.
    void moves() {
        QFETCH(int, startRow);
        QFETCH(NavigateButton, button);
        QFETCH(int, expectedId);
        form().ADOTable2->moveTo(startRow);
        QSignalSpy reported(form().DBNavigator2, &Navigator::clicked);
        click(form(), button);
        QCOMPARE(currentTaskId(form()), expectedId);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.at(0).at(0).value<NavigateButton>(), button);
        // The grid's current cell may follow the table a little later, hence the retrying
        // comparison.
        QTRY_COMPARE(form().DBGrid1->currentIndex().row(), form().ADOTable2->currentRow());
        QCOMPARE(taskIdsInFile(FFile), (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    void refreshShowsRowsAddedMeanwhile() {
        form().ADOTable2->moveTo(4);
        execute(FFile, "INSERT INTO t_Tasks (Id, Caption) VALUES (7, 'added meanwhile')");
        click(form(), NavigateButton::Refresh);
        QCOMPARE(form().DataSource1->rowCount(), 7);
        // Row 4 was task 5, and it must still be current after the reload although the table has
        // grown.
        QCOMPARE(currentTaskId(form()), 5);
    }

    void deletion_data() {
        QTest::addColumn<TaskDeletionChoice>("choice");
        QTest::addColumn<QList<int>>("idsAfter");
        QTest::addColumn<int>("currentIdAfter");
        QTest::addColumn<int>("answersOfTask3After");
        // Task 3 owns 2 of the 13 answers. Deleting it makes the following task, 4, current; with
        // "task only" its two answers stay in the file without a task.
        QTest::newRow("task and answers") << TaskDeletionChoice::TaskAndAnswers << QList<int>{1, 2, 4, 5, 6} << 4 << 0;
        QTest::newRow("task only") << TaskDeletionChoice::TaskOnly << QList<int>{1, 2, 4, 5, 6} << 4 << 2;
        QTest::newRow("cancelled") << TaskDeletionChoice::Cancel << QList<int>{1, 2, 3, 4, 5, 6} << 3 << 2;
    }

    void deletion() {
        QFETCH(TaskDeletionChoice, choice);
        QFETCH(QList<int>, idsAfter);
        QFETCH(int, currentIdAfter);
        QFETCH(int, answersOfTask3After);
        int asked = 0;
        probe(form()).bank().askTaskDeletion = [&] {
            ++asked;
            return choice;
        };
        form().ADOTable2->moveTo(2);
        QSignalSpy reported(form().DBNavigator2, &Navigator::clicked);
        click(form(), NavigateButton::Delete);
        QCOMPARE(asked, 1);
        QCOMPARE(reported.count(), 1);  // reported whether or not it was confirmed
        QCOMPARE(taskIdsInFile(FFile), idsAfter);
        QCOMPARE(query(FFile, "SELECT count(*) FROM t_Answers WHERE TaskID = 3").value(0).toInt(), answersOfTask3After);
        // The other 13 - 2 = 11 answers must survive whatever the choice.
        QCOMPARE(query(FFile, "SELECT count(*) FROM t_Answers WHERE TaskID <> 3").value(0).toInt(), 11);
        QCOMPARE(form().DataSource1->rowCount(), idsAfter.size());
        QCOMPARE(currentTaskId(form()), currentIdAfter);
    }

    // A deletion the database refuses (another program holds the file for
    // writing) leaves the file and both grids as they were.
    void refusedDeletion() {
        probe(form()).bank().askTaskDeletion = [] { return TaskDeletionChoice::TaskAndAnswers; };
        form().ADOTable2->moveTo(2);
        click(form(), NavigateButton::Refresh);
        // The answers grid now lists the two answers of task 3, the state that has to be found
        // again after the refusal.
        QCOMPARE(form().DataSource2->rowCount(), 2);
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName(FFile);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything: the window
        // can still read, but its deletion cannot write.
        QVERIFY(hold.exec("BEGIN IMMEDIATE"));
        click(form(), NavigateButton::Delete);
        QCOMPARE(FOpen->errors.size(), 1);
        // This error was expected, so it is removed before cleanup looks at the list.
        FOpen->errors.clear();
        QVERIFY(hold.exec("ROLLBACK"));
        // Qt wants no query or database handle left on a connection when it is removed by name, so
        // both are replaced by empty ones first.
        hold = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
        QCOMPARE(taskIdsInFile(FFile), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(form().DataSource1->rowCount(), 6);
        QCOMPARE(currentTaskId(form()), 3);
        QCOMPARE(form().DataSource2->rowCount(), 2);
        QCOMPARE(query(FFile, "SELECT count(*) FROM t_Answers").value(0).toInt(), 13);
    }

    void insertThenPost() {
        form().ADOTable2->moveTo(1);
        click(form(), NavigateButton::Insert);
        expectEmptyPagesShown();
        QCOMPARE(form().ADOTable2->state(), Table::State::Insert);
        QCOMPARE(form().DataSource1->rowCount(), 7);
        // The new row opens at row 1, the place of task 2, which was current; the sample's six
        // rows become seven.
        QCOMPARE(form().ADOTable2->currentRow(), 1);
        QVERIFY(form().DBNavigator2->button(NavigateButton::Post)->isEnabled());
        QVERIFY(!form().DBNavigator2->button(NavigateButton::Edit)->isEnabled());
        typeIntoCell(form(), 1, 0, "42");
        expectEmptyPagesShown();
        typeIntoCell(form(), 1, 1, "new task");
        click(form(), NavigateButton::Post);
        QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
        QCOMPARE(query(FFile, "SELECT Caption FROM t_Tasks WHERE Id = 42").value(0).toString(), QString("new task"));
        // The posted row takes its place in table order and stays current.
        QCOMPARE(currentTaskId(form()), 42);
        // While being typed the row stood at 1; once posted, Id 42 comes after 1 to 6, which is
        // row 6 counted from 0.
        QCOMPARE(form().ADOTable2->currentRow(), 6);
    }

    void insertThenCancel() {
        form().ADOTable2->moveTo(1);
        click(form(), NavigateButton::Insert);
        typeIntoCell(form(), 1, 1, "never kept");
        expectEmptyPagesShown();
        click(form(), NavigateButton::Cancel);
        QCOMPARE(form().DataSource1->rowCount(), 6);
        // Cancelling returns to the task that was current before Insert, not to the first one.
        QCOMPARE(currentTaskId(form()), 2);
        QCOMPARE(taskIdsInFile(FFile), (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    void editThenPostOrCancel_data() {
        QTest::addColumn<NavigateButton>("finish");
        QTest::addColumn<bool>("saved");
        QTest::newRow("post") << NavigateButton::Post << true;
        QTest::newRow("cancel") << NavigateButton::Cancel << false;
    }

    void editThenPostOrCancel() {
        QFETCH(NavigateButton, finish);
        QFETCH(bool, saved);
        const QString before = query(FFile, "SELECT Caption FROM t_Tasks WHERE Id = 3").value(0).toString();
        // For Cancel the expected caption is the one read from the file beforehand, and the same
        // value must then appear in both file and grid.
        const QString captionAfter = saved ? QString("edited") : before;
        form().ADOTable2->moveTo(2);
        click(form(), NavigateButton::Edit);
        QCOMPARE(form().ADOTable2->state(), Table::State::Edit);
        typeIntoCell(form(), 2, 1, "edited");
        click(form(), finish);
        QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
        QCOMPARE(query(FFile, "SELECT Caption FROM t_Tasks WHERE Id = 3").value(0).toString(), captionAfter);
        QCOMPARE(form().DataSource1->data(form().DataSource1->index(2, 1)).toString(), captionAfter);
    }

    // Typing into a cell and moving to another row saves the row.
    void inPlaceEditSavedOnMove() {
        typeIntoCell(form(), 0, 1, "typed in place");
        // No Edit button was clicked: entering text in a cell is enough to put the row into the
        // Edit state, and it stays unposted until the move.
        QCOMPARE(form().ADOTable2->state(), Table::State::Edit);
        QTest::keyClick(form().DBGrid1, Qt::Key_Down);
        QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
        QCOMPARE(currentTaskId(form()), 2);
        QCOMPARE(query(FFile, "SELECT Caption FROM t_Tasks WHERE Id = 1").value(0).toString(),
                 QString("typed in place"));
    }

    // Text still in an open cell editor counts as an edit when the window
    // closes: asked about, and posted.
    void closingWithTextInAnOpenEditor() {
        int asked = 0;
        probe(form()).bank().askUnpostedEdit = [&](const char*) {
            ++asked;
            return UnpostedEditChoice::Post;
        };
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        DataGrid* grid = form().DBGrid1;
        grid->setFocus();
        grid->setCurrentIndex(form().DataSource1->index(1, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        // Item views create their cell editors as children of the viewport, so the open editor is
        // found there.
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Selecting everything makes the typed text replace the old caption. No Return follows, so
        // at the time of closing the text exists in the editor alone.
        editor->selectAll();
        QTest::keyClicks(editor, "not yet entered");
        QVERIFY(form().close());
        QCOMPARE(asked, 1);
        QCOMPARE(query(FFile, "SELECT Caption FROM t_Tasks WHERE Id = 2").value(0).toString(),
                 QString("not yet entered"));
    }

    // Every key pressed and released in the grid or its cell editor is reported
    // once; a release alone is not, nor is a mouse click.
    void keyReleases() {
        QSignalSpy released(form().DBGrid1, &DataGrid::keyReleased);
        form().DBGrid1->setFocus();
        QTest::keyClick(form().DBGrid1, Qt::Key_Down);
        QTest::keyClick(form().DBGrid1, Qt::Key_Shift);
        // A Return pressed in a message box, for instance, may be released over the grid. It must
        // not count, which leaves Down, Shift and Page Down: three.
        QTest::keyRelease(form().DBGrid1, Qt::Key_Return);  // pressed elsewhere
        QTest::keyClick(form().DBGrid1, Qt::Key_PageDown);
        QCOMPARE(released.count(), 3);
        QCOMPARE(released.at(0).at(0).toInt(), int(Qt::Key_Down));
        QCOMPARE(currentTaskId(form()), 6);

        released.clear();
        typeIntoCell(form(), 0, 1, "ab");  // F2, a, b, Return: four releases in grid and editor
        QCOMPARE(released.count(), 4);

        released.clear();
        const QRect cell = form().DBGrid1->visualRect(form().DataSource1->index(3, 0));
        // The click does move to row 3, task 4, yet reports no key.
        QTest::mouseClick(form().DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(released.count(), 0);
        QCOMPARE(currentTaskId(form()), 4);
    }

    void emptyTasksTable() {
        execute(FFile, "DELETE FROM t_Tasks");
        // A second window is opened on the emptied file while the one from init is still open. It
        // has its own error list, checked at the end of this test.
        auto open = openCheckedForm(FFile, FDir.path());
        TForm1& f = *open->form;
        QCOMPARE(f.DataSource1->rowCount(), 0);
        // With no rows there is no current row, shown as -1, and the table is at its beginning and
        // its end at once.
        QCOMPARE(f.ADOTable2->currentRow(), -1);
        QVERIFY(f.ADOTable2->eof() && f.ADOTable2->bof());
        // Deleting the tasks directly leaves all 13 answers in place, and they are still listed.
        QCOMPARE(f.DataSource2->rowCount(), 13);
        QVERIFY(f.WB1->url().isEmpty() && f.WB2->url().isEmpty());
        for (NavigateButton b : {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                 NavigateButton::Last, NavigateButton::Delete, NavigateButton::Post})
            QVERIFY(!f.DBNavigator2->button(b)->isEnabled());
        // Insert has to stay available, or an empty table could never get its first row from the
        // navigator.
        QVERIFY(f.DBNavigator2->button(NavigateButton::Insert)->isEnabled());
        QVERIFY(open->errors.isEmpty());
    }

    void formClose() {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        // Closing does not destroy the form, which FOpen still holds, so its grids, tables and
        // connection can be examined afterwards.
        QVERIFY(form().close());
        QVERIFY(!form().DBGrid1->isEnabled() && !form().DBGrid2->isEnabled());
        QVERIFY(!form().ADOConnection1->isOpen());
        QVERIFY(!form().ADOTable1->isActive() && !form().ADOTable2->isActive());
        QCOMPARE(form().DataSource1->rowCount(), 0);
        // The file is left as it was.
        QCOMPARE(taskIdsInFile(FFile), (QList<int>{1, 2, 3, 4, 5, 6}));
    }
};

QEL_VIEWER_TEST_MAIN(WindowTest)
#include "tst_window.moc"
