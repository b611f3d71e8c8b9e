// Runs the real window on the demo database as a user would (under Xvfb in CI):
// presses the arrow keys in the tasks grid, waits for both panes, and saves a
// picture of the window to the file named on the command line. A third
// argument shows it another way first: "maximised", "answers" (the answers
// one by one, in a larger window), or "search" (the search panel with the
// results for "prime", the second one shown).

#include "tests/support/window/TForm1Probe.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/startup/Translations.h"
#include "viewer/startup/ViewerStartup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

using namespace qeltest;
using namespace qel::settings;
using namespace qel::viewer;

namespace {

// Presses a key in the tasks grid and waits until both panes have loaded.
bool pressAndWait(TForm1& form, Qt::Key key) {
    QSignalSpy question(form.WB1, &QWebEngineView::loadFinished);
    QSignalSpy answers(form.WB2, &QWebEngineView::loadFinished);
    QTest::keyClick(form.DBGrid1, key);
    QElapsedTimer waited;
    waited.start();
    while ((question.isEmpty() || answers.isEmpty()) && waited.elapsed() < 30000) QTest::qWait(50);
    return !question.isEmpty() && !answers.isEmpty();
}

// Down to the second task and back up to the first, which has a question and
// four answers.
bool showFirstTask(TForm1& form) {
    const bool shown = pressAndWait(form, Qt::Key_Down) && pressAndWait(form, Qt::Key_Up);
    // The pixels follow the load by a little.
    QTest::qWait(1000);
    return shown;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // As Project1: in the locale's language (LANG=ru_RU.UTF-8 gives the Russian picture).
    installTranslations();
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: viewer_screenshot <program directory> <picture.png> [maximised|answers|search]\n");
        return 2;
    }
    SettingsPlaces places = SettingsPlaces::fromSystem();
    places.programDir = QString::fromLocal8Bit(argv[1]);
    const QString picture = QString::fromLocal8Bit(argv[2]);

    StartupHooks hooks;
    hooks.askSecrets = [](const SecretsRequest&) { return std::nullopt; };
    hooks.showError = [](const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
    Startup startup = startViewer(places, hooks);
    if (!startup.form) return startup.exitStatus;
    TForm1& form = *startup.form;
    form.setErrorReporter(hooks.showError);
    const QByteArray view = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    if (view == "answers") probe(form).answersOneByOne()->setChecked(true);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 3;
    // Once placed (a bare X server has no window manager to maximise it).
    QTest::qWait(400);
    if (view == "maximised") {
        form.showMaximized();
        QTest::qWait(300);
        if (form.frameGeometry() != form.screen()->availableGeometry())
            form.setGeometry(form.screen()->availableGeometry());
    }
    if (view == "answers") form.resize(form.size() + QSize(150, 150));
    QTest::qWait(300);
    form.activateWindow();
    form.DBGrid1->setFocus();
    if (!showFirstTask(form)) {
        std::fprintf(stderr, "the panes did not finish loading\n");
        return 4;
    }
    if (view == "search") {
        probe(form).findInTasks()->trigger();
        QSignalSpy ended(probe(form).search(), &SearchPanel::searchEnded);
        probe(form).search()->field()->setText(QStringLiteral("prime"));
        probe(form).search()->search();
        if (!ended.wait(30000) || probe(form).search()->results()->topLevelItemCount() < 2) {
            std::fprintf(stderr, "the search found too little: %s\n", qPrintable(probe(form).search()->status()));
            return 6;
        }
        QTreeWidget* results = probe(form).search()->results();
        results->setFocus();
        results->setCurrentItem(results->topLevelItem(1));
        QSignalSpy shown(form.WB1, &QWebEngineView::loadFinished);
        QTest::keyClick(results, Qt::Key_Return);
        shown.wait(30000);
        QTest::qWait(1000);
    }
    QDir().mkpath(QFileInfo(picture).path());
    // The window alone, as it shows on the screen.
    const QRect frame = form.frameGeometry();
    const QPixmap shot = form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(picture)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(picture));
        return 5;
    }
    std::printf("saved %s: outer %dx%d, menu bar %d pixels high\n", qPrintable(picture), frame.width(), frame.height(),
                probe(form).menu()->height());
    form.close();
    return 0;
}
