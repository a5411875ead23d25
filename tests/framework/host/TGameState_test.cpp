/*
 * Exercises the game-state registry: a table of named text states whose writes are passed to
 * registered handlers in order, whose reads are chained through them, and whose yes/no questions
 * stop at the first handler that says yes. Each test works on the fixture's `registry` and checks
 * handler traffic through the shared `journal`. Tests that delete the registry clear the
 * application's presence first and then restore it and fetch a fresh registry, so the fixture
 * always ends with one to tear down. The script tests build a window manager and its script before
 * the registry exists, so the script functions reach the registry.
 */
#include "framework/host/TGameState.h"

#include "framework/core/system/ApplicationPresence.h"
#include "framework/sound/manager/TSoundManager.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"

#include "RecordingHandler.h"
#include "RegistryFixture.h"
#include "support/GameFileChunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Handlers live until the fixture deletes the registry, so their journal
// belongs to the fixture.
class GameStateTest : public RegistryFixture {
protected:
    Journal journal;
};

// The handler is made with new and owned by TGameState from here on; it is deleted with the
// registry, so the returned pointer is only for tuning its fields until then.
RecordingHandler* AddRecorder(const char* tag, Journal& journal) {
    auto* handler = new RecordingHandler(tag, journal);
    TGameState::AddHandler(handler);
    return handler;
}

// The cases share one registry in order, so the final check on "level" shows that writing "Level"
// later did not touch it.
TEST_F(GameStateTest, WithoutHandlers_StatesReadBackAsWritten) {
    struct Case {
        const char* name;
        const char* write; // null: never written
        const char* expected;
    } cases[] = {
        {"level", "3", "3"},
        {"never", nullptr, ""},
        {"gamemode", "Classic mode", "Classic mode"},
        {"Level", "9", "9"}, // names keep their case
        {"", "empty name", "empty name"},
        {"score", "", ""},
    };
    for (const Case& c : cases) {
        // A null write reads a name never set, which gives an empty string rather than an error.
        if (c.write)
            registry->SetState(c.name, c.write);
        EXPECT_EQ(registry->GetState(c.name).ToStd(), c.expected) << c.name;
    }
    EXPECT_EQ(registry->GetState("level").ToStd(), "3");
}

// The mute cases fit a leading decimal read that is then tested for nonzero: "  7 dB" gives 7,
// "+2" gives 2, "on" gives 0, and "0x1" stops at 'x' and gives 0.
TEST_F(GameStateTest, WithoutHandlers_QuestionsAreFalseAndMuteFollowsTheState) {
    EXPECT_FALSE(registry->QueryRestartMode());
    EXPECT_FALSE(registry->QueryJumpToMenu());
    EXPECT_FALSE(registry->QuerySuspendGame());
    EXPECT_FALSE(registry->QueryMuteGame());

    struct Case {
        const char* mute;
        bool muted;
    } cases[] = {{"1", true},  {"0", false}, {"  7 dB", true}, {"on", false},
                 {"-1", true}, {"", false},  {"+2", true},     {"0x1", false}};
    for (const Case& c : cases) {
        registry->SetState("mute", c.mute);
        EXPECT_EQ(registry->QueryMuteGame(), c.muted) << '"' << c.mute << '"';
        // Restart stays false whatever mute holds, so each question is judged on its own.
        EXPECT_FALSE(registry->QueryRestartMode());
    }
}

// "++name" stores the old value read as a number plus one. For example, " 12x" reads 12 and stores
// "13", "abc" reads 0 and stores "1", and "2147483647" becomes "2147483648" with no 32-bit wrap.
TEST_F(GameStateTest, IncrementForm_CountsTheStateUpAndIgnoresTheValue) {
    struct Case {
        const char* before; // null: never set
        const char* expected;
    } cases[] = {
        {nullptr, "1"},
        {"3", "4"},
        {"-1", "0"},
        {"abc", "1"},
        {"", "1"},
        {" 12x", "13"},
        {"2147483647", "2147483648"},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each case uses a fresh name, so an earlier count cannot feed a later one.
        TString name = TString::Format("counter%d", round++);
        if (c.before)
            registry->SetState(name, c.before);
        registry->SetState(TString("++") + name, "whatever");
        EXPECT_EQ(registry->GetState(name).ToStd(), c.expected) << (c.before ? c.before : "unset");
        EXPECT_EQ(registry->GetState(TString("++") + name).ToStd(), "")
            << "nothing is stored under the long name";
    }
}

