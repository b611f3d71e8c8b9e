#pragma once
// FormPlacement: where the window sits. The first start puts its outer
// rectangle at the form's place and size (grown by the menu bar), wholly on
// the screen's available area, measuring the frame the system gives it once
// shown; later starts put it where the user left it (ViewMemory). While the
// search panel is open the window is wider by the panel and gives the room
// back when it closes, so that the form's area keeps its size.

#include <QObject>
#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

namespace qel::viewer {

class ViewMemory;
class WindowLayout;

class FormPlacement : public QObject {
    Q_OBJECT
public:
    // The window's outer rectangle on the form. Until the window is shown and
    // its frame can be measured, the client area is taken as that less a
    // usual frame (8 pixels each side, a 31-pixel caption).
    static constexpr QPoint Position{97, 123};
    static constexpr QSize OuterSize{870, 640};

    FormPlacement(QWidget& window, WindowLayout& layout, ViewMemory& memory, std::function<int()> menuBarHeight);

    // The window's place, size and splitters as remembered.
    void restore();
    // ... written to the view file.
    void remember();
    // The window shown (its first time places it).
    void shown();
    // Wider by `width`, moved left as far as the screen needs; giveBack() undoes it.
    void makeRoom(int width);
    void giveBack();

private:
    void place();
    void setLayoutBase();
    void reapplyState();

    QWidget& FWindow;
    WindowLayout& FLayout;
    ViewMemory& FMemory;
    std::function<int()> FMenuBarHeight;
    bool FPlaced = false;
    bool FShown = false;
    bool FRestored = false;           // from the view file
    Qt::WindowStates FRestoredState;  // maximised, full screen
    int FRoom = 0;
};

}  // namespace qel::viewer
