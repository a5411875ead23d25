/*
 * Fills a cross-sell panel from an XML file and lets scripts drive it. Construction puts two
 * global Lua closures, SetupXSell and LaunchGameLink, into the window script's state, each
 * carrying this window as its first upvalue. Destruction takes them out again while they still
 * belong to it. SetupXSell reads the config named by the style, writes game descriptions into
 * numbered text children, keeps each game's link and the site link, hides unused slots, and moves
 * buttons and logos so that their old position becomes their centre. LaunchGameLink later opens
 * one of the kept links through the installed host services.
 */
#include "framework/host/TXSellWindow.h"

#include "framework/core/log/TLog.h"
#include "framework/core/xml/TXmlNode.h"
#include "framework/host/THostServices.h"
#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaState.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowStyle.h"

#include <lua.h>

#include <new>
#include <vector>

namespace {

const char* const kSetupFunction = "SetupXSell";
const char* const kLaunchFunction = "LaunchGameLink";

// The window that each closure was made for, read from the first upvalue that
// RegisterScriptFunctions stored; both callers do nothing when this yields null.
TXSellWindow* WindowOf(lua_State* L) {
    return static_cast<TXSellWindow*>(LuaToPointerBox(L, lua_upvalueindex(1)));
}

int CallSetupXSell(lua_State* L) {
    if (TXSellWindow* window = WindowOf(L))
        window->SetupXSell();
    return 0;
}

int CallLaunchGameLink(lua_State* L) {
    // Numbers are truncated toward zero; anything else is no link.
    int n = -1;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        double value = lua_tonumber(L, 1);
        // The range is checked before the cast, so the cast always fits in an int, and NaN fails
        // both tests. For example, 2.7 gives 2, -0.5 gives 0 (the site link), and 150 leaves -1,
        // which LaunchGameLink refuses with a log line.
        if (value > -2.0 && value < 100.0)
            n = static_cast<int>(value);
    }
    if (TXSellWindow* window = WindowOf(L))
        window->LaunchGameLink(n);
    return 0;
}

// Numbered("descrip", 3) gives "descrip3"; the slots are numbered from 1.
TString Numbered(const char* stem, int n) {
    return TString::Format("%s%d", stem, n);
}

} // namespace

TXSellWindow::TXSellWindow() {
    RegisterScriptFunctions();
}

TXSellWindow::~TXSellWindow() {
    UnregisterScriptFunctions();
}

// Uses nothrow new, so it returns null when allocation fails instead of throwing.
TWindow* TXSellWindow::Create() {
    return new (std::nothrow) TXSellWindow;
}

void TXSellWindow::RegisterScriptFunctions() {
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L)
        return;
    // Kept so that unregistration can tell whether the window script still uses the same Lua
    // state.
    mScriptState = L;
    LuaSetGlobalClosure(L, kSetupFunction, CallSetupXSell, {this});
    LuaSetGlobalClosure(L, kLaunchFunction, CallLaunchGameLink, {this});
}

void TXSellWindow::UnregisterScriptFunctions() {
    // Only while the state is still the window script's, and only the
    // globals that are still this window's: a later window may own them.
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    lua_State* L = mScriptState;
    if (!L || !script || script->GetState() != L)
        return;
    const struct {
        const char* name;
        lua_CFunction function;
    } globals[] = {{kSetupFunction, CallSetupXSell}, {kLaunchFunction, CallLaunchGameLink}};
    for (const auto& global : globals)
        LuaClearGlobalClosure(L, global.name, global.function, this);
}

void TXSellWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // When the style lacks these, the defaults are the config xsell/xsell.xml and no autoexpand.
    mConfig = style.GetString("config", "xsell/xsell.xml");
    mAutoExpand = style.GetBool("autoexpand", false);
}

void TXSellWindow::Hide(const TString& name) {
    // Clears only the visible flag and keeps the window's other flags; a name that is not found is
    // ignored.
    if (TWindow* window = FindChild(name, true))
        window->SetFlags(window->GetFlags() & ~kWindowVisible);
}

