// Undo and redo in the grids: what a stray key posted, inserted and deleted
// rows (a task with its answers) taken back and done again, and a row others
// changed meanwhile not overwritten unless the user says so.

#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/bank/EditHistory.h"
#include "viewer/bank/WindowBank.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/DataGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

using namespace qel::viewer;
using namespace qeltest;
using qel::data::Table;

// Plays a user's key presses into the main window over a sample database and compares the file
// with text snapshots taken between the steps. init opens the window and installs an overwrite
// callback that records an error and answers no; cleanup then fails a test that left anything in
// the error list. The test about others' changes swaps in its own callback. Writes made with
// execute go straight to the file, past the window, and so play the part of another user.
class UndoTest : public WindowTestBase {
    Q_OBJECT

private:
    // Every stored value of both tables, in key order.
    QString contents() {
        // quote() writes every value as an SQL literal, so NULL and an empty string look different
        // and blobs appear in hex. An undo that put back '' for NULL would therefore show up as a
        // difference.
        QStringList rows;
        for (const char* sql : {"SELECT quote(Id), quote(Caption), quote(HtmlContCmpr), quote(HtmlImgCont), "
                                "quote(Score) FROM t_Tasks ORDER BY Id",
                                "SELECT quote(Id), quote(TaskID), quote(Caption), quote(HtmlContCmpr), "
                                "quote(IsRight) FROM t_Answers ORDER BY Id"}) {
            for (const QVariant& row : query(FFile, QString::fromLatin1(sql))) rows << row.toString();
            rows << "--";
        }
        return rows.join('\n');
    }
    QString caption(int id) {
        return query(FFile, QString("SELECT Caption FROM t_Tasks WHERE Id = %1").arg(id)).value(0).toString();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focus widget is looked up afresh for every key, so when one key opens or closes a
        // cell editor, the next goes wherever the focus went. Some widget must hold the focus.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    }
    void undo() { key(Qt::Key_Z, Qt::ControlModifier); }
    void redo() { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // Right, a letter, Down: the letter is task 1's caption.
    void strayKey() {
        // Starting in column 0 (Id), Right leads to column 1 (Caption). Leaving the row with Down
        // is what posts the letter to the file.
        form().DBGrid1->setCurrentIndex(form().DBGrid1->model()->index(0, 0));
        key(Qt::Key_Right);
        key(Qt::Key_Q);
        key(Qt::Key_Down);
    }

private slots:
    void init() {
        openSampleWindow();
        // A failed check inside openSampleWindow returns from that helper alone, so without this
        // test the next line would use a window that may not exist.
        if (QTest::currentTestFailed()) return;
        // No box: a question nobody expects fails the test.
        probe(form()).bank().history().askOverwrite = [this](const QString& what) {
            FOpen->errors << "asked: " + what;
            return false;
        };
    }

    void cleanup() {
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        FOpen.reset();
    }

    void strayKeyTakenBack() {
        const QString before = contents();
        strayKey();
        QCOMPARE(caption(1), QString("q"));
        undo();
        QCOMPARE(contents(), before);
        // Undo has to update the row held by the open table too, not just the file.
        QCOMPARE(form().ADOTable2->fieldByName("Caption").value().toString(), caption(1));
        redo();
        QCOMPARE(caption(1), QString("q"));
        undo();
        QCOMPARE(contents(), before);
        // In the Edit menu, first.
        const QList<QAction*> edit = probe(form()).menu()->editMenu()->actions();
        QVERIFY(edit.size() > 2);
        QCOMPARE(edit.at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(edit.at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        // After the last undo nothing is left to take back, while the same step waits to be done
        // again.
        QVERIFY(!edit.at(0)->isEnabled());
        QVERIFY(edit.at(1)->isEnabled());
    }

    // Several steps back, in order, then forward again.
    void severalSteps() {
        const QString before = contents();
        strayKey();
        const QString afterEdit = contents();
        key(Qt::Key_Insert);
        // No Id is given here, but the snapshots contain Ids, so redoing the insertion must bring
        // the row back under the Id it had the first time.
        form().ADOTable2->setValue(form().ADOTable2->fieldIndex("Caption"), "new task");
        key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(query(FFile, "SELECT count(*) FROM t_Tasks").value(0).toInt(), 7);
        const QString afterInsert = contents();
        // Task 5 with its three answers.
        probe(form()).bank().askTaskDeletion = [] { return TaskDeletionChoice::TaskAndAnswers; };
        form().ADOTable2->locate("Id", 5);
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(query(FFile, "SELECT count(*) FROM t_Answers WHERE TaskID = 5").value(0).toInt(), 0);
        const QString afterDelete = contents();

        // Steps come back newest first: the deletion, then the insertion, then the typed letter,
        // each matching the snapshot taken just before it was done.
        undo();
        QCOMPARE(contents(), afterInsert);
        QCOMPARE(form().ADOTable2->fieldByName("Id").asInteger(), 5);
        undo();
        QCOMPARE(contents(), afterEdit);
        undo();
        QCOMPARE(contents(), before);
        undo();  // nothing left: nothing changes
        QCOMPARE(contents(), before);
        // The undo that found nothing must not have used up a step: three redos still replay edit,
        // insertion and deletion.
        redo();
        redo();
        redo();
        QCOMPARE(contents(), afterDelete);
    }

    void othersChangeNotOverwritten_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("kept") << false;
        QTest::newRow("overwritten") << true;
    }

    void othersChangeNotOverwritten() {
        QFETCH(bool, overwrite);
        const QString original = caption(1);
        strayKey();
        execute(FFile, "UPDATE t_Tasks SET Caption = 'theirs' WHERE Id = 1");
        QStringList asked;
        // The lambda refers to locals of this test, so no undo may run on this window after the
        // test returns.
        probe(form()).bank().history().askOverwrite = [&](const QString& what) {
            asked << what;
            return overwrite;
        };
        undo();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains("task 1") && asked.first().contains("changed by another user"),
                 qPrintable(asked.first()));
        QCOMPARE(caption(1), overwrite ? original : QString("theirs"));
        if (overwrite) return;
        // The step stays: once theirs is gone again, it is undone without a question.
        execute(FFile, "UPDATE t_Tasks SET Caption = 'q' WHERE Id = 1");
        undo();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(caption(1), original);
    }

    // Typed, not posted: marked, and Esc or Ctrl+Z drops it without a write.
    void unpostedEditMarkedAndDropped() {
        const QString before = contents();
        for (const Qt::Key drop : {Qt::Key_Escape, Qt::Key_Z}) {
            form().DBGrid1->setCurrentIndex(form().DBGrid1->model()->index(0, 1));
            key(Qt::Key_Q);
            // Return closes the cell editor and hands the text to the table, which leaves the row
            // in the Edit state with the file untouched.
            key(Qt::Key_Return);
            QCOMPARE(form().ADOTable2->state(), Table::State::Edit);
            QCOMPARE(form().DataSource1->headerData(0, Qt::Vertical).toString(), qel::data::TableModel::editMark());
            key(drop, drop == Qt::Key_Z ? Qt::ControlModifier : Qt::NoModifier);
            QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
            QCOMPARE(form().DataSource1->headerData(0, Qt::Vertical).toString(), qel::data::TableModel::browseMark());
            QCOMPARE(contents(), before);
        }
    }
};

QEL_VIEWER_TEST_MAIN(UndoTest)
#include "tst_undo.moc"
