/*
 * Tests that TDllGameState loads game-state modules only from the scanned assets folder or from
 * packs that lie in it, forwards every handler slot to the loaded module, and releases it through
 * the module's own functions. The fixture gives each test a fresh tree with assets and user
 * folders. Each test copies prebuilt modules into place with Install, then calls Scan before any
 * Load so the name table knows the files. The tests expect the recording module to append create
 * and destroy lines to the file named by the trace variable, which Trace reads back. Refusals and
 * failures are checked against the tree's log text, and a handler left unloaded must answer as the
 * base handler does.
 */
#include "framework/host/TDllGameState.h"

#include "framework/core/files/TAssetScan.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/files/TPackFile.h"
#include "framework/core/files/TPackWriter.h"
#include "framework/core/system/ApplicationPresence.h"
#include "framework/host/TGameState.h"

#include "RecordingHandler.h"
#include "framework/core/files/FileTestTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Modules built beside this test (see CMakeLists.txt).
std::string ModulePath(const char* name) {
    // The name is appended with no separator, so HOST_TEST_MODULES must already end in one.
    return std::string(HOST_TEST_MODULES) + name;
}

// An assets folder and a user folder in a fresh working tree; modules are
// copied in and the file system scanned as at start-up.
class DllGameStateTest : public ::testing::Test {
protected:
    // Relative paths such as "assets" and the absolute paths built from tree.Root() must name the
    // same folders, so the working directory is taken to be the tree's root.
    void SetUp() override {
        fs::create_directories("assets");
        fs::create_directories("user");
        // Points "user:" names into this tree, so a refused "user:" module is one the test placed
        // there.
        SetUserDataFolder((tree.Root() + "/user").c_str());
        trace = tree.Root() + "/trace.txt";
        // Set before any Load so a module's first create is recorded; TearDown unsets it so a
        // later test does not write into this tree's trace file.
        setenv("CORVALO_MODULE_TRACE", trace.c_str(), 1);
    }
    void TearDown() override { unsetenv("CORVALO_MODULE_TRACE"); }

    // Parent folders are created so nested destinations such as assets/plugins/ work, and
    // overwrite_existing lets the same module be copied twice to one path.
    static void Install(const char* module, const std::string& destination) {
        fs::create_directories(fs::path(destination).parent_path());
        fs::copy_file(ModulePath(module), destination, fs::copy_options::overwrite_existing);
    }
    // Scans the assets and data folders as the start-up does.
    static void Scan() {
        // The registry is cleared first so the scan sees only the files present now, not names
        // left from an earlier scan in the same process.
        ClearNameRegistry();
        InitFileSystem();
    }
    std::string Trace() const { return FileTestTree::Read(trace); }

    FileTestTree tree;
    std::string trace;
};

// OnGetState may return null; mapping it to "(null)" lets EXPECT_EQ compare strings instead of
// dereferencing a null pointer.
std::string Get(TGameStateHandler& handler, const char* name, const char* value = "") {
    const char* answer = handler.OnGetState(name, value);
    return answer ? answer : "(null)";
}

TEST_F(DllGameStateTest, ModuleInTheAssetsFolder_EverySlotIsForwarded) {
    Install("recording.nbmod", "assets/recording.nbmod");
    Scan();
    TDllGameState handler;
    ASSERT_TRUE(handler.Load("recording.nbmod")) << tree.Log();
    EXPECT_TRUE(handler.IsLoaded());

    EXPECT_FALSE(handler.OnSetState("level", "3"));
    EXPECT_EQ(Get(handler, "echo", "x"), "module:x");
    EXPECT_FALSE(handler.QueryRestartMode());
    EXPECT_FALSE(handler.QueryJumpToMenu());
    EXPECT_FALSE(handler.QueryMuteGame());
    EXPECT_FALSE(handler.QuerySuspendGame());
    // The module's call log holds every forwarded call in order, including this get of "calls"
    // with its empty value, so one comparison shows that each slot reached the module.
    EXPECT_EQ(Get(handler, "calls"), "set level=3|get echo=x|ask restart|ask menu|ask mute|"
                                     "ask suspend|get calls=");

    // A table of member pointers lets one loop set each state to "1" and then "0" and check,
    // through std::invoke, that the matching query follows it.
    struct Answer {
        const char* state;
        bool (TGameStateHandler::*ask)();
    } answers[] = {{"restart", &TGameStateHandler::QueryRestartMode},
                   {"menu", &TGameStateHandler::QueryJumpToMenu},
                   {"mute", &TGameStateHandler::QueryMuteGame},
                   {"suspend", &TGameStateHandler::QuerySuspendGame}};
    for (const Answer& a : answers) {
        handler.OnSetState(a.state, "1");
        EXPECT_TRUE(std::invoke(a.ask, handler)) << a.state;
        handler.OnSetState(a.state, "0");
        EXPECT_FALSE(std::invoke(a.ask, handler)) << a.state;
    }
    // Unlike "level" above, which returned false, the module reports "consume" as consumed.
    EXPECT_TRUE(handler.OnSetState("consume", "1"));
    EXPECT_NE(tree.Log().find("Game-state module recording.nbmod loaded"), std::string::npos);
}

