/*
 * Centres a window with its frame inside the work area. Example: area 0,0 1920x1040, frame top 30
 * and 5 elsewhere, client 800x600. The outer size is 810x635, the outer corner lands at 555,202,
 * and the client goes to 560,232.
 */
#include "platform/window/WindowPlacement.h"

#include <algorithm>

namespace platform {

ClientPosition CentredInWorkArea(const DesktopArea& area, const FrameEdges& frame, int32_t width,
                                 int32_t height) {
    const int32_t outerWidth = width + frame.left + frame.right;
    const int32_t outerHeight = height + frame.top + frame.bottom;
    const int32_t left = area.x + std::max(0, (area.width - outerWidth) / 2);
    const int32_t top = area.y + std::max(0, (area.height - outerHeight) / 2);
    return {left + frame.left, top + frame.top};
}

} // namespace platform
