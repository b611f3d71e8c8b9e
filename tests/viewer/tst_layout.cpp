// The layout that grows: the form's geometry at the form's size, grids and
// panes sharing a larger window, the splitters, and the window's place, size,
// splitters and maximised state remembered in the view file.

#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/grids/Navigator.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QWindow>

using namespace qel::viewer;

using namespace qeltest;

class LayoutTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FFile;

    std::unique_ptr<OpenForm> open(bool remember = true) {
        FormSettings settings{FFile, QString(), demoPrefix(), FDir.path()};
        if (remember) settings.viewMemoryFile = FDir.filePath("view.ini");
        return openForm(settings);
    }

private slots:
    void init() { FFile = copySample(FDir); }

    void cleanup() { QFile::remove(FDir.filePath("view.ini")); }

    // The band above the grids names the bank; its whole location in the tool tip.
    void bankNamed() {
        auto opened = open();
        TForm1& form = *opened->form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* name = form.findChild<QLabel*>("BankName");
        QVERIFY(name);
        QVERIFY(name->isVisible());
        QCOMPARE(name->text(), QString("Bank: sample.sqlite"));
        QVERIFY(name->toolTip().contains(FFile));
        QVERIFY(name->geometry().bottom() < form.DBGrid1->mapTo(name->parentWidget(), QPoint(0, 0)).y());
        QCOMPARE(form.windowTitle(), QString("Form1"));
    }

    // Shown at the form's size: every control where the form puts it.
    void formSize() {
        auto opened = open();
        TForm1& form = *opened->form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The outer size is the form's; a thin frame leaves more room around the controls.
        QCOMPARE(probe(form).clientArea()->size(), probe(form).layout()->baseSize());
        QCOMPARE(geometryOnArea(form, form.DBGrid1), QRect(0, 24, 361, 153));
        QCOMPARE(geometryOnArea(form, form.DBGrid2), QRect(368, 24, 481, 153));
        QCOMPARE(geometryOnArea(form, form.WB1), QRect(0, 184, 361, 353));
        QCOMPARE(geometryOnArea(form, form.WB2), QRect(368, 184, 476, 353));
        QCOMPARE(geometryOnArea(form, form.DBNavigator2), QRect(248, 552, 240, 25));
        QCOMPARE(geometryOnArea(form, probe(form).findBar()), QRect(496, 548, 353, 32));
    }

    // Larger: grids and panes larger, the panes taking most of the height; the
    // navigator follows the bottom; the splitters move the two halves together.
    void larger() {
        auto opened = open();
        TForm1& form = *opened->form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize extra(300, 200);
        const QSize before = probe(form).clientArea()->size();
        form.resize(form.size() + extra);
        QTRY_COMPARE(probe(form).clientArea()->size(), before + extra);
        for (QWidget* widget : {static_cast<QWidget*>(form.DBGrid1), static_cast<QWidget*>(form.DBGrid2),
                                static_cast<QWidget*>(form.WB1), static_cast<QWidget*>(form.WB2)}) {
            QVERIFY2(widget->width() > 361 && widget->height() > 153, qPrintable(widget->objectName()));
        }
        const int gridGrowth = form.DBGrid1->height() - 153;
        const int paneGrowth = form.WB1->height() - 353;
        QVERIFY2(paneGrowth > gridGrowth, qPrintable(QString("%1 %2").arg(paneGrowth).arg(gridGrowth)));
        QCOMPARE(geometryOnArea(form, form.WB1).bottom(), geometryOnArea(form, form.WB2).bottom());
        QCOMPARE(geometryOnArea(form, form.DBNavigator2), QRect(248, 552 + extra.height(), 240, 25));
        QCOMPARE(geometryOnArea(form, probe(form).findBar()).topLeft(),
                 QPoint(496, 548) + QPoint(extra.width(), extra.height()));
        QCOMPARE(geometryOnArea(form, form.WB2).right() + 5, geometryOnArea(form, form.DBGrid2).right());

        // Dragged on one side, the divider moves on both.
        probe(form).layout()->leftColumn()->setSizes({100, probe(form).layout()->leftColumn()->height() - 100 - 7});
        emit probe(form).layout()->leftColumn()->splitterMoved(107, 1);
        QCOMPARE(form.DBGrid2->height(), 100);
        QCOMPARE(form.WB2->height(), form.WB1->height());
    }

    // Smaller than the form: the controls keep their places and the area scrolls.
    void smaller() {
        auto opened = open(false);
        TForm1& form = *opened->form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(600, 400);
        QTRY_COMPARE(probe(form).clientArea()->size(), WindowLayout::FormSize);
        QCOMPARE(geometryOnArea(form, form.WB2), QRect(368, 184, 476, 353));
        auto* scroll = form.findChild<QScrollArea*>();
        QVERIFY(scroll && scroll->horizontalScrollBar()->maximum() > 0);
    }

    // Size, place and splitters come back; so do the maximised state and the answers' view.
    void remembered() {
        QRect normal;
        {
            auto opened = open();
            TForm1& form = *opened->form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const int width = probe(form).clientArea()->width();
            form.setGeometry(QRect(form.geometry().topLeft() + QPoint(20, 10), form.size() + QSize(120, 80)));
            QTRY_COMPARE(probe(form).clientArea()->width(), width + 120);
            probe(form).layout()->sides()->setSizes({500, probe(form).layout()->sides()->width() - 500 - 7});
            QVERIFY(!probe(form).answersOneByOne()->isChecked());
            probe(form).answersOneByOne()->setChecked(true);
            normal = form.geometry();
            form.close();
        }
        QVERIFY(QFile::exists(FDir.filePath("view.ini")));
        {
            auto opened = open();
            TForm1& form = *opened->form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTRY_COMPARE(form.geometry(), normal);
            QTRY_COMPARE(form.DBGrid1->width(), 500);
            QVERIFY(probe(form).answersOneByOne()->isChecked());
            form.showMaximized();
            QTRY_VERIFY(form.isMaximized());
            form.close();
        }
        {
            auto opened = open();
            TForm1& form = *opened->form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTRY_VERIFY(form.isMaximized());
        }
        // Without a remembered file the window starts at the form's size.
        auto opened = open(false);
        opened->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(opened->form.get()));
        QTRY_COMPARE(probe(*opened->form).clientArea()->size(), probe(*opened->form).layout()->baseSize());
        QCOMPARE(opened->form->frameGeometry(), QRect(97, 123, 870, 640 + probe(*opened->form).menu()->height()));
    }
};

QEL_VIEWER_TEST_MAIN(LayoutTest)
#include "tst_layout.moc"
