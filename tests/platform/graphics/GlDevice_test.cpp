/*
 * Checks the GL drawing device against the results its render and stage states promise, by drawing
 * small quads, triangles and lines through the GlProbe fixture and reading back target pixels,
 * texture locks and the device's GL draw and program counters. Most tests set states, draw into
 * separate spots of the target, and only then read each spot, so every draw stays in the same
 * gathered batches until a read or Flush sends them. Expected blend colours come from Mix, which
 * repeats the blend arithmetic in doubles. Other tests call Flush or EndScene before reading the
 * live GL state or the draw counts, because batched draws reach GL only then.
 */
#include "GlProbe.h"

#include "platform/graphics/DeviceMatrix.h"
#include "platform/graphics/gl/GlSurfaces.h"

#include <cmath>

using namespace platform;
using support::GlProbe;
using support::ScreenVertex;

namespace {

using GlDeviceTest = GlProbe;

// Channel arithmetic of the blend table, in 0..255.
uint32_t Mix(uint32_t s, uint32_t d, double (*f)(double s, double d, double a)) {
    // The blend weight is the source's top byte scaled to 0..1; the destination's own alpha is
    // never read.
    const double a = (s >> 24) / 255.0;
    // The result's alpha is fixed at 0xFF, so only the three colour channels, at shifts 0, 8 and
    // 16, are computed by the blend function.
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = f(((s >> shift) & 0xFF) / 255.0, ((d >> shift) & 0xFF) / 255.0, a);
        // The clamp keeps additive sums within one byte before rounding. Example, alpha blend of
        // blue 0x20 over 0x80 with a = 128/255: (32·128 + 128·127)/255 = 79.8, which rounds to
        // 0x50.
        out |= static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)) << shift;
    }
    return out;
}

// Each blend mode draws the same half-alpha source into its own 16 x 16 cell, 20 pixels apart,
// over one background; each cell's centre is then compared with Mix for that mode.
TEST_F(GlDeviceTest, BlendModes_OverAKnownBackground) {
    const uint32_t background = 0xFF406080;
    const uint32_t source = 0x80C0A020;
    const struct {
        const char* name;
        bool blend;
        uint32_t src, dest;
        double (*f)(double s, double d, double a);
    } cases[] = {
        {"alpha", true, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha,
         [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {"opaque", false, gfx::kBlendOne, gfx::kBlendZero,
         [](double s, double, double) { return s; }},
        {"additive", true, gfx::kBlendSrcAlpha, gfx::kBlendOne,
         [](double s, double d, double a) { return s * a + d; }},
        {"subtractive", true, gfx::kBlendZero, gfx::kBlendInvSrcColor,
         [](double s, double d, double) { return d * (1 - s); }},
        {"multiply", true, gfx::kBlendZero, gfx::kBlendSrcColor,
         [](double s, double d, double) { return d * s; }},
    };
    Background(background);
    float x = 0;
    for (const auto& c : cases) {
        // Blending is switched per case, so the "opaque" row shows the source colour even though
        // its factors are given as One and Zero.
        device->SetRenderState(RenderState::AlphaBlendEnable, c.blend);
        device->SetRenderState(RenderState::SrcBlend, c.src);
        device->SetRenderState(RenderState::DestBlend, c.dest);
        // All five quads are drawn before any pixel is read, so mode changes between gathered
        // draws must each take effect on the right quad.
        Quad(x, 0, x + 16, 16, source);
        x += 20;
    }
    x = 0;
    // The second loop walks the same x positions as the first, reading the centre (x + 8, 8) of
    // each cell.
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(Pixel(static_cast<int32_t>(x) + 8, 8), Mix(source, background, c.f)))
            << c.name;
        x += 20;
    }
}

// A picture without alpha under opaque vertices, drawn with the alpha blend
// on, writes its own pixels; GL draws it without blending. Anything that
// brings alpha below 1 (the vertices, the texture factor) still blends.
TEST_F(GlDeviceTest, AlphaBlend_OfAnOpaqueBatchWritesTheSourceAndSkipsTheBlend) {
    // The texture is X8R8G8B8, so it has no alpha of its own; only the vertices and the texture
    // factor can lower alpha.
    SurfacePtr picture;
    int32_t w = 2, h = 2;
    PixelFormat format = PixelFormat::X8R8G8B8();
    ASSERT_EQ(display->CreateTexture(w, h, 1, format, picture), kGfxOk);
    // The top byte of a picture without alpha means nothing.
    const uint32_t pixels[4] = {0x00C0A020, 0x00C0A020, 0x12C0A020, 0x12C0A020};
    ASSERT_EQ(display->LoadTextureFromMemory(*picture, pixels, 2, 2, 8, LoadFilter::Point), kGfxOk);
    const uint32_t background = 0xFF406080;
    Background(background);
    device->SetTexture(0, picture);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    // Each quad is flushed on its own so that glIsEnabled(GL_BLEND) reflects the state GL used for
    // that one batch.
    device->Flush();
    // White opaque vertices over a picture with no alpha give alpha 1 everywhere, so the device
    // may draw without GL blending and still match the alpha-blend result.
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "an opaque batch is drawn without blending";
    Quad(20, 0, 36, 16, 0x80FFFFFF);
    device->Flush();
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "vertices with alpha blend";
    // Switching alpha argument 2 to the texture factor takes the vertex alpha out of the alpha
    // stage, so from here on the factor decides.
    device->SetStageState(0, StageState::AlphaArg2, gfx::kArgFactor);
    device->SetRenderState(RenderState::TextureFactor, 0x80FFFFFF);
    Quad(40, 0, 56, 16, 0xFFFFFFFF);
    device->Flush();
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a texture factor with alpha blends";
    device->SetRenderState(RenderState::TextureFactor, 0xFFFFFFFF);
    // The factor is now opaque, so the half-alpha vertices no longer matter and the batch is
    // opaque again.
    Quad(60, 0, 76, 16, 0x80FFFFFF);
    device->Flush();
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the vertices' alpha is not read";
    const auto alpha = [](double s, double d, double a) { return s * a + d * (1 - a); };
    // These are exact comparisons: a skipped blend must write the source texel unchanged,
    // 0xFFC0A020.
    EXPECT_EQ(Pixel(8, 8), 0xFFC0A020u);
    EXPECT_TRUE(Near(Pixel(28, 8), Mix(0x80C0A020, background, alpha)));
    EXPECT_TRUE(Near(Pixel(48, 8), Mix(0x80C0A020, background, alpha)));
    EXPECT_EQ(Pixel(68, 8), 0xFFC0A020u);
}

