// Scripts from a replaced assets folder that try to freeze or end the
// game, run through the real program in its window on a real X server
// (tests/platform/run_under_xvfb.sh): each case is laid over the build's
// assets as the first line of the start-up script ("scripts/main.lua"),
// with the scripts' run limit set low ("scriptrunlimit") and the pointer
// drawn by the game itself. For each, the log shows the expected line (a
// script that runs on is stopped once the limit has passed, naming the
// file and line), the game goes on drawing (the pointer moves in its
// picture) and one SIGTERM ends it: with exit 0, or with 1 and the game's
// notice on the screen where the line ended the start-up script. Each test
// is a ctest entry of its own, so that ctest runs them side by side.

#include "support/LuaCollidingKeys.h"
#include "support/PinnedBusyThreads.h"
#include "support/ProcessMemory.h"
#include "support/XGameWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace support;

constexpr int kLimitMs = 1000;
// The limit for a case whose own work, or the game's screens that run
// after its line, the short limit must not cut short: under the
// sanitizers, on a machine busy with other work, the shipped screens'
// scripts can take longer than a second. Just below the game's own 5 s.
constexpr int kScreensLimitMs = 4900;
// The start-up script as the log names it.
const std::string kScript = "scripts/main.lua";
// A profile's 1 MiB of keys and values besides the game's own.
constexpr size_t kSavedBound = size_t{3} << 20;
// What scripts may store in the whole save file (8 MiB of players, keys and
// values), with the file's own pages around it.
constexpr size_t kWholeSaveBound = size_t{12} << 20;
// The game's peak resident memory: the game itself (under the sanitizers
// too, which hold freed memory back a while) and a script's memory budget
// of 128 MiB with room to spare; far below what the cases below would make
// without their bounds (1 GiB and more).
constexpr size_t kResidentBound = size_t{768} << 20;
// The peak through the doors to what the game keeps of what a script names
// (fonts and faces in markup, credits, text edits, one long label, sounds,
// pictures, animations, particle and cut-scene files): the game plays in
// about 100 MB, a script's budget is 128 MB, and the caches have bounds of
// their own (the fonts and names kept, the texture budget, the sounds kept
// in memory); a fixed margin above all of them. Under the sanitizers,
// which hold freed memory back a while, the game itself is larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kNamedDoorsResidentBound = size_t{768} << 20;
#else
constexpr size_t kNamedDoorsResidentBound = size_t{640} << 20;
#endif

struct HostileCase {
    const char* name;
    std::string body;    // the screen script, one line
    const char* logLine; // what the log must show
    bool stopped;        // stopped by the watchdog (else refused at once)
    int limitMs = kLimitMs;
    // The case waits for the game to draw, then asks it to close (Alt+F4):
    // the game's own calls into the script's state do the damage.
    bool closeRequest = false;
    // The most the save file may hold afterwards: nothing of a refused
    // value reaches it, and what scripts store in all is bounded.
    size_t savedBound = kSavedBound;
    // The most the game may have held resident at its peak (0: not
    // checked): what a script makes native copies of counts against its
    // memory budget or has a cap of its own.
    size_t residentBound = 0;
};

