/*
 * Tests TAnimatedTexture in four areas: loading through Get, frame selection, building a frame's
 * draw spec, and rejecting frames that fall outside their image. Get shares one instance per key
 * among every name of the same file, checks the image by decoding it, and puts the picture on the
 * display only at the first draw. MakeFrameSpec combines the current frame's rectangle,
 * registration, move and alpha with the caller's TDrawSpec. The tests that call Get hold a
 * LogCapture and a TAssetManager while they run. Walk builds its texture directly, without Get.
 */
#include "framework/graphics/animation/TAnimatedTexture.h"

#include "AnimationTestSupport.h"
#include "framework/graphics/asset/TAssetManager.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The walk animation's records (its image is not there).
std::shared_ptr<TAnimatedTexture> Walk() {
    // The texture is built directly because Get refuses walk (see below) when its image is
    // missing. LoadAnimation with empty image and mask strings must still succeed on the records
    // alone.
    auto texture =
        std::make_shared<TAnimatedTexture>(TString("::" CORVALO_TEST_DATA "/animation/walk.xml"));
    // A failure here is recorded, but the texture is still returned, so a broken load shows up in
    // the caller's checks too.
    EXPECT_TRUE(texture->LoadAnimation(TString(), TString()));
    return texture;
}

// The name has no extension; Get finds spin.xml by appending ".xml".
const char kSpin[] = "::" CORVALO_TEST_DATA "/animation/spin";

// Every name of one animation file shares one load: with or without its
// extension, through "." parts or a link.
TEST(TAnimatedTexture, Get_EveryNameOfOneFileSharesOneLoad) {
    animtest::LogCapture log;
    TAssetManager manager;
    support::TempFolder folder("corvalo-animation-names-");
    // Both the animation and its image are linked into one folder, so the linked names have an
    // image beside them.
    std::filesystem::create_symlink(CORVALO_TEST_DATA "/animation/spin.xml",
                                    folder.Path() / "linked.xml");
    std::filesystem::create_symlink(CORVALO_TEST_DATA "/animation/spin.png",
                                    folder.Path() / "spin.png");
    auto a = TAnimatedTexture::Get(TString(kSpin), TString(), TString());
    ASSERT_TRUE(a);
    // The names, in order: the extension given, "." parts, a ".." part, the link with its
    // extension, and the link without it. Each must return the very pointer held in a.
    for (const std::string& name :
         {std::string(kSpin) + ".xml", std::string("::" CORVALO_TEST_DATA "/./animation/././spin.xml"),
          std::string("::" CORVALO_TEST_DATA "/animation/../animation/spin"),
          "::" + (folder.Path() / "linked.xml").string(),
          "::" + (folder.Path() / "linked").string()})
        EXPECT_EQ(TAnimatedTexture::Get(TString(name.c_str()), TString(), TString()), a) << name;
}

// While a is held, a second Get with the same name returns it, and the manager finds it under
// MakeAnimationKey.
TEST(TAnimatedTexture, Get_SharesByNameImageAndMaskWhileAliveAndNeedsTheImage) {
    animtest::LogCapture log;
    TAssetManager manager;
    auto a = TAnimatedTexture::Get(TString(kSpin), TString(), TString());
    ASSERT_TRUE(a);
    EXPECT_EQ(TAnimatedTexture::Get(TString(kSpin), TString(), TString()), a);
    EXPECT_EQ(
        manager.GetAsset(TAnimatedTexture::MakeAnimationKey(TString(kSpin), TString(), TString())),
        a);
    // The class identity chain runs from TAnimatedTexture through TTexture to TAsset.
    EXPECT_STREQ(a->GetClassName(), "TAnimatedTexture");
    EXPECT_TRUE(a->IsKindOf(TTexture::GetClassId()));
    EXPECT_TRUE(a->IsKindOf(TAsset::GetClassId()));
    // Found with ".xml" appended; the image keeps an alpha channel.
    EXPECT_EQ(a->GetFrameCount(), 4);
    EXPECT_TRUE(a->HasAlpha());
    EXPECT_STREQ(a->GetDirectory().CStr(), "::" CORVALO_TEST_DATA "/animation/");
    // GetWidth is 32 here while the loaded picture is 144 wide (checked further down), so the
    // texture's width is not the whole image's width.
    EXPECT_EQ(a->GetWidth(), 32u);

    // The image given replaces the file's: another key, and a missing image
    // gives nothing, as does a missing animation.
    EXPECT_FALSE(TAnimatedTexture::Get(TString(kSpin), TString("nothing.png"), TString()));
    // walk's records load, but its image is missing, so Get gives nothing.
    EXPECT_FALSE(TAnimatedTexture::Get(TString("::" CORVALO_TEST_DATA "/animation/walk"), TString(),
                                       TString()));
    EXPECT_FALSE(TAnimatedTexture::Get(TString("::" CORVALO_TEST_DATA "/animation/none"), TString(),
                                       TString()));
    // The key joins name, image and mask with ':': "n", "i", "m" make "n:i:m".
    EXPECT_STREQ(
        TAnimatedTexture::MakeAnimationKey(TString("n"), TString("i"), TString("m")).CStr(),
        "n:i:m");
    // The binary form reads to the same frames.
    auto anm = TAnimatedTexture::Get(TString("::" CORVALO_TEST_DATA "/animation/spin.anm"),
                                     TString(), TString());
    // SameContent compares the frames read from spin.anm with those read from the XML.
    ASSERT_TRUE(anm);
    EXPECT_TRUE(anm->GetAnimation().SameContent(a->GetAnimation()));
}

