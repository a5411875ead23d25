/*
 * Checks a GL-backed display through the GlProbe fixture, whose display, device, backBuffer,
 * window and system members and its Background, Quad and Pixel helpers each test uses. Windowed
 * tests draw into the back buffer, end the scene and blit it to a primary surface, and GlPrimary
 * counts each present. The full-screen test first drops the fixture's device and back buffer, then
 * builds its own flipping chain. The rest cover screenshots, capability queries, the swap
 * interval, back buffer locks and a system with no window.
 */
#include "GlProbe.h"

#include "platform/graphics/gl/GlSurfaces.h"
#include "support/TempFolder.h"

#include <fstream>

using namespace platform;
using support::GlProbe;

namespace {

using GlDisplayTest = GlProbe;

TEST_F(GlDisplayTest, WindowedPresent_ShowsTheBackBufferAndReadsBackFromThePrimary) {
    SurfaceSpec spec;
    spec.caps = gfx::kCapsPrimary;
    SurfacePtr primary;
    ASSERT_EQ(display->CreateSurface(spec, primary), kGfxOk);
    SurfaceDesc desc;
    primary->GetDesc(desc);
    EXPECT_EQ(desc.width, kWidth);
    Background(0xFF00FF00);
    Quad(0, 0, 8, 8, 0xFFFF0000);
    ASSERT_EQ(device->EndScene(), kGfxOk);
    // The target rectangle is offset by 100 in both axes but keeps the picture's size, so a
    // present need not start at the origin.
    const GfxRect client{100, 100, 100 + kWidth, 100 + kHeight};
    ASSERT_EQ(primary->Blt(&client, *backBuffer, nullptr), kGfxOk);
    // One Blt to the primary counts as exactly one present.
    EXPECT_EQ(std::dynamic_pointer_cast<GlPrimary>(primary)->Presents(), 1u);
    // Preserving the shown picture: the primary copied into a plain surface.
    SurfaceSpec plainSpec;
    plainSpec.width = kWidth;
    plainSpec.height = kHeight;
    SurfacePtr plain;
    ASSERT_EQ(display->CreateSurface(plainSpec, plain), kGfxOk);
    // Copying from the primary reads back what was presented, not what the back buffer holds
    // afterwards.
    ASSERT_EQ(plain->BltFast(0, 0, *primary, nullptr), kGfxOk);
    // A spec with no caps gives a MemorySurface here, whose pixels can be read directly.
    auto memory = std::dynamic_pointer_cast<MemorySurface>(plain);
    // Pixel (2, 2) lies inside the red 8 x 8 quad and (20, 20) lies on the green background.
    EXPECT_TRUE(Near(memory->PixelAt(2, 2), 0xFFFF0000));
    EXPECT_TRUE(Near(memory->PixelAt(20, 20), 0xFF00FF00));
}

// Without a way to show rectangles alone (the offscreen driver has none),
// a present told of changed rectangles shows the whole picture.
TEST_F(GlDisplayTest, ChangedRectanglesWithoutACopyingWindow_PresentTheWholePicture) {
    SurfaceSpec spec;
    spec.caps = gfx::kCapsPrimary;
    SurfacePtr primary;
    ASSERT_EQ(display->CreateSurface(spec, primary), kGfxOk);
    auto& gl = dynamic_cast<GlPrimary&>(*primary);
    Background(0xFF00FF00);
    ASSERT_EQ(device->EndScene(), kGfxOk);
    const GfxRect client{0, 0, kWidth, kHeight};
    ASSERT_EQ(primary->Blt(&client, *backBuffer, nullptr), kGfxOk);
    // The back buffer is changed after the first present, so the second present has something new
    // to show.
    ASSERT_EQ(backBuffer->ColorFill(nullptr, 0xFFFF0000), kGfxOk);
    const GfxRect changed[] = {{0, 0, 4, 4}};
    ASSERT_EQ(primary->BltChanged(&client, *backBuffer, changed), kGfxOk);
    // The first Blt and the changed-rectangle present are both counted as whole presents, and none
    // as partial.
    EXPECT_EQ(gl.Presents(), 2u);
    EXPECT_EQ(gl.PartialPresents(), 0u);
}

TEST_F(GlDisplayTest, FullScreen_FlipsTheAttachedBackBuffer) {
    // The fixture's windowed device and back buffer are released before the display takes
    // exclusive full screen.
    device.reset();
    backBuffer.reset();
    ASSERT_EQ(display->SetCooperativeLevel(gfx::kCoopExclusive | gfx::kCoopFullScreen), kGfxOk);
    EXPECT_TRUE(window.IsFullScreen());
    ASSERT_EQ(display->SetDisplayMode(320, 240, 32, 0), kGfxOk);
    DisplayMode mode;
    display->GetDisplayMode(mode);
    EXPECT_EQ(mode.width, 320);
    EXPECT_EQ(mode.bitCount, 32u);
    SurfaceSpec spec;
    spec.caps = gfx::kCapsPrimary | gfx::kCapsFlip | gfx::kCaps3dDevice;
    spec.backBufferCount = 1;
    SurfacePtr primary;
    ASSERT_EQ(display->CreateSurface(spec, primary), kGfxOk);
    SurfacePtr back = primary->GetAttachedBackBuffer();
    ASSERT_TRUE(back);
    SurfaceDesc desc;
    back->GetDesc(desc);
    EXPECT_EQ(desc.width, 320);
    EXPECT_EQ(desc.height, 240);
    DevicePtr fullDevice;
    ASSERT_EQ(display->CreateDevice(back, fullDevice), kGfxOk);
    ASSERT_EQ(fullDevice->BeginScene(), kGfxOk);
    ASSERT_EQ(fullDevice->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f, 0), kGfxOk);
    ASSERT_EQ(fullDevice->EndScene(), kGfxOk);
    EXPECT_EQ(primary->GetFlipStatus(), kGfxOk);
    ASSERT_EQ(primary->Flip(), kGfxOk);
    // An 8-bit mode is refused, while the 32-bit mode above was accepted.
    EXPECT_EQ(display->SetDisplayMode(320, 240, 8, 0), DDERR_UNSUPPORTEDMODE);
    EXPECT_EQ(display->RestoreDisplayMode(), kGfxOk);
    // Letting the display go puts the window back.
    fullDevice.reset();
    primary.reset();
    back.reset();
    display.reset();
    EXPECT_FALSE(window.IsFullScreen());
}

