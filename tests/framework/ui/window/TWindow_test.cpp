/*
 * Tests for the window tree. They cover placement from Lua style tables through Init and PostInit,
 * the child list's front-to-back order for hits, visits and deletion, search by flag or depth,
 * flag masking, fitting to children, ids, class identity, style fallback, layers, and animators
 * joining a modal's tasks. The WindowTree fixture makes RecordingWindows that append "name:event"
 * entries to one shared log. Its LuaStyles builds the tables that TWindowStyle reads. Every test
 * ends by destroying each root it built, and destroying a root deletes its whole subtree.
 */
#include "framework/ui/window/TWindow.h"

#include "framework/ui/WindowFixture.h"
#include "framework/ui/window/TLayeredWindow.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WindowTree : public ::testing::Test {
protected:
    // Windows come from new and are not owned by the fixture. A test must either add each one to a
    // tree that it destroys, or destroy or delete the window itself.
    RecordingWindow* Make(const char* name, TRect rect = TRect()) {
        return new RecordingWindow(name, log, rect);
    }
    // Entries read "name:event", such as "child:attached" or "root:deleted". The tests compare the
    // whole sequence, so order matters.
    std::vector<std::string> log;
    // Both builds style tables from Lua source and runs statements, such as setting
    // gCurrentDefaultStyle.
    LuaStyles lua;
};

// ---- Placement

struct PlacementCase {
    const char* what;
    // With -1 the parent is still made, for uniform cleanup, but the window is never attached to
    // it.
    int32_t parentWidth; // -1: no parent
    int32_t parentHeight;
    // The window's rect before Init. A non-zero left or size here survives the style's x or w.
    TRect start;
    const char* style;
    // For example, "centre" gives left 270, which is (640 - 100) / 2. "far edge" gives 630, which
    // is 640 - 10. "negative size" with x=100 and w=-50 spans 50 to 100.
    TRect afterInit;
};

// Further worked rows: "bottom anchor" puts the bottom at 480 - 20 = 460 and the top 20 above it.
// "centre anchor" centres a 50-wide box on x=100, giving 75 to 125. "kMax less 20" ends 20 short
// of the parent's 640.
const PlacementCase kPlacementCases[] = {
    {"plain, no parent", -1, -1, TRect(), "{x=10, y=20, w=30, h=40}", TRect(10, 20, 40, 60)},
    {"centre", 640, 480, TRect(), "{x=80000, w=100, h=10}", TRect(270, 0, 370, 10)},
    {"centre offset", 640, 480, TRect(), "{x=80010, y=80000, w=100, h=10}",
     TRect(280, 235, 380, 245)},
    {"far edge", 640, 480, TRect(), "{x=159990, w=50, h=10}", TRect(630, 0, 680, 10)},
    {"far edge, right anchor", 640, 480, TRect(), "{x=159990, w=50, h=10, align=2}",
     TRect(580, 0, 630, 10)},
    {"bottom anchor", 640, 480, TRect(), "{y=159980, w=10, h=20, align=8}", TRect(0, 440, 10, 460)},
    {"centre anchor", 640, 480, TRect(), "{x=100, w=50, h=10, align=1}", TRect(75, 0, 125, 10)},
    {"negative without align", 640, 480, TRect(), "{x=-20, w=50, h=10}", TRect(620, 0, 670, 10)},
    {"negative with align", 640, 480, TRect(), "{x=-20, w=50, h=10, align=0}",
     TRect(-20, 0, 30, 10)},
    {"kMax width", 640, 480, TRect(), "{x=10, w=160000, h=10}", TRect(10, 0, 640, 10)},
    {"kMax less 20", 640, 480, TRect(), "{x=10, w=159980, h=10}", TRect(10, 0, 620, 10)},
    {"negative size", 640, 480, TRect(), "{x=100, w=-50, h=10}", TRect(50, 0, 100, 10)},
    {"centred fill", 640, 480, TRect(), "{x=80010, w=160000, h=10}", TRect(20, 0, 640, 10)},
    {"centred fill before centre", 640, 480, TRect(), "{x=79990, w=160000, h=10}",
     TRect(0, 0, 620, 10)},
    {"coded position, parent without width", 0, 0, TRect(), "{x=80000, w=100, h=10}", TRect()},
    {"coded position, no size yet", 640, 480, TRect(), "{x=80000, h=10}", TRect()},
    {"centre anchor without size", 640, 480, TRect(), "{x=100, h=10, align=1}", TRect()},
    {"non-zero left kept", 640, 480, TRect(5, 0, 5, 0), "{x=100, w=10, h=10}", TRect(5, 0, 15, 10)},
    {"non-zero size kept", 640, 480, TRect(0, 0, 30, 40), "{x=100, w=10, h=10}",
     TRect(100, 0, 130, 40)},
    // Numbers past what placement works with are clamped to its limit
    // (2^24) before any sum or negation, and numbers past the integers
    // read as not given.
    {"the lowest integer as a size", 640, 480, TRect(), "{x=100, w=-2147483648, h=10}",
     TRect(159900, 0, 160000, 10)},
    {"the lowest integer anchored right", 640, 480, TRect(), "{x=-2147483648, w=10, h=10, align=2}",
     TRect(-16777226, 0, -16777216, 10)},
    {"a size past the integers", 640, 480, TRect(), "{x=100, w=-1e308, h=10}",
     TRect(100, 0, 100, 10)},
    {"a NaN position", 640, 480, TRect(), "{x=0/0, w=10, h=10}", TRect(0, 0, 10, 10)},
};