TEST_F(DllGameStateTest, Unloading_DestroysTheHandlerThroughTheModule) {
    Install("recording.nbmod", "assets/recording.nbmod");
    Scan();
    auto* handler = new TDllGameState;
    ASSERT_TRUE(handler->Load("recording.nbmod"));
    EXPECT_EQ(Trace(), "create\n");
    // Deleting through the base pointer must still release the handler through the module, which
    // adds "destroy" to the trace.
    delete static_cast<TGameStateHandler*>(handler);
    EXPECT_EQ(Trace(), "create\ndestroy\n");
}

TEST_F(DllGameStateTest, NameThatOnlyContainsTheExtension_Loads) {
    // The name only has to contain ".nbmod", so "x.nbmod.bak" and "deep.NBMOD.so" both count as
    // modules.
    Install("recording.nbmod", "assets/x.nbmod.bak");
    Install("recording.nbmod", "assets/plugins/deep.NBMOD.so");
    Scan();
    TDllGameState handler;
    EXPECT_TRUE(handler.Load("x.nbmod.bak")) << tree.Log();
    // Table names are lower-case, so a capitalised file is found as such.
    TDllGameState deep;
    EXPECT_TRUE(deep.Load("plugins/deep.nbmod.so")) << tree.Log();
}

TEST_F(DllGameStateTest, RegisteredModule_SeesTheRegistryAndIsUnloadedWithIt) {
    Install("recording.nbmod", "assets/recording.nbmod");
    Scan();
    // Presence is set before the registry is fetched; the test then asserts that an instance
    // exists.
    SetApplicationPresent(true);
    TGameState* registry = TGameState::GetInstance();
    ASSERT_NE(registry, nullptr);

    auto* module = new TDllGameState;
    ASSERT_TRUE(module->Load("recording.nbmod"));
    // The module is added before the RecordingHandler, so it sees each state first and can hide it
    // from the later handler.
    TGameState::AddHandler(module);
    Journal journal;
    TGameState::AddHandler(new RecordingHandler("after", journal));

    registry->SetState("score", "250");
    EXPECT_EQ(registry->GetState("echo").ToStd(), "module:");
    EXPECT_FALSE(registry->QuerySuspendGame());
    registry->SetState("suspend", "1");
    EXPECT_TRUE(registry->QuerySuspendGame());
    registry->SetState("suspend", "0");
    EXPECT_FALSE(registry->QuerySuspendGame());

    // A module that consumes every state hides them from later handlers;
    // the stored values are not affected.
    registry->SetState("consume", "1");
    // The journal is cleared only after "consume" is set, so the empty journal shows that the
    // "level" change never reached the later handler.
    journal.clear();
    registry->SetState("level", "4");
    EXPECT_EQ(journal, Journal{});
    EXPECT_EQ(registry->GetState("level").ToStd(), "4");

    SetApplicationPresent(false);
    // The module is never deleted directly: deleting the registry must unload it, which the final
    // "destroy" line shows.
    delete registry;
    EXPECT_EQ(Trace(), "create\ndestroy\n");
}

