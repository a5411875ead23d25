/*
 * Implements the window tree node: child ownership, placement from script tables, coordinate
 * conversion, hit testing, event and message routing, drawing and animator hookup. Each window
 * sits in its parent's child list, whose front is the top-most child. Drawing and hit testing walk
 * down that list; events, messages, focus and modal lookup climb the parent links. Position, size
 * and flag changes ask the manager to redraw, and size and flag changes under a modal tell it
 * whether the window fully covers it. Init and PostInit both run ApplyAlignment, so coded
 * placements that waited for a parent's size are resolved on the second run.
 */
#include "framework/ui/window/TWindow.h"

#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TEvent.h"
#include "framework/graphics/TGraphics.h"
#include "framework/script/message/TLuaMessage.h"
#include "framework/script/message/TMessage.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// HandleEvent clears this when it eats one character or text event.
bool gSwallowNextChar = false;

namespace {

// Each constructed window takes the next value as its mId; being unsigned, the counter wraps to 0
// after the largest uint32_t.
uint32_t gNextWindowId = 0;

// Does nothing when no manager instance exists.
void MarkDirty() {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->Invalidate();
}

// Every type numbered from kEventLeftButtonDown through kEventPointerMove counts, plus hover.
// HandleEvent uses this to decide whether the point is converted and searched among lower
// siblings.
bool IsPointerEvent(uint32_t type) {
    return (type >= kEventLeftButtonDown && type <= kEventPointerMove) || type == kEventHover;
}

// The window and every ancestor below the modal root (or the root of the
// tree) are visible, and so is the window where the walk stops.
bool IsVisibleAlongChain(const TWindow* window) {
    // The loop never checks the visible bit of the window where it stops, a modal root or a window
    // without parent; the return does.
    while (!window->IsModalRoot() && window->GetParent()) {
        if (!window->IsVisible())
            return false;
        window = window->GetParent();
    }
    return window->IsVisible();
}

// Positions from 0 to 40000 are plain, sizes from 0 to 80000.
// The largest position or size placement works with.
constexpr int32_t kPlacementLimit = 1 << 24;

// Values outside these ranges are placement codes: from 40001 to 106666 an offset from the centre
// (kCenter plus offset), above 106666 an offset from the far edge (kMax plus offset), and negative
// an offset from the far edge.
bool IsPlainPosition(int32_t p) {
    return p >= 0 && p <= 40000;
}
bool IsPlainSize(int32_t s) {
    return s >= 0 && s <= 80000;
}

// One axis of the placement: a position and a size in the coded range,
// resolved against the parent's extent.
struct AxisPlacement {
    // Width or height of the parent along this axis; 0 without a parent.
    int32_t parentExtent = 0;
    bool hasParent = false;
    // With "align" given, a negative position stays a literal coordinate instead of counting from
    // the far edge.
    bool alignGiven = false;

    // Parent extent 800: kMax-100 gives 700; kCenter+10 with size 200 gives 400-100+10 = 310; -50
    // without align gives 750.
    int32_t Decode(int32_t p, int32_t s) const {
        if (p > 106666)
            return p - kMax + parentExtent;
        if (p > 40000)
            return parentExtent / 2 - s / 2 + p - kCenter;
        if (!alignGiven && p < 0)
            return p + parentExtent;
        return p;
    }

    // The size is a kMax code. Parent 800, p = kCenter+50, s = kMax-100: d = 50, s = -100+800-100
    // = 600, p = 100. With d = -50, s is also 600 and p is 0.
    void CentredFill(int32_t& p, int32_t& s) const {
        int32_t d = p > 106666 ? p - kMax + parentExtent : p - kCenter;
        if (d >= 0) {
            s = s - kMax + parentExtent - 2 * d;
            p = 2 * d;
        } else {
            s = s - kMax + parentExtent + 2 * d;
            p = 0;
        }
    }

