/*
 * These tests drive TTexture loading against null platform parts, with pictures written into the
 * fixture's temporary folder. A texture loaded through Get is expected under a key built by
 * MakeTextureKey in the asset manager the fixture owns. A texture is shared while someone holds it
 * and leaves the manager when the last holder lets go. The byte count in TTextureMemory, the
 * texturememorymax setting and the resource-room scope together decide whether a new picture is
 * refused. Most tests create a NullTextureRig first so textures get surfaces; the tests that do
 * not check decoding from file alone.
 */
#include "TextureTestSupport.h"

#include "framework/core/files/TFileSystem.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TResourceRoom.h"
#include "framework/graphics/TRenderer.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/asset/TAssetManager.h"
#include "framework/graphics/texture/TTextureMemory.h"
#include "platform/desktop/null/NullDesktop.h"
#include "platform/graphics/null/NullGraphicsSystem.h"
#include "platform/process/null/RecordingProcessControl.h"
#include "platform/window/null/NullWindow.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;
using support::NullTextureRig;

namespace {

// The same colour for every pixel, whatever the coordinates. It fits the callback WritePng takes.
uint32_t Red(int32_t, int32_t) {
    return 0xFFFF0000u;
}

class TTextureTest : public support::TextureFolderTest {
protected:
    // Surface checks need the concrete data type, so this casts the texture's data down to
    // TDxTextureData.
    static const TDxTextureData& Data(const std::shared_ptr<TTexture>& texture) {
        return static_cast<const TDxTextureData&>(*texture->GetTextureData());
    }

