/*
 * Creates and frees the display device with its front and back buffers, either as a full-screen
 * flipping chain or as a primary surface plus an off-screen back buffer for a window, and presents
 * the back buffer. CreateFullScreen walks display devices by index through CreateDevice until one
 * passes every step. CreateWindowed tries only the primary driver and stops at the first error.
 * Both start with ReleaseAll, so each creation replaces what existed, and both set the window and
 * mode before UpdateWindowRect, whose rectangle Present's windowed copy uses. mCreatedOnce stays
 * set after the first success.
 */
#include "framework/graphics/display/CDisplay.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/display/DxError.h"
#include "platform/desktop/Desktop.h"
#include "platform/window/Window.h"

using namespace platform;

namespace {

// Source tag passed with the line number to every LogDxError call here.
constexpr char kSource[] = "ddutil";
// Device choice ran past the last display device.
constexpr GfxResult kNoMoreDevices = 1;

} // namespace

CDisplay::CDisplay(GraphicsSystem& system, Desktop* desktop) : mSystem(system), mDesktop(desktop) {}

CDisplay::~CDisplay() {
    // Qualified so this class's own release runs; a derived override's members are already gone by
    // this point.
    CDisplay::ReleaseAll();
}

uint32_t CDisplay::CooperativeFlags(uint32_t base) const {
    // With the setting "fpuprecision" on, the cooperative levels set at creation also ask to keep
    // floating-point precision; the other bits of base pass unchanged.
    if (GetSettingBool(TString("fpuprecision")))
        base |= gfx::kCoopFpuPreserve;
    return base;
}

// Index 0 is the primary display driver. Any other index counts through the
// system's list after it, so index 1 is the first device by name (often the
// primary again), 2 the second, and so on.
GfxResult CDisplay::CreateDevice(uint32_t deviceIndex) {
    uint32_t device = 0;
    if (deviceIndex > 0) {
        const std::vector<DisplayDeviceInfo> devices = mSystem.EnumerateDevices();
        // Example: with three devices listed, index 3 picks devices[2] and index 4 gives
        // kNoMoreDevices. The list is read again at each call.
        if (deviceIndex - 1 >= devices.size())
            return kNoMoreDevices;
        device = devices[deviceIndex - 1].index;
    }
    // The new device lands in mDirectDraw; callers release the old one first.
    return mSystem.CreateDisplay(device, mDirectDraw);
}

uint32_t CDisplay::ChooseDepth(uint32_t depth, int32_t width, int32_t height) {
    std::vector<DisplayMode> modes;
    const GfxResult result = mDirectDraw->EnumDisplayModes(modes);
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        // If the modes cannot be listed, the asked depth is used unchecked.
        return depth;
    }
    uint32_t firstMatch = 0;
    bool sixteenListed = false;
    for (const DisplayMode& mode : modes) {
        if (mode.width != width || mode.height != height || mode.bitCount < 15)
            continue;
        if (mode.bitCount == depth)
            return depth;
        if (firstMatch == 0)
            firstMatch = mode.bitCount;
        else if (mode.bitCount == 16)
            sixteenListed = true;
    }
    // Example: asked 32 at 1024x768 with 24 and 16 listed there gives 16; with only 24 listed
    // gives 24; with neither gives 32 back. A 16 found as the first match also ends at 16, through
    // firstMatch.
    if (sixteenListed)
        return 16;
    return firstMatch != 0 ? firstMatch : depth;
}

