// Where the window goes on a 1600 x 1000 screen (the test is run once at a
// scale factor of 1 and once at 2, see CMakeLists.txt): wholly on the screen,
// at the form's place and outer size when that fits, and with every control
// reachable when it does not.

#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/chrome/WindowPlacement.h"
#include "viewer/grids/Navigator.h"

#include <QScreen>
#include <QScrollArea>
#include <QWindow>

using namespace qel::viewer;

using namespace qeltest;

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void fitting_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect form(97, 123, 870, 640);
        QTest::newRow("fits: stays") << form << QRect(0, 0, 1600, 1000) << form;
        QTest::newRow("fits exactly") << QRect(0, 0, 870, 640) << QRect(0, 0, 870, 640) << QRect(0, 0, 870, 640);
        QTest::newRow("too far right: moved left") << form << QRect(0, 0, 900, 1000) << QRect(30, 123, 870, 640);
        QTest::newRow("too low: moved up") << form << QRect(0, 0, 1600, 700) << QRect(97, 60, 870, 640);
        QTest::newRow("larger: moved and shrunk") << form << QRect(0, 0, 800, 500) << QRect(0, 0, 800, 500);
        QTest::newRow("second screen, panel on top")
            << form << QRect(1600, 30, 1280, 994) << QRect(1600, 123, 870, 640);
    }

    void fitting() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(fitOnScreen(frame, available), placed);
    }

    void windowWhollyOnScreen() {
        const QTemporaryDir dir;
        TForm1 form(FormSettings{copySample(dir), QString(), demoPrefix(), dir.path(), QString(), QString()});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        const QRect frame = form.frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QString("frame %1,%2 %3x%4 on %5x%6")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(available.width())
                                                           .arg(available.height())));
        // The form's outer size, taller by the menu bar above the form's area.
        QVERIFY(probe(form).menu() && probe(form).menu()->height() > 0);
        const QRect designed(97, 123, 870, 640 + probe(form).menu()->height());
        if (available.contains(designed)) {
            // The outer size is the form's, whatever frame the system draws.
            QVERIFY(!form.windowHandle()->frameMargins().isNull());
            QCOMPARE(frame, designed);
        } else {
            auto* scroll = form.findChild<QScrollArea*>();
            QVERIFY(scroll);
            scroll->ensureWidgetVisible(form.DBNavigator2);
            QVERIFY(!form.DBNavigator2->visibleRegion().isEmpty());
        }
    }
};

QEL_VIEWER_TEST_MAIN(PlacementTest)
#include "tst_placement.moc"
