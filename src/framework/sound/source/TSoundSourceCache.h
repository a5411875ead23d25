#pragma once

#include "framework/core/text/TString.h"

#include <cstdint>
#include <map>
#include <memory>

class TSoundDataSource;

// The sound sources alive, one a file: every name that reaches a file
// (another spelling, a "::" path, a link, any options or volume group)
// shares the one source, so a file is read and decoded once while anything
// plays or holds it. What the sources keep in memory is bounded: past the
// capacity a new file is refused (one log line in the run), never a source
// in use. The capacity bounds a mod's sounds: the game's own (TResourceRoom)
// may keep kGameSoundRoom more, so that a mod's sounds leave the shipped
// screens their clicks and music. The cache holds its sources weakly: a
// source goes with its last sound, and its bytes with it. Main thread.
class TSoundSourceCache {
public:
    // What sounds may keep in memory at once: far above the game's own
    // (its effects and music take a few MB), far below the game's margin.
    static constexpr uint64_t kCapacity = uint64_t{64} << 20;
    // The game's own effects and music past the capacity.
    static constexpr uint64_t kGameSoundRoom = uint64_t{32} << 20;

    explicit TSoundSourceCache(uint64_t capacity = kCapacity, uint64_t gameRoom = kGameSoundRoom)
        : mCapacity(capacity), mGameRoom(gameRoom) {}
    TSoundSourceCache(const TSoundSourceCache&) = delete;
    TSoundSourceCache& operator=(const TSoundSourceCache&) = delete;

    // The one cache the sounds use.
    static TSoundSourceCache& Shared();

    // The source of the file a name reaches, shared while it lives; built
    // (stream: decoded while it plays) when none lives. Empty when no file
    // is found or it does not decode; refused, when given, tells a source
    // left out for the capacity.
    std::shared_ptr<TSoundDataSource> Get(const TString& name, bool stream,
                                          bool* refused = nullptr);

    // The bytes the live sources keep, and how many there are.
    uint64_t GetBytes();
    size_t GetCount();
    // The mods' bound, and the game's room past it.
    uint64_t GetCapacity() const { return mCapacity; }
    uint64_t GetGameRoom() const { return mGameRoom; }

private:
    struct Entry {
        std::weak_ptr<TSoundDataSource> source;
        uint64_t bytes = 0;
    };
    // Drops the entries whose source is gone.
    void DropDead();

    std::map<TString, Entry, TStringByteLess> mEntries;
    uint64_t mBytes = 0;
    uint64_t mCapacity;
    uint64_t mGameRoom;
    // A refusal of a mod's sound, and one of the game's own, each told once.
    bool mRefusalTold[2] = {false, false};
};
