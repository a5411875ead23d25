#pragma once

#include "framework/script/host/TScript.h"
#include "framework/ui/window/TWindow.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TLuaFunction;
class TMessage;
class TMoviePlayer;
class TWindowStyle;

// Told of every window that a script creates, once it is set up and is the
// current window.
class TWindowCreationListener {
public:
    virtual ~TWindowCreationListener() = default;
    virtual void OnWindowCreated(TWindow* window, TWindowStyle& style) = 0;
};

// The window script: the script of the window manager, the one Lua state in
// which screen scripts, dialogs and the game's script callbacks run. It
// gives scripts the functions through which they build windows, read and
// change them, open and close modal windows and exchange messages; keeps
// the window types scripts create by name; keeps the stack of current
// windows (the last is the one script calls address); and bridges the
// screen coroutine, which waits for messages in HandleGetMessage, with
// native messages and native calls. The application makes it and hands it
// to the window manager, which owns it from then on. Main thread only.
class TWindowScript : public TScript {
public:
    // How deep a script may nest windows (the top modal counts as one):
    // the shipped screens nest fewer than ten; GenericCreate below this
    // depth fails with a Lua error.
    static constexpr int kMaxWindowDepth = 100;
    // How many windows made by scripts may stand at once, in every screen
    // together (windows closed count until they are deleted, at the start
    // of the next event): the shipped screens make a few hundred at most.
    // Past it GenericCreate makes nothing and answers false, so a script
    // that makes windows without end neither grows the window tree, which
    // every frame and every pointer move walks, nor the time the game takes
    // to close.
    static constexpr size_t kMaxScriptWindows = 4000;
    // The game's own screens (LuaCalledByGame) may make this many more: a
    // mod that left its 4,000 standing does not take the menu's windows.
    static constexpr size_t kGameWindowRoom = 1000;
    // How many modal screens may be open at once (the main window counts
    // as one): the shipped screens stack a few; PushModal past it
    // fails with a Lua error and opens nothing.
    static constexpr size_t kMaxModalDepth = 32;
    // How many messages may wait in the window manager's queue for a
    // script's PostMessage to add one: the shipped screens post a few a
    // frame. Past it the post fails with a Lua error, so a script that
    // posts without end grows no native memory beside its budget.
    static constexpr size_t kMaxQueuedMessages = 1000;

    // Where the coroutine stands.
    enum WaitState : uint32_t {
        kResumeFailed = 0,
        kNotWaiting = 1,
        kWaitingForMessage = 3,
    };

    explicit TWindowScript(lua_State* state = nullptr);
    // Stops the movie, collects the state's garbage, then closes it.
    ~TWindowScript() override;

    // Runs the playing movie's step, the script stack kept as it was.
    void UpdateMovie();
    TMoviePlayer* GetMovie() const { return mMovie; }

    // The option that tells the script functions that a string table is
    // loaded. Returns the previous value.
    bool SetStringTableFlag(bool flag) {
        bool previous = mStringTableLoaded;
        mStringTableLoaded = flag;
        return previous;
    }
    bool GetStringTableFlag() const { return mStringTableLoaded; }

    // ---- Current windows
    // Empties the stack and pushes the window (null leaves it empty).
    void SetCurrentWindow(TWindow* window);
    void PushWindow(TWindow* window);
    // Pops the stack, never its last element.
    void PopWindow();
    TWindow* GetCurrentWindow() const { return mWindows.empty() ? nullptr : mWindows.back(); }
    size_t GetCurrentWindowCount() const { return mWindows.size(); }

    // ---- Window types
    // Defines the script constructor of the type (calling it with a table
    // gives a closure that builds the window when its dialog is made) and
    // keeps the creator; a second registration replaces the first.
    void RegisterWindowType(const TString& typeName, TWindowCreator creator);
    // The creator of the type, null when none is registered.
    TWindowCreator FindWindowType(const TString& typeName) const;

    // Hangs a new window under the current window, sets it up from the
    // script table on top of the stack and makes it the current window;
    // true when it joined the tree. A window that finds no current window
    // or that the parent refuses is deleted.
    bool AttachNewWindow(TWindow* window);
    void SetCreationListener(TWindowCreationListener* listener) { mCreationListener = listener; }
    // The windows made by scripts that stand now (kMaxScriptWindows at
    // most); a window is forgotten when it is deleted, and the charge of
    // its texts goes back to the script's memory.
    size_t GetScriptWindowCount() const { return mScriptWindows.size(); }
    void ForgetWindow(const TWindow* window);

    // ---- The coroutine
    // Hands a native message (owned from then on; may be null) and a
    // command (left to the caller; may be null) to the script: queued on
    // the script side while the coroutine runs or has not started; the
    // command run at once (and the message dropped) while the coroutine is
    // suspended somewhere else than waiting for messages; else the
    // coroutine is resumed with them. False in the middle case.
    bool DeliverMessage(TMessage* message, const TLuaFunction* command);
    // A close request: a coroutine suspended in a yield is resumed once,
    // with no values.
    void ResumeOnClose();
    uint32_t GetWaitState() const { return mWaitState; }
    // True while the coroutine is suspended waiting for a message.
    bool IsWaitingForMessage() const { return mWaitState == kWaitingForMessage && InCoroutine(); }

