// Presenting on a real X server (run through run_under_xvfb.sh): a frame
// that shows only its changed rectangles must leave the window exactly as
// a present of the whole picture does, with the picture stretched into a
// window of another shape (bars at the sides). Not run by the offscreen
// test set.

#include "platform/graphics/PixelConversion.h"
#include "platform/graphics/gl/GlDisplay.h"
#include "platform/graphics/gl/GlGraphicsSystem.h"
#include "platform/graphics/gl/GlSurfaces.h"
#include "platform/window/sdl/SdlWindow.h"
#include "support/DriverLeaks.h"

#include <SDL.h>
#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr int32_t kPictureWidth = 320;
constexpr int32_t kPictureHeight = 240;
// 4:3 in 480 x 300: the picture is 400 x 300 between bars of 40.
constexpr int32_t kWindowWidth = 480;
constexpr int32_t kWindowHeight = 300;

class GlPresentX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_FAIL() << "no X display (run through run_under_xvfb.sh)";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        WindowSpec spec;
        spec.caption = "Corvalo present check";
        spec.x = 0;
        spec.y = 0;
        spec.width = kWindowWidth;
        spec.height = kWindowHeight;
        ASSERT_TRUE(window.Create(spec)) << window.LastError();
        ASSERT_TRUE(window.HasGlContext());
        support::PinGlDriver();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window.NativeWindow(), &info)) << SDL_GetError();
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        xDisplay = info.info.x11.display;
        xWindow = info.info.x11.window;
        system = std::make_unique<GlGraphicsSystem>(window);
        ASSERT_EQ(system->CreateDisplay(0, display), kGfxOk);
        ASSERT_EQ(display->SetCooperativeLevel(gfx::kCoopNormal), kGfxOk);
        SurfaceSpec primarySpec;
        primarySpec.caps = gfx::kCapsPrimary;
        ASSERT_EQ(display->CreateSurface(primarySpec, primary), kGfxOk);
        SurfaceSpec backSpec;
        backSpec.caps = gfx::kCapsOffscreenPlain | gfx::kCaps3dDevice;
        backSpec.width = kPictureWidth;
        backSpec.height = kPictureHeight;
        ASSERT_EQ(display->CreateSurface(backSpec, back), kGfxOk);
        SurfaceDesc desc;
        back->GetDesc(desc);
        format = desc.format;
    }

    void TearDown() override {
        back.reset();
        primary.reset();
        display.reset();
        system.reset();
        window.Destroy();
    }

    void Fill(const GfxRect& area, float r, float g, float b) {
        ASSERT_EQ(back->ColorFill(&area, FillValue(format, r, g, b, 1.0f)), kGfxOk);
    }

    // What the X server holds in the window, read straight from it.
    std::vector<uint32_t> WindowPixels() {
        std::vector<uint32_t> pixels;
        XSync(xDisplay, False);
        XImage* image =
            XGetImage(xDisplay, xWindow, 0, 0, kWindowWidth, kWindowHeight, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int32_t y = 0; y < kWindowHeight; ++y)
            for (int32_t x = 0; x < kWindowWidth; ++x)
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
        return pixels;
    }

    GlPrimary& Primary() { return dynamic_cast<GlPrimary&>(*primary); }

    SdlWindow window;
    Display* xDisplay = nullptr;
    ::Window xWindow = 0;
    std::unique_ptr<GlGraphicsSystem> system;
    std::unique_ptr<GraphicsDisplay> display;
    SurfacePtr primary;
    SurfacePtr back;
    PixelFormat format;
};

TEST_F(GlPresentX11, AChangedRectanglesPresentShowsWhatAWholeOneShows) {
    const GfxRect client{0, 0, kWindowWidth, kWindowHeight};
    const GfxRect all{0, 0, kPictureWidth, kPictureHeight};
    Fill(all, 0.25f, 0.5f, 0.75f);
    // Edges a stretching filter blurs: a square at a corner and one inside.
    const GfxRect corner{0, 0, 24, 24};
    const GfxRect first{40, 40, 61, 57};
    Fill(corner, 1, 0, 0);
    Fill(first, 1, 1, 0);
    // The first present at a size swaps; the window keeps the second.
    ASSERT_EQ(primary->Blt(&client, *back, nullptr), kGfxOk);
    ASSERT_EQ(primary->Blt(&client, *back, nullptr), kGfxOk);
    const std::vector<uint32_t> before = WindowPixels();
    ASSERT_EQ(before.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);

    // The square moves to the far corner; the corner square changes colour.
    const GfxRect second{303, 221, 320, 240};
    Fill(first, 0.25f, 0.5f, 0.75f);
    Fill(second, 0, 1, 0);
    Fill(corner, 1, 0, 1);
    const GfxRect changed[] = {first, second, corner};
    const uint32_t partialBefore = Primary().PartialPresents();
    ASSERT_EQ(primary->BltChanged(&client, *back, changed), kGfxOk);
    if (Primary().PartialPresents() == partialBefore)
        GTEST_SKIP() << "this server's GL shows no changed rectangles alone";
    const std::vector<uint32_t> partial = WindowPixels();

    // The same picture presented whole.
    ASSERT_EQ(primary->Blt(&client, *back, nullptr), kGfxOk);
    const std::vector<uint32_t> whole = WindowPixels();
    ASSERT_EQ(partial.size(), whole.size());
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (size_t i = 0; i < whole.size(); ++i)
        if (partial[i] != whole[i] && differing++ == 0) {
            firstX = static_cast<int>(i % kWindowWidth);
            firstY = static_cast<int>(i / kWindowWidth);
        }
    EXPECT_EQ(differing, 0u) << "first at " << firstX << "," << firstY;
    // And the change is there: the picture is 400 x 300 from x = 40, 1.25
    // window pixels to a picture pixel.
    const auto at = [&](const std::vector<uint32_t>& p, int32_t x, int32_t y) {
        return p[static_cast<size_t>(40 + x * 5 / 4) +
                 static_cast<size_t>(y * 5 / 4) * kWindowWidth];
    };
    EXPECT_NE(at(partial, 50, 48), at(before, 50, 48)) << "the old square is gone";
    EXPECT_EQ(at(partial, 50, 48), at(partial, 150, 120));
    EXPECT_NE(at(partial, 311, 230), at(before, 311, 230)) << "the new square shows";
    EXPECT_NE(at(partial, 10, 10), at(before, 10, 10)) << "the corner changed";
    EXPECT_EQ(partial[10], 0u) << "the bar stays black";
}

} // namespace