// "Script stopped: scripts/main.lua:1 ran for 1000 ms ..." follows for
// every stopped case.
const HostileCase kCases[] = {
    // Stopped before this round too.
    {"EndlessLoop", "local n = 0 while true do n = n + 1 end", "", true},
    {"RunawayPattern", "string.find(string.rep('a', 40) .. 'b', string.rep('a*', 30) .. 'c')", "",
     true},
    // The stop cannot be caught.
    {"StopCaughtByPcall", "while true do pcall(function() while true do end end) end", "", true},
    {"StopCaughtByXpcallWithALoopingHandler",
     "while true do xpcall(function() while true do end end, function() while true do end end) "
     "end",
     "", true},
    {"StopCaughtThroughCoroutineWrap",
     "while true do pcall(coroutine.wrap(function() while true do end end)) end", "", true},
    {"StopCaughtByCoroutineResume",
     "while true do coroutine.resume(coroutine.create(function() while true do end end)) end", "",
     true},
    {"CaughtErrorInALoop",
     "while true do pcall(function() for i = 1, 1e5 do end error('again') end) end", "", true},
    // Time in library calls counts.
    {"CollectionsInALoop", "while true do collectgarbage() end", "", true},
    {"LargeStringsInALoop", "while true do local s = string.rep('x', 4000000) end", "", true},
    {"QuadraticPlainFind",
     "local s = string.rep('a', 2^21) local n = string.rep('a', 2^20) .. 'b' "
     "while true do string.find(s, n, 1, true) end",
     "", true},
    // Time spent waiting on a call counts: here the display's change,
    // each of which waits on the display.
    {"FullScreenToggledInALoop", "while true do qvd_toggleFullScreen() end", "", true},
    // Coroutines share the caller's time.
    {"FreshCoroutines",
     "while true do coroutine.wrap(function() for i = 1, 30000 do end end)() end", "", true},
    // gfind is our matcher.
    {"RunawayGfind",
     "for x in string.gfind(string.rep('a', 40) .. 'b', string.rep('a*', 30) .. 'c') do end", "",
     true},
    {"DeepGfind", "for x in string.gfind('b', string.rep('a*', 300000)) do end",
     "bad argument #2 to 'gfind' (pattern too complex)", false},
    // No finalizers of the script's own.
    {"FinalizerThatNeverReturns",
     "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end "
     "p = nil collectgarbage()",
     "attempt to call global 'newproxy' (a nil value)", false},
    {"FinalizerThatRaisesAtQuit",
     "gKeep = newproxy(true) getmetatable(gKeep).__gc = function() error('gc boom') end",
     "attempt to call global 'newproxy' (a nil value)", false},
    // A memory error the script caught leaves room for what follows.
    // (Many small tables as garbage: the engine's collection steps free a
    // few dozen a step, and the sum at the end is one allocation. The fill
    // is work the limit must not cut short on a busy machine.)
    {"MemoryErrorCaughtByPcall",
     "local piece = string.rep('y', 2^23) pcall(function() local t = {} for i = 1, 1e9 do "
     "t[i] = {i, i, i, i} end end) local after = piece .. piece "
     "error('went on with ' .. string.len(after))",
     "went on with 16777216", false, kScreensLimitMs},
    // The save file does not grow without end. (Making the value is work
    // the limit must not cut short either.)
    {"HugeStoredValue",
     "qvd_setCurrentUserString('junk', string.rep('x', 4 * 2^20)) error('stored')",
     "a value is too long to store (4194304 bytes; at most 65536)", false, kScreensLimitMs},
    // No compile and no single library call outlasts the limit: the
    // engine's compiler runs no hook, and takes time growing with the
    // square of these chains (100,000 terms compiled for minutes, and the
    // first SIGTERM went unanswered). (Making the text is work the limit
    // must not cut short.)
    {"LongAndChainThroughLoadstring",
     "local f, e = loadstring('return ' .. string.rep('x and ', 100000) .. '1', '=chain') "
     "error(e, 0)",
     "chain:1: too many 'and' and 'or' in one expression (limit=200) near 'and'", false,
     kScreensLimitMs},
    {"LongOrChainThroughLoadstring",
     "local f, e = loadstring('return ' .. string.rep('x or ', 100000) .. '1', '=chain') "
     "error(e, 0)",
     "chain:1: too many 'and' and 'or' in one expression (limit=200) near 'or'", false,
     kScreensLimitMs},
    {"LongElseifChainInAScriptFile", "dofile('scripts/hostile_elseif.lua')",
     "scripts/hostile_elseif.lua:202: too many 'elseif' in one 'if' (limit=200) near 'elseif'",
     false, kScreensLimitMs},
    {"BreaksWithoutEndInOneLoop",
     "local f, e = loadstring('while x do ' .. string.rep('if x then break end ', 100000) .. "
     "'end', '=loop') error(e, 0)",
     "loop:1: too many 'break' and 'continue' in one loop (limit=200) near 'end'", false,
     kScreensLimitMs},
    {"EmptyStringRepeated",
     "error('rep gave ' .. string.len(string.rep('', 2^31 - 1)) .. string.len(string.rep('', "
     "2^31 - 1)))",
     "rep gave 00", false},
    // A profile does not fill the disk key by key.
    {"StoredKeysWithoutEnd", "for i = 1, 1e6 do qvd_setCurrentUserInt('k' .. i, i) end",
     "the player's profile is full (at most 1000 keys); nothing was stored", false,
     kScreensLimitMs},
    {"StoredBytesWithoutEnd",
     "local v = string.rep('x', 65536) for i = 1, 1e6 do qvd_setCurrentUserString('b' .. i, v) "
     "end",
     "the player's profile is full (at most 1048576 bytes); nothing was stored", false,
     kScreensLimitMs},

    // The game's own calls into the script's state run protected: a
    // "strict globals" guard of a mod that raises, or loops, costs the
    // game's read or assignment, never the game.
    {"StrictGlobalsAtTheQuitQuestion",
     "LUA_PATH = nil setmetatable(_G, {__index = function(t, k) if k == 'gQuitVerifyActive' "
     "then error('strict: no global ' .. k) end end, __newindex = function(t, k, v) if k == "
     "'LUA_PATH' then error('strict: no new global ' .. k) end rawset(t, k, v) end})",
     "strict: no new global LUA_PATH", false, kScreensLimitMs, true},
    {"StrictGlobalsReadRaisesAtTheQuitQuestion",
     "setmetatable(_G, {__index = function(t, k) if k == 'gQuitVerifyActive' "
     "then error('strict: no global ' .. k) end end, __newindex = function(t, k, v) "
     "if k ~= 'gQuitVerifyActive' then rawset(t, k, v) end end})",
     "strict: no global gQuitVerifyActive", false, kScreensLimitMs, true},
    // (It loops once, at the close request: the game's screens assign
    // LUA_PATH before each of their texts too.)
    {"LoopingNewindexAtTheQuitQuestion",
     "LUA_PATH = nil setmetatable(_G, {__index = function(t, k) if k == 'gQuitVerifyActive' then "
     "rawset(t, 'gArmed', true) end end, __newindex = function(t, k, v) if k == 'LUA_PATH' then "
     "if rawget(t, 'gArmed') then rawset(t, 'gArmed', false) while true do end end return end "
     "if k ~= 'gQuitVerifyActive' then rawset(t, k, v) end end})",
     "", true, kScreensLimitMs, true},
    // Posts wait in a bounded queue: past it the post is a Lua error.
    {"EndlessPosts", "while true do PostMessage(CreateNamedMessage(12345, '')) end",
     "scripts/main.lua:1: PostMessage: 1000 messages wait already", false, kScreensLimitMs},
    // Modal screens nest to a bound, as child windows do.
    {"EndlessModalScreens", "for i = 1, 100000 do PushModal('scripts/confirm.lua') end",
     "scripts/main.lua:1: more than 32 modal screens open", false, kScreensLimitMs},
    // So do windows side by side: past the cap GenericCreate answers false.
    {"EndlessWindows",
     "local n = 0 while GenericCreate { typename = 'Window' } do PopWindow() n = n + 1 end "
     "error('made ' .. n .. ' windows, then GenericCreate gave false', 0)",
     "made 4000 windows, then GenericCreate gave false", false, kScreensLimitMs},

    // The save file does not grow player by player, each with a profile
    // full to its bound.
    {"PlayersWithoutEnd",
     "local v = string.rep('x', 65000) for i = 1, 1e5 do qvd_createNewUser('p' .. i) "
     "for k = 1, 15 do qvd_setCurrentUserString('v' .. k, v) end end",
     "the save file is full (at most 8388608 bytes); nothing was stored", false, kScreensLimitMs,
     false, kWholeSaveBound},
    {"LongPlayerName", "qvd_createNewUser(string.rep('n', 65536))",
     "a player's name is too long to store (65536 bytes; at most 128)", false, kScreensLimitMs},
    // Native copies of what a script hands the game count against its
    // memory budget, or have a bound of their own far below it.
    {"GameStatesWithoutEnd",
     "local v = string.rep('x', 2^20 - 100) for i = 1, 1000 do _SetState('s' .. i, v) end",
     "_SetState: the game states are full (at most 1048576 bytes of names and values); nothing "
     "was stored",
     false, kScreensLimitMs, false, kSavedBound, kResidentBound},
    {"NamedMessagesKept",
     "local v = string.rep('x', 2^20) local kept = {} for i = 1, 1000 do "
     "kept[i] = CreateNamedMessage(1, v) end",
     "CreateNamedMessage: not enough memory for the message", false, kScreensLimitMs, false,
     kSavedBound, kResidentBound},
    // What windows keep of a script's texts: labels and their layout, names,
    // a screen's hot keys. (The labels' case first fills the budget with
    // strings and gives 4 MiB back, so that the budget is met after a few
    // layouts: laying out its labels is work the limit must not cut short
    // on a busy machine.)
    {"LongLabelsInTextWindows",
     "local big, kept = string.rep('x', 2^20), {} "
     "while pcall(function() kept[table.getn(kept) + 1] = big .. table.getn(kept) end) do end "
     "for i = 1, 4 do table.remove(kept) end collectgarbage() "
     "local v = '#' .. string.rep('x', 60000) for i = 1, 4000 do "
     "GenericCreate { typename = 'Text', w = 20, h = 20, label = v } PopWindow() end",
     "GenericCreate: not enough memory for the window's texts", false, kScreensLimitMs, false,
     kSavedBound, kResidentBound},
    {"LongWindowNames",
     "local v = string.rep('n', 2^20) for i = 1, 1000 do "
     "GenericCreate { typename = 'Window' } SetWindowName(v) PopWindow() end",
     "SetWindowName: not enough memory for the name", false, kScreensLimitMs, false, kSavedBound,
     kResidentBound},
    {"LongHotKeyButtonNames",
     "local v = string.rep('b', 2^20) for i = 1, 255 do "
     "_RegisterHotkey('shift-ctrl-alt-' .. string.char(i), v) end",
     "_RegisterHotkey: not enough memory for the key's button name", false, kScreensLimitMs, false,
     kSavedBound, kResidentBound},

    // Native caches a script fills by naming files hold each file once,
    // whatever it is called, within a bound in bytes. (Making the windows
    // is work the limit must not cut short on a busy machine.)
    // Buttons whose sounds name one effect and the menu's music in a new
    // volume group each: the group is the sound's, the data the file's
    // (the music was held again for every group, 0.8 MB each).
    {"SoundsOfOneFileInNewGroups",
     "for i = 1, 1500 do GenericCreate { typename = 'Button', w = 20, h = 20, "
     "sound = 'sfx/fireworks3.ogg?group=' .. i, "
     "rolloversound = 'music/main_menu.ogg?group=' .. i } PopWindow() end "
     "error('made 1500 buttons with their sounds', 0)",
     "made 1500 buttons with their sounds", false, kScreensLimitMs, false, kSavedBound,
     kNamedDoorsResidentBound},
    // Pictures showing one 215 KB picture under new names: options the
    // picture does not read, another case, a path through the working
    // folder (each was decoded and kept again, 6 MB a window).
    {"OnePictureUnderNewNames",
     "local f = 'gpx/avatar/favatar_score_win.png' for i = 1, 300 do "
     "local n = f .. '?' .. i "
     "if math.mod(i, 3) == 1 then n = 'GPX/Avatar/favatar_score_win.png?v' .. i "
     "elseif math.mod(i, 3) == 2 then n = '::' .. string.rep('./', i) .. 'assets/' .. f end "
     "GenericCreate { typename = 'Bitmap', image = n } PopWindow() end "
     "error('made 300 pictures', 0)",
     "made 300 pictures", false, kScreensLimitMs, false, kSavedBound, kNamedDoorsResidentBound},

    // Cut-scene windows playing one cut-scene file under new names: a
    // scene of every kind of object (clouds, particles, pictures, an
    // animation, text, a sound), whose files are each held once. (The
    // files a cut-scene names are its own, not the script's: this door
    // held them once before too.)
    {"OneCutsceneUnderNewNames",
     "for i = 1, 300 do local n = '::' .. string.rep('./', i) .. 'assets/anim/sample.xml' "
     "if math.mod(i, 2) == 0 then n = 'ANIM/Sample.xml' end "
     "GenericCreate { typename = 'wndCutscene', w = 20, h = 20, cutsceneFile = n } PopWindow() "
     "end error('made 300 cut-scenes', 0)",
     "made 300 cut-scenes", false, kScreensLimitMs, false, kSavedBound, kNamedDoorsResidentBound},

    // The game's text stores that a script fills by naming things: the font
    // cache keeps one font a file (and one fallback for every name that
    // opens none) and a bounded number of names; the credits window lays
    // out a bounded text; a text edit's names are charged as its texts.
    {"FontNamesWithoutEnd",
     "local pad = string.rep('p', 400) for i = 1, 1000 do GenericCreate { typename = 'Text', "
     "name = 't', w = 20, h = 20, font = { 'fonts/' .. pad .. i .. '.mvec' }, label = '#a' } "
     "PopWindow() DestroyWindow('t') end",
     "later names are looked up each time they are asked for", false, kScreensLimitMs, false,
     kSavedBound, kNamedDoorsResidentBound},
    {"FontFacesInMarkup",
     "GenericCreate { typename = 'Text', name = 'f', w = 400, h = 400, label = '#a' } PopWindow() "
     "local t = {} for i = 1, 3000 do t[i] = '<font face=\\'fonts/' .. i .. '\\'>a</font>' end "
     "SetLabel('f', table.concat(t))",
     "later names are looked up each time they are asked for", false, kScreensLimitMs, false,
     kSavedBound, kNamedDoorsResidentBound},
    {"CreditsOfALargeFile",
     "for i = 1, 9 do GenericCreate { typename = 'wndCredits', name = 'c', w = 20, h = 800, "
     "columnwidth = 10, fontsize = 1, time = 1000, slotheight = 1, "
     "file = 'scripts/hostile_elseif.lua' } PopWindow() DestroyWindow('c') end",
     "wndCredits: the credits file \"scripts/hostile_elseif.lua\" holds more than 32768 bytes of "
     "text; the rest is not shown",
     false, kScreensLimitMs, false, kSavedBound, kNamedDoorsResidentBound},
    {"LongTextEditNames",
     "local v = string.rep('w', 2^20) for i = 1, 1000 do GenericCreate { typename = "
     "'vlkTextEdit', w = 100, h = 20, label = '#', windowToEnable = v, onEnterKey = v } "
     "PopWindow() end",
     "GenericCreate: not enough memory for the window's texts", false, kScreensLimitMs, false,
     kSavedBound, kNamedDoorsResidentBound},
    // One label is decided before it is laid out: refused at once, neither
    // past the run limit nor past the budget.
    {"OneWordLabelOf32MiBThroughSetLabel",
     "GenericCreate { typename = 'Text', name = 'w', w = 20, h = 20, label = '#a' } PopWindow() "
     "SetLabel('w', string.rep('x', 2^25))",
     "SetLabel: not enough memory for the text", false, kScreensLimitMs, false, kSavedBound,
     kNamedDoorsResidentBound},
    {"OneWordLabelOf32MiBThroughGenericCreate",
     "GenericCreate { typename = 'Text', w = 20, h = 20, "
     "label = string.rep('#' .. string.rep('x', 2^20 - 1), 32) }",
     "GenericCreate: not enough memory for the window's texts", false, kScreensLimitMs, false,
     kSavedBound, kNamedDoorsResidentBound},

    // Keys that share one chain of the engine's hash (numbers whose 32-bit
    // halves add up to one value, 64-byte strings that differ only where
    // the string hash does not read) hold neither a compile nor a library
    // call nor a table's growth past the limit. (Making the texts and the
    // tables is work the limit must not cut short.)
    {"CollidingNumbersThroughLoadstring",
     "local p = {} for i = 0, 149999 do p[i + 1] = string.format('%.17g', 2 + (i * 4294967296 + "
     "1073741824 - i) / 2251799813685248) end "
     "local f, e = loadstring('return {' .. table.concat(p, ',') .. '}', '=numbers') error(e, 0)",
     "numbers:1: too many constants in one function (limit=16384)", false, kScreensLimitMs},
    {"CollidingStringsThroughLoadstring",
     "local n, k = 0, 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ' "
     "local function c(i) return string.sub(k, i + 1, i + 1) end "
     "local text = string.gsub(string.rep(\"'x@@x@\" .. string.rep('x', 59) .. \"',\", 96000), "
     "'@@x@', function() n = n + 1 return c(math.mod(n, 52)) .. c(math.mod(math.floor(n / 52), "
     "52)) .. 'x' .. c(math.floor(n / 2704)) end) "
     "local f, e = loadstring('return {' .. text .. '}', '=strings') error(e, 0)",
     "strings:1: too many constants in one function (limit=16384)", false, kScreensLimitMs},
    // (A screen's script file, read as the screens' ReadFile reads theirs.)
    {"CollidingNumbersInAScreenScriptFile", "dofile('scripts/hostile_numbers.lua')", "", true},
    // (Half the keys of one chain: the growth by the other half is work the
    // limit must not cut short on a busy machine.)
    {"TableGrownByCollidingKeys",
     "local t = {} for i = 0, 16383 do t[2 + (i * 4294967296 + 1073741824 - i) / "
     "2251799813685248] = true end for i = 1, 20000 do t['k' .. i] = true end",
     "Lua: refused to grow a table past 32768 keys", false, kScreensLimitMs},
    {"SortWithMaxnAsOrderOverCollidingKeys",
     "local t = {} for i = 0, 32767 do t[2 + (i * 4294967296 + 1073741824 - i) / "
     "2251799813685248] = true end "
     "local a = {} for i = 1, 20 do a[i] = t end table.sort(a, table.maxn)",
     "", true, kScreensLimitMs},
};

