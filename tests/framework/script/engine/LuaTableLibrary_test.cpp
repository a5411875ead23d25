/*
 * Checks the dialect's table library against its size rule: a numeric field "n" comes first, then
 * a size set by table.setn, then the first nil, and insert, remove, unpack, concat, sort and
 * foreachi all go through that size. Native walks over large tables must be stopped by the
 * watchdog at the calling script's line. Sort must call the order function in exactly the sequence
 * the stock engine does, which is checked by running one script on a bare luaL_newstate and on the
 * dialect. The last two tests cover the LuaGetTableLength and pointer-box API helpers directly.
 */
#include "framework/script/engine/LuaTableLibrary.h"

#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaDrivenWatchdog.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/engine/LuaTestState.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using support::LuaTestState;

namespace {

// A snippet pairs code with the comma-joined results it should give, or with the text of its
// error.
struct Snippet {
    const char* code;
    const char* expected;
};

} // namespace

TEST(LuaTableLibrary, SizeFollowsFieldNThenSetnThenFirstNil) {
    LuaTestState state;
    // Worked cases: {1, 2, nil, 4} stops at the first nil, giving 2; {1, 2, 3, n = 1} gives 1,
    // because n wins over the contents; n = 2.9 truncates to 2; and a non-numeric n such as 'x' is
    // ignored. setn on a table without n leaves t.n nil ("10,nil"), while on a table with n it
    // writes n ("4,4").
    const Snippet cases[] = {
        {"return table.getn({1, 2, 3})", "3"},
        {"return table.getn({1, 2, nil, 4})", "2"},
        {"return table.getn({})", "0"},
        {"return table.getn({n = 5})", "5"},
        {"return table.getn({1, 2, 3, n = 1})", "1"},
        {"return table.getn({1, 2, n = 'x'})", "2"},
        {"return table.getn({1, n = -3})", "1"},
        {"return table.getn({n = 2.9})", "2"},
        {"local t = {1, 2, 3} table.setn(t, 10) return table.getn(t), t.n", "10,nil"},
        {"local t = {n = 1} table.setn(t, 4) return table.getn(t), t.n", "4,4"},
        // "n" is read as a number the way arithmetic reads it; a negative
        // one is no size, a small negative fraction truncates to 0.
        {"return table.getn({1, 2, n = '3'})", "3"},
        {"return table.getn({1, 2, n = ' 1 '})", "1"},
        {"return table.getn({1, 2, n = -0.5})", "0"},
        {"return table.getn({1, 2, n = 0/0})", "2"},
        {"local t = {n = '1'} table.setn(t, 4) return table.getn(t), t.n", "4,4"},
        {"local t = {1, n = -1} table.setn(t, 3) return table.getn(t), t.n", "3,-1"},
        {"local t = {n = '2'} table.insert(t, 'x') return t.n, t[3]", "3,x"},
    };
    // Run reports success; mResult holds the results joined by commas and mError the message, so
    // one expected text can cover either outcome.
    for (const Snippet& c : cases)
        EXPECT_EQ(state.Run(c.code) ? state.mResult : state.mError, c.expected) << c.code;
}