// Pictures with alpha keep the blend whatever their pixels are.
TEST_F(GlDeviceTest, AlphaBlend_OfAPictureWithAlphaStaysOn) {
    // A one-texel picture with its own alpha 0x80; unlike the X8R8G8B8 case, its pixels' alpha
    // keeps the blend on even with opaque vertices.
    const SurfacePtr picture = Texture(1, 1, {0x80C0A020});
    const uint32_t background = 0xFF406080;
    Background(background);
    device->SetTexture(0, picture);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    device->Flush();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(Near(Pixel(8, 8), Mix(0x80C0A020, background, [](double s, double d, double a) {
                         return s * a + d * (1 - a);
                     })));
}

TEST_F(GlDeviceTest, StageOperations_WithAndWithoutTexture) {
    // A mid-grey texture, so modulate halves each diffuse channel: 0xFF·0x80/255 gives 0x80 and
    // 0x80·0x80/255 gives 0x40, which is 0xFF804000.
    const SurfacePtr grey = Texture(2, 2, {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080});
    const uint32_t diffuse = 0xFFFF8000;
    const struct {
        const char* name;
        bool textured;
        uint32_t op;
        uint32_t expected;
    } cases[] = {
        {"modulate with texture", true, gfx::kOpModulate, 0xFF804000},
        {"modulate without texture", false, gfx::kOpModulate, 0xFFFF8000},
        {"select texture", true, gfx::kOpSelectArg1, 0xFF808080},
        {"select unbound texture reads white", false, gfx::kOpSelectArg1, 0xFFFFFFFF},
    };
    Background(0xFF000000);
    float x = 0;
    for (const auto& c : cases) {
        // Passing nullptr unbinds stage 0 for the untextured cases; each case sets its own texture
        // and colour op before drawing.
        device->SetTexture(0, c.textured ? grey : nullptr);
        device->SetStageState(0, StageState::ColorOp, c.op);
        Quad(x, 0, x + 16, 16, diffuse);
        x += 20;
    }
    x = 0;
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(Pixel(static_cast<int32_t>(x) + 8, 8), c.expected)) << c.name;
        x += 20;
    }
}

TEST_F(GlDeviceTest, AlphaReplicate_SpreadsAlphaOverTheColour) {
    Background(0xFF000000);
    // The replicate flag copies the argument's alpha into all three colour channels. Diffuse alpha
    // 0x80 therefore gives 0x808080 whatever the red is.
    device->SetStageState(0, StageState::ColorArg1, gfx::kArgDiffuse | gfx::kArgAlphaReplicate);
    device->SetStageState(0, StageState::ColorOp, gfx::kOpSelectArg1);
    // This quad is drawn while no texture is set and diffuse is the argument, so the texture bound
    // just after must not change it.
    Quad(0, 0, 16, 16, 0x80FF0000);
    const SurfacePtr texture = Texture(1, 1, {0x40FFFFFF});
    device->SetTexture(0, texture);
    device->SetStageState(0, StageState::ColorArg1, gfx::kArgTexture | gfx::kArgAlphaReplicate);
    // Here the texture's alpha 0x40 is spread to 0x404040. The green vertex colour is not an
    // argument and does not show.
    Quad(20, 0, 36, 16, 0xFF00FF00);
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF808080));
    EXPECT_TRUE(Near(Pixel(28, 8), 0xFF404040));
}

TEST_F(GlDeviceTest, AlphaTest_GreaterOrEqualOne_DropsOnlyClearPixels) {
    Background(0xFF0000FF);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    // Reference 1 with greater-or-equal drops only alpha 0, so a fragment with alpha 1 (about
    // 0.004) still passes and draws its full red.
    device->SetRenderState(RenderState::AlphaRef, 1);
    device->SetRenderState(RenderState::AlphaFunc, gfx::kCmpGreaterEqual);
    Quad(0, 0, 16, 16, 0x00FF0000);
    Quad(20, 0, 36, 16, 0x01FF0000);
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF0000FF)) << "alpha 0 is not drawn";
    EXPECT_TRUE(Near(Pixel(28, 8), 0xFFFF0000)) << "alpha 1 is drawn";
}

