#include "framework/graphics/asset/TAssetManager.h"

#include <algorithm>

namespace {
TAssetManager* gInstance = nullptr;
}

TClassId TAsset::GetClassId() {
    static const char id = 0;
    return &id;
}

TAssetManager::TAssetManager() {
    gInstance = this;
}

TAssetManager::~TAssetManager() {
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

TAssetManager* TAssetManager::Instance() {
    return gInstance;
}

TAssetManager* GetAssetManager() {
    return TAssetManager::Instance();
}

std::shared_ptr<TAsset> TAssetManager::GetAsset(const TString& name) {
    const auto [entry, entered] = mAssets.try_emplace(name);
    if (entered)
        mNameBytes += static_cast<size_t>(name.Length());
    std::shared_ptr<TAsset> asset = entry->second.lock();
    DropDeadEntries();
    return asset;
}

void TAssetManager::RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset) {
    const auto [entry, entered] = mAssets.try_emplace(name);
    if (entered)
        mNameBytes += static_cast<size_t>(name.Length());
    entry->second = asset;
    DropDeadEntries();
}

void TAssetManager::Erase(std::map<TString, std::weak_ptr<TAsset>, TStringByteLess>::iterator at) {
    mNameBytes -= static_cast<size_t>(at->first.Length());
    mAssets.erase(at);
}

void TAssetManager::DropDeadEntries() {
    // Each name asked for leaves an entry, and the entry of an asset that
    // failed or went stays: a script that names new pictures without end
    // would grow the map for ever. Once it holds twice as many entries, or
    // names of twice as many bytes, as the last sweep left (and a good
    // many), the dead and empty ones go; what that costs is spread over
    // the entries made since.
    if (mWalking || (mAssets.size() < std::max(kSweepEntries, 2 * mAfterSweep) &&
                     mNameBytes < std::max(kSweepNameBytes, 2 * mNameBytesAfterSweep)))
        return;
    for (auto at = mAssets.begin(); at != mAssets.end();) {
        const auto current = at++;
        if (current->second.expired())
            Erase(current);
    }
    mAfterSweep = mAssets.size();
    mNameBytesAfterSweep = mNameBytes;
}

void TAssetManager::RemoveAsset(const TString& name) {
    const auto found = mAssets.find(name);
    if (found != mAssets.end())
        Erase(found);
}

void TAssetManager::ReleaseAll() {
    // No sweep under the walk: it would erase the entry the walk goes to.
    mWalking = true;
    for (auto at = mAssets.begin(); at != mAssets.end();) {
        // Step on first: the entry may be erased, and a release may remove
        // or add other entries.
        auto current = at++;
        if (std::shared_ptr<TAsset> asset = current->second.lock()) {
            asset->ReleaseResources();
        } else {
            Erase(current);
        }
    }
    mWalking = false;
}

void TAssetManager::RestoreAll() {
    mWalking = true;
    for (auto at = mAssets.begin(); at != mAssets.end(); ++at) {
        if (std::shared_ptr<TAsset> asset = at->second.lock()) {
            asset->RestoreResources();
        }
    }
    mWalking = false;
}

std::shared_ptr<TAsset> TAssetManager::Find(const TString& name) const {
    auto found = mAssets.find(name);
    return found != mAssets.end() ? found->second.lock() : nullptr;
}