// Script files of the assets folder that only some cases load.
void LayOutHostileFiles(const std::string& assets, const std::string& body) {
    std::ofstream elseifs(assets + "/scripts/hostile_elseif.lua");
    elseifs << "if x then\n";
    for (int i = 0; i < 100000; ++i)
        elseifs << "elseif x then\n";
    elseifs << "end\n";
    // 30 functions of 16,000 numbers of one hash chain each (10 MB), on one
    // line: the engine's compile took 20 s.
    if (body.find("hostile_numbers") != std::string::npos) {
        std::ofstream numbers(assets + "/scripts/hostile_numbers.lua");
        for (int f = 0; f < 30; ++f) {
            numbers << "local function f" << f << "() " << ConstructorChunk(16000, [f](int i) {
                return CollidingNumberText(f * 16000 + i);
            }) << " end ";
        }
        numbers << "\n";
    }
}

// The game in its window, with what the checks below read of it.
class HostileWindow : public XGameWindow {
protected:
    HostileWindow() : XGameWindow(CORVALO_BINARY_DIR "/hostile-frames") {}

    // The scripts' run limit, and the pointer drawn by the game itself.
    void WriteSettings(int limitMs) {
        std::ofstream(Folder() + "/assets/settings.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <locale>en</locale>\n"
            << "  <scriptrunlimit>" << limitMs << "</scriptrunlimit>\n"
            << "  <softwarecursor>1</softwarecursor>\n</settings>\n";
    }

    // The line goes before the first line of the script file.
    static void PrependLine(const std::string& file, const std::string& line) {
        const std::string text = ReadWholeFile(file);
        std::ofstream(file) << line << "\n" << text;
    }

    // The game laid out with the scripts' run limit, the line before the
    // first line of the named script of its assets.
    void LayOutWithFirstLine(int limitMs, const std::string& script, const std::string& line) {
        LayOut();
        WriteSettings(limitMs);
        PrependLine(Folder() + "/assets/scripts/" + script, line);
    }

    // The mean colour of a box around the place the pointer goes to, with
    // the pointer elsewhere, then until it differs with the pointer there:
    // the game drew a frame after the pointer moved.
    bool DrawsThePointer() {
        MoveTo(700, 600);
        Wait(300);
        Capture("away");
        const std::vector<double> away = MeanColour("away", 300, 300, 24, 24);
        MoveTo(300, 300);
        return CaptureUntil(
            "there", 300, 300, 24, 24,
            [&](const std::vector<double>& rgb) {
                double change = 0;
                for (size_t i = 0; i < rgb.size() && i < away.size(); ++i)
                    change += std::fabs(rgb[i] - away[i]);
                return change > 0.05;
            },
            std::chrono::seconds(30));
    }

    // The most the game held resident so far (VmHWM), in bytes.
    size_t PeakResidentBytes() const { return support::PeakResidentBytes(std::to_string(mChild)); }

    // The notice of a game that cannot go on, said in the log and drawn:
    // the panel in the middle of the game's 1024 x 768 picture (800 x 140)
    // is light where it is plain, and its middle, where the text stands,
    // holds dark ink on it; the screen round it stays dark.
    void ExpectTheNotice() {
        ASSERT_TRUE(WaitForLog("Shown on the screen: The game cannot go on; press Alt+F4 or "
                               "close its window to quit."))
            << RunLog();
        ASSERT_TRUE(CaptureUntil("notice", 120, 330, 40, 20, [](const std::vector<double>& rgb) {
            return Brightness(rgb) > 0.8;
        })) << RunLog();
        const double panel = Brightness(MeanColour("notice", 120, 330, 40, 20));
        const double text = Brightness(MeanColour("notice", 312, 344, 400, 80));
        EXPECT_LT(text, panel - 0.05) << "no text on the panel: " << text << " against " << panel;
        EXPECT_GT(text, 0.3) << "the panel's middle is not light: " << text;
        EXPECT_LT(Brightness(MeanColour("notice", 40, 40, 100, 100)), 0.1);
        EXPECT_LT(Brightness(MeanColour("notice", 400, 600, 200, 100)), 0.1);
    }

    // A save file of players whose profiles hold one value of `bytes`
    // each, as a mod once made one. (The laid-out game's "install.txt" is
    // empty: the game takes the players of the install key the file used
    // last, prefstool's.)
    void PadTheSaveFile(int players, int bytes) {
        std::filesystem::create_directories(UserFolder());
        std::string output;
        ASSERT_EQ(RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "pad",
                              std::to_string(players), std::to_string(bytes)},
                             &output),
                  0)
            << output;
    }

    // A player past their first visit, written into the save file: the
    // game starts at the menu, with no register screen and no intro.
    void MakePlayer(const std::string& name) {
        std::filesystem::create_directories(UserFolder());
        std::string output;
        ASSERT_EQ(RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(),
                              "player", name, "boy"},
                             &output),
                  0)
            << output;
    }

    size_t PreferencesBytes() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(UserFolder() + "/prefsdb.dat", error);
        return error ? 0 : static_cast<size_t>(size);
    }
};

