/*
 * Builds a notice window that covers the whole screen with a dark veil, with a centred panel
 * holding one line of text. Show scans the window manager's list for a window named kName and
 * returns it if found, so that only one notice stands. Otherwise it builds one over the screen
 * rectangle, adds it and invalidates. The constructor uses GetPanelRect to place the text and Draw
 * uses it to place the panel, so the two stay aligned.
 */
#include "velk/container/vlkHaltNotice.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TText.h"

#include <algorithm>

namespace {

// The game's look: its cream panels with their brown edge, and dark ink.
const TColor kVeil(0.0f, 0.0f, 0.0f, 0.6f);
const TColor kPanelEdge(0xB9 / 255.0f, 0x86 / 255.0f, 0x4A / 255.0f, 1.0f);
const TColor kPanel(0xFF / 255.0f, 0xF7 / 255.0f, 0xE8 / 255.0f, 1.0f);
const TColor kInk(0x2B / 255.0f, 0x2A / 255.0f, 0x33 / 255.0f, 1.0f);
constexpr int32_t kEdge = 3;
constexpr int32_t kMargin = 24;
// A size that keeps the text on one line.
constexpr int32_t kFontSize = 30;

} // namespace

vlkHaltNotice::vlkHaltNotice(const TRect& screen, const TString& fontName) {
    SetName(kName);
    SetPosition(screen.left, screen.top);
    // The window spans the full screen so that the veil covers everything under it.
    SetSize(screen.right - screen.left, screen.bottom - screen.top);
    const TRect panel = GetPanelRect();
    mText = static_cast<TText*>(TText::Create());
    AddChild(mText, false);
    // With kMargin at 24, the text box of a full-size panel is 752 by 92, which puts it at (264,
    // 314) on a 1280 by 720 screen.
    mText->CreateLayout(TString(kText), panel.right - panel.left - 2 * kMargin,
                        panel.bottom - panel.top - 2 * kMargin,
                        kTextAlignCenter | kTextAlignVCenter, fontName, kFontSize, kInk);
    mText->SetPosition(panel.left + kMargin, panel.top + kMargin);
}

TRect vlkHaltNotice::GetPanelRect() const {
    // The panel is clamped to the window and centred both ways. On a 1280 by 720 screen it is 800
    // by 140 at (240, 290); on a 600-wide screen it is 600 wide at left 0.
    const int32_t width = std::min(kPanelWidth, GetWidth());
    const int32_t height = std::min(kPanelHeight, GetHeight());
    const int32_t left = (GetWidth() - width) / 2;
    const int32_t top = (GetHeight() - height) / 2;
    return TRect(left, top, left + width, top + height);
}

void vlkHaltNotice::Draw() {
    if (!TGraphics::Exists())
        return;
    TGraphics* graphics = TGraphics::Get();
    const TRect panel = GetPanelRect();
    // The veil goes first, then the edge rectangle, then the inset fill, so the panel sits over
    // the veil with a kEdge-pixel border.
    graphics->FillRect(GetLocalRect(), kVeil);
    graphics->FillRect(panel, kPanelEdge);
    graphics->FillRect(
        TRect(panel.left + kEdge, panel.top + kEdge, panel.right - kEdge, panel.bottom - kEdge),
        kPanel);
}

vlkHaltNotice* vlkHaltNotice::Show() {
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager)
        return nullptr;
    for (TWindow* overlay : manager->GetWindowList()) {
        if (overlay->GetName() == kName)
            return static_cast<vlkHaltNotice*>(overlay);
    }
    const TRect screen = manager->GetScreenRect();
    // An empty or inverted screen rectangle yields no notice.
    if (screen.right <= screen.left || screen.bottom <= screen.top)
        return nullptr;
    // The display font of the locale, as the game's texts use it.
    const TString font =
        TString("loc/") + GetSetting("locale", "en") + TString("/font/helsinki.mvec");
    auto* notice = new vlkHaltNotice(screen, font);
    manager->AddToWindowList(notice);
    manager->Invalidate();
    LogPrintf("Shown on the screen: %s", kText);
    return notice;
}
