#include "framework/script/message/TLuaMessage.h"

#include "framework/script/engine/LuaState.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const char kMetatableKey[] = "nbMessageMetatable";

// The object's block: the message it owns and the native memory charged to
// the state for it (the message and its name), given back when it goes.
struct MessageBox {
    TMessage* message;
    size_t charge;
};

// What a message keeps outside the state: the object, its name's record
// and the name itself.
size_t NativeBytes(const TMessage& message) {
    constexpr size_t kRecordBytes = 32;
    return sizeof(TMessage) + kRecordBytes + static_cast<size_t>(message.GetName().Length());
}

MessageBox* MessageSlot(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kMetatableKey);
    bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<MessageBox*>(lua_touserdata(L, index)) : nullptr;
}

// __index(object, key): "type" and "name"; nil for anything else.
int MessageIndex(lua_State* L) {
    TMessage* message = ToMessage(L, 1);
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (message && key && std::strcmp(key, "type") == 0) {
        lua_pushnumber(L, message->GetType());
    } else if (message && key && std::strcmp(key, "name") == 0) {
        lua_pushlstring(L, message->GetName().CStr(), message->GetName().Length());
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// __gc: the object owned its message.
int MessageCollect(lua_State* L) {
    MessageBox* box = MessageSlot(L, 1);
    if (box) {
        delete box->message;
        box->message = nullptr;
        LuaReleaseNative(L, box->charge);
        box->charge = 0;
    }
    return 0;
}

} // namespace

void LuaOpenMessages(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kMetatableKey);
    bool present = lua_istable(L, -1);
    lua_pop(L, 1);
    if (present) {
        return;
    }
    lua_newtable(L);
    lua_pushcfunction(L, MessageCollect);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, MessageIndex);
    lua_setfield(L, -2, "__index");
    // A script that reached the table could swap in a finalizer of its own.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setfield(L, LUA_REGISTRYINDEX, kMetatableKey);
}

bool PushMessageObject(lua_State* L, TMessage* message) {
    // The game calls this outside any script too: the object is made in a
    // protected call, as a script at its memory budget leaves no room for
    // it. The object owns the message once its metatable is set, and the
    // message's memory counts against the script's budget from then on.
    bool owned = false;
    const bool made = LuaProtectedOrLog(L, 0, 1, [message, &owned](lua_State* S) {
        LuaOpenMessages(S);
        auto* box = static_cast<MessageBox*>(lua_newuserdata(S, sizeof(MessageBox)));
        box->message = nullptr;
        box->charge = 0;
        lua_getfield(S, LUA_REGISTRYINDEX, kMetatableKey);
        lua_setmetatable(S, -2);
        const size_t charge = NativeBytes(*message);
        if (!LuaChargeNative(S, charge, "a message object"))
            return luaL_error(S, "not enough memory for a message (%d bytes)",
                              static_cast<int>(std::min<size_t>(charge, INT32_MAX)));
        box->message = message;
        box->charge = charge;
        owned = true;
        return 1;
    });
    if (!made) {
        if (!owned) {
            delete message;
        }
        lua_pushnil(L);
    }
    return made;
}

TMessage* ToMessage(lua_State* L, int index) {
    MessageBox* box = MessageSlot(L, index);
    return box ? box->message : nullptr;
}

TMessage* TLuaMessage::GetMessage() const {
    Push();
    return mState ? ToMessage(mState, -1) : nullptr;
}

const void* TLuaMessageWrapper::ClassId() {
    static const char id = 0;
    return &id;
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state)
    : TMessage(kGeneric, TString()), mObject(state) {
    TMessage* held = GetHeldMessage();
    if (held) {
        mType = held->GetType();
        mName = held->GetName();
        mTarget = held->GetTarget();
    }
}

TMessage* TLuaMessageWrapper::GetHeldMessage() const {
    lua_State* L = mObject.GetState();
    if (!L) {
        return nullptr;
    }
    TMessage* message = mObject.GetMessage();
    lua_pop(L, 1);
    return message;
}