// The increment first reads "level" through the handlers, which logs "get level=3". It then writes
// 3+1 under the short name; the given "10" is dropped.
TEST_F(GameStateTest, IncrementForm_HandlersAreToldTheShortNameAndTheNewValue) {
    AddRecorder("A", journal);
    registry->SetState("level", "3");
    // This drops the "set level=3" entry, so only the increment's traffic is compared.
    journal.clear();
    registry->SetState("++level", "10");
    EXPECT_EQ(journal, (Journal{"A get level=3", "A set level=4"}));
}

// The extremes check the sign and the full width, for example INT_MIN is stored as "-2147483648".
TEST_F(GameStateTest, SetStateInt_WritesDecimal) {
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {42, "42"}, {-5, "-5"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        registry->SetStateInt("windowmessage", c.value);
        EXPECT_EQ(registry->GetState("windowmessage").ToStd(), c.text);
    }
}

// Writes form the outer order and handlers the inner one: every handler hears one write before the
// next write begins.
TEST_F(GameStateTest, Handlers_AreToldEveryWriteInRegistrationOrder) {
    AddRecorder("A", journal);
    AddRecorder("B", journal);
    registry->SetState("score", "120");
    registry->SetStateInt("level", 2);
    EXPECT_EQ(journal,
              (Journal{"A set score=120", "B set score=120", "A set level=2", "B set level=2"}));
}

TEST_F(GameStateTest, Handlers_FindTheNewValueStoredWhenTheyAreTold) {
    RecordingHandler* handler = AddRecorder("A", journal);
    std::string seen;
    // The state is read back inside the notification, which proves that the table is written
    // before any handler is told.
    handler->onSet = [&](const char* name, const char*) {
        seen = TGameState::GetInstance()->GetState(name).ToStd();
    };
    registry->SetState("pause", "1");
    EXPECT_EQ(seen, "1");
}

// A consumes only "pause". That write is still stored, but B never hears it, while "level" reaches
// both A and B.
TEST_F(GameStateTest, ConsumedState_IsStoredButLaterHandlersAreNotTold) {
    AddRecorder("A", journal)->consume = "pause";
    AddRecorder("B", journal);
    registry->SetState("pause", "1");
    registry->SetState("level", "5");
    EXPECT_EQ(journal, (Journal{"A set pause=1", "A set level=5", "B set level=5"}));
    journal.clear();
    EXPECT_EQ(registry->GetState("pause").ToStd(), "1");
}

// Each handler receives the previous handler's answer: A gets "7" and returns "7-a", then B gets
// "7-a" and returns "7-a-b".
TEST_F(GameStateTest, Reads_PassThroughEveryHandlerAndGiveTheLastAnswer) {
    AddRecorder("A", journal)->appendOnGet = "-a";
    AddRecorder("B", journal)->appendOnGet = "-b";
    registry->SetState("score", "7");
    journal.clear();
    EXPECT_EQ(registry->GetState("score").ToStd(), "7-a-b");
    EXPECT_EQ(journal, (Journal{"A get score=7", "B get score=7-a"}));
    // The table itself is not changed by what the handlers answer.
    EXPECT_EQ(registry->GetState("score").ToStd(), "7-a-b");
}

// The member pointers let one loop pose each registry question and set the matching handler
// answer; `note` is the journal text a handler logs when asked.
struct QuestionCase {
    const char* name;
    bool (TGameState::*ask)();
    bool RecordingHandler::*answer;
    const char* note;
};

