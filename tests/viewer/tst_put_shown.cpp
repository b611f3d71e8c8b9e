// A task and its answers put with the page writer are shown by the window:
// the page files hold the pages put, and the pane shows the question.

#include "pagewrite/PutPage.h"
#include "tests/support/DataTestSupport.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/grids/Navigator.h"
#include "viewer/panes/BrowserPane.h"

#include <QFile>
#include <QToolButton>

using namespace qel;
using namespace qel::viewer;

using namespace qel::data;

using namespace qeltest;

namespace {}  // namespace

// Puts a task and two answers into a copy of the sample database with putPage, then opens a TForm1
// on that same file and moves to the new task. The result is checked at two points: the bytes of
// the page files after a Refresh, and the text the web view renders from them.
class PutShownTest : public QObject {
    Q_OBJECT

private slots:
    void putTaskIsShown() {
        QTemporaryDir dir;
        const QString file = copySample(dir);
        const std::string prefix = demoPrefix().toStdString();
        // The UTF-8 bytes outside ASCII make the later byte comparison fail if the page is
        // re-encoded on its way.
        const QByteArray question = "<html><body><h1>Put by the page writer</h1>\xc3\xa9t\xc3\xa9</body></html>";
        const QByteArray answers[] = {"<p>first answer</p>", "<p>second, 9 bytes+</p>"};
        {
            // The inner block ends the life of db before the form opens the file.
            auto db = openDatabase(file);
            qel::PutRequest task;
            task.id = -7;
            task.page = question;
            task.fields = {{"Caption", "A new task"}};
            qel::putPage(*db, prefix, task);
            // Gives Ids 9000 and 9001, both tied to the task by taskOf; ans.htm is expected to
            // join their pages in this order.
            for (int i = 0; i < 2; ++i) {
                qel::PutRequest answer;
                answer.table = qel::PageTable::Answers;
                answer.id = 9000 + i;
                answer.taskOf = -7;
                answer.page = answers[i];
                qel::putPage(*db, prefix, answer);
            }
        }

        const QString pages = dir.filePath("pages");
        QDir().mkpath(pages);
        TForm1 form(FormSettings{file, QString(), demoPrefix(), pages, QString(), QString()});
        QStringList errors;
        form.setErrorReporter([&errors](const QString& message) { errors << message; });
        QCoreApplication::processEvents();
        // The new task is the first row: its Id is the table's smallest.
        form.ADOTable2->moveTo(0);
        QCOMPARE(form.ADOTable2->fieldByName("Id").asInteger(), -7);
        // Set up before the click, so a load that finishes early is still recorded.
        QSignalSpy loaded(form.WB1, &QWebEngineView::loadFinished);
        form.DBNavigator2->button(NavigateButton::Refresh)->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(readFile(QDir(pages).filePath("ques.htm")), question);
        QCOMPARE(readFile(QDir(pages).filePath("ans.htm")), answers[0] + answers[1]);

        // wait() only sees signals emitted after it starts, hence the second check for a load
        // already recorded.
        QVERIFY(loaded.wait(20000) || !loaded.isEmpty());
        QString shown;
        // The script's answer arrives later through the event loop, which the next check keeps
        // running until the text is filled in.
        form.WB1->page()->runJavaScript(QStringLiteral("document.body.innerText"),
                                        [&](const QVariant& text) { shown = text.toString(); });
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QVERIFY2(shown.contains("Put by the page writer"), qPrintable(shown));
    }
};

QEL_VIEWER_TEST_MAIN(PutShownTest)
#include "data/engines/DatabaseOpener.h"
#include "tst_put_shown.moc"