void TXSellWindow::SetupXSell() {
    TXmlNode document;
    document.LoadFile(mConfig);
    TXmlNode* root = document.FindChild("xsell");
    // With no root the loop below runs zero times, so the gamesite window and every description
    // and button slot are hidden.
    if (!root)
        LogPrintf("TXSellWindow: '%s' has no \"xsell\" element; no game is shown", mConfig.CStr());
    int games = 0;
    bool siteLink = false;
    for (size_t i = 0; root && i < root->GetChildCount(); ++i) {
        TXmlNode* child = root->GetChild(i);
        const TString& name = child->GetName();
        if (name.View() == "gameinfo") {
            // After the increment, games counts from 1: the first gameinfo fills descrip1 and
            // mGameLinks[0].
            if (games == kDescriptions) {
                LogPrintf("TXSellWindow: '%s' describes more than %d games; the rest are ignored",
                          mConfig.CStr(), kDescriptions);
                break;
            }
            ++games;
            TWindow* window = FindChild(Numbered("descrip", games), true);
            if (window && window->IsKindOf(TText::GetClassId())) {
                TString text = child->GetAttribute("description");
                TString linkText = child->GetAttribute("linktext");
                // The anchor's id is the button name xsellbuttonN, so the link text and the button
                // carry the same game number.
                if (!linkText.IsEmpty()) {
                    text.Append(TString(" <u><font color=\"003cff\"><a id='"));
                    text.Append(Numbered("xsellbutton", games));
                    text.Append(TString("'>"));
                    text.Append(linkText);
                    text.Append(TString("</a></font></u>"));
                }
                static_cast<TText*>(window)->SetText(text);
            }
            // Games past kGameLinks still have their description shown, but no link is stored for
            // them.
            if (games <= kGameLinks)
                mGameLinks[games - 1] = child->GetAttribute("link");
            else
                LogPrintf("TXSellWindow: game %d has no link; only %d games have one", games,
                          kGameLinks);
        } else if (name.View() == "sitelink") {
            siteLink = true;
            // When there are several sitelink elements, the link of the last one is kept.
            mSiteLink = child->GetAttribute("link");
        } else if (name.View() == "centertext") {
            const char* lines[][2] = {{"centertext1", "text1"}, {"centertext2", "text2"}};
            for (const auto& line : lines) {
                TWindow* window = FindChild(TString(line[0]), true);
                if (window && window->IsKindOf(TText::GetClassId()))
                    static_cast<TText*>(window)->SetText(child->GetAttribute(line[1]));
            }
        }
    }
    if (!siteLink)
        Hide("gamesite");
    // Slots after the last described game are hidden; with 2 games, that is descrip3 and
    // xsellbutton3 up to kDescriptions.
    for (int n = games + 1; n <= kDescriptions; ++n) {
        Hide(Numbered("descrip", n));
        Hide(Numbered("xsellbutton", n));
    }
    // The table places each button and logo by its centre.
    std::vector<TString> centred;
    // All kGameLinks buttons are moved, including ones hidden above.
    for (int n = 1; n <= kGameLinks; ++n)
        centred.push_back(Numbered("xsellbutton", n));
    for (const char* name : {"sitelogo", "nimbrellogo", "gamesite"})
        centred.push_back(TString(name));
    for (const TString& name : centred) {
        TWindow* window = FindChild(name, true);
        if (!window)
            continue;
        // The window moves left and up by half its size, so the point it stood at becomes its
        // centre: a rect from x 100 to x 160 gives a new x of 100 - 30 = 70.
        TRect rect = window->GetScreenRect();
        TPoint topLeft(rect.left, rect.top);
        TPoint bottomRight(rect.right, rect.bottom);
        // With autoexpand, both corners are first converted into the parent's local coordinates,
        // and the new position is computed from those.
        if (mAutoExpand && window->GetParent()) {
            topLeft = window->GetParent()->ScreenToLocal(topLeft);
            bottomRight = window->GetParent()->ScreenToLocal(bottomRight);
        }
        // Integer division toward zero, as C++ divides.
        window->SetPosition(topLeft.x - (bottomRight.x - topLeft.x) / 2,
                            topLeft.y - (bottomRight.y - topLeft.y) / 2);
    }
}

void TXSellWindow::LaunchGameLink(int n) {
    // 0 selects the site link; 1 to kGameLinks select the game links, which are stored at index n
    // - 1.
    if (n < 0 || n > kGameLinks) {
        LogPrintf("LaunchGameLink: no link %d; links are 0 (the site) to %d", n, kGameLinks);
        return;
    }
    const TString& link = n == 0 ? mSiteLink : mGameLinks[n - 1];
    if (link.IsEmpty()) {
        LogPrintf("LaunchGameLink: link %d is empty; nothing opens", n);
        return;
    }
    // Without installed host services nothing can open the address, so the call only logs.
    THostServices* services = GetHostServices();
    if (!services) {
        LogPrintf("LaunchGameLink: nothing can open '%s' here", link.CStr());
        return;
    }
    services->OpenUrl(link);
}
