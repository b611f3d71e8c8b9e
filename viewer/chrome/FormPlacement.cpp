#include "viewer/chrome/FormPlacement.h"

#include "viewer/chrome/ViewMemory.h"
#include "viewer/chrome/WindowLayout.h"
#include "viewer/chrome/WindowPlacement.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qel::viewer {

static_assert(FormPlacement::OuterSize - QSize(16, 39) == WindowLayout::FormSize);

FormPlacement::FormPlacement(QWidget& window, WindowLayout& layout, ViewMemory& memory,
                             std::function<int()> menuBarHeight)
    : QObject(&window), FWindow(window), FLayout(layout), FMemory(memory), FMenuBarHeight(std::move(menuBarHeight)) {}

void FormPlacement::restore() {
    // The first start is placed where the form says once shown; later ones
    // where the user left the window.
    if (!FMemory.windowGeometry().isEmpty() && FWindow.restoreGeometry(FMemory.windowGeometry())) {
        FPlaced = FRestored = true;
        FRestoredState = FWindow.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    }
    FLayout.restoreState(FMemory.layoutState());
}

void FormPlacement::remember() {
    FMemory.setWindowGeometry(FWindow.saveGeometry());
    FMemory.setLayoutState(FLayout.saveState());
    FMemory.save();
}

void FormPlacement::shown() {
    if (FShown) return;
    FShown = true;
    if (!FPlaced) place();
    FPlaced = true;
    setLayoutBase();
    // A window manager reports the frame once it has put one around the window.
    QWindow* handle = FWindow.windowHandle();
    if (handle && handle->frameMargins().isNull())
        QTimer::singleShot(250, this, [this, first = !FRestored] {
            reapplyState();
            if (FWindow.windowHandle()->frameMargins().isNull()) return;
            if (first) place();
            setLayoutBase();
        });
    reapplyState();
}

void FormPlacement::reapplyState() {
    // A window manager may map the window at its normal size, dropping the
    // maximised or full-screen state it was restored with.
    if (FRestoredState && (FWindow.windowState() & FRestoredState) != FRestoredState)
        FWindow.setWindowState(FWindow.windowState() | FRestoredState);
}

void FormPlacement::setLayoutBase() {
    // The area below the menu bar, inside the form's outer size grown by the
    // bar, is where the controls keep the form's geometry.
    if (!FWindow.windowHandle()) return;
    FLayout.setBaseSize(OuterSize.shrunkBy(FWindow.windowHandle()->frameMargins()));
}

void FormPlacement::place() {
    if (!FWindow.windowHandle() || !FWindow.screen()) return;
    const QMargins frame = FWindow.windowHandle()->frameMargins();
    const QRect outer =
        fitOnScreen(QRect(Position, OuterSize + QSize(0, FMenuBarHeight())), FWindow.screen()->availableGeometry());
    FWindow.move(outer.topLeft());
    FWindow.resize(outer.size().shrunkBy(frame));
}

void FormPlacement::makeRoom(int width) {
    const QRect frame = FWindow.frameGeometry();
    const QRect wider(frame.topLeft(), frame.size() + QSize(width, 0));
    const QRect fitted = FWindow.screen() ? fitOnScreen(wider, FWindow.screen()->availableGeometry()) : wider;
    FWindow.move(fitted.topLeft());
    FRoom = fitted.width() - frame.width();
    FWindow.resize(FWindow.width() + FRoom, FWindow.height());
}

void FormPlacement::giveBack() {
    if (!FWindow.isMaximized() && !FWindow.isFullScreen()) FWindow.resize(FWindow.width() - FRoom, FWindow.height());
    FRoom = 0;
}

}  // namespace qel::viewer