    // False when the pair cannot be placed yet.
    bool Resolve(int32_t& p, int32_t& s, bool centreBit, bool edgeBit) const {
        // Anchor bits shift plain and far-edge positions, not centre codes: centre by half the
        // size (p 100, s 40 gives 80), edge by the whole size. A zero size cannot be anchored yet.
        if (p <= 40000 || p > 106666) {
            if (centreBit) {
                if (s == 0)
                    return false;
                p -= s / 2;
            } else if (edgeBit) {
                if (s == 0)
                    return false;
                p -= s;
            }
        }
        // Without a parent, codes are left undecoded; only the anchor shift has been applied.
        if (!hasParent)
            return true;
        // A size above 80000 fills to the far edge. Parent 800, p 20, s kMax-10: s =
        // 159990+800-20-160000 = 770, ending 10 short of the edge.
        if (s > 80000) {
            if (p > 40000) {
                CentredFill(p, s);
            } else {
                p = Decode(p, s);
                s += parentExtent - p - kMax;
            }
        } else if (s >= 0) {
            p = Decode(p, s);
        } else {
            s = -s;
            if (s > 80000) {
                if (p > 40000) {
                    CentredFill(p, s);
                } else {
                    p = Decode(p, s);
                    s = p;
                    p = kMax - p;
                }
            } else {
                p = Decode(p, s);
                p -= s;
            }
        }
        return true;
    }
};

// Takes each direct child's right and bottom edge into the largest so far.
class GetLargest : public TWindowSpider {
public:
    // Starts from the window's own size, so FitToChildren never shrinks it.
    GetLargest(int32_t width, int32_t height) : right(width), bottom(height) {}
    bool Visit(TWindow* child) override {
        right = std::max(right, child->GetRect().right);
        bottom = std::max(bottom, child->GetRect().bottom);
        return true;
    }
    int32_t right;
    int32_t bottom;
};

// Removes each child and hands it to the manager for deletion.
class ChildrenDelete : public TWindowSpider {
public:
    explicit ChildrenDelete(TWindow* parent) : mParent(parent) {}
    // The child is removed before deletion, so it leaves the list and its modal's cover set.
    // ForEachChild already holds the next entry, so the removal does not break the walk.
    bool Visit(TWindow* child) override {
        mParent->RemoveChild(child);
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->QueueDelete(child);
        else
            child->DeleteThis(1);
        return true;
    }

private:
    TWindow* mParent;
};

} // namespace

TWindow::TWindow() : mId(gNextWindowId++) {}

TWindow::TWindow(const TString& name) : TWindow() {
    mName = name;
}

TWindow* TWindow::Create() {
    return new TWindow;
}

// Cleans up in order: script bindings and animator, redraw, its own cover entry, its parent's
// list, its children, then the manager.
TWindow::~TWindow() {
    // Script functions bound to this window do nothing from now on.
    ForgetScriptBindings(this);
    // An animator already in a task list is only told to forget the window and is not deleted
    // here.
    if (mAnimator) {
        mAnimator->ForgetWindow();
        // An animator that joined no task list is the window's own.
        if (mAnimatorPending)
            delete mAnimator;
        mAnimator = nullptr;
    }
    MarkDirty();
    if (TModalWindow* modal = GetModalParent())
        modal->SetCover(this, false);
    // A window deleted while still attached leaves its parent's list (it
    // stands there once; a parent deleting its children finds each first).
    if (mParent) {
        // Searching the list instead of trusting mParent lets a parent that already removed this
        // window skip the erase.
        auto it = std::find(mParent->mChildren.begin(), mParent->mChildren.end(), this);
        if (it != mParent->mChildren.end())
            mParent->mChildren.erase(it);
    }
    // The children keep their parent while they go, so that they can leave
    // the cover set of the modal above them; each takes itself out of the
    // list, at its front.
    while (!mChildren.empty()) {
        TWindow* child = mChildren.front();
        const size_t before = mChildren.size();
        // Each child's destructor normally erases it from this list through its mParent.
        child->DeleteThis(1);
        // A child still in the list after deletion is popped here, so the loop always ends.
        if (mChildren.size() == before)
            mChildren.pop_front();
    }
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->OnWindowRemoved(this);
}

