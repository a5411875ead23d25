#include "framework/ui/script/TWindowScript.h"

#include "framework/core/log/TLog.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/message/ScriptQueues.h"
#include "framework/script/message/TLuaMessage.h"
#include "framework/script/message/TMessage.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/movie/TMoviePlayer.h"
#include "framework/ui/script/ScreenInitLibrary.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TSlider.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/widgets/TTextEdit.h"
#include "framework/ui/window/TWindowStyle.h"

#include <lauxlib.h>
#include <lua.h>

TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
    lua_State* main = GetMainState();
    if (!main)
        return;
    RegisterFunctions();
    RegisterWindowType("Slider", TSlider::GetCreator());
    RegisterWindowType("Bitmap", TImage::GetCreator());
    RegisterWindowType("Button", TButton::GetCreator());
    RegisterWindowType("Text", TText::GetCreator());
    RegisterWindowType("TextEdit", TTextEdit::GetCreator());
    RegisterWindowType("Window", TWindow::GetCreator());
    LuaOpenMessages(main);
    const int top = lua_gettop(main);
    // Its functions (SetState, DoWindow, MakeDialog) act for whoever
    // called them: a shipped screen, or a mod.
    LuaMarkGameLibrary(kScreenInitLibraryName);
    LuaDoBuffer(main, kScreenInitLibrary, kScreenInitLibrarySize, kScreenInitLibraryName);
    lua_settop(main, top);
}

TWindowScript::~TWindowScript() {
    StopMovie();
    // Protected: a failing finalizer is logged and the shut-down goes on.
    if (lua_State* main = GetMainState())
        LuaCollectGarbage(main);
    mWindowTypes.clear();
    mWindows.clear();
    mTextCharges.clear();
}

void TWindowScript::UpdateMovie() {
    lua_State* main = GetMainState();
    if (!mMovie || !main)
        return;
    const int top = lua_gettop(main);
    mMovie->Update();
    lua_settop(main, top);
}

void TWindowScript::SetCurrentWindow(TWindow* window) {
    mWindows.clear();
    if (window)
        mWindows.push_back(window);
}

void TWindowScript::PushWindow(TWindow* window) {
    mWindows.push_back(window);
}

void TWindowScript::PopWindow() {
    if (mWindows.size() > 1)
        mWindows.pop_back();
}

void TWindowScript::RegisterWindowType(const TString& typeName, TWindowCreator creator) {
    // The type's function (Bitmap { ... }) acts for whoever called it, as
    // the screen library's functions do.
    static constexpr char kChunkName[] = "@gWindowTypes";
    const TString code =
        TString::Format("function %s( table )\tCreating( '%s', table );\ttable.typename='%s';"
                        "\n\treturn function() DoWindow( table ) end end;",
                        typeName.CStr(), typeName.CStr(), typeName.CStr());
    if (lua_State* main = GetMainState()) {
        LuaMarkGameLibrary(kChunkName);
        const int top = lua_gettop(main);
        LuaDoBuffer(main, code.CStr(), static_cast<size_t>(code.Length()), kChunkName);
        lua_settop(main, top);
    }
    mWindowTypes[typeName] = creator;
}

TWindowCreator TWindowScript::FindWindowType(const TString& typeName) const {
    auto it = mWindowTypes.find(typeName);
    return it == mWindowTypes.end() ? nullptr : it->second;
}

bool TWindowScript::AttachNewWindow(TWindow* window) {
    lua_State* main = GetMainState();
    TWindow* parent = GetCurrentWindow();
    if (!window)
        return false;
    if (!parent || !main || !lua_istable(main, -1)) {
        LogPrintf("A script window of class %s has no window to go in; not made",
                  window->GetClassName());
        window->DeleteThis(1);
        return false;
    }
    if (!parent->AddChild(window, true)) {
        // The parent refused it: nothing else holds it.
        window->DeleteThis(1);
        return false;
    }
    mScriptWindows.insert(window);
    mWindowCapLogged = false;
    lua_pushvalue(main, -1);
    auto* table = new TLuaTable(main);
    TWindowStyle style(table);
    window->Init(style);
    PushWindow(window);
    DoLuaString(TString::Format("gDialogWidth = %d; gDialogHeight= %d ;", window->GetWidth(),
                                window->GetHeight()));
    if (mCreationListener)
        mCreationListener->OnWindowCreated(window, style);
    QueueRelease(table);
    return true;
}

void TWindowScript::ForgetWindow(const TWindow* window) {
    mScriptWindows.erase(window);
    // A script that failed between making a window and popping it leaves
    // it on the stack, where the next call would find it deleted.
    std::erase(mWindows, window);
    auto charged = mTextCharges.find(window);
    if (charged == mTextCharges.end())
        return;
    if (lua_State* main = GetMainState())
        LuaReleaseNative(main, charged->second);
    mTextCharges.erase(charged);
}

