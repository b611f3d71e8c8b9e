// The window on a bank that others change while it is open, on SQLite and on
// PostgreSQL (a throwaway cluster): rows deleted and changed by others, far
// past the rows the window holds; a server lost and back; edits not posted
// when the window closes or refreshes; a deletion the database refuses.

#include "tests/support/postgres/PgCluster.h"
#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/BankCopies.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/panes/BrowserPane.h"

#include <QLabel>
#include <QToolButton>

using namespace qel::viewer;

using namespace qel::data;
using namespace qeltest;

Q_DECLARE_METATYPE(UnpostedEditChoice)

namespace {

// The sample's six tasks, then this many more without pages.
constexpr int FillerTasks = 3000;

void click(TForm1& form, NavigateButton button) {
    form.DBNavigator2->button(button)->click();
    settle();
}

void press(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, key, modifiers);
    settle();
}

int currentTaskId(TForm1& form) {
    return form.ADOTable2->fieldByName(QStringLiteral("Id")).asInteger();
}

QString shownText(TableModel* model, int row, int column) {
    return model->data(model->index(row, column)).toString();
}

}  // namespace

class SharedBankTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PgCluster> FCluster;
    QTemporaryDir FDir;
    QString FBankFile;
    std::unique_ptr<BankCopies> FCopies;

    // A fresh copy of the bank: a file, or a database on the cluster.
    QString freshBank(const QString& engine) { return FCopies->fresh(engine); }

    // SQL run by another program on the bank (table and field names quoted),
    // one statement at a time.
    void changeElsewhere(const QString& bank, const QStringList& statements) {
        for (const QString& sql : statements) {
            if (bank.startsWith(QStringLiteral("postgresql:")))
                FCluster->sql(sql, bank.section('/', 3).section('?', 0, 0));
            else
                execute(bank, sql);
        }
    }

    std::unique_ptr<OpenForm> openWindow(const QString& bank, QTemporaryDir& pages) {
        const bool server = bank.startsWith(QStringLiteral("postgresql:"));
        auto open = openForm(
            FormSettings{bank, server ? FCluster->superPassword() : QString(), demoPrefix(), pages.path(), {}, {}});
        open->form->show();
        if (!QTest::qWaitForWindowExposed(open->form.get())) qFatal("the window was not shown");
        settle();
        return open;
    }

    static void addEngines() { BankCopies::addEngineRows(); }

