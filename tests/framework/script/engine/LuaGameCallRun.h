#pragma once

// Code run as one call of the game into a state, as the game's main loop
// makes it: with a run limit, and a pass of the loop going on.

#include "framework/script/engine/LuaState.h"

#include <lua.h>

#include <chrono>
#include <string>

namespace support {

// The error text ("" when the code ran to its end) and how long it ran by
// the steady clock.
struct GameCallResult {
    std::string error;
    std::chrono::milliseconds took{};
};

inline GameCallResult RunAsGameCall(lua_State* L, const std::string& code, int limitMs,
                                    const char* chunkName = "@scripts/hostile.lua") {
    GameCallResult result;
    if (LuaLoadBuffer(L, code.data(), code.size(), chunkName) != 0) {
        result.error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }
    LuaSetRunLimit(limitMs);
    LuaNoteProgress();
    const auto start = std::chrono::steady_clock::now();
    if (LuaPCall(L, 0, 0, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        result.error = text ? text : "(not a string)";
        lua_pop(L, 1);
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    LuaSetRunLimit(0);
    return result;
}

} // namespace support