namespace {

// The window, then the windows inside it that scripts did not make (a
// button's label), each with the bytes its texts keep.
void CollectTextBytes(const TWindow* window, const std::unordered_set<const TWindow*>& scriptMade,
                      std::vector<std::pair<const TWindow*, size_t>>& held) {
    held.emplace_back(window, window->GetTextBytes());
    for (const TWindow* child : window->GetChildren()) {
        if (!scriptMade.contains(child))
            CollectTextBytes(child, scriptMade, held);
    }
}

} // namespace

bool TWindowScript::ChargeWindowTexts(TWindow* window) {
    lua_State* main = GetMainState();
    if (!window || !main)
        return true;
    std::vector<std::pair<const TWindow*, size_t>> held;
    CollectTextBytes(window, mScriptWindows, held);
    size_t before = 0;
    size_t after = 0;
    for (const auto& [inside, bytes] : held) {
        auto charged = mTextCharges.find(inside);
        before += charged == mTextCharges.end() ? 0 : charged->second;
        after += bytes;
    }
    if (after > before && !LuaChargeNative(main, after - before, "a window's text"))
        return false;
    if (after < before)
        LuaReleaseNative(main, before - after);
    for (const auto& [inside, bytes] : held)
        mTextCharges[inside] = bytes;
    return true;
}

bool TWindowScript::ReserveForLayout(size_t bytes) {
    lua_State* main = GetMainState();
    return bytes == 0 || !main || LuaChargeNative(main, bytes, "a window's text");
}

void TWindowScript::ReleaseLayoutReserve(size_t bytes) {
    if (lua_State* main = GetMainState(); main && bytes > 0)
        LuaReleaseNative(main, bytes);
}

size_t TWindowScript::LabelLayoutReserve(TWindowStyle& style) {
    const TString label = style.GetString("label", TString());
    if (label.IsEmpty())
        return 0;
    // A "#" text is shown as it stands, less the "#" where labels are
    // translated: no copy of it is needed to know that.
    const auto shown = label.CStr()[0] == '#' ? label.Length() : TText::ShownLabel(label).Length();
    return TTextLayout::MostHeldBytes(static_cast<size_t>(shown),
                                      static_cast<size_t>(TText::ReadFont(style).name.Length()));
}

// ---- The coroutine

bool TWindowScript::ResumeWith(int values, bool keepResults) {
    lua_State* main = GetMainState();
    if (!main)
        return false;
    const int top = lua_gettop(main) - values;
    mWaitState = kNotWaiting;
    const bool resumed = Resume(values) == 0;
    if (!InCoroutine()) {
        // It ended or failed: nothing waits to be woken by the task list.
        Suspend();
    }
    if (!resumed) {
        mWaitState = kResumeFailed;
        lua_settop(main, top);
        return false;
    }
    if (!keepResults)
        lua_settop(main, top);
    return true;
}

bool TWindowScript::Step() {
    // A timed wake-up: HandleGetMessage gives back nothing.
    if (InCoroutine())
        mWaitState = kNotWaiting;
    return TScript::Step();
}

bool TWindowScript::DeliverMessage(TMessage* message, const TLuaFunction* command) {
    lua_State* main = GetMainState();
    if (!main) {
        delete message;
        return false;
    }
    // 1. Nobody waits in a yield: the script's loop finds them in its queues.
    if (!InCoroutine()) {
        if (message)
            QueueScriptMessage(*this, message);
        if (command)
            QueueScriptCommand(*this, *command);
        return true;
    }
    // 2. Suspended elsewhere (a plain yield): the command runs now; the
    // message has nowhere to go.
    if (mWaitState != kWaitingForMessage) {
        if (command)
            command->Call();
        delete message;
        return false;
    }
    // 3. Waiting for a message: it and the command are what the wait gives.
    lua_checkstack(main, 2);
    if (message && message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
        wrapper->PushObject(main);
        delete wrapper;
    } else {
        PushMessageObject(main, message ? message : new TMessage(TMessage::kCommandOnly, ""));
    }
    int values = 1;
    if (command) {
        command->Push(main);
        ++values;
    }
    ResumeWith(values, false);
    return true;
}

bool TWindowScript::DeliverCall() {
    lua_State* main = GetMainState();
    // Only the wait for messages runs what it is given; a coroutine
    // suspended in a plain yield would drop the call, so it runs now.
    if (!IsWaitingForMessage()) {
        lua_pop(main, 1);
        return false;
    }
    // The closure lies on top; nil goes below it as the wait's message.
    // Handed on even when the coroutine fails running it: the call has
    // run, up to its error, and must not run a second time.
    lua_pushnil(main);
    lua_insert(main, -2);
    ResumeWith(2, true);
    return true;
}

void TWindowScript::ResumeOnClose() {
    if (!GetMainState() || !InCoroutine())
        return;
    ResumeWith(0, false);
}

bool RunLuaString(const TString& statement) {
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    return script && script->DoLuaString(statement);
}
