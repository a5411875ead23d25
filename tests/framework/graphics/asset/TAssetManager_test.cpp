/*
 * Tests of the asset manager, checked through what it returns and counts and through a journal
 * that the assets write to. JournalAsset appends "release <name>" or "restore <name>" to a vector
 * owned by each test, so a test can compare the order of calls with a literal list. The tests
 * expect the manager not to keep an asset alive: once a test drops its own shared_ptr, the entry
 * is dead. They also cover when entries are created, swept or erased, and that GetAssetManager
 * points at the one manager that is live.
 */
#include "framework/graphics/asset/TAssetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

namespace {

// An asset that writes down each release and restore, in order, into a
// journal shared by the test.
class JournalAsset : public TAsset {
public:
    JournalAsset(std::string name, std::vector<std::string>* journal)
        : mName(std::move(name)), mJournal(journal) {}
    const char* GetClassName() const override { return "JournalAsset"; }
    static TClassId GetClassId() {
        // The address of this function-local static is the class id, so each class that defines
        // its own gets a distinct one; the stored value is never read.
        static const char id = 0;
        return &id;
    }
    // Gives a match for its own id and passes any other id to TAsset, so the asset also counts as
    // a TAsset (the check at 140).
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }
    void ReleaseResources() override { mJournal->push_back("release " + mName); }
    void RestoreResources() override { mJournal->push_back("restore " + mName); }

private:
    std::string mName;
    // The vector belongs to the test; the asset only appends to it.
    std::vector<std::string>* mJournal;
};

TEST(TAssetManager, DroppedAssetIsNotFound) {
    TAssetManager manager;
    std::vector<std::string> journal;
    auto asset = std::make_shared<JournalAsset>("a", &journal);
    manager.RegisterAsset("a", asset);
    EXPECT_EQ(manager.GetAsset("a"), asset);
    // The test's pointer was the only owner, so the lookup that follows is expected to find
    // nothing.
    asset.reset();
    EXPECT_EQ(manager.GetAsset("a"), nullptr);
}

TEST(TAssetManager, LookingUpUnknownNameLeavesEmptyEntryUntilReleaseAll) {
    TAssetManager manager;
    EXPECT_EQ(manager.GetAsset("nothing"), nullptr);
    // The failed GetAsset above still left an empty entry for "nothing", which is why the count is
    // 1 here.
    EXPECT_EQ(manager.GetCount(), 1u);
    EXPECT_EQ(manager.Find("other"), nullptr);
    EXPECT_EQ(manager.GetCount(), 1u) << "Find adds no entry";
    manager.ReleaseAll();
    EXPECT_EQ(manager.GetCount(), 0u);
}

TEST(TAssetManager, ReleaseAllOnceEachLiveAndErasesDead) {
    TAssetManager manager;
    std::vector<std::string> journal;
    auto b = std::make_shared<JournalAsset>("b", &journal);
    auto a = std::make_shared<JournalAsset>("a", &journal);
    auto dead = std::make_shared<JournalAsset>("dead", &journal);
    manager.RegisterAsset("b", b);
    manager.RegisterAsset("a", a);
    manager.RegisterAsset("c", dead);
    dead.reset();
    // "b" was registered first, yet the journal expects "release a" before "release b", so the
    // walk follows name order. "c" is dead, so it is skipped and erased, and the count goes from 3
    // to 2.
    manager.ReleaseAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"release a", "release b"}));
    EXPECT_EQ(manager.GetCount(), 2u);

    journal.clear();
    b.reset();
    // With "b" dropped, only "a" is restored; unlike ReleaseAll, RestoreAll leaves the dead "b"
    // entry in place.
    manager.RestoreAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"restore a"}));
    EXPECT_EQ(manager.GetCount(), 2u) << "RestoreAll keeps dead entries";
}