    // The tests expect textures from TTexture::Get to be found in this manager through GetAsset.
    // Its count and its release and restore calls are used directly.
    TAssetManager mAssets;
};

// Backslashes become slashes. The flags are added as ":a", ":m" and ":s" in that order, then
// ":tex". A query string is kept as part of the name, and an empty name still gets ":tex".
TEST(MakeTextureKey, NamesAndVariants) {
    struct Case {
        const char* name;
        bool alpha, mipmap, simple;
        const char* key;
    } cases[] = {
        {"images/a.png", false, false, false, "images/a.png:tex"},
        {"images\\sub\\a.png", false, false, false, "images/sub/a.png:tex"},
        {"a", true, false, false, "a:a:tex"},
        {"a", false, true, false, "a:m:tex"},
        {"a", false, false, true, "a:s:tex"},
        {"a?alpha", true, true, true, "a?alpha:a:m:s:tex"},
        {"", false, false, false, ":tex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeTextureKey(TString(c.name), c.alpha, c.mipmap, c.simple), TString(c.key))
            << c.name;
}

// The no-alpha flag and no flags give the same key, so the first call decides whether the texture
// has alpha. The alpha flag gives another key and another texture. Once both holders reset, the
// entry is gone. The next plain Get decodes again and takes alpha from the picture, whose left
// half is half transparent.
TEST_F(TTextureTest, Get_SharesByKey_NoAlphaAndNoFlagsShareAKey) {
    NullTextureRig rig;
    support::WritePng(Path("pic.png"), 8, 4,
                      [](int32_t x, int32_t) { return x < 4 ? 0x80FF0000u : 0xFF00FF00u; });
    std::shared_ptr<TTexture> noAlpha = TTexture::Get(Name("pic.png"), kTextureLoadNoAlpha);
    ASSERT_NE(noAlpha, nullptr);
    EXPECT_FALSE(noAlpha->HasAlpha());
    std::shared_ptr<TTexture> plain = TTexture::Get(Name("pic.png"));
    EXPECT_EQ(plain, noAlpha) << "same key: the first call's alpha setting stays";
    std::shared_ptr<TTexture> alpha = TTexture::Get(Name("pic.png"), kTextureLoadAlpha);
    ASSERT_NE(alpha, nullptr);
    EXPECT_NE(alpha, noAlpha);
    EXPECT_TRUE(alpha->HasAlpha());
    EXPECT_EQ(mAssets.GetAsset(MakeTextureKey(Name("pic.png"), true, false, false)), alpha);
    EXPECT_TRUE(alpha->IsKindOf(TTexture::GetClassId()));
    EXPECT_TRUE(alpha->IsKindOf(TAsset::GetClassId()));
    EXPECT_STREQ(alpha->GetClassName(), "TTexture");

    // Gone once nobody holds it; the next Get loads again.
    const TString key = MakeTextureKey(Name("pic.png"), false, false, false);
    noAlpha.reset();
    plain.reset();
    EXPECT_EQ(mAssets.GetAsset(key), nullptr);
    std::shared_ptr<TTexture> again = TTexture::Get(Name("pic.png"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->HasAlpha()) << "alpha from the image now";
}

// A picture is loaded once whatever name reaches its file: options it does
// not read, its name without the extension, "." parts, links.
TEST_F(TTextureTest, Get_EveryNameOfOnePictureLoadsItOnce) {
    // One texture is expected for every name of the file. Allocated memory must stay at one
    // surface after all seven Gets.
    NullTextureRig rig;
    support::WritePng(Path("pic.png"), 16, 16, Red);
    std::filesystem::create_symlink(Path("pic.png"), Path("linked.png"));
    std::filesystem::create_hard_link(Path("pic.png"), Path("second.png"));
    std::shared_ptr<TTexture> first = TTexture::Get(Name("pic.png"));
    ASSERT_NE(first, nullptr);
    const uint64_t oneSurface = TTextureMemory::GetAllocated();
    EXPECT_GT(oneSurface, 0u);
    const TString names[] = {
        Name("pic.png?1"),
        Name("pic.png?v=2&x"),
        Name("pic"),
        TString(("::" + mFolder.Path().string() + "/././pic.png?3").c_str()),
        TString(("::" + mFolder.Path().string() + "/../" + mFolder.Path().filename().string() +
                 "/pic.png")
                    .c_str()),
        Name("linked.png"),
        Name("second"),
    };
    std::vector<std::shared_ptr<TTexture>> held;
    for (const TString& name : names) {
        held.push_back(TTexture::Get(name));
        EXPECT_EQ(held.back(), first) << name.CStr();
    }
    EXPECT_EQ(TTextureMemory::GetAllocated(), oneSurface);
    EXPECT_EQ(TTexture::Find(Name("linked.png")), first);
    // An option that changes what is made of the file is another texture.
    std::shared_ptr<TTexture> simple = TTexture::Get(Name("pic.png?simple"));
    ASSERT_NE(simple, nullptr);
    EXPECT_NE(simple, first);
    EXPECT_EQ(TTexture::Get(Name("second.png?simple&7")), simple);
    // A picture with a mask, the same under the names of both.
    support::WritePng(Path("mask.png"), 16, 16, Red);
    std::shared_ptr<TTexture> masked = TTexture::GetWithMask(Name("pic.png"), Name("mask"));
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(TTexture::GetWithMask(Name("linked.png?2"), Name("mask.png")), masked);
}

// The texture budget ("texturememorymax") bounds the pictures a mod loads
// from files: past it a picture is refused with one log line, and loads
// once another has gone. Surfaces drawn into are the game's own and not
// refused.
TEST_F(TTextureTest, Get_TheTextureBudgetBoundsThePicturesLoaded) {
    NullTextureRig rig;
    // Failed loads remembered by earlier tests are cleared first.
    TTextureData::ForgetFailedLoads();
    // Loads in this scope are counted as a mod's.
    const TResourceRoom::Scope mod(true);
    for (const char* file : {"a.png", "b.png", "c.png", "d.png"})
        support::WritePng(Path(file), 32, 32, Red);
    // Each 32 by 32 picture takes 4096 bytes. Two take 8192, and a third would make 12288, past
    // 10000.
    SetSetting(TString(kSettingTextureMemoryMax), "10000"); // two of 4096 bytes
    std::shared_ptr<TTexture> a = TTexture::Get(Name("a.png"));
    std::shared_ptr<TTexture> b = TTexture::Get(Name("b.png"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(TTextureMemory::GetAllocated(), 2u * 32 * 32 * 4);
    EXPECT_EQ(TTexture::Get(Name("c.png")), nullptr);
    EXPECT_EQ(TTexture::Get(Name("d.png")), nullptr);
    EXPECT_EQ(TTextureMemory::GetAllocated(), 2u * 32 * 32 * 4);
    const std::string log = support::ReadLogText();
    EXPECT_NE(log.find("c.png was not loaded: its 4096 bytes would take the textures past their "
                       "budget of 10000 bytes"),
              std::string::npos)
        << log;
    // Only the first refusal is logged; d.png is refused without a line of its own.
    EXPECT_EQ(log.find("d.png was not loaded"), std::string::npos) << "one line: " << log;
    EXPECT_EQ(TTexture::Get(Name("a.png?1")), a) << "a picture loaded is still shared";
    // The render target is made while the budget is full, which shows it is not refused.
    EXPECT_NE(TTexture::CreateRenderTarget(32, 32, true), nullptr);
    a.reset();
    // Releasing a frees 4096 bytes, so c.png now fits under 10000.
    EXPECT_NE(TTexture::Get(Name("c.png")), nullptr) << "the room a picture left is taken";
}

// A mod that filled the budget leaves the game's own pictures their room
// past it, which is bounded too; pictures that only a keeper holds (a
// list of named pictures) leave before a picture is refused.
TEST_F(TTextureTest, Get_TheGamesOwnPicturesHaveRoomPastWhatAModFilled) {
    // Outside a mod scope, loads are the game's own. Those may go past the budget, up to the
    // game's room.
    NullTextureRig rig;
    TTextureData::ForgetFailedLoads();
    for (const char* file : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        support::WritePng(Path(file), 32, 32, Red);
    const uint64_t picture = 32 * 32 * 4;
    SetSetting(TString(kSettingTextureMemoryMax), "10000"); // two of 4096 bytes
    std::shared_ptr<TTexture> a;
    std::shared_ptr<TTexture> b;
    {
        const TResourceRoom::Scope mod(true);
        a = TTexture::Get(Name("a.png"));
        b = TTexture::Get(Name("b.png"));
        ASSERT_TRUE(a && b);
        ASSERT_EQ(TTexture::Get(Name("c.png")), nullptr) << "the mod filled the budget";
    }
    std::shared_ptr<TTexture> c = TTexture::Get(Name("c.png"));
    EXPECT_NE(c, nullptr) << "the game's own picture after a mod filled the budget";
    {
        const TResourceRoom::Scope mod(true);
        EXPECT_EQ(TTexture::Get(Name("d.png")), nullptr) << "the game's room is not the mod's";
    }
    // The game's room is bounded as well (its pictures stand in for the
    // rest of it here).
    TTextureMemory::Add(TTextureData::kGameTextureRoom - picture);
    EXPECT_EQ(TTexture::Get(Name("d.png")), nullptr) << "past the game's room";

    // A keeper lets go of what it alone holds before a refusal.
    int asked = 0;
    // The releaser resets c, which only this test holds. When d.png would be refused, the releaser
    // is asked once, and the freed room lets d load.
    const int releaser = TTextureMemory::AddReleaser([&] {
        ++asked;
        c.reset();
    });
    const std::shared_ptr<TTexture> d = TTexture::Get(Name("d.png"));
    EXPECT_NE(d, nullptr) << "the room an unheld picture left";
    EXPECT_EQ(asked, 1);
    EXPECT_NE(TTexture::Get(Name("a.png?1")), nullptr) << "a loaded picture asks for no room";
    EXPECT_EQ(asked, 1);
    TTextureMemory::RemoveReleaser(releaser);
    EXPECT_EQ(TTexture::Get(Name("e.png")), nullptr);
    EXPECT_EQ(asked, 1) << "a releaser removed is not asked";
    // This takes off the bytes added above, so the global count matches the pictures really held.
    TTextureMemory::Subtract(TTextureData::kGameTextureRoom - picture);
}

TEST_F(TTextureTest, Get_AlphaFromImageFollowsTheDecoder) {
    NullTextureRig rig;
    support::WritePng(Path("opaque.png"), 4, 4, Red);
    support::WriteJpeg(Path("photo.jpg"), 4, 4, Red);
    // The writer always makes RGBA files: an RGB file needs a grey palette
    // or no alpha chunk, so use a JPEG for "no alpha" from the decoder.
    EXPECT_TRUE(TTexture::Get(Name("opaque.png"))->HasAlpha());
    std::shared_ptr<TTexture> photo = TTexture::Get(Name("photo.jpg"));
    ASSERT_NE(photo, nullptr);
    // The PNG written here is RGBA, so alpha comes from the file. The JPEG gives no alpha.
    EXPECT_FALSE(photo->HasAlpha()) << "alpha from image is decided by PNG and JPEG 2000 only";
}

TEST_F(TTextureTest, Get_OptionsAndExtensionRetry) {
    NullTextureRig rig;
    support::WritePng(Path("both.png"), 16, 16, Red);
    support::WriteJpeg(Path("both.jpg"), 8, 8, Red);
    support::WriteJpeg(Path("photo.jpg"), 12, 10, Red);

    // With no extension, ".png" is tried before ".jpg", so the 16-pixel PNG wins. The found
    // extension is put into the name before the options. A 16-pixel mipmap chain has 5 levels: 16,
    // 8, 4, 2 and 1.
    std::shared_ptr<TTexture> both = TTexture::Get(Name("both") + TString("?alpha mipmap"));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->GetWidth(), 16u) << ".png is tried first";
    EXPECT_EQ(both->GetName(), Name("both.png") + TString("?alpha mipmap"));
    EXPECT_TRUE(both->HasAlpha());
    EXPECT_TRUE(both->GetTextureData()->HasFlag(kTextureMipmap));
    EXPECT_EQ(support::Memory(Data(both)).MipLevels(), 5u);

    std::shared_ptr<TTexture> photo = TTexture::Get(Name("photo"));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetWidth(), 12u);
    EXPECT_EQ(photo->GetHeight(), 10u);

    // A name that already has an extension is not retried with others, even when another file of
    // that stem exists.
    EXPECT_EQ(TTexture::Get(Name("photo.png")), nullptr) << "an extension is not retried";
    EXPECT_EQ(TTexture::Get(Name("nothing")), nullptr);
    EXPECT_EQ(TTexture::Get(Name("photo.gif")), nullptr);
}

// Without "slow", a 1100-pixel-wide picture is refused. With it, the texture is simple and large,
// and its surface is 2048 by 32, the next powers of two of 1100 and 20.
TEST_F(TTextureTest, Get_SlowAllowsLargeImagesAndMakesThemSimple) {
    NullTextureRig rig;
    support::WritePng(Path("wide.png"), 1100, 20, Red);
    EXPECT_EQ(TTexture::Get(Name("wide.png")), nullptr);
    std::shared_ptr<TTexture> slow = TTexture::Get(Name("wide.png") + TString("?slow"));
    ASSERT_NE(slow, nullptr);
    EXPECT_TRUE(slow->IsSimple());
    EXPECT_TRUE(slow->GetTextureData()->HasFlag(kTextureLarge));
    EXPECT_EQ(slow->GetTextureData()->GetSurfaceWidth(), 2048u);
    EXPECT_EQ(slow->GetTextureData()->GetSurfaceHeight(), 32u);
}

// On a device that only takes square surfaces, a 256 by 64 picture gets a 256 by 256 surface with
// a border of (256 - 64) / 2 = 96 rows. A simple texture keeps its 64-row height.
TEST_F(TTextureTest, Get_SquareOnlyDevice_SimpleKeepsItsHeight) {
    NullTextureRig rig;
    rig.textures.SetSquareOnly(true);
    support::WritePng(Path("strip.png"), 256, 64, Red);
    std::shared_ptr<TTexture> normal = TTexture::Get(Name("strip.png"));
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->GetTextureData()->GetSurfaceWidth(), 256u);
    EXPECT_EQ(normal->GetTextureData()->GetSurfaceHeight(), 256u);
    EXPECT_EQ(normal->GetTextureData()->GetBorderY(), 96u);
    uint32_t width = 0, height = 0;
    normal->GetSurfaceSize(width, height);
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 256u);
    std::shared_ptr<TTexture> simple = TTexture::Get(Name("strip.png") + TString("?simple"));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->GetTextureData()->GetSurfaceWidth(), 256u);
    EXPECT_EQ(simple->GetTextureData()->GetSurfaceHeight(), 64u);
}

// The pitch is in pixels, and a 6-pixel row is padded to 8. The pixel at column 5, row 2 therefore
// sits at 2 * 8 + 5, and its value is the right-half colour plus the row number. GetPixels returns
// tight rows with blue first, four bytes per pixel, so pixel 5 of row 0 starts at byte 20.
TEST_F(TTextureTest, Get_PixelsArriveOnTheSurface) {
    NullTextureRig rig;
    support::WritePng(Path("quads.png"), 6, 3, [](int32_t x, int32_t y) {
        return (x < 3 ? 0xFF102030u : 0x80A0B0C0u) + static_cast<uint32_t>(y);
    });
    std::shared_ptr<TTexture> texture = TTexture::Get(Name("quads.png"));
    ASSERT_NE(texture, nullptr);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(pixels[0], 0xFF102030u);
    EXPECT_EQ(pixels[2 * pitch + 5], 0x80A0B0C2u);
    texture->Unlock();
    const std::vector<uint8_t> bytes = texture->GetPixels();
    ASSERT_EQ(bytes.size(), 6u * 3 * 4);
    EXPECT_EQ(bytes[4 * 5 + 0], 0xC0) << "blue first";
    EXPECT_EQ(bytes[4 * 5 + 3], 0x80);
}

// No rig is made here, so the cursor texture has no surface and GetPixels decodes the file. Pixel
// (2, 1) is at byte (1 * 3 + 2) * 4 and holds 2 * 16 + 1 in its blue byte.
TEST_F(TTextureTest, GetPixels_WithoutADisplay_DecodesTheFileAgain) {
    support::WritePng(Path("cursor.png"), 3, 2, [](int32_t x, int32_t y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 16 + y);
    });
    std::shared_ptr<TTexture> texture = TTexture::GetForCursor(Name("cursor.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsSimple());
    EXPECT_FALSE(texture->GetTextureData()->HasSurface());
    EXPECT_EQ(texture->GetWidth(), 3u);
    const std::vector<uint8_t> bytes = texture->GetPixels();
    ASSERT_EQ(bytes.size(), 3u * 2 * 4);
    EXPECT_EQ(bytes[(1 * 3 + 2) * 4], 2 * 16 + 1);
    EXPECT_EQ(mAssets.GetAsset(MakeTextureKey(Name("cursor.png"), false, false, true)), texture);
}

// The mask's red channel becomes the alpha, x * 30. Column 0 gets 0 and column 7 gets 210, while
// the colour bytes stay. The key and source name join the picture's name to the mask's name with
// ".png" added.
TEST_F(TTextureTest, GetWithMask_RedBecomesAlphaWhenTheSidesMatch) {
    NullTextureRig rig;
    support::WritePng(Path("pic.png"), 8, 8, [](int32_t, int32_t) { return 0xFF0000FFu; });
    support::WritePng(Path("pic-mask.png"), 8, 8, [](int32_t x, int32_t) {
        return 0xFF000000u | static_cast<uint32_t>(x * 30) << 16;
    });
    support::WritePng(Path("small-mask.png"), 4, 4, [](int32_t, int32_t) { return 0xFF000000u; });

    // The mask is found with ".png" added.
    std::shared_ptr<TTexture> masked =
        TTexture::GetWithMask(Name("pic.png"), Name("pic-mask"), kTextureLoadMipmap);
    ASSERT_NE(masked, nullptr);
    EXPECT_TRUE(masked->HasAlpha());
    EXPECT_EQ(mAssets.GetAsset(MakeMaskedTextureKey(Name("pic.png"), Name("pic-mask"), true)),
              masked);
    EXPECT_EQ(masked->GetSourceName(), Name("pic.png") + TString(".") + Name("pic-mask.png"));
    const std::vector<uint8_t> bytes = masked->GetPixels();
    ASSERT_EQ(bytes.size(), 8u * 8 * 4);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[7 * 4 + 3], 210);
    EXPECT_EQ(bytes[7 * 4 + 0], 0xFF) << "colour stays";

    // A mask of another size is ignored. The texture is still flagged with alpha, but it stays
    // opaque.
    std::shared_ptr<TTexture> other =
        TTexture::GetWithMask(Name("pic.png"), Name("small-mask.png"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->HasAlpha());
    EXPECT_EQ(other->GetPixels()[3], 0xFF) << "a mask of another size is ignored";

    EXPECT_EQ(TTexture::GetWithMask(Name("pic.png"), Name("none.png")), nullptr);
    EXPECT_EQ(TTexture::GetWithMask(Name("pic.png"), Name("none")), nullptr);
}

// Until the setting is on, the JPEG loads opaque. With it on, the ".mask.png" file beside it is
// merged. The left half of that mask gives alpha 0 and the right half gives 0xFF. A mask of
// another size again only sets the flag.
TEST_F(TTextureTest, AutoMergeMask_JpegTakesItsMaskFile) {
    NullTextureRig rig;
    support::WriteJpeg(Path("photo.jpg"), 8, 8, [](int32_t, int32_t) { return 0xFFFFFFu; });
    support::WritePng(Path("photo.mask.png"), 8, 8,
                      [](int32_t x, int32_t) { return x < 4 ? 0xFF000000u : 0xFFFF0000u; });
    support::WriteJpeg(Path("other.jpg"), 8, 8, [](int32_t, int32_t) { return 0xFFFFFFu; });
    support::WritePng(Path("other.mask.png"), 16, 16, [](int32_t, int32_t) { return 0xFF000000u; });

    std::shared_ptr<TTexture> off = TTexture::Get(Name("photo.jpg"));
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->HasAlpha());
    off.reset();

    SetSetting(TSettingKey::kAutoMergeMask, TString("1"));
    std::shared_ptr<TTexture> photo = TTexture::Get(Name("photo.jpg"));
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->HasAlpha());
    std::vector<uint8_t> bytes = photo->GetPixels();
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[7 * 4 + 3], 0xFF);

