// The engine's compiler runs no hook, so nothing stops a compile: the time
// it takes over the shapes it handles in quadratic time (long runs of
// `and`/`or`, of `elseif`, of breaks in one loop, names looked up through
// many locals of nested functions). For each shape and length, the
// engine's own load (luaL_loadbuffer) against the game's (LuaLoadBuffer:
// the translator, which refuses the shape past its bound, then the
// engine). Prints its figures; the game's column must stay far below the
// scripts' run limit at every length.
#include "framework/script/engine/LuaState.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// The best of a few loads, in milliseconds; refused says whether the
// load failed.
double LoadMs(const std::string& source, bool game, bool& refused) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        lua_State* L = game ? LuaOpenState() : luaL_newstate();
        const auto start = std::chrono::steady_clock::now();
        const int status = game ? LuaLoadBuffer(L, source.data(), source.size(), "=bench")
                                : luaL_loadbuffer(L, source.data(), source.size(), "=bench");
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        refused = status != 0;
        best = std::min(best, ms);
        lua_close(L);
    }
    return best;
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
        {"break", [](int n) { return "while x do " + Repeated("if x then break end ", n) + "end"; }},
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
    return 0;
}