const QuestionCase kQuestions[] = {
    {"restart", &TGameState::QueryRestartMode, &RecordingHandler::restart, "ask restart"},
    {"menu", &TGameState::QueryJumpToMenu, &RecordingHandler::menu, "ask menu"},
    {"mute", &TGameState::QueryMuteGame, &RecordingHandler::mute, "ask mute"},
    {"suspend", &TGameState::QuerySuspendGame, &RecordingHandler::suspend, "ask suspend"},
};

// The questions put to the handlers, without the reads they make.
Journal Questions(const Journal& journal) {
    // Keeps only the entries containing " ask ", dropping the get/set entries that handlers log,
    // such as a question reading "mute" through them.
    Journal asked;
    for (const std::string& entry : journal) {
        if (entry.find(" ask ") != std::string::npos)
            asked.push_back(entry);
    }
    return asked;
}

TEST_F(GameStateTest, Questions_StopAtTheFirstHandlerThatSaysYes) {
    for (const QuestionCase& q : kQuestions) {
        SCOPED_TRACE(q.name);
        journal.clear();
        std::vector<RecordingHandler*> handlers = {
            AddRecorder("A", journal), AddRecorder("B", journal), AddRecorder("C", journal)};

        // With every handler saying no, A, B and C are each asked once and the answer is false.
        EXPECT_FALSE(std::invoke(q.ask, registry));
        EXPECT_EQ(Questions(journal),
                  (Journal{std::string("A ") + q.note, std::string("B ") + q.note,
                           std::string("C ") + q.note}));

        journal.clear();
        // B and C now say yes, so the question stops at B and C is never asked.
        handlers[1]->*q.answer = true;
        handlers[2]->*q.answer = true;
        EXPECT_TRUE(std::invoke(q.ask, registry));
        EXPECT_EQ(journal, (Journal{std::string("A ") + q.note, std::string("B ") + q.note}));

        // Start the next question with a fresh registry and no handlers.
        SetApplicationPresent(false);
        // Deleting the registry deletes this round's three handlers, so the next question starts
        // with none.
        delete TGameState::GetInstance();
        SetApplicationPresent(true);
        registry = TGameState::GetInstance();
    }
}

TEST_F(GameStateTest, QueryMuteGame_AHandlerSaysYesWhileTheStateIsZero) {
    RecordingHandler* handler = AddRecorder("A", journal);
    handler->mute = true;
    registry->SetState("mute", "0");
    EXPECT_TRUE(registry->QueryMuteGame());

    // Without a yes, "mute" is read through the handlers like any state.
    handler->mute = false;
    // With no handler saying yes, the answer comes from "mute" read through GetState, and "0" is
    // false.
    EXPECT_FALSE(registry->QueryMuteGame());
    handler->appendOnGet = "5"; // "0" reads as "05"
    EXPECT_TRUE(registry->QueryMuteGame());
}

// The first mute saves 0.6 and sets the volume to 0. A repeated mute neither zeroes the volume nor
// overwrites the saved 0.6.
TEST_F(GameStateTest, Mute_SavesTheMasterVolumeAndRestoresIt) {
    TSoundManager sound;
    sound.SetMasterVolume(0.6f);

    registry->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.0f);

    // A second mute mutes nothing more and saves nothing new.
    sound.SetMasterVolume(0.25f);
    registry->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.25f);

    registry->SetState("mute", "0");
    // The restored volume is 0.6, saved at the first mute, and not the 0.25 set while muted.
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.6f);

    // Unmuted already: nothing changes.
    sound.SetMasterVolume(0.3f);
    registry->SetState("mute", "0");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.3f);

    // Counting up from zero mutes too.
    registry->SetState("++mute", "");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.0f);
    // The integer write takes the same path, so it unmutes and restores the 0.3 saved just above.
    registry->SetStateInt("mute", 0);
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.3f);
}