// Inserting at 4 into {'a'} makes getn report 4 even though t[2] and t[3] are nil; remove on {n =
// 0} returns no value at all; and sort with n = 3 leaves t[4] unsorted.
TEST(LuaTableLibrary, InsertRemoveAndUnpackWorkThroughTheSize) {
    LuaTestState state;
    const Snippet cases[] = {
        {"local t = {n = 0} table.insert(t, 'a') table.insert(t, 'b') return t.n, t[1], t[2]",
         "2,a,b"},
        {"local t = {'a', 'c'} table.insert(t, 2, 'b') return table.concat(t, ',')", "a,b,c"},
        {"local t = {n = 2} table.insert(t, 'x') return t.n, t[3], t[1]", "3,x,nil"},
        {"local t = {'a'} table.insert(t, 4, 'd') return table.getn(t), t[4]", "4,d"},
        {"local t = {1, 2, 3, n = 3} return table.remove(t), t.n, t[3]", "3,2,nil"},
        {"local t = {1, 2, 3} return table.remove(t, 1), table.getn(t), t[1], t[2]", "1,2,2,3"},
        {"local t = {n = 0} return select('#', table.remove(t))", "0"},
        {"return unpack({1, 2, 3, n = 2})", "1,2"},
        {"return unpack({1, 2, 3}, 2)", "2,3"},
        {"return unpack({1, 2, 3}, 2, 4)", "2,3,nil"},
        {"return select('#', unpack({n = 0}))", "0"},
        {"return table.concat({1, 2, 3, n = 2}, '-')", "1-2"},
        {"local t = {3, 1, 2, 0, n = 3} table.sort(t) return t[1], t[2], t[3], t[4]", "1,2,3,0"},
        {"local t = {'b', 'c', 'a'} table.sort(t, function(a, b) return a > b end) "
         "return table.concat(t)",
         "cba"},
        {"local s = '' table.foreachi({'x', 'y', 'z', n = 2}, function(i, v) s = s .. i .. v end) "
         "return s",
         "1x2y"},
    };
    for (const Snippet& c : cases)
        EXPECT_EQ(state.Run(c.code) ? state.mResult : state.mError, c.expected) << c.code;
    // An n of 2^31 leaves no room for another element, so insert raises "table overflow".
    EXPECT_NE(state.Error("table.insert({n = 2^31}, 1)").find("table overflow"), std::string::npos);
    EXPECT_NE(state.Error("table.concat({1, {}})").find("table contains non-strings"),
              std::string::npos);
    EXPECT_NE(state.Error("table.sort({1, 'a', 2})").find("attempt to compare"), std::string::npos);
}

// The table functions that walk a table in native code, running no
// instruction, count their steps against the watchdog: each call here
// would end on its own, in far more steps than the limit's worth. The
// table T has 32,768 keys beside its list part; L is a list of 2,000,000.
TEST(LuaTableLibrary, WalksOverATableAreStoppedByTheWatchdog) {
    // Using table.maxn as the order function makes every comparison walk all of T's keys in native
    // code.
    const char* const calls[] = {
        "table.maxn(T)",
        "table.foreach(T, function() end)",
        "table.sort({T, T, T, T, T, T, T, T}, table.maxn)",
        "table.remove(L, 1)",
        "table.insert(L, 1, 0)",
        "table.getn(L)",
    };
    // The expected message's "20 ms" comes from this limit.
    constexpr int kLimitMs = 20;
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        LuaTestState state;
        // The tables are built before the watchdog exists, so the 2,000,000-element loop runs
        // without a limit. T's keys are i + 0.5, so none of them falls in the list part.
        ASSERT_TRUE(state.Run("T = {} for i = 1, 32768 do T[i + 0.5] = i end "
                              "L = {} for i = 1, 2000000 do L[i] = i end"))
            << state.mError;
        lua_State* L = state.L();
        const std::string code = std::string("local unused = 1\n") + call;
        ASSERT_EQ(LuaLoadBuffer(L, code.data(), code.size(), "@scripts/walks.lua"), 0);
        support::DrivenWatchdog watchdog(kLimitMs);
        // The call must fail, because each walk alone runs past the limit's worth of steps.
        ASSERT_NE(LuaPCall(L, 0, 0, 0), 0);
        EXPECT_EQ(std::string(lua_tostring(L, -1)),
                  "scripts/walks.lua:2: script ran for 20 ms without yielding or returning");
        lua_pop(L, 1);
    }
    // Without a limit they end with their results.
    LuaTestState state;
    // maxn ignores the string key x, and the fractional 2.5 and negative -9 are smaller than 7, so
    // 7 is the result.
    EXPECT_EQ(state.Eval("table.maxn({[2.5] = 1, [7] = 2, x = 3, [-9] = 4})"), "7");
    // foreach stops at the first non-nil return, here 1 + 10, and gives it back.
    EXPECT_EQ(state.Eval("table.foreach({10}, function(k, v) return k + v end)"), "11");
}

