/*
 * Runs the single draw front: a global instance made lazily by Get, which owns a renderer only if
 * none existed when it was built, and forwards states, transforms, viewports, clips and fills to
 * whatever TRenderer::Get returns, doing nothing when that is null. Four flags track the open
 * frame or render target and the 2-D or 3-D block. Begin calls log and refuse when the order is
 * wrong, and a block needs a frame or target open first. EndDraw stamps each frame into a ring of
 * 15 to derive the frame rate, draws the overlay while the frame is still open, then hands the
 * frame to the renderer.
 */
#include "framework/graphics/TGraphics.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/TRenderer.h"
#include "framework/graphics/draw/TTextureSurface.h"
#include "framework/graphics/text/TTextLayout.h"

#include <chrono>

namespace {

// The one instance: Get creates it, Destroy deletes it and sets it back to null.
TGraphics* gGraphics = nullptr;

// Truncated to 32 bits, so it wraps, but the unsigned span in EndDraw still gives the right
// difference across one wrap.
uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TRect Intersection(const TRect& a, const TRect& b) {
    TRect r;
    r.Intersect(a, b);
    return r;
}

} // namespace

TGraphics* TGraphics::Get() {
    if (!gGraphics) {
        gGraphics = new TGraphics;
    }
    return gGraphics;
}

void TGraphics::Destroy() {
    delete gGraphics;
    gGraphics = nullptr;
}

bool TGraphics::Exists() {
    return gGraphics != nullptr;
}

// The steady clock is the default frame clock; a renderer is made and owned here only when none
// exists yet.
TGraphics::TGraphics() : mClock(SteadyMilliseconds) {
    if (!TRenderer::Get()) {
        mOwnRenderer = std::make_unique<TRenderer>();
    }
}

TGraphics::~TGraphics() {
    // The renderer may still ask the draw front while it goes.
    TGraphics* self = gGraphics;
    gGraphics = nullptr;
    mOwnRenderer.reset();
    gGraphics = self;
}

TRenderer* TGraphics::GetRenderer() const {
    return TRenderer::Get();
}

bool TGraphics::BeginDraw(bool preserve) {
    TRenderer* renderer = GetRenderer();
    // Set only when a renderer exists and accepts the frame; after a refusal, Begin2d and Begin3d
    // keep refusing.
    mInDraw = renderer && renderer->BeginDraw(preserve);
    return mInDraw;
}

void TGraphics::EndDraw(bool present) {
    EndDraw(present, {});
}

void TGraphics::EndDraw(bool present, const std::vector<TRect>& changed) {
    // 1. and 2. The frame-rate ring.
    const uint32_t now = mClock ? mClock() : 0;
    mFrameTimes[mFrameIndex] = now;
    mFrameIndex = (mFrameIndex + 1) % kFrameRing;
    // The figure changes only once every 15 frames, when the index wraps and slot 0 holds the
    // oldest stamp. Example: stamps 16 ms apart give a span of 14 × 16 = 224 and 15000 / 224 ≈ 67.
    if (mFrameIndex == 0) {
        const uint32_t span = now - mFrameTimes[0];
        // Fifteen frames within one millisecond: no figure to give.
        if (span != 0)
            mFramesPerSecond = 15000.0f / static_cast<float>(span);
    }
    // 3.
    if (mOverlay)
        DrawOverlay();
    // 4.
    mInDraw = false;
    if (TRenderer* renderer = GetRenderer())
        renderer->EndDraw(present, changed);
}

