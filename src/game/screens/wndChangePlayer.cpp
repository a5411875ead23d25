/*
 * Lets the player pick among the saved players through a script-built list of numbered slots, each
 * a button "btnUserN" and a label "lblUserN" with N counted from 1. The constructor binds the gfn_
 * functions the script calls and clamps the script's player maximum into mMaximum. PostInit caches
 * the slots, starts the tick, and hands the player names to the script's UpdatePlayerChoices. Each
 * tick, OnAnimate recolours the labels from the button states and the script's gv_Current_Player,
 * and it untoggles every slot but that one. The selection getters search the buttons by name again
 * rather than using the cache, and they return zero-based player indices.
 */
#include "game/screens/wndChangePlayer.h"

#include "framework/core/log/TLog.h"
#include "framework/core/math/ClampedInt.h"
#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TText.h"
#include "game/screens/PlayerRecord.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include <lua.h>

#include <cstdio>
#include <new>
#include <vector>

const TColor wndChangePlayer::kOrange(1.0f, 0.729f, 0.302f, 1.0f);
const TColor wndChangePlayer::kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const TColor wndChangePlayer::kDarkPurple(0.25f, 0.01f, 0.23f, 1.0f);

namespace {

constexpr uint32_t kTickMs = 50;
constexpr int32_t kSearchDepth = 2;

TScript* WindowScript() {
    TWindowManager* manager = TWindowManager::Instance();
    return manager ? manager->GetScript() : nullptr;
}

double GlobalNumber(const char* name) {
    TScript* script = WindowScript();
    return script ? script->GetGlobalNumber(name) : 0;
}

int32_t GlobalInt(const char* name) {
    // A missing script reads as 0, and values outside the int32 range are clamped to its ends.
    return ClampedInt(GlobalNumber(name), INT32_MIN, INT32_MAX);
}

// Each player's slot is a button and a label that a script made: no list
// holds more slots than the windows scripts may make.
constexpr int32_t kMostSlots = static_cast<int32_t>(TWindowScript::kMaxScriptWindows);

// Formats the child's name, for example "btnUser%d" with 3 gives "btnUser3". It then searches two
// levels deep and returns the child only if it is of kind T, and null otherwise.
template <typename T> T* Numbered(const TWindow& parent, const char* pattern, int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, number);
    TWindow* child = parent.FindChild(TString(name), kSearchDepth);
    return child && child->IsKindOf(T::GetClassId()) ? static_cast<T*>(child) : nullptr;
}

} // namespace

TWindow* wndChangePlayer::Create() {
    return new (std::nothrow) wndChangePlayer();
}

wndChangePlayer::wndChangePlayer() {
    if (TScript* script = WindowScript()) {
        BindScriptFunction(*script, "gfn_setPlayerChoices", this,
                           &wndChangePlayer::SetPlayerChoices);
        BindScriptFunction(*script, "gfn_getCurrentSelectedUser", this,
                           &wndChangePlayer::GetSelectedUser);
        BindScriptFunction(*script, "gfn_getSelectedPlayerName", this,
                           &wndChangePlayer::GetSelectedPlayerName);
        BindScriptFunction(*script, "gfn_getSelectedPlayerAvatar", this,
                           &wndChangePlayer::GetSelectedPlayerAvatar);
        BindScriptFunction(*script, "gfn_updateSelectedPlayerName", this,
                           &wndChangePlayer::UpdateSelectedPlayerName);
    }
    const double maximum = GlobalNumber("gMaximumNumberOfPlayers");
    mMaximum = ClampedInt(maximum, 0, kMostSlots);
    // Any value that the clamp changed is logged. For example, 4 (if within kMostSlots) stays 4
    // silently, while -2 becomes 0 and is logged.
    if (maximum != mMaximum)
        LogPrintf("The player list: gMaximumNumberOfPlayers is %g, not a count from 0 to %d; "
                  "the list has %d slots",
                  maximum, kMostSlots, mMaximum);
}

void wndChangePlayer::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    // Slot 0 is an empty placeholder, so a vector index equals the slot number N; a slot not found
    // is also kept as null.
    mButtons.assign(1, nullptr);
    mLabels.assign(1, nullptr);
    for (int32_t i = 1; i <= mMaximum; ++i) {
        mButtons.push_back(Numbered<TButton>(*this, "btnUser%d", i));
        mLabels.push_back(Numbered<TText>(*this, "lblUser%d", i));
    }
    ScheduleAnimation(kTickMs, true, true, false);
    SetPlayerChoices();
}

