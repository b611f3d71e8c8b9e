// Showing a task: the deciphering recipe against the record vectors, the page
// files of every sample task by key and by navigator, the answers grid after a
// display, the failures (refused filter, unwritable page file, missing field),
// and the panes showing each display's new content.

#include "crypto/QELblowfish.h"
#include "data/DataError.h"
#include "pages/PageCipher.h"
#include "tests/support/VecFile.h"
#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/panes/BrowserPane.h"

#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <sys/mount.h>
#include <unistd.h>

using namespace qel::viewer;

using namespace qel::data;

using namespace qeltest;

namespace {

// The text a pane shows, once it has loaded.
QString shownText(BrowserPane* pane) {
    QString text;
    bool done = false;
    pane->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                [&](const QVariant& result) {
                                    text = result.toString();
                                    done = true;
                                });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return QStringLiteral("<no answer from the page>");
    return text;
}

}  // namespace

class DisplayTest : public WindowTestBase {
    Q_OBJECT

private:
    QString page(const QString& name) const { return QDir(FPages).filePath(name); }
    void click(NavigateButton button) { form().DBNavigator2->button(button)->click(); }
    // Shows a task the way the refresh button does.
    void showTask(int row) {
        form().ADOTable2->moveTo(row);
        click(NavigateButton::Refresh);
    }

private slots:
    void init() {
        FFile = copySample(FDir);
        FPages = FDir.filePath("pages");
        QDir().mkpath(FPages);
        for (const char* name : {"ques.htm", "ans.htm"}) QFile::remove(page(name));
        FOpen = openForm(FFile, FPages);
    }

    void cleanup() { FOpen.reset(); }

    // Answers one by one: each answer's page in a block under its number and
    // caption, the right one marked; ans.htm keeps its bytes in both views.
    void answersOneByOne() {
        showTask(0);
        const QByteArray together = readFile(expectedPage(1, "ans"));
        QCOMPARE(readFile(page("ans.htm")), together);
        QVERIFY(!probe(form()).answersOneByOne()->isChecked());
        probe(form()).answersOneByOne()->setChecked(true);
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        QCOMPARE(readFile(page("ans.htm")), together);
        QCOMPARE(form().WB2->shownFile(), page("ans-blocks.htm"));
        const QByteArray blocks = readFile(page("ans-blocks.htm"));
        QCOMPARE(blocks.count("<div class=\"qel-answer\""), 4);
        QVERIFY2(blocks.contains("&#10004; 1. I = U / R = 4 A &#8212; right answer</div>"), blocks.left(400));
        QVERIFY(blocks.contains("\">2. I = U * R = 144 A</div>"));
        // Without the blocks' own parts, the pages are the ones run together, in order.
        static const QRegularExpression heading(
            "\n<div class=\"qel-answer\"[^>]*>\n<div class=\"qel-answer-heading\"[^>]*>[^<]*</div>\n");
        QString text = QString::fromLatin1(readFile(page("ans-blocks.htm")));
        text.remove(heading).remove("\n</div>\n");
        QCOMPARE(text.toLatin1(), together);
        // Loaded (the panes' guard lets it), headings shown.
        QTRY_VERIFY(shownText(form().WB2).contains("right answer"));
        // Another task in the same view; then back to the pages run together.
        showTask(1);
        QCOMPARE(form().WB2->shownFile(), page("ans-blocks.htm"));
        QCOMPARE(readFile(page("ans.htm")), readFile(expectedPage(2, "ans")));
        probe(form()).answersOneByOne()->setChecked(false);
        QCOMPARE(form().WB2->shownFile(), page("ans.htm"));
    }