// Without bit 0 only the destructor runs and the storage stays with the caller.
void TWindow::DeleteThis(uint32_t flags) {
    if (flags & 1)
        delete this;
    else
        this->~TWindow();
}

void TWindow::Init(TWindowStyle& style) {
    mName = style.GetString("name", TString());
    ApplyAlignment(style);
}

// A second ApplyAlignment run places what Init had to leave waiting, now that children and parent
// sizes may exist; values set by the first run stay, since only zeros are filled.
void TWindow::PostInit(TWindowStyle& style) {
    if (style.GetBool("fit", false))
        FitToChildren();
    ApplyAlignment(style);
}

void TWindow::ApplyAlignment(TWindowStyle& style) {
    // Positions and sizes are kept well inside the integers, so that the
    // placement's sums and negations cannot overflow whatever a script
    // gives; the coded range ends far below the limit.
    const auto placed = [](int32_t value) {
        return std::clamp(value, -kPlacementLimit, kPlacementLimit);
    };
    // Each value is clamped to plus or minus 2^24, so negations and sums of two or three values
    // stay inside int32_t.
    int32_t x = placed(style.GetInt("x", 0));
    int32_t y = placed(style.GetInt("y", 0));
    // The size defaults to the current size, so a window already sized needs no "w" or "h".
    int32_t w = placed(style.GetInt("w", GetWidth()));
    int32_t h = placed(style.GetInt("h", GetHeight()));
    // 1. and 2.: coded values wait for a parent with a size, and for a size.
    if (mParent) {
        // Leaves without placing anything when a coded value on an axis needs a parent extent that
        // is still 0. A later run, such as PostInit, retries.
        if ((!IsPlainPosition(x) || !IsPlainSize(w)) && mParent->GetWidth() == 0)
            return;
        if ((!IsPlainPosition(y) || !IsPlainSize(h)) && mParent->GetHeight() == 0)
            return;
    }
    // Anchoring needs a size; a coded position with width 0 waits the same way.
    if (!IsPlainPosition(x) && w == 0)
        return;
    if (!IsPlainPosition(y) && h == 0)
        return;
    // 3.
    int32_t align = style.GetInt("align", -1);
    const bool alignGiven = align != -1;
    if (!alignGiven)
        align = 0;
    // 4.
    AxisPlacement horizontal{mParent ? mParent->GetWidth() : 0, mParent != nullptr, alignGiven};
    AxisPlacement vertical{mParent ? mParent->GetHeight() : 0, mParent != nullptr, alignGiven};
    if (!horizontal.Resolve(x, w, align & 1, align & 2))
        return;
    if (!vertical.Resolve(y, h, align & 4, align & 8))
        return;
    // 5. and 6.: only what is still 0 is filled.
    SetPosition(mRect.left != 0 ? mRect.left : x, mRect.top != 0 ? mRect.top : y);
    SetSize(GetWidth() != 0 ? GetWidth() : w, GetHeight() != 0 ? GetHeight() : h);
}

// Uses the window's current size. A zero size with an anchor bit makes Resolve stop early, and the
// point then comes back partly resolved.
TPoint TWindow::ResolvePlacedPoint(int32_t x, int32_t y, int32_t align) const {
    int32_t w = GetWidth();
    int32_t h = GetHeight();
    AxisPlacement horizontal{mParent ? mParent->GetWidth() : 0, mParent != nullptr, false};
    AxisPlacement vertical{mParent ? mParent->GetHeight() : 0, mParent != nullptr, false};
    horizontal.Resolve(x, w, align & 1, align & 2);
    vertical.Resolve(y, h, align & 4, align & 8);
    return TPoint(x, y);
}