TEST_F(WindowTree, Placement_ResolvesEachCodedCaseThroughInit) {
    for (const PlacementCase& c : kPlacementCases) {
        SCOPED_TRACE(c.what);
        // The parent's rect width of -1 is harmless because no case reads the parent's size unless
        // the window is attached.
        RecordingWindow* parent = Make("parent", TRect(0, 0, c.parentWidth, c.parentHeight));
        RecordingWindow* window = Make("window", c.start);
        if (c.parentWidth >= 0)
            parent->AddChild(window, false);
        auto table = lua.Table(c.style);
        TWindowStyle style(table.get());
        // Position and size are resolved here against the parent's size. Cases whose answer
        // depends on an unknown size expect an empty rect.
        window->Init(style);
        EXPECT_EQ(window->GetRect(), c.afterInit);
        // An unattached window is not reached by the parent's Destroy, so it must go on its own.
        if (c.parentWidth < 0)
            window->Destroy();
        parent->Destroy();
    }
}

// With fit=true and coded centre positions, Init leaves the rect empty. PostInit then fits to the
// children and centres the result. Here the children span 200 by 100. In 640 by 480 that gives
// left (640 - 200) / 2 = 220 and top (480 - 100) / 2 = 190.
TEST_F(WindowTree, Placement_ACentredWindowWaitsForFitAndIsPlacedByPostInit) {
    RecordingWindow* parent = Make("parent", TRect(0, 0, 640, 480));
    RecordingWindow* window = Make("panel");
    parent->AddChild(window, false);
    auto table = lua.Table("{name='panel', x=80000, y=80000, fit=true}");
    TWindowStyle style(table.get());
    window->Init(style);
    EXPECT_EQ(window->GetRect(), TRect());
    EXPECT_EQ(window->GetName(), TString("panel"));
    window->AddChild(Make("a", TRect(0, 0, 200, 40)), false);
    window->AddChild(Make("b", TRect(20, 60, 120, 100)), false);
    window->PostInit(style);
    EXPECT_EQ(window->GetRect(), TRect(220, 190, 420, 290));
    parent->Destroy();
}

// ---- Tree

