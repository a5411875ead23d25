#pragma once

#include "framework/core/prefs/TPrefsChange.h"
#include "framework/core/text/TString.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Committed changes of the preferences database that the file does not
// hold yet, kept as the latest state rather than as every change made: a
// change to a value that a waiting change already stores or removes takes
// that one's place. So however many saves wait for a slow disk, the list
// holds one change per value (between removals of players, which shift the
// players behind them and so end what a later change may replace), and the
// file, which takes the whole list in one transaction, goes straight from
// one commit to the last.
//
// A removal does not take the place of a store: a store to a player beyond
// the last one adds the players before it, which the removal alone would
// not. Owned by TPrefsDB (the commits a copy in memory hands to the file)
// and by TPrefsStore (the changes another program's write lock keeps out of
// a file used in place); not locked.
class TPrefsChangeList {
public:
    using Change = TPrefsChange;
    using ChangeKind = TPrefsChangeKind;

    void Add(const Change& change);
    // Adds the later list's changes after these ones and empties it.
    void Append(TPrefsChangeList& later);
    void Clear();

    bool IsEmpty() const { return mChanges.empty(); }
    size_t Size() const { return mChanges.size(); }
    const std::vector<Change>& Changes() const { return mChanges; }
    // How many changes took the place of a waiting one since the list was
    // made.
    size_t Replaced() const { return mReplaced; }

private:
    struct ValueHash {
        size_t operator()(const std::pair<int, std::string>& value) const {
            return std::hash<std::string>()(value.second) ^ (std::hash<int>()(value.first) << 1);
        }
    };

    std::vector<Change> mChanges;
    // The position of the last change to each value (player and key) since
    // the last removal of a player.
    std::unordered_map<std::pair<int, std::string>, size_t, ValueHash> mLatest;
    size_t mReplaced = 0;
};
