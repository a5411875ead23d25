/*
 * Builds the device context on top of CDisplay: it checks the desktop and window size, makes the
 * display full screen or windowed, picks the 3-D device, attaches a z-buffer to the back buffer,
 * creates the device, then records a description and sets chip work-arounds. A failed attempt
 * leaves flags (mTooFewColors, mNoVideoMemoryForWindow, mDeviceSurfaceNotInVideoMemory,
 * mPaletteNeeded) that the next Create reads. Create, ReleaseDisplay and UpdateFrame run under the
 * mouse mutex, as does a device's swap-interval change, so the cursor's helper thread never meets
 * a half-built display. UpdateFrame draws the cursor into the back buffer, presents, and in a
 * window erases it again.
 */
#include "framework/graphics/display/TDXContext.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/cursor/MouseTextureListener.h"
#include "framework/graphics/display/DxError.h"
#include "platform/window/Window.h"

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

constexpr char kSource[] = "TDXContext";

// Appends the value low byte first: 0x11223344 becomes 44 33 22 11.
void PutWord(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The capability records as the dump shows them: each field a 32-bit
// little-endian word, in the order the records declare them.
std::vector<uint8_t> CapsBytes(const DisplayCaps& caps) {
    // Two words, 8 bytes, so 16 hex digits in the description.
    std::vector<uint8_t> bytes;
    PutWord(bytes, caps.videoMemoryTotal);
    PutWord(bytes, caps.videoMemoryFree);
    return bytes;
}

std::vector<uint8_t> DeviceBytes(const DeviceCaps& caps) {
    // Eight flags as 0 or 1 words, then four values: 12 words, 48 bytes, 96 hex digits.
    std::vector<uint8_t> bytes;
    for (bool flag :
         {caps.hardwareRasterization, caps.hardwareTransformAndLight, caps.separateTextureMemories,
          caps.textureFromVideoMemory, caps.colorGouraudRgb, caps.specularGouraudRgb,
          caps.texturePowerOfTwo, caps.textureSquareOnly})
        PutWord(bytes, flag ? 1 : 0);
    for (uint32_t value : {caps.maxTextureWidth, caps.maxTextureHeight, caps.maxTextureAspectRatio,
                           caps.renderBitDepths})
        PutWord(bytes, value);
    return bytes;
}

uint32_t RenderDepthBit(uint32_t depth) {
    // Maps a bit count to the bit tested against renderBitDepths; 8, 16 and 24 have their own
    // bits, and any other count, 32 included, takes 1 << 4.
    switch (depth) {
    case 8:
        return 1u << 1;
    case 16:
        return 1u << 2;
    case 24:
        return 1u << 3;
    default:
        return 1u << 4;
    }
}

int32_t Scaled(int32_t value, float scale) {
    // Rounds to nearest for non-negative products: 3 at scale 0.5 gives 1.5 + 0.5 = 2, and 801 at
    // 1.25 gives 1001.
    return static_cast<int32_t>(static_cast<float>(value) * scale + 0.5f);
}

} // namespace

bool IsWindowsVistaOrLater() {
    return true;
}

bool IsWindowsXPOrLater() {
    return true;
}

TDXContext::TDXContext(const TDXContextEnvironment& environment)
    : mEnvironment(environment), mDisplay(*environment.system, environment.desktop) {
    ReadDesktop();
}

TDXContext::~TDXContext() {
    // The restore listener is only detached, not freed, because the after-restore list it was
    // handed to owns it.
    DestroySystemCursor();
    if (mRestoreListener)
        mRestoreListener->Detach();
    mRestoreListener = nullptr;
    ReleaseDisplay();
    mCursorMainImage.clear();
    mCursorSecondImage.clear();
    mCursorMainTexture.reset();
    mCursorSecondTexture.reset();
}

void TDXContext::ReadDesktop() {
    // A device that asked for a palette stays treated as a palettised
    // desktop, whatever the desktop says later.
    RecordDesktopMode(mPaletteNeeded ? 32 : mEnvironment.system->DesktopColorCount(), 0, 0);
    // RecordDesktopMode zeroed the size; GetDesktopSize fills it in.
    mEnvironment.system->GetDesktopSize(mDesktopWidth, mDesktopHeight);
}

void TDXContext::RecordDesktopMode(int32_t colors, int32_t width, int32_t height) {
    mDesktopColors = colors;
    mDesktopWidth = width;
    mDesktopHeight = height;
}

