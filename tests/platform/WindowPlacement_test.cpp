// The window and its frame centred in the desktop's work area.

#include "platform/window/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using platform::CentredInWorkArea;
using platform::ClientPosition;
using platform::DesktopArea;
using platform::FrameEdges;

TEST(WindowPlacement, TheWindowAndItsFrameStandCentredInTheWorkArea) {
    struct Case {
        const char* what;
        DesktopArea area;
        FrameEdges frame;
        ClientPosition expected;
    };
    const Case cases[] = {
        // 1024 x 768 on 1280 x 800 under a 20-pixel title bar: 788 high in
        // all, 6 free above and below; the inside starts under the bar.
        {"a title bar", {0, 0, 1280, 800}, {20, 0, 0, 0}, {128, 26}},
        {"no frame", {0, 0, 1280, 800}, {}, {128, 16}},
        // 1028 x 774 in all, in the 776 below a 24-pixel panel.
        {"a panel at the top and a thin frame", {0, 24, 1280, 776}, {4, 2, 2, 2}, {128, 29}},
        {"a second screen to the right", {1920, 0, 1280, 1024}, {20, 1, 1, 1}, {2048, 137}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClientPosition at = CentredInWorkArea(c.area, c.frame, 1024, 768);
        EXPECT_EQ(c.expected.x, at.x);
        EXPECT_EQ(c.expected.y, at.y);
        // The frame lies wholly in the work area.
        EXPECT_GE(at.x - c.frame.left, c.area.x);
        EXPECT_GE(at.y - c.frame.top, c.area.y);
        EXPECT_LE(at.x + 1024 + c.frame.right, c.area.x + c.area.width);
        EXPECT_LE(at.y + 768 + c.frame.bottom, c.area.y + c.area.height);
    }
}

TEST(WindowPlacement, AWindowTallerThanTheAreaKeepsItsTitleBarInIt) {
    const ClientPosition at = CentredInWorkArea({0, 30, 1024, 738}, {20, 0, 0, 0}, 1024, 768);
    EXPECT_EQ(0, at.x);
    EXPECT_EQ(30 + 20, at.y);
}

} // namespace
