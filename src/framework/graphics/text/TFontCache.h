#pragma once

#include "framework/core/text/TString.h"
#include "framework/graphics/text/TMvecFont.h"

#include <cstddef>
#include <map>
#include <memory>

// Fonts by name, each file loaded once per run. "__DEFAULT" is the built-in
// font; any other name is a font file, falling back to "fonts/default.mvec"
// and then to the built-in font. Names that end on the same file share its
// font object, and every name that opens no file shares the one fallback.
// Main thread only.
//
// Scripts name fonts freely, so the cache is bounded in bytes: the fonts it
// reads hold at most kMaxFontBytes together (a file of more than
// kMaxFontFileBytes is not read at all), and it remembers at most
// kMaxNameBytes of names. Past a bound a font is the fallback, and a name
// is looked up again each time it is asked for; each bound is logged once.
// The bound of the fonts is a mod's: the game's own faces (TResourceRoom)
// may take kGameFontRoom more, so that a mod's fonts leave the shipped
// screens theirs.
// Fonts never leave the cache before Clear, so a font's address stays good.
//
// The cache shares its fonts: a text layout keeps the fonts of its runs, so
// emptying the cache frees a font only once no layout draws with it.
class TFontCache {
public:
    static constexpr const char* kBuiltinName = "__DEFAULT";
    static constexpr const char* kFallbackFile = "fonts/default.mvec";
    static constexpr size_t kMaxFontFileBytes = size_t{8} << 20;
    static constexpr size_t kMaxFontBytes = size_t{32} << 20;
    // The shipped faces take less than 1 MiB.
    static constexpr size_t kGameFontRoom = size_t{8} << 20;
    static constexpr size_t kMaxNameBytes = size_t{256} << 10;
    // What a font is counted at beside its file's bytes, and a name beside
    // its own bytes (the objects and the map's entry).
    static constexpr size_t kFontCost = 4096;
    static constexpr size_t kNameCost = 96;

    // The process's cache (emptied by ClearFontCache at shut-down).
    static TFontCache& Instance();

    // The font of a name; null only when no font object could be made,
    // which is logged ("Font not found: %s") and remembered.
    TMvecFont* Get(const TString& name);
    // The same, shared with the caller.
    std::shared_ptr<TMvecFont> GetShared(const TString& name);
    // Lets go of every font and empties the maps.
    void Clear();
    // The names remembered, and the font objects they share.
    size_t GetSize() const { return mNames.size(); }
    size_t GetFontCount() const { return mFiles.size(); }
    // What the fonts and the names are counted at (see the bounds above).
    size_t GetFontBytes() const { return mFontBytes; }
    size_t GetNameBytes() const { return mNameBytes; }

private:
    // The font a name ends on, read when its file is new to the cache.
    std::shared_ptr<TMvecFont> Find(const TString& name);
    // The font of the file at a location (a key of mFiles), read once;
    // null when it does not open or a bound refuses it.
    std::shared_ptr<TMvecFont> FromFile(const TString& name, const TString& location);
    std::shared_ptr<TMvecFont> Builtin();
    std::shared_ptr<TMvecFont> Fallback();

    // By name.
    std::map<TString, std::shared_ptr<TMvecFont>> mNames;
    // By what they hold: a file's location on the disk (its real path) or
    // in a pack, or the built-in name.
    std::map<TString, std::shared_ptr<TMvecFont>> mFiles;
    size_t mFontBytes = 0;
    size_t mNameBytes = 0;
    // Once for a mod's fonts, once for the game's own.
    bool mFontsFullLogged[2] = {false, false};
    bool mNamesFullLogged = false;
    bool mLargeFileLogged = false;
};

// The font of a name through the process's font cache.
TMvecFont* GetFont(const TString& name);
std::shared_ptr<TMvecFont> GetSharedFont(const TString& name);
void ClearFontCache();

// False when the text holds, within its length, a zero byte or a byte of
// 0xC0 or above (a lead byte of a multi-byte UTF-8 character).
bool IsSingleByteString(const char* text, size_t length);
bool IsSingleByteString(const TString& text);