    bool Step() override;

protected:
    // A native call that arrived while the coroutine waits: the coroutine
    // is resumed with nil and the call's closure, which the script's loop
    // runs; what the coroutine yields next is the call's result. A call
    // that ends the coroutine in an error is handed on all the same.
    bool DeliverCall() override;

private:
    // Resumes the coroutine with the values on top of the main state; what
    // it yields is dropped. A failed resume leaves kResumeFailed.
    bool ResumeWith(int values, bool keepResults);
    void RegisterFunctions();
    // The window of that name in the top modal's tree, or below the
    // current window; null when none.
    TWindow* FindInTopModal(const TString& name) const;
    TWindow* FindBelowCurrent(const TString& name) const;

    // ---- The script functions, in the order they are registered
    int PostCreate(lua_State* state);
    TString GetLabel(const TString& name);
    int RegisterHotkey(lua_State* state);
    int SetLabel(lua_State* state);
    TString TagHotKey(const TString& hotKey, const TString& label, const TString& unused);
    void SetBitmap(const TString& name, const TString& image, double scale);
    void SetPosition(const TString& name, int32_t x, int32_t y);
    int SetCommand(lua_State* state);
    int StripKeyFromLabel(lua_State* state);
    int SetWindowName(lua_State* state);
    int FillRect(lua_State* state);
    double GetTimer();
    // The second argument, when given, stands for an absent setting.
    TString GetConfig(const TString& name, const TString& absent);
    bool IsEnabled(const TString& name);
    void DoSelectLayer(int32_t layer);
    bool EnableWindow(const TString& name, bool enable);
    bool GetButtonToggleState(const TString& name);
    void SetButtonToggleState(const TString& name, bool on);
    void ScriptPopWindow();
    void RealSetFocus(const TString& name);
    int StringToClipboard(lua_State* state);
    void UpdateWindow();
    // Opens a modal screen named fileName; the empty id (and a log line)
    // past kMaxModalDepth.
    TString PushModal(const TString& fileName);
    void ClearModalChildren();
    int32_t GetWindowDepth();
    void DoPopModal(const TString& name);
    int HandleGetMessage(lua_State* state);
    int GenericCreate(lua_State* state);
    int CreateNamedMessage(lua_State* state);
    int CreateCloseMessage(lua_State* state);
    int PostMessage(lua_State* state);
    int PostMessageToParent(lua_State* state);
    TString GetString(const TString& label, const TString& a1, const TString& a2, const TString& a3,
                      const TString& a4, const TString& a5);
    bool StartMovie(const TString& name, bool translate, bool allowInput);
    bool IsMoviePlaying();
    void StopMovie();
    bool ImageLoaded(const TString& name);
    void DestroyWindow(const TString& name);
    void DoFitToChildren();

    // GenericCreate's work once the cap and the depth are checked: 1 when
    // the window joined the tree, 0 when nothing was made, -1 when its
    // texts did not fit the script's memory (the window is taken out).
    int MakeScriptWindow(lua_State* state);
    // The texts the window and the windows inside it that scripts did not
    // make keep (TWindow::GetTextBytes) count against the script's memory
    // budget, charged as they grow and released as they shrink or their
    // window goes. False, with nothing changed in the account, when the
    // growth does not fit: the caller puts back what it changed.
    bool ChargeWindowTexts(TWindow* window);
    // Laying a text out costs many times its bytes before the layout can
    // be charged: the most it can cost is charged first, and given back
    // once the window's texts are charged as they are. False, with nothing
    // charged, when it does not fit (logged): nothing is laid out then.
    bool ReserveForLayout(size_t bytes);
    void ReleaseLayoutReserve(size_t bytes);
    // The most a text window made from the table lays out: its label as
    // shown, in its font (0 without a label).
    static size_t LabelLayoutReserve(TWindowStyle& style);

    // Posts the message object at index 1, with the target.
    void PostScriptMessage(lua_State* state, TWindow* target);
    // PushModal for the scripts: a Lua error past the depth cap.
    int PushModalFromScript(lua_State* state);

    std::vector<TWindow*> mWindows;
    std::unordered_set<const TWindow*> mScriptWindows;
    // What each window's texts are charged at now.
    std::unordered_map<const TWindow*, size_t> mTextCharges;
    // A run of refusals at the window cap is logged once.
    bool mWindowCapLogged = false;
    std::map<TString, TWindowCreator> mWindowTypes;
    uint32_t mWaitState = kNotWaiting;
    TWindowCreationListener* mCreationListener = nullptr;
    bool mStringTableLoaded = false;
    TMoviePlayer* mMovie = nullptr;
};

// Runs a Lua statement in the window manager's script; false when there is
// no window script or the statement failed.
bool RunLuaString(const TString& statement);