private slots:
    void initTestCase() {
        FCluster = std::make_unique<PgCluster>();
        FBankFile = copySample(FDir, QStringLiteral("bank.sqlite"));
        FCopies = std::make_unique<BankCopies>(*FCluster, FBankFile, FDir.path());
        execute(FBankFile,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO t_Tasks (Id, Caption) SELECT 1000 + i, 'filler ' || i FROM n")
                    .arg(FillerTasks));
    }

    void cleanupTestCase() { FCluster.reset(); }

    void rowsChangedUnderTheWindow_data() { addEngines(); }

    // Task 2 deleted and task 3 changed by another program while the window
    // pages far past the rows it holds: moving back and onto them never
    // fails, task 2 shows as deleted, task 3 with its new values, marked;
    // Refresh shows the bank as it is.
    void rowsChangedUnderTheWindow() {
        QFETCH(QString, engine);
        const QString bank = freshBank(engine);
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        TableModel* tasks = form.DataSource1;
        QVERIFY(shownText(tasks, 2, 1).startsWith(QStringLiteral("Is 91 a prime")));

        changeElsewhere(bank,
                        {QStringLiteral("DELETE FROM \"t_Tasks\" WHERE \"Id\" = 2"),
                         QStringLiteral("UPDATE \"t_Tasks\" SET \"Caption\" = 'changed elsewhere' WHERE \"Id\" = 3")});
        while (form.ADOTable2->currentRow() < 2100) press(form, Qt::Key_PageDown);
        click(form, NavigateButton::First);
        QCOMPARE(currentTaskId(form), 1);
        QCOMPARE(readFile(pages.filePath("ques.htm")), readFile(expectedPage(1, "ques")));
        press(form, Qt::Key_PageDown);
        press(form, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentTaskId(form), 1);

        // Onto the deleted task: marked, no pages, the note says why.
        press(form, Qt::Key_Down);
        QCOMPARE(form.ADOTable2->currentRow(), 1);
        QCOMPARE(shownText(tasks, 1, 0), TableModel::deletedText());
        QVERIFY(probe(form).rowNote()->isVisible());
        QVERIFY2(probe(form).rowNote()->toolTip().contains("deleted by another user"),
                 qPrintable(probe(form).rowNote()->toolTip()));
        QCOMPARE(readFile(pages.filePath("ques.htm")), QByteArray());
        QCOMPARE(readFile(pages.filePath("ans.htm")), QByteArray());
        // Past it: the changed task, with its values as they are now.
        press(form, Qt::Key_Down);
        QCOMPARE(currentTaskId(form), 3);
        QCOMPARE(shownText(tasks, 2, 1), QStringLiteral("changed elsewhere"));
        QCOMPARE(tasks->headerData(1, Qt::Vertical).toString(), TableModel::deletedMark());
        QVERIFY2(probe(form).rowNote()->toolTip().contains("changed by another user"),
                 qPrintable(probe(form).rowNote()->toolTip()));
        QCOMPARE(readFile(pages.filePath("ans.htm")), readFile(expectedPage(3, "ans")));
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));

        click(form, NavigateButton::Refresh);
        QCOMPARE(currentTaskId(form), 3);
        QCOMPARE(form.ADOTable2->currentRow(), 1);
        QCOMPARE(form.ADOTable2->currentRowMark(), RowMark::None);
        QVERIFY(probe(form).rowNote()->isHidden());
        form.ADOTable2->last();
        QCOMPARE(tasks->rowCount(), 6 + FillerTasks - 1);
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
    }

    // The server stopped at once while a task is shown: every key press that
    // needs it shows one error, the grids keep what they show; started again,
    // the next key press shows the task.
    void lostServer() {
        const QString bank = freshBank(QStringLiteral("postgres"));
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        press(form, Qt::Key_Down);
        QCOMPARE(readFile(pages.filePath("ques.htm")), readFile(expectedPage(2, "ques")));
        const int rows = form.DataSource1->rowCount();

        // The test cluster commits without waiting for its log: what the bank
        // holds is made durable first, so that only the sessions die.
        FCluster->sql(QStringLiteral("CHECKPOINT"));
        FCluster->stop(true);
        for (int i = 0; i < 100; ++i) {
            const int before = open->errors.size();
            press(form, Qt::Key_Down);
            QVERIFY2(open->errors.size() <= before + 1, qPrintable(open->errors.join('\n')));
        }
        QVERIFY(!open->errors.isEmpty());
        QVERIFY2(open->errors.last().contains("connection"), qPrintable(open->errors.last()));
        QCOMPARE(form.ADOTable2->currentRow(), 101);
        QCOMPARE(form.DataSource1->rowCount(), rows);
        QVERIFY(shownText(form.DataSource1, 0, 1).startsWith(QStringLiteral("Ohm's law")));

        FCluster->start();
        open->errors.clear();
        press(form, Qt::Key_Down);
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        const int id = currentTaskId(form);
        QCOMPARE(id, 1000 + 102 - 6 + 1);
        QCOMPARE(form.ADOTable1->filterText(), QStringLiteral("TaskID=%1").arg(id));
        QCOMPARE(form.WB1->shownFile(), pages.filePath("ques.htm"));
        QCOMPARE(shownText(form.DataSource1, 102, 1), QStringLiteral("filler %1").arg(id - 1000));
    }

    void unpostedEdit_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("closing");  // else refreshing
        QTest::addColumn<UnpostedEditChoice>("choice");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("goneOn");  // the window closed, or refreshed
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s close, post", engine) << engine << true << UnpostedEditChoice::Post << true << true;
            QTest::addRow("%s close, discard", engine)
                << engine << true << UnpostedEditChoice::Discard << false << true;
            QTest::addRow("%s close, go back", engine)
                << engine << true << UnpostedEditChoice::GoBack << false << false;
            QTest::addRow("%s refresh, post", engine) << engine << false << UnpostedEditChoice::Post << true << true;
            QTest::addRow("%s refresh, go back", engine)
                << engine << false << UnpostedEditChoice::GoBack << false << false;
        }
    }

    // Closing or refreshing with an edit not posted asks; going back keeps the
    // window and everything typed.
    void unpostedEdit() {
        QFETCH(QString, engine);
        QFETCH(bool, closing);
        QFETCH(UnpostedEditChoice, choice);
        QFETCH(bool, saved);
        QFETCH(bool, goneOn);
        const QString bank = freshBank(engine);
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        int asked = 0;
        probe(form).bank().askUnpostedEdit = [&](const char*) {
            ++asked;
            return choice;
        };
        typeIntoGridCell(form.DBGrid1, 0, 1, QStringLiteral("typed"));
        QCOMPARE(form.ADOTable2->state(), Table::State::Edit);

        QSignalSpy refreshed(form.DBNavigator2, &Navigator::clicked);
        if (closing)
            form.close();
        else
            click(form, NavigateButton::Refresh);
        QCOMPARE(asked, 1);
        QCOMPARE(closing ? !form.isVisible() : refreshed.count() == 1, goneOn);
        if (!goneOn) {
            QCOMPARE(form.ADOTable2->state(), Table::State::Edit);
            QCOMPARE(form.ADOTable2->fieldByName("Caption").asText(), QStringLiteral("typed"));
        }
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        open.reset();
        auto again = openWindow(bank, pages);
        QCOMPARE(again->form->ADOTable2->fieldByName("Caption").asText() == QStringLiteral("typed"), saved);
    }

    // A post the database refuses when the window closes (another user changed
    // the row meanwhile): the error is shown, the window stays with what was typed.
    void refusedPostKeepsTheWindow() {
        const QString bank = freshBank(QStringLiteral("postgres"));
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        probe(form).bank().askUnpostedEdit = [](const char*) { return UnpostedEditChoice::Post; };
        typeIntoGridCell(form.DBGrid1, 0, 1, QStringLiteral("typed"));
        changeElsewhere(bank, {QStringLiteral("UPDATE \"t_Tasks\" SET \"Score\" = 99 WHERE \"Id\" = 1")});
        form.close();
        QVERIFY(form.isVisible());
        QCOMPARE(open->errors.size(), 1);
        QVERIFY2(open->errors.first().contains("changed by another user"), qPrintable(open->errors.first()));
        QCOMPARE(form.ADOTable2->state(), Table::State::Edit);
        QCOMPARE(form.ADOTable2->fieldByName("Caption").asText(), QStringLiteral("typed"));
    }

    // A task deletion the database refuses (another user changed the task):
    // its answers stay too, and both grids are as they were.
    void refusedDeletionKeepsTheAnswers() {
        const QString bank = freshBank(QStringLiteral("postgres"));
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        probe(form).bank().askTaskDeletion = [] { return TaskDeletionChoice::TaskAndAnswers; };
        press(form, Qt::Key_Down);
        QCOMPARE(form.DataSource2->rowCount(), 2);
        const int rows = form.DataSource1->rowCount();
        changeElsewhere(bank, {QStringLiteral("UPDATE \"t_Tasks\" SET \"Score\" = 99 WHERE \"Id\" = 2")});
        click(form, NavigateButton::Delete);
        QCOMPARE(open->errors.size(), 1);
        QVERIFY2(open->errors.first().contains("changed by another user"), qPrintable(open->errors.first()));
        QCOMPARE(form.DataSource1->rowCount(), rows);
        QCOMPARE(currentTaskId(form), 2);
        QCOMPARE(form.DataSource2->rowCount(), 2);
        QCOMPARE(shownText(form.DataSource2, 0, 1), QStringLiteral("2"));
        open->errors.clear();
        click(form, NavigateButton::Refresh);
        QCOMPARE(form.DataSource2->rowCount(), 2);
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
    }
};

QEL_VIEWER_TEST_MAIN(SharedBankTest)
#include "tst_shared_bank.moc"