// The test against alpha 1 under every blend: clear fragments never show,
// nor write depth, whether the program drops them or the blend does.
TEST_F(GlDeviceTest, AlphaTest_ClearFragmentsChangeNothingUnderAnyBlend) {
    // One row per blend and depth setting; depth is either both tested and written, or neither.
    struct Case {
        const char* name;
        uint32_t blend, src, dest;
        bool depth; // test and write depth
    };
    const Case cases[] = {
        {"alpha blend", 1, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, false},
        {"additive", 1, gfx::kBlendSrcAlpha, gfx::kBlendOne, false},
        {"no blend", 0, gfx::kBlendOne, gfx::kBlendZero, false},
        {"source only", 1, gfx::kBlendOne, gfx::kBlendZero, false},
        {"alpha blend writing depth", 1, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, true},
        {"additive writing depth", 1, gfx::kBlendSrcAlpha, gfx::kBlendOne, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The background is redrawn for each case so that a clear quad from an earlier case cannot
        // leave colour behind.
        Background(0xFF0000FF);
        device->SetRenderState(RenderState::ZEnable, c.depth ? 1 : 0);
        device->SetRenderState(RenderState::ZWriteEnable, c.depth ? 1 : 0);
        // Less-or-equal is set even when depth is off, so that in the depth cases a quad at 0.5
        // fails only where a depth of 0.3 was written.
        device->SetRenderState(RenderState::ZFunc, gfx::kCmpLessEqual);
        device->SetRenderState(RenderState::AlphaBlendEnable, c.blend);
        device->SetRenderState(RenderState::SrcBlend, c.src);
        device->SetRenderState(RenderState::DestBlend, c.dest);
        device->SetRenderState(RenderState::AlphaTestEnable, 1);
        device->SetRenderState(RenderState::AlphaRef, 1);
        device->SetRenderState(RenderState::AlphaFunc, gfx::kCmpGreaterEqual);
        // Alpha 0 at depth 0.3 fails the test at reference 1. Under the additive and source-only
        // blends it would also add nothing, but it must still leave neither colour nor depth.
        Quad(0, 0, 16, 16, 0x00FF0000, 0.3f);
        EXPECT_TRUE(Near(Pixel(8, 8), 0xFF0000FF)) << "a clear quad shows";
        // Behind the clear quad: drawn only when the clear one left no depth.
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        // Blending is turned off so the green quad covers the pixel fully if it passes. In the
        // cases without depth it always draws, and in the depth cases it draws only if 0.3 was not
        // written.
        Quad(0, 0, 16, 16, 0xFF00FF00, 0.5f);
        EXPECT_TRUE(Near(Pixel(8, 8), 0xFF00FF00)) << "a clear quad wrote depth";
    }
}

TEST_F(GlDeviceTest, Filters_PointKeepsTexelsLinearBlendsThem) {
    // Two texels stretched over 64 pixels, so each texel covers 32 pixels and the border between
    // them is at x = 32.
    const SurfacePtr texture = Texture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device->SetTexture(0, texture);
    device->SetStageState(0, StageState::AddressU, gfx::kAddressClamp);
    device->SetStageState(0, StageState::MinFilter, gfx::kFilterPoint);
    device->SetStageState(0, StageState::MagFilter, gfx::kFilterPoint);
    // Point sampling: pixel 31 samples u = 31.5/64 ≈ 0.49, the black texel, and pixel 32 samples u
    // ≈ 0.51, the white one.
    Quad(0, 0, 64, 8, 0xFFFFFFFF);
    device->SetStageState(0, StageState::MinFilter, gfx::kFilterLinear);
    device->SetStageState(0, StageState::MagFilter, gfx::kFilterLinear);
    // Linear, in the row below. At pixel 8 the texel position is 0.266·2 − 0.5 < 0, so clamping
    // leaves pure black. At pixel 32 it is about 0.52, a near-even mix, hence the 0x60..0xA0
    // window.
    Quad(0, 10, 64, 18, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(31, 4), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(32, 4), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(8, 14), 0xFF000000)) << "clamped at the edge";
    // Only the blue byte is checked, because a grey mix has equal channels.
    const uint32_t middle = Pixel(32, 14) & 0xFF;
    EXPECT_GT(middle, 0x60u);
    EXPECT_LT(middle, 0xA0u);
}

TEST_F(GlDeviceTest, Addressing_ClampWrapAndMirror) {
    const SurfacePtr texture = Texture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device->SetTexture(0, texture);
    device->SetStageState(0, StageState::MinFilter, gfx::kFilterPoint);
    device->SetStageState(0, StageState::MagFilter, gfx::kFilterPoint);
    const struct {
        uint32_t mode;
        // These are the expected colours past the texture's end: clamp repeats the edge, wrap
        // repeats the picture, and mirror reflects it.
        uint32_t at125, at175; // u = 1.25 and 1.75
    } cases[] = {
        {gfx::kAddressClamp, 0xFFFFFFFF, 0xFFFFFFFF},
        {gfx::kAddressWrap, 0xFF000000, 0xFFFFFFFF},
        {gfx::kAddressMirror, 0xFFFFFFFF, 0xFF000000},
    };
    float y = 0;
    for (const auto& c : cases) {
        device->SetStageState(0, StageState::AddressU, c.mode);
        // u runs 0..2 over 64 pixels.
        Quad(0, y, 64, y + 8, 0xFFFFFFFF, 0.5f, 0.0f, 0.0f, 2.0f, 1.0f);
        y += 10;
    }
    y = 0;
    for (const auto& c : cases) {
        const int32_t row = static_cast<int32_t>(y) + 4;
        EXPECT_TRUE(Near(Pixel(8, row), 0xFF000000)) << c.mode;
        EXPECT_TRUE(Near(Pixel(24, row), 0xFFFFFFFF)) << c.mode;
        EXPECT_TRUE(Near(Pixel(40, row), c.at125)) << c.mode;
        EXPECT_TRUE(Near(Pixel(56, row), c.at175)) << c.mode;
        y += 10;
    }
}

