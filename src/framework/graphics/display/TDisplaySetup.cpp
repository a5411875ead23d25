/*
 * Builds and rebuilds the rendering display for the main window. It picks windowed or full-screen
 * mode and forces full screen when the desktop is paletted, too small for the framed window, short
 * of video memory, or in low-memory mode. SetDisplay is the entry point: it serialises on the
 * context's mouse mutex and a re-entrancy flag, then SetDisplayGuarded decides the mode and tears
 * down and re-creates the device through TDXContext. Fail either marks the display broken or
 * retries in the other mode, and Succeed configures the new device and calls back into
 * TDisplayHost so the owner can reload its assets. Restore later tries to recover a broken display
 * in place and rebuilds through SetDisplay when it cannot. Low-memory mode is kept across runs in
 * a display file that the constructor reads and OnOutOfVideoMemory writes.
 */
#include "framework/graphics/display/TDisplaySetup.h"

#include "framework/core/files/TFile.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/xml/TXmlNode.h"
#include "framework/graphics/display/DxError.h"
#include "platform/desktop/Desktop.h"
#include "platform/graphics/DeviceMatrix.h"
#include "platform/process/ProcessControl.h"
#include "platform/window/Window.h"

#include <cstdlib>

using namespace platform;

namespace {

// Tag passed to LogDxError with every device error logged here.
constexpr char kSource[] = "TRenderer";

// Shared by two exits: low-memory mode when pqGiven is set, and a window lacking video memory
// under an external parent.
constexpr char kOutOfMemoryText[] =
    "You cannot run this application at your current screen resolution or bit depth (out of "
    "memory). Change your display settings and run again. Closing other applications might "
    "also help.";

// Clears a re-entrancy flag however the scope ends (an exit request of the
// process control may unwind through it).
struct ClearOnExit {
    // Held by reference, so the guarded flag must outlive the guard, as members of TDisplaySetup
    // do.
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

} // namespace

// The environment's expandIndexedDraws and lowMemoryVideo are pointed at this object's members
// before the context is made from it, so anything holding those pointers sees later changes, such
// as OnOutOfVideoMemory turning low-memory mode on.
TDisplaySetup::TDisplaySetup(const TDXContextEnvironment& environment, Window* mainWindow,
                             const TDisplayHost& host)
    : mEnvironment(environment), mMainWindow(mainWindow), mHost(host) {
    mEnvironment.expandIndexedDraws = &mExpandIndexedDraws;
    mEnvironment.lowMemoryVideo = &mLowMemoryVideo;
    mContext = std::make_unique<TDXContext>(mEnvironment);
    // With pqGiven the display file is never read, so low-memory mode starts off for the run.
    if (mEnvironment.pqGiven)
        return;
    TXmlNode root;
    root.LoadFile(TString(kDisplayFile));
    const TXmlNode* settings = root.FindChild("Settings");
    // Any nonzero integer in the attribute turns low-memory mode on; without a Settings node the
    // mode stays off.
    if (settings && std::atoi(settings->GetAttribute("LowMemoryVideo").CStr()) != 0) {
        mLowMemoryVideo = true;
        LogPrintf("Low memory video card setting enabled!");
    }
}

bool TDisplaySetup::Active() const {
    // With no isActive callback the program always counts as active, so SetDisplay never skips for
    // inactivity.
    return mHost.isActive ? mHost.isActive() : true;
}

uint32_t TDisplaySetup::Now() const {
    // With no clock, time stays 0: MarkBrokenThrottled then never marks, and the 1000 ms wait in
    // SetDisplayGuarded lasts as long as mEverBroken is set.
    return mHost.now ? mHost.now() : 0;
}

// Without a desktop the text only goes to the log and the flags are ignored.
void TDisplaySetup::Box(const char* caption, const char* text, uint32_t flags) {
    if (mEnvironment.desktop)
        mEnvironment.desktop->ShowMessageBox(caption, text, flags);
    else
        LogPrintf("%s: %s", caption, text);
}

// The process ends here; a test's process control returns, and so does this.
void TDisplaySetup::Exit() {
    CurrentProcessControl().Exit(-1);
}

void TDisplaySetup::Sleep(uint32_t ms) {
    CurrentProcessControl().Sleep(ms);
}

// Adds the frame around the client area to the requested size and compares the result with the
// desktop. For example, 800 wide with edgeX 2 and frameX 4 needs 806, too big for an 800-wide
// desktop. The caption counts only vertically, and failed border queries fall back to
// default-constructed borders.
bool TDisplaySetup::WindowTooBig(int32_t width, int32_t height) const {
    FrameBorders borders;
    if (!mEnvironment.system->GetFrameBorders(borders))
        borders = FrameBorders();
    return mContext->GetDesktopWidth() < width + borders.edgeX + borders.frameX ||
           mContext->GetDesktopHeight() < height + borders.edgeY + borders.frameY + borders.caption;
}

// Reports the target size last recorded by SetDisplayGuarded, which is set before creation and so
// is kept even when creation failed.
void TDisplaySetup::GetDisplayMode(int& width, int& height, bool& fullScreen) const {
    width = mTargetRect.Width();
    height = mTargetRect.Height();
    fullScreen = mFullScreen;
}

void TDisplaySetup::SetDisplay(uint32_t width, uint32_t height, bool fullScreen, bool force,
                               bool quiet, bool hosted) {
    // Readiness is cleared first; only the unchanged-mode shortcut and a successful Succeed set it
    // again, so every early return leaves the display not ready.
    mReady = false;
    std::lock_guard lock(mContext->GetMouseMutex());
    // A nested call backs off for 50 ms and changes nothing. Fail clears mInSetup on purpose
    // before it retries.
    if (mInSetup) {
        Sleep(50);
        return;
    }
    mInSetup = true;
    // Clears mInSetup on return and on unwinding through Exit.
    const ClearOnExit clear{mInSetup};
    SetDisplayGuarded(width, height, fullScreen, force, quiet, hosted);
}

void TDisplaySetup::SetDisplayGuarded(uint32_t width, uint32_t height, bool fullScreen, bool force,
                                      bool quiet, bool hosted) {
    // Portal mode always runs windowed and without message boxes.
    if (mHost.portal && mHost.portal()) {
        fullScreen = false;
        quiet = true;
    }
    if (!mMainWindow)
        return;
    // Captured after the portal override but before any forcing, so Fail knows whether full screen
    // was asked for or imposed.
    const bool requested = fullScreen;
    if (mMainWindow->IsMinimized()) {
        Sleep(100);
        return;
    }
    // Low-memory mode normally forces full screen; with pqGiven it ends the process instead.
    if (mLowMemoryVideo) {
        if (mEnvironment.pqGiven) {
            Box("Error", kOutOfMemoryText, kMbOk | kMbIconWarning);
            Exit();
            return;
        }
        LogPrintf("SetDisplay Forcing Fullscreen (MEMORY)");
        fullScreen = true;
    }
    const bool active = Active();
    // An inactive program changes nothing unless the caller forces it.
    if (!active && !force)
        return;
    if (mHost.placeInHost && mHost.placeInHost()) {
        if (mEnvironment.externalParent && mHost.externalParentExists &&
            !mHost.externalParentExists()) {
            LogPrintf("Error: mExternalWindowParent is lost, exiting!");
            Exit();
            return;
        }
        if (mEnvironment.externalParent && !fullScreen)
            hosted = true;
        PlaceInHost(fullScreen);
    }
    if (mFatal) {
        Exit();
        return;
    }
    const bool externalParent = mEnvironment.externalParent;
    // Under an external parent, a rebuild within 1000 ms of the last breakage is skipped, to keep
    // repeated failures from spinning.
    if (externalParent && mEverBroken && Now() - mLastBrokenTime < 1000)
        return;
    // Restore rebuilds instead of restoring surfaces until this count reaches 3 again.
    mWorkingCount = 0;

    // GetDesktopColors of -1 counts as a non-paletted desktop; any other value forces full screen
    // or, under an external parent, exits.
    const bool paletted = mContext->GetDesktopColors() != -1;
    if (!fullScreen && paletted) {
        if (externalParent) {
            Box("Error",
                "You cannot run this application when your video mode is 8 bits or less. Change "
                "your display settings and run again.",
                kMbOk | kMbIconWarning);
            Exit();
            return;
        }
        LogPrintf("SetDisplay Forcing Fullscreen (PALLETTED)");
        fullScreen = true;
    }
    // Compared after forcing: a forced full-screen request that matches the current mode just
    // becomes ready without a rebuild.
    if (fullScreen == mFullScreen && static_cast<int32_t>(width) == mTargetRect.Width() &&
        static_cast<int32_t>(height) == mTargetRect.Height() && !force) {
        mReady = true;
        return;
    }

    // The size check uses the viewport-scaled size, for example 1024 x 768 at scale 1.5 becomes
    // 1536 x 1152. It is skipped entirely when pqGiven is set.
    bool memoryCheck = true;
    if (!mEnvironment.pqGiven) {
        const auto scaledW =
            static_cast<int32_t>(static_cast<float>(width) * mEnvironment.viewportScale);
        const auto scaledH =
            static_cast<int32_t>(static_cast<float>(height) * mEnvironment.viewportScale);
        if (!fullScreen && WindowTooBig(scaledW, scaledH)) {
            memoryCheck = false;
            if (externalParent) {
                Box("Error",
                    "You cannot run this application at your current screen resolution. Change "
                    "your display settings and run again.",
                    kMbOk | kMbIconWarning);
                Exit();
                return;
            }
            LogPrintf("SetDisplay Forcing Fullscreen (SMALL)");
            fullScreen = true;
        }
    }
    // The video-memory query is made only for a window that is still windowed after the size
    // check.
    if (memoryCheck && !fullScreen && mContext->HasNoVideoMemoryForWindow()) {
        if (externalParent) {
            Box("Error", kOutOfMemoryText, kMbOk | kMbIconWarning);
            Exit();
            return;
        }
        LogPrintf("SetDisplay Forcing Fullscreen (MEMORY)");
        fullScreen = true;
    }

    // Tear-down.
    if (mHost.releaseAssets)
        mHost.releaseAssets();
    if (mHost.displayReset)
        mHost.displayReset();
    // The new mode is recorded before creation, so after a failure the same arguments match it and
    // count as unchanged unless forced.
    mFullScreen = fullScreen;
    mTargetRect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    mDevice.reset();
    mScreenSurface.reset();
    mBroken = false;
    // Broken state and its setting are cleared here; a failed creation sets them again through
    // MarkBroken.
    SetSetting(TString(kSettingDxBroken), TString("0"));
    mContext->ReleaseDisplay();
    // The notice queued by OnOutOfVideoMemory is shown once, after the old display is gone.
    if (mOutOfMemoryNotice) {
        Box("Reconfiguring",
            "Your video card doesn't have enough memory in the current mode. Changing to another "
            "mode. This setting will be saved so you won't see this box again. This will take "
            "less than a minute. Press OK to continue.",
            kMbOk | kMbIconWarning);
        mOutOfMemoryNotice = false;
    }

    // Creation; a refused antialiasing surface is asked for once more without.
    const uint32_t depth = mLowMemoryVideo ? 16 : 32;
    // Antialiasing is asked for only while the hint stays on.
    uint32_t flags =
        1 | (hosted ? CDisplay::kFlagHosted : 0) | (mHintAntialias ? CDisplay::kFlagAntialias : 0);
    bool created = mContext->Create(mMainWindow, fullScreen, static_cast<int32_t>(width),
                                    static_cast<int32_t>(height), depth, flags);
    // Runs at most once because the flag is removed inside. The hint also stays off for later
    // rebuilds in this run.
    while (!created && (flags & CDisplay::kFlagAntialias)) {
        mAntialias = false;
        mHintAntialias = false;
        flags &= ~CDisplay::kFlagAntialias;
        created = mContext->Create(mMainWindow, fullScreen, static_cast<int32_t>(width),
                                   static_cast<int32_t>(height), depth, flags);
    }
    if (!created) {
        // Fail gets the mode the caller asked for, not the forced one.
        Fail(width, height, requested, quiet, active);
        return;
    }
    Succeed(fullScreen, hosted);
}

// requested: full screen as the caller asked for it, before any forcing.
void TDisplaySetup::Fail(uint32_t width, uint32_t height, bool requested, bool quiet, bool active) {
    // Too few colours is fatal: mFatal makes every later SetDisplay exit at once.
    if (mContext->HasTooFewColors()) {
        if (!quiet)
            Box("Error",
                "DirectX requires that you have your screen set to 256 color mode or higher for "
                "any DirectX application to run. Please go to your control panel and select 256 "
                "color mode or install new video drivers to run this game. Exiting.",
                kMbOk);
        mFatal = true;
        Exit();
        return;
    }
    // Under an external parent no other mode is tried; the display just stays broken for Restore.
    if (mEnvironment.externalParent) {
        MarkBroken();
        return;
    }
    // A display that has worked full screen before and fails full screen again is treated as a
    // transient loss, not as a missing mode.
    if (mWasFullScreen && requested) {
        MarkBroken();
        Sleep(150);
        return;
    }
    const bool foreground = mMainWindow->IsForeground();
    // Outside a fallback, creation while inactive or in the background is not trusted to fail for
    // good: the display is marked broken and rebuilt later.
    if (!mInFallback && !(active && foreground)) {
        LogPrintf("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
                  foreground ? "FOREGROUND" : "BACKGROUND");
        MarkBroken();
        return;
    }
    const bool paletted = mContext->GetDesktopColors() != -1;
    const bool tooBig = WindowTooBig(static_cast<int32_t>(width), static_cast<int32_t>(height));
    const bool noMemory = mContext->HasNoVideoMemoryForWindow();
    // A window that cannot work here is switched to full screen with a forced nested call.
    // mInSetup is cleared so that call is not rejected as re-entrant, and mInFallback makes a
    // second failure final.
    if (!requested && (paletted || tooBig || noMemory)) {
        if (!quiet) {
            const char* text =
                paletted ? "Cannot run in 256 color mode or lower in a window. Switching to full "
                           "screen."
                : tooBig ? "Cannot run in a window when your desktop is set to 800x600 or lower "
                           "resolution. Switching to full screen."
                         : "Cannot run in a window: Insufficient video memory. Switching to full "
                           "screen.";
            Box("Error", text, kMbOk);
        }
        mInFallback = true;
        mInSetup = false;
        SetDisplay(width, height, true, true, false, false);
        return;
    }
    // A failure while already falling back ends the program through a quit message and marks setup
    // fatal.
    if (mInFallback) {
        LogPrintf("ERROR FALLBACK FAILED");
        Box("Error",
            "Failed to initialize window. Please try running the game again. If that doesn't "
            "help, try changing the screen resolution and color depth. If that fails, then your "
            "video card does not support this game.",
            kMbOk | kMbIconError);
        mMainWindow->PostQuitMessage(0);
        mFatal = true;
        return;
    }
    // Otherwise the other mode is tried once. The full-screen failure shows its box after the
    // windowed retry, and the windowed failure shows it before the full-screen retry.
    mInFallback = true;
    mInSetup = false;
    if (requested) {
        SetDisplay(width, height, false, true, false, false);
        if (!quiet)
            Box("Error",
                "Failed to initialize full screen mode. Your video card is not supported. Trying "
                "to run in a window.",
                kMbOk);
    } else {
        if (!quiet)
            Box("Error", "Failed to initialize windowed mode. Trying full screen.", kMbOk);
        // Not forced, but the mode differs from the recorded one, so the nested call still
        // rebuilds while active.
        SetDisplay(width, height, true, false, false, false);
    }
}

// A window of the host's cannot hold this program's window here: the
// window stays a borderless one of its own, which the display clips to.
void TDisplaySetup::PlaceInHost(bool fullScreen) {
    // Without an external parent the context gets no second window; with one, a windowed main
    // window is moved to the origin before being handed over.
    if (!mEnvironment.externalParent) {
        mContext->SetSecondWindow(nullptr);
        return;
    }
    if (!fullScreen)
        mMainWindow->SetPosition(0, 0);
    mContext->SetSecondWindow(mMainWindow);
}

// Brings a window made at the top-left corner to the middle of the monitor
// it lies on, when it fits there. A window that knows the frame round it
// centres itself with it, in the monitor's work area: a title bar the
// monitor's middle did not count would push the frame's bottom off the
// screen.
void TDisplaySetup::CenterWindow() {
    // A true result means the window centred itself and nothing else is done.
    if (mMainWindow->CentreOnDesktop())
        return;
    int32_t x = 0, y = 0, width = 0, height = 0;
    mMainWindow->GetPosition(x, y);
    mMainWindow->GetClientSize(width, height);
    const std::vector<MonitorArea> monitors = mEnvironment.system->GetMonitors();
    if (monitors.empty())
        return;
    // Picks the monitor whose bounds hold the window's top-left corner, with left and top
    // inclusive; if none does, the first monitor is used.
    const MonitorArea* nearest = &monitors.front();
    for (const MonitorArea& monitor : monitors)
        if (x >= monitor.bounds.left && x < monitor.bounds.right && y >= monitor.bounds.top &&
            y < monitor.bounds.bottom) {
            nearest = &monitor;
            break;
        }
    const GfxRect& area = nearest->bounds;
    // A window larger than the monitor stays where it is.
    if (width > area.Width() || height > area.Height())
        return;
    // For example, an 800-wide window on a monitor at left 0 and 1920 wide goes to x = 560.
    mMainWindow->SetPosition(area.left + (area.Width() - width) / 2,
                             area.top + (area.Height() - height) / 2);
}

// Sets lit, depth-tested, alpha-blended defaults and texture modulation on stage 0. A failing
// state is logged and the rest are still applied.
void TDisplaySetup::ApplyDefaultState(GraphicsDevice& device) {
    struct StateValue {
        RenderState state;
        uint32_t value;
    };
    static const StateValue kStates[] = {
        {RenderState::Ambient, 0xFFFFFFFF},
        {RenderState::ZEnable, 1},
        {RenderState::ZWriteEnable, 1},
        {RenderState::ColorVertex, 1},
        {RenderState::Lighting, 1},
        {RenderState::NormalizeNormals, 1},
        {RenderState::DiffuseMaterialSource, gfx::kMaterialSourceMaterial},
        {RenderState::AmbientMaterialSource, gfx::kMaterialSourceMaterial},
        {RenderState::SpecularMaterialSource, gfx::kMaterialSourceMaterial},
        {RenderState::EmissiveMaterialSource, gfx::kMaterialSourceMaterial},
        {RenderState::SrcBlend, gfx::kBlendSrcAlpha},
        {RenderState::DestBlend, gfx::kBlendInvSrcAlpha},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::Wrap0, 0},
        {RenderState::AlphaTestEnable, 1},
        {RenderState::AlphaRef, 1},
        {RenderState::AlphaFunc, gfx::kCmpGreaterEqual},
        {RenderState::ShadeMode, gfx::kShadeGouraud},
    };
    struct StageValue {
        StageState state;
        uint32_t value;
    };
    static const StageValue kStages[] = {
        {StageState::MagFilter, gfx::kFilterLinear}, {StageState::MinFilter, gfx::kFilterLinear},
        {StageState::MipFilter, gfx::kMipLinear},    {StageState::ColorArg1, gfx::kArgTexture},
        {StageState::ColorArg2, gfx::kArgCurrent},   {StageState::ColorOp, gfx::kOpModulate},
        {StageState::AlphaArg1, gfx::kArgTexture},   {StageState::AlphaArg2, gfx::kArgCurrent},
        {StageState::AlphaOp, gfx::kOpModulate},
    };
    for (const StateValue& s : kStates)
        if (const GfxResult r = device.SetRenderState(s.state, s.value); GfxFailed(r))
            LogDxError(r, kSource, __LINE__);
    for (const StageValue& s : kStages)
        if (const GfxResult r = device.SetStageState(0, s.state, s.value); GfxFailed(r))
            LogDxError(r, kSource, __LINE__);
}