TEST_F(WindowTree, AddChild_PutsTheNewestChildInFrontForHits) {
    // Second overlaps first from (10,10) to (50,50), so hits in the overlap show which child is in
    // front.
    RecordingWindow* root = Make("root", TRect(0, 0, 100, 100));
    RecordingWindow* first = Make("first", TRect(0, 0, 50, 50));
    RecordingWindow* second = Make("second", TRect(10, 10, 60, 60));
    EXPECT_TRUE(root->AddChild(first));
    EXPECT_TRUE(root->AddChild(second));
    // The newest child goes to the front of the list, and the front wins hits.
    EXPECT_EQ(root->GetChildren().front(), second);
    EXPECT_EQ(root->GetChildren().back(), first);
    EXPECT_EQ(first->GetParent(), root);
    EXPECT_EQ(root->ChildAt(TPoint(20, 20)), second);
    EXPECT_EQ(root->ChildAt(TPoint(5, 5)), first);
    // A point inside the root but on no child returns the root itself.
    EXPECT_EQ(root->ChildAt(TPoint(90, 90)), root);
    EXPECT_EQ(root->DeepestChildAt(TPoint(20, 20), 0), nullptr);
    // Adding a child twice keeps one entry.
    EXPECT_TRUE(root->AddChild(first, false));
    EXPECT_EQ(root->GetChildCount(), 2u);
    root->Destroy();
}

// With attachAnswer false, the child's OnAttached refuses. AddChild then unlinks it again, so
// neither the list nor the parent pointer keeps it.
TEST_F(WindowTree, AddChild_RefusedByOnAttachedIsUndone) {
    RecordingWindow* root = Make("root");
    RecordingWindow* child = Make("child");
    child->attachAnswer = false;
    EXPECT_FALSE(root->AddChild(child));
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"child:attached"});
    // Without notification nothing is asked.
    EXPECT_TRUE(root->AddChild(child, false));
    EXPECT_EQ(log.size(), 1u);
    root->Destroy();
}

// With the bool form, false matches only the window itself, and true walks the whole tree front
// child first. That is why b's "deep" is found before a's. With the depth form, 0 is the window
// itself, each step adds a generation, and -1 has no limit.
TEST_F(WindowTree, FindChild_SearchesByFlagOrDepth) {
    RecordingWindow* root = Make("root");
    RecordingWindow* a = Make("a");
    RecordingWindow* a1 = Make("a1");
    RecordingWindow* deep = Make("deep");
    RecordingWindow* b = Make("b");
    RecordingWindow* sameName = Make("deep");
    root->AddChild(a, false);
    root->AddChild(b, false);
    a->AddChild(a1, false);
    a1->AddChild(deep, false);
    b->AddChild(sameName, false);
    struct {
        const char* name;
        int mode; // 0 recursive flag false, 1 true, 2 depth
        int32_t depth;
        TWindow* expected;
    } cases[] = {
        {"root", 0, 0, root},
        {"a", 0, 0, nullptr},
        {"a", 1, 0, a},
        {"deep", 1, 0, sameName}, // the top-most child (b) is searched first
        {"root", 2, 0, root},
        {"a", 2, 0, nullptr},
        {"a", 2, 1, a},
        {"a1", 2, 1, nullptr},
        {"a1", 2, 2, a1},
        {"deep", 2, 3, sameName},
        {"deep", 2, -1, sameName},
        {"missing", 2, -1, nullptr},
        {"missing", 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode) + " depth " +
                     std::to_string(c.depth));
        // Calling with a bool literal selects the flag overload; the int32_t casts further down
        // select the depth overload.
        TWindow* found =
            c.mode == 2 ? root->FindChild(c.name, c.depth) : root->FindChild(c.name, c.mode == 1);
        EXPECT_EQ(found, c.expected);
    }
    // RemoveChild only detaches, so the removed window still needs its own Destroy.
    b->RemoveChild(sameName);
    sameName->Destroy();
    EXPECT_EQ(root->FindChild("deep", int32_t(2)), nullptr);
    // Deep sits three levels down (root, a, a1, deep), so a depth of 2 misses it.
    EXPECT_EQ(root->FindChild("deep", int32_t(3)), deep);
    root->Destroy();
}

// SetFlags keeps the current low byte, replaces the second byte, and drops all higher bits. From
// 0x901, writing 0x100 gives 0x101. Writing 0xFFFFFEFE then gives 0xFE01: the low 0x01 is kept and
// 0xFE is taken.
TEST_F(WindowTree, SetFlags_KeepsTheLowByteAndTakesTheSecond) {
    RecordingWindow* window = Make("w");
    window->AddFlags(kWindowModal | kWindowOpaque);
    EXPECT_EQ(window->GetFlags(), 0x901u);
    window->SetFlags(0x100);
    EXPECT_EQ(window->GetFlags(), 0x101u);
    window->SetFlags(0xFFFFFEFEu);
    EXPECT_EQ(window->GetFlags(), 0xFE01u);
    window->Destroy();
}

