/*
 * Shrinks the frame before moving it, since each clamp needs a range that is not reversed.
 */
#include "viewer/chrome/WindowPlacement.h"

#include <algorithm>

namespace qel::viewer {

QRect fitOnScreen(const QRect& frame, const QRect& available) {
    if (available.isEmpty() || available.contains(frame)) return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // right() is left + width - 1, hence the + 1.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

}  // namespace qel::viewer