void TDisplaySetup::Succeed(bool fullScreen, bool hosted) {
    mInFallback = false;
    if (!hosted) {
        int32_t x = -1, y = -1;
        mMainWindow->GetPosition(x, y);
        // Only a window left exactly at the origin is centred, so positions set by PlaceInHost or
        // by the user stay as they are.
        if (x == 0 && y == 0 && !fullScreen)
            CenterWindow();
        mMainWindow->Show(ShowCommand::Show);
        if (fullScreen)
            mMainWindow->SetForeground();
    }
    // Caps are read right after creation and cached for texture and lighting decisions.
    mDevice = mContext->GetDevice();
    DeviceCaps caps;
    mDevice->GetCaps(caps);
    mSeparateTextureMemories = caps.separateTextureMemories;
    mNoSpecular = !caps.specularGouraudRgb;
    // An aspect limit of 0 is treated as no limit. A limit of 8 gives square-only textures, and 64
    // or more does not.
    mSquareTexturesOnly = caps.textureSquareOnly ||
                          (caps.maxTextureAspectRatio != 0 && caps.maxTextureAspectRatio < 64);
    mDevice->GetRenderTarget(mScreenSurface);
    ApplyDefaultState(*mDevice);
    if (mHost.representFrame && mHost.representFrame())
        mContext->UpdateFrame();

    // IsDeviceValid marks the display broken if the display object or device is missing, so the
    // rest of setup is skipped and mReady stays false.
    if (IsDeviceValid()) {
        mDevice->SetTransform(TransformKind::World, DeviceMatrix::Identity());
        mDevice->SetTransform(TransformKind::View, DeviceMatrix::Identity());
        // A zero height uses aspect 1 to avoid dividing by zero; 800 x 600 gives 1.333. The field
        // of view is a quarter pi, or 45 degrees.
        const float aspect = mTargetRect.Height() > 0 ? static_cast<float>(mTargetRect.Width()) /
                                                            static_cast<float>(mTargetRect.Height())
                                                      : 1.0f;
        mDevice->SetTransform(TransformKind::Projection,
                              MatrixPerspectiveFovLH(0.7853982f, aspect, 0.1f, 1000.0f));
        Material material;
        material.diffuse = {1, 1, 1, 1};
        material.ambient = {0.5f, 0.5f, 0.5f, 1};
        material.specular = {1, 1, 1, 1};
        material.emissive = {0, 0, 0, 1};
        material.power = 1;
        mDevice->SetMaterial(material);
        // The default cursor is applied at most once per object, and only when the context has no
        // mouse image.
        if (!mContext->HasMouseImage() && !mDefaultCursorSet) {
            mDefaultCursorSet = true;
            if (mHost.defaultCursor)
                mHost.defaultCursor();
        }
        RestoreAssets();
        // After this, a failed full-screen request is handled as a transient loss in Fail.
        if (fullScreen)
            mWasFullScreen = true;
        uint32_t hertz = 0;
        if (GraphicsDisplay* display = mContext->GetDirectDraw()) {
            display->GetMonitorFrequency(hertz);
            // The frequency is saved whatever GetMonitorFrequency returns, starting from 0.
            SetSetting(TString("monitorfrequency"), TString::Format("%d", static_cast<int>(hertz)));
            DisplayMode mode;
            if (!GfxFailed(display->GetDisplayMode(mode)))
                mDisplayDepth = mode.bitCount;
        }
        mReady = true;
    }
}