TEST_F(GlDeviceTest, LineList_LightsOneRow) {
    Background(0xFF000000);
    // Both ends sit on y = 20, so the line must light that row only and end before x = 51.
    const ScreenVertex line[2] = {{5, 20, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                                  {50, 20, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    // Lines are drawn through DrawPrimitive with screen-space vertices and no texture coordinates
    // in use, unlike the quads of the other tests.
    ASSERT_EQ(device->DrawPrimitive(gfx::kLineList, gfx::kFvfScreenColorTex, line, 2, 0), kGfxOk);
    EXPECT_TRUE(Near(Pixel(10, 20), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(45, 20), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(10, 19), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(10, 21), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(51, 20), 0xFF000000));
}

TEST_F(GlDeviceTest, CullModes_JudgeTheWindingAsSeenOnScreen) {
    const struct {
        uint32_t mode;
        bool clockwiseShown, counterShown;
    } cases[] = {
        {gfx::kCullNone, true, true},
        {gfx::kCullClockwise, false, true},
        {gfx::kCullCounterClockwise, true, false},
    };
    float y = 0;
    for (const auto& c : cases) {
        device->SetRenderState(RenderState::CullMode, c.mode);
        // Clockwise on screen (y down): right, then down-left.
        const ScreenVertex clockwise[3] = {{0, y, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                           {20, y, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                           {0, y + 20, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
        // The same shape in the other order, down and then up-right, covering pixel (44, y + 4) in
        // green.
        const ScreenVertex counter[3] = {{40, y, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                                         {40, y + 20, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                                         {60, y, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
        // Each cull mode gets its own band 30 pixels high, so results from earlier modes never
        // overlap later reads.
        device->DrawPrimitive(gfx::kTriangleList, gfx::kFvfScreenColorTex, clockwise, 3, 0);
        device->DrawPrimitive(gfx::kTriangleList, gfx::kFvfScreenColorTex, counter, 3, 0);
        y += 30;
    }
    y = 0;
    for (const auto& c : cases) {
        const int32_t row = static_cast<int32_t>(y) + 4;
        // Comparing Near with the expected bool checks a culled triangle as firmly as a shown one.
        EXPECT_EQ(Near(Pixel(4, row), 0xFFFF0000), c.clockwiseShown) << c.mode;
        EXPECT_EQ(Near(Pixel(44, row), 0xFF00FF00), c.counterShown) << c.mode;
        y += 30;
    }
}

TEST_F(GlDeviceTest, PixelCentres_AOnePixelQuadLightsExactlyItsPixel) {
    const struct {
        const char* name;
        float left, top;
    } cases[] = {
        {"whole coordinates", 10.0f, 10.0f},
        {"half-way coordinates", 9.5f, 9.5f},
    };
    for (const auto& c : cases) {
        Background(0xFF000000);
        Quad(c.left, c.top, c.left + 1, c.top + 1, 0xFFFFFFFF);
        EXPECT_TRUE(Near(Pixel(10, 10), 0xFFFFFFFF)) << c.name;
        // All four side neighbours and two diagonal ones must stay black.
        for (const auto& [x, y] : {std::pair{9, 10}, {11, 10}, {10, 9}, {10, 11}, {9, 9}, {11, 11}})
            EXPECT_TRUE(Near(Pixel(x, y), 0xFF000000)) << c.name << " at " << x << "," << y;
    }
}

TEST_F(GlDeviceTest, OrthographicProjection_DrawsInPixelsWithTheTexelOffsetFound) {
    // A 16 x 16 texture with black corners, as the texel calibration draws
    // it; the offset -0.5 puts each texel on its pixel.
    std::vector<uint32_t> pixels(256, 0xFFFFFFFF);
    // Only the first and last texels are black, so reading (32, 16) and (47, 31) checks that texel
    // 0 and texel 255 land on the quad's corner pixels.
    pixels[0] = pixels[255] = 0xFF000000;
    const SurfacePtr texture = Texture(16, 16, pixels);
    device->SetTexture(0, texture);
    device->SetStageState(0, StageState::MinFilter, gfx::kFilterPoint);
    device->SetStageState(0, StageState::MagFilter, gfx::kFilterPoint);
    const float t = -0.5f;
    // With t = −0.5 the view spans 0.5..width + 0.5 across and height + 0.5..0.5 down, which moves
    // vertex coordinates by half a pixel against the pixel grid.
    DeviceMatrix projection =
        MatrixOrthoOffCenterLH(-t, kWidth - t, kHeight - t, -t, 0.1f, 1000.0f);
    // Overwrites the z and w terms so that vertex z passes through unscaled and w stays 1, instead
    // of using the 0.1..1000 range.
    projection.m[2][2] = projection.m[3][3] = 1.0f;
    projection.m[2][3] = projection.m[3][2] = 0.0f;
    device->SetTransform(TransformKind::Projection, projection);
    struct Vertex {
        float x, y, z, reserved;
        uint32_t diffuse, specular;
        float u, v;
    };
    // The 16 x 16 quad carries a 16 x 16 texture with point filtering, so each texel should fill
    // exactly one pixel.
    const Vertex quad[4] = {{32, 16, 0.1f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                            {48, 16, 0.1f, 0.5f, 0xFFFFFFFF, 0, 1, 0},
                            {48, 32, 0.1f, 0.5f, 0xFFFFFFFF, 0, 1, 1},
                            {32, 32, 0.1f, 0.5f, 0xFFFFFFFF, 0, 0, 1}};
    Background(0xFF0000FF);
    ASSERT_EQ(device->DrawPrimitive(gfx::kTriangleFan, gfx::kFvfColorTex, quad, 4, 0), kGfxOk);
    EXPECT_TRUE(Near(Pixel(32, 16), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(47, 31), 0xFF000000));
    // The texel next to the corner is white, so a one-pixel shift of the picture would fail here
    // or at the corners.
    EXPECT_TRUE(Near(Pixel(33, 16), 0xFFFFFFFF));
    // Pixels just outside the quad on both sides keep the blue background; these catch a quad that
    // grew by a pixel.
    EXPECT_TRUE(Near(Pixel(31, 16), 0xFF0000FF));
    EXPECT_TRUE(Near(Pixel(48, 31), 0xFF0000FF));
}

TEST_F(GlDeviceTest, Depth_LessOrEqualPassesEqualAndStopsFarther) {
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::ZFunc, gfx::kCmpLessEqual);
    Background(0xFF000000);
    // The green quad at the same depth 0.5 passes less-or-equal and replaces the red; blue at 0.7
    // is farther and is stopped.
    Quad(0, 0, 16, 16, 0xFFFF0000, 0.5f);
    Quad(0, 0, 16, 16, 0xFF00FF00, 0.5f);
    Quad(0, 0, 16, 16, 0xFF0000FF, 0.7f);
    // In the second cell blue at 0.7 goes first, and red at 0.3 is nearer, so red ends on top.
    Quad(20, 0, 36, 16, 0xFF0000FF, 0.7f);
    Quad(20, 0, 36, 16, 0xFFFF0000, 0.3f);
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(28, 8), 0xFFFF0000));
}

// The depth buffer is attached only while depth is used; the value of a
// whole clear made while it is detached is the one found when it comes back.
TEST_F(GlDeviceTest, Depth_DetachedBufferKeepsTheValueOfItsLastWholeClear) {
    // The GL back buffer type is needed to ask whether a depth buffer is attached.
    auto* back = dynamic_cast<GlBackBuffer*>(backBuffer.get());
    ASSERT_NE(back, nullptr);
    Background(0xFF000000);
    Quad(0, 0, 16, 16, 0xFFFF0000);
    // The flush sends the 2-D quad to GL, so the attachment state read next reflects a real draw.
    device->Flush();
    EXPECT_FALSE(back->IsDepthAttached()) << "2-D drawing needs no depth buffer";

    // Cleared to 0.2 while detached: nothing at 0.5 passes a less-than test.
    ASSERT_EQ(device->Clear(gfx::kClearZBuffer, 0, 0.2f, 0), kGfxOk);
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::ZFunc, gfx::kCmpLess);
    Quad(20, 0, 36, 16, 0xFF00FF00, 0.5f);
    Quad(40, 0, 56, 16, 0xFF0000FF, 0.1f);
    device->Flush();
    // Drawing with depth enabled attached the buffer, and the remembered 0.2 then decided both
    // results below.
    EXPECT_TRUE(back->IsDepthAttached());
    EXPECT_TRUE(Near(Pixel(28, 8), 0xFF000000)) << "0.5 is behind 0.2";
    EXPECT_TRUE(Near(Pixel(48, 8), 0xFF0000FF)) << "0.1 is in front of 0.2";

    // A whole clear detaches it again; the depths written before are gone.
    ASSERT_EQ(device->Clear(gfx::kClearZBuffer, 0, 1.0f, 0), kGfxOk);
    EXPECT_FALSE(back->IsDepthAttached());
    // Depth is still enabled, so these draws attach the buffer again, starting from 1.0 and not
    // from the 0.1 written earlier.
    Quad(20, 0, 36, 16, 0xFFFFFF00, 0.9f);
    Quad(20, 0, 36, 16, 0xFFFF00FF, 0.95f);
    EXPECT_TRUE(Near(Pixel(28, 8), 0xFFFFFF00)) << "0.9 passes over 1.0, then hides 0.95";
}

// A clear of part of the depth buffer is made in it; the rest keeps its depths.
TEST_F(GlDeviceTest, Depth_PartialClearLeavesTheRestAsDrawn) {
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::ZFunc, gfx::kCmpLess);
    Background(0xFF000000);
    // A red band across x 0..64 writes depth 0.3 in both halves before the partial clear.
    Quad(0, 0, 64, 16, 0xFFFF0000, 0.3f);
    // The viewport limits the clear to x 32..64, so only the right half goes back to depth 1.0.
    ASSERT_EQ(device->SetViewport(Viewport{32, 0, 32, 16, 0.0f, 1.0f}), kGfxOk);
    ASSERT_EQ(device->Clear(gfx::kClearZBuffer, 0, 1.0f, 0), kGfxOk);
    // The full viewport is restored before drawing, so the green quad covers both halves and depth
    // alone decides where it shows.
    ASSERT_EQ(device->SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}), kGfxOk);
    Quad(0, 0, 64, 16, 0xFF00FF00, 0.5f);
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFFFF0000)) << "0.5 stays behind 0.3";
    EXPECT_TRUE(Near(Pixel(40, 8), 0xFF00FF00)) << "cleared to 1.0 there";
}

TEST_F(GlDeviceTest, FlatShading_TakesTheFirstVertexColour) {
    // In flat shading the whole triangle takes the first vertex's red, even at (30, 5), which lies
    // closer to the two blue vertices.
    device->SetRenderState(RenderState::ShadeMode, gfx::kShadeFlat);
    const ScreenVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                      {40, 0, 0.5f, 1, 0xFF0000FF, 0, 0, 0},
                                      {0, 40, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
    device->DrawPrimitive(gfx::kTriangleList, gfx::kFvfScreenColorTex, triangle, 3, 0);
    EXPECT_TRUE(Near(Pixel(10, 10), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(30, 5), 0xFFFF0000));
}

TEST_F(GlDeviceTest, RenderTargetCopy_BringsTheBackBufferIntoATexture) {
    Background(0xFF000000);
    // Red covers only the back buffer's top-left 8 x 8, so the 16 x 16 copy holds red at texel (2,
    // 2) and black at (12, 12).
    Quad(0, 0, 8, 8, 0xFFFF0000);
    int32_t w = 16, h = 16;
    PixelFormat format = PixelFormat::A8R8G8B8();
    SurfacePtr texture;
    ASSERT_EQ(display->CreateTexture(w, h, 1, format, texture), kGfxOk);
    const GfxRect area{0, 0, 16, 16};
    // BltFast copies the back buffer's top-left 16 x 16 into the texture at (0, 0).
    ASSERT_EQ(texture->BltFast(0, 0, *backBuffer, &area), kGfxOk);
    LockedSurface locked;
    ASSERT_EQ(texture->Lock(nullptr, locked), kGfxOk);
    // Texels are 4 bytes in A8R8G8B8, so each address is row times pitch plus column times 4.
    EXPECT_TRUE(Near(ReadPixel(locked.format, locked.bits + 2 * locked.pitch + 2 * 4), 0xFFFF0000));
    EXPECT_TRUE(
        Near(ReadPixel(locked.format, locked.bits + 12 * locked.pitch + 12 * 4), 0xFF000000));
    ASSERT_EQ(texture->Unlock(), kGfxOk);
    // Drawn back elsewhere, the copy shows the same picture.
    device->SetTexture(0, texture);
    // The quad is 16 pixels wide for a 16-texel texture, so pixel (66, 34) samples texel (2, 2)
    // and (76, 44) samples texel (12, 12).
    Quad(64, 32, 80, 48, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(66, 34), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(76, 44), 0xFF000000));
}

TEST_F(GlDeviceTest, DrawingIntoATexture_ReadsBackThroughItsLock) {
    int32_t w = 32, h = 32;
    PixelFormat format = PixelFormat::A8R8G8B8();
    SurfacePtr texture;
    ASSERT_EQ(display->CreateTexture(w, h, 1, format, texture), kGfxOk);
    // The texture itself becomes the render target, so Background and Quad draw into it until the
    // back buffer is set again.
    ASSERT_EQ(device->SetRenderTarget(texture), kGfxOk);
    // The clear is fully transparent, so an untouched texel reads back as exactly 0x00000000.
    Background(0x00000000);
    Quad(4, 4, 12, 12, 0xFF00FF00);
    // The back buffer is restored before the lock, so the texture is no longer being drawn into
    // when it is read.
    ASSERT_EQ(device->SetRenderTarget(backBuffer), kGfxOk);
    LockedSurface locked;
    ASSERT_EQ(texture->Lock(nullptr, locked), kGfxOk);
    EXPECT_EQ(ReadPixel(locked.format, locked.bits + 4 * locked.pitch + 4 * 4), 0xFF00FF00u);
    // The quad's right and bottom edges at 12 are exclusive, so texel (12, 12) is still clear.
    EXPECT_EQ(ReadPixel(locked.format, locked.bits + 12 * locked.pitch + 12 * 4), 0x00000000u);
    // Written in memory, it goes up again at the next draw.
    WritePixel(locked.format, locked.bits + 20 * locked.pitch + 20 * 4, 0xFFFF0000);
    ASSERT_EQ(texture->Unlock(), kGfxOk);
    device->SetTexture(0, texture);
    device->SetStageState(0, StageState::MinFilter, gfx::kFilterPoint);
    device->SetStageState(0, StageState::MagFilter, gfx::kFilterPoint);
    Background(0xFF000000);
    // The 32 x 32 quad maps texels onto pixels 1:1 with point filtering, so the written red shows
    // at (20, 20) and the drawn green at (5, 5).
    Quad(0, 0, 32, 32, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(20, 20), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(5, 5), 0xFF00FF00));
}

// A whole picture goes up from the caller's rows (a pitch wider than the
// picture included) without a memory copy, as each format stores it; a
// lock reads it back from GL.
TEST_F(GlDeviceTest, LoadedPicture_GoesUpWithoutAMemoryCopyAsTheFormatStoresIt) {
    constexpr int32_t kSide = 8;
    // Each row holds 12 words but only 8 pixels, so the pitch is 48 bytes and every row ends in 4
    // words of filler.
    constexpr int32_t kRowWords = 12;
    std::vector<uint32_t> rows(static_cast<size_t>(kRowWords) * kSide, 0xDEADBEEFu);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            rows[static_cast<size_t>(y) * kRowWords + x] =
                (static_cast<uint32_t>(x * 32) << 24) | (static_cast<uint32_t>(y * 30) << 16) |
                (0x5Au << 8) | static_cast<uint32_t>(x * 7 + y);
    for (const PixelFormat& wanted :
         {PixelFormat::A8R8G8B8(), PixelFormat::X8R8G8B8(), PixelFormat::A4R4G4B4()}) {
        int32_t w = kSide, h = kSide;
        PixelFormat format = wanted;
        SurfacePtr texture;
        ASSERT_EQ(display->CreateTexture(w, h, 1, format, texture), kGfxOk);
        // The pitch is given in bytes, kRowWords·4, so the loader must skip each row's filler
        // words.
        ASSERT_EQ(display->LoadTextureFromMemory(*texture, rows.data(), kSide, kSide,
                                                 kRowWords * 4, LoadFilter::Point),
                  kGfxOk);
        auto* gl = dynamic_cast<GlTexture*>(texture.get());
        ASSERT_TRUE(gl);
        // No memory copy is kept after the load, which the test's name requires; the format's bit
        // count labels the failure.
        EXPECT_FALSE(gl->HasPixels()) << format.bitCount;
        LockedSurface locked;
        ASSERT_EQ(texture->Lock(nullptr, locked), kGfxOk);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const uint32_t given = rows[static_cast<size_t>(y) * kRowWords + x];
                // The expected value is what this texture's format keeps of the given colour, as
                // StoredColour reports, and it is read at the format's own pixel size.
                ASSERT_EQ(ReadPixel(locked.format,
                                    locked.bits + y * locked.pitch + x * format.BytesPerPixel()),
                          gl->StoredColour(given))
                    << format.bitCount << " at " << x << "," << y;
            }
        ASSERT_EQ(texture->Unlock(), kGfxOk);
    }
}

TEST_F(GlDeviceTest, SharedState_ReachesGlAsOneDraw) {
    Background(0xFF000000);
    device->Flush();
    // The count is taken after the flush, so only the draws made below are counted.
    const uint32_t before = device->GlDrawCalls();
    // One hundred 8 x 6 quads in a 10 x 10 grid, each with blue equal to its index, all under one
    // unchanged state.
    for (int i = 0; i < 100; ++i)
        Quad(static_cast<float>(i % 10) * 10, static_cast<float>(i / 10) * 8,
             static_cast<float>(i % 10) * 10 + 8, static_cast<float>(i / 10) * 8 + 6,
             0xFF000000u | static_cast<uint32_t>(i));
    // EndScene sends the gathered quads, which must reach GL as a single draw.
    ASSERT_EQ(device->EndScene(), kGfxOk);
    EXPECT_EQ(device->GlDrawCalls(), before + 1);
    // Pixel (92, 76) lies in column 9 and row 9, which is quad 99, so blue is 0x63.
    EXPECT_TRUE(Near(Pixel(92, 76), 0xFF000063));
    ASSERT_EQ(device->BeginScene(), kGfxOk);
    // Changing the blend state between two quads splits them into two GL draws, which makes before
    // + 3 in all.
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    Quad(0, 0, 4, 4, 0xFFFFFFFF);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    Quad(0, 0, 4, 4, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(device->GlDrawCalls(), before + 3);
}

// A texture changed after a draw that samples it, before that draw reaches
// GL, leaves the draw with the picture it had.
TEST_F(GlDeviceTest, TextureChangedAfterADraw_KeepsThatDrawsPicture) {
    // The 2 x 2 texture starts red, so the first quad must show red even though the texture
    // changes before any flush.
    const SurfacePtr texture = Texture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000));
    Background(0xFF000000);
    device->SetTexture(0, texture);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    // Through a lock, then through a load, between draws gathered together.
    LockedSurface locked;
    // Rewriting the texture through a lock turns it green for the second quad only.
    ASSERT_EQ(texture->Lock(nullptr, locked), kGfxOk);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            WritePixel(locked.format, locked.bits + y * locked.pitch + x * 4, 0xFF00FF00);
    ASSERT_EQ(texture->Unlock(), kGfxOk);
    Quad(10, 0, 18, 8, 0xFFFFFFFF);
    const std::vector<uint32_t> blue(4, 0xFF0000FF);
    // Loading blue from memory is the third change, seen only by the third quad.
    ASSERT_EQ(display->LoadTextureFromMemory(*texture, blue.data(), 2, 2, 8, LoadFilter::Point),
              kGfxOk);
    Quad(20, 0, 28, 8, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(4, 4), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(14, 4), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(24, 4), 0xFF0000FF));
}

