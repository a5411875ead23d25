// Syntax errors read as the engine's, on the original lines, under the
// engine's chunk names; run-time errors and tracebacks name original lines.

#include "LuaTranslatorRunner.h"

#include "support/LuaCollidingKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using support::DialectCase;
using support::DialectRunner;

TEST(LuaTranslatorErrors, SyntaxErrorsWithTheirLines) {
    const DialectCase cases[] = {
        {"x = = 1", "test:1: unexpected symbol near '='"},
        {"for i=1,2 do\n x = 1\n",
         "test:3: 'end' expected (to close 'for' at line 1) near '<eof>'"},
        {"if x then\n\n y = 1 else",
         "test:3: 'end' expected (to close 'if' at line 1) near '<eof>'"},
        {"if x then y = 1 else", "test:1: 'end' expected near '<eof>'"},
        {"f(\n", "test:2: unexpected symbol near '<eof>'"},
        {"x = 'abc", "test:1: unfinished string near '<eof>'"},
        {"x = \"a\nb\"", "test:1: unfinished string near '\"a'"},
        {"x = 3..4", "test:1: ambiguous syntax (decimal point x string concatenation) near '3..'"},
        {"x = 1e", "test:1: malformed number near '1e'"},
        {"x = \x01", "test:1: invalid control char near 'char(1)'"},
        {"x = 1 \xFF", "test:1: invalid wide char near 'char(255)'"},
        {"x = '\\300'", "test:1: escape sequence too large near ''\\300'"},
        {"x = [[\nabc", "test:2: unfinished long string near '<eof>'"},
        {"--[[\n\n", "test:3: unfinished long comment near '<eof>'"},
        {"local a = f\n(g)()", "test:2: ambiguous syntax (function call x new statement) near '('"},
        {"local __dialect__ = 1", "test:1: reserved name near '__dialect__'"},
        {"__dialect__.band(1, 2)", "test:1: reserved name near '__dialect__'"},
        {"local function f(__dialect__x) end", "test:1: reserved name near '__dialect__x'"},
        {"x = [[a\nb\nc]]\ny = = 1", "test:4: unexpected symbol near '='"},
        {"function f(a, 1) end", "test:1: <name> or '...' expected near '1'"},
        {"f() = 1", "test:1: unexpected symbol near '='"},
        {"(a) = 1", "test:1: syntax error near '='"},
        {"a.b:c = 1", "test:1: function arguments expected near '='"},
        {"for i do end", "test:1: '=' or 'in' expected near 'do'"},
        {"x = {1 2}", "test:1: '}' expected near '2'"},
        {"return return", "test:1: unexpected symbol near 'return'"},
        {"return 1 return", "test:1: '<eof>' expected near 'return'"},
        {"x = L\"abc\ny\"", "test:1: unfinished string near 'L\"abc'"},
        {"x = L\"\\256\"", "test:1: escape sequence too large near 'L\"\\256'"},
        {"x = L\"abc", "test:1: unfinished string near '<eof>'"},
    };
    // SCOPED_TRACE prints the failing source, and the exact message is compared, not only the
    // failure.
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(c.source);
        const TLuaTranslation translation = TranslateLuaSource(c.source, "=test");
        EXPECT_FALSE(translation.ok);
        EXPECT_EQ(translation.error, c.expected);
    }
}

// A run of 100,000 parentheses would go far past any recursion depth, so it must end in an error
// message rather than a crash. The 300 '&' operators and the 300 'do' blocks hit the same level
// check, while the 300 assignment targets are only required to fail.
TEST(LuaTranslatorErrors, DeepNestingIsAnErrorNotACrash) {
    const std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
    TLuaTranslation translation = TranslateLuaSource(deep, "=test");
    EXPECT_EQ(translation.error, "test:1: too many syntax levels near '('");
    std::string chain = "x = 1";
    for (int i = 0; i < 300; ++i)
        chain += " & 1";
    translation = TranslateLuaSource(chain, "=test");
    EXPECT_EQ(translation.error, "test:1: too many syntax levels near '&'");
    std::string targets = "a";
    for (int i = 0; i < 300; ++i)
        targets += ", a";
    translation = TranslateLuaSource(targets + " = 1", "=test");
    EXPECT_FALSE(translation.ok);
    std::string blocks;
    for (int i = 0; i < 300; ++i)
        blocks += "do ";
    translation = TranslateLuaSource(blocks, "=test");
    EXPECT_EQ(translation.error, "test:1: too many syntax levels near 'do'");
}