void TDXContext::ReleaseDisplay() {
    std::lock_guard lock(mMouseMutex);
    // Cursor surfaces go first, the device before its z-buffer, and the mode is restored while the
    // display device still exists.
    ReleaseCursorSurfaces();
    mCursorShownSinceReset = false;
    mDevice.reset();
    mZBuffer.reset();
    mDisplay.RestoreDesktopMode();
    mDisplay.ReleaseAll();
    // Whatever the display covered is drawn again.
    if (mWindow)
        mWindow->Invalidate();
}

bool TDXContext::NeedsBrokenIndexedVerts(const std::string& description) {
    // Needs both "Intel" and one chip string: "Intel 82845G" gives true, "Intel HD" false. The
    // spaces in " 915" and " 965 " limit where those two can match.
    if (description.find("Intel") == std::string::npos)
        return false;
    for (const char* chip : {"82810E", "82945", "82845", " 915", " 965 "})
        if (description.find(chip) != std::string::npos)
            return true;
    return false;
}

bool TDXContext::NeedsExpandedIndexedDraws(const std::string& description) {
    // Exact whole-string match, case and spacing included.
    return description == "SiS Mirage 3 Graphics";
}

std::string TDXContext::HexBytes(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // High nibble first: bytes {0x0A, 0xFF} give "0AFF"; no bytes give an empty string.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

bool TDXContext::WindowTooBig(int32_t width, int32_t height) {
    FrameBorders borders;
    if (!mEnvironment.system->GetFrameBorders(borders))
        borders = FrameBorders();
    // Example: a 1280-wide client plus edge 2 and frame 4 is 1286, too big for a 1280-wide
    // desktop.
    return width + borders.edgeX + borders.frameX > mDesktopWidth ||
           height + borders.edgeY + borders.frameY + borders.caption > mDesktopHeight;
}

bool TDXContext::Create(Window* window, bool fullScreen, int32_t width, int32_t height,
                        uint32_t depth, uint32_t flags) {
    // The cursor's helper thread must never see a half-built display.
    std::lock_guard lock(mMouseMutex);
    return CreateLocked(window, fullScreen, width, height, depth, flags);
}

bool TDXContext::CreateLocked(Window* window, bool fullScreen, int32_t width, int32_t height,
                              uint32_t depth, uint32_t flags) {
    // With an external parent the display is always windowed and an earlier no-video-memory
    // refusal is forgotten.
    if (mEnvironment.externalParent) {
        fullScreen = false;
        mNoVideoMemoryForWindow = false;
    }
    // All of a previous creation goes first, and the desktop is read again for this attempt.
    ReleaseDisplay();
    mWindow = window;
    ReadDesktop();

    // Hosted displays and full screen skip the size test.
    if (!mEnvironment.hosted && !fullScreen && WindowTooBig(width, height))
        return false;
    // Only a colour count of -1 lets both modes through; 16 or fewer fails with mTooFewColors set;
    // any other count, such as the 32 left by a palette error, allows full screen only.
    if (mDesktopColors != -1) {
        if (mDesktopColors <= 16) {
            mTooFewColors = true;
            return false;
        }
        if (!fullScreen)
            return false;
    }

    GfxResult result = kGfxOk;
    int32_t surfaceWidth = width, surfaceHeight = height;
    if (fullScreen) {
        // flags goes on as CDisplay's selector, the device index in its high 16 bits.
        result = mDisplay.CreateFullScreen(window, width, height, depth, flags);
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            return false;
        }
    } else {
        // Once a window ran out of video memory, windowed creation is refused without trying.
        if (mNoVideoMemoryForWindow)
            return false;
        if (mEnvironment.hosted) {
            // Hosted, surfaces are made at the scaled size, and the z-buffer below follows it.
            surfaceWidth = Scaled(width, mEnvironment.viewportScale);
            surfaceHeight = Scaled(height, mEnvironment.viewportScale);
        }
        result = mDisplay.CreateWindowed(window, mSecondWindow, surfaceWidth, surfaceHeight,
                                         mDeviceSurfaceNotInVideoMemory, flags);
        if (result == DDERR_OUTOFVIDEOMEMORY)
            mNoVideoMemoryForWindow = true;
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            return false;
        }
    }
    GraphicsDisplay& display = *mDisplay.GetDirectDraw();
    display.GetDisplayMode(mDisplayMode);

    // One 3-D device stands behind each display here; it is taken when it
    // draws in hardware (or the program is hosted), at the display's depth,
    // with Gouraud colour shading.
    mHardwareDevice = false;
    DeviceCaps caps;
    result = display.GetDeviceCaps(caps);
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        return false;
    }
    // Hosted, a software device is accepted: mHardwareDevice stays false and the z-buffer goes to
    // system memory.
    const bool taken = (caps.hardwareRasterization || mEnvironment.hosted) &&
                       (caps.renderBitDepths & RenderDepthBit(mDisplayMode.bitCount)) &&
                       caps.colorGouraudRgb;
    if (taken) {
        mDeviceDescription = caps;
        mHardwareDevice = caps.hardwareRasterization;
    }
    if (!mHardwareDevice && !mEnvironment.hosted) {
        LogPrintf("TDXContext::Create failed! Could not find a hardware renderer.");
        return false;
    }

    std::vector<PixelFormat> zFormats;
    display.EnumZBufferFormats(zFormats);
    mZBufferFormat = PixelFormat();
    // The first format with depth, no alpha and at least 16 bits wins; zSpec.hasFormat then
    // follows its zBuffer field.
    for (const PixelFormat& format : zFormats)
        if (format.zBuffer && !format.alphaPixels && format.bitCount >= 16) {
            mZBufferFormat = format;
            break;
        }
    SurfaceSpec zSpec;
    zSpec.caps =
        gfx::kCapsZBuffer | (mHardwareDevice ? gfx::kCapsVideoMemory : gfx::kCapsSystemMemory);
    zSpec.width = surfaceWidth;
    zSpec.height = surfaceHeight;
    zSpec.hasFormat = mZBufferFormat.zBuffer;
    zSpec.format = mZBufferFormat;
    result = display.CreateSurface(zSpec, mZBuffer);
    if (GfxFailed(result)) {
        if (result == DDERR_OUTOFVIDEOMEMORY && !fullScreen)
            mNoVideoMemoryForWindow = true;
        LogDxError(result, kSource, __LINE__);
        return false;
    }
    // A refused attach is only logged; creation goes on.
    result = mDisplay.GetBackBuffer()->AddAttachedSurface(mZBuffer);
    if (GfxFailed(result))
        LogDxError(result, kSource, __LINE__);

    result = display.CreateDevice(mDisplay.GetBackBuffer(), mDevice);
    if (result == D3DERR_SURFACE_NOT_IN_VIDMEM) {
        mDeviceSurfaceNotInVideoMemory = true;
        return false;
    }
    if (result == DDERR_NOPALETTEATTACHED) {
        // A palettised desktop: the next attempt refuses a window.
        mDesktopColors = 32;
        // mPaletteNeeded makes every later ReadDesktop record 32 colours as well.
        mPaletteNeeded = true;
        return false;
    }
    if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        return false;
    }

    // The cursor starts afresh on the new device.
    ResetCursor();

    // Checked after the device exists, so this failure frees the display itself.
    if (caps.maxTextureWidth < 1024 || caps.maxTextureHeight < 1024) {
        LogPrintf("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
        ReleaseDisplay();
        return false;
    }

    DisplayCaps displayCaps;
    display.GetCaps(displayCaps);
    DeviceIdentifier id;
    display.GetDeviceIdentifier(id);
    char text[1024];
    // Text beyond the 1024-byte buffer is cut off by snprintf.
    std::snprintf(text, sizeof text,
                  "Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n"
                  "  Vendor ID: %x (%d)\n  Device ID: %x (%d)\n  SubSys:  : %x (%d)\n"
                  "  Revision:  %x (%d)\n  GUID:      %x:%x:%x:%x\n",
                  id.driver.c_str(), id.description.c_str(), id.driverVersionHigh,
                  id.driverVersionLow, id.vendorId, static_cast<int>(id.vendorId), id.deviceId,
                  static_cast<int>(id.deviceId), id.subSysId, static_cast<int>(id.subSysId),
                  id.revision, static_cast<int>(id.revision), id.guid[0], id.guid[1], id.guid[2],
                  id.guid[3]);
    LogPrintf("%s", text);
    mDescription += TString(text);

    // The setting is only ever set here, never cleared.
    if (NeedsBrokenIndexedVerts(id.description))
        SetSetting(TString("brokenindexedverts"), TString("1"));
    if (NeedsExpandedIndexedDraws(id.description) && mEnvironment.expandIndexedDraws)
        *mEnvironment.expandIndexedDraws = true;

    const bool expanded = mEnvironment.expandIndexedDraws && *mEnvironment.expandIndexedDraws;
    // The retry passes depth 16, so depth > 16 keeps it from recursing again; it rebuilds
    // everything from ReleaseDisplay on.
    if (GetSettingBool(TString("largevramusage")) && expanded && IsWindowsVistaOrLater() &&
        !mEnvironment.pqGiven && !mEnvironment.hosted && depth > 16) {
        if (mEnvironment.lowMemoryVideo)
            *mEnvironment.lowMemoryVideo = true;
        return CreateLocked(window, fullScreen, width, height, 16, flags);
    }

    // The capability dumps are added only on the path that succeeds.
    mDescription += TString::Format("DDCAPS: %s\n", HexBytes(CapsBytes(displayCaps)).c_str());
    mDescription +=
        TString::Format("D3DDESC: %s\n", HexBytes(DeviceBytes(mDeviceDescription)).c_str());
    mBlankWaitFailed = false;
    // Each new display starts with the current vertical-sync choice and a fresh once-only
    // blank-wait message.
    ApplySwapInterval();
    return true;
}