// A loaded picture lives in GL only: a lock brings it back whole, every
// level, and a smaller picture loaded later leaves the rest as it was.
TEST_F(GlDeviceTest, LoadedTexture_KeepsNoMemoryCopyUntilLocked) {
    int32_t w = 4, h = 4;
    PixelFormat format = PixelFormat::A8R8G8B8();
    SurfacePtr texture;
    // Zero levels asks for a full chain; for a 4 x 4 texture, level 2 is the 1 x 1 level read
    // below.
    ASSERT_EQ(display->CreateTexture(w, h, 0, format, texture), kGfxOk);
    auto gl = std::dynamic_pointer_cast<GlTexture>(texture);
    ASSERT_TRUE(gl);
    EXPECT_FALSE(gl->HasPixels()) << "a new texture has nothing to keep yet";
    uint32_t pixels[16];
    for (int i = 0; i < 16; ++i)
        pixels[i] = (i % 4) < 2 ? 0xFFFFFFFF : 0x80000000;
    ASSERT_EQ(display->LoadTextureFromMemory(*texture, pixels, 4, 4, 16, LoadFilter::Linear),
              kGfxOk);
    EXPECT_FALSE(gl->HasPixels());
    const uint32_t red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    // A 2 x 2 red load replaces only the top-left corner; the other twelve texels keep the first
    // load.
    ASSERT_EQ(display->LoadTextureFromMemory(*texture, red, 2, 2, 8, LoadFilter::Linear), kGfxOk);
    LockedSurface locked;
    ASSERT_EQ(texture->Lock(nullptr, locked), kGfxOk);
    // The lock is what brings the pixels back from GL into memory.
    EXPECT_TRUE(gl->HasPixels());
    EXPECT_EQ(ReadPixel(locked.format, locked.bits), 0xFFFF0000u);
    EXPECT_EQ(ReadPixel(locked.format, locked.bits + locked.pitch * 3 + 4 * 1), 0xFFFFFFFFu);
    EXPECT_EQ(ReadPixel(locked.format, locked.bits + locked.pitch * 3 + 4 * 3), 0x80000000u);
    ASSERT_EQ(texture->Unlock(), kGfxOk);
    // The smallest level, made from the first: the mean of all sixteen.
    EXPECT_EQ(gl->PixelAt(0, 0, 2), 0xC0804040u);
    // Drawn, the picture is the one loaded.
    device->SetTexture(0, texture);
    device->SetStageState(0, StageState::MinFilter, gfx::kFilterPoint);
    device->SetStageState(0, StageState::MagFilter, gfx::kFilterPoint);
    Background(0xFF000000);
    // Each texel covers 4 x 4 pixels, so (2, 2) reads the red corner, (6, 14) white and (13, 2)
    // the half-alpha black texel over the black background.
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(2, 2), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(6, 14), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(13, 2), 0xFF000000));
}