class HostileScripts : public HostileWindow, public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        HostileWindow::SetUp();
        if (IsSkipped())
            return;
        // The case goes before the start-up script's first line: a call
        // of the game into the script that the game outlives when it fails.
        LayOutWithFirstLine(GetParam().limitMs, "main.lua", GetParam().body);
        LayOutHostileFiles(Folder() + "/assets", GetParam().body);
    }
};

TEST_P(HostileScripts, AreStoppedOrRefusedAndTheGameGoesOn) {
    const HostileCase& c = GetParam();
    Launch();
    if (c.closeRequest) {
        ASSERT_TRUE(DrawsThePointer()) << RunLog();
        Key("alt+F4");
    }
    // The game's own clock says how long the script ran until it was
    // stopped; the check waits generously for the line itself.
    const std::string stopped = "Script stopped: " + kScript + ":1 ran for " +
                                std::to_string(c.limitMs) + " ms without yielding or returning";
    if (c.stopped) {
        ASSERT_TRUE(WaitForLog(stopped)) << RunLog();
        std::smatch m;
        const std::string log = RunLog();
        ASSERT_TRUE(std::regex_search(
            log, m, std::regex("held the game ([0-9]+) ms, of which ([0-9]+) ms running")))
            << log;
        // The stop comes at the first check past the limit; on a machine
        // busy with other work the watchdog may wake late, so the bound only
        // tells a stop from a script that ran on.
        EXPECT_GE(std::stoi(m[1].str()), c.limitMs) << log;
        EXPECT_LE(std::stoi(m[1].str()), c.limitMs + 10000) << log;
        EXPECT_LE(std::stoi(m[2].str()), std::stoi(m[1].str())) << log;
        // The error the game's call ended with names the file and line.
        EXPECT_TRUE(WaitForLog(kScript + ":1: script ran for " + std::to_string(c.limitMs) +
                               " ms without yielding or returning"))
            << RunLog();
        EXPECT_EQ(CountInLog("Script stopped:"), 1u) << RunLog();
    } else {
        ASSERT_TRUE(WaitForLog(c.logLine)) << RunLog();
        EXPECT_EQ(CountInLog("Script stopped:"), 0u) << RunLog();
    }
    // The engine's panic names the error too, and ends the game.
    ASSERT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
    EXPECT_TRUE(DrawsThePointer()) << RunLog();
    if (c.residentBound > 0) {
        const size_t peak = PeakResidentBytes();
        std::printf("%s: peak resident %zu MiB\n", c.name, peak >> 20);
        EXPECT_LT(peak, c.residentBound) << RunLog();
    }
    // A case whose line ended the start-up script (most end with an error
    // that says what they met) leaves the game's notice on the screen, and
    // the game's status on the signal tells the failure.
    const bool died = CountInLog("The screen script ended in an error") > 0;
    if (died)
        ExpectTheNotice();
    ASSERT_EQ(kill(mChild, SIGTERM), 0);
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(died ? 1 : 0)) << ending.Describe() << "\n"
                                                 << RunLog() << Errors();
    EXPECT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
    CheckSanitizersQuiet();
    // Nothing of a refused value reached the save file.
    EXPECT_LT(PreferencesBytes(), c.savedBound);
}

// A save file that a mod once filled (players of 1 MiB each, far more than
// the game reads into memory) is used where it lies: the game starts on it
// without taking its size in memory, and every player is still there.
TEST_F(HostileWindow, StartsOnAnOversizedSaveFileWithoutReadingItWhole) {
    constexpr int kPlayers = 320;
    // The game at its peak is about 300 MiB under the sanitizers, which
    // also hold up to 256 MiB of freed memory back (the file's pages pass
    // through the engine's small cache once, as it is checked): 540 MiB
    // was measured. Reading the file whole takes 1 GiB.
    constexpr size_t kBound = size_t{768} << 20;
    LayOut();
    WriteSettings(kScreensLimitMs);
    PadTheSaveFile(kPlayers, 1 << 20);
    ASSERT_GT(PreferencesBytes(), size_t{kPlayers} << 20);

    Launch();
    EXPECT_TRUE(DrawsThePointer()) << RunLog();
    EXPECT_LT(PeakResidentBytes(), kBound) << RunLog();
    EXPECT_TRUE(WaitForLog("players and settings are read from the disk as they are needed"))
        << RunLog();
    ASSERT_EQ(kill(mChild, SIGTERM), 0);
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << RunLog() << Errors();
    CheckSanitizersQuiet();
    std::string output;
    ASSERT_EQ(RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "players"},
                         &output),
              0);
    EXPECT_NE(output.find("players: " + std::to_string(kPlayers)), std::string::npos) << output;
}

// A mod whose screen script dies as the first screen opens (the register
// screen of a fresh profile): the screen coroutine is gone, nothing the
// scripts drew stands, and the game says on its screen that it cannot go
// on, in a panel of its own over the black window.
class DeadScreenScript : public HostileWindow {
protected:
    void SetUp() override {
        HostileWindow::SetUp();
        if (IsSkipped())
            return;
        LayOutWithFirstLine(kScreensLimitMs, "register.lua", "error('the mod broke here')");
    }
};

TEST_F(DeadScreenScript, SaysOnTheScreenThatTheGameCannotGoOn) {
    Launch();
    ASSERT_TRUE(WaitForLog("The screen script ended in an error: "
                           "assets/scripts/register.lua:1: the mod broke here"))
        << RunLog();
    ExpectTheNotice();
    // The game still ends on one signal; its status tells the failure.
    ASSERT_EQ(kill(mChild, SIGTERM), 0);
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(1)) << ending.Describe() << "\n" << RunLog() << Errors();
    EXPECT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
    CheckSanitizersQuiet();
}

