// The window under faults of its data layer. A scripted session (open, keys,
// mouse, the navigator's buttons, go to, editing, deletion, refresh, find,
// print, save, close) runs once without faults to count its data-layer calls,
// then once for every call N with call N failing: the window stays alive, shows
// one error (a read while painting: a marker in the cell instead), the next
// action works, and afterwards the window shows the right pages again. A
// lasting fault (as of a lost server) gives one error box per action, which
// Enter closes for good.

#include "data/DataError.h"
#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/FaultyDatabase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/panes/BrowserPane.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

using namespace qel::viewer;

using namespace qel::data;
using namespace qeltest;

namespace {

// Whether a widget is being painted: reads then go to a marker, not a box.
int paintDepth = 0;

class PaintWatchingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Paint) return QApplication::notify(receiver, event);
        ++paintDepth;
        const bool done = QApplication::notify(receiver, event);
        --paintDepth;
        return done;
    }
};

// One run of the window over a fresh copy of the sample.
struct Session {
    explicit Session(int failAt) {
        plan.failAt = failAt;
        plan.painting = [] { return paintDepth > 0; };
        file = copySample(dir);
        // Tasks beyond the rows the window reads at first.
        execute(file, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                     "INSERT INTO t_Tasks (Id, Caption) SELECT 1000 + i, 'filler' FROM n"));
    }

    // False when opening failed (the error is in openError).
    bool start() {
        FormSettings settings{file, QString(), demoPrefix(), dir.path(), {}, {}};
        settings.wrapDatabase = [this](std::unique_ptr<Database> database) {
            return faultyDatabase(std::move(database), plan);
        };
        try {
            open = openForm(settings);
        } catch (const DataError& e) {
            openError = e.text();
            return false;
        }
        TForm1& f = form();
        probe(f).bank().askTaskDeletion = [] { return TaskDeletionChoice::TaskAndAnswers; };
        probe(f).bank().askUnpostedEdit = [](const char*) { return UnpostedEditChoice::Post; };
        probe(f).commands()->askTaskId = [this] { return std::optional<int32_t>(goToId); };
        probe(f).commands()->tell = [this](const QString& message) { told << message; };
        f.show();
        if (!QTest::qWaitForWindowExposed(&f)) qFatal("the window was not shown");
        settle();
        return true;
    }

    TForm1& form() { return *open->form; }
    QStringList& errors() { return open->errors; }

    QString page(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QString file;
    FaultPlan plan;
    std::unique_ptr<OpenForm> open;
    QString openError;
    int goToId = 5;
    QStringList told;
};

void click(Session& s, NavigateButton button) {
    s.form().DBNavigator2->button(button)->click();
}