void TGraphics::DrawOverlay() {
    if (!mOverlayLayout)
        mOverlayLayout.reset(
            TTextLayout::Create("", 512, 512, 0, "", 16, TColor(1.0f, 0.0f, 0.0f, 1.0f)));
    // Rebuilt on every overlay frame; memory figures are whole kB from integer division by 1024.
    mOverlayText = TString::Format(
        "Quillmoor Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: %d<br>Mem: "
        "%dkB<tab pos='150'>TexMem: %dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
        4, 0, 23, 1, static_cast<double>(mFramesPerSecond),
        GetSettingInt(TString("current_sprite_count")), static_cast<int>(GetMemoryInUse() / 1024),
        GetSettingInt(TString("texture_ram_allocated")) / 1024,
        static_cast<int>(GetMemoryPeak() / 1024),
        GetSettingInt(TString("max_texture_ram_allocated")) / 1024);
    if (Begin2d()) {
        FillRect(TRect(0, 0, 300, 64), TColor(0, 0, 0, 0));
        mOverlayLayout->SetText(mOverlayText);
        mOverlayLayout->DrawInRect(TRect(0, 0, 512, 512), 1.0f, 0, 1.0f);
        End2d();
    }
}

bool TGraphics::BeginRenderTarget(const std::shared_ptr<TTexture>& texture, int32_t mode) {
    // On success both flags are set, so blocks can open inside the target, and EndRenderTarget
    // clears both.
    if (DescribeTexture(texture.get()).simple || mInDraw || mInRenderTarget)
        return false;
    TRenderer* renderer = GetRenderer();
    const bool open = renderer && renderer->BeginRenderTarget(texture, mode);
    mInRenderTarget = open;
    mInDraw = open;
    return open;
}

bool TGraphics::BeginRenderTarget(const TTextureSurface& texture, int32_t mode) {
    if (texture.simple || mInDraw || mInRenderTarget)
        return false;
    TRenderer* renderer = GetRenderer();
    const bool open = renderer && renderer->BeginRenderTarget(texture, mode);
    mInRenderTarget = open;
    mInDraw = open;
    return open;
}

void TGraphics::EndRenderTarget() {
    if (TRenderer* renderer = GetRenderer())
        renderer->EndRenderTarget();
    // Cleared even without a renderer, so a new frame or target can begin.
    mInRenderTarget = false;
    mInDraw = false;
}