// Returns false for a null child or when OnAttached refuses. Adding a child that is already
// present only re-runs notification and animator adoption.
bool TWindow::AddChild(TWindow* child, bool notify) {
    if (!child)
        return false;
    // A window stands in the list of the parent it names: only a child
    // of this window can be in the list already, and a new one costs no
    // walk past its siblings.
    if (child->mParent != this ||
        std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) {
        // The front is the top-most place, so a new child is hit first and drawn last.
        mChildren.push_front(child);
        child->mParent = this;
    }
    if (notify && !child->OnAttached()) {
        // The modal is found before mParent is cleared, since GetModalParent climbs from mParent.
        TModalWindow* modal = child->GetModalParent();
        child->mParent = nullptr;
        mChildren.remove(child);
        if (modal)
            child->WithdrawCovers(modal);
        // Same size again; with no parent this only asks the manager to redraw.
        child->SetSize(child->GetWidth(), child->GetHeight());
        return false;
    }
    // Animators made while the child had no modal above it now join the modal's task list.
    child->AdoptPendingAnimators();
    return true;
}

// Returns the child's recorded parent, or null when the child is not in this list.
TWindow* TWindow::RemoveChild(TWindow* child) {
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return nullptr;
    MarkDirty();
    mChildren.erase(it);
    // The whole subtree leaves the modal's cover set: a covering window
    // inside a removed group must not keep the modal opaque.
    if (TModalWindow* modal = child->GetModalParent())
        child->WithdrawCovers(modal);
    // A child can stand in this list while naming another parent; that parent is what comes back.
    TWindow* oldParent = child->mParent;
    child->mParent = nullptr;
    return oldParent;
}

// Recurses into every child, nested modal roots included.
void TWindow::WithdrawCovers(TModalWindow* modal) {
    modal->SetCover(this, false);
    for (TWindow* child : mChildren)
        child->WithdrawCovers(modal);
}

// Hover falls through to the manager; false without one.
bool TWindow::OnMouseHover(TPoint) {
    TWindowManager* manager = TWindowManager::Instance();
    return manager && manager->HandleHover();
}

void TWindow::SetName(const TString& name) {
    mName = name;
}

TString TWindow::GetIdString() const {
    char text[16];
    // The width of 8 pads with blanks, and a uint32_t never needs more than eight hex digits, so
    // 16 bytes hold the text.
    std::snprintf(text, sizeof text, "%8x", mId);
    return TString(text);
}

// Neither list is updated; callers keep mChildren consistent themselves.
TWindow* TWindow::SetParent(TWindow* parent) {
    TWindow* previous = mParent;
    mParent = parent;
    return previous;
}

TWindow* TWindow::FindChild(const TString& name, bool recursive) const {
    // The window's own name is tried first, so a call can return the window it was made on.
    if (mName == name)
        return const_cast<TWindow*>(this);
    if (!recursive)
        return nullptr;
    for (TWindow* child : mChildren) {
        if (TWindow* found = child->FindChild(name, true))
            return found;
    }
    return nullptr;
}

TWindow* TWindow::FindChild(const TString& name, int32_t depth) const {
    if (mName == name)
        return const_cast<TWindow*>(this);
    if (depth == 0)
        return nullptr;
    for (TWindow* child : mChildren) {
        // A negative depth stays -1 (no limit) and a positive one counts down. Depth 1 checks this
        // window and its direct children only.
        if (TWindow* found = child->FindChild(name, depth < 0 ? int32_t(-1) : depth - 1))
            return found;
    }
    return nullptr;
}

// Stops at the nearest modal root even when it is not a TModalWindow, and then returns null
// instead of climbing further.
TModalWindow* TWindow::GetModalParent() const {
    for (TWindow* window = mParent; window; window = window->mParent) {
        if (window->IsModalRoot()) {
            return window->IsKindOf(TModalWindow::GetClassId()) ? static_cast<TModalWindow*>(window)
                                                                : nullptr;
        }
    }
    return nullptr;
}

