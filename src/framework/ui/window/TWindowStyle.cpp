/*
 * Reads typed values out of a window's script table, falling back to a default style. Most readers
 * guard the stack height and call Find. Find pushes the table and runs the recursive FindField
 * inside a protected call, so the script's metamethods and the depth limit can raise errors
 * without escaping. The reader then converts the value left on top. GetInt reads through
 * GetNumber. A miss or a failed call gives the reader's default, or null for the table and
 * function readers.
 */
#include "framework/ui/window/TWindowStyle.h"

#include "framework/script/engine/LuaState.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"

#include <lauxlib.h>
#include <lua.h>

#include <cmath>

namespace {

// Restores the stack height of a state on leaving a scope.
class StackGuard {
public:
    // Records the height on construction so the destructor trims whatever Find or a conversion
    // pushed; a null state makes both do nothing.
    explicit StackGuard(lua_State* state) : mState(state), mTop(state ? lua_gettop(state) : 0) {}
    ~StackGuard() {
        if (mState)
            lua_settop(mState, mTop);
    }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* mState;
    int mTop;
};

lua_State* StateOf(const TLuaTable* table) {
    return table ? LuaMainState(table->GetState()) : nullptr;
}

} // namespace

bool TWindowStyle::FindField(const char* key, bool topLevel, int depth) const {
    lua_State* L = StateOf(mTable);
    if (!L)
        return false;
    // The limit is reported as a script error, so it must be reached under the protected call that
    // Find makes.
    if (depth > kMaxParentDepth)
        luaL_error(L, "window style: 'parent' tables nest deeper than %d", kMaxParentDepth);
    // Room for the key, the value found and a parent table pushed above it.
    luaL_checkstack(L, 3, "window style");
    // 1. The table on top, or the globals when the top is no table.
    lua_pushstring(L, key);
    if (lua_istable(L, -2))
        lua_gettable(L, -2);
    else
        lua_gettable(L, LUA_GLOBALSINDEX);
    // 2.
    if (!lua_isnil(L, -1))
        return true;
    // 3.
    lua_pop(L, 1);
    // Only the window table's miss turns to the default style; every deeper miss follows the
    // searched table's own 'parent'.
    if (topLevel) {
        lua_getglobal(L, "gCurrentDefaultStyle");
    } else if (lua_istable(L, -1)) {
        lua_pushstring(L, "parent");
        lua_gettable(L, -2);
    } else {
        lua_pushnil(L);
    }
    // 4.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // 5.
    if (FindField(key, false, depth + 1)) {
        // The found value sits above the parent table this level pushed; removing that parent
        // leaves the value directly above the table the caller passed in.
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    return false;
}

bool TWindowStyle::Find(const char* key) const {
    lua_State* L = StateOf(mTable);
    if (!L)
        return false;
    mTable->Push(L);
    // The tables are the script's: their __index may run, fail or loop.
    bool found = false;
    const TWindowStyle* self = this;
    // found is set only when FindField returns normally, so an error raised inside it leaves found
    // false and the reader falls back.
    if (!LuaProtectedOrLog(L, 1, 1, [self, key, &found](lua_State*) {
            found = self->FindField(key, true, 0);
            return found ? 1 : 0;
        }))
        return false;
    if (!found)
        lua_pop(L, 1);
    return found;
}

double TWindowStyle::GetNumber(const char* key, double defaultValue) const {
    lua_State* L = StateOf(mTable);
    StackGuard guard(L);
    // lua_tonumber gives 0 for a found value that is neither a number nor a numeric string, so
    // such a key reads 0, not the default.
    return Find(key) ? lua_tonumber(L, -1) : defaultValue;
}

int32_t TWindowStyle::GetInt(const char* key, int32_t defaultValue) const {
    double value = GetNumber(key, defaultValue);
    // NaN, infinities and values outside the int32_t range fall back to the default; the rest
    // truncate toward zero, so 2.9 reads 2 and -2.9 reads -2.
    if (!std::isfinite(value) || value >= 2147483648.0 || value < -2147483648.0)
        return defaultValue;
    return static_cast<int32_t>(value);
}

TString TWindowStyle::GetString(const char* key, const TString& defaultValue) const {
    lua_State* L = StateOf(mTable);
    StackGuard guard(L);
    if (!Find(key))
        return defaultValue;
    // A number is written as the engine writes it, without making a string
    // on the script's state (the game may read a style outside any call).
    if (lua_type(L, -1) == LUA_TNUMBER)
        return TString::Format(LUA_NUMBER_FMT, lua_tonumber(L, -1));
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // A found boolean or table makes lua_tolstring return null and reads as an empty string, not
    // the default.
    return text ? TString(text, length) : TString();
}

TColor TWindowStyle::GetColor(const char* key, const TColor& defaultValue) const {
    lua_State* L = StateOf(mTable);
    StackGuard guard(L);
    if (!Find(key))
        return defaultValue;
    float channels[4] = {0, 0, 0, 0};
    // A found value that is not a table gives a colour with all four channels 0; lua_rawgeti skips
    // the colour table's metamethods.
    if (lua_istable(L, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, -1, i + 1);
            channels[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    return TColor(channels[0], channels[1], channels[2], channels[3]);
}

bool TWindowStyle::GetBool(const char* key, bool defaultValue) const {
    lua_State* L = StateOf(mTable);
    StackGuard guard(L);
    if (!Find(key))
        return defaultValue;
    return PopBool(L);
}

TLuaTable* TWindowStyle::GetTable(const char* key) const {
    lua_State* L = StateOf(mTable);
    StackGuard guard(L);
    // The wrapper is made before the guard's destructor trims the stack, while the found value is
    // still on top.
    return Find(key) ? new TLuaTable(L) : nullptr;
}

TLuaFunction* TWindowStyle::GetFunction(const char* key) const {
    lua_State* L = StateOf(mTable);
    StackGuard guard(L);
    return Find(key) ? new TLuaFunction(L) : nullptr;
}
