// The functions that the window script gives screen scripts: building
// windows, reading and changing them by name, modal windows, messages and
// the modal loop's wait, movies. Each is a member of TWindowScript bound
// as a script global.

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/tasks/FrameworkTime.h"
#include "framework/core/xml/TStringTable.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/message/TLuaMessage.h"
#include "framework/script/message/TMessage.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/movie/TMoviePlayer.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TLayeredWindow.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindowStyle.h"

#include <lauxlib.h>
#include <lua.h>

#include <cctype>

namespace {

// Reads the argument as text together with its byte length, so zero bytes inside a string are
// kept. A number argument is converted by lua_tolstring into a string in place on the stack. A
// nil, table or other non-string value gives an empty TString.
TString ArgumentText(lua_State* state, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return text ? TString(text, length) : TString();
}

// Elements 1 to 4 of the table at the index; a missing element reads 0.
void ReadFour(lua_State* state, int index, double (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
        values[i] = 0;
        // When the index holds no table, every element keeps the 0 set above, so a nil colour
        // reads as (0, 0, 0, 0).
        if (!lua_istable(state, index))
            continue;
        // rawgeti does not consult metamethods. lua_tonumber gives 0 for a non-numeric element, so
        // {10, "x"} reads as 10, 0, 0, 0. The pop keeps the stack level across all four passes.
        lua_rawgeti(state, index, i + 1);
        values[i] = lua_tonumber(state, -1);
        lua_pop(state, 1);
    }
}

TWindowManager* Manager() {
    return TWindowManager::Instance();
}

// The text window that SetLabel changes for a window: a text window
// itself, a button's "label"; null for any other.
TText* LabelOf(TWindow* window) {
    // A button is replaced by its child found under the name "label". If that child is missing or
    // is not a TText, the result is null and SetLabel does nothing.
    if (window && window->IsKindOf(TButton::GetClassId()))
        window = window->FindChild(TString("label"), true);
    return window && window->IsKindOf(TText::GetClassId()) ? static_cast<TText*>(window) : nullptr;
}

} // namespace