bool TWindow::ForEachChild(TWindowSpider& spider, bool fromBack) {
    bool answer = true;
    if (!fromBack) {
        // The iterator moves past the child before Visit, so the visitor may erase that child.
        for (auto it = mChildren.begin(); it != mChildren.end();) {
            TWindow* child = *it++;
            if (!(answer = spider.Visit(child)))
                break;
        }
        return answer;
    }
    // Walks from the back. Before each visit it keeps the entry in front of the child, then steps
    // just after that entry, so a removed child does not break the walk.
    auto it = mChildren.end();
    while (it != mChildren.begin()) {
        TWindow* child = *--it;
        // The front child is the last one visited; the loop ends after it.
        const bool first = it == mChildren.begin();
        auto next = first ? it : std::prev(it);
        if (!(answer = spider.Visit(child)) || first)
            break;
        it = std::next(next);
    }
    return answer;
}

void TWindow::DeleteChildren() {
    ChildrenDelete spider(this);
    ForEachChild(spider);
}

// Adds each ancestor's left and top, the root's included, so the root's own offset counts as a
// screen offset.
TRect TWindow::GetScreenRect() const {
    TRect rect = mRect;
    for (const TWindow* window = mParent; window; window = window->mParent) {
        rect.left += window->mRect.left;
        rect.right += window->mRect.left;
        rect.top += window->mRect.top;
        rect.bottom += window->mRect.top;
    }
    return rect;
}

TPoint TWindow::LocalToScreen(TPoint point) const {
    TRect screen = GetScreenRect();
    return TPoint(point.x + screen.left, point.y + screen.top);
}

TPoint TWindow::ScreenToLocal(TPoint point) const {
    TRect screen = GetScreenRect();
    return TPoint(point.x - screen.left, point.y - screen.top);
}

// Converts one level only, between this window and its parent.
TPoint TWindow::ChildToParent(TPoint point) const {
    return TPoint(point.x + mRect.left, point.y + mRect.top);
}

TPoint TWindow::ParentToChild(TPoint point) const {
    return TPoint(point.x - mRect.left, point.y - mRect.top);
}

void TWindow::SetPosition(int32_t x, int32_t y) {
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    // Keeps width and height and moves both corners.
    mRect = TRect(x, y, x + width, y + height);
    MarkDirty();
}

void TWindow::SetSize(int32_t width, int32_t height) {
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    MarkDirty();
    // The window covers its modal when it is opaque, shown along its chain to the modal, and
    // exactly as large as the main window.
    if (TModalWindow* modal = GetModalParent()) {
        TWindowManager* manager = TWindowManager::Instance();
        TWindow* main = manager ? manager->GetMainWindow() : nullptr;
        modal->SetCover(this, (mFlags & kWindowOpaque) && IsShown() && main &&
                                  width == main->GetWidth() && height == main->GetHeight());
    }
}

// Like SetSize, but compares against the given size instead of the main window's.
void TWindow::ReportCover(int32_t width, int32_t height) {
    if (TModalWindow* modal = GetModalParent()) {
        modal->SetCover(this, (mFlags & kWindowOpaque) && IsShown() && GetWidth() == width &&
                                  GetHeight() == height);
    }
}

void TWindow::ReportCovers(TModalWindow* modal) {
    ReportCover(modal->GetWidth(), modal->GetHeight());
    for (TWindow* child : mChildren) {
        // Nested modal roots keep their own cover sets, so their subtrees are skipped.
        if (!child->IsModalRoot())
            child->ReportCovers(modal);
    }
}