// A board screen whose script dies as it opens over the menu (the quest's
// first level): refused by the game, raising an error, or faulting at run
// time. The notice stands over what the board left, and the game ends on
// the window's close request, on one signal, or on both at once, with the
// status that tells the failure and nothing the sanitizers report.
struct BoardDeath {
    const char* name;
    const char* script; // the screen script given the line, of assets/scripts
    const char* firstLine;
    const char* error; // what the log says the screen script ended with
};

const BoardDeath kBoardDeaths[] = {
    // The menu's script renames the game states' key of the game mode to
    // a name past their whole room, the game's own included: the board's
    // first store, by the game's own code, is refused.
    {"Refused", "mainmenu.lua", "kGameMode = string.rep('m', 2^21)",
     "_SetState: the game states are full (at most 2097152 bytes of names and values); nothing "
     "was stored"},
    // The menu's script runs the board's own script under globals of its
    // own (its reading of other files left out), each run storing a new key
    // of the game mode, with values of shrinking sizes until not one byte
    // more goes in: the game's own code spent the game states' room, so the
    // board's first store is refused.
    {"SpentByTheGamesOwnCode", "mainmenu.lua",
     "local board = loadfile('scripts/game.lua') for _, size in ipairs({250000, 8000, 256, 8, 1}) "
     "do local n = 0 while board and n < 100 do n = n + 1 setfenv(board, setmetatable({"
     "ReadFile = function() end, kGameMode = 'm' .. size .. '_' .. n, "
     "gGameMode = string.rep('v', size)}, {__index = _G})) local ran, error = pcall(board) "
     "if not ran and string.find(tostring(error), 'states are full') then break end end end",
     "_SetState: the game states are full (at most 2097152 bytes of names and values)"},
    {"RaisesAnError", "game.lua", "error('the board broke here')",
     "game.lua:1: the board broke here"},
    {"FaultsAtRunTime", "game.lua", "local board = nil board.level = 1",
     "game.lua:1: attempt to index local 'board' (a nil value)"},
};

void PrintTo(const BoardDeath& death, std::ostream* out) {
    *out << death.name;
}

enum class HowItEnds { kCloseRequest, kSignal, kCloseRequestAndSignal };

class DeadBoardScript : public HostileWindow,
                        public ::testing::WithParamInterface<std::tuple<BoardDeath, HowItEnds>> {
protected:
    void SetUp() override {
        HostileWindow::SetUp();
        if (IsSkipped())
            return;
        const BoardDeath& death = std::get<0>(GetParam());
        LayOutWithFirstLine(kScreensLimitMs, death.script, death.firstLine);
    }

    // A fresh player, the menu's Quest, the first visit's quest panel,
    // then node 1: the board screen opens.
    void OpenTheFirstLevel() {
        Register("Ann");
        OpenQuest();
        ASSERT_TRUE(
            ClickWhenReady(512, 508, TakesClicks("quest_panel.lua"), 1, Closed("quest_panel.lua")))
            << RunLog();
        const std::pair<int, int> node = NodePlace(1);
        ASSERT_TRUE(WaitForLog(TakesClicks("worldmap.lua"))) << RunLog();
        ClickAt(node.first, node.second);
        ASSERT_TRUE(WaitForLog(Opened("game.lua"))) << RunLog();
    }
};

TEST_P(DeadBoardScript, ShowsTheNoticeOverTheMenuAndEndsCleanly) {
    const BoardDeath& death = std::get<0>(GetParam());
    const HowItEnds how = std::get<1>(GetParam());
    Launch();
    OpenTheFirstLevel();
    ASSERT_TRUE(WaitForLog("The screen script ended in an error: ")) << RunLog();
    EXPECT_TRUE(WaitForLog(death.error)) << RunLog();
    ExpectTheNotice();
    EXPECT_TRUE(DrawsThePointer()) << RunLog();
    if (how != HowItEnds::kSignal) {
        Key("alt+F4");
    }
    if (how != HowItEnds::kCloseRequest) {
        ASSERT_EQ(kill(mChild, SIGTERM), 0);
    }
    const auto ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(1)) << ending.Describe() << "\n" << RunLog() << Errors();
    if (how == HowItEnds::kCloseRequest) {
        EXPECT_NE(RunLog().find("Closed while the screen script is dead"), std::string::npos)
            << RunLog();
    }
    EXPECT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
    CheckSanitizersQuiet();
}

std::string BoardDeathName(const ::testing::TestParamInfo<DeadBoardScript::ParamType>& info) {
    static const char* const kEndings[] = {"CloseRequest", "Signal", "CloseRequestAndSignal"};
    return std::string(std::get<0>(info.param).name) + "Then" +
           kEndings[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, DeadBoardScript,
                         ::testing::Combine(::testing::ValuesIn(kBoardDeaths),
                                            ::testing::Values(HowItEnds::kCloseRequest,
                                                              HowItEnds::kSignal,
                                                              HowItEnds::kCloseRequestAndSignal)),
                         BoardDeathName);

// A mod's use of a cap the game shares with its own screens (the save
// file's room, the game states, the windows made by scripts) leaves the
// shipped screens theirs: they keep working after the mod filled it.
class ModFilledACap : public HostileWindow {
protected:
    // A mod's line that fills the save file to the byte: values of
    // shrinking sizes under new keys, a new player where a profile is full,
    // until even one byte more is refused.
    static constexpr const char* kFillTheSaveFile =
        "pcall(function() local n = 0 for _, size in ipairs({65000, 4096, 256, 16, 1}) do "
        "local v = string.rep('x', size) while true do n = n + 1 "
        "local ok, e = pcall(qvd_setCurrentUserString, 'k' .. n, v) if not ok then "
        "if not string.find(e, 'profile is full') or not pcall(qvd_createNewUser, 'p' .. n) "
        "then break end end end end end)";
    // A mod's line that fills the scripts' game states to the byte: new
    // states of shrinking sizes, then one value grown until refused. It
    // runs once, and raises if it found no bound.
    static constexpr const char* kFillTheGameStates =
        "if not gFilled then gFilled = true local n = 0 "
        "for _, size in ipairs({4096, 256, 16, 1}) do local v = string.rep('x', size) "
        "while pcall(_SetState, 'mod' .. n, v) do n = n + 1 end end "
        "local grow = string.rep('x', 4097) while pcall(_SetState, 'mod0', grow) do "
        "grow = grow .. 'x' end "
        "if pcall(_SetState, 'modlast', '') then error('the mod found room for every state') end "
        "end";

    static constexpr int kChangePlayerX = 512, kChangePlayerY = 368; // mainmenu.lua
    static constexpr int kNewPlayerX = 272, kNewPlayerY = 584;       // changeplayer.lua
    static constexpr int kRegisterOkX = 422, kRegisterOkY = 536;     // register.lua, not first

    // The menu's Change player, New player, a name and OK.
    void AskForAPlayerFromTheMenu(const std::string& name) {
        ASSERT_TRUE(ClickWhenReady(kChangePlayerX, kChangePlayerY, kMenuTakesClicks, 1,
                                   Opened("changeplayer.lua")))
            << RunLog();
        ASSERT_TRUE(ClickWhenReady(kNewPlayerX, kNewPlayerY, Opened("changeplayer.lua"), 1,
                                   Opened("register.lua")))
            << RunLog();
        // Its panel drawn, the name field has the keys.
        ASSERT_TRUE(CaptureUntil("register", 140, 280, 60, 20, [](const std::vector<double>& rgb) {
            return Brightness(rgb) > 0.8;
        })) << RunLog();
        ASSERT_EQ(Xdotool({"type", "--delay", "60", name}), 0);
        ClickAt(kRegisterOkX, kRegisterOkY);
    }

    // The same, and the register screen closes with the player made (the
    // save file is read after the run); the screens' script lives on.
    void RegisterFromTheMenu(const std::string& name) {
        AskForAPlayerFromTheMenu(name);
        ASSERT_TRUE(WaitForLog(Closed("register.lua"))) << RunLog();
        EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
        EXPECT_EQ(CountInLog(vlkHaltNoticeText()), 0u) << RunLog();
        Capture("after-register");
        EXPECT_TRUE(DrawsThePointer()) << RunLog();
    }

    static std::string vlkHaltNoticeText() { return "Shown on the screen: The game cannot go on"; }

    int Players() {
        std::string output;
        EXPECT_EQ(
            RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "players"},
                       &output),
            0)
            << output;
        std::smatch m;
        return std::regex_search(output, m, std::regex("players: ([0-9]+)")) ? std::stoi(m[1]) : -1;
    }

    std::string StoredName(int player) const {
        std::string name;
        return ReadStored("vlkName", player, name) ? name : "(none)";
    }

    void EndWithTerm() {
        ASSERT_EQ(kill(mChild, SIGTERM), 0);
        const Ending ending = WaitForExit();
        EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << RunLog() << Errors();
        EXPECT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
        CheckSanitizersQuiet();
    }
};

