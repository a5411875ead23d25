/*
 * Builds, finds and removes a single notice panel at the top of the window manager's screen. Show
 * first looks, through Find, for a window named kName in the manager's window list and returns it
 * if there is one. Otherwise it builds a notice sized to the screen, adds it to the list and
 * invalidates. Hide uses the same lookup to take the notice out and queue it for deletion. The
 * panel draws its own two rectangles, and its text child is laid out once in the constructor.
 */
#include "velk/container/vlkDiskWaitNotice.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TText.h"

#include <algorithm>

namespace {

// The game's look: its cream panels with their brown edge, and dark ink.
const TColor kPanelEdge(0xB9 / 255.0f, 0x86 / 255.0f, 0x4A / 255.0f, 1.0f);
const TColor kPanel(0xFF / 255.0f, 0xF7 / 255.0f, 0xE8 / 255.0f, 1.0f);
const TColor kInk(0x2B / 255.0f, 0x2A / 255.0f, 0x33 / 255.0f, 1.0f);
constexpr int32_t kEdge = 3;
constexpr int32_t kMargin = 12;
constexpr int32_t kFontSize = 22;

} // namespace

vlkDiskWaitNotice::vlkDiskWaitNotice(const TRect& screen, const TString& fontName) {
    SetName(kName);
    // Width and height are clamped to the screen, and the panel is centred horizontally kPanelTop
    // below the top edge. On a 1280-wide screen it is 700 wide at left 290; on a 600-wide screen
    // it is 600 wide at left 0.
    const int32_t width = std::min(kPanelWidth, screen.right - screen.left);
    const int32_t height = std::min(kPanelHeight, screen.bottom - screen.top);
    SetPosition(screen.left + (screen.right - screen.left - width) / 2, screen.top + kPanelTop);
    SetSize(width, height);
    mText = static_cast<TText*>(TText::Create());
    AddChild(mText, false);
    // The text box is the panel less kMargin on each side, so 676 by 36 for a full-size panel,
    // placed at (kMargin, kMargin) inside it.
    mText->CreateLayout(TString(kText), width - 2 * kMargin, height - 2 * kMargin,
                        kTextAlignCenter | kTextAlignVCenter, fontName, kFontSize, kInk);
    mText->SetPosition(kMargin, kMargin);
}

void vlkDiskWaitNotice::Draw() {
    if (!TGraphics::Exists())
        return;
    TGraphics* graphics = TGraphics::Get();
    const TRect panel = GetLocalRect();
    // Filling the whole panel with the edge colour and then the rectangle inset by kEdge leaves a
    // kEdge-pixel border.
    graphics->FillRect(panel, kPanelEdge);
    graphics->FillRect(
        TRect(panel.left + kEdge, panel.top + kEdge, panel.right - kEdge, panel.bottom - kEdge),
        kPanel);
}

vlkDiskWaitNotice* vlkDiskWaitNotice::Find() {
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager)
        return nullptr;
    for (TWindow* overlay : manager->GetWindowList()) {
        // Windows are matched by name alone, and the cast relies on no other window carrying
        // kName.
        if (overlay->GetName() == kName)
            return static_cast<vlkDiskWaitNotice*>(overlay);
    }
    return nullptr;
}

vlkDiskWaitNotice* vlkDiskWaitNotice::Show() {
    if (vlkDiskWaitNotice* shown = Find())
        return shown;
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager)
        return nullptr;
    const TRect screen = manager->GetScreenRect();
    // An empty or inverted screen rectangle gives no notice rather than a zero-sized one.
    if (screen.right <= screen.left || screen.bottom <= screen.top)
        return nullptr;
    // The display font of the locale, as the game's texts use it.
    const TString font =
        TString("loc/") + GetSetting("locale", "en") + TString("/font/helsinki.mvec");
    auto* notice = new vlkDiskWaitNotice(screen, font);
    manager->AddToWindowList(notice);
    manager->Invalidate();
    // This is reached only when a new notice is made, so repeated Show calls log once per notice.
    LogPrintf("Shown on the screen: %s", kText);
    return notice;
}

void vlkDiskWaitNotice::Hide() {
    vlkDiskWaitNotice* notice = Find();
    TWindowManager* manager = TWindowManager::Instance();
    // If the removal fails, the notice is neither invalidated nor deleted. Otherwise the screen is
    // invalidated so the area under the panel is redrawn, and the deletion is queued rather than
    // done here.
    if (!notice || !manager || !manager->RemoveFromWindowList(notice))
        return;
    manager->Invalidate();
    manager->QueueDelete(notice);
}