void TWindow::SetFlags(uint32_t flags) {
    const uint32_t old = mFlags;
    // Old 0x105 and value 0x0803 give 0x0805: the low byte stays, the high byte is taken whole,
    // and here the visible bit is cleared.
    mFlags = (old & 0xFFu) | (flags & 0xFF00u);
    if ((old ^ mFlags) & kWindowVisible)
        MarkDirty();
    // Only a shown picture hides what lies below its dialog: shown or
    // hidden, a group takes the pictures in it along.
    if (TModalWindow* modal = GetModalParent()) {
        // A visibility change re-reports the whole subtree, since hiding a group hides every
        // picture in it. Other changes report only this window.
        if ((old ^ mFlags) & kWindowVisible)
            ReportCovers(modal);
        else
            ReportCover(modal->GetWidth(), modal->GetHeight());
    }
}

void TWindow::FitToChildren() {
    GetLargest largest(GetWidth(), GetHeight());
    ForEachChild(largest);
    SetSize(largest.right, largest.bottom);
}

// The point is in this window's coordinates, the space of the children's rects. Front first, so
// the top-most visible child wins.
TWindow* TWindow::ChildAt(TPoint point) const {
    for (TWindow* child : mChildren) {
        if (child->mRect.Contains(point.x, point.y) && IsVisibleAlongChain(child))
            return child;
    }
    return const_cast<TWindow*>(this);
}

// Depth 0 gives null, and a depth limit reached below a hit child gives null as well. Each level
// converts the point into the child's own coordinates.
TWindow* TWindow::DeepestChildAt(TPoint point, int32_t depth) {
    if (depth == 0)
        return nullptr;
    TWindow* child = ChildAt(point);
    if (child == this)
        return this;
    return child->DeepestChildAt(child->ParentToChild(point), depth < 0 ? int32_t(-1) : depth - 1);
}

