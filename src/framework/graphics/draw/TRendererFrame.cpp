// The renderer's frames: begin and end of frame, presentation, the state
// sets of 2-D and 3-D blocks and the selection of a texture.

#include "framework/core/log/TLog.h"
#include "framework/graphics/TRenderer.h"
#include "framework/graphics/display/DxError.h"

using namespace platform;

namespace {

// Tag passed to LogDxError with each failure logged in this file.
constexpr char kSource[] = "dxdisplayhandler";

} // namespace

// A true result means a scene has begun and mInFrame is set, so drawing may follow and EndDraw
// will end the scene. On a false result the caller must skip drawing this frame. The steps run in
// a fixed order: check the device, check the surfaces, wait on the flip, preserve the picture if
// asked, begin the scene, count the frame, then clear the z-buffer.
bool TRenderer::BeginDraw(bool preserve) {
    // 1.
    GraphicsDevice* device = Device();
    // With no device, or a renderer already marked broken, there is nothing to begin.
    if (!device || IsBroken())
        return false;
    TDXContext& context = mSetup->GetContext();
    // 2.
    const SurfacePtr& front = context.GetFrontBuffer();
    const SurfacePtr& back = context.GetBackBuffer();
    // A lost front buffer marks the renderer broken only when the host reports that it is in the
    // foreground, or when the host gives no foreground test at all. In the background the frame is
    // just skipped, and the next call tries again.
    if (front && front->IsLost() == DDERR_SURFACELOST) {
        if (!mHost.isForeground || mHost.isForeground())
            MarkBroken();
        return false;
    }
    // A lost back buffer only skips this frame; it does not mark the renderer broken.
    if (back && back->IsLost() == DDERR_SURFACELOST)
        return false;
    // 3.
    if (front) {
        const GfxResult flip = front->GetFlipStatus();
        // While the previous flip is still running, the frame is skipped rather than blocking.
        // Other flip errors are logged but do not stop the frame.
        if (flip == DDERR_WASSTILLDRAWING)
            return false;
        if (GfxFailed(flip))
            LogDxError(flip, kSource, __LINE__);
    }
    // 4.
    if (preserve && !context.PreserveFrame()) {
        MarkBroken();
        return false;
    }
    // 5.
    GfxResult result = device->BeginScene();
    // A lost surface at BeginScene gets one Restore and one retry. Restore may replace the device,
    // so Device() is read again before the retry. A second failure marks the renderer broken,
    // while a first failure of any other kind only logs and returns.
    if (result == DDERR_SURFACELOST) {
        LogPrintf("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
        Restore();
        device = Device();
        if (IsBroken() || !device) {
            mInFrame = false;
            return false;
        }
        result = device->BeginScene();
        if (GfxFailed(result)) {
            LogDxError(result, kSource, __LINE__);
            MarkBroken();
            mInFrame = false;
            return false;
        }
    } else if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        mInFrame = false;
        return false;
    }
    // 6.
    mSetup->CountWorkingFrame();
    ++mWorkingCount;
    // 7. The z-buffer only; the colour buffer keeps its picture.
    SetDeviceViewport(mTargetRect, mTargetRect);
    if (const GfxResult r = device->Clear(gfx::kClearZBuffer, 0, 1.0f, 0); GfxFailed(r))
        LogDxError(r, kSource, __LINE__);
    SetDeviceViewport(TRect::Intersection(mViewport, mClipRect), mTargetRect);
    // 8.
    mInFrame = true;
    return true;
}

void TRenderer::EndDraw(bool present) {
    EndDraw(present, {});
}

void TRenderer::EndDraw(bool present, const std::vector<TRect>& changed) {
    // 1.
    if (!mInFrame)
        return;
    // mInFrame is cleared before anything can fail, so a second EndDraw call does nothing.
    mInFrame = false;
    GraphicsDevice* device = Device();
    if (!device)
        return;
    // 2.
    GfxResult result = device->EndScene();
    // A failed EndScene marks the renderer broken and returns without presenting or restoring. Any
    // other EndScene error is logged, skips presenting, and then reaches Restore below.
    if (result == D3DERR_SCENE_END_FAILED) {
        MarkBroken();
        return;
    }
    if (GfxFailed(result))
        LogDxError(result, kSource, __LINE__);
    // 3.
    const bool background = mHost.inBackgroundMode && mHost.inBackgroundMode();
    if (present && !background && !GfxFailed(result)) {
        // The changed rects are copied field by field. The one-argument overload passes an empty
        // list, which gives an empty region.
        std::vector<GfxRect> region;
        region.reserve(changed.size());
        for (const TRect& r : changed)
            region.push_back(GfxRect{r.left, r.top, r.right, r.bottom});
        result = UpdateFrame(region);
    }
    // 4.
    if (result == DDERR_SURFACELOST) {
        LogPrintf("TPlatform::EndDraw: DDERR_SURFACELOST on UpdateFrame or EndScene");
        Restore();
    } else if (GfxFailed(result)) {
        LogDxError(result, kSource, __LINE__);
        LogPrintf("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
        Restore();
    }
}

// The device context shows the back buffer (with the software cursor, under
// the mouse mutex), waiting for the vertical blank when asked to.
GfxResult TRenderer::UpdateFrame(std::span<const GfxRect> changed) {
    TDXContext& context = mSetup->GetContext();
    // mPresents counts every attempt, failed ones included. The host's presented callback runs
    // only on success.
    ++mPresents;
    const GfxResult result = context.UpdateFrame(changed);
    if (!GfxFailed(result) && mHost.presented)
        mHost.presented();
    return result;
}

// Turns off specular, clipping, depth test and depth write, sets identity world and view
// transforms, and marks the projection dirty.
bool TRenderer::Begin2dStates() {
    SetRenderState(RenderState::SpecularEnable, 0, __LINE__);
    SetRenderState(RenderState::Clipping, 0, __LINE__);
    SetTextureAddressing(3, 3);
    SetBlendMode(0);
    SetTextureFilter(1);
    SetZEnable(false);
    SetZWrite(false);
    SetCullMode(1);
    const TMat4 identity;
    SetWorldTransform(identity);
    SetViewTransform(identity);
    mProjectionDirty = true;
    return true;
}

// Specular is turned on unless the setup reports none, and also when mSetup is null. Unlike
// Begin2dStates, this leaves the transforms and the projection flag untouched.
bool TRenderer::Begin3dStates() {
    if (!mSetup || !mSetup->HasNoSpecular())
        SetRenderState(RenderState::SpecularEnable, 1, __LINE__);
    SetRenderState(RenderState::Clipping, 1, __LINE__);
    SetZEnable(true);
    SetZWrite(true);
    SetBlendMode(0);
    SetTextureFilter(1);
    SetTextureAddressing(1, 1);
    SetCullMode(3);
    return true;
}

void TRenderer::SetTexture(const std::shared_ptr<TTexture>& texture) {
    // Binds the surface that DescribeTexture gives for this texture.
    SetTextureSurface(DescribeTexture(texture.get()).surface);
}

void TRenderer::SetTextureSurface(const SurfacePtr& surface) {
    // When the device is not ready the binding is skipped, but the texture stages are still set up
    // for the current blend mode.
    if (IsDeviceReady()) {
        if (const GfxResult r = Device()->SetTexture(0, surface); GfxFailed(r))
            LogDxError(r, kSource, __LINE__);
    }
    ApplyTextureStages(mBlendMode);
}
