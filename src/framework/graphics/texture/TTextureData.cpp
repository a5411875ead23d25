/*
 * Loads PNG, JPEG and JPEG 2000 pictures into this texture's surface, or only decodes them for a
 * caller. Load removes a "?options" tail that sets flags, retries with each extension when the
 * file is missing, and retries a missing mask as .jpg and then as .png. It then decodes within a
 * side limit and copies a mask channel into the alpha. Finally it sizes the surface, checks the
 * texture budget and uploads the pixels. Failed decodes are kept in a process-wide set, and budget
 * refusals are logged once per room; ForgetFailedLoads resets both.
 */
#include "framework/graphics/texture/TTextureData.h"

#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TResourceRoom.h"
#include "framework/graphics/texture/TImageBuffer.h"
#include "framework/graphics/texture/TJp2Image.h"
#include "framework/graphics/texture/TJpegImage.h"
#include "framework/graphics/texture/TPngImage.h"
#include "framework/graphics/texture/TTextureMemory.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

using Buffer = std::unique_ptr<uint8_t, TDecodedImage::Free>;

// A substring test, not a suffix test: "a.png.bak" holds ".png".
bool Holds(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// side is the edge of the square buffer the decoders fill, four bytes a pixel; the mask merge and
// Upload index by it, and it becomes the surface width.
struct Decoded {
    Buffer pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t side = 0;
    bool hasAlpha = false;
};

// The buffer is handed to out.pixels even when the decoder reports failure, so Buffer's deleter
// frees it; success needs both a true result and a non-null buffer.
bool DecodePng(const std::string& name, int32_t maxSide, Decoded& out) {
    uint8_t* pixels = nullptr;
    const bool ok = LoadPngImage(name.c_str(), &pixels, &out.width, &out.height, &out.side,
                                 &out.hasAlpha, maxSide);
    out.pixels.reset(pixels);
    return ok && pixels;
}

bool DecodeJpeg(const std::string& name, int32_t maxSide, Decoded& out) {
    uint8_t* pixels = nullptr;
    const bool ok =
        LoadJpegImage(name.c_str(), &pixels, &out.width, &out.height, &out.side, maxSide);
    out.pixels.reset(pixels);
    // A JPEG carries no alpha, so the caller's flag logic sees false.
    out.hasAlpha = false;
    return ok && pixels;
}

bool DecodeJp2(const std::string& name, int32_t maxSide, Decoded& out) {
    uint8_t* pixels = nullptr;
    const bool ok = LoadJp2Image(name.c_str(), &pixels, &out.width, &out.height, &out.side,
                                 &out.hasAlpha, maxSide);
    out.pixels.reset(pixels);
    return ok && pixels;
}

// Pictures (with their mask and size limit) whose decode failed in this
// run: asked for again they fail at once, without another decode or log
// line.
std::set<std::string>& FailedDecodes() {
    static std::set<std::string> failed;
    return failed;
}

// Kept by the files named, not by their names: a script that names one
// broken picture in new ways adds nothing.
std::string FailureKey(const std::string& name, const std::string& mask, int32_t maxSide) {
    // The newlines keep the three fields apart. maxSide is part of the key, so a picture refused
    // under the plain limit may still decode when kTextureLarge is set.
    return FileIdentity(name.c_str()).ToStd() + '\n' + FileIdentity(mask.c_str()).ToStd() + '\n' +
           std::to_string(maxSide);
}

// A refusal of a mod's picture, and one of the game's own, each logged once.
bool gBudgetRefusalTold[2] = {false, false};

// True when a surface of the bytes given fits the texture budget
// ("texturememorymax", in bytes; none when unset or 0) beside what the
// surfaces alive take: for a mod's request the budget itself, for the
// game's own the budget and TTextureData::kGameTextureRoom. Before a
// refusal the pictures nobody holds are let go; a refusal is logged once
// in the run for each.
bool FitsTextureBudget(const std::string& name, uint64_t bytes) {
    // A missing, zero or negative setting means no budget.
    const int setting = GetSettingInt(TString(kSettingTextureMemoryMax));
    if (setting <= 0)
        return true;
    const uint64_t budget =
        TResourceRoom::LimitNow(static_cast<uint64_t>(setting), TTextureData::kGameTextureRoom);
    if (TTextureMemory::GetAllocated() + bytes <= budget)
        return true;
    // Unheld pictures are let go only after the first check fails, and then the count is read
    // again; that fresh count is also the one logged.
    TTextureMemory::ReleaseUnheld();
    const uint64_t inUse = TTextureMemory::GetAllocated();
    if (inUse + bytes <= budget)
        return true;
    const bool mod = TResourceRoom::IsModAsking();
    // Indexed by the bool: 0 for the game's own pictures, 1 for a mod's.
    if (!gBudgetRefusalTold[mod]) {
        gBudgetRefusalTold[mod] = true;
        LogPrintf("Textures: %s was not loaded: its %llu bytes would take the textures past "
                  "their budget of %llu bytes (%llu in use%s); pictures refused later for the "
                  "same room are not logged",
                  name.c_str(), static_cast<unsigned long long>(bytes),
                  static_cast<unsigned long long>(budget), static_cast<unsigned long long>(inUse),
                  mod ? ", asked for by a mod" : "");
    }
    return false;
}

} // namespace