// Binds each member to a global on the main state, with this object as the receiver. Some script
// names differ from their members: PopWindow calls ScriptPopWindow, PushModal calls
// PushModalFromScript, and _GetString calls GetString. The C++ PushModal taking a file name is
// reached only through its wrapper. A script calling one of these globals before this runs finds
// nil.
void TWindowScript::RegisterFunctions() {
    lua_State* main = GetMainState();
    BindScriptFunction(main, "PostCreate", this, &TWindowScript::PostCreate);
    BindScriptFunction(main, "GetLabel", this, &TWindowScript::GetLabel);
    BindScriptFunction(main, "_RegisterHotkey", this, &TWindowScript::RegisterHotkey);
    BindScriptFunction(main, "SetLabel", this, &TWindowScript::SetLabel);
    BindScriptFunction(main, "TagHotKey", this, &TWindowScript::TagHotKey);
    BindScriptFunction(main, "_SetBitmap", this, &TWindowScript::SetBitmap);
    BindScriptFunction(main, "SetPosition", this, &TWindowScript::SetPosition);
    BindScriptFunction(main, "SetCommand", this, &TWindowScript::SetCommand);
    BindScriptFunction(main, "StripKeyFromLabel", this, &TWindowScript::StripKeyFromLabel);
    BindScriptFunction(main, "SetWindowName", this, &TWindowScript::SetWindowName);
    BindScriptFunction(main, "FillRect", this, &TWindowScript::FillRect);
    BindScriptFunction(main, "GetTimer", this, &TWindowScript::GetTimer);
    BindScriptFunction(main, "GetConfig", this, &TWindowScript::GetConfig);
    BindScriptFunction(main, "IsEnabled", this, &TWindowScript::IsEnabled);
    BindScriptFunction(main, "DoSelectLayer", this, &TWindowScript::DoSelectLayer);
    BindScriptFunction(main, "EnableWindow", this, &TWindowScript::EnableWindow);
    BindScriptFunction(main, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
    BindScriptFunction(main, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
    BindScriptFunction(main, "PopWindow", this, &TWindowScript::ScriptPopWindow);
    BindScriptFunction(main, "RealSetFocus", this, &TWindowScript::RealSetFocus);
    BindScriptFunction(main, "StringToClipboard", this, &TWindowScript::StringToClipboard);
    BindScriptFunction(main, "UpdateWindow", this, &TWindowScript::UpdateWindow);
    BindScriptFunction(main, "PushModal", this, &TWindowScript::PushModalFromScript);
    BindScriptFunction(main, "ClearModalChildren", this, &TWindowScript::ClearModalChildren);
    BindScriptFunction(main, "GetWindowDepth", this, &TWindowScript::GetWindowDepth);
    BindScriptFunction(main, "DoPopModal", this, &TWindowScript::DoPopModal);
    BindScriptFunction(main, "HandleGetMessage", this, &TWindowScript::HandleGetMessage);
    BindScriptFunction(main, "GenericCreate", this, &TWindowScript::GenericCreate);
    BindScriptFunction(main, "CreateNamedMessage", this, &TWindowScript::CreateNamedMessage);
    BindScriptFunction(main, "CreateCloseMessage", this, &TWindowScript::CreateCloseMessage);
    BindScriptFunction(main, "PostMessage", this, &TWindowScript::PostMessage);
    BindScriptFunction(main, "PostMessageToParent", this, &TWindowScript::PostMessageToParent);
    BindScriptFunction(main, "_GetString", this, &TWindowScript::GetString);
    BindScriptFunction(main, "StartMovie", this, &TWindowScript::StartMovie);
    BindScriptFunction(main, "IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
    BindScriptFunction(main, "StopMovie", this, &TWindowScript::StopMovie);
    BindScriptFunction(main, "ImageLoaded", this, &TWindowScript::ImageLoaded);
    BindScriptFunction(main, "DestroyWindow", this, &TWindowScript::DestroyWindow);
    BindScriptFunction(main, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
}

// Searches among the children of the top modal screen, so every name-based function that uses this
// acts only on the top-most screen. It gives null when there is no manager, no modal screen or no
// match.
TWindow* TWindowScript::FindInTopModal(const TString& name) const {
    TWindowManager* manager = Manager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->FindChild(name, true) : nullptr;
}

// Runs the same search rooted at the current window instead. RealSetFocus and DestroyWindow use
// it, so they reach windows outside the top modal.
TWindow* TWindowScript::FindBelowCurrent(const TString& name) const {
    TWindow* current = GetCurrentWindow();
    return current ? current->FindChild(name, true) : nullptr;
}

// The braces end the life of style before luaL_error runs, because the error leaves the function
// by a non-local jump that would skip its destructor. The table copy is pushed so that the
// TLuaTable is made from the value on top. It is queued for release only after PostInit has read
// it.
int TWindowScript::PostCreate(lua_State* state) {
    TWindow* current = GetCurrentWindow();
    if (!current || !lua_istable(state, 1))
        return 0;
    lua_pushvalue(state, 1);
    bool charged = false;
    {
        auto* table = new TLuaTable(state);
        TWindowStyle style(table);
        current->PostInit(style);
        QueueRelease(table);
        charged = ChargeWindowTexts(current);
    }
    if (!charged)
        return luaL_error(state, "PostCreate: not enough memory for the window's texts");
    return 0;
}

// Returns an empty string when no modal screen is open. Otherwise a miss returns a marker built
// from the name, e.g. "ok" gives "ok_is_not_found". A window of another kind gives
// "ok_is_not_a_TText_window_or_TButton".
TString TWindowScript::GetLabel(const TString& name) {
    TWindowManager* manager = Manager();
    if (!manager || !manager->GetTopModal())
        return TString();
    TWindow* window = FindInTopModal(name);
    if (!window)
        return name + TString("_is_not_found");
    if (window->IsKindOf(TText::GetClassId()))
        return static_cast<TText*>(window)->GetText();
    if (window->IsKindOf(TButton::GetClassId()))
        return static_cast<TButton*>(window)->GetLabel();
    return name + TString("_is_not_a_TText_window_or_TButton");
}

// Acts only when the top screen is a TModalWindow and the key text is not empty; anything else
// returns silently. The Lua error is raised outside the block, after the old binding has been
// restored.
int TWindowScript::RegisterHotkey(lua_State* state) {
    TWindowManager* manager = Manager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    bool charged = true;
    if (top && top->IsKindOf(TModalWindow::GetClassId()) && !ArgumentText(state, 1).IsEmpty()) {
        auto* modal = static_cast<TModalWindow*>(top);
        const TString key = ArgumentText(state, 1);
        const auto& keys = modal->GetHotkeys();
        // The hotkey map is keyed by the parsed form of the key, so the lookup parses it the same
        // way. A key that had no binding gets previous empty, and on failure it is re-registered
        // with an empty button name.
        const auto old = keys.find(TModalWindow::ParseHotkey(key));
        const TString previous = old == keys.end() ? TString() : old->second;
        modal->RegisterHotkey(key, ArgumentText(state, 2));
        charged = ChargeWindowTexts(modal);
        if (!charged)
            modal->RegisterHotkey(key, previous);
    }
    if (!charged)
        return luaL_error(state, "_RegisterHotkey: not enough memory for the key's button name");
    return 0;
}

int TWindowScript::SetLabel(lua_State* state) {
    bool charged = true;
    if (TText* label = LabelOf(FindInTopModal(ArgumentText(state, 1)))) {
        // Asked before the text is laid out (or even copied): the layout of
        // a long text costs many times its bytes, and takes its time, before
        // it can be charged.
        size_t length = 0;
        // Only the length is taken here; nothing is copied yet.
        lua_tolstring(state, 2, &length);
        const size_t reserve = TTextLayout::MostHeldBytes(length, 0);
        // When the reservation fails, the label keeps its text and the call ends in a Lua error. A
        // name that matches no text window leaves charged true and does nothing.
        charged = ReserveForLayout(reserve);
        if (charged) {
            const TString text = ArgumentText(state, 2);
            const TString previous = label->GetText();
            label->SetText(text);
            // The reservation is given back before the window's real texts are charged, so the two
            // are never held at the same time. If the charge fails, the old text is put back.
            ReleaseLayoutReserve(reserve);
            charged = ChargeWindowTexts(label);
            if (!charged)
                label->SetText(previous);
        }
    }
    if (!charged)
        return luaL_error(state, "SetLabel: not enough memory for the text");
    return 0;
}

// Takes the last byte of hotKey and underlines the first byte of the label that matches it
// case-insensitively. For example, "@s" with "Save" gives "<u>S</u>ave", and "@t" with "Options"
// gives "Op<u>t</u>ions". Without a match the label is returned unchanged. The unsigned char casts
// keep std::tolower defined for bytes above 127.
TString TWindowScript::TagHotKey(const TString& hotKey, const TString& label, const TString&) {
    if (hotKey.IsEmpty())
        return label;
    const auto key = static_cast<unsigned char>(hotKey.CStr()[hotKey.Length() - 1]);
    const std::string_view text = label.View();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto letter = static_cast<unsigned char>(text[i]);
        if (std::tolower(letter) == std::tolower(key)) {
            return TString(text.substr(0, i)) + TString("<u>") + TString(text.substr(i, 1)) +
                   TString("</u>") + TString(text.substr(i + 1));
        }
    }
    return label;
}

// Only a TImage takes a bitmap; other windows are ignored. The script's scale is narrowed to
// float.
void TWindowScript::SetBitmap(const TString& name, const TString& image, double scale) {
    TWindow* window = FindInTopModal(name);
    if (!window || !window->IsKindOf(TImage::GetClassId()))
        return;
    static_cast<TImage*>(window)->SetBitmap(TTexture::Get(image), static_cast<float>(scale));
}

void TWindowScript::SetPosition(const TString& name, int32_t x, int32_t y) {
    if (TWindow* window = FindInTopModal(name)) {
        const TPoint point = window->PlacedPosition(x, y);
        window->SetPosition(point.x, point.y);
    }
}

// A button's action is replaced only when argument 2 is a function. The function is copied to the
// top of the stack to build the TLuaFunction. A non-button window or a non-function argument is
// ignored silently.
int TWindowScript::SetCommand(lua_State* state) {
    TWindow* window = FindInTopModal(ArgumentText(state, 1));
    if (!window || !window->IsKindOf(TButton::GetClassId()) || !lua_isfunction(state, 2))
        return 0;
    lua_pushvalue(state, 2);
    auto* function = new TLuaFunction(state);
    static_cast<TButton*>(window)->SetAction(new TButton::LuaAction(function));
    return 0;
}

// Returns two strings: the label with its first '&' removed, and the key as "@" plus the byte
// after it. "&Save" gives "Save" and "@S"; "Sa&ve" gives "Save" and "@v". A trailing "&" gives
// "Sa"-style text with an empty key. Any later '&' stays in the text.
int TWindowScript::StripKeyFromLabel(lua_State* state) {
    const TString label = ArgumentText(state, 1);
    const std::string_view text = label.View();
    const size_t amp = text.find('&');
    TString stripped = label;
    TString key;
    if (amp != std::string_view::npos) {
        stripped = TString(text.substr(0, amp)) + TString(text.substr(amp + 1));
        // A letter of more than one byte cannot be a key.
        if (amp + 1 < text.size() && (static_cast<unsigned char>(text[amp + 1]) & 0x80) == 0)
            key = TString("@") + TString(text.substr(amp + 1, 1));
    }
    // Two results are pushed, so room for two stack slots is ensured first.
    luaL_checkstack(state, 2, "StripKeyFromLabel");
    lua_pushlstring(state, stripped.CStr(), stripped.Length());
    lua_pushlstring(state, key.CStr(), key.Length());
    return 2;
}

// Renames the current window, then charges its texts. If the charge fails, the old name is
// restored before the error. With no current window the call does nothing.
int TWindowScript::SetWindowName(lua_State* state) {
    bool charged = true;
    if (TWindow* current = GetCurrentWindow()) {
        const TString previous = current->GetName();
        current->SetName(ArgumentText(state, 1));
        charged = ChargeWindowTexts(current);
        if (!charged)
            current->SetName(previous);
    }
    if (!charged)
        return luaL_error(state, "SetWindowName: not enough memory for the name");
    return 0;
}

// Each rectangle value is converted with LuaToInteger and each colour component is narrowed to
// float, in table order. The clip pushed matches the area and is popped right after, so the clip
// stack is left as it was. Without graphics nothing is drawn.
int TWindowScript::FillRect(lua_State* state) {
    if (!TGraphics::Exists())
        return 0;
    double rect[4];
    double colour[4];
    ReadFour(state, 1, rect);
    ReadFour(state, 2, colour);
    auto whole = [](double value) { return LuaToInteger<int32_t>(value); };
    const TRect area(whole(rect[0]), whole(rect[1]), whole(rect[2]), whole(rect[3]));
    TGraphics* graphics = TGraphics::Get();
    graphics->PushClipRect(area);
    graphics->FillRect(area, TColor(static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                                    static_cast<float>(colour[2]), static_cast<float>(colour[3])));
    graphics->PopClipRect();
    return 0;
}

double TWindowScript::GetTimer() {
    return GetFrameworkTime();
}

// Returns the setting's value, or absent when there is none.
TString TWindowScript::GetConfig(const TString& name, const TString& absent) {
    return GetSetting(name, absent);
}

// Reads a boolean setting by name; it touches no window.
bool TWindowScript::IsEnabled(const TString& name) {
    return GetSettingBool(name);
}

// The layer is reinterpreted as unsigned, so -1 becomes 4294967295. The call does nothing unless
// the current window is a TLayeredWindow.
void TWindowScript::DoSelectLayer(int32_t layer) {
    TWindow* current = GetCurrentWindow();
    if (current && current->IsKindOf(TLayeredWindow::GetClassId()))
        static_cast<TLayeredWindow*>(current)->SelectLayer(static_cast<uint32_t>(layer));
}

// Despite the name, this sets or clears the visibility flag. Hiding a button also sends it
// OnMouseExit, so its hover state does not linger. Manager() is used without a test because a
// window can only be found when a manager exists. A missing window returns false and triggers no
// redraw.
bool TWindowScript::EnableWindow(const TString& name, bool enable) {
    TWindow* window = FindInTopModal(name);
    if (!window)
        return false;
    if (enable) {
        window->SetFlags(window->GetFlags() | kWindowVisible);
    } else {
        window->SetFlags(window->GetFlags() & ~kWindowVisible);
        if (window->IsKindOf(TButton::GetClassId()))
            window->OnMouseExit();
    }
    Manager()->Invalidate();
    return true;
}

// A missing window or one that is not a button reads as off, and setting its state is ignored.
bool TWindowScript::GetButtonToggleState(const TString& name) {
    TWindow* window = FindInTopModal(name);
    return window && window->IsKindOf(TButton::GetClassId()) &&
           static_cast<TButton*>(window)->GetToggleState();
}

void TWindowScript::SetButtonToggleState(const TString& name, bool on) {
    TWindow* window = FindInTopModal(name);
    if (window && window->IsKindOf(TButton::GetClassId()))
        static_cast<TButton*>(window)->SetToggleState(on);
}

void TWindowScript::ScriptPopWindow() {
    PopWindow();
}

// The search is rooted at the current window, not the top modal screen. A null match is still
// passed on to the manager.
void TWindowScript::RealSetFocus(const TString& name) {
    TWindowManager* manager = Manager();
    if (!manager)
        return;
    // Without a match the focus goes, and nobody is told it arrived.
    manager->SetFocus(FindBelowCurrent(name));
}

// Returns false when there is no manager, no host, or the host refuses the text. lua_isstring also
// accepts a number, which is then stored as its text.
int TWindowScript::StringToClipboard(lua_State* state) {
    // Without a text the clipboard keeps what it holds.
    TWindowManager* manager = Manager();
    const bool stored = lua_isstring(state, 1) && manager && manager->GetHost() &&
                        manager->GetHost()->SetClipboardString(ArgumentText(state, 1));
    lua_pushboolean(state, stored ? 1 : 0);
    return 1;
}

void TWindowScript::UpdateWindow() {
    if (TWindowManager* manager = Manager())
        manager->Invalidate();
}

// When kMaxModalDepth screens are open, nothing is made: the attempt is logged and an empty id is
// returned. Otherwise a new modal named after fileName is pushed, and its id string is returned to
// the caller.
TString TWindowScript::PushModal(const TString& fileName) {
    TWindowManager* manager = Manager();
    if (!manager)
        return TString();
    if (manager->GetModalDepth() >= kMaxModalDepth) {
        LogPrintf("PushModal: more than %zu modal screens open; '%s' not opened", kMaxModalDepth,
                  fileName.CStr());
        return TString();
    }
    TWindow* modal = TModalWindow::Create();
    modal->SetName(fileName);
    manager->PushModal(modal);
    return modal->GetIdString();
}

// A missing manager is not an error here: PushModal then returns an empty id, and the script
// receives "".
int TWindowScript::PushModalFromScript(lua_State* state) {
    // Checked before anything is made: the error leaves this function.
    TWindowManager* manager = Manager();
    if (manager && manager->GetModalDepth() >= kMaxModalDepth) {
        LogPrintf("PushModal: more than %zu modal screens open; not opened", kMaxModalDepth);
        return luaL_error(state, "more than %d modal screens open",
                          static_cast<int>(kMaxModalDepth));
    }
    const TString id = PushModal(ArgumentText(state, 1));
    luaL_checkstack(state, 1, "PushModal");
    lua_pushlstring(state, id.CStr(), id.Length());
    return 1;
}

// Deletes a modal's tasks before its children, then leaves the top screen empty, sized 0 by 0 at
// the origin. Windows that are not TModalWindow only lose their children.
void TWindowScript::ClearModalChildren() {
    TWindowManager* manager = Manager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    if (!top)
        return;
    if (top->IsKindOf(TModalWindow::GetClassId()))
        static_cast<TModalWindow*>(top)->DeleteTasks();
    top->DeleteChildren();
    top->SetSize(0, 0);
    top->SetPosition(0, 0);
}

// Counts the top modal screen and each ancestor above it. For example, a modal under one root
// window gives 2, and no modal gives 0.
int32_t TWindowScript::GetWindowDepth() {
    TWindowManager* manager = Manager();
    int32_t depth = 0;
    for (TWindow* window = manager ? manager->GetTopModal() : nullptr; window;
         window = window->GetParent())
        ++depth;
    return depth;
}

void TWindowScript::DoPopModal(const TString& name) {
    if (TWindowManager* manager = Manager())
        manager->DoPopModal(name);
}

// lua_pushthread returns 1 for the main thread, so waiting is refused outside a coroutine. The
// pushed thread is popped on both paths. With exactly one argument, the wait is a delay of that
// many units; otherwise the script is suspended until resumed. gYieldResult is the single value
// yielded, and the yield must be returned from this C function.
int TWindowScript::HandleGetMessage(lua_State* state) {
    if (lua_pushthread(state)) {
        lua_pop(state, 1);
        return luaL_error(state, "HandleGetMessage: a screen waits for messages only inside the "
                                 "screen coroutine (a DoModal outside it cannot wait)");
    }
    lua_pop(state, 1);
    if (lua_gettop(state) == 1)
        Delay(static_cast<uint32_t>(LuaCheckedInt(state, 1)), true, true);
    else
        Suspend();
    mWaitState = kWaitingForMessage;
    luaL_checkstack(state, 1, "HandleGetMessage");
    lua_getglobal(state, "gYieldResult");
    return lua_yield(state, 1);
}

// A call made by game code gets kGameWindowRoom windows beyond kMaxScriptWindows; other callers
// stop at kMaxScriptWindows. Past the cap, false is returned and only the first refusal is logged,
// since mWindowCapLogged is never cleared here.
int TWindowScript::GenericCreate(lua_State* state) {
    if (!lua_istable(state, 1)) {
        LogPrintf("GenericCreate: the window's settings are not a table");
        lua_pushboolean(state, 0);
        return 1;
    }
    if (mScriptWindows.size() >= kMaxScriptWindows) {
        const bool game = LuaCalledByGame(state);
        if (!game || mScriptWindows.size() >= kMaxScriptWindows + kGameWindowRoom) {
            if (!mWindowCapLogged)
                LogPrintf("GenericCreate: %zu windows made by scripts stand already; no more are "
                          "made",
                          game ? kMaxScriptWindows + kGameWindowRoom : kMaxScriptWindows);
            mWindowCapLogged = true;
            lua_pushboolean(state, 0);
            return 1;
        }
    }
    // Checked before anything is made: the error leaves this function.
    int depth = 0;
    // Counts the current window and its ancestors. For example, a current window with two
    // ancestors gives 3, and 3 or more against a kMaxWindowDepth of 3 is refused.
    for (const TWindow* window = GetCurrentWindow(); window; window = window->GetParent())
        ++depth;
    if (depth >= kMaxWindowDepth) {
        LogPrintf("GenericCreate: windows nest deeper than %d; not made", kMaxWindowDepth);
        return luaL_error(state, "windows nest deeper than %d", kMaxWindowDepth);
    }
    // MakeScriptWindow returns -1 on a memory failure, 0 when nothing was made, and 1 when a
    // window was made.
    const int made = MakeScriptWindow(state);
    if (made < 0)
        return luaL_error(state, "GenericCreate: not enough memory for the window's texts");
    lua_pushboolean(state, made);
    return 1;
}

int TWindowScript::MakeScriptWindow(lua_State* state) {
    // Extra arguments are dropped, so index 1 and the top are known positions.
    lua_settop(state, 1);
    lua_pushvalue(state, 1);
    auto* table = new TLuaTable(state);
    TWindowStyle style(table);
    const TString typeName = style.GetString("typename", TString());
    // A text window lays its label out as it is made: asked for before.
    const size_t reserve = LabelLayoutReserve(style);
    QueueRelease(table);
    TWindowCreator creator = FindWindowType(typeName);
    bool made = false;
    // An unknown typename is logged and returns 0 with no reservation held.
    if (!creator) {
        LogPrintf("GenericCreate: no window type '%s'; nothing made", typeName.CStr());
    } else {
        // If the reservation fails, -1 is returned before any window exists.
        if (!ReserveForLayout(reserve))
            return -1;
        // AttachNewWindow reads the table on top of the main state.
        lua_State* main = GetMainState();
        lua_pushvalue(state, 1);
        // When the caller is a coroutine, its copy is moved to the main state. When the caller is
        // the main state, the copy is already there. Either way, the pop below removes it from
        // main.
        if (main != state)
            lua_xmove(state, main, 1);
        TWindow* window = creator();
        made = AttachNewWindow(window);
        lua_pop(main, 1);
        ReleaseLayoutReserve(reserve);
        if (made && !ChargeWindowTexts(window)) {
            // Taken out as DestroyWindow does; its children are not made yet.
            if (GetCurrentWindow() == window)
                PopWindow();
            if (TWindow* parent = window->GetParent())
                parent->RemoveChild(window);
            if (TWindowManager* manager = Manager())
                manager->QueueDelete(window);
            else
                window->DeleteThis(1);
            return -1;
        }
    }
    lua_settop(state, 1);
    return made ? 1 : 0;
}

int TWindowScript::CreateNamedMessage(lua_State* state) {
    const int32_t type = LuaCheckedInt(state, 1);
    // The name's copy counts against the script's memory: past it the call
    // is the script's error, as a string too large for it would be.
    if (!PushMessageObject(state, new TMessage(type, ArgumentText(state, 2))))
        return luaL_error(state, "CreateNamedMessage: not enough memory for the message");
    return 1;
}

// Addressed to the current window's id, or to an empty id when there is no current window.
int TWindowScript::CreateCloseMessage(lua_State* state) {
    TWindow* current = GetCurrentWindow();
    PushMessageObject(state,
                      new TMessage(TMessage::kCloseWindow, current ? current->GetIdString() : ""));
    return 1;
}

void TWindowScript::PostScriptMessage(lua_State* state, TWindow* target) {
    TWindowManager* manager = Manager();
    // A non-message argument is logged and ignored rather than raised as an error.
    if (!ToMessage(state, 1)) {
        LogPrintf("PostMessage: the argument is not a message (%s)", luaL_typename(state, 1));
        return;
    }
    if (!manager)
        return;
    // Checked before anything is made: the error leaves this function.
    if (manager->GetMessageQueue().size() >= kMaxQueuedMessages) {
        luaL_error(state, "PostMessage: %d messages wait already",
                   static_cast<int>(kMaxQueuedMessages));
        return;
    }
    lua_pushvalue(state, 1);
    // The wrapper is built from the copy pushed on top, and takes the message's target afterwards.
    // A null target is what PostMessage sends.
    auto* message = new TLuaMessageWrapper(state);
    if (!message->GetHeldMessage()) {
        // The script's memory had no room to keep it (logged).
        delete message;
        luaL_error(state, "PostMessage: no memory to keep the message");
        return;
    }
    message->SetTarget(target);
    manager->PostMessage(message);
}

int TWindowScript::PostMessage(lua_State* state) {
    PostScriptMessage(state, nullptr);
    return 0;
}

int TWindowScript::PostMessageToParent(lua_State* state) {
    TWindowManager* manager = Manager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    // When the top modal has no parent, or there is no modal, the target is null, the same as
    // PostMessage.
    PostScriptMessage(state, top ? top->GetParent() : nullptr);
    return 0;
}

TString TWindowScript::GetString(const TString& label, const TString& a1, const TString& a2,
                                 const TString& a3, const TString& a4, const TString& a5) {
    // A leading '#' marks literal text: "#Hello" returns "Hello" with no table lookup.
    if (!label.IsEmpty() && label.CStr()[0] == '#')
        return label.Substring(1);
    TWindowManager* manager = Manager();
    const TStringTable* table =
        manager && manager->GetHost() ? manager->GetHost()->GetStringTable() : nullptr;
    // Without a string table, the label itself is returned and a1 to a5 are ignored.
    return table ? table->GetString(label, a1, a2, a3, a4, a5) : label;
}

bool TWindowScript::StartMovie(const TString& name, bool translate, bool allowInput) {
    if (name.IsEmpty())
        return false;
    // Any movie already playing is stopped first, so mMovie holds at most one player. On failure
    // mMovie stays null.
    StopMovie();
    TMoviePlayer* movie = MakeMoviePlayer(name);
    if (!movie)
        return false;
    if (!movie->Open(false, translate, allowInput)) {
        delete movie;
        return false;
    }
    mMovie = movie;
    return true;
}

bool TWindowScript::IsMoviePlaying() {
    return mMovie && mMovie->IsPlaying();
}

void TWindowScript::StopMovie() {
    if (!mMovie)
        return;
    // mMovie is cleared before Close runs, so IsMoviePlaying reads false during and after the
    // close.
    TMoviePlayer* movie = mMovie;
    mMovie = nullptr;
    movie->Close();
    delete movie;
}

// True only for a TImage that holds a non-null bitmap.
bool TWindowScript::ImageLoaded(const TString& name) {
    TWindow* window = FindInTopModal(name);
    return window && window->IsKindOf(TImage::GetClassId()) &&
           static_cast<TImage*>(window)->GetBitmap() != nullptr;
}

void TWindowScript::DestroyWindow(const TString& name) {
    TWindow* window = FindBelowCurrent(name);
    TWindowManager* manager = Manager();
    if (!window || !manager)
        return;
    // The current window is refused, with a log line. Any other match is detached from its parent
    // at once, and its deletion is left to the manager's queue.
    if (window == GetCurrentWindow()) {
        LogPrintf("DestroyWindow: '%s' is the current window; not destroyed", name.CStr());
        return;
    }
    if (TWindow* parent = window->GetParent())
        parent->RemoveChild(window);
    manager->QueueDelete(window);
}

// Resizes only the current window to its children; with none, nothing happens.
void TWindowScript::DoFitToChildren() {
    if (TWindow* current = GetCurrentWindow())
        current->FitToChildren();
}