TEST_F(DllGameStateTest, ModuleInsideAPack_LoadsFromMemory) {
    Install("recording.nbmod", "packed/inpack.nbmod");
    Install("recording.nbmod", "packed/second.nbmod");
    Install("noexport.nbmod", "packed/noexport.nbmod");
    std::vector<TPackSource> sources;
    TString error;
    ASSERT_TRUE(CollectPackSources("packed", sources, error)) << error.CStr();
    ASSERT_TRUE(WritePackFile("assets/mods.nbp", sources, error)) << error.CStr();
    // With the source folder removed, the names can only resolve into the pack, and the test takes
    // a leading '@' as the form such a path resolves to.
    fs::remove_all("packed");
    Scan();
    ASSERT_EQ(ResolvePath("inpack.nbmod", true).CharAt(0), '@');

    TDllGameState first;
    ASSERT_TRUE(first.Load("inpack.nbmod")) << tree.Log();
    EXPECT_EQ(Get(first, "echo", "p"), "module:p");

    // Each module loaded from memory is a module of its own, even while an
    // earlier one is still loaded.
    TDllGameState broken;
    // A failed load between two good ones must not disturb the first module or the second.
    EXPECT_FALSE(broken.Load("noexport.nbmod"));
    TDllGameState second;
    ASSERT_TRUE(second.Load("second.nbmod")) << tree.Log();
    first.OnSetState("only", "first");
    // The second module's log holds only its own get, so the set sent to the first module reached
    // a separate copy.
    EXPECT_EQ(Get(second, "calls"), "get calls=");
}

// A module that was loaded and unloaded may stay resident in the process
// (C++ modules often do). A module loaded after it, from memory or from the
// assets folder, is still the new module and not the resident one.
TEST_F(DllGameStateTest, ModuleAfterAnUnloadedOne_IsItself) {
    Install("recording.nbmod", "packed/inpack.nbmod");
    Install("noexport.nbmod", "packed/nothing.nbmod");
    std::vector<TPackSource> sources;
    TString error;
    ASSERT_TRUE(CollectPackSources("packed", sources, error)) << error.CStr();
    ASSERT_TRUE(WritePackFile("assets/mods.nbp", sources, error)) << error.CStr();
    fs::remove_all("packed");
    Install("recording.nbmod", "assets/recording.nbmod");
    Install("noexport.nbmod", "assets/noexport.nbmod");
    Scan();
    // In each round a good module is loaded and unloaded, then a module without exports is loaded
    // into the same handler; its load must fail, which shows it was not taken for the module that
    // may still be resident.
    for (int round = 0; round < 3; ++round) {
        {
            TDllGameState first;
            ASSERT_TRUE(first.Load("inpack.nbmod")) << tree.Log();
        }
        TDllGameState next;
        EXPECT_FALSE(next.Load("nothing.nbmod")) << "round " << round;
        {
            TDllGameState first;
            ASSERT_TRUE(first.Load("recording.nbmod")) << tree.Log();
        }
        EXPECT_FALSE(next.Load("noexport.nbmod")) << "round " << round;
    }
}

// A name passed to Load, and the text that must follow that name's refusal line in the log.
struct RefusedCase {
    const char* name;
    const char* logged;
};

TEST_F(DllGameStateTest, ModulesOutsideTheAssets_AreRefused) {
    Install("recording.nbmod", "user/recording.nbmod");
    Install("recording.nbmod", "elsewhere/recording.nbmod");
    Install("recording.nbmod", "assets/recording.nbmod");
    fs::create_directories("common");
    SetCommonDataFolder((tree.Root() + "/common").c_str());
    Install("recording.nbmod", "common/recording.nbmod");
    // A link inside the assets folder that leads into the user's folder.
    fs::create_symlink(tree.Root() + "/user/recording.nbmod", "assets/linked.nbmod");
    Scan();
    // The "user:" name does resolve, so its refusal comes from the folder rule and not from a
    // missing file.
    ASSERT_FALSE(ResolvePath("user:recording.nbmod", true).IsEmpty());

    // This absolute "::" name points into the assets folder and is still refused, so the "::" form
    // is refused wherever it points.
    std::string absolute = "::" + tree.Root() + "/assets/recording.nbmod";
    // The cases cover an upper-case "USER:" prefix and an "assets/user:" name, both of which must
    // be refused as "user:" names.
    const RefusedCase cases[] = {
        {"user:recording.nbmod", "not from a \"user:\" name"},
        {"USER:recording.nbmod", "not from a \"user:\" name"},
        {"common:recording.nbmod", "not from a \"common:\" name"},
        {"desktop:recording.nbmod", "not from a \"desktop:\" name"},
        {"assets/user:recording.nbmod", "not from a \"user:\" name"},
        {"::elsewhere/recording.nbmod", "not from a \"::\" name"},
        {absolute.c_str(), "not from a \"::\" name"},
        {"linked.nbmod", "is outside the assets folder"},
        {"missing.nbmod", "it names no file"},
        {"recording.so", "files named *.nbmod*"},
    };
    for (const RefusedCase& c : cases) {
        TDllGameState handler;
        EXPECT_FALSE(handler.Load(c.name)) << c.name;
        EXPECT_FALSE(handler.IsLoaded());
        std::string line = std::string("Game-state module ") + c.name + " refused: ";
        std::string log = tree.Log();
        // The reason is searched for from the refusal line on, so text logged for an earlier case
        // cannot satisfy this one.
        size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find(c.logged, at), std::string::npos) << c.name << "\n" << log;
    }
    // An empty trace shows that no refused module ran its CreateHandler.
    EXPECT_EQ(Trace(), "") << "no refused module ran";
}