// Offers the event to this window, moves focus on a left press, then tries the modal fallback,
// lower siblings under the point and finally the parent. The return is true only when some
// window's handler returned true.
bool TWindow::HandleEvent(const TEvent& event, bool focusDone) {
    const TPoint point(event.x, event.y);
    // The low byte of the code serves as the character for OnChar and for the "raw:" text.
    const auto low = static_cast<char>(event.code & 0xFF);
    bool handled = false;
    // 1.
    switch (event.type) {
    case kEventLeftButtonDown:
        handled = OnMouseDown(point);
        break;
    case kEventOtherButton:
        handled = OnMouseButton(point, event.code);
        break;
    case kEventLeftButtonUp:
        handled = OnMouseUp(point);
        break;
    case kEventPointerMove:
        handled = OnMouseMove(point);
        break;
    case kEventHover:
        handled = OnMouseHover(point);
        break;
    case kEventKeyDown:
        handled = OnKeyDown(static_cast<int8_t>(event.code & 0xFF), event.modifiers);
        break;
    case kEventKeyUp:
        handled = OnKeyUp(static_cast<int8_t>(event.code & 0xFF));
        break;
    case kEventCharacter:
        // The character of a press that fired a hot key is eaten once, before any handler sees it.
        if (gSwallowNextChar) {
            gSwallowNextChar = false;
            return true;
        }
        handled = OnChar(low);
        break;
    case kEventUnicodeCharacter: {
        if (gSwallowNextChar) {
            gSwallowNextChar = false;
            return true;
        }
        TString text = TString::FromCodePoint(static_cast<uint32_t>(event.code));
        handled = OnText(text);
        // OnChar is tried only when the code became a single character.
        if (!handled && text.Length() == 1)
            handled = OnChar(low);
        break;
    }
    default:
        break;
    }
    // 2. The focus moves once per left press, handled or not.
    if (event.type == kEventLeftButtonDown && !focusDone) {
        // Starts at the receiving window, so the deepest focusable window on the chain wins.
        // focusDone passes down the routing calls, so later windows on the route leave the focus
        // alone.
        for (TWindow* window = this; window; window = window->mParent) {
            if (window->mFlags & kWindowTakesFocus) {
                if (TWindowManager* manager = TWindowManager::Instance())
                    manager->SetFocus(window);
                focusDone = true;
                break;
            }
        }
    }
    // 3.
    if (handled)
        return true;
    // 4. The modal fallback.
    if (IsModalRoot()) {
        // With "overlaymouse" set, unhandled events pass the modal without a press-any-key
        // message.
        if (GetSettingBool("overlaymouse"))
            return false;
        TString text;
        if (event.type == kEventLeftButtonUp)
            text = "mouse:up";
        else if (event.type == kEventKeyDown)
            text = TString("raw:") + TString(&low, 1);
        // Only a left button release or a key press posts a message; every unhandled event still
        // returns false here.
        if (!text.IsEmpty()) {
            if (TWindowManager* manager = TWindowManager::Instance())
                manager->PostMessage(new TMessage(TMessage::kPressAnyKey, text));
        }
        return false;
    }
    // 5.
    TEvent copy = event;
    const bool pointer = IsPointerEvent(event.type);
    if (pointer) {
        // The point moves into the parent's coordinates, the space where siblings and the parent
        // are tested.
        TPoint inParent = ChildToParent(point);
        copy.x = inParent.x;
        copy.y = inParent.y;
    }
    if (!mParent)
        return false;
    // 6. A window lower in the parent's stacking order under the point.
    // Only pointer events have a point: key and character events go from
    // the focus up through its ancestors, so that a window that happens to
    // lie at (0,0) never takes them.
    auto it = std::find(mParent->mChildren.begin(), mParent->mChildren.end(), this);
    if (pointer && it != mParent->mChildren.end()) {
        for (++it; it != mParent->mChildren.end(); ++it) {
            TWindow* sibling = *it;
            // Entries after this window are lower in the stacking order; the first visible one
            // under the point takes the event.
            if (!sibling->mRect.Contains(copy.x, copy.y) || !IsVisibleAlongChain(sibling))
                continue;
            const TPoint screen = mParent->LocalToScreen(TPoint(copy.x, copy.y));
            // Screen coordinates bridge the parent's and the target's spaces, whatever depth the
            // target has.
            TWindow* target = sibling->DeepestChildAt(sibling->ScreenToLocal(screen), -1);
            TPoint handed = target->ScreenToLocal(screen);
            copy.x = handed.x;
            copy.y = handed.y;
            return target->HandleEvent(copy, focusDone);
        }
    }
    // 7.
    return mParent->HandleEvent(copy, focusDone);
}

// The callee owns the message: every path deletes it or hands it to the manager's scripts.
void TWindow::SendMessage(TMessage* message) {
    if (!message)
        return;
    for (TWindow* window = this; window; window = window->mParent) {
        if (window->OnMessage(message)) {
            delete message;
            return;
        }
        // Only the first modal root met ends the climb; windows above it never see the message.
        if (!window->IsModalRoot())
            continue;
        TWindow* focus = window->IsKindOf(TModalWindow::GetClassId())
                             ? static_cast<TModalWindow*>(window)->GetFocusChild()
                             : nullptr;
        if (focus) {
            // A script wrapper is replaced by a plain TMessage with the same type, name and target
            // before the focus child gets it.
            if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
                TMessage* plain =
                    new TMessage(message->GetType(), message->GetName(), message->GetTarget());
                delete message;
                message = plain;
            }
            if (focus->OnMessage(message)) {
                delete message;
                return;
            }
        }
        // Unhandled by the window chain and the focus child, the message goes to the scripts, or
        // is deleted without a manager.
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->PassToScript(message, nullptr);
        else
            delete message;
        return;
    }
    // No modal window above: the message is dropped.
    delete message;
}

