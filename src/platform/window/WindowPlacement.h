#pragma once

#include <cstdint>

namespace platform {

// A rectangle of the desktop in screen pixels.
struct DesktopArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The frame the window manager draws round a window's inside (title bar
// on top), in pixels; all 0 when there is none or it is not known.
struct FrameEdges {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    bool operator==(const FrameEdges&) const = default;
};

struct ClientPosition {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ClientPosition&) const = default;
};

// Where a window's inside of that size goes so that the window with its
// frame stands centred in the work area (the desktop less its panels).
// A window larger than the area keeps its frame's top-left corner in the
// area, so that the title bar stays within reach.
ClientPosition CentredInWorkArea(const DesktopArea& area, const FrameEdges& frame, int32_t width,
                                 int32_t height);

} // namespace platform