bool TGraphics::Begin2d() {
    if (mIn2d) {
        LogPrintf("Begin2d called when already in Begin2d state");
        return false;
    }
    if (mIn3d) {
        LogPrintf("Begin2d called when already in Begin3d state");
        return false;
    }
    // Either an open frame or an open render target lets the block begin.
    if (!mInDraw && !mInRenderTarget) {
        LogPrintf("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    TRenderer* renderer = GetRenderer();
    mIn2d = renderer && renderer->Begin2dStates();
    return mIn2d;
}

bool TGraphics::Begin3d() {
    if (mIn2d) {
        LogPrintf("Begin3d called when already in Begin2d state");
        return false;
    }
    if (mIn3d) {
        LogPrintf("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!mInDraw && !mInRenderTarget) {
        LogPrintf("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    TRenderer* renderer = GetRenderer();
    mIn3d = renderer && renderer->Begin3dStates();
    return mIn3d;
}

void TGraphics::End2d() {
    if (!mIn2d) {
        LogPrintf("End2d called when not in Begin2d state");
        return;
    }
    if (!mInDraw && !mInRenderTarget)
        LogPrintf("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    // The transforms are reset on leaving a 2-D block, so one set inside it does not carry into
    // later drawing.
    if (TRenderer* renderer = GetRenderer())
        renderer->ResetTransforms();
    mIn2d = false;
}

void TGraphics::End3d() {
    if (!mIn3d) {
        LogPrintf("End3d called when not in Begin3d state");
        return;
    }
    // The block is closed even when the frame already ended; the log line is the only trace.
    if (!mInDraw && !mInRenderTarget)
        LogPrintf("Calling End3d after EndDraw or EndRenderTarget!");
    // The renderer has nothing to undo at the end of a 3-D block: the
    // texture and the transforms stay as the block left them.
    mIn3d = false;
}

void TGraphics::DrawVertices(const TVertexList& list, uint32_t primitive) {
    if (!mIn2d && !mIn3d) {
        LogPrintf("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    if (TRenderer* renderer = GetRenderer())
        renderer->DrawVertices(primitive, list);
}

void TGraphics::SetTexture(const std::shared_ptr<TTexture>& texture) {
    const bool simple = texture && DescribeTexture(texture.get()).simple;
    // A simple texture counts as none. The selection is passed to the renderer on every call, even
    // when it did not change.
    const std::shared_ptr<TTexture>& chosen = simple ? nullptr : texture;
    if (mTexture != chosen)
        mTexture = chosen;
    if (TRenderer* renderer = GetRenderer())
        renderer->SetTexture(mTexture);
}

void TGraphics::SetBlendMode(TBlendMode mode) {
    if (TRenderer* renderer = GetRenderer())
        renderer->SetBlendMode(mode);
}

void TGraphics::SetCullMode(int mode) {
    if (TRenderer* renderer = GetRenderer())
        renderer->SetCullMode(mode);
}

void TGraphics::SetFilterMode(int mode) {
    if (TRenderer* renderer = GetRenderer())
        renderer->SetTextureFilter(mode);
}

void TGraphics::SetWorldTransform(const TMat4& matrix) {
    if (TRenderer* renderer = GetRenderer())
        renderer->SetWorldTransform(matrix);
}

void TGraphics::GetWorldTransform(TMat4& matrix) const {
    if (TRenderer* renderer = GetRenderer())
        renderer->GetWorldTransform(matrix);
}

TRect TGraphics::GetViewport() const {
    TRenderer* renderer = GetRenderer();
    return renderer ? renderer->GetViewport() : TRect();
}

void TGraphics::PushViewport(const TRect& rect) {
    if (TRenderer* renderer = GetRenderer())
        renderer->PushViewport(rect);
}

void TGraphics::PopViewport() {
    if (TRenderer* renderer = GetRenderer())
        renderer->PopViewport();
}

void TGraphics::PushClipRect(const TRect& rect) {
    mClipStack.push_back(rect);
    if (TRenderer* renderer = GetRenderer())
        renderer->SetClipRect(rect);
}

void TGraphics::PopClipRect() {
    // The bottom entry stays, so a pop always has a rectangle to restore. With zero or one entries
    // nothing changes and the renderer is not called.
    if (mClipStack.size() <= 1)
        return;
    mClipStack.pop_back();
    if (TRenderer* renderer = GetRenderer())
        renderer->SetClipRect(mClipStack.back());
}

void TGraphics::FillRect(const TRect& rect, const TColor& colour,
                         const std::shared_ptr<TTexture>& texture) {
    // The count, rectangle and colour are recorded before the renderer check, so they follow every
    // call even with no renderer.
    ++mFills;
    mLastFill = rect;
    mLastFillColour = TColor32(colour).GetValue();
    TRect area = rect;
    TRenderer* renderer = GetRenderer();
    if (!renderer)
        return;
    // Example: with viewport (100,50,740,530), rect (600,0,700,20) moves to (700,50,800,70) and is
    // cut to (700,50,740,70).
    if (!texture) {
        const TRect viewport = renderer->GetViewport();
        const TRect moved(rect.left + viewport.left, rect.top + viewport.top,
                          rect.right + viewport.left, rect.bottom + viewport.top);
        area = Intersection(moved, viewport);
    }
    renderer->FillRect(area.left, area.top, area.right, area.bottom, colour, texture);
}

void TGraphics::SetOption(const TString& key, const TString& value) {
    if (TRenderer* renderer = GetRenderer())
        renderer->SetRenderHint(key, value);
}

TString TGraphics::GetOption(const TString& key) const {
    TRenderer* renderer = GetRenderer();
    return renderer ? renderer->GetRenderHint(key) : TString();
}

// False when no renderer exists.
bool TGraphics::RequiresSquareTextures() const {
    TRenderer* renderer = GetRenderer();
    return renderer && renderer->IsSquareTexturesOnly();
}
