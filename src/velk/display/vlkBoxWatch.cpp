/*
 * Invalidates the screen under the previous and the current boxes, then keeps the current boxes
 * for the next check.
 */
#include "velk/display/vlkBoxWatch.h"

#include "framework/ui/manager/TWindowManager.h"
#include "velk/display/vlkLookWatch.h"

void vlkBoxWatch::Check(std::vector<TRect> boxes, const TPoint& offset, bool moved) {
    constexpr int32_t kMargin = vlkLookWatch::kMargin;
    for (TRect& box : boxes)
        box = TRect(box.left + offset.x - kMargin, box.top + offset.y - kMargin,
                    box.right + offset.x + kMargin, box.bottom + offset.y + kMargin);
    // The comparison is made after the shift by the offset, so boxes of a window that moved count
    // as changed.
    if (!moved && boxes == mLast)
        return;
    for (const std::vector<TRect>* list : {&mLast, &boxes})
        for (const TRect& box : *list)
            InvalidateScreenRect(box);
    mLast.swap(boxes);
}
