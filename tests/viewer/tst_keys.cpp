// Keys and focus: every navigator command from the keyboard, and the keys back
// in the tasks grid after a bar or dialog closes.

#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/grids/NavigatorKeys.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace qel::viewer;

using namespace qeltest;
using qel::data::Table;

// The macro specialises a Qt template, so it must stay at global scope, outside any namespace or
// class.
Q_DECLARE_METATYPE(Table::State)

class KeysTest : public WindowTestBase {
    Q_OBJECT

private:
    // Read from the table and not from the grid, so a key counts only when it moved the table's
    // own cursor.
    int currentTaskId() { return form().ADOTable2->fieldByName("Id").asInteger(); }
    // Sends the key to the widget that has the focus, as a real keyboard would. Only the first
    // combination of the sequence is used, so it must not be empty, and some widget must have the
    // focus.
    void press(QKeySequence keys) {
        const QKeyCombination combination = keys[0];
        QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
    }

private slots:
    void init() { openSampleWindow(); }

    void cleanup() {
        // Any error reported during a test fails it here, even when its own checks passed. The
        // list belongs to FOpen, so it is read before the reset.
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        FOpen.reset();
    }

    void everyNavigatorCommandHasAKey() {
        QCOMPARE(navigatorKeys().size(), Navigator::ButtonCount);
        QCOMPARE(probe(form()).navigatorActions().size(), Navigator::ButtonCount);
        // Shortcuts seen so far: a second action with the same key fails, as Qt would treat that
        // key as ambiguous and trigger neither.
        QSet<QString> seen;
        for (QAction* action : probe(form()).navigatorActions()) {
            QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->text()));
            QVERIFY2(!seen.contains(action->shortcut().toString()), qPrintable(action->text()));
            seen << action->shortcut().toString();
        }
    }

    // Found by looking: each navigator command in a menu with its key, all in Help > Keys.
    void everyCommandInTheMenu() {
        // Only the direct entries of the four menus are gathered, and they are compared by
        // pointer: a menu must hold the navigator's own action, not another one with the same
        // text.
        QList<QAction*> inMenus;
        for (QMenu* menu : {probe(form()).menu()->fileMenu(), probe(form()).menu()->editMenu(),
                            probe(form()).menu()->viewMenu(), probe(form()).menu()->goMenu()})
            inMenus << menu->actions();
        const QString keys = probe(form()).menu()->keysText();
        for (QAction* action : probe(form()).navigatorActions()) {
            QVERIFY2(inMenus.contains(action), qPrintable(action->text()));
            QVERIFY2(keys.contains(action->shortcut().toString(QKeySequence::NativeText)), qPrintable(keys));
        }
        // These keys are not taken from the navigator's actions, so they are looked up by their
        // text.
        for (const char* key : {"Ctrl+O", "Ctrl+Q", "Ctrl+F", "Ctrl+G", "Ctrl+S", "Ctrl+P"})
            QVERIFY2(keys.contains(key), key);
        // The page editor's actions go in the Edit menu, after the task's commands.
        QAction* editPage = probe(form()).editing()->editQuestionAction();
        const QList<QAction*> edit = probe(form()).menu()->editMenu()->actions();
        // indexOf() gives -1 for an action that is not in the menu, so a missing page action fails
        // here too.
        QVERIFY(edit.indexOf(editPage) >
                edit.indexOf(probe(form()).navigatorActions().at(int(NavigateButton::Cancel))));
        // Ctrl+Q closes the window.
        QTest::keyClick(&form(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!form().isVisible());
    }

    // Rows count from 0 and Ids from 1: startRow 3 is the task with Id 4, so one step back gives 3
    // and one step on gives 5. Ctrl+End starts from row 0, as it would prove little from a row
    // near the end.
    void moves_data() {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("expectedId");
        QTest::newRow("Ctrl+Home") << 3 << QKeySequence(Qt::CTRL | Qt::Key_Home) << 1;
        QTest::newRow("Ctrl+PgUp") << 3 << QKeySequence(Qt::CTRL | Qt::Key_PageUp) << 3;
        QTest::newRow("Ctrl+PgDn") << 3 << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << 5;
        QTest::newRow("Ctrl+End") << 0 << QKeySequence(Qt::CTRL | Qt::Key_End) << 6;
    }

    // Moved and shown, as by the navigator's buttons.
    void moves() {
        QFETCH(int, startRow);
        QFETCH(QKeySequence, keys);
        QFETCH(int, expectedId);
        form().ADOTable2->moveTo(startRow);
        // The start row's own updates have to be over before the key is pressed, so that what
        // follows comes from the key alone.
        settle();
        QSignalSpy clicked(form().DBNavigator2, &Navigator::clicked);
        press(keys);
        QCOMPARE(currentTaskId(), expectedId);
        // Exactly one clicked signal shows that the key takes the same path as the button, and
        // takes it once.
        QCOMPARE(clicked.count(), 1);
        // The page may be written some time after the move, so the comparison is repeated until it
        // holds or times out.
        QTRY_COMPARE(readFile(FDir.filePath("ques.htm")), readFile(expectedPage(expectedId, "ques")));
    }

    // Insert, Esc; Ctrl+F2, typing, Ctrl+Enter; F5 from a pane.
    void editing() {
        press(QKeySequence(Qt::Key_Insert));
        QCOMPARE(form().ADOTable2->state(), Table::State::Insert);
        press(QKeySequence(Qt::Key_Escape));
        QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
        // Still six rows: the row begun by Insert must not stay behind after Esc.
        QCOMPARE(form().DataSource1->rowCount(), 6);

        form().ADOTable2->moveTo(2);
        settle();
        press(QKeySequence(Qt::CTRL | Qt::Key_F2));
        QCOMPARE(form().ADOTable2->state(), Table::State::Edit);
        // Typed into a cell editor left open: Ctrl+Enter posts it.
        DataGrid* grid = form().DBGrid1;
        // Row 2 is the task with Id 3 and column 1 its Caption, the pair that the query below
        // reads back.
        grid->setCurrentIndex(grid->model()->index(2, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        // An item view creates its cell editors as children of the viewport, so the open one is
        // found there.
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Without the selection the typed text would be added to the old caption instead of
        // replacing it.
        editor->selectAll();
        QTest::keyClicks(editor, "posted by key");
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
        // Asks the database file itself, since the table could show the new caption without having
        // saved it.
        QCOMPARE(query(FFile, "SELECT Caption FROM t_Tasks WHERE Id = 3").value(0).toString(),
                 QString("posted by key"));

        // Esc in an open editor drops the typing and the edit.
        grid->setCurrentIndex(grid->model()->index(2, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, " and lost");
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        QCOMPARE(form().ADOTable2->state(), Table::State::Browse);
        QCOMPARE(form().ADOTable2->fieldByName("Caption").value().toString(), QString("posted by key"));

        // The row is added behind the window's back, so only a fresh read by F5 can bring the
        // count from 6 to 7.
        execute(FFile, "INSERT INTO t_Tasks (Id, Caption) VALUES (7, 'added meanwhile')");
        form().WB1->setFocus();
        QTest::keyClick(&form(), Qt::Key_F5);
        QCOMPARE(form().DataSource1->rowCount(), 7);
    }

    void deleteAsks() {
        int asked = 0;
        // Stands in for the question to the user: it counts the calls and answers Cancel, so no
        // task is deleted and the same window can be asked again.
        probe(form()).bank().askTaskDeletion = [&] {
            ++asked;
            return TaskDeletionChoice::Cancel;
        };
        press(QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QCOMPARE(asked, 1);
        // From a pane too; not from a text field, where the key deletes a word.
        form().WB2->setFocus();
        // A widget with a focus proxy hands its focus on, so the key goes to the proxy when there
        // is one.
        QTest::keyClick(form().WB2->focusProxy() ? form().WB2->focusProxy() : form().WB2, Qt::Key_Delete,
                        Qt::ControlModifier);
        QCOMPARE(asked, 2);
        QTest::keyClick(&form(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit* field = probe(form()).findBar()->field();
        field->setText("two words");
        // With the cursor at 0, Ctrl+Delete removes the first word and the space after it, which
        // leaves "words". The count staying at 2 shows that the key did not reach the task
        // command.
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(asked, 2);
        QCOMPARE(field->text(), QString("words"));
    }

    // A click on any navigator button, wherever the focus was, leaves the keys
    // working: Ctrl+End then reaches the last task.
    void keysAfterEachButton() {
        for (int i = 0; i < Navigator::ButtonCount; ++i) {
            // The cast relies on the enumerators running from 0 to ButtonCount - 1 without gaps.
            const auto which = NavigateButton(i);
            if (which == NavigateButton::Delete) continue;  // asks; its key is checked above
            // A middle row leaves room to move both ways, so the buttons for moving are not
            // disabled at an end of the table.
            form().ADOTable2->moveTo(2);
            settle();
            form().WB1->setFocus();
            QToolButton* button = form().DBNavigator2->button(which);
            // Some buttons, such as Post, have work only while a row is being edited, so a
            // disabled one gets an edit started for it.
            if (!button->isEnabled()) form().ADOTable2->edit();
            QVERIFY2(button->isEnabled(), qPrintable(button->toolTip()));
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            // Ends the insert or edit that the button may have left open, so that the keys below
            // start from plain browsing.
            form().ADOTable2->cancel();
            // The key goes wherever the click left the focus: a button that kept it, or gave it to
            // a pane, would fail here. Ctrl+End must reach Id 6, and Up then Id 5.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
            QVERIFY2(currentTaskId() == 6, qPrintable(button->toolTip()));
            settle();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QVERIFY2(currentTaskId() == 5, qPrintable(button->toolTip() + QString(" %1 ").arg(currentTaskId()) +
                                                      QApplication::focusWidget()->metaObject()->className()));
        }
    }

    // After the find bar or the go-to dialog closes, the arrow keys move the tasks again.
    void keysBackInTheGrid() {
        QTest::keyClick(&form(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), probe(form()).findBar()->field());
        QTest::keyClick(probe(form()).findBar()->field(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form().DBGrid1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The window opens on the task with Id 1, so one Down gives 2, and the one after the go-to
        // dialog gives 3.
        QCOMPARE(currentTaskId(), 2);

        // An empty answer is a dialog closed without a choice: the task stays the same and no real
        // dialog blocks the test.
        probe(form()).commands()->askTaskId = [] { return std::optional<int32_t>(); };
        // The focus is taken out of the grid first, so the check below shows that it was brought
        // back and had not merely stayed there.
        form().WB1->setFocus();
        QTest::keyClick(&form(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form().DBGrid1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(currentTaskId(), 3);
    }
};

QEL_VIEWER_TEST_MAIN(KeysTest)
#include "tst_keys.moc"
