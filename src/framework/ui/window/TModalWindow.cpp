/*
 * Implements the root window of a dialog: it takes the focus and is modal, posts kModalClosed when
 * destroyed, and closes the top modal on a named kCloseWindow. It keeps the dialog's focus child
 * and hands the focus to it whenever the modal gains focus. Enter and Escape go to the shown
 * default or cancel button found by FindDefault, and registered hot keys are stored in the normal
 * form from ParseHotkey; OnKeyDown builds the same form from a key and its modifiers to look them
 * up. The cover set drives the kWindowOpaque flag.
 */
#include "framework/ui/window/TModalWindow.h"

#include "framework/core/log/TLog.h"
#include "framework/script/message/TMessage.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TButton.h"

#include <cctype>

TModalWindow::TModalWindow() {
    mFlags |= kWindowModal | kWindowTakesFocus;
}

TWindow* TModalWindow::Create() {
    return new TModalWindow;
}

TModalWindow::~TModalWindow() {
    // The message names the modal by its id string.
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->PostMessage(new TMessage(TMessage::kModalClosed, GetIdString()));
    // The tasks go before the windows they animate.
    mTasks.DeleteAll();
    mCovers.clear();
}

bool TModalWindow::OnAttached() {
    mClock.Start();
    return true;
}

void TModalWindow::PostInit(TWindowStyle& style) {
    FitToChildren();
    TWindow::PostInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
    // Only kCloseWindow is taken; other messages stay unhandled.
    if (message->GetType() != TMessage::kCloseWindow)
        return false;
    // A close message with an empty name is still consumed, but nothing is popped.
    if (!message->GetName().IsEmpty()) {
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->DoPopModal(message->GetName());
    }
    return true;
}

void TModalWindow::OnFocusGained(TWindow* previous) {
    // Without a remembered child the modal keeps the focus itself.
    if (!mFocusChild)
        return;
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SetFocus(mFocusChild, previous);
}

void TModalWindow::AddTask(TTask* task) {
    mTasks.AddTask(task);
}

void TModalWindow::RunTasks(int pass) {
    mTasks.RunAll(pass);
}

void TModalWindow::DeleteTasks() {
    mTasks.DeleteAll();
}

void TModalWindow::SetFocusChild(TWindow* window) {
    mFocusChild = window;
    TWindowManager* manager = TWindowManager::Instance();
    // The focus moves at once only while the modal itself holds it; otherwise OnFocusGained moves
    // it later.
    if (window && manager && manager->GetFocus() == this)
        manager->SetFocus(window);
}

void TModalWindow::SetCover(TWindow* window, bool covers) {
    if (covers)
        mCovers.insert(window);
    else
        mCovers.erase(window);
    const uint32_t opaque = mCovers.empty() ? 0 : kWindowOpaque;
    // SetFlags runs only when the opaque bit actually changes; adding a window twice or removing
    // an absent one leaves the set and flag as they were.
    if ((mFlags & kWindowOpaque) != opaque)
        SetFlags((mFlags & ~kWindowOpaque) | opaque);
}

bool TModalWindow::IsCoveredOver(const TRect& screenRect) const {
    for (const TWindow* window : mCovers) {
        const TRect r = window->GetScreenRect();
        // Containment is inclusive: a cover whose rectangle equals the given one covers it.
        if (r.left <= screenRect.left && r.top <= screenRect.top && screenRect.right <= r.right &&
            screenRect.bottom <= r.bottom)
            return true;
    }
    return false;
}

bool FindDefault::Visit(TWindow* window) {
    if (window->IsKindOf(TButton::GetClassId()) && window->IsShown()) {
        auto* button = static_cast<TButton*>(window);
        if (button->GetOptions() & TButton::kDefault)
            mDefault = button;
        if (button->GetOptions() & TButton::kCancel)
            mCancel = button;
    }
    // The walk stops only once both buttons are found; until then later matches overwrite earlier
    // ones.
    if (mDefault && mCancel)
        return false;
    return window->ForEachChild(*this);
}

bool TModalWindow::OnChar(char c) {
    // Only Enter (13) and Escape (27) are handled, and both always return true.
    if (c != 13 && c != 27)
        return false;
    auto* message = new TMessage(TMessage::kDefaultAction, "");
    FindDefault finder;
    ForEachChild(finder);
    TButton* button = c == 13 ? finder.GetDefault() : finder.GetCancel();
    if (button && button->DoAction()) {
        // The press took the button out of the tree: the dialog is gone.
        delete message;
        return true;
    }
    TWindowManager* manager = TWindowManager::Instance();
    // Without a focus window the message starts from the modal.
    TWindow* from = manager && manager->GetFocus() ? manager->GetFocus() : this;
    from->SendMessage(message);
    return true;
}

TString TModalWindow::ParseHotkey(const TString& key) {
    std::string text(key.View());
    if (text.empty())
        return TString();
    // Everything is lowercased so modifier names match in any case, then the last character alone
    // is made a capital.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    // An "@" key ignores modifiers. A lone "@" is not this form and comes back as "@".
    if (text.size() > 1 && text[0] == '@')
        return TString("@") + TString(std::string_view(&last, 1));
    std::string result;
    // Modifiers are found anywhere in the text, so input order does not matter: "Alt-Ctrl-x" gives
    // "ctrl-alt-X".
    if (text.find("shift-") != std::string::npos)
        result += "shift-";
    if (text.find("ctrl-") != std::string::npos || text.find("control-") != std::string::npos)
        result += "ctrl-";
    if (text.find("alt-") != std::string::npos)
        result += "alt-";
    result += last;
    return TString(result);
}

void TModalWindow::RegisterHotkey(const TString& key, const TString& button) {
    const TString normal = ParseHotkey(key);
    // Keys are stored normalised, so "Ctrl-S" and "control-s" are the same entry.
    if (button.IsEmpty())
        mHotKeys.erase(normal);
    else
        mHotKeys[normal] = button;
}

size_t TModalWindow::GetTextBytes() const {
    // A map node holds its two texts and its links, in a block of its own.
    constexpr size_t kNodeCost = 64;
    // The result is an estimate: each hot key adds 64 bytes plus the lengths of its two texts.
    size_t bytes = TWindow::GetTextBytes();
    for (const auto& [key, button] : mHotKeys)
        bytes += kNodeCost + key.Length() + button.Length();
    return bytes;
}

bool TModalWindow::OnKeyDown(int8_t key, uint32_t modifiers) {
    // Registered keys end in a capital: a code from 'a' to 'z' (the
    // function keys among them) is none of them.
    const char code = static_cast<char>(key);
    if (code >= 'a' && code <= 'z')
        return false;
    std::string text;
    // Bits 1, 2 and 4 are written in ParseHotkey's order (shift-, ctrl-, alt-) so the text matches
    // a registered key.
    if (modifiers & 1)
        text += "shift-";
    if (modifiers & 2)
        text += "ctrl-";
    if (modifiers & 4)
        text += "alt-";
    text += code;
    auto found = mHotKeys.find(TString(text));
    if (found == mHotKeys.end())
        found = mHotKeys.find(TString("@") + TString(std::string_view(&code, 1)));
    if (found == mHotKeys.end())
        return false;
    TWindow* window = FindChild(found->second, true);
    if (window && window->IsKindOf(TButton::GetClassId()))
        static_cast<TButton*>(window)->Press();
    else
        LogPrintf("ERROR: Hot key button not found. Button:'%s'", found->second.CStr());
    // The flag is set for every registered key, whether or not its button was found.
    gSwallowNextChar = true;
    return true;
}