    // Every record of the vector file, read back through a table of its own.
    void decryptRecords() {
        const std::vector<VecRecord> records = ReadVecSection("records.vec", "records");
        QVERIFY(records.size() >= 10);
        QMap<QString, QVector<const VecRecord*>> byPrefix;
        for (const VecRecord& r : records) byPrefix[QString::fromStdString(r.Text("Prefix"))] << &r;

        for (auto group = byPrefix.cbegin(); group != byPrefix.cend(); ++group) {
            QTemporaryDir dir;
            const QString file = dir.filePath("records.sqlite");
            execute(file, "CREATE TABLE t_Tasks (Id INTEGER, HtmlContCmpr BLOB, HtmlImgCont BLOB)");
            execute(file, "CREATE TABLE t_Answers (Id INTEGER, TaskID INTEGER, HtmlContCmpr BLOB)");
            for (const VecRecord* r : *group)
                execute(file,
                        QString("INSERT INTO t_Tasks (Id, HtmlContCmpr) VALUES (%1, X'%2')")
                            .arg(QString::fromStdString(r->Text("Id")), QString::fromStdString(r->Text("Cipher"))));
            auto open = openForm(file, dir.path(), group.key());
            TForm1& f = *open->form;
            Table& tasks = *f.ADOTable2;
            QByteArray buffer("left over from an earlier row");
            tasks.first();
            for (const VecRecord* r : *group) {
                const std::vector<uint8_t> plain = r->Hex("Plain");
                const int32_t id = tasks.fieldByName("Id").asInteger();
                QCOMPARE(QByteArray::number(id), QByteArray::fromStdString(r->Text("Id")));
                for (int round = 0; round < 2; ++round) {  // every call starts afresh
                    int count = -1;
                    f.DecryptContent(tasks.fieldByName("HtmlContCmpr"), buffer, id, count);
                    QCOMPARE(count, int(plain.size()));
                    QVERIFY2(buffer == QByteArray(reinterpret_cast<const char*>(plain.data()), int(plain.size())),
                             r->Where().c_str());
                    QVERIFY(!f.QEL_blowfish1->Initialized());  // no key stays between rows
                }
                tasks.next();
            }
            QCOMPARE(f.QEL_blowfish1->Name, std::string("QEL_blowfish1"));
            QCOMPARE(f.QEL_blowfish1->CipherMode, cmCBC);
        }
    }

