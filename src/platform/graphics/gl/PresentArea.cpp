#include "platform/graphics/gl/PresentArea.h"

#include <algorithm>

namespace platform {

namespace {

int64_t FloorDivide(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

int64_t CeilDivide(int64_t value, int64_t divisor) {
    return -FloorDivide(-value, divisor);
}

// The span [from, to) of placement pixels (counted from the placement's
// first one) that picture pixels [first, last) reach, of picture size
// pictureSize stretched to placementSize.
void StretchSpan(int64_t first, int64_t last, int64_t pictureSize, int64_t placementSize,
                 int64_t& from, int64_t& to) {
    if (pictureSize == placementSize) {
        from = first;
        to = last;
    } else {
        // The filter reads the two picture pixels nearest a sample: one
        // picture pixel of margin, and one placement pixel for the rounding
        // when the picture is shrunk.
        from = FloorDivide((first - 1) * placementSize, pictureSize) - 1;
        to = CeilDivide((last + 1) * placementSize, pictureSize) + 1;
    }
    from = std::clamp<int64_t>(from, 0, placementSize);
    to = std::clamp<int64_t>(to, 0, placementSize);
}

} // namespace

DrawableArea PresentedArea(int32_t pictureWidth, int32_t pictureHeight,
                           const DrawableArea& placement, const GfxRect& changed) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || placement.IsEmpty())
        return {};
    const int64_t left = std::max(changed.left, 0);
    const int64_t top = std::max(changed.top, 0);
    const int64_t right = std::min(changed.right, pictureWidth);
    const int64_t bottom = std::min(changed.bottom, pictureHeight);
    if (right <= left || bottom <= top)
        return {};
    int64_t x0 = 0, x1 = 0, row0 = 0, row1 = 0;
    StretchSpan(left, right, pictureWidth, placement.width, x0, x1);
    StretchSpan(top, bottom, pictureHeight, placement.height, row0, row1);
    if (x1 <= x0 || row1 <= row0)
        return {};
    // Rows count down from the placement's top in the picture, up from its
    // bottom in the drawable.
    DrawableArea area;
    area.x = placement.x + static_cast<int32_t>(x0);
    area.width = static_cast<int32_t>(x1 - x0);
    area.y = placement.y + placement.height - static_cast<int32_t>(row1);
    area.height = static_cast<int32_t>(row1 - row0);
    return area;
}

} // namespace platform