TEST(LuaTableLibrary, SortHandlesManyValuesAndOddOrderFunctions) {
    LuaTestState state;
    // Because 7919 shares no factor with 500, i = 1..500 give each value from 0 to 499 exactly
    // once, so the assert loop checks a full permutation of 500 values.
    ASSERT_TRUE(
        state.Run("T = {} for i = 1, 500 do T[i] = math.mod(i * 7919, 500) end table.sort(T) "
                  "for i = 2, 500 do assert(T[i - 1] <= T[i]) end"));
    // An order function that is no order is refused, and the table keeps
    // every value it had.
    ASSERT_TRUE(state.Run("local t = {} for i = 1, 50 do t[i] = i end "
                          "local ok, message = pcall(table.sort, t, function() return true end) "
                          "assert(not ok and message == 'invalid order function for sorting') "
                          "local seen = {} for i = 1, 50 do seen[t[i]] = true end "
                          "for i = 1, 50 do assert(seen[i]) end"))
        << state.mError;
}

TEST(LuaTableLibrary, SortPutsTiesWhereTheEnginesQuicksortDoes) {
    LuaTestState state;
    const Snippet cases[] = {
        // Equal first letters: the order among them is the quicksort's.
        {"local t = {'b1', 'a1', 'b2', 'a2', 'b3', 'a3', 'b4', 'a4', 'b5', 'a5'} "
         "table.sort(t, function(x, y) return string.sub(x, 1, 1) < string.sub(y, 1, 1) end) "
         "return table.concat(t, ' ')",
         "a5 a2 a4 a1 a3 b4 b3 b2 b5 b1"},
        {"local t, calls = {3, 1, 2, 5, 4}, 0 "
         "table.sort(t, function(a, b) calls = calls + 1 return a < b end) "
         "return calls, table.concat(t, ',')",
         "8,1,2,3,4,5"},
        // The size is the dialect's: "n" limits the sort.
        {"local t = {5, 4, 3, 2, 1, n = 3} table.sort(t) return table.concat(t, ',', 1, 5)",
         "3,4,5,2,1"},
        {"local t = {} table.sort(t) return table.getn(t)", "0"},
        {"\nlocal t = {} for i = 1, 10 do t[i] = i end table.sort(t, function() return true end)",
         "test:2: invalid order function for sorting"},
        {"table.sort({3, 2, 1}, 'x')", "bad argument #2 to 'sort' (function expected, got string)"},
    };
    // Successful runs must match exactly, while errors only need to contain the expected text.
    for (const Snippet& c : cases) {
        const bool ran = state.Run(c.code);
        const std::string got = ran ? state.mResult : state.mError;
        if (ran)
            EXPECT_EQ(got, c.expected) << c.code;
        else
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.code << ": " << got;
    }
}