// Fitting measures the children's right and bottom edges. Width stays 300 even though the widest
// child reaches only 250. Height grows from 200 to 260, which is b's bottom.
TEST_F(WindowTree, FitToChildren_GrowsAndNeverShrinks) {
    RecordingWindow* window = Make("w", TRect(10, 10, 310, 210));
    window->AddChild(Make("a", TRect(0, 0, 250, 100)), false);
    window->AddChild(Make("b", TRect(100, 200, 150, 260)), false);
    window->FitToChildren();
    EXPECT_EQ(window->GetWidth(), 300);
    EXPECT_EQ(window->GetHeight(), 260);
    window->Destroy();
}

// Takes every child it visits out of the parent.
class Remover : public TWindowSpider {
public:
    explicit Remover(TWindow* parent) : mParent(parent) {}
    // Visit detaches the child before ForEachChild moves on, so iteration must survive the list
    // shrinking under it. Returning true keeps the walk going to every child.
    bool Visit(TWindow* child) override {
        mParent->RemoveChild(child);
        seen.push_back(child->GetName().ToStd());
        removed.push_back(child);
        return true;
    }
    std::vector<std::string> seen;
    std::vector<TWindow*> removed;

private:
    TWindow* mParent;
};

// Forward order is front first, newest to oldest: c, b, a. FromBack reverses it. Detached children
// are no longer owned by root, so each is deleted here.
TEST_F(WindowTree, ForEachChild_LetsTheVisitorRemoveTheChildItVisits) {
    for (bool fromBack : {false, true}) {
        RecordingWindow* root = Make("root");
        for (const char* name : {"a", "b", "c"})
            root->AddChild(Make(name), false);
        Remover remover(root);
        EXPECT_TRUE(root->ForEachChild(remover, fromBack));
        const std::vector<std::string> forward = {"c", "b", "a"};
        const std::vector<std::string> backward = {"a", "b", "c"};
        EXPECT_EQ(remover.seen, fromBack ? backward : forward);
        EXPECT_EQ(root->GetChildCount(), 0u);
        for (TWindow* child : remover.removed) {
            EXPECT_EQ(child->GetParent(), nullptr);
            child->DeleteThis(1);
        }
        root->Destroy();
    }
}

// The log shows the window itself going first, then each child front to back, each with its own
// subtree: root, b, a, a1.
TEST_F(WindowTree, Destruction_DeletesTheWholeSubtreeFrontToBack) {
    RecordingWindow* root = Make("root");
    RecordingWindow* a = Make("a");
    root->AddChild(a, false);
    a->AddChild(Make("a1"), false);
    root->AddChild(Make("b"), false);
    root->Destroy();
    EXPECT_EQ(log,
              (std::vector<std::string>{"root:deleted", "b:deleted", "a:deleted", "a1:deleted"}));
}

// Deleting an attached child unlinks it from its parent at once. The siblings left keep their
// order, and the log records each deletion immediately.
TEST_F(WindowTree, Destruction_OfAnAttachedChildLeavesItsSiblingsInOrder) {
    RecordingWindow* root = Make("root");
    std::vector<RecordingWindow*> children;
    for (const char* name : {"a", "b", "c", "d"}) {
        children.push_back(Make(name));
        root->AddChild(children.back(), false);
    }
    // In front first: d c b a. One from the middle, the front and the back.
    for (RecordingWindow* gone : {children[1], children[3], children[0]})
        gone->DeleteThis(1);
    ASSERT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(root->GetChildren().front(), children[2]);
    root->Destroy();
    EXPECT_EQ(log, (std::vector<std::string>{"b:deleted", "d:deleted", "a:deleted", "root:deleted",
                                             "c:deleted"}));
}

