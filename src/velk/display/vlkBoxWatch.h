#pragma once

#include "framework/core/math/TPoint.h"
#include "framework/core/math/TRect.h"

#include <vector>

// Asks the window manager to draw again where the things a window draws
// freely (particles, the sprites of a cut-scene) were at the last frame and
// where they are now. Called once before each frame with the boxes the
// next frame draws, in the frame of the window's drawing.
class vlkBoxWatch {
public:
    // offset: the screen position of the window's top-left corner; the
    // margin of vlkLookWatch is added round each box. When nothing was
    // stepped since the last check (moved is false) and the boxes are the
    // same, nothing is asked for.
    void Check(std::vector<TRect> boxes, const TPoint& offset, bool moved = true);
    // The boxes of the last check, in screen pixels.
    const std::vector<TRect>& GetBoxes() const { return mLast; }
    void Forget() { mLast.clear(); }

private:
    std::vector<TRect> mLast;
};
