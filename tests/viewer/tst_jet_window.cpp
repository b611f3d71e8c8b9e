// The window over a Jet database: every sample task shows the same page files as
// from the SQLite copy, the grids list every row and field, editing is refused
// with a visible hint, and the file never changes.

#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/DataGrid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QToolButton>

using namespace qel::viewer;

using namespace qel::data;

using namespace qeltest;

namespace {

QString jetSample() {
    return QStringLiteral(QEL_TEST_DATA_DIR "/jet/sample.mdb");
}

}  // namespace

// Every test runs on its own copy of the database: init() copies the file, takes its checksum and
// opens a form on it, and cleanup() closes the form and compares the checksum. The pages that
// page() finds are written by the form into the same temporary directory, which all the tests of
// the class share.
class JetWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FFile;
    QByteArray FChecksum;
    std::unique_ptr<TForm1> FForm;
    QStringList FErrors;

    QString page(const QString& name) const { return FDir.filePath(name); }

private slots:
    void init() {
        // A copy, so that a fault could never touch the shared test data.
        FFile = FDir.filePath("1.mdb");
        // QFile::copy() fails when the target exists, and FDir outlives a single test, so the copy
        // of the test before has to go first.
        QFile::remove(FFile);
        QVERIFY(QFile::copy(jetSample(), FFile));
        // Taken before the form opens the file, so that a write during opening would count as a
        // change too.
        FChecksum = fileChecksum(FFile);
        FForm = std::make_unique<TForm1>(FormSettings{FFile, samplePassword(), demoPrefix(), FDir.path(), {}, {}});
        FForm->setErrorReporter([this](const QString& message) { FErrors.append(message); });
        QCoreApplication::processEvents();
    }

    void cleanup() {
        // The form goes before the checksum is taken, so that a write on closing is caught as
        // well.
        FForm.reset();
        QCOMPARE(fileChecksum(FFile), FChecksum);
        FErrors.clear();
    }

    void everyTaskShowsTheExpectedPages() {
        TForm1& form = *FForm;
        Table& tasks = *form.ADOTable2;
        // The loop needs the first task as its start: row 0 is checked without a key, and rows 1
        // to 5 take one Down each.
        tasks.first();
        QTest::keyClick(form.DBGrid1, Qt::Key_Home, Qt::ControlModifier);
        int shown = 0;
        // The row count is read again on each pass, so rows that get loaded while the cursor moves
        // down are walked too.
        for (int row = 0; row < tasks.loadedRowCount(); ++row) {
            if (row > 0) QTest::keyClick(form.DBGrid1, Qt::Key_Down);
            const int id = tasks.fieldByName("Id").asInteger();
            QVERIFY2(readFile(page("ques.htm")) == readFile(expectedPage(id, "ques")), qPrintable(QString::number(id)));
            QVERIFY2(readFile(page("ans.htm")) == readFile(expectedPage(id, "ans")), qPrintable(QString::number(id)));
            ++shown;
        }
        // Without this count the test would pass on an empty table, where the loop body never
        // runs.
        QCOMPARE(shown, 6);
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    }

    void gridsListEveryRowAndField() {
        TForm1& form = *FForm;
        // Tables load their rows in portions; both are read to the end so that the counts below
        // don't depend on how much was loaded at opening.
        for (Table* table : {form.ADOTable2, form.ADOTable1})
            while (table->canLoadMore()) table->loadMore();
        QCOMPARE(form.DataSource1->rowCount(), 6);
        QCOMPARE(form.DataSource2->rowCount(), 13);
        QCOMPARE(form.DataSource1->columnCount(), 5);
        QCOMPARE(form.DataSource2->columnCount(), 5);
        QCOMPARE(form.DataSource2->headerData(1, Qt::Horizontal).toString(), QStringLiteral("TaskID"));
    }

    void editingIsRefusedWithAVisibleHint() {
        TForm1& form = *FForm;
        form.show();
        // isVisible() is true only when the parents are shown too, so the hint can't be checked
        // before the window is.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(probe(form).readOnlyHint()->isVisible());
        QVERIFY(!probe(form).readOnlyHint()->text().isEmpty());
        QVERIFY2(probe(form).readOnlyHint()->toolTip().contains("this file is opened for reading only"),
                 qPrintable(probe(form).readOnlyHint()->toolTip()));
        for (NavigateButton b : {NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit,
                                 NavigateButton::Post, NavigateButton::Cancel})
            QVERIFY(!form.DBNavigator2->button(b)->isEnabled());
        // Moving must still work: this tells a read-only navigator from one that is disabled as a
        // whole.
        QVERIFY(form.DBNavigator2->button(NavigateButton::Next)->isEnabled());
        const QModelIndex cell = form.DataSource1->index(0, 1);
        // The refusal is checked at three levels: the cell's flags, a direct setData() on the
        // model, and edit() on the table, which has to throw.
        QVERIFY(!(form.DataSource1->flags(cell) & Qt::ItemIsEditable));
        QVERIFY(!form.DataSource1->setData(cell, "changed", Qt::EditRole));
        QVERIFY_THROWS_EXCEPTION(std::exception, form.ADOTable2->edit());
    }
};

QEL_VIEWER_TEST_MAIN(JetWindowTest)
#include "tst_jet_window.moc"
