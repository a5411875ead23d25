#include "framework/core/prefs/TPrefsChangeList.h"

#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsStore.h"
#include "framework/core/settings/TSettings.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <random>
#include <string>
#include <vector>

namespace {

using Change = TPrefsChangeList::Change;
using Kind = TPrefsChangeList::ChangeKind;

Change Store(const char* key, const char* text, int user) {
    return {TString(key), TString(text), user, Kind::kStore};
}
Change Remove(const char* key, int user) {
    return {TString(key), TString(), user, Kind::kRemoveValue};
}
Change RemoveUser(int user) {
    return {TString(), TString(), user, Kind::kRemoveUser};
}

// A change as text: "k@0=v", "k@0-" (removed), "-@2" (player removed).
std::string Describe(const Change& change) {
    switch (change.kind) {
    case Kind::kStore:
        return change.key.ToStd() + "@" + std::to_string(change.userIndex) + "=" +
               change.text.ToStd();
    case Kind::kRemoveValue:
        return change.key.ToStd() + "@" + std::to_string(change.userIndex) + "-";
    case Kind::kRemoveUser:
        return "-@" + std::to_string(change.userIndex);
    }
    return "?";
}

std::string Describe(const TPrefsChangeList& list) {
    std::string text;
    for (const Change& change : list.Changes())
        text += (text.empty() ? "" : " ") + Describe(change);
    return text;
}

} // namespace

// What waits for the file after a run of changes: the latest of each
// value, in the place of its first change, with removals of players
// ending what a later change may replace.
TEST(TPrefsChangeList, KeepsTheLatestChangeOfEachValue) {
    const struct {
        const char* name;
        std::vector<Change> changes;
        const char* expected;
        size_t replaced;
    } cases[] = {
        {"a value stored again",
         {Store("a", "1", 0), Store("b", "x", 0), Store("a", "2", 0)},
         "a@0=2 b@0=x",
         1},
        {"the same key of other players and the globals",
         {Store("a", "1", 0), Store("a", "2", 1), Store("a", "3", -1), Store("a", "4", 1)},
         "a@0=1 a@1=4 a@-1=3",
         1},
        {"keys differ in case only", {Store("a", "1", 0), Store("A", "2", 0)}, "a@0=1 A@0=2", 0},
        {"removed, then stored", {Remove("a", 0), Store("a", "1", 0)}, "a@0=1", 1},
        {"removed twice", {Remove("a", 2), Remove("a", 2)}, "a@2-", 1},
        // A store to a player beyond the last adds the players before it;
        // the removal alone would not.
        {"stored, then removed", {Store("a", "1", 3), Remove("a", 3)}, "a@3=1 a@3-", 0},
        {"stored, removed, stored",
         {Store("a", "1", 3), Remove("a", 3), Store("a", "2", 3)},
         "a@3=1 a@3=2",
         1},
        {"a player removed in between",
         {Store("a", "1", 1), RemoveUser(0), Store("a", "2", 1), Store("a", "3", 1)},
         "a@1=1 -@0 a@1=3",
         1},
        {"a player removed twice", {RemoveUser(0), RemoveUser(0)}, "-@0 -@0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPrefsChangeList list;
        for (const Change& change : c.changes)
            list.Add(change);
        EXPECT_EQ(Describe(list), c.expected);
        EXPECT_EQ(list.Replaced(), c.replaced);
    }
}

// Lists appended to one another (commits taken by the writing thread after
// the ones that wait) keep the latest state across them, and the later one
// is emptied; a cleared list starts afresh.
TEST(TPrefsChangeList, AppendedListsKeepTheLatestStateAcrossThem) {
    TPrefsChangeList waiting;
    waiting.Add(Store("map", "1", 0));
    waiting.Add(Store("name", "Ann", 0));
    TPrefsChangeList later;
    later.Add(Store("map", "2", 0));
    later.Add(RemoveUser(1));
    later.Add(Store("map", "3", 0));
    waiting.Append(later);
    EXPECT_TRUE(later.IsEmpty());
    EXPECT_EQ(Describe(waiting), "map@0=2 name@0=Ann -@1 map@0=3");
    later.Add(Store("map", "4", 0));
    waiting.Append(later);
    EXPECT_EQ(Describe(waiting), "map@0=2 name@0=Ann -@1 map@0=4");
    waiting.Clear();
    waiting.Add(Store("map", "5", 0));
    EXPECT_EQ(Describe(waiting), "map@0=5");
    EXPECT_EQ(waiting.Size(), 1u);
}

// However a run of changes goes (values stored and removed, players added
// by a store beyond the last and removed), a file that takes the list
// ends as one that took every change: the same players with the same
// values. Random runs against two real stores.
TEST(TPrefsChangeList, AFileThatTakesTheListEndsAsOneThatTookEveryChange) {
    support::TempFolder folder("corvalo-change-list-");
    StartLog(folder.Path().c_str());
    SetSetting(TSettingKey::kEncryptionKey, "change-list-key");
    SetSetting(TSettingKey::kInstallKey, "");
    const unsigned seed = 20261213;
    std::mt19937 random(seed);
    const char* keys[] = {"a", "b", "map"};
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        const std::string every = (folder.Path() / ("every" + std::to_string(run))).string();
        const std::string latest = (folder.Path() / ("latest" + std::to_string(run))).string();
        TPrefsStore eachChange(TString(every.c_str()), false);
        TPrefsStore listed(TString(latest.c_str()), false);
        ASSERT_TRUE(eachChange.IsPersistent() && listed.IsPersistent());
        TPrefsChangeList list;
        for (int step = 0; step < 60; ++step) {
            const int kind = static_cast<int>(random() % 10);
            const int user = static_cast<int>(random() % 6) - 1;
            const char* key = keys[random() % 3];
            Change change = kind < 6   ? Store(key, std::to_string(step).c_str(), user)
                            : kind < 9 ? Remove(key, user)
                                       : RemoveUser(std::max(user, 0));
            // As the database does: only a change the copy in memory took
            // goes to the file.
            if (eachChange.MakeChange(change))
                list.Add(change);
        }
        for (const Change& change : list.Changes())
            ASSERT_TRUE(listed.MakeChange(change)) << Describe(change);
        ASSERT_TRUE(eachChange.Commit() && listed.Commit());
        ASSERT_EQ(listed.GetUserCount(), eachChange.GetUserCount());
        for (int user = -1; user < eachChange.GetUserCount(); ++user) {
            const std::vector<TString> names = eachChange.GetKeys(user);
            ASSERT_EQ(listed.GetKeys(user), names) << "player " << user;
            for (const TString& name : names)
                EXPECT_EQ(listed.GetValue(name, "", user).ToStd(),
                          eachChange.GetValue(name, "", user).ToStd())
                    << name.CStr() << "@" << user;
        }
    }
    StartLog(nullptr);
}