TEST_F(GlDeviceTest, LitVertices_TakeTheAmbientLightOnTheMaterial) {
    device->SetRenderState(RenderState::Lighting, 1);
    // White ambient light times the material's 0.5 ambient gives 0x80 in each channel, the grey
    // expected at (8, 8).
    device->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
    Material material;
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.5f, 0.5f, 0.5f, 1};
    device->SetMaterial(material);
    DeviceMatrix projection = MatrixOrthoOffCenterLH(0, kWidth, kHeight, 0, 0.0f, 1.0f);
    device->SetTransform(TransformKind::Projection, projection);
    // Each vertex is a position, a normal of (0, 0, −1) and a texture coordinate, eight floats as
    // the normal-and-texture format lays them out.
    const float mesh[3][8] = {
        {0, 0, 0.5f, 0, 0, -1, 0, 0}, {40, 0, 0.5f, 0, 0, -1, 1, 0}, {0, 40, 0.5f, 0, 0, -1, 0, 1}};
    const uint16_t indices[3] = {0, 1, 2};
    Background(0xFF000000);
    // The three indices draw the one triangle through the indexed path.
    ASSERT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, gfx::kFvfNormalTex, mesh, 3, indices,
                                           3, 0),
              kGfxOk);
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF808080));
}

TEST_F(GlDeviceTest, ProgramsAreMadeOncePerCombination) {
    // Only two colour ops are used, alternating three times, so six draws must share two programs.
    for (int i = 0; i < 3; ++i) {
        device->SetStageState(0, StageState::ColorOp, gfx::kOpSelectArg1);
        Quad(0, 0, 4, 4, 0xFFFFFFFF);
        device->SetStageState(0, StageState::ColorOp, gfx::kOpModulate);
        Quad(0, 0, 4, 4, 0xFFFFFFFF);
    }
    device->Flush();
    // Two programs in all means that returning to a combination reuses its program instead of
    // building a new one.
    EXPECT_EQ(device->ProgramCount(), 2u);
}

