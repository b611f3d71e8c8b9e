/*
 * Prints two moments of the viewer's start: the window first exposed, and both panes loaded after
 * the first key released in the grid. One watcher object covers both, with an event filter on the
 * application for the first and signal connections for the second.
 */
#include "viewer/startup/StartTimes.h"

#include "viewer/Unit1.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/panes/BrowserPane.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qel::viewer {

namespace {

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

class StartWatch : public QObject {
public:
    explicit StartWatch(TForm1& form) : QObject(&form), FForm(form) {
        // Until the window is exposed: its window exists only once it is shown.
        qApp->installEventFilter(this);
        connect(form.DBGrid1, &DataGrid::keyReleased, this, [this] { FKeyReleased = true; });
        connect(form.WB1, &QWebEngineView::loadFinished, this, [this] { paneLoaded(FQuestionLoaded); });
        connect(form.WB2, &QWebEngineView::loadFinished, this, [this] { paneLoaded(FAnswersLoaded); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == FForm.windowHandle() && FForm.windowHandle()->isExposed()) {
            // The filter sees the events of the whole application, so it is taken off once the
            // window is exposed; that also keeps the line from being printed twice.
            qApp->removeEventFilter(this);
            std::printf("exposed %llu %.3f\n", static_cast<unsigned long long>(FForm.winId()), nowMs());
            // Flushed at once, so that a program reading through a pipe gets the line while the
            // viewer runs.
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void paneLoaded(bool& loaded) {
        // Loads that finish before the first key release do not count, nor do those after the line
        // is printed.
        if (!FKeyReleased || FShown) return;
        // Refers to the flag of the pane that finished: the panes may come in either order, and
        // one that loads twice counts once.
        loaded = true;
        if (!FQuestionLoaded || !FAnswersLoaded) return;
        FShown = true;
        std::printf("shown %.3f\n", nowMs());
        std::fflush(stdout);
    }

    TForm1& FForm;
    bool FKeyReleased = false;
    bool FQuestionLoaded = false;
    bool FAnswersLoaded = false;
    bool FShown = false;
};

}  // namespace

bool startTimesWanted() {
    const char* value = std::getenv("QEL_VIEWER_TIMING");
    return value && std::strcmp(value, "1") == 0;
}

void reportStartTimes(TForm1& form) {
    // The form is the watcher's parent and deletes it.
    new StartWatch(form);
}

}  // namespace qel::viewer