    void displayEachTask_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byKey");
        for (int row = 0; row < 6; ++row) {
            QTest::addRow("task %d by arrow keys", row + 1) << row << true;
            QTest::addRow("task %d by navigator", row + 1) << row << false;
        }
    }

    void displayEachTask() {
        QFETCH(int, row);
        QFETCH(bool, byKey);
        const int id = row + 1;
        if (byKey) {
            // From the last task up, so that every row is reached by a key.
            form().DBGrid1->setFocus();
            QTest::keyClick(form().DBGrid1, Qt::Key_End, Qt::ControlModifier);
            for (int r = 5; r > row; --r) QTest::keyClick(form().DBGrid1, Qt::Key_Up);
        } else {
            click(NavigateButton::Last);
            for (int r = 5; r > row; --r) click(NavigateButton::Prior);
        }
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        QCOMPARE(form().ADOTable2->currentRow(), row);
        QCOMPARE(readFile(page("ques.htm")), readFile(expectedPage(id, "ques")));
        QCOMPARE(readFile(page("ans.htm")), readFile(expectedPage(id, "ans")));
        QCOMPARE(form().WB1->shownFile(), page("ques.htm"));
        QCOMPARE(form().WB2->shownFile(), page("ans.htm"));

        // The answers grid lists exactly the task's answers, the last one current.
        const int answers =
            query(FFile, QString("SELECT count(*) FROM t_Answers WHERE TaskID = %1").arg(id)).value(0).toInt();
        TableModel& grid = *form().DataSource2;
        QCOMPARE(grid.rowCount(), answers);
        for (int r = 0; r < answers; ++r) QCOMPARE(grid.data(grid.index(r, 1)).toInt(), id);
        QCOMPARE(form().ADOTable1->currentRow(), answers - 1);
        QVERIFY(form().ADOTable1->eof());
        if (answers > 0) QTRY_COMPARE(form().DBGrid2->currentIndex().row(), answers - 1);
    }

    // Every change of the current task shows it, once: by mouse as by key.
    void selectionShowsTaskOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse click") << "mouse";
        QTest::newRow("arrow key") << "key";
        QTest::newRow("held arrow key") << "held key";
    }

    void selectionShowsTaskOnce() {
        QFETCH(QString, how);
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        form().DBGrid1->setFocus();
        // Each display narrows the answers once.
        QSignalSpy displays(form().ADOTable1, &Table::reset);
        if (how == "mouse") {
            const QRect cell = form().DBGrid1->visualRect(form().DataSource1->index(4, 0));
            QTest::mouseClick(form().DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            form().ADOTable2->moveTo(3);
            QCoreApplication::processEvents();  // a move by code shows the task too
            displays.clear();
            QTest::keyPress(form().DBGrid1, Qt::Key_Down);
            // While the key is down the event loop turns; the release shows it.
            QTest::qWait(how == "held key" ? 100 : 0);
            QCOMPARE(displays.count(), 0);
            QTest::keyRelease(form().DBGrid1, Qt::Key_Down);
        }
        QTest::qWait(50);
        QCOMPARE(form().ADOTable2->currentRow(), 4);
        QCOMPARE(displays.count(), 1);
        QCOMPARE(readFile(page("ques.htm")), readFile(expectedPage(5, "ques")));
        QCOMPARE(readFile(page("ans.htm")), readFile(expectedPage(5, "ans")));
        QCOMPARE(form().WB1->shownFile(), page("ques.htm"));
        QVERIFY(FOpen->errors.isEmpty());
    }

    // The window shows no page before the first selection.
    void nothingShownAtStart() {
        QTest::qWait(50);
        QVERIFY(!QFile::exists(page("ques.htm")));
        QVERIFY(form().WB1->shownFile().isEmpty() && form().WB2->shownFile().isEmpty());
    }

    // Refresh and a declined deletion show the then-current task again.
    void navigatorClicksThatDoNotMove_data() {
        QTest::addColumn<NavigateButton>("button");
        QTest::newRow("refresh") << NavigateButton::Refresh;
        QTest::newRow("declined deletion") << NavigateButton::Delete;
    }

    void navigatorClicksThatDoNotMove() {
        QFETCH(NavigateButton, button);
        probe(form()).bank().askTaskDeletion = [] { return TaskDeletionChoice::Cancel; };
        form().ADOTable2->moveTo(5);
        click(button);
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        QCOMPARE(readFile(page("ques.htm")), readFile(expectedPage(6, "ques")));
        QCOMPARE(readFile(page("ans.htm")), readFile(expectedPage(6, "ans")));
    }

    // A new row has no Id yet and so no answers: empty pages, no error; the
    // answers stay narrowed as they were.
    void newUnsavedTask() {
        showTask(0);
        QCOMPARE(readFile(page("ans.htm")), readFile(expectedPage(1, "ans")));
        click(NavigateButton::Insert);
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        QCOMPARE(readFile(page("ques.htm")), QByteArray());
        QCOMPARE(readFile(page("ans.htm")), QByteArray());
        QCOMPARE(form().WB1->shownFile(), page("ques.htm"));
        QCOMPARE(form().WB2->shownFile(), page("ans.htm"));
        QCOMPARE(form().ADOTable1->filterText(), QString("TaskID=1"));
    }

    // A row whose Id is not a whole number has no key: no page is deciphered
    // for it (not under 0 for NULL, nor under 3 for 2.5), the message says why,
    // and the pages of the other rows are shown.
    void rowsWithoutKey_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("reason");
        QTest::newRow("task Id NULL") << "t_Tasks"
                                      << "NULL"
                                      << "its Id is NULL";
        QTest::newRow("task Id 2.5") << "t_Tasks"
                                     << "2.5"
                                     << "its Id 2.5 is not a whole number";
        QTest::newRow("task Id text") << "t_Tasks"
                                      << "'five'"
                                      << "its Id is text (\"five\")";
        QTest::newRow("task Id beyond 32 bits") << "t_Tasks"
                                                << "4294967301"
                                                << "outside the 32-bit range";
        QTest::newRow("answer Id NULL") << "t_Answers"
                                        << "NULL"
                                        << "its Id is NULL";
        QTest::newRow("answer Id 109.5") << "t_Answers"
                                         << "109.5"
                                         << "its Id 109.5 is not a whole number";
    }

    void rowsWithoutKey() {
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QString, reason);
        FOpen.reset();
        // The sample's Id columns are rowid aliases, which hold only integers:
        // the same rows in tables whose Id is an ordinary column.
        for (const QString& name : {QStringLiteral("t_Tasks"), QStringLiteral("t_Answers")}) {
            execute(FFile, QString("CREATE TABLE copy AS SELECT * FROM %1").arg(name));
            execute(FFile, QString("DROP TABLE %1").arg(name));
            execute(FFile, QString("ALTER TABLE copy RENAME TO %1").arg(name));
        }
        // Task 5's question or the first of its answers (109, 110, 111).
        const QString row = table == "t_Tasks" ? QStringLiteral("5") : QStringLiteral("109");
        execute(FFile, QString("UPDATE %1 SET Id = %2 WHERE Id = %3").arg(table, id, row));
        FOpen = openForm(FFile, FPages);
        showTask(4);
        QCOMPARE(FOpen->errors.size(), 1);
        QVERIFY2(FOpen->errors[0].contains(reason) && FOpen->errors[0].contains(table), qPrintable(FOpen->errors[0]));
        if (table == "t_Tasks") {
            QCOMPARE(readFile(page("ques.htm")), QByteArray());
            QCOMPARE(form().WB1->shownFile(), page("ques.htm"));
        } else {
            QCOMPARE(readFile(page("ques.htm")), readFile(expectedPage(5, "ques")));
            // The answers' pages without the first one's.
            qel::PageDecipherer decipherer(demoPrefix().toStdString());
            const QByteArray stored =
                query(FFile, "SELECT HtmlContCmpr FROM t_Answers WHERE Id IS " + id).value(0).toByteArray();
            const std::string first = decipherer.decipher(109, std::string_view(stored.constData(), stored.size()));
            const QByteArray all = readFile(expectedPage(5, "ans"));
            QVERIFY(all.startsWith(QByteArray::fromStdString(first)) && !first.empty());
            QCOMPARE(readFile(page("ans.htm")), all.mid(qsizetype(first.size())));
            QCOMPARE(form().WB2->shownFile(), page("ans.htm"));
        }
    }

    // Keys in an empty tasks grid: no task, empty pages, no error.
    void keysInEmptyTasksGrid() {
        FOpen.reset();
        execute(FFile, "DELETE FROM t_Tasks");
        FOpen = openForm(FFile, FPages);
        form().DBGrid1->setFocus();
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Return})
            QTest::keyClick(form().DBGrid1, key);
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        QCOMPARE(readFile(page("ques.htm")), QByteArray());
        QCOMPARE(readFile(page("ans.htm")), QByteArray());
        QCOMPARE(form().WB2->shownFile(), page("ans.htm"));
        QCOMPARE(form().DataSource2->rowCount(), 13);
    }

    // An error box dismissed with Enter or Esc does not come back: the key's
    // release reaches the grid, but its press did not happen there.
    void dismissedErrorBoxStaysAway_data() {
        QTest::addColumn<int>("dismissKey");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void dismissedErrorBoxStaysAway() {
        QFETCH(int, dismissKey);
        const auto key = Qt::Key(dismissKey);
        form().setPageDirectory(FDir.filePath("missing"));
        int boxes = 0;
        // A real modal box, dismissed by a key pressed in its window.
        form().setErrorReporter([&](const QString& message) {
            ++boxes;
            QMessageBox box(QMessageBox::Critical, "Form1", message, QMessageBox::Ok, &form());
            QTimer::singleShot(100, &box, [&] { QTest::keyPress(box.windowHandle(), key); });
            box.exec();
        });
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        form().DBGrid1->setFocus();
        QTest::keyClick(form().windowHandle(), Qt::Key_Down);
        QCOMPARE(boxes, 1);
        // The window manager's part: the window is active again, the grid has the focus.
        form().activateWindow();
        QTRY_VERIFY(form().isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), form().DBGrid1);
        // The release of the key that closed the box goes to the grid.
        QTest::keyRelease(form().windowHandle(), key);
        QTest::qWait(50);
        QCOMPARE(boxes, 1);
        // A key pressed and released in the grid still shows the task.
        QTest::keyClick(form().windowHandle(), Qt::Key_Up);
        QCOMPARE(boxes, 2);
    }

    // A page file that cannot be written is an error naming it and why; its
    // pane keeps the page it had.
    void unwritablePageFile_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("failingFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("directory not writable") << "read-only"
                                                << "ques.htm"
                                                << "ermission denied";
        QTest::newRow("directory missing") << "missing"
                                           << "ques.htm"
                                           << "No such file or directory";
        QTest::newRow("question page cannot be completed") << "ques.htm full"
                                                           << "ques.htm"
                                                           << "No space left";
        QTest::newRow("answers page cannot be completed") << "ans.htm full"
                                                          << "ans.htm"
                                                          << "No space left";
    }

    void unwritablePageFile() {
        QFETCH(QString, setup);
        QFETCH(QString, failingFile);
        QFETCH(QString, reason);

        showTask(4);  // task 5 shown from the good directory
        QVERIFY(FOpen->errors.isEmpty());
        const QString goodQuestion = form().WB1->shownFile();
        const QString goodAnswers = form().WB2->shownFile();

        const QTemporaryDir badRoot;
        const QString bad = badRoot.filePath("pages");
        if (setup != "missing") QVERIFY(QDir().mkpath(bad));
        if (setup == "read-only") {
            QVERIFY(QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (access(qPrintable(bad), W_OK) == 0) QSKIP("this user may write into any directory (root)");
        } else if (setup.endsWith(" full")) {
            // One page of room: task 6's question fits, its answers do not;
            // taken up beforehand, not even the question fits.
            if (mount("tmpfs", qPrintable(bad), "tmpfs", 0, "size=4k,mode=0700") != 0)
                QSKIP("cannot mount a small file system here (needs root)");
            if (setup == "ques.htm full") QVERIFY(writeFile(QDir(bad).filePath("filler"), QByteArray(4096, 'x')));
        }
        form().setPageDirectory(bad);

        click(NavigateButton::Next);  // task 6, which has a question and answers
        if (setup.endsWith(" full")) umount2(qPrintable(bad), MNT_DETACH);
        QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(FOpen->errors.size(), 1);
        const QString message = FOpen->errors[0];
        QVERIFY2(message.contains(QDir(bad).filePath(failingFile)) && message.contains(reason), qPrintable(message));
        if (failingFile == "ques.htm") {
            QCOMPARE(form().WB1->shownFile(), goodQuestion);
            QCOMPARE(readFile(goodQuestion), readFile(expectedPage(5, "ques")));
        } else {
            QCOMPARE(form().WB1->shownFile(), QDir(bad).filePath("ques.htm"));
        }
        QCOMPARE(form().WB2->shownFile(), goodAnswers);
    }

    // A task table without "HtmlImgCont": the display stops with an error naming
    // the field; the question page is not replaced and no pane is repointed.
    void taskRowWithoutImageField() {
        FOpen.reset();
        execute(FFile, "ALTER TABLE t_Tasks DROP COLUMN HtmlImgCont");
        QVERIFY(writeFile(page("ques.htm"), "an earlier page"));
        FOpen = openForm(FFile, FPages);
        click(NavigateButton::Next);
        QCOMPARE(FOpen->errors.size(), 1);
        QVERIFY2(FOpen->errors[0].contains("\"HtmlImgCont\""), qPrintable(FOpen->errors[0]));
        QCOMPARE(readFile(page("ques.htm")), QByteArray("an earlier page"));
        QVERIFY(!QFile::exists(page("ans.htm")));
        QVERIFY(form().WB1->shownFile().isEmpty() && form().WB2->shownFile().isEmpty());
    }

    // Each display shows the files' new content, also when the file name is
    // the one already shown.
    void panesShowNewContent() {
        struct Step {
            int row;
            QString question;  // text the left pane must show
            QString answers;   // text the right pane must show
        };
        const Step steps[] = {
            {0, "Ohm's law", "I = 24 / 6"},
            {4, "Prime numbers", "every odd number is prime"},
            {0, "Ohm's law", "I = 24 / 6"},
            {3, "Periodic table", ""},
        };
        for (const Step& step : steps) {
            QSignalSpy questionLoaded(form().WB1, &QWebEngineView::loadFinished);
            QSignalSpy answersLoaded(form().WB2, &QWebEngineView::loadFinished);
            showTask(step.row);
            QVERIFY(!questionLoaded.isEmpty() || questionLoaded.wait(20000));
            QVERIFY(!answersLoaded.isEmpty() || answersLoaded.wait(20000));
            QVERIFY(questionLoaded.at(0).at(0).toBool() && answersLoaded.at(0).at(0).toBool());
            const QString question = shownText(form().WB1);
            const QString answers = shownText(form().WB2);
            QVERIFY2(question.contains(step.question), qPrintable(question));
            QVERIFY2(step.answers.isEmpty() ? answers.trimmed().isEmpty() : answers.contains(step.answers),
                     qPrintable(answers));
        }
        QVERIFY(FOpen->errors.isEmpty());
    }
};

QEL_VIEWER_TEST_MAIN(DisplayTest)
#include "tst_display.moc"