TEST_F(GlDisplayTest, Screenshot_IsAPngOfTheBackBuffer) {
    Background(0xFF102030);
    device->EndScene();
    support::TempFolder folder;
    const std::string path = (folder.Path() / "shot.png").string();
    ASSERT_TRUE(display->SaveScreenshot(path));
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // Bytes 1 to 3 of a PNG signature spell "PNG".
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    // Saving into a folder that does not exist fails; the folder is not created.
    EXPECT_FALSE(display->SaveScreenshot((folder.Path() / "missing" / "shot.png").string()));
}

TEST_F(GlDisplayTest, Questions_AnswerFromSdlAndGl) {
    EXPECT_FALSE(system->EnumerateDevices().empty());
    DeviceIdentifier identifier;
    ASSERT_EQ(display->GetDeviceIdentifier(identifier), kGfxOk);
    EXPECT_FALSE(identifier.description.empty());
    DeviceCaps caps;
    display->GetDeviceCaps(caps);
    EXPECT_GE(caps.maxTextureWidth, 1024u);
    DisplayCaps memory;
    ASSERT_EQ(display->GetCaps(memory), kGfxOk);
    EXPECT_GT(memory.videoMemoryTotal, 0u);
    EXPECT_LE(memory.videoMemoryFree, memory.videoMemoryTotal);
    std::vector<DisplayMode> modes;
    display->EnumDisplayModes(modes);
    EXPECT_FALSE(modes.empty());
    int32_t w = 0, h = 0;
    system->GetDesktopSize(w, h);
    EXPECT_GT(w, 0);
    EXPECT_FALSE(system->GetMonitors().empty());
}

// Presents wait for the blank through the swap interval: the wait reports
// success only while one is in force, whatever the driver grants.
TEST_F(GlDisplayTest, VerticalBlank_WaitsOnlyWhileASwapIntervalIsInForce) {
    // Going from 0 to 1 and back to 0 checks that the interval can be turned off again after being
    // on.
    for (const uint32_t interval : {0u, 1u, 0u}) {
        const GfxResult set = display->SetSwapInterval(interval);
        const int inForce = window.GetSwapInterval();
        // Set reports success exactly when the window's interval matches the request, so a driver
        // that refuses an interval still passes.
        EXPECT_EQ(set == kGfxOk, inForce == static_cast<int>(interval)) << interval;
        const GfxResult wait = display->WaitForVerticalBlank();
        EXPECT_EQ(wait, inForce != 0 ? kGfxOk : DDERR_UNSUPPORTED) << interval;
    }
}

// A lock of a few rows reads those rows back, and only they are changed by
// its unlock.
TEST_F(GlDisplayTest, BackBufferLock_OfAStripReadsAndWritesTheStrip) {
    Background(0xFF204060);
    Quad(0, 0, 8, 2, 0xFFFF0000);
    // Rows 1 and 2, because the bottom edge is exclusive. The quad covers rows 0 and 1, so the
    // first locked row is red and the second is background.
    const GfxRect strip{0, 1, kWidth, 3};
    LockedSurface locked;
    ASSERT_EQ(backBuffer->Lock(&strip, locked), kGfxOk);
    EXPECT_EQ(locked.width, kWidth);
    // The locked height is the strip's two rows, not the whole buffer.
    EXPECT_EQ(locked.height, 2);
    EXPECT_TRUE(Near(ReadPixel(locked.format, locked.bits), 0xFFFF0000));
    EXPECT_TRUE(Near(ReadPixel(locked.format, locked.bits + locked.pitch), 0xFF204060));
    // Row 2, x 5: the background; written white through the lock.
    WritePixel(locked.format, locked.bits + locked.pitch + 5 * locked.format.BytesPerPixel(),
               0xFFFFFFFF);
    ASSERT_EQ(backBuffer->Unlock(), kGfxOk);
    // Only the written pixel changes. Row 1 keeps the quad, row 3 lies outside the strip, and a
    // distant pixel is untouched.
    EXPECT_TRUE(Near(Pixel(5, 2), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(5, 1), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(5, 3), 0xFF204060));
    EXPECT_TRUE(Near(Pixel(100, 80), 0xFF204060));
}

// The SdlWindow is never created, so CreateDisplay fails with E_FAIL and leaves the pointer null.
TEST(GlGraphicsSystem, WithoutAWindow_MakesNoDisplay) {
    SdlWindow window;
    GlGraphicsSystem system(window);
    std::unique_ptr<GraphicsDisplay> display;
    EXPECT_EQ(system.CreateDisplay(0, display), E_FAIL);
    EXPECT_FALSE(display);
}

} // namespace