// The same shapes at 150 levels must still translate and run; "return 1 & 1 ..." stays 1, and the
// parentheses give back 2.
TEST(LuaTranslatorErrors, NestingJustUnderTheLimitsLoads) {
    DialectRunner runner;
    std::string chain = "return 1";
    for (int i = 0; i < 150; ++i)
        chain += " & 1";
    EXPECT_EQ(runner.Run(chain), "1");
    std::string parens = "return " + std::string(150, '(') + "2" + std::string(150, ')');
    EXPECT_EQ(runner.Run(parens), "2");
}

// Only the phrase of the message is checked, so the test holds whatever bound the 201 locals pass.
TEST(LuaTranslatorErrors, TooManyLocals) {
    std::string source;
    for (int i = 0; i < 201; ++i)
        source += "local a" + std::to_string(i) + " ";
    const TLuaTranslation translation = TranslateLuaSource(source, "=test");
    EXPECT_FALSE(translation.ok);
    EXPECT_NE(translation.error.find("too many local variables"), std::string::npos);
}

// 5.0 allows 32 up-values; the translation's own one stays within 5.1's
// 60 however many a function uses.
TEST(LuaTranslatorErrors, UpvalueLimit) {
    // Each pass adds "local uN = N" and " + uN" for N from 0 to 32, so the closure uses 33
    // up-values and is refused.
    std::string locals;
    std::string uses;
    for (int i = 0; i < 33; ++i) {
        locals += "local u" + std::to_string(i) + " = " + std::to_string(i) + " ";
        uses += " + u" + std::to_string(i);
    }
    TLuaTranslation translation =
        TranslateLuaSource(locals + "return function() return 0" + uses + " end", "=test");
    EXPECT_FALSE(translation.ok);
    EXPECT_NE(translation.error.find("too many upvalues (limit=32)"), std::string::npos);
    // Dropping the last " + u32" leaves 32 up-values, and "1 & 1" brings in the translation's own
    // helper: 1 + (0 + 1 + ... + 31) = 1 + 496 = 497.
    const size_t cut = uses.rfind(" + ");
    DialectRunner runner;
    EXPECT_EQ(
        runner.Run(locals + "return (function() return 1 & 1" + uses.substr(0, cut) + " end)()"),
        "497");
    // Names are looked up as 5.0 scopes them: the same name again, or a
    // name out of scope, is no further up-value.
    std::string same = "local a = 1 return function() return 0";
    // Forty uses of one local 'a' are still a single up-value, so this closure translates.
    for (int i = 0; i < 40; ++i)
        same += " + a";
    EXPECT_TRUE(TranslateLuaSource(same + " end", "=test").ok);
}

// The chunk names are shortened as the engine shortens them: the message
// of a syntax error that the engine itself reports starts the same way.
TEST(LuaTranslatorErrors, ChunkNamesAsTheEngineShowsThem) {
    // Among the names are plain source text with no '=' or '@', a name with a newline, lengths of
    // 43, 44 and 100 characters, and the empty name and bare "=" and "@". Together they cover each
    // way the engine can shorten a name.
    const std::string names[] = {
        "=name",
        std::string("=").append(80, 'n'),
        "@scripts/main.lua",
        std::string("@").append(100, 'p').append("/file.lua"),
        "x = = 1",
        "first line\nsecond line",
        std::string(43, 's'),
        std::string(44, 's'),
        std::string(100, 's'),
        "",
        "=",
        "@",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A fresh engine state loads the same broken source under the same name. Its message is
        // copied into a std::string before lua_close frees the state.
        lua_State* L = luaL_newstate();
        ASSERT_NE(luaL_loadbuffer(L, "x = = 1", 7, name.c_str()), 0);
        const std::string engine = lua_tostring(L, -1);
        lua_close(L);
        const TLuaTranslation translation = TranslateLuaSource("x = = 1", name);
        ASSERT_FALSE(translation.ok);
        // Only the part before ":1:" is compared, because the rest of the text may differ. What
        // must match is the shortened chunk name.
        EXPECT_EQ(translation.error.substr(0, translation.error.find(":1:")),
                  engine.substr(0, engine.find(":1:")));
    }
}

