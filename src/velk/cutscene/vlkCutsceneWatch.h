#pragma once

#include "framework/core/math/TPoint.h"
#include "framework/core/math/TRect.h"

#include <cstdint>
#include <vector>

class vlkCutscene;

// Asks the window manager to draw again only where the picture of one of
// the cut-scenes a window draws itself changed: where the scene drew at the
// last check and where it draws now, and only when the values it is drawn
// by (its objects' pictures, frames, transforms and colours, see
// vlkCutscene::AddDrawnLook) or its boxes changed. A sprite moved by a
// cut-scene stands on whole pixels, so one that drifts less than a pixel a
// step asks for nothing until it reaches the next pixel. Called once
// before each frame with the same scenes in the same order (a null one
// draws nothing); the first check, and the first after Forget, asks for
// every scene's place.
class vlkCutsceneWatch {
public:
    // offset: the screen position of the frame the scenes draw in (the
    // window's top-left corner); the margin of vlkLookWatch is added round
    // each box. False, asking for nothing, when a scene cannot say where it
    // draws: the caller then takes the whole screen as changed (and calls
    // Forget).
    bool Check(const std::vector<const vlkCutscene*>& scenes, const TPoint& offset);
    void Forget() { mSeen.clear(); }

private:
    struct Seen {
        uint64_t look = 0;
        // The look could be told: a scene that cannot tell it is taken as
        // changed at every check.
        bool known = false;
        std::vector<TRect> boxes;
    };
    std::vector<Seen> mSeen;
};
