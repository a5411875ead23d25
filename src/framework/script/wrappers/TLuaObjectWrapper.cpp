/*
 * Anchors script values in the registry of a script's main state, keyed by each wrapper's own
 * address, and reads them back for native code. The constructor takes the top of a stack, moves it
 * to the main state and stores it inside a protected call, so a failed store only leaves mAnchored
 * false; the destructor clears the same slot. Function, table and thread wrappers all build on
 * Push, and the free helpers turn popped or indexed values into bools and text without allocating
 * on the state.
 */
#include "framework/script/wrappers/TLuaObjectWrapper.h"

#include "framework/core/log/TLog.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/engine/LuaWideString.h"
#include "framework/script/host/TScript.h"

#include <lauxlib.h>
#include <lua.h>

#include <string>

namespace {

// Registry key under which the host records a script's main state.
const char kMainStateKey[] = "nbMainState";

} // namespace

lua_State* LuaMainState(lua_State* state) {
    if (!state) {
        return nullptr;
    }
    // A thread shares the registry with its main state, so this lookup works from either;
    // lua_tothread gives null when the key holds no thread, and then the state itself is answered.
    lua_getfield(state, LUA_REGISTRYINDEX, kMainStateKey);
    lua_State* main = lua_tothread(state, -1);
    lua_pop(state, 1);
    return main ? main : state;
}