TEST(LuaTranslatorErrors, RuntimeErrorsNameOriginalLines) {
    DialectRunner runner;
    // The first 56 characters are the message alone, which leaves out the traceback that follows
    // it.
    EXPECT_EQ(runner.Run("local t = nil\n\n\nreturn t.x", "=chunk").substr(0, 56),
              "error: chunk:4: attempt to index local 't' (a nil value)");
    // A wrapped chunk, with a continue loop and a long string before the
    // failing line.
    const std::string source = "local m = 1 & 1\n"
                               "local s = [[\n[[x]]\n]]\n"
                               "local function boom()\n"
                               "  for i = 1, 2 do\n"
                               "    if i == 1 then continue end\n"
                               "    error('boom')\n"
                               "  end\n"
                               "end\n"
                               "boom()\n";
    const std::string result = runner.Run(source, "@game.lua");
    // The 25 characters take in the newline and the first letter of the next line, which shows the
    // message ends right after "boom".
    EXPECT_EQ(result.substr(0, 25), "error: game.lua:8: boom\ns");
    EXPECT_NE(result.find("game.lua:8: in function"), std::string::npos) << result;
    EXPECT_NE(result.find("game.lua:11:"), std::string::npos) << result;
}

TEST(LuaTranslatorErrors, BitwiseErrorNamesTheLine) {
    DialectRunner runner;
    EXPECT_EQ(runner.Run("local a = 1\nlocal b = a & {}", "=c").substr(0, 60),
              "error: c:2: attempt to perform arithmetic on a table value\ns");
}

} // namespace