TEST_F(DllGameStateTest, DataFoldersAtTheProgramFolder_LeaveTheAssetsLoadable) {
    // Hosted without a page, or without a home folder, every data folder is
    // the program folder, the one the assets folder lies in.
    Install("recording.nbmod", "assets/recording.nbmod");
    Install("recording.nbmod", "assets/plugins/deep.nbmod");
    Install("recording.nbmod", "./beside.nbmod");
    SetUserDataFolder(tree.Root().c_str());
    SetCommonDataFolder(tree.Root().c_str());
    // The desktop folder is given with a trailing slash and must still be treated like the other
    // folders set to the program folder.
    SetDesktopFolder((tree.Root() + "/").c_str());
    Scan();

    TDllGameState handler;
    EXPECT_TRUE(handler.Load("recording.nbmod")) << tree.Log();
    TDllGameState deep;
    EXPECT_TRUE(deep.Load("plugins/deep.nbmod")) << tree.Log();
    // The program folder outside the assets stays off limits.
    TDllGameState beside;
    // "user:" now resolves to the program folder, where beside.nbmod really lies, yet the load is
    // refused because the file is outside the assets folder.
    EXPECT_FALSE(beside.Load("user:beside.nbmod"));
    EXPECT_FALSE(beside.Load(TString(("::" + tree.Root() + "/beside.nbmod").c_str())));
    // Exactly two creates: only the two loads from the assets folder ran their modules.
    EXPECT_EQ(Trace(), "create\ncreate\n");
}

TEST_F(DllGameStateTest, DataFolderInsideTheAssets_KeepsItsModulesOut) {
    Install("recording.nbmod", "assets/recording.nbmod");
    Install("recording.nbmod", "assets/saves/saved.nbmod");
    Install("recording.nbmod", "assets/saves/deeper/nested.nbmod");
    // The user data folder now lies inside the assets folder, so modules under it are refused at
    // any depth.
    SetUserDataFolder((tree.Root() + "/assets/saves").c_str());
    Scan();

    const RefusedCase cases[] = {
        {"saves/saved.nbmod", "is in a data folder"},
        {"saves/deeper/nested.nbmod", "is in a data folder"},
    };
    for (const RefusedCase& c : cases) {
        TDllGameState handler;
        EXPECT_FALSE(handler.Load(c.name)) << c.name;
        std::string line = std::string("Game-state module ") + c.name + " refused: ";
        std::string log = tree.Log();
        size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find(c.logged, at), std::string::npos) << c.name << "\n" << log;
    }
    EXPECT_EQ(Trace(), "");
    TDllGameState handler;
    // A module elsewhere in the assets folder still loads.
    EXPECT_TRUE(handler.Load("recording.nbmod")) << tree.Log();
}

TEST_F(DllGameStateTest, DataFolderThatIsTheAssetsFolder_KeepsEveryModuleOut) {
    Install("recording.nbmod", "assets/recording.nbmod");
    // With a data folder equal to the assets folder, even a module placed directly in the assets
    // folder is refused.
    SetCommonDataFolder((tree.Root() + "/assets").c_str());
    Scan();

    TDllGameState handler;
    EXPECT_FALSE(handler.Load("recording.nbmod"));
    EXPECT_NE(tree.Log().find("is in a data folder"), std::string::npos) << tree.Log();
    EXPECT_EQ(Trace(), "");
}

