/*
 * Turns each cut-scene's drawn boxes and look hash into screen invalidations by comparing them
 * with what the previous Check stored in mSeen. Every scene is gathered first, so a scene that
 * cannot give its bounds returns false before any rectangle is invalidated or mSeen is replaced.
 */
#include "velk/cutscene/vlkCutsceneWatch.h"

#include "framework/ui/manager/TWindowManager.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/display/vlkLookHash.h"
#include "velk/display/vlkLookWatch.h"

bool vlkCutsceneWatch::Check(const std::vector<const vlkCutscene*>& scenes, const TPoint& offset) {
    constexpr int32_t kMargin = vlkLookWatch::kMargin;
    std::vector<Seen> now(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i) {
        const vlkCutscene* scene = scenes[i];
        Seen& seen = now[i];
        vlkLookHash hash;
        // A null scene counts as known, with no boxes and an empty hash, so it never asks for
        // anything.
        seen.known = true;
        if (scene) {
            if (!scene->AddDrawnBounds(seen.boxes))
                return false;
            seen.known = scene->AddDrawnLook(hash);
        }
        seen.look = hash.Value();
        for (TRect& box : seen.boxes)
            box = TRect(box.left + offset.x - kMargin, box.top + offset.y - kMargin,
                        box.right + offset.x + kMargin, box.bottom + offset.y + kMargin);
    }
    // A different scene count leaves no usable record, so every current box is invalidated
    // unchecked; a changed scene invalidates both its old and its new boxes.
    const bool first = mSeen.size() != now.size();
    for (size_t i = 0; i < now.size(); ++i) {
        const Seen& seen = now[i];
        if (!first) {
            const Seen& last = mSeen[i];
            if (seen.known && last.known && seen.look == last.look && seen.boxes == last.boxes)
                continue;
            for (const TRect& box : last.boxes)
                InvalidateScreenRect(box);
        }
        for (const TRect& box : seen.boxes)
            InvalidateScreenRect(box);
    }
    mSeen.swap(now);
    return true;
}
