// The window for a screen reader and in the user's language: every control
// named through Qt's accessibility interfaces, the navigator's buttons by
// their menu commands, the menus and the grids' names in the locale's language
// (run twice by CTest: English, and LANG=ru_RU.UTF-8 with QEL_EXPECT_LANGUAGE=ru),
// the page files byte for byte whatever the language, F1's guide at the
// section for the focus, Preferences.

#include "tests/support/window/TForm1Probe.h"
#include "tests/support/window/WindowTestBase.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/chrome/MainMenu.h"
#include "viewer/chrome/PreferencesDialog.h"
#include "viewer/chrome/UserGuide.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/dataset/Table.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/grids/Navigator.h"
#include "viewer/grids/NavigatorKeys.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/startup/Translations.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

using namespace qel::viewer;

using namespace qeltest;

namespace {

bool russian() {
    return qEnvironmentVariable("QEL_EXPECT_LANGUAGE") == QLatin1String("ru");
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

}  // namespace

class AccessibilityTest : public WindowTestBase {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The same call Project1 makes, so that a missing catalogue fails here.
        QCOMPARE(installTranslations(), russian());
        if (russian()) QCOMPARE(QLocale::system().language(), QLocale::Russian);
    }

    void init() {
        FFile = copySample(FDir);
        FOpen = openForm(FFile, FDir.path());
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void cleanup() {
        QVERIFY2(FOpen->errors.isEmpty(), qPrintable(FOpen->errors.join('\n')));
        FOpen.reset();
    }

    // Every control a user can reach or click says what it is: the window's,
    // and those of the find bar, the search panel and the page editor opened.
    void everyControlHasAName() {
        QTest::keyClick(form().DBGrid1, Qt::Key_Down);
        QTRY_VERIFY(!form().WB1->shownFile().isEmpty());
        QTest::keyClick(&form(), Qt::Key_F, Qt::ControlModifier);
        probe(form()).findInTasks()->trigger();
        probe(form()).editing()->editQuestionAction()->trigger();
        QStringList unnamed;
        QList<QWidget*> widgets;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) widgets << top->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            if (!widget->isVisible()) continue;
            const bool reachable = widget->focusPolicy() != Qt::NoFocus || qobject_cast<QToolButton*>(widget);
            // The browser engine's own widget inside a pane answers for the pane.
            if (!reachable || qobject_cast<BrowserPane*>(widget->parentWidget())) continue;
            if (accessibleName(widget).trimmed().isEmpty())
                unnamed << QStringLiteral("%1 (%2 in %3)")
                               .arg(widget->objectName(), widget->metaObject()->className(),
                                    widget->parentWidget() ? widget->parentWidget()->objectName() : QString());
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    void theGridsAndPanesNames() {
        const QStringList expected = russian() ? QStringList{"Задачи", "Ответы", "Страница вопроса", "Страница ответов"}
                                               : QStringList{"Tasks", "Answers", "Question page", "Answers page"};
        const QList<QWidget*> controls{form().DBGrid1, form().DBGrid2, form().WB1, form().WB2};
        for (int i = 0; i < controls.size(); ++i) QCOMPARE(accessibleName(controls[i]), expected[i]);
    }

    void theMenuTitles() {
        const QStringList expected = russian() ? QStringList{"Файл", "Правка", "Вид", "Переход", "Справка"}
                                               : QStringList{"File", "Edit", "View", "Go", "Help"};
        QStringList titles;
        for (QAction* action : probe(form()).menu()->actions()) titles << action->text().remove(QLatin1Char('&'));
        QCOMPARE(titles, expected);
    }

    // A button and its menu entry are one command with one word; none says "record".
    void navigatorButtonsNamedAsTheirCommands() {
        const QList<QAction*> actions = probe(form()).navigatorActions();
        QCOMPARE(actions.size(), Navigator::ButtonCount);
        for (int i = 0; i < Navigator::ButtonCount; ++i) {
            QToolButton* button = form().DBNavigator2->button(NavigateButton(i));
            QString command = actions[i]->text();
            if (command.endsWith(QStringLiteral("..."))) command.chop(3);
            QCOMPARE(accessibleName(button), command);
            QCOMPARE(button->toolTip(), command);
            QVERIFY2(!button->toolTip().contains(QStringLiteral("record"), Qt::CaseInsensitive),
                     qPrintable(button->toolTip()));
        }
        QVERIFY(form().DBNavigator2->button(NavigateButton::Edit)->text() != QString::fromUtf8("\u25B2"));
    }

    // The grid with the focus shows its selection in full colour, the other faded.
    void selectionShowsTheFocus() {
        const auto mark = [](QWidget* grid) { return grid->palette().color(QPalette::Active, QPalette::Highlight); };
        form().DBGrid1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form().DBGrid1);
        const QColor full = mark(form().DBGrid1);
        QVERIFY(mark(form().DBGrid2) != full);
        form().DBGrid2->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form().DBGrid2);
        QCOMPARE(mark(form().DBGrid2), full);
        QVERIFY(mark(form().DBGrid1) != full);
    }

    // A blank pane takes the window's (dark) colours; a bank page is on white.
    void blankPaneFollowsThePalette() {
        QVERIFY(form().WB1->shownFile().isEmpty());
        QPalette dark = form().WB1->palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        form().WB1->setPalette(dark);
        QCOMPARE(form().WB1->page()->backgroundColor(), QColor(30, 30, 30));
        QTest::keyClick(form().DBGrid1, Qt::Key_Down);
        QTRY_VERIFY(!form().WB1->shownFile().isEmpty());
        QCOMPARE(form().WB1->page()->backgroundColor(), QColor(Qt::white));
    }

    // The page files are the bank's bytes, whatever the window's language.
    void pageFilesByteExact() {
        // The pages are written when a key is released in the tasks grid.
        QTest::keyClick(form().DBGrid1, Qt::Key_Down);
        QTRY_VERIFY(QFile::exists(FDir.filePath("ans.htm")));
        const int id = form().ADOTable2->fieldByName("Id").asInteger();
        QCOMPARE(contents(FDir.filePath("ques.htm")), contents(expectedPage(id, "ques")));
        QCOMPARE(contents(FDir.filePath("ans.htm")), contents(expectedPage(id, "ans")));
    }

    // Ctrl+Comma opens it; the language chosen is kept for the next start, the
    // answers' view follows at once, and Cancel changes nothing.
    void preferences() {
        ViewMemory memory(FDir.filePath("view.ini"));
        QAction* answers = probe(form()).menu()->viewMenu()->actions().value(0);
        for (QAction* action : probe(form()).menu()->viewMenu()->actions())
            if (action->isCheckable()) answers = action;
        QVERIFY(answers && answers->isCheckable());
        const bool before = answers->isChecked();
        {
            PreferencesDialog dialog(memory, answers, &form());
            dialog.languageBox()->setCurrentIndex(dialog.languageBox()->findData(QStringLiteral("ru")));
            dialog.answersBox()->setChecked(!before);
            dialog.reject();
        }
        QCOMPARE(memory.language(), QString());
        QCOMPARE(answers->isChecked(), before);
        {
            PreferencesDialog dialog(memory, answers, &form());
            QCOMPARE(dialog.languageBox()->currentData().toString(), QString());
            dialog.languageBox()->setCurrentIndex(dialog.languageBox()->findData(QStringLiteral("ru")));
            dialog.answersBox()->setChecked(!before);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
        QCOMPARE(ViewMemory(FDir.filePath("view.ini")).language(), QStringLiteral("ru"));
        QCOMPARE(answers->isChecked(), !before);
        QCOMPARE(probe(form()).menu()->preferencesAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QVERIFY(probe(form()).menu()->editMenu()->actions().contains(probe(form()).menu()->preferencesAction()));
    }

    void helpAtTheSectionForTheFocus() {
        form().WB1->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() != form().DBGrid1; }));
        probe(form()).menu()->guideAction()->trigger();
        UserGuide* guide = probe(form()).menu()->userGuide();
        QVERIFY(guide && guide->isVisible());
        QTextBrowser* text = guide->browser();
        QVERIFY(text->toPlainText().contains(QStringLiteral("Keys and commands")));
        QCOMPARE(text->textCursor().block().text(), QStringLiteral("The panes"));
        guide->showSection(QStringLiteral("keys-and-commands"));
        QCOMPARE(text->textCursor().block().text(), QStringLiteral("Keys and commands"));
        QVERIFY(!accessibleName(text).isEmpty());
        guide->close();
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