bool TWindow::DrawTree(int pass) {
    // 1. and 2.
    if (!IsVisible())
        return false;
    // Pass 1 draws only first-pass windows whose parent is marked as drawn in that pass, and marks
    // them. Pass 2 then skips every marked window.
    if (pass == 1) {
        if (!(mFlags & kWindowFirstPass) || !mParent || !(mParent->mFlags & kWindowDrawnFirstPass))
            return false;
        mFlags |= kWindowDrawnFirstPass;
    } else if (pass == 2 && (mFlags & kWindowDrawnFirstPass)) {
        return false;
    }
    // 3.
    TGraphics* graphics = TGraphics::Get();
    const TRect screen = GetScreenRect();
    const TRect area = TRect::Intersection(graphics->GetClipRect(), screen);
    // An empty visible area returns true, as if drawn, though nothing is painted.
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    // 4. The top-most child is drawn last.
    graphics->PushViewport(screen);
    graphics->PushClipRect(area);
    Draw();
    // Back to front, so the top-most child is painted last, over its siblings.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        // Children flagged modal are not drawn as part of their parent's tree.
        if (!((*it)->mFlags & kWindowModal))
            (*it)->DrawTree(pass);
    }
    DrawOverlay();
    graphics->PopViewport();
    graphics->PopClipRect();
    return true;
}

// A modal window owns its own animator; other windows use their nearest TModalWindow ancestor.
TModalWindow* TWindow::GetAnimationOwner() {
    if (IsKindOf(TModalWindow::GetClassId()))
        return static_cast<TModalWindow*>(this);
    return GetModalParent();
}

TWindowAnim* TWindow::GetAnimator() {
    if (mAnimator)
        return mAnimator;
    mAnimator = new TWindowAnim(this);
    // With an owner, the animator takes the owner's clock and joins its task list. Without one it
    // stays pending, and the destructor deletes it.
    if (TModalWindow* owner = GetAnimationOwner()) {
        mAnimator->SetClock(&owner->GetClock());
        owner->AddTask(mAnimator);
        mAnimatorPending = false;
    } else {
        // Joins its modal's list once the window is attached under one.
        mAnimatorPending = true;
    }
    return mAnimator;
}

// Recurses through the whole subtree, since AddChild calls it only on the window being attached.
void TWindow::AdoptPendingAnimators() {
    if (mAnimator && mAnimatorPending) {
        if (TModalWindow* owner = GetAnimationOwner()) {
            mAnimator->SetClock(&owner->GetClock());
            owner->AddTask(mAnimator);
            mAnimatorPending = false;
        }
    }
    for (TWindow* child : mChildren)
        child->AdoptPendingAnimators();
}

// Makes the animator on first use, then sets its timing.
void TWindow::ScheduleAnimation(uint32_t delay, bool repeat, bool fromNow, bool catchUp) {
    GetAnimator()->Delay(delay, repeat, fromNow, catchUp);
}

// The caller now owns the animator; the window no longer deletes it and makes a new one on the
// next GetAnimator.
TWindowAnim* TWindow::DetachAnimator() {
    TWindowAnim* animator = mAnimator;
    if (animator)
        animator->ForgetWindow();
    mAnimator = nullptr;
    mAnimatorPending = false;
    return animator;
}

bool TWindowClearFlags::Visit(TWindow* window) {
    // Clears every bit absent from the mask; 0 clears all flags.
    window->mFlags &= mMask;
    if (mRecursive)
        window->ForEachChild(*this);
    return true;
}

bool TModalPoppedSpider::Visit(TWindow* window) {
    window->OnModalPopped();
    // Always recursive: every window of the subtree gets OnModalPopped, parents before their
    // children.
    window->ForEachChild(*this);
    return true;
}

bool TWindow::IsShown() const {
    // A chain that ends without reaching a modal root is not shown, however visible its windows
    // are.
    for (const TWindow* window = this; window; window = window->mParent) {
        if (!window->IsVisible())
            return false;
        if (window->IsModalRoot())
            return true;
    }
    return false;
}
