/*
 * Fakes of the services a level reaches through LevelServices, which record what they are told and
 * answer from public fields a test fills in. Scripts keep global strings in a map and can run a
 * callback for each statement. Sounds, state writes and saves are kept as lists or counters.
 * FakeLevelServices holds one of each and builds the LevelServices from their addresses, so it
 * must outlive any level given that value.
 */
#pragma once

#include "game/levels/LevelServices.h"
#include "game/progress/QuestMap.h"
#include "game/state/dtUserState.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Recording stand-ins for the services of the game object and the levels:
// the script globals are a map, statements and sounds are logged, the
// progress store counts its saves, and the quest map is a list of locked
// flags with a current node.
class FakeScripts : public GameScripts {
public:
    // Stores the statement before calling onRun, so the callback sees it as statements.back() and
    // can set globals the caller reads next; always returns true.
    bool RunString(const TString& statement) override {
        statements.push_back(statement.ToStd());
        if (onRun)
            onRun(statements.back());
        return true;
    }
    TString GetGlobalString(const char* name) override {
        auto found = globals.find(name);
        // An unknown name gives an empty TString.
        return found == globals.end() ? TString() : TString(found->second.c_str());
    }
    void SetGame(const std::string& mode, const std::string& style, const std::string& difficulty) {
        globals["gGameMode"] = mode;
        globals["gGameStyle"] = style;
        globals["gGameDifficulty"] = difficulty;
    }
    int Count(const std::string& statement) const {
        int n = 0;
        for (const auto& s : statements)
            n += s == statement;
        return n;
    }

    std::map<std::string, std::string> globals;
    std::vector<std::string> statements;
    // Answers each statement as a script would, inside the call that ran it.
    std::function<void(const std::string&)> onRun;
};

class FakeSounds : public GameSounds {
public:
    void Play(const TString& name, bool loop) override {
        // A looping play is stored with " loop" appended, so Count must be given that suffix to
        // find it.
        played.push_back(name.ToStd() + (loop ? " loop" : ""));
    }
    void Stop(const TString& name) override { stopped.push_back(name.ToStd()); }
    // Counts plays only; stops are in stopped.
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& s : played)
            n += s == name;
        return n;
    }
    std::vector<std::string> played;
    std::vector<std::string> stopped;
};

class FakeStates : public GameStates {
public:
    TString GetValue(const TString& name) override {
        auto found = values.find(name.ToStd());
        return found == values.end() ? TString() : TString(found->second.c_str());
    }
    // Keeps the value as decimal text, which GetValue hands back.
    void SetValue(const TString& name, int32_t value) override {
        values[name.ToStd()] = std::to_string(value);
        written.push_back(name.ToStd() + "=" + std::to_string(value));
    }
    std::map<std::string, std::string> values;
    // Every write, in order.
    std::vector<std::string> written;
};

class FakeProgressStore : public ProgressStore {
public:
    dtUserState* GetUserState() override { return user; }
    void LoadUserData() override { ++loads; }
    void SaveUserData() override {
        ++saves;
        // The callback runs only when a user is set; saves is counted either way.
        if (onSave && user)
            onSave(*user);
    }
    void SaveMetamap() override { ++metamapSaves; }
    void SetCurrentUserInt(const TString& key, int value) override { ints[key.ToStd()] = value; }

    dtUserState* user = nullptr;
    int loads = 0;
    int saves = 0;
    int metamapSaves = 0;
    std::map<std::string, int> ints;
    // Sees the record as each save writes it.
    std::function<void(const dtUserState&)> onSave;
};

class FakeQuestMap : public QuestMap {
public:
    bool HasCurrentNode() const override { return hasCurrentNode; }
    // Without a current node the lives read 0, the level reads -1 and lives writes are ignored.
    int GetCurrentNodeLives() const override { return hasCurrentNode ? nodeLives : 0; }
    void SetCurrentNodeLives(int lives) override {
        // Lives below 1 are stored as 1: a write of 0 leaves 1.
        if (hasCurrentNode)
            nodeLives = lives > 0 ? lives : 1;
    }
    void CompleteCurrentNode(int score) override { completed.push_back(score); }
    void ResetScoresAndLives() override { ++resets; }
    int GetPendingReward() const override { return pendingReward; }
    int GetCurrentNodeReward() const override { return reward; }
    int GetCurrentNodeGoal() const override { return goal; }
    int GetCurrentNodeLevel() const override { return hasCurrentNode ? nodeLevel : -1; }
    int GetNodeCount() const override { return static_cast<int>(locked.size()); }
    bool IsNodeLocked(int index) const override {
        // An index outside the list counts as locked.
        return index < 0 || index >= GetNodeCount() || locked[static_cast<size_t>(index)];
    }
    bool IsAvatarUnlockPending() const override { return avatarPending; }
    // Also drops the pending avatar unlock.
    void ClearPendingReward() override {
        pendingReward = 0;
        avatarPending = false;
    }
    int GetWonPowerUp() const override { return wonPowerUp; }
    void ClearWonPowerUp() override { wonPowerUp = 0; }
    bool IsQuestFinished() const override { return finished; }
    void SetQuestFinished(bool f) override { finished = f; }

    bool hasCurrentNode = true;
    int nodeLives = 3;
    std::vector<int> completed;
    int resets = 0;
    int pendingReward = 0;
    int reward = 0;
    int goal = 0;
    int nodeLevel = 0;
    // Five nodes, the first unlocked.
    std::vector<bool> locked{false, true, true, true, true};
    bool avatarPending = false;
    int wonPowerUp = 0;
    bool finished = false;
};

// All of them, installed for the fixture's lifetime.
struct FakeLevelServices {
    FakeScripts scripts;
    FakeSounds sounds;
    FakeStates states;
    FakeProgressStore progress;
    FakeQuestMap questMap;
    bool withQuestMap = true;

    // Holds addresses of this struct's members; with withQuestMap false the quest map is null.
    LevelServices Services() {
        return LevelServices{&scripts, &sounds, &states, &progress,
                             withQuestMap ? &questMap : nullptr};
    }
};