TEST_F(WindowTree, IdString_IsEightHexDigitsPaddedWithBlanks) {
    RecordingWindow* window = Make("w");
    char expected[16];
    // The expected text is the id in lowercase hex, right-aligned in eight columns.
    std::snprintf(expected, sizeof expected, "%8x", window->GetId());
    EXPECT_EQ(window->GetIdString(), TString(expected));
    EXPECT_EQ(window->GetIdString().Length(), 8);
    RecordingWindow* next = Make("n");
    // Ids follow creation order, one apart.
    EXPECT_EQ(next->GetId(), window->GetId() + 1);
    window->Destroy();
    next->Destroy();
}

// IsKindOf is true for the class and every class it derives from, and false across siblings. The
// assertion below shows that the creator function doubles as TWindow's class id.
TEST_F(WindowTree, ClassIdentity_FollowsTheClassChain) {
    TWindow* modal = TModalWindow::Create();
    TWindow* layered = TLayeredWindow::Create();
    EXPECT_TRUE(modal->IsKindOf(TModalWindow::GetClassId()));
    EXPECT_TRUE(modal->IsKindOf(TWindow::GetClassId()));
    EXPECT_FALSE(modal->IsKindOf(TLayeredWindow::GetClassId()));
    EXPECT_FALSE(layered->IsKindOf(TModalWindow::GetClassId()));
    EXPECT_STREQ(modal->GetClassName(), "TModalWindow");
    EXPECT_EQ(modal->GetFlags(), kWindowVisible | kWindowModal | kWindowTakesFocus);
    EXPECT_EQ(TWindow::GetClassId(), TWindow::GetCreator());
    modal->DeleteThis(1);
    layered->DeleteThis(1);
}

// ---- Styles

TEST_F(WindowTree, Style_FallsBackToTheDefaultStyleAndItsParents) {
    ASSERT_TRUE(lua.Run("gCurrentDefaultStyle = { size = 12, parent = { font = 'serif', "
                        "parent = { sound = 'click' } } }"));
    auto table = lua.Table("{ size = 20, colour = {0.5, 1}, parent = { own = 1 }, flag = 0, "
                           "text = 42 }");
    TWindowStyle style(table.get());
    // The stack depth is saved so that every reader can be checked to leave the Lua stack as it
    // found it.
    const int top = lua_gettop(lua.State());
    EXPECT_EQ(style.GetInt("size", 0), 20);
    EXPECT_EQ(style.GetString("font"), TString("serif"));
    EXPECT_EQ(style.GetString("sound"), TString("click"));
    EXPECT_EQ(style.GetString("text"), TString("42"));
    EXPECT_EQ(style.GetInt("own", 7), 7) << "the window table's own parent is not followed";
    EXPECT_EQ(style.GetString("missing", "none"), TString("none"));
    EXPECT_FALSE(style.GetBool("flag", true));
    TColor colour = style.GetColor("colour", TColor(9, 9, 9, 9));
    EXPECT_EQ(colour.r, 0.5f);
    EXPECT_EQ(colour.g, 1.0f);
    EXPECT_EQ(colour.b, 0.0f) << "a missing element reads 0";
    EXPECT_EQ(colour.a, 0.0f);
    EXPECT_EQ(style.GetColor("none", TColor(1, 2, 3, 4)).a, 4.0f);
    // The table returned by GetTable is held by the caller, hence the unique_ptr.
    std::unique_ptr<TLuaTable> sub(style.GetTable("parent"));
    EXPECT_NE(sub, nullptr);
    EXPECT_EQ(style.GetTable("missing"), nullptr);
    EXPECT_EQ(lua_gettop(lua.State()), top) << "the readers restore the stack";
    // Without a default style nothing is found beyond the table.
    ASSERT_TRUE(lua.Run("gCurrentDefaultStyle = nil"));
    EXPECT_EQ(style.GetString("font", "plain"), TString("plain"));
    EXPECT_EQ(style.GetNumber("size", 0), 20.0);
}

// ---- Layers

