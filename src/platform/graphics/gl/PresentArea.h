#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "platform/window/DrawableArea.h"

#include <cstdint>

namespace platform {

// Presenting copies the whole picture (pictureWidth x pictureHeight, top
// row first) onto the placement, its top row at the placement's top,
// stretched with a linear filter unless the sizes match. The drawable
// pixels that a change to the picture's rectangle can reach: every pixel
// whose filter reads a changed picture pixel lies inside, with a pixel to
// spare each way where the picture is stretched; cut to the placement.
// Empty for a rectangle off the picture.
DrawableArea PresentedArea(int32_t pictureWidth, int32_t pictureHeight,
                           const DrawableArea& placement, const GfxRect& changed);

} // namespace platform