GfxResult CDisplay::CreateFullScreen(Window* window, int32_t width, int32_t height, uint32_t depth,
                                     uint32_t selector) {
    // Example: 0x00020004 starts at device index 2 with kFlagAntialias set.
    uint32_t deviceIndex = selector >> 16;
    const uint32_t flags = selector & 0xFFFF;
    // Each failure moves on to the next display device until the list ends.
    for (;; ++deviceIndex) {
        // Drops the previous attempt's buffers and device before each try.
        ReleaseAll();
        GfxResult result = CreateDevice(deviceIndex);
        if (result == kNoMoreDevices) {
            LogPrintf("Failed to create a DirectDraw device after trying all GUIDs");
            // The message box appears only if no display was ever made and a desktop was given.
            if (!mCreatedOnce && mDesktop)
                mDesktop->ShowMessageBox(
                    "Error",
                    "Sorry, but this product isn't compatible with your display. Try using a "
                    "different display (for instance, the main display in your laptop), if you "
                    "have the option.",
                    kMbOk | kMbIconError);
            return E_FAIL;
        }
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            continue;
        }
        result = mDirectDraw->SetCooperativeLevel(
            CooperativeFlags(gfx::kCoopExclusive | gfx::kCoopFullScreen));
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            continue;
        }

        DisplayCaps caps;
        result = mDirectDraw->GetCaps(caps);
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            continue;
        }
        // Lowering depth here also holds for every later device the loop tries.
        if (caps.videoMemoryTotal < kVideoMemoryFor32Bit && depth > 16)
            depth = 16;
        const uint32_t chosen = ChooseDepth(depth, width, height);

        // The mode uses ChooseDepth's result, which may differ from depth.
        result = mDirectDraw->SetDisplayMode(width, height, chosen, 0);
        if (GfxFailed(result)) {
            LogPrintf("Failed to create screen at %d bpp.", static_cast<int>(depth));
            LogDxError(result, kSource, __LINE__);
            continue;
        }
        LogPrintf("Created screen at %d bpp.", static_cast<int>(depth));

        SurfaceSpec spec;
        // One back buffer attached to the primary makes the two-surface chain that Present flips.
        spec.caps = gfx::kCapsPrimary | gfx::kCapsFlip | gfx::kCaps3dDevice;
        if (flags & kFlagAntialias)
            spec.caps |= gfx::kCapsHintAntialiasing;
        spec.backBufferCount = 1;
        result = mDirectDraw->CreateSurface(spec, mFrontBuffer);
        if (GfxFailed(result)) {
            // The line has always named this flag, whichever was asked for.
            LogPrintf("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
            // Second try without the antialiasing hint; the other caps stay.
            spec.caps &= ~gfx::kCapsHintAntialiasing;
            result = mDirectDraw->CreateSurface(spec, mFrontBuffer);
        }
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            continue;
        }
        // The back buffer is the one attached to the chain; a chain without it counts as a failed
        // device.
        mBackBuffer = mFrontBuffer->GetAttachedBackBuffer();
        if (!mBackBuffer) {
            LogDxError(E_FAIL, kSource, __LINE__);
            continue;
        }

        // Window and mode are set first because UpdateWindowRect reads both; full screen it takes
        // the desktop size.
        mWindowHandle = window;
        mWindowed = false;
        UpdateWindowRect();
        mFrontBuffer->ColorFill(nullptr, 0);
        mBackBuffer->ColorFill(nullptr, 0);
        mCreatedOnce = true;
        return kGfxOk;
    }
}

// The window's client area becomes width x height, the window stops being
// topmost and its top-left corner is brought into the primary monitor's
// work area. (The frame itself is fixed when the window is made.)
void CDisplay::FitWindow(Window& window, int32_t width, int32_t height) {
    window.SetClientSize(width, height);
    window.SetTopmost(false);
    const std::vector<MonitorArea> monitors = mSystem.GetMonitors();
    if (monitors.empty())
        return;
    const GfxRect& work = monitors.front().workArea;
    int32_t x = 0, y = 0;
    window.GetPosition(x, y);
    int32_t newX = x, newY = y;
    // Example: a work area from 0 to 1920 across and a window at x = -50 gives newX = 0, while a y
    // inside the area stays. Only the top-left corner is tested.
    if (x < work.left || x >= work.right)
        newX = work.left;
    if (y < work.top || y >= work.bottom)
        newY = work.top;
    if (newX != x || newY != y)
        window.SetPosition(newX, newY);
}

GfxResult CDisplay::CreateWindowed(Window* window, Window* clipWindow, int32_t width,
                                   int32_t height, bool videoMemory, uint32_t flags) {
    // No device loop here: only the primary driver is tried, once.
    ReleaseAll();
    GfxResult result = mSystem.CreateDisplay(0, mDirectDraw);
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        return result;
    }
    result = mDirectDraw->SetCooperativeLevel(CooperativeFlags(gfx::kCoopNormal));
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        // A refused cooperative level is reported as E_FAIL, not as the device's own code.
        return E_FAIL;
    }
    // kFlagHosted leaves the window's size and place to its host; a null window also skips the
    // fitting.
    if (!(flags & kFlagHosted) && window)
        FitWindow(*window, width, height);

    SurfaceSpec front;
    front.caps = gfx::kCapsPrimary;
    result = mDirectDraw->CreateSurface(front, mFrontBuffer);
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        return result;
    }
    SurfaceSpec back;
    // The back buffer is a separate off-screen surface of the asked size that the 3-D device can
    // draw on; videoMemory places it in video memory.
    back.caps = gfx::kCapsOffscreenPlain | gfx::kCaps3dDevice;
    if (videoMemory)
        back.caps |= gfx::kCapsVideoMemory;
    if (flags & kFlagAntialias)
        back.caps |= gfx::kCapsHintAntialiasing;
    back.width = width;
    back.height = height;
    result = mDirectDraw->CreateSurface(back, mBackBuffer);
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        return result;
    }
    // Presenting copies to the whole client area of the window the display
    // draws in, so the clip window needs no clipper of its own here.
    (void)clipWindow;

    mWindowHandle = window;
    mWindowed = true;
    UpdateWindowRect();
    mBackBuffer->ColorFill(nullptr, 0);
    mCreatedOnce = true;
    return kGfxOk;
}