TEST_F(WindowTree, Layers_ShowTheSelectedLayersChildren) {
    auto* layered = new TLayeredWindow(3);
    RecordingWindow* zero = Make("zero");
    RecordingWindow* two = Make("two");
    RecordingWindow* all = Make("all");
    layered->AddChild(zero, false);
    // A child joins the layer selected when it is added. With kAllLayers, it joins every layer.
    layered->SelectLayer(2);
    layered->AddChild(two, false);
    layered->SelectLayer(TLayeredWindow::kAllLayers);
    layered->AddChild(all, false);
    // Lists visible children in list order, front first, so the newest child, "all", comes first.
    auto shown = [&] {
        std::string names;
        for (TWindow* child : layered->GetChildren())
            names += child->IsVisible() ? child->GetName().ToStd() + " " : "";
        return names;
    };
    // Selecting all layers shows layer 0's list.
    EXPECT_EQ(shown(), "all zero ") << "all layers show layer 0's list";
    layered->SelectLayer(0);
    EXPECT_EQ(shown(), "all zero ");
    layered->SelectLayer(2);
    EXPECT_EQ(shown(), "all two ");
    // Selecting the selected layer changes nothing, even a child hidden
    // meanwhile.
    two->SetFlags(two->GetFlags() & ~kWindowVisible);
    // Re-selecting the current layer does not refresh visibility, so the child hidden by hand
    // stays hidden.
    layered->SelectLayer(2);
    EXPECT_EQ(shown(), "all ");
    // A removed child leaves every layer.
    layered->RemoveChild(all);
    EXPECT_TRUE(layered->GetLayerWindows(0).size() == 1 && layered->GetLayerWindows(2).size() == 1);
    all->SetFlags(all->GetFlags() & ~kWindowVisible);
    // Removed and hidden, "all" is not shown again by switching layers.
    layered->SelectLayer(0);
    EXPECT_EQ(shown(), "zero ");
    EXPECT_FALSE(all->IsVisible());
    all->Destroy();
    layered->DeleteThis(1);
}

// ---- Cover set, animators, without a manager

TEST_F(WindowTree, Animator_MadeBeforeItsModalJoinsItsListOnAttach) {
    auto* modal = new TModalWindow;
    RecordingWindow* group = Make("group");
    RecordingWindow* picture = Make("picture");
    group->AddChild(picture, false);
    // The animator exists before any modal is above the picture, so it is held pending on the
    // window.
    picture->ScheduleAnimation(10, true, true, false);
    ASSERT_NE(picture->GetAnimator(), nullptr);
    EXPECT_EQ(modal->GetTasks().Count(), 0u);
    // Attaching with notification passes down the subtree. The pending animator moves into the
    // modal's task list and runs on the modal's clock.
    modal->AddChild(group);
    EXPECT_EQ(modal->GetTasks().Count(), 1u);
    EXPECT_TRUE(modal->GetTasks().Contains(picture->GetAnimator()));
    EXPECT_EQ(picture->GetAnimator()->GetClock(), &modal->GetClock());
    // A window with its own pending animator that never gets a modal takes
    // it along when it goes.
    RecordingWindow* loose = Make("loose");
    // This animator never joins a modal, and Destroy takes it along with the window.
    loose->ScheduleAnimation(10, false, true, false);
    loose->Destroy();
    // The modal's tasks go before its windows.
    modal->DeleteThis(1);
}

// With keepAnimating false, the first run of OnAnimate ends the task. The task list empties, and
// the window's animator pointer is cleared.
TEST_F(WindowTree, Animator_EndsWhenOnAnimateSaysSoAndIsMadeAgainLater) {
    auto* modal = new TModalWindow;
    RecordingWindow* window = Make("w");
    modal->AddChild(window, false);
    modal->OnAttached();
    window->keepAnimating = false;
    window->ScheduleAnimation(0, true, true, false);
    modal->RunTasks(0);
    // RunTasks(0) ran the task exactly once.
    EXPECT_EQ(window->animations, 1);
    EXPECT_EQ(modal->GetTasks().Count(), 0u);
    EXPECT_EQ(window->DetachAnimator(), nullptr) << "the task's end cleared the pointer";
    // A fresh schedule goes straight into the attached modal's tasks.
    window->ScheduleAnimation(0, true, true, false);
    EXPECT_EQ(modal->GetTasks().Count(), 1u);
    modal->DeleteThis(1);
}

} // namespace