TEST_F(GlDeviceTest, InjectedLoss_FailsTheSceneUntilSurfacesAreRestored) {
    // The fixture's scene is ended first, so the next BeginScene is the one the fault is set on.
    device->EndScene();
    // The fault injector loses surfaces at BeginScene, the call made next.
    system->Faults().LoseSurfacesAt("BeginScene", 1);
    EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);
    // The back buffer reports itself lost until RestoreAllSurfaces runs.
    EXPECT_EQ(backBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(display->RestoreAllSurfaces(), kGfxOk);
    EXPECT_EQ(device->BeginScene(), kGfxOk);
}

} // namespace

// A cut region draws each batch once for each of its rectangles the batch
// reaches, whether its vertices are in target pixels or transformed; the
// pixels are those of the whole draw inside the region, none outside.
TEST_F(GlDeviceTest, CutRegion_DrawsABatchOnlyInTheRectanglesItReaches) {
    Background(0xFF000000);
    device->Flush();
    // The region is three 32 x 32 rectangles: top-left, top at x 64..96 and left at y 64..96.
    const GfxRect region[] = {{0, 0, 32, 32}, {64, 0, 96, 32}, {0, 64, 32, 96}};
    ASSERT_EQ(device->SetScissorRegion(region, 3), kGfxOk);
    device->SetRenderState(RenderState::Lighting, 0);
    // An orthographic projection of the full target lets the transformed quads use pixel
    // coordinates as well.
    device->SetTransform(TransformKind::Projection,
                         MatrixOrthoOffCenterLH(0, static_cast<float>(kWidth),
                                                static_cast<float>(kHeight), 0, 0, 1));
    // Draws the same quad as Quad, but through the transformed colour-and-texture path, so
    // clipping both kinds of vertices is checked.
    const auto transformedQuad = [&](float left, float top, float right, float bottom,
                                     uint32_t argb) {
        const ScreenVertex v[4] = {{left, top, 0.5f, 0, argb, 0, 0, 0},
                                   {right, top, 0.5f, 0, argb, 0, 1, 0},
                                   {right, bottom, 0.5f, 0, argb, 0, 1, 1},
                                   {left, bottom, 0.5f, 0, argb, 0, 0, 1}};
        ASSERT_EQ(device->DrawPrimitive(gfx::kTriangleFan, gfx::kFvfColorTex, v, 4, 0), kGfxOk);
    };
    struct Case {
        bool transformed;
        GfxRect quad;
        uint32_t draws;
    };
    const Case cases[] = {
        {false, {4, 4, 12, 12}, 1},  {true, {66, 4, 80, 20}, 1},  {false, {20, 20, 70, 40}, 2},
        {true, {0, 0, 128, 96}, 3},  {false, {40, 40, 60, 60}, 0}, {true, {40, 40, 60, 60}, 0},
    };
    uint32_t colour = 0xFF102030;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.transformed << " " << c.quad.left << ","
                                          << c.quad.top);
        const uint32_t before = device->GlDrawCalls();
        // Each case has its own colour, so a pixel from an earlier case cannot pass for a later
        // one.
        colour += 0x00101010;
        if (c.transformed)
            transformedQuad(static_cast<float>(c.quad.left), static_cast<float>(c.quad.top),
                            static_cast<float>(c.quad.right), static_cast<float>(c.quad.bottom),
                            colour);
        else
            Quad(static_cast<float>(c.quad.left), static_cast<float>(c.quad.top),
                 static_cast<float>(c.quad.right), static_cast<float>(c.quad.bottom), colour);
        // The flush sends the batch now, so the draw count read next belongs to this case alone.
        device->Flush();
        EXPECT_EQ(device->GlDrawCalls(), before + c.draws);
        // Drawn inside the region, never outside it.
        const int32_t midX = (c.quad.left + c.quad.right) / 2;
        const int32_t midY = (c.quad.top + c.quad.bottom) / 2;
        // The centre is checked only when it lies in a rectangle; the 20..70 quad has its centre
        // at (45, 30), between rectangles, so that case checks only the count.
        const bool inRegion = std::any_of(std::begin(region), std::end(region), [&](auto& r) {
            return midX >= r.left && midX < r.right && midY >= r.top && midY < r.bottom;
        });
        if (inRegion) {
            EXPECT_TRUE(Near(Pixel(midX, midY), colour));
        }
    }
    // Points outside every rectangle stay black even after the full-screen quad.
    EXPECT_TRUE(Near(Pixel(50, 50), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(100, 80), 0xFF000000));
    // Clearing the region with nullptr and 0 restores unclipped drawing for whatever follows.
    ASSERT_EQ(device->SetScissorRegion(nullptr, 0), kGfxOk);
    device->EndScene();
}
