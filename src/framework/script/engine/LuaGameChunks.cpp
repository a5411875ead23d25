#include "framework/script/engine/LuaGameChunks.h"

#include "framework/script/engine/LuaState.h"

#include <lua.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

std::atomic<TLuaGameScriptCheck> gCheck{nullptr};

std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& Libraries() {
    static std::set<std::string> names;
    return names;
}

} // namespace

bool LuaIsGameLibrary(const char* source) {
    if (!source || source[0] != '@')
        return false;
    std::lock_guard<std::mutex> lock(LibraryMutex());
    return Libraries().count(source) > 0;
}

void LuaSetGameScriptCheck(TLuaGameScriptCheck check) {
    gCheck.store(check);
}

bool LuaIsGameScriptText(const char* bytes, size_t size) {
    const TLuaGameScriptCheck check = gCheck.load();
    return check && check(bytes ? bytes : "", bytes ? size : 0);
}

void LuaMarkGameLibrary(const char* chunkName) {
    if (!chunkName || chunkName[0] != '@')
        return;
    std::lock_guard<std::mutex> lock(LibraryMutex());
    Libraries().insert(chunkName);
}

const char* LuaScriptChunkName(lua_State* L, const char* chunkName) {
    if (!chunkName || chunkName[0] != '@')
        return chunkName;
    return lua_pushfstring(L, "=%s", chunkName + 1);
}

bool LuaCalledByGame(lua_State* L) {
    lua_Debug frame;
    for (int level = 1; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "S", &frame) || !frame.source)
            return false;
        // Native functions (pcall, a library's helper) pass the call on. A
        // tail call hides who made it: the caller is unknown, so no game's.
        if (std::strcmp(frame.what, "C") == 0)
            continue;
        if (std::strcmp(frame.what, "tail") == 0)
            return false;
        if (frame.source[0] != '@')
            return false;
        if (!LuaIsGameLibrary(frame.source))
            return true;
    }
    return false;
}

bool LuaModIsRunning() {
    lua_State* L = LuaRunningThread();
    if (!L)
        return false;
    // Native code the game called with no script function between it and
    // the game (a protected body of the game's) is the game's.
    lua_Debug frame;
    bool script = false;
    for (int level = 1; !script && lua_getstack(L, level, &frame); ++level)
        script = lua_getinfo(L, "S", &frame) && std::strcmp(frame.what, "C") != 0;
    return script && !LuaCalledByGame(L);
}
