/*
 * Carries out the device calls of the renderer with OpenGL. The setters keep the wanted state in
 * mState, draw calls expand their primitives into plain vertex lists appended to one batch, and
 * Flush draws that batch with the state. Every setter flushes before it changes a value, so queued
 * vertices are always drawn with the state in force when they were appended, and consecutive draws
 * of one GL mode and vertex format share a single glDrawArrays. ApplyState sends only what differs
 * from mSent, the record of the GL state last sent, and drops that record whenever the shared
 * bindingsChanged counter has moved.
 */
#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/gl/GlThread.h"

#include "platform/graphics/gl/GlSurfaces.h"
#include "platform/log/PlatformLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Maps the device's blend factor codes to GL's; an unknown code blends as GL_ONE.
GLenum BlendFactor(uint32_t factor) {
    switch (factor) {
    case gfx::kBlendZero:
        return GL_ZERO;
    case gfx::kBlendOne:
        return GL_ONE;
    case gfx::kBlendSrcColor:
        return GL_SRC_COLOR;
    case gfx::kBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case gfx::kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case gfx::kBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case gfx::kBlendDestAlpha:
        return GL_DST_ALPHA;
    case gfx::kBlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case gfx::kBlendDestColor:
        return GL_DST_COLOR;
    case gfx::kBlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// Any code not listed, kCmpAlways included, becomes GL_ALWAYS.
GLenum Comparison(uint32_t func) {
    switch (func) {
    case gfx::kCmpNever:
        return GL_NEVER;
    case gfx::kCmpLess:
        return GL_LESS;
    case gfx::kCmpEqual:
        return GL_EQUAL;
    case gfx::kCmpLessEqual:
        return GL_LEQUAL;
    case gfx::kCmpGreater:
        return GL_GREATER;
    case gfx::kCmpNotEqual:
        return GL_NOTEQUAL;
    case gfx::kCmpGreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Only wrap and mirror repeat; every other addressing code clamps to the edge texel.
GLint Wrap(uint32_t mode) {
    switch (mode) {
    case gfx::kAddressWrap:
        return GL_REPEAT;
    case gfx::kAddressMirror:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

// Splits an ARGB word into floats from 0 to 1 in r, g, b, a order; for example 0x80FF0000 gives r
// 1, g 0, b 0 and a 128/255, about 0.502.
GfxColor ColorOf(uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
            (argb >> 24) / 255.0f};
}

// Keeps a uniform's value and says whether it differs from the one kept.
template <size_t N> bool Changed(float (&kept)[N], bool& set, const float (&value)[N]) {
    // Returns false only when a value is already kept and its bytes match; otherwise it stores the
    // value and sets the flag, so the caller uploads once per change and an unchanged resend costs
    // no GL call.
    if (set && std::memcmp(kept, value, sizeof kept) == 0)
        return false;
    std::memcpy(kept, value, sizeof kept);
    set = true;
    return true;
}

// True when an alpha test passes every fragment that could change the
// target: it drops at most the fragments whose alpha is 0, and those blend
// to the colour already there (source alpha against inverse source alpha or
// one) and write no depth. Such a test needs no discard in the program.
bool AlphaTestChangesNothing(uint32_t func, uint32_t ref, bool blend, uint32_t src, uint32_t dest,
                             bool writesDepth) {
    // Alpha is never negative, so GreaterEqual against a reference of 0 keeps every fragment, just
    // as Always does.
    if (func == gfx::kCmpAlways || (func == gfx::kCmpGreaterEqual && ref == 0))
        return true;
    // On the 0 to 255 scale of the reference, GreaterEqual 1 and Greater 0 both drop exactly alpha
    // 0; those fragments only vanish without a trace when the blend is source alpha over inverse
    // source alpha or one, which adds nothing for alpha 0, and no depth is written.
    const bool dropsOnlyZero =
        (func == gfx::kCmpGreaterEqual && ref == 1) || (func == gfx::kCmpGreater && ref == 0);
    return dropsOnlyZero && blend && src == gfx::kBlendSrcAlpha &&
           (dest == gfx::kBlendInvSrcAlpha || dest == gfx::kBlendOne) && !writesDepth;
}

// Only memory surfaces carry a lost mark here; a GL back buffer or texture target never counts as
// lost in this check.
bool TargetLost(const SurfacePtr& target) {
    const auto* memory = dynamic_cast<const MemorySurface*>(target.get());
    return memory && memory->IsMarkedLost();
}

} // namespace

// The initial state is sized to the target; the device registers itself in the shared state, which
// the destructor undoes only while it is still the one registered.
GlDevice::GlDevice(std::shared_ptr<GlShared> shared, const DeviceCaps& caps, SurfacePtr target)
    : mShared(std::move(shared)), mCaps(caps) {
    SurfaceDesc desc;
    target->GetDesc(desc);
    mState = DeviceState::Initial(desc.width, desc.height, true);
    mState.target = std::move(target);
    mShared->device = this;
    // First-vertex provoking pairs with Append, which orders strip and fan triangles so the vertex
    // flat shading takes comes first; counter-clockwise front faces are what the cull mapping in
    // ApplyState relies on.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glDisable(GL_DITHER);
}

GlDevice::~GlDevice() {
    // Queued vertices are drawn before the device goes; bumping bindingsChanged makes any Sent
    // record compared with the counter reset on its next use.
    CheckGlThread("~GlDevice");
    Flush();
    if (mShared->device == this)
        mShared->device = nullptr;
    ++mShared->bindingsChanged;
}

GfxResult GlDevice::BeginScene() {
    // Calls of this device start with Enter on the shared faults object, and any result but kGfxOk
    // is returned unchanged. Scenes do not nest.
    if (const GfxResult r = mShared->faults->Enter("BeginScene"); r != kGfxOk)
        return r;
    if (mInScene)
        return D3DERR_SCENE_IN_SCENE;
    if (TargetLost(mState.target))
        return DDERR_SURFACELOST;
    mInScene = true;
    return kGfxOk;
}

GfxResult GlDevice::EndScene() {
    // The batch is drawn and the scene ended before the faults hook runs, so a failing EndScene
    // still leaves the device outside any scene; without a scene it still flushes, then returns
    // D3DERR_SCENE_NOT_IN_SCENE.
    Flush();
    const bool wasInScene = mInScene;
    mInScene = false;
    if (const GfxResult r = mShared->faults->Enter("EndScene"); r != kGfxOk)
        return r;
    return wasInScene ? kGfxOk : D3DERR_SCENE_NOT_IN_SCENE;
}

// Reports the size of the current target and the framebuffer to draw into; 0 means there is
// nothing to draw into: a back buffer whose framebuffer is not complete, or a target of another
// kind. A texture is marked as drawn each time it is chosen here, which ApplyState does on every
// flush.
GLuint GlDevice::TargetFramebuffer(int32_t& width, int32_t& height) {
    if (auto* back = dynamic_cast<GlBackBuffer*>(mState.target.get())) {
        width = back->Width();
        height = back->Height();
        return back->IsComplete() ? back->Framebuffer() : 0;
    }
    if (auto* texture = dynamic_cast<GlTexture*>(mState.target.get())) {
        width = texture->Width();
        height = texture->Height();
        texture->MarkDrawn();
        return texture->Framebuffer();
    }
    width = height = 0;
    return 0;
}

GfxResult GlDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (const GfxResult r = mShared->faults->Enter("Clear"); r != kGfxOk)
        return r;
    if (TargetLost(mState.target))
        return DDERR_SURFACELOST;
    // Queued draws go first so they land before the clear rather than being cleared away.
    Flush();
    int32_t w = 0, h = 0;
    const GLuint framebuffer = TargetFramebuffer(w, h);
    // With no framebuffer the whole clear fails, depth and stencil included.
    if (!framebuffer)
        return E_FAIL;
    const Viewport& v = mState.viewport;
    const uint32_t depthFlags = flags & (gfx::kClearZBuffer | gfx::kClearStencil);
    if (auto* back = dynamic_cast<GlBackBuffer*>(mState.target.get()); back && depthFlags) {
        // A clear of the whole depth buffer only records its value.
        const bool whole = v.x <= 0 && v.y <= 0 && v.x + static_cast<int64_t>(v.width) >= w &&
                           v.y + static_cast<int64_t>(v.height) >= h;
        // When the back buffer takes the recorded values, the depth and stencil bits are dropped
        // and GL clears only colour; otherwise the depth store is brought into use and GL clears
        // it below.
        if (whole && back->ClearWholeDepth(
                         (flags & gfx::kClearZBuffer) ? std::optional<float>(z) : std::nullopt,
                         (flags & gfx::kClearStencil) ? std::optional<uint32_t>(stencil)
                                                      : std::nullopt))
            flags &= ~depthFlags;
        else
            back->UseDepth();
    }
    // Nothing left to clear, for example a depth-only clear that was fully recorded: it returns
    // without binding anything.
    if (!(flags & (gfx::kClearTarget | depthFlags)))
        return kGfxOk;
    // The framebuffer is bound here, outside ApplyState, so the Sent record is refreshed the same
    // way and told which framebuffer is now bound.
    if (mShared->bindingsChanged != mSent.changes)
        mSent = Sent{};
    mSent.changes = mShared->bindingsChanged;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    mSent.framebuffer = framebuffer;
    glEnable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if (flags & gfx::kClearTarget) {
        const GfxColor c = ColorOf(color);
        glClearColor(c.r, c.g, c.b, c.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & gfx::kClearZBuffer) {
        glClearDepth(z);
        // glClear of depth obeys the depth mask, so the mask is opened; a depthWrite of -1 matches
        // neither 0 nor 1 and makes ApplyState send the draw's own mask again.
        glDepthMask(GL_TRUE);
        mSent.depthWrite = -1;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & gfx::kClearStencil) {
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Each region rectangle is cut to the viewport: rectangle 0,0,100,100 with a viewport at 50,50
    // of 200 by 200 gives a scissor at 50,50 of 50 by 50. Rectangles outside the viewport are
    // skipped.
    if (IsCut() && (mask & GL_COLOR_BUFFER_BIT)) {
        // The colour only inside the region; depth and stencil as asked.
        for (const GfxRect& r : mRegion) {
            const int32_t left = std::max(r.left, v.x);
            const int32_t top = std::max(r.top, v.y);
            const int32_t right = std::min<int64_t>(r.right, v.x + static_cast<int64_t>(v.width));
            const int32_t bottom =
                std::min<int64_t>(r.bottom, v.y + static_cast<int64_t>(v.height));
            if (right <= left || bottom <= top)
                continue;
            glScissor(left, top, right - left, bottom - top);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Colour is done, so the whole-viewport clear below takes only depth and stencil.
        mask &= ~static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT);
    }
    if (mask) {
        glScissor(v.x, v.y, v.width, v.height);
        glClear(mask);
    }
    // Scissoring is switched off again because Flush enables it only for cut batches and
    // ApplyState never sets it.
    glDisable(GL_SCISSOR_TEST);
    return kGfxOk;
}

// The viewport is checked against the current target first; an equal viewport changes nothing and
// lets the batch keep growing.
GfxResult GlDevice::SetViewport(const Viewport& viewport) {
    if (const GfxResult r = mShared->faults->Enter("SetViewport"); r != kGfxOk)
        return r;
    if (const GfxResult r = CheckViewport(viewport, *mState.target); r != kGfxOk)
        return r;
    if (!(viewport == mState.viewport)) {
        Flush();
        mState.viewport = viewport;
    }
    return kGfxOk;
}

// Getters of this kind fill the output before the faults hook runs, so it is set even when the
// call reports failure.
GfxResult GlDevice::GetViewport(Viewport& viewport) {
    viewport = mState.viewport;
    return mShared->faults->Enter("GetViewport");
}

// As with every setter, it flushes only on a real change, so queued vertices keep the matrix they
// were appended under.
GfxResult GlDevice::SetTransform(TransformKind kind, const DeviceMatrix& matrix) {
    if (const GfxResult r = mShared->faults->Enter("SetTransform"); r != kGfxOk)
        return r;
    DeviceMatrix& kept = mState.Transform(kind);
    if (!(kept == matrix)) {
        Flush();
        kept = matrix;
    }
    return kGfxOk;
}

GfxResult GlDevice::GetTransform(TransformKind kind, DeviceMatrix& matrix) {
    if (const GfxResult r = mShared->faults->Enter("GetTransform"); r != kGfxOk)
        return r;
    matrix = mState.Transform(kind);
    return kGfxOk;
}

GfxResult GlDevice::SetMaterial(const Material& material) {
    if (const GfxResult r = mShared->faults->Enter("SetMaterial"); r != kGfxOk)
        return r;
    if (!(mState.material == material)) {
        Flush();
        mState.material = material;
    }
    return kGfxOk;
}

GfxResult GlDevice::GetMaterial(Material& material) {
    material = mState.material;
    return mShared->faults->Enter("GetMaterial");
}

// A state never set before counts as changed even when its value equals the default, so the first
// set of each state flushes once.
GfxResult GlDevice::SetRenderState(RenderState state, uint32_t value) {
    if (const GfxResult r = mShared->faults->Enter("SetRenderState"); r != kGfxOk)
        return r;
    auto found = mState.render.find(state);
    if (found == mState.render.end() || found->second != value) {
        Flush();
        mState.render[state] = value;
    }
    return kGfxOk;
}

GfxResult GlDevice::GetRenderState(RenderState state, uint32_t& value) {
    value = mState.Render(state);
    return mShared->faults->Enter("GetRenderState");
}

// Only stage 0 exists; another stage fails after the faults hook and before anything is stored.
GfxResult GlDevice::SetStageState(uint32_t stage, StageState state, uint32_t value) {
    if (const GfxResult r = mShared->faults->Enter("SetStageState"); r != kGfxOk)
        return r;
    if (stage != 0)
        return E_INVALIDARG;
    auto found = mState.stage.find(state);
    if (found == mState.stage.end() || found->second != value) {
        Flush();
        mState.stage[state] = value;
    }
    return kGfxOk;
}

// The value is zeroed first so a bad stage reports 0; that failure comes before the faults hook.
GfxResult GlDevice::GetStageState(uint32_t stage, StageState state, uint32_t& value) {
    value = 0;
    if (stage != 0)
        return E_INVALIDARG;
    value = mState.Stage(state);
    return mShared->faults->Enter("GetStageState");
}

// Only GL textures or null are accepted, null meaning no texture. Comparison is by pointer, so
// setting the same texture again does not flush.
GfxResult GlDevice::SetTexture(uint32_t stage, SurfacePtr texture) {
    if (const GfxResult r = mShared->faults->Enter("SetTexture"); r != kGfxOk)
        return r;
    if (stage != 0)
        return E_INVALIDARG;
    if (texture && !dynamic_cast<GlTexture*>(texture.get()))
        return E_INVALIDARG;
    if (texture != mState.texture) {
        Flush();
        mState.texture = std::move(texture);
    }
    return kGfxOk;
}

// The flags are ignored; without indices the vertices are read in order, so the count equals
// vertexCount.
GfxResult GlDevice::DrawPrimitive(uint32_t primitive, uint32_t vertexFormat, const void* vertices,
                                  uint32_t vertexCount, uint32_t /*flags*/) {
    return Append("DrawPrimitive", primitive, vertexFormat, static_cast<const uint8_t*>(vertices),
                  vertexCount, nullptr, vertexCount);
}

GfxResult GlDevice::DrawIndexedPrimitive(uint32_t primitive, uint32_t vertexFormat,
                                         const void* vertices, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t indexCount,
                                         uint32_t /*flags*/) {
    // CheckDrawIndices gets the indices, their count and vertexCount before anything is queued;
    // Append itself reads the vertex of each index without further checks.
    if (const GfxResult r = CheckDrawIndices(indices, indexCount, vertexCount); r != kGfxOk)
        return r;
    return Append("DrawIndexedPrimitive", primitive, vertexFormat,
                  static_cast<const uint8_t*>(vertices), vertexCount, indices, indexCount);
}

// The 32-bit form passes its indices as wideIndices with a null 16-bit pointer.
GfxResult GlDevice::DrawIndexedPrimitive32(uint32_t primitive, uint32_t vertexFormat,
                                           const void* vertices, uint32_t vertexCount,
                                           const uint32_t* indices, uint32_t indexCount,
                                           uint32_t /*flags*/) {
    if (const GfxResult r = CheckDrawIndices(indices, indexCount, vertexCount); r != kGfxOk)
        return r;
    return Append("DrawIndexedPrimitive", primitive, vertexFormat,
                  static_cast<const uint8_t*>(vertices), vertexCount, nullptr, indexCount, indices);
}

// Expands any primitive type into a plain list of points, line pairs or triangles, so strips and
// fans of different draws can share one batch. The checks run in order: faults hook, arguments,
// scene, lost target.
GfxResult GlDevice::Append(const char* operation, uint32_t primitive, uint32_t vertexFormat,
                           const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                           uint32_t count, const uint32_t* wideIndices) {
    if (const GfxResult r = mShared->faults->Enter(operation); r != kGfxOk)
        return r;
    if (const GfxResult r = CheckDrawArguments(primitive, vertexFormat, vertices, vertexCount);
        r != kGfxOk)
        return r;
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (TargetLost(mState.target))
        return DDERR_SURFACELOST;
    // Every triangle type becomes GL_TRIANGLES and both line types GL_LINES; a primitive code not
    // listed keeps GL_TRIANGLES but appends nothing in the switch below.
    GLenum mode = GL_TRIANGLES;
    if (primitive == gfx::kPointList)
        mode = GL_POINTS;
    else if (primitive == gfx::kLineList || primitive == gfx::kLineStrip)
        mode = GL_LINES;
    // A different mode or vertex format cannot share the batch, because Flush draws it with one
    // mode and one attribute layout.
    if (!mBatch.empty() && (mode != mBatchMode || vertexFormat != mBatchFormat))
        Flush();
    mBatchMode = mode;
    mBatchFormat = vertexFormat;
    // Copies one whole vertex of kVertexSize bytes; wideIndices wins over indices, and with
    // neither the vertices go in order.
    const auto put = [&](uint32_t i) {
        const uint32_t index = wideIndices ? wideIndices[i] : indices ? indices[i] : i;
        const uint8_t* from = vertices + static_cast<size_t>(index) * gfx::kVertexSize;
        mBatch.insert(mBatch.end(), from, from + gfx::kVertexSize);
    };
    switch (primitive) {
    case gfx::kPointList:
        for (uint32_t i = 0; i < count; ++i)
            put(i);
        break;
    // An odd count drops the last vertex: 5 vertices make 2 lines.
    case gfx::kLineList:
        for (uint32_t i = 0; i + 1 < count; i += 2) {
            put(i);
            put(i + 1);
        }
        break;
    case gfx::kLineStrip:
        // Each segment is written as its own pair: 4 vertices give segments 0-1, 1-2 and 2-3, six
        // vertices in the batch.
        for (uint32_t i = 0; i + 1 < count; ++i) {
            put(i);
            put(i + 1);
        }
        break;
    case gfx::kTriangleList:
        // Leftovers are dropped: 7 vertices give triangles 0,1,2 and 3,4,5.
        for (uint32_t i = 0; i + 2 < count; i += 3) {
            put(i);
            put(i + 1);
            put(i + 2);
        }
        break;
    case gfx::kTriangleStrip:
        // Every other triangle turns the other way; its first vertex stays
        // first for flat shading.
        for (uint32_t i = 0; i + 2 < count; ++i) {
            // Count 5 gives 0,1,2 then 1,3,2 then 2,3,4: odd triangles swap their last two
            // vertices to keep one winding.
            put(i);
            put(i % 2 ? i + 2 : i + 1);
            put(i % 2 ? i + 1 : i + 2);
        }
        break;
    case gfx::kTriangleFan:
        // The first vertex of each triangle of a fan is its second one.
        for (uint32_t i = 1; i + 1 < count; ++i) {
            // Count 5 gives 1,2,0 then 2,3,0 then 3,4,0, with the centre vertex last.
            put(i);
            put(i + 1);
            put(0);
        }
        break;
    }
    return kGfxOk;
}

// Sends the state the batch must be drawn with, comparing each value with mSent so unchanged ones
// cost no GL call. It runs once the batch is complete, because whether blending can be skipped is
// judged from the batch's own vertices.
void GlDevice::ApplyState() {
    // Any draw with depth testing on brings the back buffer's depth into use, as Clear does when
    // it cannot only record the value.
    if (mState.Render(RenderState::ZEnable))
        if (auto* back = dynamic_cast<GlBackBuffer*>(mState.target.get()))
            back->UseDepth();
    if (mShared->bindingsChanged != mSent.changes) {
        mSent = Sent{};
        mSent.changes = mShared->bindingsChanged;
    }
    int32_t targetW = 0, targetH = 0;
    const GLuint framebuffer = TargetFramebuffer(targetW, targetH);
    if (framebuffer != mSent.framebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        mSent.framebuffer = framebuffer;
    }
    const Viewport& v = mState.viewport;
    if (!(v == mSent.viewport)) {
        // Rows top down in the framebuffer, so the viewport goes as it is.
        glViewport(v.x, v.y, v.width, v.height);
        glDepthRange(v.minZ, v.maxZ);
        mSent.viewport = v;
    }
    auto* texture = dynamic_cast<GlTexture*>(mState.texture.get());
    if (texture == mState.target.get())
        texture = nullptr; // never sampled while drawn into
    const int blend = mState.Render(RenderState::AlphaBlendEnable) ? 1 : 0;
    // Source alpha over inverse source alpha with a source alpha of exactly
    // 1 writes the source colour and alpha as they are: such a batch (a
    // picture without alpha under opaque vertices, the background of most
    // screens) is drawn without blending, the same pixels for less fill.
    const bool opaque = blend && mState.Render(RenderState::SrcBlend) == gfx::kBlendSrcAlpha &&
                        mState.Render(RenderState::DestBlend) == gfx::kBlendInvSrcAlpha &&
                        BatchIsOpaque(texture);
    // A batch judged opaque turns GL blending off but leaves the blend function as last sent;
    // glBlendFunc is sent only while blending is on.
    const int glBlend = opaque ? 0 : blend;
    if (glBlend != mSent.blend) {
        glBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        mSent.blend = glBlend;
    }
    const GLenum src = BlendFactor(mState.Render(RenderState::SrcBlend));
    const GLenum dest = BlendFactor(mState.Render(RenderState::DestBlend));
    if (glBlend && (src != mSent.srcBlend || dest != mSent.destBlend)) {
        glBlendFunc(src, dest);
        mSent.srcBlend = src;
        mSent.destBlend = dest;
    }
    const int depthTest = mState.Render(RenderState::ZEnable) ? 1 : 0;
    if (depthTest != mSent.depthTest) {
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        mSent.depthTest = depthTest;
    }
    const int depthWrite = mState.Render(RenderState::ZWriteEnable) ? 1 : 0;
    if (depthWrite != mSent.depthWrite) {
        glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        mSent.depthWrite = depthWrite;
    }
    const GLenum depthFunc = Comparison(mState.Render(RenderState::ZFunc));
    if (depthFunc != mSent.depthFunc) {
        glDepthFunc(depthFunc);
        mSent.depthFunc = depthFunc;
    }
    // The picture is upside down in GL's eyes, so a triangle clockwise on
    // screen is counter-clockwise (front facing) to GL.
    const uint32_t cullMode = mState.Render(RenderState::CullMode);
    // Any other cull mode turns culling off; with front faces counter-clockwise from the
    // constructor, clockwise culls GL's front faces and counter-clockwise its back faces.
    const int cull = (cullMode == gfx::kCullClockwise || cullMode == gfx::kCullCounterClockwise);
    if (cull != mSent.cull) {
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        mSent.cull = cull;
    }
    const GLenum face = cullMode == gfx::kCullClockwise ? GL_FRONT : GL_BACK;
    if (cull && face != mSent.cullFace) {
        glCullFace(face);
        mSent.cullFace = face;
    }
    // Flat shading takes each primitive's first vertex, which is the order Append writes.
    const int flat = mState.Render(RenderState::ShadeMode) == gfx::kShadeFlat;
    if (flat != mSent.flat) {
        glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
        mSent.flat = flat;
    }

    // The texture is bound before its parameters are set below, since glTexParameteri acts on the
    // bound texture.
    const GLuint textureId = texture ? texture->Texture() : 0;
    if (textureId != mSent.texture) {
        glBindTexture(GL_TEXTURE_2D, textureId);
        mSent.texture = textureId;
    }
    if (texture) {
        // A mipmapped filter is chosen only for textures with more than one level; with one level,
        // or any other mip filter, minification is plain linear or nearest.
        const bool linear = mState.Stage(StageState::MinFilter) == gfx::kFilterLinear;
        const uint32_t mip = mState.Stage(StageState::MipFilter);
        GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
        if (texture->MipLevels() > 1 && mip == gfx::kMipPoint)
            minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (texture->MipLevels() > 1 && mip == gfx::kMipLinear)
            minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        const GLint magFilter =
            mState.Stage(StageState::MagFilter) == gfx::kFilterLinear ? GL_LINEAR : GL_NEAREST;
        const GLint wrapS = Wrap(mState.Stage(StageState::AddressU));
        const GLint wrapT = Wrap(mState.Stage(StageState::AddressV));
        // These parameters are kept on the texture itself rather than in mSent, because they
        // belong to the GL texture object and survive other bindings.
        if (minFilter != texture->minFilter)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture->minFilter = minFilter);
        if (magFilter != texture->magFilter)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture->magFilter = magFilter);
        if (wrapS != texture->wrapS)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texture->wrapS = wrapS);
        if (wrapT != texture->wrapT)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texture->wrapT = wrapT);
    }

    // The program is chosen by the stage operations, by the alpha test when it can drop visible
    // fragments, and by the kind of vertex; alphaFunc stays at the key's default when no test is
    // needed.
    ProgramKey key;
    key.colorOp = mState.Stage(StageState::ColorOp);
    key.colorArg1 = mState.Stage(StageState::ColorArg1);
    key.colorArg2 = mState.Stage(StageState::ColorArg2);
    key.alphaOp = mState.Stage(StageState::AlphaOp);
    key.alphaArg1 = mState.Stage(StageState::AlphaArg1);
    key.alphaArg2 = mState.Stage(StageState::AlphaArg2);
    if (mState.Render(RenderState::AlphaTestEnable)) {
        const uint32_t func = mState.Render(RenderState::AlphaFunc);
        const uint32_t ref = mState.Render(RenderState::AlphaRef) & 0xFF;
        // GL writes no depth while depth testing is off, so only both together count as writing
        // depth.
        if (!AlphaTestChangesNothing(func, ref, blend != 0, mState.Render(RenderState::SrcBlend),
                                     mState.Render(RenderState::DestBlend),
                                     depthTest && depthWrite))
            key.alphaFunc = func;
    }
    key.textured = texture != nullptr;
    // Screen vertices are never lit, and kFvfNormalTex vertices carry no colour.
    key.screenVertices = mBatchFormat == gfx::kFvfScreenColorTex;
    key.lit = !key.screenVertices && mState.Render(RenderState::Lighting) != 0;
    key.hasColor = mBatchFormat != gfx::kFvfNormalTex;
    const GlProgram* program = mPrograms.Get(key);
    // Without a program ApplyState returns here, with no uniforms sent.
    if (!program)
        return;
    if (program->id != mSent.program) {
        glUseProgram(program->id);
        mSent.program = program->id;
    }
    // Uniform values are cached per program in its sent record, because uniforms belong to the
    // program.
    GlProgram::Values& sent = program->sent;
    if (program->matrix >= 0) {
        // Row vectors, so the product runs world, then view, then projection, uploaded without
        // transposing; BatchBounds uses the same product.
        const DeviceMatrix all =
            MatrixMultiply(MatrixMultiply(mState.world, mState.view), mState.projection);
        float matrix[16];
        std::memcpy(matrix, &all.m[0][0], sizeof matrix);
        if (Changed(sent.matrix, sent.matrixSet, matrix))
            glUniformMatrix4fv(program->matrix, 1, GL_FALSE, matrix);
    }
    // One over the viewport size is half a pixel in clip coordinates, whose span of 2 covers the
    // viewport: 640 wide gives 1/640. A zero size counts as 1 so nothing divides by zero.
    const float halfPixel[2] = {1.0f / std::max(v.width, 1), 1.0f / std::max(v.height, 1)};
    if (Changed(sent.halfPixel, sent.halfPixelSet, halfPixel))
        glUniform2fv(program->halfPixel, 1, halfPixel);
    // Programs with a screen uniform get the viewport origin and size, each size at least 1.
    if (program->screen >= 0) {
        const float screen[4] = {static_cast<float>(v.x), static_cast<float>(v.y),
                                 static_cast<float>(std::max(v.width, 1)),
                                 static_cast<float>(std::max(v.height, 1))};
        if (Changed(sent.screen, sent.screenSet, screen))
            glUniform4fv(program->screen, 1, screen);
    }
    if (program->factor >= 0) {
        const GfxColor c = ColorOf(mState.Render(RenderState::TextureFactor));
        const float factor[4] = {c.r, c.g, c.b, c.a};
        if (Changed(sent.factor, sent.factorSet, factor))
            glUniform4fv(program->factor, 1, factor);
    }
    if (program->alphaRef >= 0) {
        // The reference goes on the 0 to 255 scale, low byte only: 0x180 sends 128.
        const float alphaRef[1] = {static_cast<float>(mState.Render(RenderState::AlphaRef) & 0xFF)};
        if (Changed(sent.alphaRef, sent.alphaRefSet, alphaRef))
            glUniform1f(program->alphaRef, alphaRef[0]);
    }
    if (key.lit) {
        // No lights: the ambient light on the material, plus its glow.
        const GfxColor ambient = ColorOf(mState.Render(RenderState::Ambient));
        const Material& m = mState.material;
        // For example ambient 0xFF404040 with a material ambient of 1 and no emissive gives
        // 64/255, about 0.25, per channel; alpha comes from the diffuse alpha.
        const float lit[4] = {m.ambient.r * ambient.r + m.emissive.r,
                              m.ambient.g * ambient.g + m.emissive.g,
                              m.ambient.b * ambient.b + m.emissive.b, m.diffuse.a};
        if (Changed(sent.litColor, sent.litColorSet, lit))
            glUniform4fv(program->litColor, 1, lit);
    }
}

// Tells whether the alpha the stage produces is 1 for every fragment of the batch, so that
// ApplyState may draw without blending; any doubt answers false.
bool GlDevice::BatchIsOpaque(const GlTexture* texture) const {
    const bool lit = mBatchFormat != gfx::kFvfScreenColorTex && mState.Render(RenderState::Lighting);
    const bool hasColor = mBatchFormat != gfx::kFvfNormalTex;
    // The alpha of one argument as the program computes it (see
    // GlPrograms.cpp): whether it is 1 for every fragment.
    const auto argumentIsOne = [&](uint32_t arg) {
        // Complemented arguments are never treated as one.
        if (arg & gfx::kArgComplement)
            return false;
        switch (arg & gfx::kArgSelectMask) {
        case gfx::kArgTexture:
            // A format without alpha reads alpha as 1, unless drawing into
            // the texture may have put something else there.
            return !texture || (!texture->Format().alphaPixels && !texture->HasFramebuffer());
        case gfx::kArgFactor:
            return (mState.Render(RenderState::TextureFactor) >> 24) == 0xFF;
        case gfx::kArgSpecular:
            return true;
        default:
            break;
        }
        // Diffuse and every other argument: lit batches take the material's diffuse alpha,
        // uncoloured ones count as 1, and coloured ones need 0xFF in the alpha byte of each
        // vertex, bytes 19, 19 plus kVertexSize and so on.
        if (lit)
            return mState.material.diffuse.a == 1.0f;
        if (!hasColor)
            return true;
        // The diffuse colour's bytes are B, G, R, A at offset 16.
        for (size_t at = 16 + 3; at < mBatch.size(); at += gfx::kVertexSize)
            if (mBatch[at] != 0xFF)
                return false;
        return true;
    };
    const uint32_t arg1 = mState.Stage(StageState::AlphaArg1);
    const uint32_t arg2 = mState.Stage(StageState::AlphaArg2);
    switch (mState.Stage(StageState::AlphaOp)) {
    case gfx::kOpSelectArg1:
        return argumentIsOne(arg1);
    case gfx::kOpSelectArg2:
        return argumentIsOne(arg2);
    case gfx::kOpModulate:
        return argumentIsOne(arg1) && argumentIsOne(arg2);
    // Any other operation is judged by the diffuse alpha alone.
    default:
        return argumentIsOne(gfx::kArgDiffuse);
    }
}

// Draws the queued batch, if any, and empties it; an empty batch sends no state at all.
void GlDevice::Flush() {
    if (mBatch.empty())
        return;
    ApplyState();
    // Without a bound program or a framebuffer the vertices are dropped, not kept for later.
    if (mSent.program == ~0u || mSent.framebuffer == 0) {
        mBatch.clear();
        return;
    }
    // The vertices go from the batch itself: GL copies them into its own
    // streaming store at the draw, which costs neither a new buffer nor a
    // wait for the draws still reading an earlier one.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = gfx::kVertexSize;
    const uint8_t* base = mBatch.data();
    const bool screen = mBatchFormat == gfx::kFvfScreenColorTex;
    // Attribute arrays are switched only when the format changes, but the pointers are set on
    // every flush because the batch's storage can move as it grows.
    if (mBatchFormat != mSent.format) {
        glEnableVertexAttribArray(kAttribPosition);
        glEnableVertexAttribArray(kAttribTexCoord);
        if (mBatchFormat != gfx::kFvfNormalTex)
            glEnableVertexAttribArray(kAttribColor);
        else
            glDisableVertexAttribArray(kAttribColor);
        mSent.format = mBatchFormat;
    }
    // Screen vertices give four position floats, others three; colour is four normalised bytes at
    // offset 16 and texture coordinates two floats at 24.
    glVertexAttribPointer(kAttribPosition, screen ? 4 : 3, GL_FLOAT, GL_FALSE, stride, base);
    if (mBatchFormat != gfx::kFvfNormalTex)
        glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 16);
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride, base + 24);
    const GLsizei count = static_cast<GLsizei>(mBatch.size() / gfx::kVertexSize);
    // Rectangles the batch's bounds do not touch are skipped; with no bounds the batch is drawn
    // once for every rectangle.
    if (IsCut()) {
        // Once for each rectangle of the region it reaches, cut to it.
        const std::optional<GfxRect> bounds = BatchBounds();
        glEnable(GL_SCISSOR_TEST);
        for (const GfxRect& r : mRegion) {
            if (bounds && (r.right <= bounds->left || bounds->right <= r.left ||
                           r.bottom <= bounds->top || bounds->bottom <= r.top))
                continue;
            glScissor(r.left, r.top, r.Width(), r.Height());
            glDrawArrays(mBatchMode, 0, count);
            ++mGlDraws;
        }
        glDisable(GL_SCISSOR_TEST);
    } else {
        glDrawArrays(mBatchMode, 0, count);
        ++mGlDraws;
    }
    mBatch.clear();
}

