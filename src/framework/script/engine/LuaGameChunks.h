#pragma once

#include <cstddef>

struct lua_State;

// Which code on a script's call stack is the game's own. A mod may replace
// any script of the assets folder, and shares the caps that bound what
// scripts make (game states, windows, the save file) with the game's own
// screens; those screens must not be refused for room a mod used. So the
// native functions behind a cap ask who called them: the game's own
// screens get room of their own beyond the mods' cap.
//
// A chunk is the game's own when it was compiled from a file whose bytes
// are those of a script the game ships (the game names the check); such a
// chunk, and only such a chunk, is named "@file". A script cannot name a
// chunk so: loadstring and load turn a leading '@' of the name they are
// given into '=', which messages show the same way. The game's built-in
// libraries (their functions stand between a screen and a native function:
// SetState, DoWindow) are registered by their chunk names, which begin
// with '@' too, and pass a call on to whoever called them.

// Whether the bytes of a file are those of a script the game ships. Set
// once, before the first state is opened; unset, no file is the game's.
using TLuaGameScriptCheck = bool (*)(const char* bytes, size_t size);
void LuaSetGameScriptCheck(TLuaGameScriptCheck check);
bool LuaIsGameScriptText(const char* bytes, size_t size);

// A built-in library of the game, by its chunk name ("@gScreenInit").
void LuaMarkGameLibrary(const char* chunkName);
// Whether a chunk's source names one of those libraries.
bool LuaIsGameLibrary(const char* source);

// The chunk name a script may give: "@name" becomes "=name" (a copy left
// on the stack; the name itself otherwise).
const char* LuaScriptChunkName(lua_State* L, const char* chunkName);

// True when the nearest script function on the running thread's call
// stack that is not one of the game's libraries (native functions and
// library functions passed over) belongs to a shipped script. False when
// there is none (native code calls the caps' own functions directly, never
// through the script function) or a tail call hides it.
bool LuaCalledByGame(lua_State* L);

// True when the code running now on the calling thread of the process is a
// mod's: the running thread (LuaRunningThread) has a script function on its
// stack, and the nearest one that called the native code asking
// (LuaCalledByGame) is not the game's. False outside every call of the game
// into a state, and for native code the game called with no script
// function in between.
bool LuaModIsRunning();