// Get checks the image by decoding it; the picture goes to the display at
// the first draw, and a restore before that has nothing to bring back. A
// file that is there but no picture gives nothing at once.
TEST(TAnimatedTexture, Get_ChecksTheImageAndLoadsItAtTheFirstDraw) {
    animtest::LogCapture log;
    TAssetManager manager;
    auto spin = TAnimatedTexture::Get(TString(kSpin), TString(), TString());
    ASSERT_TRUE(spin);
    EXPECT_TRUE(spin->IsImagePending());
    EXPECT_TRUE(spin->GetTextureData()->GetName().IsEmpty()) << "nothing loaded yet";
    // Before the first draw there is no picture to restore, so restoring leaves the image pending
    // and logs nothing with "restore".
    spin->RestoreResources();
    EXPECT_TRUE(spin->IsImagePending());
    EXPECT_FALSE(log.Contains("restore")) << log.Text();

    // Frame -1 selects no frame, so Draw returns without loading the image.
    spin->SetCurrentFrame(-1);
    spin->Draw(TDrawSpec());
    EXPECT_TRUE(spin->IsImagePending()) << "no frame, nothing drawn, nothing loaded";
    spin->SetCurrentFrame(0);
    spin->Draw(TDrawSpec());
    EXPECT_FALSE(spin->IsImagePending());
    // The texture data takes the image file's own name and the full picture size of 144 x 36.
    EXPECT_STREQ(spin->GetTextureData()->GetName().CStr(),
                 "::" CORVALO_TEST_DATA "/animation/spin.png");
    EXPECT_EQ(spin->GetTextureData()->GetWidth(), 144u);
    EXPECT_EQ(spin->GetTextureData()->GetHeight(), 36u);

    support::TempFolder folder;
    // The file exists but does not decode, so Get fails at once instead of at the first draw.
    folder.Write("broken.png", "not a picture");
    folder.Write("broken.xml", "<sequence><img name=\"broken.png\"/><framelist>"
                               "<frame x=\"0\" y=\"0\" w=\"4\" h=\"4\"/></framelist></sequence>");
    const std::string broken = "::" + (folder.Path() / "broken.xml").string();
    EXPECT_FALSE(TAnimatedTexture::Get(TString(broken.c_str()), TString(), TString()));
}

TEST(TAnimatedTexture, SetCurrentFrame_TakesMinusOneToTheLastAndSizesFollowTheFrame) {
    auto walk = Walk();
    struct Case {
        int32_t index;
        int32_t current;
        int32_t width;
        int32_t height;
    } cases[] = {{1, 1, 30, 32},  {3, 1, 30, 32}, {2, 2, 32, 28},
                 {-2, 2, 32, 28}, {-1, -1, 0, 0}, {0, 0, 32, 32}};
    // Indexes 3 and -2 are not taken; the frame before each stays current (1, then 2). Frame -1
    // means no frame, with zero sizes.
    for (const Case& c : cases) {
        walk->SetCurrentFrame(c.index);
        EXPECT_EQ(walk->GetCurrentFrame(), c.current) << c.index;
        EXPECT_EQ(walk->GetFrameWidth(), c.width) << c.index;
        EXPECT_EQ(walk->GetFrameHeight(), c.height) << c.index;
    }
    int32_t x = 0, y = 0;
    // Frame 2's registration is (-2, 14); index 3 has no frame, so the call returns false.
    EXPECT_TRUE(walk->GetFrameRegistration(2, x, y));
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 14);
    EXPECT_FALSE(walk->GetFrameRegistration(3, x, y));
}

