// What the window offers beyond the form: the notice on pages that do not look
// like text, find in the pages, go to a task, zoom and column widths
// remembered, saving and printing the shown pages, the panes' context menu.

#include "tests/support/OddBank.h"
#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/grids/Navigator.h"
#include "viewer/panes/BrowserPane.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QToolButton>

using namespace qel::viewer;

using namespace qeltest;

namespace {}  // namespace

class CommandsTest : public WindowTestBase {
    Q_OBJECT

private:
    QStringList FTold;

    std::unique_ptr<OpenForm> openWindow(const QString& prefix = demoPrefix(),
                                         const QString& pageDirectoryNote = QString()) {
        auto open = openForm(FormSettings{FFile, QString(), prefix, FPages, pageDirectoryNote, QString(), QString(),
                                          FDir.filePath("view.ini")});
        probe(*open->form).commands()->tell = [this](const QString& message) { FTold << message; };
        return open;
    }

    // Shows the task in that row and waits until both panes have loaded it.
    void showTask(int row) {
        QSignalSpy question(form().WB1, &QWebEngineView::loadFinished);
        QSignalSpy answers(form().WB2, &QWebEngineView::loadFinished);
        form().ADOTable2->moveTo(row);
        form().DBNavigator2->button(NavigateButton::Refresh)->click();
        QVERIFY(!question.isEmpty() || question.wait(20000));
        QVERIFY(!answers.isEmpty() || answers.wait(20000));
    }

private slots:
    void init() {
        FFile = copySample(FDir);
        FPages = FDir.filePath("pages");
        QDir().mkpath(FPages);
        QFile::remove(FDir.filePath("view.ini"));
        FTold.clear();
        FOpen = openWindow();
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void cleanup() {
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        FOpen.reset();
    }

    void wrongPrefixNotice() {
        QVERIFY(probe(form()).notice()->isHidden());
        FOpen = openWindow(QString(32, 'x'));
        form().show();
        showTask(0);
        QVERIFY(probe(form()).notice()->isVisible());
        QVERIFY2(probe(form()).notice()->text().contains("ContentKeyPrefix is probably wrong"),
                 qPrintable(probe(form()).notice()->text()));
        // The whole text and the close button fit in the band.
        QVERIFY2(probe(form()).notice()->width() >= probe(form()).notice()->sizeHint().width(),
                 qPrintable(QString::number(probe(form()).notice()->sizeHint().width())));
        QCOMPARE(probe(form()).notice()->geometry().bottom() < geometryOnArea(form(), form().DBGrid1).top(), true);
        // A new task without pages says nothing.
        form().DBNavigator2->button(NavigateButton::Insert)->click();
        QVERIFY(probe(form()).notice()->isHidden());
        form().DBNavigator2->button(NavigateButton::Cancel)->click();
        showTask(0);
        QVERIFY(probe(form()).notice()->isVisible());
        // Closed, it stays away.
        probe(form()).notice()->findChild<QToolButton*>()->click();
        showTask(4);
        QVERIFY(probe(form()).notice()->isHidden());

        // With the right prefix, no notice.
        FOpen = openWindow();
        form().show();
        for (int row : {0, 4}) showTask(row);
        QVERIFY(probe(form()).notice()->isHidden());
    }

    // A bank of odd but legitimate pages (a few bytes, a trailing NUL, binary
    // content beside text, code pages): under the right prefix no task shows
    // the notice; under a wrong one it appears.
    void noticeOnlyWhenTheOddBankSaysWrong() {
        FFile = FDir.filePath("odd.sqlite");
        writeOddBank(FFile);
        FOpen = openWindow();
        form().show();
        for (int row = 0; row < 5; ++row) {
            showTask(row);
            QVERIFY2(probe(form()).notice()->isHidden(), qPrintable(QString("the task in row %1").arg(row)));
        }
        FOpen = openWindow(QString(32, 'x'));
        form().show();
        showTask(0);
        QVERIFY(probe(form()).notice()->isVisible());
    }

    // Pages that do not look like text where the page files are not beside the
    // program: the notice and the page-directory note share the band above the
    // grids, neither over the other, the notice whole; with the notice closed
    // the note has the band again.
    void noticeAndPageDirectoryNoteShareTheBand() {
        const QString note = QStringLiteral(
            "Pages are written to /run/user/1000/qel-viewer (the program's directory "
            "/usr/lib/x86_64-linux-gnu/qel-viewer/bin cannot be written).");
        FOpen = openWindow(QString(32, 'x'), note);
        form().show();
        QLabel& label = *probe(form()).pageDirectoryNote();
        QCOMPARE(label.text(), note);
        showTask(0);
        KeyPrefixNotice& notice = *probe(form()).notice();
        QVERIFY(notice.isVisible() && label.isVisible());
        QVERIFY(!notice.geometry().intersects(label.geometry()));
        for (QWidget* band : {static_cast<QWidget*>(&notice), static_cast<QWidget*>(&label)}) {
            QVERIFY(band->geometry().bottom() < geometryOnArea(form(), form().DBGrid1).top());
            QVERIFY(band->geometry().right() <= geometryOnArea(form(), form().DBGrid2).right());
        }
        QVERIFY2(notice.width() >= notice.sizeHint().width(), qPrintable(QString::number(notice.sizeHint().width())));
        QVERIFY2(notice.text().contains("ContentKeyPrefix is probably wrong"), qPrintable(notice.text()));
        QVERIFY2(label.width() > 200 && label.text().contains("/run/user/1000/qel-viewer"), qPrintable(label.text()));
        QVERIFY(label.text() != note);
        QCOMPARE(label.toolTip(), note);

        notice.findChild<QToolButton*>()->click();
        QCOMPARE(label.text(), note);
        QVERIFY(label.geometry().left() < 10);
    }

    // "resist" is twice in task 1's question and once in its answers: the
    // matches run through both panes as one document.
    void findInPages() {
        showTask(0);
        FindBar& bar = *probe(form()).findBar();
        QTest::keyClick(&form(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar.isVisible());
        QCOMPARE(QApplication::focusWidget(), bar.field());
        QTest::keyClicks(bar.field(), "resist");
        QTRY_COMPARE(bar.status(), QString("1 of 3"));
        const QStringList steps{"2 of 3", "3 of 3", "1 of 3"};
        for (const QString& expected : steps) {
            QTest::keyClick(bar.field(), Qt::Key_Return);
            QTRY_COMPARE(bar.status(), expected);
        }
        for (const char* expected : {"3 of 3", "2 of 3"}) {
            QTest::keyClick(bar.field(), Qt::Key_Return, Qt::ShiftModifier);
            QTRY_COMPARE(bar.status(), QString(expected));
        }
        // Another task: the search is made again in its pages.
        showTask(4);
        QTRY_COMPARE(bar.status(), QString("No matches"));
        bar.field()->setText("prime");
        QTRY_VERIFY(bar.status().startsWith("1 of "));
        QTest::keyClick(bar.field(), Qt::Key_Escape);
        QVERIFY(bar.isHidden());
    }

    void goToTask() {
        int asked = 0;
        std::optional<int32_t> answer = 5;
        probe(form()).commands()->askTaskId = [&] {
            ++asked;
            return answer;
        };
        form().DBGrid1->setFocus();
        QTest::keyClick(&form(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        QCOMPARE(form().ADOTable2->fieldByName("Id").asInteger(), 5);
        QTRY_COMPARE(readFile(QDir(FPages).filePath("ques.htm")), readFile(expectedPage(5, "ques")));
        QCOMPARE(readFile(QDir(FPages).filePath("ans.htm")), readFile(expectedPage(5, "ans")));

        answer = 99;
        probe(form()).commands()->goToTask();
        QCOMPARE(form().ADOTable2->fieldByName("Id").asInteger(), 5);
        QCOMPARE(FTold, QStringList{"There is no task with Id 99."});
        answer = std::nullopt;  // the dialog cancelled
        probe(form()).commands()->goToTask();
        QCOMPARE(FTold.size(), 1);
    }

    // Zoom and column widths are remembered in the view file, nowhere else.
    void zoomAndWidthsRemembered() {
        QCOMPARE(probe(form()).commands()->zoom(), 1.0);
        form().WB1->setFocus();
        QTest::keyClick(&form(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(&form(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(probe(form()).commands()->zoom(), 1.25);
        QTest::keyClick(&form(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(probe(form()).commands()->zoom(), 1.1);
        QCOMPARE(form().WB1->zoomFactor(), 1.1);
        QCOMPARE(form().WB2->zoomFactor(), 1.1);
        form().DBGrid1->setColumnWidth(1, 222);
        form().DBGrid2->setColumnWidth(2, 150);
        // A display reads the answers again; their widths stay.
        showTask(0);
        QTest::qWait(50);
        QCOMPARE(form().DBGrid2->columnWidth(2), 150);
        form().close();

        FOpen = openWindow();
        QCOMPARE(probe(form()).commands()->zoom(), 1.1);
        QCOMPARE(form().WB2->zoomFactor(), 1.1);
        QCOMPARE(form().DBGrid1->columnWidth(1), 222);
        QCOMPARE(form().DBGrid2->columnWidth(2), 150);
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        QTest::keyClick(&form(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(probe(form()).commands()->zoom(), 1.0);
        const QByteArray remembered = readFile(FDir.filePath("view.ini"));
        QVERIFY(!remembered.contains(demoPrefix().toLatin1()));
    }

    void savePages() {
        const QTemporaryDir target;
        probe(form()).commands()->askFolder = [&] { return target.path(); };
        probe(form()).commands()->savePages();
        QCOMPARE(FTold, QStringList{"No task is shown yet: select one first."});
        FTold.clear();

        showTask(0);
        QTest::keyClick(&form(), Qt::Key_S, Qt::ControlModifier);
        const QString question = target.filePath("task-1-question.htm");
        const QString answers = target.filePath("task-1-answers.htm");
        QCOMPARE(readFile(question), readFile(expectedPage(1, "ques")));
        QCOMPARE(readFile(answers), readFile(expectedPage(1, "ans")));
        QCOMPARE(QFile::permissions(question) & 0x0077, QFileDevice::Permissions());

        // Existing files are replaced only when the user agrees.
        QFile::resize(question, 3);
        QStringList asked;
        bool agree = false;
        probe(form()).commands()->confirmReplace = [&](const QStringList& existing) {
            asked = existing;
            return agree;
        };
        QVERIFY(!probe(form()).commands()->savePagesTo(target.path()));
        QCOMPARE(asked, (QStringList{"task-1-question.htm", "task-1-answers.htm"}));
        QCOMPARE(QFileInfo(question).size(), 3);
        agree = true;
        QVERIFY(probe(form()).commands()->savePagesTo(target.path()));
        QCOMPARE(readFile(question), readFile(expectedPage(1, "ques")));

        // An unwritable folder: an error naming it, nothing left behind.
        QVERIFY(!probe(form()).commands()->savePagesTo(target.filePath("missing")));
        QVERIFY2(FTold.last().contains(target.filePath("missing")), qPrintable(FTold.last()));
    }

    void printToPdf() {
        showTask(0);
        const QTemporaryDir target;
        const QString pdf = target.filePath("task.pdf");
        QSignalSpy printed(probe(form()).commands(), &ViewerCommands::printed);
        probe(form()).commands()->printToPdf(pdf);
        QVERIFY(printed.wait(30000) || !printed.isEmpty());
        QVERIFY2(printed.at(0).at(0).toBool(), qPrintable(printed.at(0).at(1).toString()));
        const QByteArray bytes = readFile(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.size() > 2000);
        // The joined page is gone again.
        QVERIFY(!QFile::exists(QDir(FPages).filePath("print.htm")));

        // Ctrl+P with a printer set to write a PDF file.
        const QString viaDialog = target.filePath("dialog.pdf");
        probe(form()).commands()->askPrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(viaDialog);
            return true;
        };
        printed.clear();
        QTest::keyClick(&form(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(printed.wait(30000) || !printed.isEmpty());
        QVERIFY(readFile(viaDialog).startsWith("%PDF"));
    }

    // The panes' menu has only entries that work.
    void paneMenu() {
        showTask(0);
        QCOMPARE(form().WB1->contextMenuPolicy(), Qt::CustomContextMenu);
        QMenu* menu = probe(form()).commands()->paneMenu(form().WB1);
        QStringList entries;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) entries << action->text();
        QCOMPARE(entries, (QStringList{"Copy", "Select all", "Find in pages...", "Zoom in", "Zoom out", "Actual size",
                                       "Print...", "Save pages...", "Edit question page", "Edit answer page"}));
        QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
        QVERIFY(!menu->actions().first()->isEnabled());  // nothing selected to copy
        delete menu;

        probe(form()).commands()->paneMenu(form().WB2)->actions().at(4)->trigger();  // Zoom in
        QCOMPARE(probe(form()).commands()->zoom(), 1.1);
    }
};

QEL_VIEWER_TEST_MAIN(CommandsTest)
#include "tst_commands.moc"