// A consumed mute is stored and answers the question, but the registry saves no volume and sets
// none.
TEST_F(GameStateTest, Mute_ConsumedByAHandlerLeavesTheVolumeAlone) {
    TSoundManager sound;
    sound.SetMasterVolume(0.8f);
    RecordingHandler* handler = AddRecorder("A", journal);
    handler->consume = "mute";

    registry->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.8f);
    EXPECT_EQ(registry->GetState("mute").ToStd(), "1");
    EXPECT_TRUE(registry->QueryMuteGame());

    // The handler lets the unmute through: the registry never muted, so it
    // has no volume to put back and must not silence the game.
    handler->consume.clear();
    registry->SetState("mute", "0");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.8f);
}

// The consumed unmute leaves the volume at 0 and keeps 0.7 saved. The next mute finds the registry
// still muted and saves nothing, so the unmute that follows restores 0.7 rather than 0.
TEST_F(GameStateTest, Mute_AfterAConsumedUnmuteKeepsTheVolumeSavedFirst) {
    TSoundManager sound;
    sound.SetMasterVolume(0.7f);
    RecordingHandler* handler = AddRecorder("A", journal);

    registry->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.0f);
    handler->consume = "mute";
    registry->SetState("mute", "0");
    handler->consume.clear();
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.0f);

    registry->SetState("mute", "1");
    registry->SetState("mute", "0");
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), 0.7f);
}

// No sound manager is constructed in this test, so the mute writes must only store the state.
TEST_F(GameStateTest, Mute_WithoutASoundManagerOnlyStoresTheState) {
    ASSERT_EQ(TSoundManager::Instance(), nullptr);
    registry->SetState("mute", "1");
    registry->SetState("mute", "0");
    EXPECT_EQ(registry->GetState("mute").ToStd(), "0");
}

// Deletion deletes the handlers in registration order, empties the static handler list and leaves
// no instance.
TEST_F(GameStateTest, Destruction_DeletesEveryHandlerInRegistrationOrder) {
    AddRecorder("A", journal);
    AddRecorder("B", journal);
    EXPECT_EQ(TGameState::GetHandlerCount(), 2);

    SetApplicationPresent(false);
    delete TGameState::GetInstance();
    EXPECT_EQ(journal, (Journal{"A deleted", "B deleted"}));
    EXPECT_EQ(TGameState::GetHandlerCount(), 0);
    EXPECT_EQ(TGameState::GetInstance(), nullptr);

    // A fresh registry is made for the fixture's own tear-down.
    SetApplicationPresent(true);
    registry = TGameState::GetInstance();
}

TEST_F(GameStateTest, Destruction_AHandlerThatReadsStatesWhileDeletedFindsNoHandlers) {
    // Reads "level" from its destructor, as a module's DestroyHandler might.
    struct Reader : RecordingHandler {
        Reader(Journal& journal, std::string& seen) : RecordingHandler("R", journal), mSeen(seen) {}
        ~Reader() override {
            // GetInstance still returns the registry while it is being deleted, so the read finds
            // the table's "2".
            if (TGameState* registry = TGameState::GetInstance())
                mSeen = registry->GetState("level").ToStd();
        }
        std::string& mSeen;
    };
    std::string seen;
    TGameState::AddHandler(new Reader(journal, seen));
    AddRecorder("B", journal);
    registry->SetState("level", "2");
    journal.clear();

    SetApplicationPresent(false);
    delete TGameState::GetInstance();
    // No "get" entry appears in the journal, so the handlers were detached before the first
    // deletion began.
    EXPECT_EQ(seen, "2");
    // Neither the reader itself nor B was asked for "level" during tear-down.
    EXPECT_EQ(journal, (Journal{"R deleted", "B deleted"}));

    SetApplicationPresent(true);
    registry = TGameState::GetInstance();
}

// A null handler is logged and not counted, and the registry keeps working with no handlers at
// all.
TEST_F(GameStateTest, AddHandler_RefusesNull) {
    TGameState::AddHandler(nullptr);
    EXPECT_EQ(TGameState::GetHandlerCount(), 0);
    registry->SetState("level", "1");
    EXPECT_FALSE(registry->QuerySuspendGame());
    EXPECT_NE(Log().find("null game-state handler"), std::string::npos) << Log();
}