// Estimates the target-pixel rectangle the batch covers, with a margin of 2 pixels, or nullopt
// when no cheap estimate exists; Flush uses it to skip region rectangles.
std::optional<GfxRect> GlDevice::BatchBounds() const {
    // A point's size reaches past its vertex.
    if (mBatchMode == GL_POINTS || mBatch.empty())
        return std::nullopt;
    const Viewport& v = mState.viewport;
    const bool screen = mBatchFormat == gfx::kFvfScreenColorTex;
    const DeviceMatrix all =
        MatrixMultiply(MatrixMultiply(mState.world, mState.view), mState.projection);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Each vertex's first three floats are read; screen vertices use x and y as they are.
    for (size_t at = 0; at + gfx::kVertexSize <= mBatch.size(); at += gfx::kVertexSize) {
        float p[3];
        std::memcpy(p, mBatch.data() + at, sizeof p);
        float x = p[0], y = p[1];
        if (!screen) {
            // Row vector times the matrix, then the viewport as the
            // vertex program has it.
            float c[4];
            for (int j = 0; j < 4; ++j)
                c[j] = p[0] * all.m[0][j] + p[1] * all.m[1][j] + p[2] * all.m[2][j] + all.m[3][j];
            // Behind the eye, or cut by the near plane: no cheap answer.
            if (!(c[3] > 1e-6f))
                return std::nullopt;
            // Clip x and y from -1 to 1 span the viewport, y flipped for rows top down: with a
            // viewport at 0,0 of 640 by 480, clip 0,0 lands at 320,240.
            x = static_cast<float>(v.x) + (c[0] / c[3] + 1.0f) * 0.5f * static_cast<float>(v.width);
            y = static_cast<float>(v.y) +
                (1.0f - c[1] / c[3]) * 0.5f * static_cast<float>(v.height);
        }
        // Any infinity or NaN gives up the estimate.
        if (!std::isfinite(x) || !std::isfinite(y))
            return std::nullopt;
        if (at == 0) {
            minX = maxX = x;
            minY = maxY = y;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Far off the target: no rectangle is reached either way.
    constexpr float kFar = 1e7f;
    // Clamping keeps the int32 casts below in range.
    minX = std::clamp(minX, -kFar, kFar);
    minY = std::clamp(minY, -kFar, kFar);
    maxX = std::clamp(maxX, -kFar, kFar);
    maxY = std::clamp(maxY, -kFar, kFar);
    // For example x from 10.4 to 20.6 gives left 8 and right 23.
    return GfxRect{static_cast<int32_t>(std::floor(minX)) - 2,
                   static_cast<int32_t>(std::floor(minY)) - 2,
                   static_cast<int32_t>(std::ceil(maxX)) + 2,
                   static_cast<int32_t>(std::ceil(maxY)) + 2};
}

// Regions cut only back-buffer targets; drawing into a texture ignores them.
bool GlDevice::IsCut() const {
    return !mRegion.empty() && dynamic_cast<GlBackBuffer*>(mState.target.get()) != nullptr;
}

// Rectangles with no area are dropped, and a count of 0 removes the region so drawing is uncut.
// There is no faults hook here, and the batch is flushed even when nothing changes.
GfxResult GlDevice::SetScissorRegion(const GfxRect* rects, uint32_t count) {
    if (count && !rects)
        return E_INVALIDARG;
    Flush();
    mRegion.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top)
            mRegion.push_back(rects[i]);
    // The placeholder keeps IsCut true, so draws go through a zero-size scissor and Clear's colour
    // loop skips it.
    if (count && mRegion.empty()) {
        // Every rectangle empty: nothing may be drawn.
        mRegion.push_back(GfxRect{0, 0, 0, 0});
    }
    return kGfxOk;
}

// Only back buffers and GL textures can be drawn into; the batch goes to the old target first, and
// the viewport is reset to cover the whole new target with depth 0 to 1.
GfxResult GlDevice::SetRenderTarget(SurfacePtr target) {
    if (const GfxResult r = mShared->faults->Enter("SetRenderTarget"); r != kGfxOk)
        return r;
    if (!target ||
        (!dynamic_cast<GlBackBuffer*>(target.get()) && !dynamic_cast<GlTexture*>(target.get())))
        return E_INVALIDARG;
    Flush();
    SurfaceDesc desc;
    target->GetDesc(desc);
    mState.target = std::move(target);
    mState.viewport = {0, 0, desc.width, desc.height, 0.0f, 1.0f};
    return kGfxOk;
}

GfxResult GlDevice::GetRenderTarget(SurfacePtr& target) {
    target = mState.target;
    return mShared->faults->Enter("GetRenderTarget");
}

GfxResult GlDevice::GetCaps(DeviceCaps& caps) {
    caps = mCaps;
    return mShared->faults->Enter("GetCaps");
}

} // namespace platform
