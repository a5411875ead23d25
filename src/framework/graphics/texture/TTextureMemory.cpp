/*
 * Keeps a running count of texture-surface bytes and its peak, publishing both as settings after
 * every change, plus a list of releaser callbacks keyed by rising ids. Add and Subtract are paired
 * per surface; Subtract stops at zero and logs rather than wrapping. ReleaseUnheld calls each
 * releaser present when it starts that is still present when its turn comes.
 */
#include "framework/graphics/texture/TTextureMemory.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"

#include <map>
#include <vector>

namespace {

uint64_t gAllocated = 0;
uint64_t gMaxAllocated = 0;

// Built on first use, so a releaser can be added from another file's static initialiser.
std::map<int, TTextureMemory::Releaser>& Releasers() {
    static std::map<int, TTextureMemory::Releaser> releasers;
    return releasers;
}

// Ids start at 1 and only grow, so a removed id is not handed out again within a run.
int gNextReleaser = 1;

void Publish() {
    SetSetting(TString("texture_ram_allocated"),
               TString::Format("%llu", static_cast<unsigned long long>(gAllocated)));
    SetSetting(TString("max_texture_ram_allocated"),
               TString::Format("%llu", static_cast<unsigned long long>(gMaxAllocated)));
}

} // namespace

void TTextureMemory::Add(uint64_t bytes) {
    gAllocated += bytes;
    if (gAllocated > gMaxAllocated)
        gMaxAllocated = gAllocated;
    Publish();
}

void TTextureMemory::Subtract(uint64_t bytes) {
    if (bytes > gAllocated) {
        // A release of more than was counted would wrap the figure round.
        LogPrintf("TTextureMemory: released %llu bytes with only %llu counted",
                  static_cast<unsigned long long>(bytes),
                  static_cast<unsigned long long>(gAllocated));
        gAllocated = 0;
    } else {
        gAllocated -= bytes;
    }
    Publish();
}

uint64_t TTextureMemory::GetAllocated() {
    return gAllocated;
}

uint64_t TTextureMemory::GetMaxAllocated() {
    return gMaxAllocated;
}

void TTextureMemory::Reset() {
    gAllocated = 0;
    gMaxAllocated = 0;
    Publish();
}

int TTextureMemory::AddReleaser(Releaser releaser) {
    const int id = gNextReleaser++;
    Releasers().emplace(id, std::move(releaser));
    return id;
}

void TTextureMemory::RemoveReleaser(int id) {
    Releasers().erase(id);
}

void TTextureMemory::ReleaseUnheld() {
    // A releaser may add or remove one while it runs: the ids are walked
    // from a copy.
    std::vector<int> ids;
    for (const auto& [id, releaser] : Releasers())
        ids.push_back(id);
    for (const int id : ids) {
        auto found = Releasers().find(id);
        if (found == Releasers().end())
            continue;
        // Copied out of the map, because a releaser that removes itself would otherwise destroy
        // the function while it runs.
        const Releaser releaser = found->second;
        releaser();
    }
}