TEST_F(GameStateTest, AddHandler_RefusesAHandlerRegisteredAlready) {
    RecordingHandler* handler = AddRecorder("A", journal);
    AddRecorder("B", journal);
    // Registering A again is logged and leaves the count at 2, and A hears each write only once.
    TGameState::AddHandler(handler);
    EXPECT_EQ(TGameState::GetHandlerCount(), 2);
    EXPECT_NE(Log().find("TGameState: a game-state handler registered already was not "
                         "registered again"),
              std::string::npos)
        << Log();
    registry->SetState("level", "1");
    EXPECT_EQ(journal, (Journal{"A set level=1", "B set level=1"}));

    // Each handler is deleted once, in registration order.
    journal.clear();
    SetApplicationPresent(false);
    delete TGameState::GetInstance();
    EXPECT_EQ(journal, (Journal{"A deleted", "B deleted"}));

    SetApplicationPresent(true);
    registry = TGameState::GetInstance();
}

// The registry is made lazily and only while the application exists. Repeated calls return the
// same object, and a null result is not cached as a failure.
TEST(GameStateLifetime, GetInstance_MakesTheRegistryOnlyWhileTheApplicationExists) {
    SetApplicationPresent(false);
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
    EXPECT_EQ(TGameState::GetInstance(), nullptr);

    SetApplicationPresent(true);
    TGameState* registry = TGameState::GetInstance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(TGameState::GetInstance(), registry);

    // The application's destructor clears itself first, then deletes the
    // registry it still gets from GetInstance.
    SetApplicationPresent(false);
    // With the application gone, an existing registry is still returned until it is deleted, after
    // which none is made.
    EXPECT_EQ(TGameState::GetInstance(), registry);
    delete registry;
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
}

TEST(GameStateLifetime, HandlersAddedBeforeTheRegistryExistServeIt) {
    SetApplicationPresent(false);
    Journal journal;
    // The handler is kept although no registry exists yet; it serves the registry made later and
    // is deleted with it.
    TGameState::AddHandler(new RecordingHandler("early", journal));

    SetApplicationPresent(true);
    TGameState* registry = TGameState::GetInstance();
    ASSERT_NE(registry, nullptr);
    registry->SetState("cmdline", "corvalo -msn");
    SetApplicationPresent(false);
    // There is no fixture here, so the test deletes the registry itself with the application
    // absent.
    delete registry;
    EXPECT_EQ(journal, (Journal{"early set cmdline=corvalo -msn", "early deleted"}));
}

} // namespace

namespace {

// The registry made while a window manager with its script exists, as in
// the running program.
class GameStateScriptTest : public GameStateTest {
protected:
    // The script must exist before the base SetUp makes the registry, so that the registry finds
    // it and its functions are available to Lua.
    void SetUp() override {
        mManager.Init(new TWindowScript);
        script = mManager.GetScript();
        GameStateTest::SetUp();
    }

    // Runs the expression as an assignment to the global gResult and returns that global as text,
    // flagging a Lua error through the expectation.
    std::string Text(const char* expression) {
        std::string statement = std::string("gResult = ") + expression;
        EXPECT_TRUE(script->DoLuaString(statement.c_str())) << statement;
        return script->GetGlobalString("gResult").ToStd();
    }
    void Run(const char* statement) { EXPECT_TRUE(script->DoLuaString(statement)) << statement; }