TEST(TAssetManager, ReleaseMayRemoveItsOwnEntry) {
    class SelfRemoving : public TAsset {
    public:
        explicit SelfRemoving(TAssetManager* m) : mManager(m) {}
        // Removes its own entry while ReleaseAll is walking the map; the test expects the walk to
        // go on and still reach "zzz".
        void ReleaseResources() override { mManager->RemoveAsset("self"); }
        TAssetManager* mManager;
    };
    TAssetManager manager;
    auto self = std::make_shared<SelfRemoving>(&manager);
    auto other = std::make_shared<TAsset>();
    manager.RegisterAsset("self", self);
    manager.RegisterAsset("zzz", other);
    manager.ReleaseAll();
    EXPECT_EQ(manager.GetCount(), 1u);
    EXPECT_EQ(manager.GetAsset("zzz"), other);
}

TEST(TAssetManager, RegisterReplacesAndRemoveErases) {
    TAssetManager manager;
    auto first = std::make_shared<TAsset>();
    auto second = std::make_shared<TAsset>();
    // Register and RegisterAsset write the same entry, so the second call replaces "first".
    manager.Register("x", first);
    manager.RegisterAsset("x", second);
    EXPECT_EQ(manager.GetAsset("x"), second);
    manager.RemoveAsset("x");
    EXPECT_EQ(manager.GetCount(), 0u);
}

TEST(TAssetManager, NamesAskedForWithoutEndDoNotGrowTheMap) {
    // Every name a script asks for and every asset that fails leaves an
    // entry; the dead ones go as the map doubles, the live ones stay.
    TAssetManager manager;
    std::vector<std::string> journal;
    std::vector<std::shared_ptr<TAsset>> live;
    for (int i = 0; i < 8; ++i) {
        live.push_back(std::make_shared<JournalAsset>("live", &journal));
        manager.RegisterAsset(TString::Format("live%d", i), live.back());
    }
    // Each name in the loop is over 1000 characters, so every entry the loop leaves behind is
    // costly to keep.
    const std::string longName(1000, 'n');
    size_t most = 0;
    // Each pass leaves two dead entries: the miss, and a failed asset owned only by a temporary.
    // Without sweeping, 50000 passes would leave 100000 entries, while the bound checked below is
    // twice kSweepEntries plus the 8 live ones.
    for (int i = 0; i < 50000; ++i) {
        manager.GetAsset(TString::Format("missing%d", i));
        manager.RegisterAsset(TString((longName + std::to_string(i)).c_str()),
                              std::make_shared<JournalAsset>("failed", &journal));
        most = std::max(most, manager.GetCount());
    }
    EXPECT_LT(most, 2 * TAssetManager::kSweepEntries + 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(manager.GetAsset(TString::Format("live%d", i)), live[static_cast<size_t>(i)]);
}

TEST(TAssetManager, GlobalManagerIsTheLiveOne) {
    // Outside any manager's lifetime the global is null, and constructing then destroying one sets
    // it and clears it.
    EXPECT_EQ(GetAssetManager(), nullptr);
    {
        TAssetManager manager;
        EXPECT_EQ(GetAssetManager(), &manager);
    }
    EXPECT_EQ(GetAssetManager(), nullptr);
}

TEST(TAsset, KindAnswersOwnAndBaseIds) {
    std::vector<std::string> journal;
    JournalAsset asset("a", &journal);
    TAsset base;
    EXPECT_TRUE(asset.IsKindOf(JournalAsset::GetClassId()));
    EXPECT_TRUE(asset.IsKindOf(TAsset::GetClassId()));
    EXPECT_TRUE(base.IsKindOf(TAsset::GetClassId()));
    // A base asset does not answer the derived id, since only JournalAsset::IsKindOf compares
    // against it.
    EXPECT_FALSE(base.IsKindOf(JournalAsset::GetClassId()));
    EXPECT_STREQ(base.GetClassName(), "TAsset");
    EXPECT_STREQ(asset.GetClassName(), "JournalAsset");
}

} // namespace
