#pragma once

#include <cstdint>

// Whose room a picture, font or sound made now comes from: a mod's scripts
// or the game's own. The stores that keep them (the texture budget, the
// font cache, the sounds kept in memory) bound what scripts make; a mod
// that used up a bound must not leave the shipped screens without their
// pictures, faces and sounds, so the game's own requests get room of their
// own past each bound (the mods' bound plus the game's room, counted over
// everything the store holds, which keeps the total bounded).
//
// The script layer names who asks (SetModQuery: the code running now is a
// mod's script); unset, and for native code outside any script, every
// request is the game's. A store that makes something later for whoever
// asked earlier (a picture loaded on its window's first draw, a text laid
// out again) names that one with a Scope. Main thread.
class TResourceRoom {
public:
    using ModQuery = bool (*)();
    static void SetModQuery(ModQuery query);

    // True when the request made now is a mod's.
    static bool IsModAsking();
    // The bound that holds for the request made now: the mods' bound, or
    // that and the game's room for the game's own.
    static uint64_t LimitNow(uint64_t modBound, uint64_t gameRoom);

    // Names who asks while it stands, whatever the query says; scopes nest.
    class Scope {
    public:
        explicit Scope(bool byMod);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int mPrevious;
    };
};