void wndChangePlayer::SetPlayerChoices() {
    TScript* script = WindowScript();
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L || !gGameSettings)
        return;
    const int count = gGameSettings->GetUserCount();
    // A stored current player past the players is none.
    int current = gGameSettings->GetCurrentUserIndex();
    if (current >= count)
        current = -1;
    // Every exit below puts the Lua stack back to this height.
    const int top = lua_gettop(L);
    LuaGetGlobalProtected(L, "UpdatePlayerChoices");
    if (!lua_isfunction(L, -1)) {
        LogPrintf("wndChangePlayer: the script has no function UpdatePlayerChoices");
        lua_settop(L, top);
        return;
    }
    // The names go as a table of texts, never pasted into a statement. It
    // is made in a protected call: the script may have used up its memory.
    std::vector<TString> names;
    // The script is told the full player count, but it receives at most mMaximum names, one per
    // slot.
    for (int i = 0; i < count && i < mMaximum; ++i)
        names.push_back(gGameSettings->GetUserName(i));
    // The current index, the count and a one-based table of names are pushed inside a protected
    // call. If it fails, the stack is restored and UpdatePlayerChoices is not run.
    if (!LuaProtectedOrLog(L, 0, 3, [current, count, &names](lua_State* S) {
            lua_pushnumber(S, current);
            lua_pushnumber(S, count);
            lua_createtable(S, static_cast<int>(names.size()), 0);
            for (size_t i = 0; i < names.size(); ++i) {
                lua_pushlstring(S, names[i].CStr(), static_cast<size_t>(names[i].Length()));
                lua_rawseti(S, -2, static_cast<int>(i) + 1);
            }
            return 3;
        })) {
        lua_settop(L, top);
        return;
    }
    // Calls UpdatePlayerChoices with those three values, expecting one result. A failure is only
    // logged.
    if (script->RunFunction(3, 1) != 0)
        LogPrintf("wndChangePlayer: UpdatePlayerChoices failed");
    if (lua_State* now = script->GetState())
        lua_settop(now, top);
}

TButton* wndChangePlayer::FindButton(int32_t number) const {
    return Numbered<TButton>(*this, "btnUser%d", number);
}

// The first toggled button decides the answer. For example, a toggled btnUser3 returns 2, and no
// toggled button returns 0, which is the same as the first player.
int32_t wndChangePlayer::GetSelectedUser() {
    // As many buttons as the list can hold.
    for (int32_t i = 1; i <= mMaximum; ++i) {
        TButton* button = FindButton(i);
        if (button && button->GetToggleState())
            return i - 1;
    }
    return 0;
}

TString wndChangePlayer::GetSelectedPlayerName() {
    // Without game settings, the name is empty.
    return gGameSettings ? gGameSettings->GetUserName(GetSelectedUser()) : TString();
}

TString wndChangePlayer::GetSelectedPlayerAvatar() {
    return GetUserAvatarName(GetSelectedUser());
}

void wndChangePlayer::UpdateSelectedPlayerName(int32_t index) {
    SetCurrentUser(index);
}

bool wndChangePlayer::OnAnimate() {
    // The script's highlighted slot, counted from 1 like the slots.
    mHighlighted = GlobalInt("gv_Current_Player");
    // The size check keeps a tick before PostInit, when the vectors are empty, from touching
    // anything.
    for (int32_t i = 1; i <= mMaximum && i < static_cast<int32_t>(mButtons.size()); ++i) {
        TButton* button = mButtons[static_cast<size_t>(i)];
        TText* label = mLabels[static_cast<size_t>(i)];
        if (!button || !label)
            continue;
        const int32_t state = button->GetState();
        // The highlighted slot turns orange and shows layer 1 while pressed, and is white
        // otherwise. Every other slot is white on rollover, orange when pressed and dark purple at
        // rest, and is untoggled, so only the highlighted slot can stay toggled for
        // GetSelectedUser.
        if (i == mHighlighted) {
            if (state == TButton::kPressed) {
                label->SetColor(kOrange);
                button->SelectLayer(1);
            } else {
                label->SetColor(kWhite);
            }
        } else {
            label->SetColor(state == TButton::kRollover  ? kWhite
                            : state == TButton::kPressed ? kOrange
                                                         : kDarkPurple);
            button->SetToggleState(false);
        }
    }
    return true;
}