void clickRow(DataGrid* grid, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void key(Session& s, Qt::Key which) {
    s.form().DBGrid1->setFocus();
    QTest::keyClick(s.form().DBGrid1, which);
}

void typeIntoCurrentTask(Session& s, int column, const QString& text) {
    typeIntoGridCell(s.form().DBGrid1, std::max(s.form().ADOTable2->currentRow(), 0), column, text);
}

struct Step {
    const char* name;
    std::function<void(Session&)> act;
};

// Every step is one user action.
const std::vector<Step>& script() {
    static const std::vector<Step> steps = {
        {"down", [](Session& s) { key(s, Qt::Key_Down); }},
        {"page down", [](Session& s) { key(s, Qt::Key_PageDown); }},
        {"mouse", [](Session& s) { clickRow(s.form().DBGrid1, 2); }},
        {"first", [](Session& s) { click(s, NavigateButton::First); }},
        {"next", [](Session& s) { click(s, NavigateButton::Next); }},
        {"last", [](Session& s) { click(s, NavigateButton::Last); }},
        {"prior", [](Session& s) { click(s, NavigateButton::Prior); }},
        {"insert", [](Session& s) { click(s, NavigateButton::Insert); }},
        {"type id", [](Session& s) { typeIntoCurrentTask(s, 0, QStringLiteral("77")); }},
        {"type caption", [](Session& s) { typeIntoCurrentTask(s, 1, QStringLiteral("added")); }},
        {"post", [](Session& s) { click(s, NavigateButton::Post); }},
        {"edit", [](Session& s) { click(s, NavigateButton::Edit); }},
        {"type in edit", [](Session& s) { typeIntoCurrentTask(s, 1, QStringLiteral("edited")); }},
        {"cancel", [](Session& s) { click(s, NavigateButton::Cancel); }},
        {"type in place", [](Session& s) { typeIntoCurrentTask(s, 1, QStringLiteral("in place")); }},
        {"refresh (posts)", [](Session& s) { click(s, NavigateButton::Refresh); }},
        {"go to a task not read yet",
         [](Session& s) {
             s.goToId = 1200;
             probe(s.form()).commands()->goToTask();
         }},
        {"go to",
         [](Session& s) {
             s.goToId = 5;
             probe(s.form()).commands()->goToTask();
         }},
        {"delete with answers", [](Session& s) { click(s, NavigateButton::Delete); }},
        {"answers grid", [](Session& s) { clickRow(s.form().DBGrid2, 1); }},
        {"find",
         [](Session& s) {
             probe(s.form()).commands()->openFind();
             QTest::keyClicks(probe(s.form()).findBar()->field(), QStringLiteral("a"));
         }},
        {"print",
         [](Session& s) {
             QSignalSpy printed(probe(s.form()).commands(), &ViewerCommands::printed);
             probe(s.form()).commands()->printToPdf(s.dir.filePath(QStringLiteral("task.pdf")));
             if (!printed.wait(60000)) qFatal("printing did not end");
         }},
        {"save", [](Session& s) { probe(s.form()).commands()->savePagesTo(s.dir.path()); }},
        {"close", [](Session& s) { s.form().close(); }},
    };
    return steps;
}

}  // namespace

class WindowFaultsTest : public QObject {
    Q_OBJECT

private:
    int FCalls = 0;

