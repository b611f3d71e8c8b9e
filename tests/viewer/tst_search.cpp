// The search panel (Ctrl+Shift+F): what it finds, in table order, the options,
// Stop (at once), the results bounded and counted, a place not searched to its
// end reported, and a result showing its task with the match looked for in
// the panes.

#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/grids/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace qel::viewer;

using namespace qeltest;

class SearchTest : public WindowTestBase {
    Q_OBJECT

private:
    SearchPanel& panel() { return *probe(form()).search(); }
    int currentTaskId() { return form().ADOTable2->fieldByName("Id").asInteger(); }

    void openWindow(const QString& file) {
        FOpen = openForm(file, FDir.path());
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        form().DBGrid1->setFocus();
    }

    // Searches as set and waits for the end; each result as "task|where|snippet".
    QStringList searchFor(const QString& text) {
        QSignalSpy ended(&panel(), &SearchPanel::searchEnded);
        panel().field()->setText(text);
        QTest::keyClick(panel().field(), Qt::Key_Return);
        if (!ended.wait(20000)) return {QStringLiteral("no end")};
        QStringList results;
        QTreeWidget* list = panel().results();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            results << item->text(0) + '|' + item->text(2) + '|' + item->text(3);
        }
        return results;
    }

    void setOptions(bool matchCase, bool wholeWord, bool regex, bool captions, bool questions, bool answers) {
        panel().caseOption()->setChecked(matchCase);
        panel().wholeWordOption()->setChecked(wholeWord);
        panel().regexOption()->setChecked(regex);
        panel().inCaptions()->setChecked(captions);
        panel().inQuestions()->setChecked(questions);
        panel().inAnswers()->setChecked(answers);
    }