// Doubles from minimum (0 counts as 1) until value is reached, stopping at 0x80000000. For
// example, value 300 gives 256, then 512. A minimum of 3 with value 10 gives 12, not a power of
// two.
uint32_t TTextureData::PowerOfTwo(uint32_t value, uint32_t minimum) {
    uint32_t result = std::max<uint32_t>(minimum, 1);
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// After this call, earlier failures decode and log again, and the next budget refusal of each room
// is logged.
void TTextureData::ForgetFailedLoads() {
    FailedDecodes().clear();
    gBudgetRefusalTold[0] = gBudgetRefusalTold[1] = false;
}

bool TTextureData::LoadImage(const TString& name, const TString& mask) {
    return Load(name, mask, nullptr);
}

bool TTextureData::DecodeImage(const TString& name, const TString& mask, TDecodedImage& image) {
    return Load(name, mask, &image);
}

bool TTextureData::Load(const TString& fullName, const TString& maskName,
                        TDecodedImage* decodeOnly) {
    std::string name = fullName.ToStd();
    std::string options;
    // The options keep their '?' so that retries can append them again. "pics/a.png?alpha,mipmap"
    // becomes name "pics/a.png" and options "?alpha,mipmap".
    if (const size_t question = name.rfind('?'); question != std::string::npos) {
        options = name.substr(question);
        name.erase(question);
    }
    uint8_t flags = mFlags;
    // "slow" raises both Large and Simple.
    if (Holds(options, "slow"))
        flags |= kTextureLarge | kTextureSimple;
    if (Holds(options, "simple"))
        flags |= kTextureSimple;
    if (Holds(options, "alpha")) {
        flags |= kTextureAlpha;
        flags &= static_cast<uint8_t>(~kTextureAlphaFromImage);
    }
    if (Holds(options, "mipmap"))
        flags |= kTextureMipmap;
    // A decode-only call leaves mFlags alone, but the local flags still steer sizing below.
    if (!decodeOnly)
        mFlags = flags;

    // A name that already holds an extension fails at once. "a?simple" tries "a.png?simple",
    // "a.jpg?simple" and then "a.jp2?simple", and the first success wins.
    if (!FileExists(name.c_str())) {
        if (Holds(name, ".png") || Holds(name, ".jpg") || Holds(name, ".jp2"))
            return false;
        for (const char* extension : {".png", ".jpg", ".jp2"}) {
            if (Load(TString(name + extension + options), maskName, decodeOnly))
                return true;
        }
        return false;
    }
    std::string mask = maskName.ToStd();
    // The mask retries try ".jpg" before ".png"; a mask name that already holds either extension
    // fails.
    if (!mask.empty() && !FileExists(mask.c_str())) {
        if (Holds(mask, ".png") || Holds(mask, ".jpg"))
            return false;
        if (Load(fullName, TString(mask + ".jpg"), decodeOnly))
            return true;
        return Load(fullName, TString(mask + ".png"), decodeOnly);
    }

    // The decoders refuse from the header a picture that the size check
    // below would refuse after decoding.
    const int32_t maxSide =
        (flags & kTextureLarge) ? kMaxImageSide : static_cast<int32_t>(kMaxPlainTextureSide);
    // The failure set is consulted before any decoding, so a known failure costs no file read.
    const std::string failureKey = FailureKey(name, mask, maxSide);
    if (FailedDecodes().count(failureKey))
        return false;
    // The decoder's log line says why, once.
    const auto remember = [&failureKey]() {
        FailedDecodes().insert(failureKey);
        return false;
    };

    Decoded image;
    bool decoded = false;
    std::string mergedMask;
    // The branches are tested in order, so "a.png.jpg" goes to the PNG decoder.
    if (Holds(name, ".png")) {
        decoded = DecodePng(name, maxSide, image);
        // With kTextureAlphaFromImage, the alpha flag follows whether the file has alpha.
        if (decoded && (flags & kTextureAlphaFromImage))
            flags = image.hasAlpha ? static_cast<uint8_t>(flags | kTextureAlpha)
                                   : static_cast<uint8_t>(flags & ~kTextureAlpha);
    } else if (Holds(name, ".jpg")) {
        decoded = DecodeJpeg(name, maxSide, image);
        // The automatic mask applies only when no mask was named: "a.jpg" looks for "a.mask.png"
        // (only the first ".jpg" is replaced).
        if (decoded && mask.empty() && GetSettingBool(TSettingKey::kAutoMergeMask)) {
            std::string candidate = name;
            candidate.replace(candidate.find(".jpg"), 4, ".mask.png");
            if (FileExists(candidate.c_str())) {
                mergedMask = candidate;
                flags |= kTextureAlpha;
                flags &= static_cast<uint8_t>(~kTextureAlphaFromImage);
            }
        }
    } else if (Holds(name, ".jp2")) {
        decoded = DecodeJp2(name, maxSide, image);
        if (decoded && (flags & kTextureAlphaFromImage))
            flags = image.hasAlpha ? static_cast<uint8_t>(flags | kTextureAlpha)
                                   : static_cast<uint8_t>(flags & ~kTextureAlpha);
    } else {
        // This case is not added to the failure set.
        return false; // no decoder for the name
    }
    if (!decoded)
        return remember();

    const std::string& maskFile = mergedMask.empty() ? mask : mergedMask;
    if (!maskFile.empty()) {
        Decoded maskImage;
        bool maskKnown = true;
        bool maskDecoded = false;
        if (Holds(maskFile, ".png"))
            maskDecoded = DecodePng(maskFile, maxSide, maskImage);
        else if (Holds(maskFile, ".jpg"))
            maskDecoded = DecodeJpeg(maskFile, maxSide, maskImage);
        else
            maskKnown = false;
        // A mask with an unknown extension, or one whose side differs from the image's, is skipped
        // and the image keeps its own alpha; a known mask that fails to decode fails the whole
        // load.
        if (maskKnown && !maskDecoded)
            return remember();
        if (maskDecoded && maskImage.side == image.side) {
            // The mask's red channel becomes the image's alpha.
            const size_t count = static_cast<size_t>(image.side) * static_cast<size_t>(image.side);
            uint8_t* to = image.pixels.get();
            const uint8_t* from = maskImage.pixels.get();
            for (size_t i = 0; i < count; ++i)
                to[i * 4 + 3] = from[i * 4 + 2];
        }
    }

    // For side 1024 and height 100, the surface is 1024×128, or 1024×1024 when square textures are
    // required and kTextureSimple is off.
    const uint32_t side = static_cast<uint32_t>(image.side);
    uint32_t surfaceWidth = side;
    uint32_t surfaceHeight = PowerOfTwo(static_cast<uint32_t>(image.height));
    if (!(flags & kTextureSimple) && RequiresSquareTextures())
        surfaceHeight = side;
    if ((surfaceWidth > kMaxPlainTextureSide || surfaceHeight > kMaxPlainTextureSide) &&
        !(flags & kTextureLarge))
        return false;

    // The decode-only path returns before the budget check and leaves every member untouched;
    // hasAlpha is not passed on.
    if (decodeOnly) {
        decodeOnly->pixels = std::move(image.pixels);
        decodeOnly->side = image.side;
        decodeOnly->width = image.width;
        decodeOnly->height = image.height;
        return true;
    }
    // Computed in 64 bits: 1024×128×4 = 524288 bytes.
    if (!FitsTextureBudget(name, uint64_t{surfaceWidth} * surfaceHeight * 4))
        return false;
    mFlags = flags;
    mName = fullName;
    mMaskName = maskName;
    CreateSurface(surfaceWidth, surfaceHeight, false);
    // Centres the picture on the surface: a width of 1000 on 1024 gives a border of 12.
    mBorderX = (surfaceWidth - static_cast<uint32_t>(image.width)) / 2;
    mBorderY = (surfaceHeight - static_cast<uint32_t>(image.height)) / 2;
    mWidth = static_cast<uint32_t>(image.width);
    mHeight = static_cast<uint32_t>(image.height);
    if (HasSurface())
        Upload(side, std::min(side, mSurfaceHeight), image.pixels.get());
    return true;
}
