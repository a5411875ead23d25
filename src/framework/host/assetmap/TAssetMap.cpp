/*
 * Keeps a map from names to assets and shares each loaded asset with the asset manager. AddAsset
 * turns backslashes in the name into slashes and resolves it to a file with FindFile, which splits
 * off a "?" query and tries the standard extensions. KindOf then picks a key, a class and a loader
 * from the file's extension. An asset the manager already holds under that key, with the right
 * class, is reused; otherwise the file is loaded. Either way the asset is registered with the
 * manager and stored here. Lookups apply the same slash conversion, and the typed getters check
 * the stored asset's class.
 */
#include "framework/host/assetmap/TAssetMap.h"

#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/graphics/asset/TAssetManager.h"
#include "framework/graphics/mesh/TModel.h"
#include "framework/script/host/TScript.h"
#include "framework/script/host/TScriptCode.h"
#include "framework/sound/asset/TSound.h"

#include <functional>

const char* const TAssetMap::kStandardExtensions[] = {".xml", ".anm", ".jpg",  ".jp2", ".png",
                                                      ".spx", ".ogg", ".mesh", ".lua", nullptr};

namespace {

TString Slashed(const TString& name) {
    TString slashed = name;
    slashed.Replace(TString("\\"), TString("/"), TSearchFlags::kReplaceAll);
    return slashed;
}

// The extension is compared without its dot, as AddAsset cuts it after the last '.'.
bool Is(const TString& extension, const char* kind) {
    return extension.Equals(TString(kind));
}

// One kind of asset: its key in the asset manager, its class and how a
// file of it is loaded.
struct TAssetKind {
    TString key;
    // Null makes AddAsset test a reused asset with a dynamic cast to TSound instead of IsKindOf.
    TClassId classId = nullptr;
    // Captures the file name by value, so the loader stays valid after KindOf returns.
    std::function<std::shared_ptr<TAsset>()> load;
};

// Returns false for an extension it does not know, leaving kind unset. For sounds, fileName still
// carries the query (for example "sfx/hit.ogg?group=1001") and is passed whole to ParseGroupSpec
// to form the key.
bool KindOf(const TString& extension, const TString& fileName, TAssetKind& kind) {
    if (Is(extension, "jpg") || Is(extension, "png") || Is(extension, "jp2")) {
        kind.key = MakeTextureKey(fileName, false, false, false);
        kind.classId = TTexture::GetClassId();
        kind.load = [fileName] { return std::shared_ptr<TAsset>(TTexture::Get(fileName, 0)); };
    } else if (Is(extension, "xml") || Is(extension, "anm")) {
        kind.key = TAnimatedTexture::MakeAnimationKey(fileName, TString(), TString());
        kind.classId = TAnimatedTexture::GetClassId();
        kind.load = [fileName] {
            return std::shared_ptr<TAsset>(TAnimatedTexture::Get(fileName, TString(), TString()));
        };
    } else if (Is(extension, "ogg") || Is(extension, "spx")) {
        kind.key = ParseGroupSpec(fileName);
        kind.classId = nullptr; // told apart by its type
        kind.load = [fileName] { return std::shared_ptr<TAsset>(TSound::Get(fileName)); };
    } else if (Is(extension, "lua")) {
        kind.key = fileName;
        kind.classId = TScriptCode::ClassId();
        kind.load = [fileName] {
            return std::shared_ptr<TAsset>(TScriptCode::Compile(fileName, GetScriptSearchPath()));
        };
    } else if (Is(extension, "mesh")) {
        kind.key = fileName;
        kind.classId = TModel::GetClassId();
        kind.load = [fileName] { return std::shared_ptr<TAsset>(GetModel(fileName)); };
    } else {
        return false;
    }
    return true;
}

} // namespace

// Traced: "music\\theme?group=2" becomes fileName "music/theme" and query "?group=2", with the
// query keeping its "?". When no file "music/theme" exists, it tries "music/theme.xml", then
// ".anm" and so on, stopping at the first that exists. On false, fileName stays the split name
// without an extension.
bool TAssetMap::FindFile(const TString& givenName, TString& fileName, TString& query) {
    const TString name = Slashed(givenName);
    fileName = name;
    query = TString();
    // Only the first "?" splits, so any later "?" stays in the query.
    const int mark = name.Find(TString("?"));
    if (mark >= 0) {
        fileName = TString(name.CStr(), static_cast<size_t>(mark));
        query = TString(name.CStr() + mark);
    }
    // A name that exists as a file is taken as it is, even when its extension has no loader;
    // AddAsset then logs a load error.
    if (FileExists(fileName.CStr()))
        return true;
    for (const char* const* extension = kStandardExtensions; *extension; ++extension) {
        const TString candidate = fileName + TString(*extension);
        if (FileExists(candidate.CStr())) {
            fileName = candidate;
            return true;
        }
    }
    return false;
}

