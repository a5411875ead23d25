#pragma once

#include "framework/core/text/TString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TGameStateHandler;

// The game-state registry: named text states ("level", "score", "pause",
// "mute", ...) that the game, the framework and the scripts write and read,
// and the handlers (portal handlers, plug-in modules) that watch and steer
// them. Every written state is offered to the handlers in registration
// order, every read passes through them, and they answer four questions.
// Without handlers it is a plain key/value store.
//
// One instance, made by GetInstance while the application object exists
// and deleted by the application's destructor. The handler list is
// process-wide, so handlers may be added before the instance exists; the
// registry owns them and its destruction deletes them all. Main thread only.
class TGameState {
public:
    virtual ~TGameState();
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // The registry; made on the first call while the application object
    // exists. Null while there is neither an application nor a registry.
    static TGameState* GetInstance();
    // Appends a handler; the registry owns it from now on. A null handler
    // and one that is registered already are refused (and logged).
    static void AddHandler(TGameStateHandler* handler);
    static int GetHandlerCount();

    // A never-set name reads as "" (and is entered with that value).
    TString GetState(const TString& name);
    // A name starting with "++" counts the state without those two
    // characters up by one; the value is then ignored.
    void SetState(const TString& name, const TString& value);
    void SetStateInt(const TString& name, int32_t value);

    // What scripts may make the table hold, names and values together
    // (each state counting kStateBytes more for its place in the table):
    // far more than the game's own states, a few dozen short texts, and
    // far below a script's memory budget, so that a script that sets new
    // states without end cannot grow the process past its budget.
    static constexpr size_t kMaxScriptBytes = size_t{1} << 20;
    // The game's own screens may take the table this much further: a mod
    // that filled its room leaves them theirs.
    static constexpr size_t kGameRoomBytes = size_t{1} << 20;
    static constexpr size_t kStateBytes = 64;
    // The bytes the table holds now, counted as above.
    size_t GetStoredBytes() const;
    // SetState for a script: false, storing nothing, when the state would
    // take the table past kMaxScriptBytes, or for the game's own screens
    // (byGame) past kMaxScriptBytes + kGameRoomBytes (a value replaced by
    // one no longer is always taken).
    bool SetScriptState(const TString& name, const TString& value, bool byGame = false);
    // GetState for a script: a never-set name is entered only while the
    // table has room for it; past that it reads as a never-set name does,
    // without being kept.
    TString GetScriptState(const TString& name, bool byGame = false);

    // Each asks the handlers in order and stops at the first true.
    bool QueryRestartMode();
    bool QueryJumpToMenu();
    bool QuerySuspendGame();
    // Also true, when no handler says so, while "mute" is non-zero.
    bool QueryMuteGame();

private:
    TGameState();

    // The value of a state as the handlers give it, from what the table
    // holds.
    TString Offer(const TString& name, TString value);
    // The name and value a set stores ("++" counted up).
    void Resolve(TString& name, TString& value);

    struct Record;
    std::unique_ptr<Record> mRecord;
};