bool TDisplaySetup::SetFullScreen(bool fullScreen) {
    // Refuses windowed mode when SetDisplayGuarded would force full screen anyway, returning false
    // without change. Otherwise the call is not forced, so an inactive program gets true but no
    // change.
    if (!fullScreen && (mContext->GetDesktopColors() != -1 ||
                        WindowTooBig(mTargetRect.Width(), mTargetRect.Height()) ||
                        mContext->HasNoVideoMemoryForWindow() || mLowMemoryVideo))
        return false;
    SetDisplay(static_cast<uint32_t>(mTargetRect.Width()),
               static_cast<uint32_t>(mTargetRect.Height()), fullScreen, false, false, false);
    return true;
}

// Records when the breakage happened for the throttles and saves the broken flag as a setting.
void TDisplaySetup::MarkBroken() {
    mLastBrokenTime = Now();
    mEverBroken = true;
    mBroken = true;
    SetSetting(TString(kSettingDxBroken), TString("1"));
}

void TDisplaySetup::MarkBrokenThrottled() {
    // Unsigned time: "earlier than now minus 250 ms", also right after start.
    const uint32_t now = Now();
    // For example, with the last breakage at 700, a call at now = 1000 marks, because 700 < 750,
    // while a call at now = 900 does not.
    if (now >= 250 && mLastBrokenTime < now - 250)
        MarkBroken();
}