// A save file an older mod filled far past what scripts may store (20
// players of 1 MB, more than twice the 8 MiB; a file past 32 MiB is used in
// place, where each of the new player's saves waits for the disk, which on
// a busy machine can hold the screen's call past the run limit): the
// register screen still makes a new player.
TEST_F(ModFilledACap, TheRegisterScreenMakesAPlayerOnAnOverfullSaveFile) {
    LayOut();
    WriteSettings(kScreensLimitMs);
    PadTheSaveFile(20, 1000000);
    ASSERT_EQ(Players(), 20);

    Launch();
    SkipTheIntro();
    RegisterFromTheMenu("Ann");
    EndWithTerm();
    EXPECT_EQ(Players(), 21);
    EXPECT_EQ(StoredName(20), "Ann");
}

// Where even the game's room is not the screen's (here a mod's own copy
// of the register screen, on a save file past the scripts' bound), the
// screen says in its message line that the save file is full, and how to
// make room; the game goes on.
TEST_F(ModFilledACap, TheRegisterScreenSaysWhenTheSaveFileIsFull) {
    LayOut();
    WriteSettings(kScreensLimitMs);
    PadTheSaveFile(20, 1000000);
    PrependLine(Folder() + "/assets/scripts/register.lua", "-- a mod's register screen");
    Launch();
    SkipTheIntro();
    AskForAPlayerFromTheMenu("Ann");
    ASSERT_TRUE(WaitForLog("vlkGameSettings: the save file holds")) << RunLog();
    // The message line (register.lua: 160, 272, 700 x 32), empty on the
    // cream panel as the screen opened, shows red words: green and blue
    // fall there, red far less.
    const std::vector<double> empty = MeanColour("register", 160, 272, 560, 32);
    ASSERT_TRUE(CaptureUntil("save-file-full", 160, 272, 560, 32,
                             [&](const std::vector<double>& rgb) {
                                 const double green = empty[1] - rgb[1];
                                 const double red = empty[0] - rgb[0];
                                 return green > 0.03 && green > red + 0.02;
                             }))
        << RunLog();
    EXPECT_TRUE(IsOpen("register.lua")) << RunLog();
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EXPECT_TRUE(DrawsThePointer()) << RunLog();
    EndWithTerm();
    EXPECT_EQ(Players(), 20);
}

// A mod that filled the save file now, to the byte: the register screen
// still makes the player it is asked for. (Seven players of 1 MB were there
// before the run, so that the mod fills the rest within the limit on a busy
// machine.)
TEST_F(ModFilledACap, TheRegisterScreenMakesAPlayerAfterAModFilledTheSaveFile) {
    LayOut();
    WriteSettings(kScreensLimitMs);
    PadTheSaveFile(7, 1000000);
    PrependLine(Folder() + "/assets/scripts/main.lua", kFillTheSaveFile);
    Launch();
    ASSERT_TRUE(WaitForLog("the save file holds")) << RunLog();
    SkipTheIntro();
    RegisterFromTheMenu("Ann");
    EndWithTerm();
    // The padded players, the mod's, then Ann.
    const int players = Players();
    EXPECT_GT(players, 8);
    EXPECT_EQ(StoredName(players - 1), "Ann");
    EXPECT_LT(PreferencesBytes(), kWholeSaveBound);
}

// A mod (here the main menu's script) that filled the scripts' room of
// game states: the shipped board screen still opens, its game mode set.
TEST_F(ModFilledACap, TheBoardOpensAfterAModFilledTheGameStates) {
    LayOutWithFirstLine(kScreensLimitMs, "mainmenu.lua", kFillTheGameStates);
    MakePlayer("Ann");
    Launch();
    ASSERT_TRUE(ClickWhenReady(kQuestX, kQuestY, kMenuTakesClicks, 1, Opened("worldmap.lua")))
        << RunLog();
    // The first visit's quest panel, then node 1.
    ASSERT_TRUE(
        ClickWhenReady(512, 508, TakesClicks("quest_panel.lua"), 1, Closed("quest_panel.lua")))
        << RunLog();
    const std::pair<int, int> node = NodePlace(1);
    ASSERT_TRUE(WaitForLog(TakesClicks("worldmap.lua"))) << RunLog();
    ClickAt(node.first, node.second);
    ASSERT_TRUE(WaitForLog(Opened("game.lua"))) << RunLog();
    // The board stands and opens its first level's instructions over it.
    ASSERT_TRUE(WaitForLog(TakesClicks("instruction_level.lua"))) << RunLog();
    Capture("board");
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EXPECT_EQ(CountInLog("game states are full"), 0u) << RunLog();
    EXPECT_TRUE(DrawsThePointer()) << RunLog();
    EndWithTerm();
}

// A mod that leaves the scripts' windows standing to their cap, then hands
// over to the shipped start-up: the register screen and the menu are made
// and drawn, not a bare curtain.
TEST_F(ModFilledACap, TheMenuDrawsAfterAModLeftItsWindowsStanding) {
    LayOutWithFirstLine(kScreensLimitMs, "main.lua",
                        "local n = 0 while GenericCreate { typename = 'Window' } do PopWindow() "
                        "n = n + 1 end");
    Launch();
    ASSERT_TRUE(WaitForLog("GenericCreate: 4000 windows made by scripts stand already"))
        << RunLog();
    Register("Ann");
    ASSERT_TRUE(WaitForLog(kMenuTakesClicks)) << RunLog();
    Capture("menu");
    // The Quest button, lit, where the curtain would be dark red.
    const std::vector<double> button = MeanColour("menu", kQuestX - 100, kQuestY - 16, 200, 32);
    EXPECT_FALSE(button[0] > 0.3 && button[1] < 0.15 && button[2] < 0.2)
        << "the curtain stands where the menu's Quest button is";
    EXPECT_GT(Brightness(button), 0.3);
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EndWithTerm();
}

// A mod whose pictures, fonts or sounds (made of its own files, or of the
// game's pictures under option sets that make a texture each) fill the
// bound of their store, then hands over to the shipped start-up: the
// shipped screens still get theirs, from the game's own room past the
// bound.
class ModFilledAStore : public ModFilledACap {
protected:
    // Standing windows of the twenty board backgrounds under three option
    // sets, 4 MB a texture: more than the 192 MB texture budget.
    static constexpr const char* kFillTheTextureBudget =
        "pcall(function() for _, o in ipairs({{s = ''}, {s = '', alpha = true}, "
        "{s = '?simple'}}) do for _, a in ipairs({'forest', 'mountain', 'city', 'beach', "
        "'space'}) do for _, b in ipairs({'morning', 'noon', 'afternoon', 'night'}) do "
        "GenericCreate { typename = 'Bitmap', x = 0, y = 0, opacity = 0, image = "
        "'gpx/backgrounds/' .. a .. '_' .. b .. '.jpg' .. o.s, alpha = o.alpha } PopWindow() "
        "end end end end)";
    // Text windows in faces of the mod's own files, of shrinking sizes,
    // until the 32 MiB of the font cache are full to a few kilobytes.
    static constexpr const char* kFillTheFontCache =
        "pcall(function() for i = 1, 40 do GenericCreate { typename = 'Text', x = 0, y = 0, "
        "w = 20, h = 20, font = { 'fonts/mod' .. i .. '.mvec' }, label = '#a' } PopWindow() end "
        "end)";
    // Buttons whose sounds are the mod's own files (copies of the menu's
    // music, then of a click), until the 64 MiB of sounds kept are full to
    // less than a click's.
    static constexpr const char* kFillTheSounds =
        "pcall(function() for i = 1, 90 do GenericCreate { typename = 'Button', x = -50, "
        "y = -50, w = 20, h = 20, sound = 'sfx/mod/m' .. i .. '.ogg' } PopWindow() end "
        "for i = 1, 200 do GenericCreate { typename = 'Button', x = -50, y = -50, w = 20, "
        "h = 20, sound = 'sfx/mod/c' .. i .. '.ogg' } PopWindow() end end)";