namespace {

// Concatenates 'text' 'times' times; a count of zero or less gives the empty string.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

// The shapes the 5.1 compiler takes quadratic time over are refused one
// past their bound, with the line and token where the count passed; what
// the count leaves out (another expression, another loop) is not counted.
TEST(LuaTranslatorErrors, RunsTheCompilerWouldTakeTooLongOverAreRefused) {
    const struct {
        const char* what;
        std::string source;
        // An empty error means the source must translate, and the check also compares
        // translation.ok against that.
        const char* error; // "" when the source translates
    } cases[] = {
        {"200 'and' in a row", "x = 1" + Repeated(" and 1", 200), ""},
        {"201 'and' in a row", "x = 1" + Repeated(" and 1", 201),
         "test:1: too many 'and' and 'or' in one expression (limit=200) near 'and'"},
        {"'and' and 'or' count together", "x = 1" + Repeated(" and 1 or 1", 101),
         "test:1: too many 'and' and 'or' in one expression (limit=200) near 'and'"},
        {"on the line where the count passed", "x = 1" + Repeated("\nand 1", 201),
         "test:202: too many 'and' and 'or' in one expression (limit=200) near 'and'"},
        {"parentheses go on with the count",
         "x = (1" + Repeated(" and 1", 150) + ")" + Repeated(" or 1", 51),
         "test:1: too many 'and' and 'or' in one expression (limit=200) near 'or'"},
        {"arguments, indexes, constructors and functions count their own",
         "x = f(1" + Repeated(" and 1", 150) + ") and t[1" + Repeated(" and 1", 150) + "] and {1" +
             Repeated(" and 1", 150) + "} and function() return 1" + Repeated(" and 1", 150) +
             " end" + Repeated(" and 1", 150),
         ""},
        {"separate statements count their own",
         Repeated("x = 1" + Repeated(" and 1", 150) + " ", 4), ""},
        {"200 'elseif'", "if x then" + Repeated(" elseif x then", 200) + " end", ""},
        {"201 'elseif'", "if x then" + Repeated("\nelseif x then", 201) + " end",
         "test:202: too many 'elseif' in one 'if' (limit=200) near 'elseif'"},
        {"200 breaks in a loop", "while x do" + Repeated(" if x then break end", 200) + " end", ""},
        {"201 breaks and continues in a loop",
         "for i = 1, 2 do" + Repeated(" if x then break end if x then continue end", 100) +
             " if x then break end end",
         "test:1: too many 'break' and 'continue' in one loop (limit=200) near 'end'"},
        {"an inner loop's breaks are its own",
         "while x do" +
             Repeated(" while x do" + Repeated(" if x then break end", 150) + " end", 3) + " end",
         ""},
        {"jumps out of an inner loop count once in the outer loop",
         "while x do" + Repeated(" if x then break end", 199) + " while x do" +
             Repeated(" if x then break 2 end", 150) + " end end",
         ""},
        {"and pass its bound there",
         "while x do" + Repeated(" if x then break end", 200) +
             " while x do if x then continue 2 end end end",
         "test:1: too many 'break' and 'continue' in one loop (limit=200) near 'end'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TLuaTranslation translation = TranslateLuaSource(c.source, "=test");
        // ok must be true exactly when no error is expected, and the message must match exactly,
        // the empty one included.
        EXPECT_EQ(translation.ok, std::string(c.error).empty());
        EXPECT_EQ(translation.error, c.error);
    }
}

// A function names at most 16,384 distinct constants (names, strings and
// numbers): keys that share one chain of the compiler's table of constants
// would otherwise make its compile walk the chain for each. Each function
// counts its own, and a constant written again counts once; the functions
// open at one place together at most 65,536.
TEST(LuaTranslatorErrors, FunctionsWithTooManyConstantsAreRefused) {
    using support::CollidingNumberText;
    using support::CollidingString;
    using support::ConstructorChunk;
    // These constants come from support helpers, and the case names describe them as sharing one
    // chain of the constant table.
    const auto number = [](int i) { return CollidingNumberText(i); };
    const auto text = [](int i) { return "'" + CollidingString(i) + "'"; };
    // Builds the per-function refusal message for the token at which the count passed.
    const auto refusedNear = [](const std::string& token) {
        return "test:1: too many constants in one function (limit=16384) near '" + token + "'";
    };
    // The 8,192 names plus 8,193 strings make 16,385 constants. The 16,385th, at i = 16,384, is
    // the string built from i - 8,192 = 8,192, and that string is the token named.
    const struct {
        const char* what;
        std::string source;
        std::string error; // "" when the source translates
    } cases[] = {
        {"16,384 numbers of one chain", ConstructorChunk(16384, number), ""},
        {"16,385 numbers of one chain", ConstructorChunk(16385, number),
         refusedNear(CollidingNumberText(16384))},
        {"16,385 strings of one chain", ConstructorChunk(16385, text),
         refusedNear("'" + CollidingString(16384) + "'")},
        {"names and strings count together",
         ConstructorChunk(
             8192 + 8193,
             [&](int i) { return i < 8192 ? "x" + std::to_string(i) : text(i - 8192); }),
         refusedNear("'" + CollidingString(8192) + "'")},
        {"a constant written again counts once",
         ConstructorChunk(100000, [](int) { return "1.5"; }), ""},
        // f in the chunk, then t, 16,000 numbers and g in f and three g, t
        // and 1,526 numbers in the fifth: 65,536.
        {"the functions open at one place count together",
         "local function f() local t = " + ConstructorChunk(16000, number).substr(7) +
             Repeated(" local function g() local t = " + ConstructorChunk(16000, number).substr(7),
                      4) +
             Repeated(" end", 5),
         "test:1: too many constants in the functions open here (limit=65536) near '" +
             CollidingNumberText(1526) + "'"},
        {"each function counts its own",
         "local function f() " + ConstructorChunk(16000, number) + " end " +
             ConstructorChunk(16000, [](int i) { return CollidingNumberText(i + 20000); }),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TLuaTranslation translation = TranslateLuaSource(c.source, "=test");
        // As in the previous test, success must agree with an empty expected error.
        EXPECT_EQ(translation.ok, c.error.empty());
        EXPECT_EQ(translation.error, c.error);
    }
}
