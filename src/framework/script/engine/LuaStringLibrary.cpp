#include "framework/script/engine/LuaStringLibrary.h"

#include "framework/script/engine/LuaState.h"
#include "framework/script/engine/LuaTypeTables.h"
#include "platform/text/Hex.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>

int LuaStringLex(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    bool keepUnknown = luaL_optnumber(L, 2, 0) != 0;
    const char* end = text + size;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (text < end) {
        char c = *text++;
        if (c != '\\' || text >= end) {
            luaL_addchar(&buffer, c);
            continue;
        }
        c = *text++;
        switch (c) {
        case 'a':
            luaL_addchar(&buffer, '\a');
            break;
        case 'b':
            luaL_addchar(&buffer, '\b');
            break;
        case 'f':
            luaL_addchar(&buffer, '\f');
            break;
        case 'n':
            luaL_addchar(&buffer, '\n');
            break;
        case 'r':
            luaL_addchar(&buffer, '\r');
            break;
        case 't':
            luaL_addchar(&buffer, '\t');
            break;
        case 'v':
            luaL_addchar(&buffer, '\v');
            break;
        case 'x': {
            int value = 0;
            int digits = 0;
            while (digits < 2 && text < end && platform::HexDigitValue(*text) >= 0) {
                value = value * 16 + platform::HexDigitValue(*text++);
                ++digits;
            }
            luaL_addchar(&buffer, digits > 0 ? static_cast<char>(value) : 'x');
            break;
        }
        default:
            if (c >= '0' && c <= '9') {
                int value = c - '0';
                for (int digits = 1; digits < 3 && text < end && *text >= '0' && *text <= '9';
                     ++digits)
                    value = value * 10 + (*text++ - '0');
                if (value > 255)
                    return luaL_error(L, "escape sequence too large");
                luaL_addchar(&buffer, static_cast<char>(value));
            } else {
                if (keepUnknown)
                    luaL_addchar(&buffer, '\\');
                luaL_addchar(&buffer, c);
            }
            break;
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

// string.rep(s, n): s written n times. Nothing to write (an empty s, or a
// count below 1) returns at once, however large the count: the stock loop
// went through every one of the count's turns, with no memory to stop it.
// Longer results are bounded by the memory budget, and the turns are
// counted as the pattern matcher counts its steps.
int LuaStringRep(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const lua_Number count = luaL_checknumber(L, 2);
    if (size == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    // The stock function read the count as an integer.
    const int times = count >= 2147483647.0 ? 2147483647 : static_cast<int>(count);
    // A result longer than the whole budget fails at once, as the budget's
    // memory error, rather than once most of it has been built.
    const size_t budget = LuaGetMemory(L).budget;
    if (budget != 0 && size > budget / static_cast<size_t>(times))
        lua_newuserdata(L, budget + 1);
    int& stepsLeft = LuaRunStepsLeft(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 0; i < times; ++i) {
        luaL_addlstring(&buffer, text, size);
        stepsLeft -= static_cast<int>(std::min<size_t>(size, kLuaRunCheckSteps));
        if (stepsLeft <= 0)
            LuaCheckRunTime(L);
    }
    luaL_pushresult(&buffer);
    return 1;
}

void LuaOpenStringAdditions(lua_State* L) {
    lua_getglobal(L, "string");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    static const luaL_Reg functions[] = {
        // gfind is the 5.0 name of gmatch: both go through our matcher.
        {"find", LuaStringFind},    {"format", LuaStringFormat}, {"gmatch", LuaStringGmatch},
        {"gfind", LuaStringGmatch}, {"gsub", LuaStringGsub},     {"lualex", LuaStringLex},
        {"match", LuaStringMatch},  {"pack", LuaStringPack},     {"unpack", LuaStringUnpack},
        {"rep", LuaStringRep},
    };
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    LuaSetTypeTable(L, LUA_TSTRING);
}
