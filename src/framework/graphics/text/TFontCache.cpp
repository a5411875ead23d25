/*
 * Loads fonts by name and keeps them for the run in one process-wide cache with two maps. mNames
 * maps each name asked for, and mFiles maps each file's resolved location, so names that reach the
 * same file share one font. GetShared tries mNames first and otherwise calls Find. Find returns
 * the built-in font for kBuiltinName; for any other name it reads the file through FromFile,
 * falling back to the fallback file and then to the built-in font. FromFile reads no more than the
 * room left under the byte bound and counts each font's bytes. Clear drops both maps and resets
 * the counts and the once-only log flags.
 */
#include "framework/graphics/text/TFontCache.h"

#include "framework/core/files/TFile.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/system/TResourceRoom.h"
#include "framework/graphics/text/TBuiltinFont.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::vector<uint8_t> BuiltinImage() {
    // A fresh copy of the built-in font image, which the font object then owns.
    return std::vector<uint8_t>(kBuiltinFontData, kBuiltinFontData + kBuiltinFontDataSize);
}

// Where a name's file lies, the same for every name that reaches it: a disk
// path made real (links, "." and ".." resolved), a pack's or a memory
// block's location as it stands. Empty when the name opens no file.
TString FileLocation(const TString& name) {
    const TString location = ResolvePath(name.CStr(), true);
    if (location.IsEmpty() || location.CharAt(0) == '@' || location.CharAt(0) == '&')
        return location;
    std::error_code error;
    // canonical fails when the path does not exist on disk; the resolved name is then kept as the
    // key unchanged.
    const std::filesystem::path real = std::filesystem::canonical(location.ToStd(), error);
    return error ? location : TString(real.string());
}

enum class ReadResult { kRead, kNotOpened, kTooLarge };

// Reads a whole file of at most `most` bytes.
ReadResult ReadFontFile(const char* name, size_t most, std::vector<uint8_t>& block) {
    TFile file;
    if (!file.Open(name, 0))
        return ReadResult::kNotOpened;
    file.Seek(0, 2);
    // A size of zero or below reads nothing and gives an empty block. Only a positive size is
    // checked against most, and a size equal to most is allowed.
    const int32_t size = file.Tell();
    if (size > 0 && static_cast<size_t>(size) > most) {
        file.Close();
        return ReadResult::kTooLarge;
    }
    file.Seek(0, 1);
    block.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
    const int32_t got = size > 0 ? file.Read(block.data(), size) : 0;
    // A short read is logged and the block is trimmed to what was read, yet the result is still
    // kRead.
    if (got != size) {
        LogPrintf("Font file %s: read %d of %d bytes", name, got, size);
        block.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    file.Close();
    return ReadResult::kRead;
}

} // namespace

TFontCache& TFontCache::Instance() {
    static TFontCache cache;
    return cache;
}

TMvecFont* TFontCache::Get(const TString& name) {
    return GetShared(name).get();
}

std::shared_ptr<TMvecFont> TFontCache::GetShared(const TString& name) {
    // Cached entries are returned as stored; the lookup below runs only for names not yet
    // remembered.
    auto found = mNames.find(name);
    if (found != mNames.end())
        return found->second;

    std::shared_ptr<TMvecFont> font = Find(name);
    if (!font)
        LogPrintf("Font not found: %s", name.CStr());
    // Each name is counted at kNameCost plus its length, so a 20-byte name costs 116. Once the
    // next name would pass kMaxNameBytes it is no longer stored, and Find runs again on each call.
    // A file already in mFiles is still not read twice.
    const size_t cost = kNameCost + static_cast<size_t>(name.Length());
    if (mNameBytes + cost <= kMaxNameBytes) {
        mNames.emplace(name, font);
        mNameBytes += cost;
    } else if (!mNamesFullLogged) {
        mNamesFullLogged = true;
        LogPrintf("Font cache: %zu bytes of font names are remembered already (at most %zu); "
                  "later names are looked up each time they are asked for",
                  mNameBytes, kMaxNameBytes);
    }
    return font;
}

std::shared_ptr<TMvecFont> TFontCache::Find(const TString& name) {
    // The built-in name never touches the file system.
    if (name == TString(kBuiltinName))
        return Builtin();
    std::shared_ptr<TMvecFont> font = FromFile(name, FileLocation(name));
    // A file that does not open, or that a bound refuses, ends on the fallback chain.
    return font ? font : Fallback();
}