// A given asset is stored under the slashed name directly, with no file search and no registration
// with the manager, and it replaces any earlier entry. A loaded asset is stored under the resolved
// file name plus query, which differs from the given name when an extension was added.
void TAssetMap::AddAsset(const TString& givenName, const std::shared_ptr<TAsset>& asset,
                         bool quiet) {
    const TString name = Slashed(givenName);
    if (asset) {
        mAssets[name] = asset;
        return;
    }
    TString fileName;
    TString query;
    if (!FindFile(name, fileName, query)) {
        if (!quiet) {
            LogPrintf("TAssetMap::AddAsset: Failed to find asset %s with any standard "
                      "extension (jpg/jp2/png/anm/xml/ogg/mesh)",
                      name.CStr());
        }
        return;
    }
    // With no dot, the extension is empty and KindOf rejects it.
    const size_t dot = fileName.View().find_last_of('.');
    const TString extension =
        dot == std::string_view::npos ? TString() : TString(fileName.CStr() + dot + 1);
    const TString key = fileName + query;
    // The sound loader reads the query; every other kind loads the file.
    const TString loadName = Is(extension, "ogg") || Is(extension, "spx") ? key : fileName;

    TAssetKind kind;
    std::shared_ptr<TAsset> loaded;
    // The key and the class of the manager's entry decide reuse; a failed lookup or a class
    // mismatch falls through to the kind's own loader.
    if (KindOf(extension, loadName, kind)) {
        TAssetManager* manager = GetAssetManager();
        if (manager) {
            std::shared_ptr<TAsset> shared = manager->GetAsset(kind.key);
            if (shared && (kind.classId ? shared->IsKindOf(kind.classId)
                                        : std::dynamic_pointer_cast<TSound>(shared) != nullptr)) {
                loaded = shared;
            }
        }
        if (!loaded) {
            loaded = kind.load();
        }
        // A reused asset is also registered again under its key before it is stored here.
        if (loaded) {
            if (manager) {
                manager->RegisterAsset(kind.key, loaded);
            }
            mAssets[key] = loaded;
            return;
        }
    }
    // Reached both for an extension without a loader and for a loader that returned nothing.
    if (!quiet) {
        LogPrintf("TAssetMap::AddAsset: Error loading %s", name.CStr());
    }
}

// Stops at the first null entry. Each name uses the default arguments, so it is loaded from its
// file and any failure is logged.
void TAssetMap::AddAssetList(const char* const* names) {
    if (!names) {
        return;
    }
    for (; *names; ++names) {
        AddAsset(TString(*names));
    }
}

// The match is exact after slash conversion, so a query must be part of the name to find a sound
// stored with one.
std::shared_ptr<TAsset> TAssetMap::GetAsset(const TString& name) const {
    auto found = mAssets.find(Slashed(name));
    return found == mAssets.end() ? nullptr : found->second;
}

// Drops only this map's reference; the manager's registration is left as it is.
void TAssetMap::RemoveAsset(const TString& name) {
    mAssets.erase(Slashed(name));
}

// On a miss with auto-load on, the name is added with logging enabled and then looked up again
// under that same name.
std::shared_ptr<TAsset> TAssetMap::Lookup(const TString& givenName) {
    const TString name = Slashed(givenName);
    std::shared_ptr<TAsset> entry = GetAsset(name);
    if (!entry && mAutoLoad) {
        AddAsset(name, nullptr, false);
        entry = GetAsset(name);
    }
    return entry;
}

// An entry of another class gives empty without a log line; IsKindOf also accepts classes derived
// from TTexture.
std::shared_ptr<TTexture> TAssetMap::GetTexture(const TString& name) {
    std::shared_ptr<TAsset> entry = Lookup(name);
    if (!entry) {
        LogPrintf("Texture asset not found: %s (auto load set to %s)", Slashed(name).CStr(),
                  mAutoLoad ? "true" : "false");
        return nullptr;
    }
    return entry->IsKindOf(TTexture::GetClassId()) ? std::static_pointer_cast<TTexture>(entry)
                                                   : nullptr;
}

std::shared_ptr<TAnimatedTexture> TAssetMap::GetAnimatedTexture(const TString& name) {
    std::shared_ptr<TAsset> entry = Lookup(name);
    if (!entry) {
        LogPrintf("Animated texture asset not found: %s (auto load set to %s)",
                  Slashed(name).CStr(), mAutoLoad ? "true" : "false");
        return nullptr;
    }
    return entry->IsKindOf(TAnimatedTexture::GetClassId())
               ? std::static_pointer_cast<TAnimatedTexture>(entry)
               : nullptr;
}

// Uses a dynamic cast rather than a class id, matching the null classId that KindOf gives sounds.
std::shared_ptr<TSound> TAssetMap::GetSound(const TString& name) {
    std::shared_ptr<TAsset> entry = Lookup(name);
    if (!entry) {
        LogPrintf("Sound asset not found: %s", Slashed(name).CStr());
        return nullptr;
    }
    return std::dynamic_pointer_cast<TSound>(entry);
}