namespace {

// Sorts records with keys 0..3 (many ties) by an order function that logs
// every call; bad makes the order function answer at random. Gives the
// outcome, the order of the records and the log of calls. Runs the same on
// the stock engine and on the dialect (the arguments come as globals, since
// a 5.0 chunk has no `...`).
constexpr const char* kSortScript =
    "local seed, n, bad = SEED, N, BAD\n"
    "local function rand(m) seed = math.fmod(seed * 16807, 2147483647) "
    "return math.fmod(seed, m) end\n"
    "local t = {}\n"
    "for i = 1, n do t[i] = {k = rand(4), id = i} end\n"
    "local log = {}\n"
    "local function less(a, b)\n"
    "  table.insert(log, a.id .. '<' .. b.id)\n"
    "  if bad then return rand(2) == 0 end\n"
    "  return a.k < b.k\n"
    "end\n"
    "local ok, message = pcall(table.sort, t, less)\n"
    "local order = {}\n"
    "for i = 1, n do order[i] = t[i].id end\n"
    "return (ok and 'ok' or message) .. '|' .. table.concat(order, ',') .. '|' .. "
    "table.concat(log, ' ')\n";

// Loads kSortScript with either the dialect's loader or the stock one, sets SEED, N and BAD after
// loading because the chunk reads them only when it runs, and returns the one string result, or
// "load failed" or "run failed: " with the message.
std::string RunSortScript(lua_State* L, bool dialect, int seed, int n, bool bad) {
    // strlen is enough here because the script has no embedded zero bytes.
    const size_t size = std::strlen(kSortScript);
    const int status = dialect ? LuaLoadBuffer(L, kSortScript, size, "=sort")
                               : luaL_loadbuffer(L, kSortScript, size, "=sort");
    if (status != 0)
        return "load failed";
    lua_pushnumber(L, seed);
    lua_setglobal(L, "SEED");
    lua_pushnumber(L, n);
    lua_setglobal(L, "N");
    lua_pushboolean(L, bad);
    lua_setglobal(L, "BAD");
    if (lua_pcall(L, 0, 1, 0) != 0 || !lua_isstring(L, -1))
        return std::string("run failed: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}

} // namespace

// A separate bare stock state gives the expected text for every combination of size, seed and
// mode, 10 × 6 × 2 = 120 runs in all.
TEST(LuaTableLibrary, SortCallsTheOrderFunctionAsTheStockSortDoes) {
    LuaTestState state;
    lua_State* stock = luaL_newstate();
    ASSERT_NE(stock, nullptr);
    luaL_openlibs(stock);
    int refused = 0;
    for (int n : {0, 1, 2, 3, 4, 5, 7, 12, 31, 64}) {
        for (int seed = 1; seed <= 6; ++seed) {
            for (bool bad : {false, true}) {
                const std::string expected = RunSortScript(stock, false, seed, n, bad);
                EXPECT_EQ(RunSortScript(state.L(), true, seed, n, bad), expected)
                    << "n " << n << " seed " << seed << (bad ? " (no order)" : "");
                // rfind with position 0 tests for a prefix, counting the stock runs that ended in
                // the order-function error.
                refused += expected.rfind("invalid order function", 0) == 0;
            }
        }
    }
    // The random order functions must have run into the error sometimes.
    EXPECT_GT(refused, 0);
    lua_close(stock);
}

// The cases expect the numeric field n when present; otherwise the largest positive numeric key,
// truncated ({1, 2, [7.8] = 'x'} gives 7, and {1, nil, 3} gives 3, not 1), with string keys
// ignored, negative keys giving 0, and an infinite key capped at 2147483647.
TEST(LuaApi, TableLength) {
    LuaTestState state;
    const Snippet cases[] = {
        {"{}", "0"},
        {"{1, 2, 3}", "3"},
        {"{1, nil, 3}", "3"},
        {"{[10] = true}", "10"},
        {"{1, 2, [7.8] = 'x'}", "7"},
        {"{[-5] = 1}", "0"},
        {"{['9'] = 1, 2}", "1"},
        {"{1, 2, 3, n = 1}", "1"},
        {"{n = 6.9}", "6"},
        {"{1, 2, n = 'many'}", "2"},
        {"{[1/0] = 1}", "2147483647"},
    };
    lua_State* L = state.L();
    for (const Snippet& c : cases) {
        // luaL_dostring leaves the returned table at the top of the stack for the length call;
        // settop then empties the stack for the next case.
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.code).c_str()), 0) << c.code;
        EXPECT_EQ(std::to_string(LuaGetTableLength(L, -1)), c.expected) << c.code;
        lua_settop(L, 0);
    }
    // A value that is not a table has length 0.
    lua_pushnumber(L, 3);
    EXPECT_EQ(LuaGetTableLength(L, -1), 0);
    lua_settop(L, 0);
}

// The box is a full userdata exactly the size of a pointer, and it gives back the same address. A
// boxed null reads back as null, and a non-box value such as a number also reads as null.
TEST(LuaApi, PointerBoxHoldsTheWholePointer) {
    LuaTestState state;
    lua_State* L = state.L();
    int value = 0;
    void* pointer = &value;
    LuaPushPointerBox(L, pointer);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_objlen(L, -1), sizeof(void*));
    EXPECT_EQ(LuaToPointerBox(L, -1), pointer);
    LuaPushPointerBox(L, nullptr);
    EXPECT_EQ(LuaToPointerBox(L, -1), nullptr);
    lua_pushnumber(L, 1);
    EXPECT_EQ(LuaToPointerBox(L, -1), nullptr);
    lua_settop(L, 0);
}