    std::shared_ptr<TTexture> other = TTexture::Get(Name("other.jpg"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->HasAlpha()) << "the alpha bit is set all the same";
    EXPECT_EQ(other->GetPixels()[3], 0xFF) << "but the picture stays opaque";
}

// A new target starts cleared to 0. Its key is the object's address in hex followed by ":tex:r".
// When the last holder resets it, the entry and its counted memory go. The rig is then told to
// fail the next CreateTexture, and CreateRenderTarget must return null.
TEST_F(TTextureTest, CreateRenderTarget_IsClearedAndLeavesTheManagerWhenItGoes) {
    NullTextureRig rig;
    std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(40, 20, true);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->HasAlpha());
    EXPECT_TRUE(target->GetTextureData()->HasFlag(kTextureRenderTarget));
    EXPECT_EQ(target->GetWidth(), 40u);
    EXPECT_EQ(support::Memory(Data(target)).PixelAt(39, 19), 0u);
    const TString key = TString::Format(
        "%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(target.get())));
    EXPECT_EQ(mAssets.GetAsset(key), target);
    const size_t entries = mAssets.GetCount();
    target.reset();
    EXPECT_EQ(mAssets.GetCount(), entries - 1);
    EXPECT_EQ(TTextureMemory::GetAllocated(), 0u);

    rig.system.Faults().FailCall("CreateTexture", 1, E_OUTOFMEMORY);
    EXPECT_EQ(TTexture::CreateRenderTarget(40, 20, false), nullptr);
}

TEST_F(TTextureTest, Blit_ClampsTheSourceToTheImage) {
    NullTextureRig rig;
    support::WritePng(Path("blue.png"), 4, 4, [](int32_t, int32_t) { return 0xFF0000FFu; });
    std::shared_ptr<TTexture> blue = TTexture::Get(Name("blue.png"));
    std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(16, 16, true);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(target, nullptr);
    // The source rectangle is clamped to the 4 by 4 picture, giving columns 0 to 3 and rows 0 to
    // 1. Drawn at (3, 3), it fills columns 3 to 6 and rows 3 to 4.
    const TRect beyond(-5, -5, 100, 2);
    blue->Blit(3, 3, &beyond, target.get());
    const auto& surface = support::Memory(Data(target));
    EXPECT_EQ(surface.PixelAt(3, 3), 0xFF0000FFu);
    EXPECT_EQ(surface.PixelAt(6, 4), 0xFF0000FFu);
    EXPECT_EQ(surface.PixelAt(7, 3), 0u) << "cut at the image width";
    EXPECT_EQ(surface.PixelAt(3, 5), 0u) << "cut at the given bottom";
}

// The display's device-loss restore reloads every live texture from its
// file through the asset manager; the memory figures follow.
TEST_F(TTextureTest, DeviceLoss_RestoreReloadsLiveTexturesFromTheirFiles) {
    RecordingProcessControl process;
    NullGraphicsSystem system;
    NullDesktop desktop;
    NullWindow window;
    WindowSpec spec;
    spec.width = 640;
    spec.height = 480;
    ASSERT_TRUE(window.Create(spec));
    {
        TRenderer renderer;
        renderer.AttachWindow(&window, &desktop);
        TDXContextEnvironment environment;
        environment.system = &system;
        environment.desktop = &desktop;
        environment.pqGiven = true;
        TDisplayHost host;
        host.releaseAssets = [this] { mAssets.ReleaseAll(); };
        host.restoreAssets = [this] { mAssets.RestoreAll(); };
        renderer.AttachGraphics(environment, host);
        ASSERT_TRUE(renderer.SetDisplay(640, 480, false, false, false, false));

        support::WritePng(Path("a.png"), 4, 4, Red);
        support::WritePng(Path("b.png"), 8, 2, [](int32_t, int32_t) { return 0xFF00FF00u; });
        std::shared_ptr<TTexture> a = TTexture::Get(Name("a.png"));
        std::shared_ptr<TTexture> b = TTexture::Get(Name("b.png") + TString("?simple"));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(a->GetTextureData()->HasSurface());
        ASSERT_TRUE(b->GetTextureData()->HasSurface());
        const uint64_t counted = TTextureMemory::GetAllocated();
        EXPECT_GT(counted, 0u);
        const platform::SurfacePtr before = Data(a).GetSurface();

        for (int frame = 0; frame < 3; ++frame)
            renderer.GetDisplaySetup()->CountWorkingFrame();
        renderer.GetDisplaySetup()->MarkBroken();
        ASSERT_TRUE(renderer.Restore());
        ASSERT_TRUE(a->GetTextureData()->HasSurface());
        EXPECT_NE(Data(a).GetSurface(), before) << "a new surface";
        EXPECT_EQ(a->GetPixels()[2], 0xFF);
        EXPECT_EQ(b->GetPixels()[1], 0xFF);
        EXPECT_EQ(TTextureMemory::GetAllocated(), counted);
        a.reset();
        b.reset();
        // After both textures go, the count settings read 0. The peak setting keeps the most that
        // was held.
        EXPECT_EQ(TTextureMemory::GetAllocated(), 0u);
        EXPECT_EQ(GetSettingInt(TString("texture_ram_allocated")), 0);
        EXPECT_EQ(static_cast<uint64_t>(GetSettingInt(TString("max_texture_ram_allocated"))),
                  counted);
    }
}

} // namespace