    TWindowScript* script = nullptr;

private:
    TWindowManager mManager;
};

// Numbers become text, for example 2.5 as "2.5" and 2^31 as "2147483648". nil, a missing value and
// a boolean store "", a numeric name is turned into text, and "++level" after 7 stores 8.
TEST_F(GameStateScriptTest, SetAndGet_ConvertArgumentsAsTheEngineDoes) {
    struct Case {
        const char* statement;
        const char* name;
        const char* stored;
    } cases[] = {
        {"_SetState('level', '3')", "level", "3"},
        {"_SetState('level', 7)", "level", "7"},
        {"_SetState('ratio', 2.5)", "ratio", "2.5"},
        {"_SetState('big', 2^31)", "big", "2147483648"},
        {"_SetState('gone', nil)", "gone", ""},
        {"_SetState('missing')", "missing", ""},
        {"_SetState('flag', true)", "flag", ""},
        {"_SetState(12, 'twelve')", "12", "twelve"},
        {"_SetState('++level', 'ignored')", "level", "8"},
    };
    for (const Case& c : cases) {
        Run(c.statement);
        EXPECT_EQ(registry->GetState(c.name).ToStd(), c.stored) << c.statement;
    }
    registry->SetState("score", "990");
    EXPECT_EQ(Text("GetState('score')"), "990");
    EXPECT_EQ(Text("GetState('never')"), "");
    // Even with no name, GetState gives a string and not nil.
    EXPECT_EQ(Text("type(GetState())"), "string");
}

TEST_F(GameStateScriptTest, ScriptStates_AreHeldToTheirBoundAndTheGameOwnsTheRest) {
    // A script's new states, each 64 KiB, fill the table to 1 MiB; the next
    // new one is refused whole, as the script's error, and nothing of it
    // is kept.
    Run("gValue = string.rep('x', 65536) gMade = 0 gOk, gError = pcall(function() "
        "for i = 1, 1000 do _SetState('s' .. i, gValue) gMade = i end end)");
    // Sixteen 65536-byte values already make 1048576 bytes before names and per-state cost, so
    // only about 14 to 16 fit within the bound.
    const int made = std::stoi(Text("gMade"));
    EXPECT_GE(made, 14);
    EXPECT_LE(made, 16);
    EXPECT_NE(Text("gError").find("_SetState: the game states are full (at most 1048576 bytes of "
                                  "names and values); nothing was stored"),
              std::string::npos)
        << Text("gError");
    EXPECT_LE(registry->GetStoredBytes(), TGameState::kMaxScriptBytes);
    // The refused state is absent, not cut short.
    EXPECT_EQ(registry->GetState(TString(("s" + std::to_string(made + 1)).c_str())).ToStd(), "");

    struct Case {
        const char* statement;
        const char* name;
        const char* stored;
    } cases[] = {
        // Replacing a value with one no longer is taken, and so is a count.
        {"_SetState('s1', 'short')", "s1", "short"},
        {"_SetState('++level', '')", "level", "1"},
        // A read of a never-set name, past the bound, is not kept.
        {"gRead = GetState('unknown')", "unknown", ""},
    };
    for (const Case& c : cases) {
        Run(c.statement);
        EXPECT_EQ(registry->GetState(c.name).ToStd(), c.stored) << c.statement;
    }
    // The game's own states are never refused.
    registry->SetState("score", std::string(100000, '9').c_str());
    EXPECT_EQ(registry->GetState("score").Length(), 100000);
}

// The game's own screens (chunks the game compiled from its shipped files,
// named "@FILE") have 1 MiB of their own beyond the scripts' bound: a mod
// that filled its room leaves them theirs, and their room has its bound.
TEST_F(GameStateScriptTest, ScriptStates_TheGamesScreensKeepRoomAModCannotTake) {
    Run("gValue = string.rep('x', 65536) pcall(function() "
        "for i = 1, 1000 do _SetState('mod' .. i, gValue) end end)");
    // RunAsGameFile runs the code as a chunk named "@scripts/game.lua" that counts as the game's
    // own, returning "" on success and the error text otherwise.
    lua_State* L = script->GetState();
    auto runShipped = [L](const std::string& code) {
        return support::RunAsGameFile(L, code, "@scripts/game.lua");
    };
    EXPECT_EQ(runShipped("_SetState('gamemode', 'classic') SetState('over', 1)"), "");
    EXPECT_EQ(registry->GetState("gamemode").ToStd(), "classic");
    EXPECT_EQ(registry->GetState("over").ToStd(), "1");
    // A mod cannot pass as the game's file, nor use the game's room (a
    // value past what the mods' room can still hold).
    Run("gOk, gError = pcall(loadstring(\"_SetState('forged', string.rep('x', 70000))\", "
        "'@scripts/game.lua'))");
    EXPECT_EQ(Text("tostring(gOk)"), "false");
    EXPECT_EQ(registry->GetState("forged").ToStd(), "");
    // The game's room ends 1 MiB further.
    EXPECT_NE(runShipped("local v = string.rep('y', 65536) for i = 1, 1000 do "
                         "_SetState('game' .. i, v) end")
                  .find("at most 2097152 bytes"),
              std::string::npos);
    EXPECT_LE(registry->GetStoredBytes(), TGameState::kMaxScriptBytes + TGameState::kGameRoomBytes);
}

// Each state costs kStateBytes plus its name and value lengths. For example, "level" with "3" adds
// 5+1 = 6, and replacing the value with "12345" makes it 10 rather than adding a second entry.
TEST_F(GameStateTest, StoredBytes_FollowEveryWrite) {
    const size_t empty = registry->GetStoredBytes();
    registry->SetState("level", "3");
    EXPECT_EQ(registry->GetStoredBytes(), empty + TGameState::kStateBytes + 6);
    registry->SetState("level", "12345");
    EXPECT_EQ(registry->GetStoredBytes(), empty + TGameState::kStateBytes + 10);
    // A C++ read of an unknown name adds an entry: "never" is 5 more bytes and one more
    // kStateBytes, giving 10+5 = 15.
    registry->GetState("never");
    EXPECT_EQ(registry->GetStoredBytes(), empty + 2 * TGameState::kStateBytes + 15);
}

// Lua receives true booleans from the questions, and the mute question sees the state written from
// the script.
TEST_F(GameStateScriptTest, Questions_AnswerBooleans) {
    RecordingHandler* handler = AddRecorder("A", journal);
    EXPECT_EQ(Text("tostring(QueryRestartMode())"), "false");
    EXPECT_EQ(Text("tostring(QueryJumpToMenu())"), "false");
    EXPECT_EQ(Text("tostring(QueryMuteGame())"), "false");
    handler->restart = true;
    handler->menu = true;
    EXPECT_EQ(Text("tostring(QueryRestartMode())"), "true");
    EXPECT_EQ(Text("tostring(QueryJumpToMenu())"), "true");
    Run("_SetState('mute', 1)");
    EXPECT_EQ(Text("tostring(QueryMuteGame())"), "true");
    // The suspend question is the event pump's alone.
    EXPECT_EQ(Text("type(QuerySuspendGame)"), "nil");
}

// The script functions outlive the registry: reads give "" and false, and a write is logged and
// dropped. The new registry starts empty, so neither 5 nor 6 survives.
TEST_F(GameStateScriptTest, FunctionsOutlivingTheRegistry_ReadNothing) {
    registry->SetState("level", "5");
    SetApplicationPresent(false);
    delete TGameState::GetInstance();

    EXPECT_EQ(Text("GetState('level')"), "");
    EXPECT_EQ(Text("tostring(QueryMuteGame())"), "false");
    Run("_SetState('level', 6)");
    EXPECT_NE(Log().find("_SetState: there is no game-state registry"), std::string::npos) << Log();

    SetApplicationPresent(true);
    registry = TGameState::GetInstance();
    EXPECT_EQ(registry->GetState("level").ToStd(), "");
}

// The base fixture makes no window manager, so the registry logs that it has no script but still
// stores and reads states.
TEST_F(GameStateTest, WithoutAWindowScript_TheRegistryStillWorks) {
    ASSERT_EQ(TWindowManager::Instance(), nullptr);
    EXPECT_NE(Log().find("no window script"), std::string::npos) << Log();
    registry->SetState("level", "1");
    EXPECT_EQ(registry->GetState("level").ToStd(), "1");
}

} // namespace
