#pragma once

// Finalized(f) for a test's Lua state: a value whose finalizer is f. The
// game gives scripts no way to make one (no newproxy, and its metatables
// are locked); native code can, and the tests of what a finalizer may do
// make theirs through this.

#include <lauxlib.h>
#include <lua.h>

namespace support {

inline int MakeFinalized(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    return 1;
}

} // namespace support