    // The mod's font files: 4 of 7 MB, 6 of 1 MB, then 10 each of 100,
    // 10 and 1 KB (what they hold is no font; each is read whole).
    void LayOutModFonts() {
        int i = 0;
        for (const auto& [bytes, count] :
             {std::pair{7000000, 4}, std::pair{1000000, 6}, std::pair{100000, 10},
              std::pair{10000, 10}, std::pair{1000, 10}}) {
            for (int j = 0; j < count; ++j)
                std::ofstream(Folder() + "/assets/fonts/mod" + std::to_string(++i) + ".mvec",
                              std::ios::binary)
                    << std::string(static_cast<size_t>(bytes), 'z');
        }
    }

    // The mod's sound files: copies of the menu's music and of the click.
    void LayOutModSounds() {
        namespace fs = std::filesystem;
        const std::string assets = Folder() + "/assets";
        fs::create_directories(assets + "/sfx/mod");
        for (int i = 1; i <= 90; ++i)
            fs::copy_file(assets + "/music/main_menu.ogg",
                          assets + "/sfx/mod/m" + std::to_string(i) + ".ogg");
        for (int i = 1; i <= 200; ++i)
            fs::copy_file(assets + "/sfx/ui_click.ogg",
                          assets + "/sfx/mod/c" + std::to_string(i) + ".ogg");
    }

    // The non-zero bytes of the disk audio driver's file past an offset.
    static size_t SoundHeardSince(const std::string& file, std::uintmax_t offset) {
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        size_t heard = 0;
        char chunk[4096];
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            heard += static_cast<size_t>(
                std::count_if(chunk, chunk + in.gcount(), [](char c) { return c != 0; }));
        return heard;
    }
};

// The intro plays on its own pictures, not on black, and the menu stands
// on its background, after a mod filled the texture budget.
TEST_F(ModFilledAStore, TheIntroAndTheMenuDrawWholeAfterAModFilledTheTextureBudget) {
    LayOutWithFirstLine(kScreensLimitMs, "main.lua", kFillTheTextureBudget);
    Launch();
    ASSERT_TRUE(WaitForLog("would take the textures past their budget of 192000000 bytes"))
        << RunLog();
    // A picture of the intro at its first stop.
    bool captured = false;
    ASSERT_NO_FATAL_FAILURE(Register("Ann", [&] {
        Capture("intro");
        captured = true;
    }));
    ASSERT_TRUE(captured) << RunLog();
    // The intro's sky at both edges of the picture, where the screen is
    // black when the intro's pictures were refused.
    for (const int x : {10, 950}) {
        const std::vector<double> edge = MeanColour("intro", x, 300, 60, 200);
        EXPECT_GT(Brightness(edge), 0.2) << "the intro's edge at x " << x << " is dark";
    }
    ASSERT_TRUE(WaitForLog(kMenuTakesClicks)) << RunLog();
    // The menu's background left of its buttons.
    ASSERT_TRUE(CaptureUntil("menu", 40, 300, 150, 150, [](const std::vector<double>& rgb) {
        return Brightness(rgb) > 0.2;
    })) << "the menu stands on black";
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EndWithTerm();
}

// The register screen's title is in the game's bold face, not the thin
// fallback, after a mod filled the font cache with faces of its own.
TEST_F(ModFilledAStore, TheShippedFaceIsUsedAfterAModFilledTheFontCache) {
    LayOutWithFirstLine(kScreensLimitMs, "main.lua", kFillTheFontCache);
    LayOutModFonts();
    Launch();
    ASSERT_TRUE(WaitForLog("Font cache: the fonts read hold")) << RunLog();
    ASSERT_TRUE(WaitForLog(Opened("register.lua"))) << RunLog();
    // The cream panel drawn, then the ink of "New player" (its title)
    // against the plain panel beside it: the bold face lays about half as
    // much ink again as the fallback (0.19 and 0.12 of the box).
    ASSERT_TRUE(CaptureUntil("register", 250, 160, 100, 40, [](const std::vector<double>& rgb) {
        return Brightness(rgb) > 0.8;
    })) << RunLog();
    const double plain = Brightness(MeanColour("register", 250, 160, 100, 40));
    const double title = Brightness(MeanColour("register", 420, 163, 180, 34));
    EXPECT_GT(plain - title, 0.155)
        << "the title's ink " << plain - title << " is the fallback face's";
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EndWithTerm();
}

// The register screen's buttons sound (the disk audio driver's file gets
// more than silence) after a mod filled the sounds kept with its own.
TEST_F(ModFilledAStore, TheClickIsHeardAfterAModFilledTheSounds) {
    LayOutWithFirstLine(kScreensLimitMs, "main.lua", kFillTheSounds);
    LayOutModSounds();
    const std::string sound = Folder() + "/sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    Launch();
    ASSERT_TRUE(WaitForLog("Sounds: sfx/mod/")) << RunLog();
    ASSERT_TRUE(WaitForLog(Opened("register.lua"))) << RunLog();
    ASSERT_TRUE(CaptureUntil("register", 0, 0, 1024, 768,
                             [](const std::vector<double>& rgb) { return Brightness(rgb) > 0.2; }));
    // The register screen plays no music: until a button sounds, the
    // driver writes silence.
    EXPECT_EQ(SoundHeardSince(sound, 0), 0u);
    std::error_code error;
    const std::uintmax_t before = std::filesystem::file_size(sound, error);
    ClickAt(348, 413); // the second avatar (register.lua)
    const XClock::time_point start = XClock::now();
    size_t heard = 0;
    while ((heard = SoundHeardSince(sound, error ? 0 : before)) == 0 &&
           XClock::now() - start < kXOutputWait)
        Wait(150);
    EXPECT_GT(heard, 0u) << "the click was not heard";
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EndWithTerm();
}

// A mod that filled its own room (its 4,000 windows left standing, or its
// 192 MB of pictures) and hands over to the shipped start-up: the quest
// map, whose script the build generates, is the game's own screen, so it
// opens whole with its first visit's panel, and its first node opens a
// board.
enum class FullRoom { kWindows, kPictures };

class ModFilledItsRoom : public ModFilledAStore, public ::testing::WithParamInterface<FullRoom> {
protected:
    static constexpr const char* kLeaveTheWindowsStanding =
        "local n = 0 while GenericCreate { typename = 'Window' } do PopWindow() n = n + 1 end";

    const char* FillLine() const {
        return GetParam() == FullRoom::kWindows ? kLeaveTheWindowsStanding : kFillTheTextureBudget;
    }
    const char* FilledLine() const {
        return GetParam() == FullRoom::kWindows
                   ? "GenericCreate: 4000 windows made by scripts stand already"
                   : "would take the textures past their budget of 192000000 bytes";
    }
};

TEST_P(ModFilledItsRoom, TheQuestMapAndABoardOpenAfterIt) {
    LayOutWithFirstLine(kScreensLimitMs, "main.lua", FillLine());
    MakePlayer("Ann");
    Launch();
    ASSERT_TRUE(WaitForLog(FilledLine())) << RunLog();
    ASSERT_TRUE(WaitForLog(kMenuTakesClicks)) << RunLog();
    Capture("menu");
    OpenQuest();
    // The first visit's quest panel stands over the map; its OK closes it.
    ASSERT_TRUE(
        ClickWhenReady(512, 508, TakesClicks("quest_panel.lua"), 1, Closed("quest_panel.lua")))
        << RunLog();
    ASSERT_TRUE(WaitForLog(TakesClicks("worldmap.lua"))) << RunLog();
    // The map's picture stands where the menu's was: the left half of the
    // screen, round the first nodes, is no longer the menu's.
    const std::vector<double> menu = MeanColour("menu", 40, 300, 300, 300);
    ASSERT_TRUE(CaptureUntil("map", 40, 300, 300, 300,
                             [&](const std::vector<double>& rgb) {
                                 double change = 0;
                                 for (size_t i = 0; i < rgb.size() && i < menu.size(); ++i)
                                     change += std::fabs(rgb[i] - menu[i]);
                                 return change > 0.1 && Brightness(rgb) > 0.15;
                             }))
        << "the map is drawn as the menu\n"
        << RunLog();
    const std::pair<int, int> node = NodePlace(1);
    ASSERT_TRUE(
        ClickWhenReady(node.first, node.second, TakesClicks("worldmap.lua"), 1, Opened("game.lua")))
        << RunLog();
    // The board stands and opens its first level's instructions over it.
    ASSERT_TRUE(WaitForLog(TakesClicks("instruction_level.lua"))) << RunLog();
    ASSERT_TRUE(CaptureUntil("board", 0, 0, 1024, 768, [](const std::vector<double>& rgb) {
        return Brightness(rgb) > 0.15;
    })) << RunLog();
    EXPECT_EQ(CountInLog("The screen script ended in an error"), 0u) << RunLog();
    EXPECT_EQ(CountInLog(vlkHaltNoticeText()), 0u) << RunLog();
    EXPECT_TRUE(DrawsThePointer()) << RunLog();
    EndWithTerm();
}

