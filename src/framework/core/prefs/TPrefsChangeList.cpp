/*
 * Folds changes into a list that keeps the latest state per player and key. mLatest maps each
 * value to its slot in mChanges. Append replays another list through Add.
 */
#include "framework/core/prefs/TPrefsChangeList.h"

void TPrefsChangeList::Add(const Change& change) {
    if (change.kind == ChangeKind::kRemoveUser) {
        mChanges.push_back(change);
        mLatest.clear();
        return;
    }
    const std::pair<int, std::string> value(
        change.userIndex, std::string(change.key.CStr(), static_cast<size_t>(change.key.Length())));
    const auto found = mLatest.find(value);
    if (found != mLatest.end()) {
        Change& waiting = mChanges[found->second];
        // A store replaces anything; a removal replaces only a removal. So storing A after
        // removing A overwrites the removal, but removing A after storing A is appended after the
        // store.
        if (change.kind == ChangeKind::kStore || waiting.kind == ChangeKind::kRemoveValue) {
            waiting = change;
            ++mReplaced;
            return;
        }
    }
    mLatest[value] = mChanges.size();
    mChanges.push_back(change);
}

void TPrefsChangeList::Append(TPrefsChangeList& later) {
    for (const Change& change : later.mChanges)
        Add(change);
    later.Clear();
}

void TPrefsChangeList::Clear() {
    mChanges.clear();
    mLatest.clear();
}