TEST(TAnimatedTexture, MakeFrameSpec_TakesTheFramesRectangleRegistrationTransformAndAlpha) {
    auto walk = Walk();
    walk->SetCurrentFrame(1); // x 32, w 30, h 32, reg (16, 30), alpha 0.5, moved (2.5, -3)
    TDrawSpec out;
    // Alpha multiplies: the frame's 0.5 times the caller's 0.5 is 0.25. The source rectangle is x
    // 32 to 32 + 30 = 62, y 0 to 32.
    ASSERT_TRUE(walk->MakeFrameSpec(TDrawSpec(100.0f, 200.0f, 0.5f), out));
    EXPECT_EQ(out.mFlags, static_cast<uint32_t>(kDrawRegistration | kDrawSourceRect));
    EXPECT_EQ(out.mSourceRect, TRect(32, 0, 62, 32));
    EXPECT_FLOAT_EQ(out.mRegistration.x, 16.0f);
    EXPECT_FLOAT_EQ(out.mRegistration.y, 30.0f);
    EXPECT_FLOAT_EQ(out.mAlpha, 0.25f);
    // The frame's move comes first, then the caller's.
    EXPECT_FLOAT_EQ(out.GetPosition().x, 102.5f);
    EXPECT_FLOAT_EQ(out.GetPosition().y, 197.0f);

    // Flips mirror the registration inside the frame.
    ASSERT_TRUE(walk->MakeFrameSpec(
        TDrawSpec(0.0f, 0.0f, 1.0f, 1.0f, kDrawFlipHorizontal | kDrawFlipVertical), out));
    // Mirrored within the 30 x 32 frame: x 30 - 16 = 14, y 32 - 30 = 2.
    EXPECT_FLOAT_EQ(out.mRegistration.x, 14.0f);
    EXPECT_FLOAT_EQ(out.mRegistration.y, 2.0f);

    // A caller's registration stays.
    TDrawSpec own(0.0f, 0.0f, 1.0f, 1.0f, kDrawRegistration);
    own.mRegistration = TVec2(3.0f, 4.0f);
    // The caller set kDrawRegistration, so its (3, 4) is kept instead of the frame's (16, 30).
    ASSERT_TRUE(walk->MakeFrameSpec(own, out));
    EXPECT_FLOAT_EQ(out.mRegistration.x, 3.0f);
}

// The caller's rectangle is in frame coordinates. It is cut to the 30 x 32 frame and then moved by
// the frame's x of 32: (20, 20, 50, 50) becomes (20, 20, 30, 32), then (52, 20, 62, 32).
TEST(TAnimatedTexture, MakeFrameSpec_CutsACallersRectangleToTheFrame) {
    auto walk = Walk();
    walk->SetCurrentFrame(1);
    struct Case {
        TRect given;
        bool drawn;
        TRect source;
    } cases[] = {
        {TRect(0, 0, 10, 10), true, TRect(32, 0, 42, 10)},
        {TRect(20, 20, 50, 50), true, TRect(52, 20, 62, 32)},
        {TRect(-5, -5, 5, 5), true, TRect(32, 0, 37, 5)},
        {TRect(40, 0, 60, 10), false, TRect()},
        // Edges near the int limits stay there when moved into the frame.
        {TRect(0, 0, INT32_MAX, INT32_MAX), true, TRect(32, 0, 62, 32)},
        {TRect(INT32_MAX - 10, 0, INT32_MAX, 10), false, TRect()},
        {TRect(INT32_MIN, INT32_MIN, 3, 3), true, TRect(32, 0, 35, 3)},
    };
    // A rectangle that starts at or past the frame's width of 30 leaves nothing to draw, and the
    // call returns false.
    for (const Case& c : cases) {
        TDrawSpec spec(0.0f, 0.0f, 1.0f, 1.0f, kDrawSourceRect);
        spec.mSourceRect = c.given;
        TDrawSpec out;
        EXPECT_EQ(walk->MakeFrameSpec(spec, out), c.drawn) << c.given.left << "," << c.given.top;
        if (c.drawn) {
            EXPECT_EQ(out.mSourceRect, c.source) << c.given.left << "," << c.given.top;
        }
    }
    // With no current frame, no spec is made.
    walk->SetCurrentFrame(-1);
    TDrawSpec out;
    EXPECT_FALSE(walk->MakeFrameSpec(TDrawSpec(), out));
}

// The frames must lie in the picture that loads, also when the file
// declares no image size (the readers cannot check them then).
TEST(TAnimatedTexture, FrameOutsideTheLoadedImage_FailsWithLogLine) {
    support::TempFolder folder;
    // The image is copied, not linked, and the XML declares no image size, so only the decoded
    // picture can bound the frames.
    std::filesystem::copy_file(CORVALO_TEST_DATA "/animation/spin.png", folder.Path() / "spin.png");
    const char* frames[] = {"<frame x=\"0\" y=\"0\" w=\"144\" h=\"36\"/>",
                            "<frame x=\"100\" y=\"0\" w=\"60\" h=\"20\"/>"};
    // Pass 0 has one frame covering the whole 144 x 36 picture and loads. Pass 1 adds a frame with
    // x 100 and w 60, which reaches 160 and fails.
    for (int outside = 0; outside < 2; ++outside) {
        const std::string leaf = "anim" + std::to_string(outside) + ".xml";
        folder.Write(leaf, std::string("<sequence><img name=\"spin.png\"/><framelist>") +
                               frames[0] + (outside ? frames[1] : "") + "</framelist></sequence>");
        // A fresh log capture and asset manager for each pass keep pass 0's log lines and cached
        // asset out of pass 1.
        animtest::LogCapture log;
        TAssetManager manager;
        const std::string name = "::" + (folder.Path() / leaf).string();
        auto texture = TAnimatedTexture::Get(TString(name.c_str()), TString(), TString());
        EXPECT_EQ(texture != nullptr, outside == 0) << log.Text();
        if (outside) {
            // Frames are numbered from 1 in the message, so the second frame is "frame 2".
            EXPECT_TRUE(log.Contains("Animation " + name +
                                     ": frame 2 (x 100, y 0, w 60, h 20) leaves its image "
                                     "spin.png of 144 x 36"))
                << log.Text();
        }
    }
}

} // namespace
