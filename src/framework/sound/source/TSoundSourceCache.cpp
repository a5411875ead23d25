/*
 * Shares one source per file and mode among all sounds, and bounds the bytes those sources report
 * holding. Get resolves the name to a file and returns a live cached source when there is one.
 * Otherwise it checks the room, builds the source and records its held bytes. Entries hold weak
 * pointers, and DropDead runs before each lookup and count, removing entries whose source has gone
 * and subtracting their bytes. A refusal is logged once per kind of asker.
 */
#include "framework/sound/source/TSoundSourceCache.h"

#include "framework/core/files/TFile.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/system/TResourceRoom.h"
#include "framework/sound/source/TSoundDataSource.h"

#include <algorithm>

TSoundSourceCache& TSoundSourceCache::Shared() {
    static TSoundSourceCache cache;
    return cache;
}

void TSoundSourceCache::DropDead() {
    for (auto at = mEntries.begin(); at != mEntries.end();) {
        if (at->second.source.expired()) {
            // The min keeps the unsigned total from wrapping below zero.
            mBytes -= std::min(mBytes, at->second.bytes);
            at = mEntries.erase(at);
        } else {
            ++at;
        }
    }
}

std::shared_ptr<TSoundDataSource> TSoundSourceCache::Get(const TString& name, bool stream,
                                                         bool* refused) {
    if (refused)
        *refused = false;
    const TString file = TSoundDataSourceBuilder::FindFile(name);
    if (file.IsEmpty())
        return nullptr;
    const TString identity = FileIdentity(file.CStr());
    // A streamed "sfx/click.ogg" with no identity keys as "sfx/click.ogg;stream". The same file
    // read whole gets its own ";memory" entry, so the two modes never share a source.
    const TString key = (identity.IsEmpty() ? file : identity) + (stream ? ";stream" : ";memory");
    // Dead entries go first, so lock below never hands back an empty pointer for a cached key, and
    // their bytes are freed before the room is checked.
    DropDead();
    if (auto found = mEntries.find(key); found != mEntries.end())
        return found->second.source.lock();

    // A mod's sounds stop at the capacity; the game's own may keep the
    // game's room more.
    const uint64_t most = TResourceRoom::LimitNow(mCapacity, mGameRoom);
    const auto refuse = [&](uint64_t bytes) -> std::shared_ptr<TSoundDataSource> {
        if (refused)
            *refused = true;
        const bool mod = TResourceRoom::IsModAsking();
        // Index 1 is a mod's request and 0 is the game's own, so each is logged once per run.
        if (!mRefusalTold[mod]) {
            mRefusalTold[mod] = true;
            LogPrintf("Sounds: %s was not loaded: its %llu bytes would take the sounds kept in "
                      "memory past %llu bytes (%llu in use%s); sounds refused later for the same "
                      "room are not logged",
                      file.CStr(), static_cast<unsigned long long>(bytes),
                      static_cast<unsigned long long>(most),
                      static_cast<unsigned long long>(mBytes), mod ? ", asked for by a mod" : "");
        }
        return nullptr;
    };
    // A file read into memory whole is refused before it is read.
    if (!stream) {
        TFile opened;
        // A file that does not open here is not refused; CreateSource decides for it.
        if (opened.Open(file.CStr(), 0)) {
            const uint64_t size = static_cast<uint64_t>(std::max(opened.GetSize(), 0));
            // With most at 64 MB and 60 MB in use, a 5 MB file is refused before any of it is
            // read.
            if (mBytes + size > most)
                return refuse(size);
        }
    }
    std::shared_ptr<TSoundDataSource> source = TSoundDataSourceBuilder::CreateSource(file, stream);
    if (!source)
        return nullptr;
    // Held bytes include the decoder, so they are checked again after building; a streamed source
    // meets its first check here.
    const uint64_t bytes = source->GetHeldBytes();
    if (mBytes + bytes > most)
        return refuse(bytes);
    // The bytes counted now are stored with the entry, so DropDead later subtracts the same
    // amount.
    mEntries[key] = Entry{source, bytes};
    mBytes += bytes;
    return source;
}

uint64_t TSoundSourceCache::GetBytes() {
    // Sources released since the last call are subtracted first, so the total covers only live
    // ones.
    DropDead();
    return mBytes;
}

size_t TSoundSourceCache::GetCount() {
    DropDead();
    return mEntries.size();
}