namespace {

// Surface pixel (2, 1) is built from bytes 20 to 23 of the given data, which are 140, 147, 154 and
// 161. Read with the first byte lowest, that is 0xA19A938C. It must survive a release and restore,
// since the texture keeps its own pixels.
TEST_F(TTextureTest, MemoryPicture_KeepsItsPixelsAndPutsThemBackAfterARestore) {
    std::vector<uint8_t> bgra(3 * 2 * 4);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = static_cast<uint8_t>(i * 7);
    {
        // Without a display: sizes and the pixels as given.
        auto picture = std::make_shared<TTexture>(TString("probe"), 3, 2, bgra);
        EXPECT_EQ(picture->GetName(), TString("probe"));
        EXPECT_EQ(picture->GetWidth(), 3u);
        EXPECT_EQ(picture->GetPixels(), bgra);
    }
    NullTextureRig rig;
    auto picture = std::make_shared<TTexture>(TString("probe"), 3, 2, bgra);
    ASSERT_TRUE(picture->GetTextureData()->HasSurface());
    EXPECT_EQ(support::Memory(Data(picture)).PixelAt(2, 1), 0xA19A938Cu);
    picture->ReleaseResources();
    picture->RestoreResources();
    ASSERT_TRUE(picture->GetTextureData()->HasSurface());
    EXPECT_EQ(support::Memory(Data(picture)).PixelAt(2, 1), 0xA19A938Cu);
    EXPECT_EQ(picture->GetPixels(), bgra);

    // A 4 by 4 picture needs 64 bytes, so 8 bytes give an empty picture.
    auto broken = std::make_shared<TTexture>(TString("short"), 4, 4, std::vector<uint8_t>(8));
    EXPECT_TRUE(broken->GetPixels().empty()) << "too few bytes: an empty picture";
}

} // namespace