// Has a side effect: a missing display object or device marks the display broken.
bool TDisplaySetup::IsDeviceValid() {
    if (mBroken)
        return false;
    if (mContext->GetDirectDraw() && mDevice)
        return true;
    MarkBroken();
    return false;
}

void TDisplaySetup::RestoreAssets() {
    if (!IsDeviceValid()) {
        LogPrintf("RestoreAssets: DX broken");
        return;
    }
    if (mHost.restoreAssets)
        mHost.restoreAssets();
}

// A nested Restore marks the display broken and backs off instead of recovering twice.
void TDisplaySetup::Restore() {
    if (mRestoring) {
        MarkBroken();
        Sleep(50);
        return;
    }
    mRestoring = true;
    const ClearOnExit clear{mRestoring};
    // Rebuilds in the recorded mode with force, so the unchanged-mode shortcut cannot skip it.
    const auto rebuild = [&](bool quiet) {
        SetDisplay(static_cast<uint32_t>(mTargetRect.Width()),
                   static_cast<uint32_t>(mTargetRect.Height()), mFullScreen, true, quiet, false);
    };
    // Runs the steps as a lambda so each early return leaves through the same guard.
    [&] {
        if (!mMainWindow || mMainWindow->IsMinimized()) {
            Sleep(100);
            return;
        }
        if (mHost.releaseAssets)
            mHost.releaseAssets();
        GraphicsDisplay* display = mContext->GetDirectDraw();
        // A missing display object or a pending out-of-memory notice always rebuilds, quietly; the
        // notice itself is shown inside SetDisplayGuarded.
        if (!display || mOutOfMemoryNotice) {
            LogPrintf("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
            rebuild(true);
            return;
        }
        GfxResult result = display->TestCooperativeLevel();
        if (GfxFailed(result)) {
            // At most five passes, each sleeping 100 ms. A wrong mode rebuilds at once, while
            // inactivity or exclusive mode held elsewhere gives up. A lost exclusive mode is asked
            // for again, and after pass 3 it gives up. Even when the retry succeeds, the loop
            // exits into a full rebuild.
            for (int pass = 0;; ++pass) {
                if (result == DDERR_WRONGMODE) {
                    rebuild(false);
                    return;
                }
                if (!Active())
                    return;
                Sleep(100);
                if (result == DDERR_EXCLUSIVEMODEALREADYSET)
                    return;
                if (result == DDERR_NOEXCLUSIVEMODE)
                    result =
                        display->SetCooperativeLevel(gfx::kCoopExclusive | gfx::kCoopFullScreen);
                if (pass > 3)
                    return;
                if (!GfxFailed(result))
                    break;
            }
            if (result != kGfxOk)
                LogDxError(result, kSource, __LINE__);
            LogPrintf("Restore: Test Cooperative level failed. Calling SetDisplay");
            rebuild(false);
            return;
        }
        // A display that has not yet counted three working frames since the last rebuild is
        // rebuilt instead of restored, or just marked broken while inactive.
        if (mWorkingCount < 3) {
            if (!Active()) {
                MarkBroken();
                return;
            }
            LogPrintf("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()",
                      static_cast<int>(mWorkingCount));
            rebuild(false);
            return;
        }
        // Broken state is cleared before restoring surfaces, so RestoreAssets passes its
        // IsDeviceValid check.
        mWorkingCount = 0;
        mBroken = false;
        SetSetting(TString(kSettingDxBroken), TString("0"));
        result = display->RestoreAllSurfaces();
        if (!GfxFailed(result)) {
            RestoreAssets();
            if (mHost.restoreCursors)
                mHost.restoreCursors();
            return;
        }
        // Any surface failure ends in a rebuild; only the log line differs.
        if (result == DDERR_WRONGMODE) {
            LogPrintf("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling "
                      "SetDisplay.");
        } else {
            LogPrintf("RestoreAllSurfaces failed!\n");
            LogDxError(result, kSource, __LINE__);
        }
        rebuild(false);
    }();
}

void TDisplaySetup::OnOutOfVideoMemory() {
    // Acts only the first time and only with a live display. It marks the display broken and
    // queues the notice, so the next Restore rebuilds in 16-bit full screen, or exits when pqGiven
    // is set.
    if (mLowMemoryVideo || !mContext->GetDirectDraw())
        return;
    LogPrintf("OutOfVideoMemory triggered!");
    mLowMemoryVideo = true;
    MarkBroken();
    mOutOfMemoryNotice = true;
    WriteDisplayFile();
}

// When the file cannot be written the low-memory mode still holds for this
// run.
void TDisplaySetup::WriteDisplayFile() {
    // Writes one Settings element with LowMemoryVideo set to 1, which the constructor reads on the
    // next run unless pqGiven is set.
    TXmlNode settings(TString("Settings"));
    settings.SetAttribute("LowMemoryVideo", TString("1"));
    const std::string text = settings.ToString().ToStd();
    TFile file;
    if (!file.Open(kDisplayFile, kFileWriteText) ||
        file.Write(text.data(), static_cast<int32_t>(text.size())) !=
            static_cast<int32_t>(text.size()))
        LogPrintf("Could not write %s", kDisplayFile);
}
