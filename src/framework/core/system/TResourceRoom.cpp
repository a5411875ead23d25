/*
 * Answers whether the request made now is a mod's: the thread's innermost Scope decides first,
 * then the process-wide query, else the game's.
 */
#include "framework/core/system/TResourceRoom.h"

#include <atomic>

namespace {

std::atomic<TResourceRoom::ModQuery> gQuery{nullptr};

// The innermost scope's answer: -1 none, 0 the game's, 1 a mod's.
thread_local int tScoped = -1;

} // namespace

void TResourceRoom::SetModQuery(ModQuery query) {
    gQuery.store(query);
}

bool TResourceRoom::IsModAsking() {
    if (tScoped >= 0)
        return tScoped == 1;
    const ModQuery query = gQuery.load();
    return query && query();
}

// With modBound 100 and gameRoom 50, a mod's request is bound at 100 and the game's at 150.
uint64_t TResourceRoom::LimitNow(uint64_t modBound, uint64_t gameRoom) {
    return IsModAsking() ? modBound : modBound + gameRoom;
}

// Saves the outer answer so the destructor restores it and nested scopes unwind in order.
TResourceRoom::Scope::Scope(bool byMod) : mPrevious(tScoped) {
    tScoped = byMod ? 1 : 0;
}

TResourceRoom::Scope::~Scope() {
    tScoped = mPrevious;
}