GfxResult CDisplay::CreateOffscreenSurface(std::unique_ptr<CDisplaySurface>* surface, int32_t width,
                                           int32_t height, const PixelFormat* format,
                                           const uint32_t* caps) {
    // Needs a device, so this returns E_POINTER before any successful creation and after
    // ReleaseAll.
    if (!mDirectDraw)
        return E_POINTER;
    if (!surface)
        return E_INVALIDARG;
    SurfaceSpec spec;
    spec.caps = caps ? *caps : gfx::kCapsOffscreenPlain;
    spec.width = width;
    spec.height = height;
    if (format) {
        spec.hasFormat = true;
        spec.format = *format;
    }
    auto made = std::make_unique<CDisplaySurface>();
    const GfxResult result = made->Create(*mDirectDraw, spec);
    // *surface changes only on success; on failure it keeps what it held and the new surface is
    // freed with made.
    if (GfxFailed(result))
        return result;
    *surface = std::move(made);
    return result;
}

GfxResult CDisplay::Present() {
    return Present(std::span<const GfxRect>());
}

GfxResult CDisplay::Present(std::span<const GfxRect> changed) {
    // Both buffers are needed; one alone has nothing to show or nowhere to.
    if (!mFrontBuffer || !mBackBuffer)
        return E_POINTER;
    // Example: a buffer that stays busy is asked 1001 times, attempts 0 to 1000, before
    // DDERR_WASSTILLDRAWING is returned.
    for (int attempt = 0;; ++attempt) {
        const GfxResult result = mWindowed
                                     ? mFrontBuffer->BltChanged(&mWindowRect, *mBackBuffer, changed)
                                     : mFrontBuffer->FlipChanged(changed);
        if (result == DDERR_SURFACELOST) {
            // Both surfaces are restored but nothing is shown again; the caller gets the loss.
            mFrontBuffer->Restore();
            mBackBuffer->Restore();
            return result;
        }
        if (result == DDERR_WASSTILLDRAWING && attempt < kMaxStillDrawingRepeats)
            continue;
        return result;
    }
}

GfxResult CDisplay::ReleaseAll() {
    // The back buffer goes before the front buffer it may be attached to, and both before the
    // device.
    mBackBuffer.reset();
    mFrontBuffer.reset();
    if (mDirectDraw) {
        // The device is set back to the normal cooperative level before it is freed; this always
        // reports success.
        mDirectDraw->SetCooperativeLevel(gfx::kCoopNormal);
        mDirectDraw.reset();
    }
    return kGfxOk;
}

GfxResult CDisplay::UpdateWindowRect() {
    if (mWindowed) {
        int32_t x = 0, y = 0, width = 0, height = 0;
        if (mWindowHandle) {
            mWindowHandle->GetPosition(x, y);
            mWindowHandle->GetClientSize(width, height);
        }
        // Example: position 100,50 with a 640x480 client area gives {100, 50, 740, 530}; without a
        // window the rectangle is empty at 0,0.
        mWindowRect = {x, y, x + width, y + height};
    } else {
        int32_t width = 0, height = 0;
        mSystem.GetDesktopSize(width, height);
        mWindowRect = {0, 0, width, height};
    }
    return kGfxOk;
}

void CDisplay::GetWindowOrigin(int32_t& x, int32_t& y) {
    // Refreshed first, so the origin follows a window moved since creation.
    UpdateWindowRect();
    x = mWindowRect.left;
    y = mWindowRect.top;
}

void CDisplay::RestoreDesktopMode() {
    // Without a device there is no mode to restore.
    if (mDirectDraw)
        mDirectDraw->RestoreDisplayMode();
}