void LuaSetMainState(lua_State* state) {
    // Pushes the running thread of the state given; called on a main state, that is the main state
    // itself.
    lua_pushthread(state);
    lua_setfield(state, LUA_REGISTRYINDEX, kMainStateKey);
}

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(LuaMainState(state)) {
    if (!mState) {
        return;
    }
    if (lua_gettop(state) == 0) {
        // Nothing was pushed: the wrapper holds nil rather than whatever
        // lies below the caller's frame.
        lua_pushnil(state);
    }
    // The value moves to the main state, so a thread's stack is never kept.
    if (state != mState) {
        lua_xmove(state, mState, 1);
    }
    // The store may grow the registry, which a script at its memory budget
    // has left no room for.
    TLuaObjectWrapper* self = this;
    // The protected function gets the moved value as its one argument, pushes the key and slides
    // it under the value, so rawset stores registry[this] = value.
    mAnchored = LuaProtectedOrLog(mState, 1, 0, [self](lua_State* S) {
        lua_pushlightuserdata(S, self);
        lua_insert(S, -2);
        lua_rawset(S, LUA_REGISTRYINDEX);
        return 0;
    });
    // Enrolling lets the state call OnStateClosing, which nulls mState; Withdraw in the destructor
    // and in Detach undoes it.
    EnrolWith(mState);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
    // A wrapper whose state has closed has a null mState and leaves the registry alone.
    Withdraw();
    if (!mState || !mAnchored) {
        return;
    }
    // The entry is there: clearing it needs no memory.
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push(lua_State* onto) const {
    if (!onto) {
        onto = mState;
    }
    if (!onto) {
        return;
    }
    if (!mState) {
        lua_pushnil(onto);
        return;
    }
    // An unanchored or cleared slot reads back as nil; the lookup uses the registry of onto.
    lua_pushlightuserdata(onto, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(onto, LUA_REGISTRYINDEX);
}

int TLuaFunction::Call() const {
    if (!mState) {
        return kLua50ErrRun;
    }
    // base is where the function lands; inserting the handler there moves the function to base +
    // 1, and settop(base - 1) drops handler and result together.
    int base = lua_gettop(mState) + 1;
    Push();
    if (!lua_isfunction(mState, -1)) {
        lua_pop(mState, 1);
        return kLua50ErrRun;
    }
    LuaGetGlobalProtected(mState, "_ALERT");
    lua_insert(mState, base);
    int status = LuaPCall(mState, 0, 1, base);
    lua_settop(mState, base - 1);
    return LuaStatusTo50(status);
}

bool TLuaTable::PushField(const char* key) const {
    if (!mState || !key) {
        return false;
    }
    Push();
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    // The table is the script's: its __index may run (and fail).
    if (!LuaProtectedOrLog(mState, 1, 1, [key](lua_State* S) {
            lua_getfield(S, 1, key);
            return 1;
        })) {
        return false;
    }
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushIndex(double index) const {
    if (!mState) {
        return false;
    }
    Push();
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    // Numeric keys go through lua_gettable, so __index runs here as well; an index of 1.5 reads
    // the key 1.5, not element 1.
    if (!LuaProtectedOrLog(mState, 1, 1, [index](lua_State* S) {
            lua_pushnumber(S, index);
            lua_gettable(S, 1);
            return 1;
        })) {
        return false;
    }
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    return true;
}

double TLuaTable::GetNumber(const char* key, double defaultValue) const {
    if (!PushField(key)) {
        return defaultValue;
    }
    // A present but non-numeric field gives 0, not the default: only nil falls back.
    double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

double TLuaTable::GetNumberAtIndex(double index, double defaultValue) const {
    if (!PushIndex(index)) {
        return defaultValue;
    }
    double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TString TLuaTable::GetStringAtIndex(double index, const TString& defaultValue) const {
    if (!PushIndex(index)) {
        return defaultValue;
    }
    TString value = LuaValueText(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TLuaTable* TLuaTable::GetTableAtIndex(double index) const {
    if (!PushIndex(index)) {
        return nullptr;
    }
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return nullptr;
    }
    // The new wrapper takes the sub-table from the top of the stack, so the stack ends as it
    // began.
    return new TLuaTable(mState);
}

TColor TLuaTable::GetColorAtIndex(double index, const TColor& defaultColor) const {
    TLuaTable* table = GetTableAtIndex(index);
    if (!table) {
        return defaultColor;
    }
    // Example: {1, 0.5} with default (0, 0, 0, 1) gives (1, 0.5, 0, 1), each missing element
    // taking the default's channel.
    TColor color(static_cast<float>(table->GetNumberAtIndex(1, defaultColor.r)),
                 static_cast<float>(table->GetNumberAtIndex(2, defaultColor.g)),
                 static_cast<float>(table->GetNumberAtIndex(3, defaultColor.b)),
                 static_cast<float>(table->GetNumberAtIndex(4, defaultColor.a)));
    // Deleting the sub-table wrapper clears its registry slot.
    delete table;
    return color;
}

TLuaThread::TLuaThread(lua_State* state) {
    lua_State* main = LuaMainState(state);
    lua_State* made = nullptr;
    // lua_newthread pushes the thread, kept as the protected call's one result; on failure a nil
    // takes its place so the anchor always has a value to pop.
    if (!LuaProtectedOrLog(main, 0, 1, [&made](lua_State* S) {
            made = lua_newthread(S);
            return 1;
        })) {
        lua_pushnil(main);
        made = nullptr;
    }
    mAnchor = new TLuaObjectWrapper(main);
    // A thread whose anchor failed has nothing keeping it, so its state is not handed out.
    mThreadState = mAnchor->IsAnchored() ? made : nullptr;
}

TLuaThread::~TLuaThread() {
    delete mAnchor;
}

void QueueForRelease(TLuaObjectWrapper* wrapper) {
    if (!wrapper) {
        return;
    }
    TScript* script = TScript::FromState(wrapper->GetState());
    if (script) {
        script->QueueRelease(wrapper);
    } else {
        delete wrapper;
    }
}

bool PopBool(lua_State* state) {
    bool value = false;
    switch (LuaType(state, -1)) {
    case LUA_TNONE:
        // An empty stack: nothing to take.
        return false;
    case LUA_TNIL:
        break;
    case LUA_TBOOLEAN:
        value = lua_toboolean(state, -1) != 0;
        break;
    case LUA_TNUMBER:
        value = lua_tonumber(state, -1) != 0.0;
        break;
    case LUA_TSTRING:
        LogPrintf("PopBool used on lua string %s", lua_tostring(state, -1));
        break;
    default:
        LogPrintf("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                  LuaType(state, -1));
        break;
    }
    // Every case but an empty stack pops exactly one value.
    lua_pop(state, 1);
    return value;
}

TString LuaValueText(lua_State* state, int index) {
    if (!LuaIsString(state, index)) {
        return TString();
    }
    // Read without making anything on the state: the game reads error
    // values of dead coroutines and states at their memory budget too.
    if (lua_type(state, index) == LUA_TNUMBER) {
        // LUA_NUMBER_FMT is the format lua_tostring uses, so the text matches what a script would
        // print.
        return TString::Format(LUA_NUMBER_FMT, lua_tonumber(state, index));
    }
    if (LuaIsWString(state, index)) {
        size_t units = 0;
        const char16_t* wide = LuaToWString(state, index, &units);
        std::string bytes(units, '\0');
        for (size_t i = 0; i < units && wide; ++i) {
            // Each code unit keeps only its low byte: 0x00E9 gives the byte 0xE9, and a unit above
            // 0xFF loses its high byte.
            bytes[i] = static_cast<char>(wide[i] & 0xFF);
        }
        return TString(bytes.data(), bytes.size());
    }
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return text ? TString(text, length) : TString();
}
