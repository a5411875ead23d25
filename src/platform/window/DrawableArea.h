#pragma once

#include <cstdint>

namespace platform {

// A rectangle of the window's drawable in GL's terms: origin at the lower
// left, rows counted upwards.
struct DrawableArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const DrawableArea&) const = default;
};

} // namespace platform