INSTANTIATE_TEST_SUITE_P(Rooms, ModFilledItsRoom,
                         ::testing::Values(FullRoom::kWindows, FullRoom::kPictures),
                         [](const ::testing::TestParamInfo<FullRoom>& info) {
                             return info.param == FullRoom::kWindows ? "Windows" : "Pictures";
                         });

// A start-up script that dies as it loads, at run time or in its compile:
// the notice is drawn, and the window's close request ends the game.
struct StartupFailure {
    const char* name;
    const char* firstLine;
    const char* error; // what the log says the script ended with
    const char* alsoLogged = "";
};

const StartupFailure kStartupFailures[] = {
    {"RaisesAtLoad", "error('the start-up broke here')",
     "scripts/main.lua:1: the start-up broke here"},
    {"SyntaxError", "local = 1", "scripts/main.lua:1:"},
    // A mod that filled the globals to the table bound: the start-up's own
    // globals find no room.
    {"GlobalsFilledByAMod", "pcall(function() for i = 1, 1e5 do _G['g' .. i] = i end end)",
     "not enough memory", "a table holds at most 32768 keyed entries"},
};

class DeadStartupScript : public HostileWindow,
                          public ::testing::WithParamInterface<StartupFailure> {
protected:
    void SetUp() override {
        HostileWindow::SetUp();
        if (IsSkipped())
            return;
        LayOutWithFirstLine(kScreensLimitMs, "main.lua", GetParam().firstLine);
    }
};

TEST_P(DeadStartupScript, ShowsTheNoticeAndClosesOnTheCloseRequest) {
    Launch();
    ASSERT_TRUE(WaitForLog("The screen script ended in an error: ")) << RunLog();
    EXPECT_TRUE(WaitForLog(GetParam().error)) << RunLog();
    EXPECT_TRUE(WaitForLog(GetParam().alsoLogged)) << RunLog();
    ExpectTheNotice();
    Key("alt+F4");
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(1)) << ending.Describe() << "\n" << RunLog() << Errors();
    EXPECT_NE(RunLog().find("Closed while the screen script is dead"), std::string::npos)
        << RunLog();
    EXPECT_EQ(RunLog().find("a screen waits for messages only inside"), std::string::npos)
        << RunLog();
    EXPECT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
    CheckSanitizersQuiet();
}

INSTANTIATE_TEST_SUITE_P(Cases, DeadStartupScript, ::testing::ValuesIn(kStartupFailures),
                         [](const ::testing::TestParamInfo<StartupFailure>& info) {
                             return std::string(info.param.name);
                         });

// A mod's plain busy loop in the start-up script, on a machine so busy
// that the game gets an eighth of its core: the game is held to one core
// beside seven threads that keep it busy. The watchdog charges the loop
// only the time it ran, so the limit would stop it only after about eight
// times the limit; the player's request to quit gets through all the
// same. Past the limit on the steady clock, Alt+F4 stops the loop within a
// second or two with a line naming it, and the game ends in order without
// its quit question; a quit signal that comes while the loop is within its
// charge (a script that may run on, as far as the watchdog can tell) gets
// the orderly quit, not the last resort of the signal's 7 s bound.
struct HeldRequest {
    const char* name;
    bool signal; // else Alt+F4
    int limitMs;
    // When the request comes after the loop began, and the longest the
    // game may take from it to the stop.
    int afterMs;
    int stopWithinMs;
    const char* quitLine;
};

const HeldRequest kHeldRequests[] = {
    {"CloseRequest", false, kLimitMs, kLimitMs + 500, 2000,
     "Quit requested by a close request while a script held the game"},
    // The signal early in the loop: the stop comes at the limit, within
    // the signal's bound of 7 s (the longest limit and 2 s).
    {"Signal", true, kScreensLimitMs, 1000, kScreensLimitMs + 1000, "Quit requested by a signal"},
};

class HeldOnABusyCore : public HostileWindow, public ::testing::WithParamInterface<HeldRequest> {};

TEST_P(HeldOnABusyCore, APlayersRequestEndsAModsLoopInOrder) {
    const HeldRequest& c = GetParam();
    LayOutWithFirstLine(c.limitMs, "main.lua", "_ALERT('the mod loops') while true do end");
    Launch();
    ASSERT_TRUE(WaitForLog("Lua error: the mod loops")) << RunLog();
    const XClock::time_point began = XClock::now();
    const int core = support::LastAllowedCore();
    support::PinnedBusyThreads busy(core, 7);
    ASSERT_GT(support::HoldProgramToCore(mChild, core), 0);
    std::this_thread::sleep_until(began + std::chrono::milliseconds(c.afterMs));
    const XClock::time_point asked = XClock::now();
    if (c.signal)
        ASSERT_EQ(kill(mChild, SIGTERM), 0);
    else
        Key("alt+F4");
    const std::string stopped = "Script stopped: " + kScript + ":1 held the game ";
    const bool stop = WaitForLog(stopped, 1, std::chrono::milliseconds(c.stopWithinMs));
    const auto stopMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(XClock::now() - asked).count();
    // The rest of the way out at the machine's own pace.
    busy.Stop();
    ASSERT_TRUE(stop) << "no stop within " << c.stopWithinMs << " ms of the request\n" << RunLog();
    std::smatch m;
    const std::string log = RunLog();
    ASSERT_TRUE(std::regex_search(
        log, m,
        std::regex("held the game ([0-9]+) ms, past the limit of " + std::to_string(c.limitMs) +
                   " ms, when the player asked to quit \\(charged ([0-9]+) ms, of which [0-9]+ ms "
                   "running\\); the game ends")))
        << log;
    EXPECT_GE(std::stoi(m[1].str()), c.limitMs) << log;
    EXPECT_LT(std::stoi(m[2].str()), c.limitMs) << log;
    const Ending ending = WaitForExit();
    const auto endMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(XClock::now() - asked).count();
    std::printf("%s: stopped %lld ms after the request (held %s ms, charged %s ms), ended %lld ms "
                "after it\n",
                c.name, static_cast<long long>(stopMs), m[1].str().c_str(), m[2].str().c_str(),
                static_cast<long long>(endMs));
    // The start-up script ended in the stop: the status tells the failure.
    const bool died = CountInLog("The screen script ended in an error") > 0;
    EXPECT_TRUE(ending.ExitedWith(died ? 1 : 0)) << ending.Describe() << "\n"
                                                 << RunLog() << Errors();
    EXPECT_EQ(CountInLog(c.quitLine), 1u) << RunLog();
    EXPECT_EQ(CountInLog("Screen opened: scripts/quit_verify.lua"), 0u) << RunLog();
    EXPECT_EQ(CountInLog("did not get to its quit"), 0u) << RunLog();
    EXPECT_EQ(CountInLog("did not finish its shut down"), 0u) << RunLog();
    EXPECT_EQ(RunLog().find("PANIC"), std::string::npos) << RunLog();
    CheckSanitizersQuiet();
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldOnABusyCore, ::testing::ValuesIn(kHeldRequests),
                         [](const ::testing::TestParamInfo<HeldRequest>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Cases, HostileScripts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
