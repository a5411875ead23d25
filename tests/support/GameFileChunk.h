#pragma once

// Runs code on a script state as a chunk the game compiled from one of its
// shipped files ("@" and the file's name, which no script can give a chunk),
// so that the native functions it calls take it for the game's own screen.
// Gives the error text, or "" when it ran.

#include "framework/script/engine/LuaState.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <string>

namespace support {

inline std::string RunAsGameFile(lua_State* L, const std::string& code, const char* chunkName) {
    EXPECT_EQ(LuaLoadBuffer(L, code.data(), code.size(), chunkName), 0);
    const int status = lua_pcall(L, 0, 0, 0);
    std::string error = status != 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    if (status != 0)
        lua_pop(L, 1);
    return error;
}

} // namespace support