private slots:
    void init() {
        FFile = copySample(FDir);
        openWindow(FFile);
    }

    void cleanup() {
        if (FOpen) QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        FOpen.reset();
    }

    void openedByItsKeyAndMenuClosedBackToTheGrid() {
        QVERIFY(probe(form()).menu()->goMenu()->actions().contains(probe(form()).findInTasks()));
        const int width = form().width();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(panel().isVisible());
        QCOMPARE(QApplication::focusWidget(), panel().field());
        // The form's area keeps its size beside the panel, as far as the screen allows.
        const int screenWidth = form().screen()->availableGeometry().width();
        QCOMPARE(form().frameGeometry().width(),
                 std::min(form().frameGeometry().width() - form().width() + width + TForm1Probe::SearchPanelWidth,
                          std::max(screenWidth, width)));
        QTest::keyClick(panel().field(), Qt::Key_Escape);
        QVERIFY(!panel().isVisible());
        QCOMPARE(form().width(), width);
        QCOMPARE(QApplication::focusWidget(), form().DBGrid1);
    }

    void findsInTableOrderWithTheOptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("options");  // case, whole word, regex, captions, questions, answers
        QTest::addColumn<QStringList>("expected");
        const QList<bool> captionsOnly{false, false, false, true, false, false};
        // Snippets as qel search shows them: some context on either side.
        QTest::newRow("case ignored") << "prim" << captionsOnly
                                      << QStringList{"3|caption|Is 91 a prime number? (question text is in...",
                                                     "5|caption|Prime numbers in a table"};
        QTest::newRow("case kept") << "Prim" << QList<bool>{true, false, false, true, false, false}
                                   << QStringList{"5|caption|Prime numbers in a table"};
        QTest::newRow("whole word") << "prim" << QList<bool>{false, true, false, true, false, false} << QStringList{};
        QTest::newRow("whole word found") << "prime" << QList<bool>{false, true, false, true, false, false}
                                          << QStringList{"3|caption|Is 91 a prime number? (question text is in ...",
                                                         "5|caption|Prime numbers in a table"};
        // Questions' rows before answers' rows, as qel search.
        QTest::newRow("regex, answers' captions after tasks'")
            << "9[0-9]" << QList<bool>{false, false, true, true, false, false}
            << QStringList{"3|caption|Is 91 a prime number? (question tex...", "3|answer 108 caption|No, 91 = 7 * 13"};
        // The page deciphered and its text searched (tags removed, references decoded).
        QTest::newRow("answers' pages") << "ohm" << QList<bool>{false, false, false, false, false, true}
                                        << QStringList{"1|answer 101|By Ohm's law, I = U / R: U = 24 V R ..."};
    }

    void findsInTableOrderWithTheOptions() {
        QFETCH(QString, text);
        QFETCH(QList<bool>, options);
        QFETCH(QStringList, expected);
        probe(form()).findInTasks()->trigger();
        setOptions(options[0], options[1], options[2], options[3], options[4], options[5]);
        QCOMPARE(searchFor(text), expected);
        QCOMPARE(panel().status(),
                 expected.isEmpty()
                     ? QStringLiteral("No results")
                     : QStringLiteral("%1 result%2").arg(expected.size()).arg(expected.size() == 1 ? "" : "s"));
    }

    void theMatchIsMarkedInTheSnippet() {
        probe(form()).findInTasks()->trigger();
        setOptions(false, false, false, false, false, true);
        QCOMPARE(searchFor("OHM").size(), 1);
        const SearchHit& hit = panel().hitOf(panel().results()->topLevelItem(0));
        QCOMPARE(hit.before, QString("By "));
        QCOMPARE(hit.match, QString("Ohm"));
        QCOMPARE(hit.matched, QString("Ohm"));
    }

    void aResultShowsItsTaskAndFindsTheMatch() {
        probe(form()).findInTasks()->trigger();
        setOptions(false, false, false, true, true, true);
        const QStringList results = searchFor("prime");
        QVERIFY2(results.size() >= 2, qPrintable(results.join('\n')));
        QTreeWidget* list = panel().results();
        QTreeWidgetItem* task5 = nullptr;
        for (int i = 0; i < list->topLevelItemCount() && !task5; ++i)
            if (list->topLevelItem(i)->text(0) == "5") task5 = list->topLevelItem(i);
        QVERIFY(task5);
        QVERIFY(currentTaskId() != 5);
        list->setFocus();
        list->setCurrentItem(task5);
        QTest::keyClick(list, Qt::Key_Return);
        settle();
        QCOMPARE(currentTaskId(), 5);
        QVERIFY(probe(form()).findBar()->isVisible());
        QCOMPARE(probe(form()).findBar()->field()->text().toLower(), QString("prime"));

        // A click on a result of another task shows it too.
        QTreeWidgetItem* task3 = list->topLevelItem(0);
        QCOMPARE(task3->text(0), QString("3"));
        const QRect place = list->visualItemRect(task3);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        settle();
        QCOMPARE(currentTaskId(), 3);
    }

    void stopEndsTheSearchAndAnotherRuns() {
        // A bank large enough that the search is still going when stopped.
        cleanup();
        execute(FFile, "CREATE TABLE many AS SELECT TaskID, Caption, HtmlContCmpr, IsRight FROM t_Answers");
        for (int i = 0; i < 14; ++i) execute(FFile, "INSERT INTO many SELECT * FROM many");
        execute(FFile, "INSERT INTO t_Answers (TaskID, Caption, HtmlContCmpr, IsRight) SELECT * FROM many");
        execute(FFile, "DROP TABLE many");
        openWindow(FFile);
        probe(form()).findInTasks()->trigger();
        setOptions(false, false, false, true, false, false);
        QSignalSpy ended(&panel(), &SearchPanel::searchEnded);
        panel().field()->setText("Row");
        QTest::keyClick(panel().field(), Qt::Key_Return);
        QVERIFY(panel().searching());
        QVERIFY(panel().stopButton()->isEnabled());
        QTest::mouseClick(panel().stopButton(), Qt::LeftButton);
        // Over at once: the window never waits for the search's thread.
        QCOMPARE(ended.count(), 1);
        QVERIFY(!panel().searching());
        QVERIFY(!panel().stopButton()->isEnabled());
        QVERIFY2(panel().status().startsWith("Stopped: "), qPrintable(panel().status()));
        const int stoppedAt = panel().results()->topLevelItemCount();
        // Nothing of the stopped search arrives later.
        QTest::qWait(300);
        QCOMPARE(panel().results()->topLevelItemCount(), stoppedAt);
        QCOMPARE(ended.count(), 1);

        // Run to its end: every answer captioned "Row 3" or "Row 2", 2^14 times
        // over; the first ones kept, all of them counted.
        const QStringList kept = searchFor("Row");
        QCOMPARE(kept.size(), SearchPanel::ResultLimit);
        QCOMPARE(panel().status(),
                 QStringLiteral("%1 of %2 results shown").arg(SearchPanel::ResultLimit).arg(2 + 2 * (1 << 14)));
        QVERIFY(stoppedAt < kept.size());
        QCOMPARE(panel().progress()->value(), panel().progress()->maximum());
        QCOMPARE(kept.first(), QString("6|answer 112 caption|Row 3"));

        // Closed, the panel lets its results go.
        panel().close();
        QCOMPARE(panel().results()->topLevelItemCount(), 0);
    }

    // A caption whose backtracking meets the matcher's limit: said in the
    // status, never a bare "No results"; the other matches kept.
    void aPlaceNotSearchedToItsEndIsReported() {
        cleanup();
        execute(FFile, "UPDATE t_Tasks SET Caption = 'x' || replace(hex(zeroblob(15000)), '0', 'a') WHERE Id = 4");
        execute(FFile, "UPDATE t_Tasks SET Caption = 'xa' WHERE Id = 5");
        openWindow(FFile);
        probe(form()).findInTasks()->trigger();
        setOptions(false, false, true, true, false, false);
        QCOMPARE(searchFor("x(a|aa)+$"), QStringList{"5|caption|xa"});
        QVERIFY2(panel().status().startsWith("1 result; 1 page or caption not searched to the end"),
                 qPrintable(panel().status()));
        execute(FFile, "UPDATE t_Tasks SET Caption = 'none' WHERE Id = 5");
        QCOMPARE(searchFor("x(a|aa)+$"), QStringList{});
        QVERIFY2(panel().status().startsWith("0 results; 1 page or caption not searched to the end"),
                 qPrintable(panel().status()));
    }
};

QEL_VIEWER_TEST_MAIN(SearchTest)
#include "tst_search.moc"