void TDXContext::SetVerticalSync(bool on) {
    // Without a change nothing happens; otherwise the flag is stored at once and applied under the
    // mutex if a device exists, or at the next Create.
    if (on == mVerticalSync)
        return;
    mVerticalSync = on;
    std::lock_guard lock(mMouseMutex);
    if (mDevice)
        ApplySwapInterval();
}

void TDXContext::ApplySwapInterval() {
    GraphicsDisplay* display = GetDirectDraw();
    if (!display)
        return;
    // Resetting here lets a blank-wait failure be logged again after each interval change.
    mBlankWaitFailed = false;
    if (const GfxResult r = display->SetSwapInterval(mVerticalSync ? 1 : 0); GfxFailed(r)) {
        LogPrintf("Vertical sync %s: the display refuses the swap interval",
                  mVerticalSync ? "on" : "off");
        LogDxError(r, kSource, __LINE__);
    }
}

GfxResult TDXContext::UpdateFrame() {
    return UpdateFrame(std::span<const GfxRect>());
}

GfxResult TDXContext::UpdateFrame(std::span<const GfxRect> changed) {
    std::lock_guard lock(mMouseMutex);
    // The rectangle is refreshed under the lock before the cursor uses it.
    UpdateWindowRect();
    if (mCursorSurfacesLost) {
        RestoreMouseImage();
        // Surfaces still lost: the frame is skipped and 0 returned, so a later frame tries again.
        if (mCursorSurfacesLost)
            return kGfxOk;
    }
    if (mCursorSurfacesToRecreate) {
        // With no cursor picture (width 0) the flag is just cleared; a failed rebuild skips the
        // frame and keeps the flag for the next one.
        if (mCursorWidth > 0 && !CreateCursorSurfaces())
            return kGfxOk;
        mCursorSurfacesToRecreate = false;
    }
    mCursorBackgroundSaved = false;
    mCursorDrew = false;
    // (-1, -1) draws at the pointer's place into the back buffer; mCursorDrew then tells whether
    // it drew.
    UpdateCursor(-1, -1, true);
    const bool drew = mCursorDrew;
    // Only windowed presents wait for the blank here.
    if (mDisplay.IsWindowed() && mVerticalSync) {
        if (GraphicsDisplay* display = GetDirectDraw())
            if (const GfxResult r = display->WaitForVerticalBlank();
                GfxFailed(r) && !mBlankWaitFailed) {
                // Said once per display, not at every frame.
                mBlankWaitFailed = true;
                LogDxError(r, kSource, __LINE__);
            }
    }
    // The cursor's pixels, and those it stood on before, are no changed
    // rectangle of the frame.
    const GfxResult result = mDisplay.Present(drew ? std::span<const GfxRect>() : changed);
    if (mDisplay.IsWindowed() && drew) {
        // The cursor now stands on the front buffer; the back buffer gets
        // the frame's own pixels back for the next update.
        EraseCursor();
        mCursorBackgroundSaved = true;
    }
    return result;
}