    // Shows the first task and checks that the panes hold its pages.
    static void expectFirstTaskShown(Session& s, const QString& run) {
        s.form().DBGrid1->setFocus();
        QTest::keyClick(s.form().DBGrid1, Qt::Key_Home, Qt::ControlModifier);
        settle();
        QVERIFY2(s.errors().isEmpty(), qPrintable(run + ": " + s.errors().join('\n')));
        QCOMPARE(s.form().ADOTable2->fieldByName(QStringLiteral("Id")).asInteger(), 1);
        QCOMPARE(readFile(s.page("ques.htm")), readFile(expectedPage(1, QStringLiteral("ques"))));
        QCOMPARE(readFile(s.page("ans.htm")), readFile(expectedPage(1, QStringLiteral("ans"))));
    }

private slots:
    // Without faults: no error, and the calls are counted.
    void sessionWithoutFaults() {
        Session s(0);
        QVERIFY(s.start());
        for (const Step& step : script()) {
            step.act(s);
            settle();
            QVERIFY2(s.errors().isEmpty(), qPrintable(QString("%1: %2").arg(step.name, s.errors().join('\n'))));
        }
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('\n')));
        // Task 77 added and edited in place, task 5 deleted with its answers.
        QCOMPARE(query(s.file, "SELECT Caption FROM t_Tasks WHERE Id = 77").value(0).toString(), QString("in place"));
        QCOMPARE(query(s.file, "SELECT count(*) FROM t_Tasks WHERE Id = 5").value(0).toInt(), 0);
        QCOMPARE(query(s.file, "SELECT count(*) FROM t_Answers WHERE TaskID = 5").value(0).toInt(), 0);
        QVERIFY(QFile::exists(s.dir.filePath("task.pdf")));
        FCalls = s.plan.calls;
        QVERIFY(FCalls > 20);
    }

    void everyCallFailingOnce() {
        QVERIFY(FCalls > 0);
        for (int n = 1; n <= FCalls; ++n) {
            const QString run = QStringLiteral("call %1 of %2").arg(n).arg(FCalls);
            Session s(n);
            if (!s.start()) {
                // Opening failed: said so, and it opens once the fault is gone.
                QVERIFY2(!s.openError.isEmpty() && s.plan.failures == 1, qPrintable(run));
                s.plan.failAt = 0;
                QVERIFY2(s.start(), qPrintable(run + ": " + s.openError));
                expectFirstTaskShown(s, run);
                continue;
            }
            const std::vector<Step>& steps = script();
            size_t failedStep = steps.size();
            for (size_t i = 0; i < steps.size() && failedStep == steps.size(); ++i) {
                steps[i].act(s);
                settle();
                if (s.plan.failures == 0) {
                    QVERIFY2(s.errors().isEmpty(), qPrintable(run + ": " + s.errors().join('\n')));
                    continue;
                }
                failedStep = i;
                const QString where = QStringLiteral("%1, failing %2 in step \"%3\"")
                                          .arg(run, s.plan.firstFailure, QLatin1String(steps[i].name));
                QCOMPARE(s.plan.failures, 1);
                if (s.plan.firstFailureWhilePainting) {
                    // A read for painting: the cell says so (tst_data), at most
                    // one box (a batch of keys fetched for the grid).
                    QVERIFY2(s.errors().size() <= 1, qPrintable(where + ": " + s.errors().join('\n')));
                } else {
                    QVERIFY2(s.errors().size() == 1, qPrintable(where + ": " + s.errors().join('\n')));
                    QVERIFY2(s.errors().first().contains(QStringLiteral("Injected fault")), qPrintable(where));
                }
            }
            if (failedStep == steps.size()) {
                // This run made fewer calls than the first (a repaint less).
                QVERIFY2(n > FCalls - 3, qPrintable(run + ": no call failed"));
                continue;
            }
            if (failedStep + 1 == steps.size()) {
                // Closing: the window is closed all the same.
                QVERIFY(!s.form().isVisible());
                QVERIFY(!s.form().ADOTable2->isActive());
                continue;
            }
            // The window lives on: the next action works, then the first task shows right.
            QVERIFY(s.form().isVisible());
            s.errors().clear();
            steps[failedStep + 1].act(s);
            settle();
            QVERIFY2(s.errors().isEmpty(),
                     qPrintable(QStringLiteral("%1, step after \"%2\": %3")
                                    .arg(run, QLatin1String(steps[failedStep].name), s.errors().join('\n'))));
            if (s.form().isVisible()) expectFirstTaskShown(s, run);
            if (QTest::currentTestFailed()) return;
        }
    }

    // A lasting fault, as of a lost server: each action that needs the data
    // shows one box, Enter closes it for good, and once the fault is gone the
    // next action works.
    void lastingFaultOneBoxPerAction() {
        Session s(0);
        QVERIFY(s.start());
        TForm1& form = s.form();
        int boxes = 0;
        form.setErrorReporter([&](const QString& message) {
            ++boxes;
            QMessageBox::critical(&form, form.windowTitle(), message);
        });
        // Answers a box the way a user does: Enter pressed in the box, released
        // wherever the focus goes then.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QTest::keyPress(box, Qt::Key_Return);
            QTimer::singleShot(0, [] {
                if (QWidget* focus = QApplication::focusWidget()) QTest::keyRelease(focus, Qt::Key_Return);
            });
        });
        answer.start();

        s.plan.failAt = s.plan.calls + 1;
        s.plan.lasting = true;
        for (int press = 1; press <= 3; ++press) {
            key(s, Qt::Key_Down);
            QTest::qWait(300);
            QCOMPARE(boxes, press);
            QVERIFY(!QApplication::activeModalWidget());
        }
        s.plan.failAt = 0;
        key(s, Qt::Key_Down);
        QTest::qWait(300);
        QCOMPARE(boxes, 3);
        QCOMPARE(form.ADOTable2->fieldByName(QStringLiteral("Id")).asInteger(), 5);
        QCOMPARE(readFile(s.page("ques.htm")), readFile(expectedPage(5, QStringLiteral("ques"))));
        QCOMPARE(readFile(s.page("ans.htm")), readFile(expectedPage(5, QStringLiteral("ans"))));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PaintWatchingApplication application(argc, argv);
    WindowFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_faults.moc"
