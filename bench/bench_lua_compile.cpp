// The engine's compiler runs no hook, so nothing stops a compile: the time
// it takes over the shapes it handles in quadratic time (long runs of
// `and`/`or`, of `elseif`, of breaks in one loop, names looked up through
// many locals of nested functions). For each shape and length, the
// engine's own load (luaL_loadbuffer) against the game's (LuaLoadBuffer:
// the translator, which refuses the shape past its bound, then the
// engine). Prints its figures; the game's column must stay far below the
// scripts' run limit at every length.
//
// Then the constants of one hash chain (numbers whose 32-bit halves add up
// to one value, 64-byte strings that differ only where the string hash
// does not read): the engine's load of one function of n of them against
// the game's, which refuses more than 16,384 in one function, and against
// the game's compile of the same n spread over functions of 16,000, which
// the watchdog stops at the run limit (5 s) between two pieces of the
// source. Last, the longest single assignment while a table grows by such
// keys, in a state of the engine's own and in one of the game's, which
// holds at most 32,768 keys in a table.
#include "framework/script/engine/LuaState.h"

#include "support/LuaCollidingKeys.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Repeated(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The best of a few loads, in milliseconds; refused says whether the
// load failed.
double LoadMs(const std::string& source, bool game, bool& refused, int runs = 3) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        lua_State* L = game ? LuaOpenState() : luaL_newstate();
        const auto start = std::chrono::steady_clock::now();
        const int status = game ? LuaLoadBuffer(L, source.data(), source.size(), "=bench")
                                : luaL_loadbuffer(L, source.data(), source.size(), "=bench");
        const double ms = MsSince(start);
        refused = status != 0;
        best = std::min(best, ms);
        lua_close(L);
    }
    return best;
}

// n constants made by item, in functions of at most perFunction each.
template <typename Item> std::string SpreadChunk(int n, int perFunction, Item item) {
    std::string chunk;
    for (int first = 0; first < n; first += perFunction) {
        const int count = std::min(perFunction, n - first);
        chunk += "local function f() " +
                 support::ConstructorChunk(count, [&](int i) { return item(first + i); }) + " end ";
    }
    return chunk;
}

// The longest single assignment of keys 0..count-1 made by key into one
// table, in ms; refused says whether an assignment failed.
double WorstGrowthMs(lua_State* L, int count, bool& refused) {
    struct Growth {
        int count;
        double worst = 0;
    } growth{count};
    refused = lua_cpcall(
                  L,
                  [](lua_State* S) {
                      Growth* g = static_cast<Growth*>(lua_touserdata(S, 1));
                      lua_newtable(S);
                      for (int i = 0; i < g->count; ++i) {
                          const std::string text = support::CollidingNumberText(i);
                          const double key = std::strtod(text.c_str(), nullptr);
                          const auto start = std::chrono::steady_clock::now();
                          lua_pushnumber(S, key);
                          lua_pushboolean(S, 1);
                          lua_rawset(S, -3);
                          g->worst = std::max(g->worst, MsSince(start));
                      }
                      return 0;
                  },
                  &growth) != 0;
    return growth.worst;
}

void PrintCollidingConstants() {
    const auto number = [](int i) { return support::CollidingNumberText(i); };
    const auto text = [](int i) { return "'" + support::CollidingString(i) + "'"; };
    const struct {
        const char* name;
        std::function<std::string(int)> item;
    } kinds[] = {{"numbers", number}, {"strings", text}};
    std::printf("\nconstants of one hash chain: load times in ms; * = refused, "
                "! = stopped by the watchdog\n");
    std::printf("%-8s %7s %12s %12s %16s\n", "kind", "count", "engine", "game", "game, 16,000/fn");
    LuaSetRunLimit(kLuaDefaultRunLimitMs);
    for (const auto& kind : kinds) {
        for (const int n : {2000, 4000, 8000, 16000, 32000, 64000, 150000}) {
            bool refused = false;
            const std::string one = support::ConstructorChunk(n, kind.item);
            // The engine's own load of the largest takes about a minute.
            char engine[32] = "(not run)";
            if (n <= 64000)
                std::snprintf(engine, sizeof engine, "%.1f", LoadMs(one, false, refused, 1));
            const double game = LoadMs(one, true, refused, 1);
            const bool gameRefused = refused;
            const std::string spread = SpreadChunk(n, 16000, kind.item);
            // A pass of the main loop going on: the watchdog times the load.
            LuaNoteProgress();
            const double spreadMs = LoadMs(spread, true, refused, 1);
            std::printf("%-8s %7d %12s %11.1f%s %15.1f%s\n", kind.name, n, engine, game,
                        gameRefused ? "*" : " ", spreadMs, refused ? "!" : " ");
        }
    }
    LuaSetRunLimit(0);

    std::printf("\na table grown by numbers of one hash chain: the longest single "
                "assignment in ms; * = refused\n");
    std::printf("%7s %12s %12s\n", "keys", "engine", "game");
    for (const int n : {4097, 8193, 16385, 32769, 65537}) {
        bool refused = false;
        lua_State* engine = luaL_newstate();
        const double engineMs = WorstGrowthMs(engine, n, refused);
        lua_close(engine);
        lua_State* game = LuaOpenState();
        const double gameMs = WorstGrowthMs(game, n, refused);
        lua_close(game);
        std::printf("%7d %12.1f %11.1f%s\n", n, engineMs, gameMs, refused ? "*" : " ");
    }
}

} // namespace

int main() {
    const struct {
        const char* name;
        std::function<std::string(int)> make;
    } shapes[] = {
        {"and", [](int n) { return "return " + Repeated("x and ", n) + "1"; }},
        {"or", [](int n) { return "return " + Repeated("x or ", n) + "1"; }},
        {"elseif", [](int n) { return "if x then " + Repeated("elseif x then ", n) + "end"; }},
        {"break",
         [](int n) { return "while x do " + Repeated("if x then break end ", n) + "end"; }},
        // n names, each looked up through 40 functions of 150 locals.
        {"lookup",
         [](int n) {
             return Repeated("local function f() local " + Repeated("a, ", 149) + "a ", 40) +
                    Repeated("x = x ", n / 2) + Repeated("end ", 40);
         }},
    };
    const int lengths[] = {100, 200, 800, 3200, 12800};
    std::printf("bench_lua_compile: load times in ms (best of 3); * = refused at once\n");
    std::printf("%-7s %7s %12s %12s\n", "shape", "length", "engine", "game");
    for (const auto& shape : shapes) {
        for (const int n : lengths) {
            const std::string source = shape.make(n);
            bool refused = false;
            const double engine = LoadMs(source, false, refused);
            const double game = LoadMs(source, true, refused);
            std::printf("%-7s %7d %12.3f %11.3f%s\n", shape.name, n, engine, game,
                        refused ? "*" : " ");
        }
    }
    PrintCollidingConstants();
    return 0;
}
