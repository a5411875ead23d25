#include "platform/graphics/gl/PresentArea.h"
#include "platform/window/PictureFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform;

namespace {

constexpr int32_t kPictureWidth = 1024;
constexpr int32_t kPictureHeight = 768;

// The picture pixels [first, last) that a placement pixel reads along one
// axis when the picture (size) is stretched over the placement (span),
// the way GL's blit samples: a stretched blit filters the two pixels nearest
// the sample point, one of the same size reads the pixel itself.
std::pair<int64_t, int64_t> ReadPixels(int64_t placementPixel, int64_t size, int64_t span) {
    if (size == span)
        return {placementPixel, placementPixel + 1};
    const double sample = (static_cast<double>(placementPixel) + 0.5) * size / span;
    const int64_t low = std::clamp<int64_t>(static_cast<int64_t>(std::floor(sample - 0.5)), 0,
                                            size - 1);
    const int64_t high = std::clamp<int64_t>(low + 1, 0, size - 1);
    return {low, high + 1};
}

// The placement pixels along one axis whose reads touch [first, last).
std::vector<int64_t> ReachedPixels(int64_t first, int64_t last, int64_t size, int64_t span) {
    std::vector<int64_t> reached;
    for (int64_t p = 0; p < span; ++p) {
        const auto [low, high] = ReadPixels(p, size, span);
        if (low < last && first < high)
            reached.push_back(p);
    }
    return reached;
}

struct Window {
    int32_t width;
    int32_t height;
};

// The window sizes: a desktop wider than the picture (bars left and right),
// the picture's own size, one taller (bars above and below), and windows
// smaller than the picture.
const Window kWindows[] = {{1280, 800}, {1024, 768}, {1280, 1024}, {800, 600}, {640, 400}};

// Corners, the middle, a single pixel, rectangles reaching past the
// picture's edges into the bars, the whole picture.
const GfxRect kChanges[] = {
    {0, 0, 10, 10},         {1014, 758, 1024, 768}, {0, 758, 10, 768}, {1014, 0, 1024, 10},
    {500, 300, 540, 333},   {1, 1, 2, 2},           {511, 383, 512, 384}, {-20, -20, 30, 30},
    {1000, 700, 1100, 900}, {0, 0, 1024, 768},
};

TEST(PresentAreaTest, CoversEveryPixelAChangeReachesAndLittleMore) {
    for (const Window& window : kWindows) {
        const PictureFit fit(kPictureWidth, kPictureHeight, window.width, window.height);
        const DrawableArea placement{fit.Left(), fit.Top(), fit.Width(), fit.Height()};
        for (const GfxRect& changed : kChanges) {
            SCOPED_TRACE(::testing::Message()
                         << window.width << "x" << window.height << " change (" << changed.left
                         << "," << changed.top << ")-(" << changed.right << ","
                         << changed.bottom << ")");
            const DrawableArea area =
                PresentedArea(kPictureWidth, kPictureHeight, placement, changed);
            ASSERT_FALSE(area.IsEmpty());
            // Inside the placement: the bars are never shown again.
            EXPECT_GE(area.x, placement.x);
            EXPECT_GE(area.y, placement.y);
            EXPECT_LE(area.x + area.width, placement.x + placement.width);
            EXPECT_LE(area.y + area.height, placement.y + placement.height);

            const int64_t left = std::max(changed.left, 0);
            const int64_t right = std::min(changed.right, kPictureWidth);
            const int64_t top = std::max(changed.top, 0);
            const int64_t bottom = std::min(changed.bottom, kPictureHeight);
            const std::vector<int64_t> columns =
                ReachedPixels(left, right, kPictureWidth, placement.width);
            const std::vector<int64_t> rows =
                ReachedPixels(top, bottom, kPictureHeight, placement.height);
            ASSERT_FALSE(columns.empty());
            ASSERT_FALSE(rows.empty());
            // Columns count from the placement's left; the picture's rows
            // from its top, the drawable's from its bottom.
            const int64_t firstX = placement.x + columns.front();
            const int64_t endX = placement.x + columns.back() + 1;
            const int64_t firstY = placement.y + placement.height - (rows.back() + 1);
            const int64_t endY = placement.y + placement.height - rows.front();
            EXPECT_LE(area.x, firstX);
            EXPECT_GE(area.x + area.width, endX);
            EXPECT_LE(area.y, firstY);
            EXPECT_GE(area.y + area.height, endY);
            // A margin of a few pixels at most.
            EXPECT_LE(firstX - area.x, 4);
            EXPECT_LE(area.x + area.width - endX, 4);
            EXPECT_LE(firstY - area.y, 4);
            EXPECT_LE(area.y + area.height - endY, 4);
        }
    }
}

TEST(PresentAreaTest, SameSizeMapsPixelForPixelWithRowsTurnedOver) {
    const DrawableArea placement{0, 0, kPictureWidth, kPictureHeight};
    // The picture's top rows are the drawable's highest.
    EXPECT_EQ(PresentedArea(kPictureWidth, kPictureHeight, placement, GfxRect{0, 0, 10, 10}),
              (DrawableArea{0, 758, 10, 10}));
    EXPECT_EQ(PresentedArea(kPictureWidth, kPictureHeight, placement,
                            GfxRect{1014, 758, 1024, 768}),
              (DrawableArea{1014, 0, 10, 10}));
    // A placement off the drawable's origin moves the area with it.
    const DrawableArea moved{100, 20, kPictureWidth, kPictureHeight};
    EXPECT_EQ(PresentedArea(kPictureWidth, kPictureHeight, moved, GfxRect{5, 6, 7, 9}),
              (DrawableArea{105, 20 + 768 - 9, 2, 3}));
}

TEST(PresentAreaTest, NothingForChangesOffThePictureOrEmpty) {
    const PictureFit fit(kPictureWidth, kPictureHeight, 1280, 800);
    const DrawableArea placement{fit.Left(), fit.Top(), fit.Width(), fit.Height()};
    const GfxRect cases[] = {
        {1100, 0, 1200, 10}, {-50, -50, 0, 0}, {0, 800, 10, 900}, {5, 5, 5, 9}, {9, 9, 3, 3},
    };
    for (const GfxRect& changed : cases)
        EXPECT_TRUE(PresentedArea(kPictureWidth, kPictureHeight, placement, changed).IsEmpty())
            << changed.left << "," << changed.top << "," << changed.right << ","
            << changed.bottom;
    EXPECT_TRUE(PresentedArea(0, 0, placement, GfxRect{0, 0, 10, 10}).IsEmpty());
    EXPECT_TRUE(PresentedArea(kPictureWidth, kPictureHeight, DrawableArea{},
                              GfxRect{0, 0, 10, 10})
                    .IsEmpty());
}

} // namespace