std::shared_ptr<TMvecFont> TFontCache::FromFile(const TString& name, const TString& location) {
    if (location.IsEmpty())
        return nullptr;
    // Keyed by location rather than by name, so different spellings that reach one real file share
    // one font.
    auto found = mFiles.find(location);
    if (found != mFiles.end())
        return found->second;
    // A mod's fonts stop at kMaxFontBytes; the game's own may take
    // kGameFontRoom more.
    const size_t most = static_cast<size_t>(TResourceRoom::LimitNow(kMaxFontBytes, kGameFontRoom));
    // room is what is left once this font's fixed cost and key length are counted, or zero when
    // they would pass most. For example, with most at 32 MiB, 30 MiB already held and a 20-byte
    // location, room is 2 MiB minus 4116 bytes.
    const size_t room = mFontBytes + kFontCost + static_cast<size_t>(location.Length()) < most
                            ? most - mFontBytes - kFontCost - location.Length()
                            : 0;
    std::vector<uint8_t> block;
    // The read limit is the smaller of room and the per-file cap, so kTooLarge can mean either
    // one.
    const ReadResult read = ReadFontFile(name.CStr(), std::min(room, kMaxFontFileBytes), block);
    if (read == ReadResult::kNotOpened)
        return nullptr;
    if (read == ReadResult::kTooLarge) {
        // A room above the per-file cap means the file alone was too big. Otherwise the total
        // bound refused it, which is logged once for mods and once for the game. A refused file is
        // not stored, so each new request opens it again.
        if (room > kMaxFontFileBytes) {
            if (!mLargeFileLogged)
                LogPrintf("Font file %s is larger than %zu bytes; it is not read, the fallback "
                          "font stands for it (later files too large are not logged)",
                          name.CStr(), kMaxFontFileBytes);
            mLargeFileLogged = true;
        } else {
            const bool mod = TResourceRoom::IsModAsking();
            if (!mFontsFullLogged[mod])
                LogPrintf("Font cache: the fonts read hold %zu bytes (at most %zu%s); %s is not "
                          "read, the fallback font stands for it and for later new files",
                          mFontBytes, most, mod ? " for a mod's fonts" : "", name.CStr());
            mFontsFullLogged[mod] = true;
        }
        return nullptr;
    }
    auto font = std::make_shared<TMvecFont>(std::move(block), name.CStr());
    // Counted at the fixed cost, the key length and the font's data size.
    mFontBytes += kFontCost + location.Length() + font->GetData().size();
    mFiles.emplace(location, font);
    return font;
}

std::shared_ptr<TMvecFont> TFontCache::Builtin() {
    const TString key(kBuiltinName);
    auto found = mFiles.find(key);
    if (found != mFiles.end())
        return found->second;
    auto font = std::make_shared<TMvecFont>(BuiltinImage(), kBuiltinName);
    // The built-in font counts toward mFontBytes with no key length, and no bound refuses it.
    mFontBytes += kFontCost + font->GetData().size();
    mFiles.emplace(key, font);
    return font;
}

std::shared_ptr<TMvecFont> TFontCache::Fallback() {
    const TString file(kFallbackFile);
    // The fallback file passes through the same bounds as any other file; when it cannot be read,
    // the built-in font stands in.
    std::shared_ptr<TMvecFont> font = FromFile(file, FileLocation(file));
    return font ? font : Builtin();
}

void TFontCache::Clear() {
    // Fonts still held elsewhere, such as in a layout's mFonts, stay alive after this; only the
    // cache's references go.
    mNames.clear();
    mFiles.clear();
    mFontBytes = 0;
    mNameBytes = 0;
    mFontsFullLogged[0] = mFontsFullLogged[1] = false;
    mNamesFullLogged = false;
    mLargeFileLogged = false;
}

TMvecFont* GetFont(const TString& name) {
    return TFontCache::Instance().Get(name);
}

std::shared_ptr<TMvecFont> GetSharedFont(const TString& name) {
    return TFontCache::Instance().GetShared(name);
}

void ClearFontCache() {
    TFontCache::Instance().Clear();
}

bool IsSingleByteString(const char* text, size_t length) {
    // An empty text gives true. Bytes 0x80 to 0xBF pass; only zero and bytes of 0xC0 and above
    // fail.
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0 || byte >= 0xC0)
            return false;
    }
    return true;
}

bool IsSingleByteString(const TString& text) {
    return IsSingleByteString(text.CStr(), static_cast<size_t>(text.Length()));
}