TEST_F(DllGameStateTest, PackOutsideTheAssets_IsRefused) {
    Install("recording.nbmod", "packed/frompack.nbmod");
    std::vector<TPackSource> sources;
    TString error;
    ASSERT_TRUE(CollectPackSources("packed", sources, error)) << error.CStr();
    ASSERT_TRUE(WritePackFile("user/mods.nbp", sources, error)) << error.CStr();
    Scan();
    // The pack is loaded from the user folder, so the module inside it is refused and the log
    // names the pack as the reason.
    ASSERT_TRUE(LoadPack(GetNameTable(), "user:mods.nbp"));

    TDllGameState handler;
    EXPECT_FALSE(handler.Load("frompack.nbmod"));
    EXPECT_NE(tree.Log().find("its pack user:mods.nbp is refused"), std::string::npos)
        << tree.Log();
    EXPECT_EQ(Trace(), "");
}

TEST_F(DllGameStateTest, BrokenModules_FailAndLeaveNothingLoaded) {
    Install("noexport.nbmod", "assets/noexport.nbmod");
    Install("nodestroy.nbmod", "assets/nodestroy.nbmod");
    Install("nullhandler.nbmod", "assets/nullhandler.nbmod");
    Install("throwcreate.nbmod", "assets/throwcreate.nbmod");
    // Neither a text file nor the first 3000 bytes of a real module can be loaded as a library;
    // both must fail with "not loaded:".
    tree.Write("assets/text.nbmod", "not a library at all");
    {
        std::ifstream in(ModulePath("recording.nbmod"), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        tree.Write("assets/cut.nbmod", bytes.substr(0, 3000));
    }
    Scan();
    const RefusedCase cases[] = {
        {"noexport.nbmod", "not used: it does not export CreateHandler"},
        {"nodestroy.nbmod", "not used: it does not export DestroyHandler"},
        {"nullhandler.nbmod", "not used: CreateHandler made no handler"},
        {"throwcreate.nbmod", "unloaded: its CreateHandler threw an exception (no handler today)"},
        {"text.nbmod", "not loaded: "},
        {"cut.nbmod", "not loaded: "},
    };
    for (const RefusedCase& c : cases) {
        TDllGameState handler;
        EXPECT_FALSE(handler.Load(c.name)) << c.name;
        EXPECT_FALSE(handler.IsLoaded());
        // The expected log line is the module name, one space, then the reason.
        EXPECT_NE(tree.Log().find(std::string("Game-state module ") + c.name + " " + c.logged),
                  std::string::npos)
            << tree.Log();
        // Unloaded, it answers as the base handler does and consumes nothing.
        const char* value = "v";
        // The pointers themselves are compared: an unloaded handler must hand back the very value
        // it was given.
        EXPECT_EQ(handler.OnGetState("level", value), value);
        EXPECT_FALSE(handler.OnSetState("level", "1"));
        EXPECT_FALSE(handler.QueryRestartMode());
        EXPECT_FALSE(handler.QueryJumpToMenu());
        EXPECT_FALSE(handler.QueryMuteGame());
        EXPECT_FALSE(handler.QuerySuspendGame());
    }
}

TEST_F(DllGameStateTest, LoadingAgain_ReleasesTheFirstModule) {
    Install("recording.nbmod", "assets/recording.nbmod");
    Scan();
    TDllGameState handler;
    ASSERT_TRUE(handler.Load("recording.nbmod"));
    // A failed second load still releases the first module, as the create and destroy lines show.
    ASSERT_FALSE(handler.Load("missing.nbmod"));
    EXPECT_FALSE(handler.IsLoaded());
    EXPECT_EQ(Trace(), "create\ndestroy\n");
}

// An exception that escapes a handler slot stops at the module's edge: it is
// logged, the module is unloaded, and the handler answers as one without a
// module from then on.
TEST_F(DllGameStateTest, ThrowingHandler_IsUnloadedAndAnswersAsTheBase) {
    Install("throwset.nbmod", "assets/throwset.nbmod");
    Scan();
    TDllGameState handler;
    ASSERT_TRUE(handler.Load("throwset.nbmod")) << tree.Log();
    // The exception does not reach the test: OnSetState returns false and the module is unloaded.
    EXPECT_FALSE(handler.OnSetState("level", "1"));
    EXPECT_FALSE(handler.IsLoaded());
    EXPECT_NE(tree.Log().find("Game-state module throwset.nbmod unloaded: its OnSetState threw an "
                              "exception (states are not welcome)"),
              std::string::npos)
        << tree.Log();
    // From here on, the handler answers as the base handler would, just like one whose load
    // failed.
    const char* value = "v";
    EXPECT_EQ(handler.OnGetState("level", value), value);
    EXPECT_FALSE(handler.OnSetState("level", "2"));
    EXPECT_FALSE(handler.QuerySuspendGame());
}

} // namespace
