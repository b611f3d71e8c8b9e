#pragma once
// Where the main window goes: its outer rectangle (frame included) stays where
// the form puts it while that lies wholly on the screen's available area;
// otherwise it is moved onto it, and shrunk to it when it is larger (the
// window's content then scrolls).

#include <QRect>

namespace qel::viewer {

QRect fitOnScreen(const QRect& frame, const QRect& available);

}  // namespace qel::viewer
