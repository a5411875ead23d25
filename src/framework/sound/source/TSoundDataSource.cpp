/*
 * Keeps one process-wide table from extension to builder, guarded by a mutex, and turns a sound
 * name into the builder that makes its source. Register adds, replaces or removes an entry, and
 * Find looks one up. CreateSource and FindFile try the name first, then the name with each
 * registered extension added, in the map's byte order. Builders are held as raw pointers, and
 * nothing here deletes them.
 */
#include "framework/sound/source/TSoundDataSource.h"

#include "framework/core/files/TFileSystem.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {
struct Registry {
    std::mutex mutex;
    std::map<TString, TSoundDataSourceBuilder*, TStringByteLess> builders;
};

Registry& GetRegistry() {
    // Built at its first call, so Register works whatever order its callers start up in.
    static Registry registry;
    return registry;
}

// The builders in extension order, copied so that none is called under
// the registry's lock.
std::vector<std::pair<TString, TSoundDataSourceBuilder*>> Builders() {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The copy is taken under the lock and then released, so Build and FileExists run unlocked.
    return {registry.builders.begin(), registry.builders.end()};
}
} // namespace

void TSoundDataSourceBuilder::Register(const TString& extension, TSoundDataSourceBuilder* builder) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (builder) {
        // A second Register for the same extension replaces the first builder.
        registry.builders[extension] = builder;
    } else {
        registry.builders.erase(extension);
    }
}

TSoundDataSourceBuilder* TSoundDataSourceBuilder::Find(const TString& extension) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.builders.find(extension);
    return found != registry.builders.end() ? found->second : nullptr;
}

std::shared_ptr<TSoundDataSource> TSoundDataSourceBuilder::CreateSource(const TString& name,
                                                                        bool stream) {
    // The extension is what follows the last dot of the file's own name, so
    // a dot in a folder name is not taken for one.
    int dot = name.FindChar('.', TString::kBackwards);
    int slash = name.FindChar('/', TString::kBackwards);
    // For "sfx/click.ogg" the last dot follows the last slash, so "ogg" is looked up. For
    // "sfx.v2/click" the dot comes before the slash, so the loop below runs instead.
    if (dot >= 0 && dot > slash) {
        if (TSoundDataSourceBuilder* builder = Find(name.Substring(dot + 1))) {
            return builder->Build(name, stream);
        }
    }
    // With builders for "ogg" and "wav", the name "click" tries "click.ogg" before "click.wav",
    // and the first one that exists wins.
    for (const auto& [extension, builder] : Builders()) {
        if (FileExists((name + "." + extension).CStr())) {
            return builder->Build(name, stream);
        }
    }
    return nullptr;
}

TString TSoundDataSourceBuilder::FindFile(const TString& name) {
    // The name as given is taken when it exists, whatever its extension.
    if (FileExists(name.CStr()))
        return name;
    for (const auto& [extension, builder] : Builders()) {
        const TString named = name + "." + extension;
        if (FileExists(named.CStr()))
            return named;
    }
    return TString();
}
