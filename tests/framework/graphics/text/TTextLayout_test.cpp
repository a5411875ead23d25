// The text layout, headless with the built-in font: golden traces for a
// table of texts, the setters, links, pages and the per-character fallback.
// Run with CORVALO_UPDATE_GOLDEN=1 to write the traces anew (then read the
// difference before keeping it).

#include "framework/graphics/text/TTextLayout.h"

#include "framework/core/settings/TSettings.h"
#include "framework/graphics/text/TFontCache.h"
#include "framework/graphics/text/TMvecFont.h"
#include "framework/graphics/text/TMvecFormat.h"
#include "framework/graphics/text/TTextMarkup.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// The golden file holds one section per traced case: a header line "=== " followed by the case
// name, then the trace lines. CompareWithGolden rewrites the whole file in update mode.
const std::string kGoldenFile = std::string(CORVALO_TEST_DATA) + "/text/layout_traces.txt";
const TColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// One row of the golden table. The defaults (a 300 by 200 block, alignment 0, size 20) let a row
// give only what differs. Designated initialisers must name the fields in this order.
struct LayoutCase {
    const char* name;
    const char* text;
    int32_t width = 300;
    int32_t height = 200;
    int32_t align = 0;
    int32_t size = 20;
};

// Each name becomes a map key in the golden file, so names must be unique; a repeated name would
// overwrite the earlier trace. The soft hyphen literals are split after the escape because "f" is
// a hex digit and would otherwise be read into the "\xAD" escape. The "legacy/" run traces this
// same table, so adding a row adds two golden entries.
const LayoutCase kCases[] = {
    {.name = "empty", .text = ""},
    {.name = "one_line", .text = "Hello world"},
    {.name = "wrap_at_blanks", .text = "The quick brown fox jumps over the lazy dog", .width = 120},
    {.name = "wrap_two_words", .text = "Matching pairs", .width = 90},
    {.name = "word_longer_than_line", .text = "Incomprehensibilities", .width = 60},
    {.name = "soft_hyphen_fits",
     .text = "Wonder\xC2\xAD"
             "ful",
     .width = 300},
    {.name = "soft_hyphen_breaks",
     .text = "Wonder\xC2\xAD"
             "ful things",
     .width = 75},
    {.name = "align_center", .text = "Centred words here", .align = 1},
    {.name = "align_right", .text = "Right side", .align = 2},
    {.name = "align_tags", .text = "<center>Title<br></center>Body text"},
    {.name = "only_align_tags", .text = "<right></right>x"},
    {.name = "styles", .text = "plain <b>bold</b> <i>italic</i> <u>under</u>"},
    {.name = "italic_shift", .text = "a<i>b</i>c"},
    {.name = "outline", .text = "<outline color='000000' size='3'>Out</outline>line"},
    {.name = "link", .text = "Go <a id='next' color='0000ff'>next</a> page"},
    {.name = "tab", .text = "Name<tab pos='100'>Score"},
    {.name = "cursor", .text = "Edit<cursor>"},
    {.name = "line_feeds", .text = "one\ntwo\n\nfour"},
    {.name = "br_pad", .text = "top<br pad='6'>bottom"},
    {.name = "escaped_tag", .text = "\\<b>not bold"},
    {.name = "font_sizes", .text = "<font size='40' color='ff000080'>Big</font> small"},
    {.name = "wrap_restores_style", .text = "<font size='30'>aaaa</font> bbbb cccc", .width = 80},
    {.name = "utf8", .text = "Caf\xC3\xA9 \xE2\x82\xAC 5"},
    {.name = "vertical_center", .text = "Middle", .align = 4},
    {.name = "bottom", .text = "Low\nLower", .align = 8},
    {.name = "missing_everywhere", .text = "a\xEE\x80\x80z"}, // U+E000: no font has it
};

// Reads the golden file into a map from case name to trace. Each "=== " header closes the section
// before it. Every other line is appended with its newline put back, so a body compares equal to
// the trace text. Lines before the first header are dropped, because the first header clears the
// body while no name is set. A missing file yields an empty map, and every lookup then gives an
// empty string.
std::map<std::string, std::string> ReadGolden() {
    std::map<std::string, std::string> traces;
    std::ifstream in(kGoldenFile);
    std::string line, name, body;
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            if (!name.empty())
                traces[name] = body;
            name = line.substr(4);
            body.clear();
        } else {
            body += line + "\n";
        }
    }
    // The last section has no header after it, so it is stored here.
    if (!name.empty())
        traces[name] = body;
    return traces;
}

// The empty face name selects the default font. The trace is copied into a std::string before
// Destroy, so it does not depend on the layout's lifetime.
std::string Trace(const LayoutCase& c) {
    TTextLayout* layout =
        TTextLayout::Create(c.text, c.width, c.height, c.align, "", c.size, kBlack);
    const std::string trace = TraceTextLayout(*layout).CStr();
    TTextLayout::Destroy(layout);
    return trace;
}

// The prefix and suffix let one table be traced under several names; the legacy test uses
// "legacy/". In update mode the map is read first and only this run's entries are replaced, so
// sections under other prefixes survive the rewrite. A case missing from the file compares against
// an empty string and fails.
void CompareWithGolden(const char* prefix, const std::string& suffix) {
    std::map<std::string, std::string> golden = ReadGolden();
    const bool update = std::getenv("CORVALO_UPDATE_GOLDEN") != nullptr;
    for (const LayoutCase& c : kCases) {
        const std::string name = prefix + std::string(c.name) + suffix;
        SCOPED_TRACE(name);
        const std::string trace = Trace(c);
        if (update)
            golden[name] = trace;
        else
            EXPECT_EQ(trace, golden[name]) << "text: " << c.text;
    }
    // The map is written in key order, so the file's section order is sorted by name, not table
    // order.
    if (update) {
        std::ofstream out(kGoldenFile);
        for (const auto& [name, trace] : golden)
            out << "=== " << name << "\n" << trace;
    }
}

// The font cache is cleared on both sides of each test. A test starts with nothing cached, and a
// font read from a test's temporary folder does not stay cached for the next test.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ClearFontCache(); }
    void TearDown() override { ClearFontCache(); }
};

TEST_F(TextLayoutTest, GoldenTraces) {
    // The golden traces assume the default wrapping. If the legacy flag were already on in this
    // process, the comparison would report every wrapped case. The assertion stops the test with
    // one clear message instead.
    ASSERT_FALSE(GetLegacyLineWrap()) << "run this test in a process of its own";
    CompareWithGolden("", "");
}

// An empty text yields zero lines, zero height and zero-width bounds. Destroy is also called with
// a null pointer, which the test expects to return without harm.
TEST_F(TextLayoutTest, EmptyTextHasNoLines) {
    TTextLayout* layout = TTextLayout::Create("", 100, 100, 0, "", 20, kBlack);
    EXPECT_EQ(layout->GetLineCount(), 0);
    EXPECT_EQ(layout->GetTextHeight(), 0);
    EXPECT_EQ(layout->GetBoundsLeft(), 0);
    const TRect bounds = layout->GetTextBounds(1.0f);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 0);
    TTextLayout::Destroy(layout);
    TTextLayout::Destroy(nullptr);
}

// For each width, the loop rebuilds the text from the runs. It checks that no line ends past the
// block width, that lines follow one another with no gap, and that the only character lost at a
// break is a single blank. Run ends are inclusive indices. For example, if a line ends at index 3
// ("Turn") and index 4 is a blank, the next line must start at index 5.
TEST_F(TextLayoutTest, LinesStayInsideTheBlockAndKeepEveryCharacter) {
    const std::string text = "Turn two tiles, match the pair, build a combo and clear the board "
                             "before the clock runs out.";
    for (int32_t width : {40, 70, 100, 160, 250, 400}) {
        SCOPED_TRACE(width);
        TTextLayout* layout = TTextLayout::Create(text.c_str(), width, 500, 0, "", 16, kBlack);
        int32_t expectedStart = 0;
        std::string joined;
        for (const auto& line : layout->GetLines()) {
            ASSERT_FALSE(line->runs.empty());
            EXPECT_LE(line->runs.back().endX, width);
            const TTextRun& first = line->runs.front();
            EXPECT_EQ(first.start, expectedStart);
            const TTextRun& last = line->runs.back();
            // The end index is inclusive, hence the +1.
            joined += text.substr(first.start, last.end - first.start + 1);
            expectedStart = last.end + 1;
            if (expectedStart < static_cast<int32_t>(text.size()) && text[expectedStart] == ' ') {
                ++expectedStart; // the blank a line broke at is dropped
                joined += ' ';
            }
        }
        EXPECT_EQ(joined, text);
        // With no spacing, each line is as tall as the font size, so 16-pixel text gives a height
        // of 16 times the line count.
        EXPECT_EQ(layout->GetTextHeight(), 16 * layout->GetLineCount());
        TTextLayout::Destroy(layout);
    }
}

// Each setter is first called with the value the layout already has. The first line object must
// then be the same pointer, showing no new layout was made. SetFont("") after SetFont("__DEFAULT")
// leaves "__DEFAULT" as the reported name. Each real change after that (colour, size, block width,
// text) shows up in the lines or getters at once.
TEST_F(TextLayoutTest, SettersLayOutAgainOnlyOnChange) {
    TTextLayout* layout = TTextLayout::Create("abc", 100, 100, 0, "", 20, kBlack);
    const TTextLine* before = layout->GetLines()[0].get();
    layout->SetText("abc");
    layout->SetFont("__DEFAULT");
    layout->SetFont("");
    layout->SetFontSize(20);
    layout->SetAlignment(0);
    layout->SetBlockSize(100, 100);
    layout->SetColor(kBlack);
    EXPECT_EQ(layout->GetLines()[0].get(), before) << "no change lays out again";
    EXPECT_STREQ(layout->GetFontName().CStr(), "__DEFAULT");

    layout->SetColor(TColor(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(layout->GetLineCount(), 1);
    EXPECT_EQ(layout->GetLines()[0]->runs[0].color, TColor(1.0f, 0.0f, 0.0f, 1.0f));
    layout->SetFontSize(40);
    EXPECT_EQ(layout->GetLines()[0]->height, 40);
    layout->SetBlockSize(101, 100);
    EXPECT_EQ(layout->GetWidth(), 101);
    layout->SetText("");
    EXPECT_EQ(layout->GetLineCount(), 0);
    TTextLayout::Destroy(layout);
}

// A full turn gives exactly 1 and 0, not floating-point remainders. A quarter turn is only checked
// to within 1e-6.
TEST_F(TextLayoutTest, RotationSnapsToExactlyNone) {
    TTextLayout layout;
    layout.SetRotation(360.0f, 3, 4);
    EXPECT_EQ(layout.GetRotationCos(), 1.0f);
    EXPECT_EQ(layout.GetRotationSin(), 0.0f);
    layout.SetRotation(90.0f, 0, 0);
    EXPECT_NEAR(layout.GetRotationCos(), 0.0f, 1e-6f);
    EXPECT_NEAR(layout.GetRotationSin(), 1.0f, 1e-6f);
    layout.UseAlphaMerge();
    EXPECT_EQ(layout.GetAlphaMerge(), 1);
    EXPECT_EQ(layout.GetCopyMode(), 0);
}

// The lean of an italic run is computed here from the run's scale times a third of the font's
// descent. The test expects it to move the run's end by a quarter of that, within a pixel. For
// example, a lean of 8 moves the end by 2 pixels.
TEST_F(TextLayoutTest, ItalicRunsLeanByAThirdOfTheirHeight) {
    TTextLayout* plain = TTextLayout::Create("ab", 300, 100, 0, "", 20, kBlack);
    TTextLayout* leaning = TTextLayout::Create("a<i>b</i>", 300, 100, 0, "", 20, kBlack);
    const TTextRun& a = leaning->GetLines()[0]->runs[0];
    const TTextRun& b = leaning->GetLines()[0]->runs[1];
    ASSERT_TRUE(b.italic);
    const float shift = b.scale / 3.0f * b.font->GetDescent();
    EXPECT_GT(shift, 4.0f);
    // The italic run starts where the plain text's pen was; its end moves
    // right by the shift.
    EXPECT_EQ(b.startX, a.endX);
    const int32_t plainEnd = plain->GetLines()[0]->runs[0].endX;
    // plainEnd is the pen position after "ab" set upright, so the whole difference is the lean.
    EXPECT_NEAR(b.endX, plainEnd + shift / 4.0f, 1.0f);
    TTextLayout::Destroy(plain);
    TTextLayout::Destroy(leaning);
}

// A run after a closing italic adds a lean from a third of the ascent. Its end therefore sits a
// quarter of both leans past the upright text. A cursor run keeps its size of 20 but takes no
// width: the run after it starts where "a" ended and ends where upright "ab" would.
TEST_F(TextLayoutTest, EndingItalicShiftsByAThirdOfTheAscentAndACursorTakesTheLeanBack) {
    TTextLayout* off = TTextLayout::Create("<i>a</i>b", 300, 100, 0, "", 20, kBlack);
    const auto& runs = off->GetLines()[0]->runs;
    // An empty first run (the tag), "a" leaning, "b" upright again.
    ASSERT_EQ(runs.size(), 3u);
    const TTextRun& upright = runs[2];
    const float ascentShift = upright.scale / 3.0f * upright.font->GetAscent();
    TTextLayout* plain = TTextLayout::Create("ab", 300, 100, 0, "", 20, kBlack);
    const TTextRun& a = runs[1];
    const float descentShift = a.scale / 3.0f * a.font->GetDescent();
    EXPECT_NEAR(upright.endX,
                plain->GetLines()[0]->runs[0].endX + (ascentShift + descentShift) / 4.0f, 1.0f);

    TTextLayout* cursor = TTextLayout::Create("a<i><cursor>b", 300, 100, 0, "", 20, kBlack);
    const auto& c = cursor->GetLines()[0]->runs;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c[1].cursor);
    EXPECT_EQ(c[1].size, 20) << "a cursor is content";
    EXPECT_EQ(c[2].startX, c[0].endX);
    EXPECT_NEAR(c[2].endX, plain->GetLines()[0]->runs[0].endX, 1.0f) << "no lean left";
    TTextLayout::Destroy(off);
    TTextLayout::Destroy(plain);
    TTextLayout::Destroy(cursor);
}

// Points are in block coordinates, so the run's midpoint adds the line's x and its offset. With
// 20-pixel lines, y 10 falls on the first line, y 30 on the second and y 50 below both. x 2 lies
// on "Go", which is no link.
TEST_F(TextLayoutTest, LinkUnderAPointAndTheHoverLink) {
    TTextLayout* layout = TTextLayout::Create(
        "Go <a id='next'>next</a> page\n<a id='two'>second</a>", 300, 200, 0, "", 20, kBlack);
    ASSERT_EQ(layout->GetLineCount(), 2);
    const TTextLine& line = *layout->GetLines()[0];
    const TTextRun& linkRun = line.runs[1];
    ASSERT_STREQ(linkRun.linkId.CStr(), "next");
    const float middle = (linkRun.startX + linkRun.endX) / 2.0f + line.x + line.xOffset;
    EXPECT_STREQ(layout->GetLinkAt(TVec2(middle, 10.0f), 0).CStr(), "next");
    EXPECT_STREQ(layout->GetLinkAt(TVec2(middle, 30.0f), 0).CStr(), "two");
    EXPECT_STREQ(layout->GetLinkAt(TVec2(2.0f, 10.0f), 0).CStr(), "");
    EXPECT_STREQ(layout->GetLinkAt(TVec2(middle, 50.0f), 0).CStr(), "");
    // Line spacing widens the band above each line.
    EXPECT_STREQ(layout->GetLinkAt(TVec2(middle, -3.0f), 4).CStr(), "next");
    EXPECT_STREQ(layout->GetLinkAt(TVec2(middle, -3.0f), 0).CStr(), "");
    EXPECT_STREQ(layout->GetLinkAt(TVec2(middle, 21.0f), 4).CStr(), "two");

    const TVec2 over(middle, 10.0f);
    // HasLinkAt is true when the hover link changes. The first call sets "next". The same point
    // again changes nothing and gives false. A null point clears the hover link and gives true.
    EXPECT_TRUE(layout->HasLinkAt(&over, 0));
    EXPECT_STREQ(layout->GetHoverLink().CStr(), "next");
    EXPECT_FALSE(layout->HasLinkAt(&over, 0));
    EXPECT_TRUE(layout->HasLinkAt(nullptr, 0));
    EXPECT_TRUE(layout->GetHoverLink().IsEmpty());
    TTextLayout::Destroy(layout);
}

TEST_F(TextLayoutTest, LastPageStartIsTheLongestTailThatFits) {
    struct {
        const char* text;
        int32_t height;
        float scale;
        int32_t spacing;
        int32_t expected;
    } cases[] = {
        {"", 50, 1.0f, 0, 0},
        {"a\nb", 50, 1.0f, 0, 0},
        {"a\nb\nc\nd\ne", 50, 1.0f, 0, 3}, // 20-pixel lines: two fit in 50
        {"a\nb\nc\nd\ne", 50, 1.0f, 10, 4},
        {"a\nb\nc\nd\ne", 50, 0.5f, 0, 0},
        {"a\nb\nc\nd\ne", 100, 1.0f, 0, 0},
    };
    // The text alone does not tell apart the rows that share it, so the spacing is traced as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.spacing);
        TTextLayout* layout = TTextLayout::Create(c.text, 200, c.height, 0, "", 20, kBlack);
        EXPECT_EQ(layout->GetLastPageStart(c.scale, c.spacing), c.expected);
        TTextLayout::Destroy(layout);
    }
}

// Alignment 1|4 centres both ways. One 20-pixel line in a 100-pixel block spans 40 to 60. At scale
// 2 the line is 40 pixels and spans 30 to 70, still centred on 50.
TEST_F(TextLayoutTest, BoundsFollowAlignmentAndScale) {
    TTextLayout* layout = TTextLayout::Create("Middle", 200, 100, 1 | 4, "", 20, kBlack);
    const TRect bounds = layout->GetTextBounds(1.0f);
    EXPECT_EQ(bounds.top, 50 - 10);
    EXPECT_EQ(bounds.bottom, 60);
    EXPECT_NEAR((bounds.left + bounds.right) / 2.0, 100.0, 2.0);
    const TRect twice = layout->GetTextBounds(2.0f);
    EXPECT_EQ(twice.top, 50 - 20);
    EXPECT_EQ(twice.bottom, 70);
    TTextLayout::Destroy(layout);
}

// A font of a few glyphs taken from the built-in one, written to a file.
std::string WriteSmallFont(const std::filesystem::path& folder, const std::string& codes) {
    const TMvecFont* builtin = GetFont(TFontCache::kBuiltinName);
    const std::vector<uint8_t>& data = builtin->GetData();
    std::vector<TMvecGlyphRecord> records;
    const char* reason = "";
    EXPECT_TRUE(ReadMvecTable(data.data(), data.size(), records, reason));
    std::vector<uint8_t> image(data.begin(), data.begin() + kMvecHeaderSize);
    image[4] = static_cast<uint8_t>(codes.size());
    image[5] = 0;
    std::vector<uint8_t> paths;
    const size_t pathStart = kMvecHeaderSize + codes.size() * kMvecRecordSize;
    for (char c : codes) {
        // The cast keeps bytes above 127 from turning into negative codes.
        const int32_t index = builtin->FindGlyph(static_cast<unsigned char>(c));
        EXPECT_GE(index, 0);
        const TMvecGlyphRecord& r = records[index];
        const TMvecPath path = builtin->GetOutline(index);
        // The outline is copied by its byte length.
        const size_t length = MvecPathLength(path);
        auto put16 = [&](int16_t v) {
            image.push_back(static_cast<uint8_t>(v & 0xFF));
            image.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        };
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                image.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
        };
        put32(r.code);
        put16(r.left);
        put16(r.right);
        put16(r.top);
        put16(r.bottom);
        put16(r.advance);
        // pathStart already skips the header and all records. Adding the bytes of the outlines
        // written so far makes each record point at its own outline. With five codes, the first
        // offset is kMvecHeaderSize + 5 * kMvecRecordSize.
        put32(static_cast<uint32_t>(pathStart + paths.size()));
        paths.insert(paths.end(), path.data, path.data + length);
    }
    image.insert(image.end(), paths.begin(), paths.end());
    const std::filesystem::path file = folder / "small.mvec";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    // The returned face name carries the "::" prefix, which is the form passed to GetFont and
    // Create below.
    return "::" + file.string();
}

// The small font holds only H, W, a, e and o. In "Hello Wax", a run ends wherever the font
// changes. Fallback runs carry a styledFont and a font other than the small one. Every run starts
// at the previous run's end, so switching fonts leaves no gap.
TEST_F(TextLayoutTest, CharactersTheFontLacksComeFromTheFallbackFont) {
    support::TempFolder folder;
    const std::string face = WriteSmallFont(folder.Path(), "HWaeo");
    TMvecFont* small = GetFont(TString(face.c_str()));
    ASSERT_EQ(small->GetGlyphCount(), 5);
    const std::string text = "Hello Wax";
    TTextLayout* layout = TTextLayout::Create(text.c_str(), 400, 100, 0, face.c_str(), 20, kBlack);
    ASSERT_EQ(layout->GetLineCount(), 1);
    const auto& runs = layout->GetLines()[0]->runs;
    // "He" small, "ll" fallback, "o" small, " " fallback, "Wa" small, "x" fallback.
    struct {
        int32_t start, end;
        bool fallback;
    } expected[] = {{0, 1, false}, {2, 3, true},  {4, 4, false},
                    {5, 5, true},  {6, 7, false}, {8, 8, true}};
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].start, expected[i].start);
        EXPECT_EQ(runs[i].end, expected[i].end);
        EXPECT_EQ(runs[i].styledFont != nullptr, expected[i].fallback);
        EXPECT_EQ(runs[i].font == small, !expected[i].fallback);
        if (i > 0) {
            EXPECT_EQ(runs[i].startX, runs[i - 1].endX);
        }
    }
    // Each run keeps its own font's metrics: the small font has no
    // descenders, so its glyph box is shorter and its glyphs larger.
    EXPECT_GT(runs[0].scale, runs[1].scale);
    EXPECT_EQ(runs[1].scale, runs[3].scale);
    TTextLayout::Destroy(layout);
}

TEST_F(TextLayoutTest, ABreakAtAnEscapedBlankDropsTheBlankAsAtAPlainOne) {
    // Both break after the a's: the b's begin the second line, as wide in
    // both.
    int32_t widths[2] = {0, 0};
    int k = 0;
    for (const char* text : {"aaaa bbbb", "aaaa\\ bbbb"}) {
        SCOPED_TRACE(text);
        TTextLayout* layout = TTextLayout::Create(text, 60, 200, 0, "", 20, kBlack);
        ASSERT_EQ(layout->GetLineCount(), 2);
        const auto& lines = layout->GetLines();
        EXPECT_EQ(text[lines[1]->runs.front().start], 'b');
        EXPECT_EQ(lines[0]->runs.back().end, 3);
        widths[k++] = lines[1]->runs.back().endX;
        TTextLayout::Destroy(layout);
    }
    EXPECT_EQ(widths[0], widths[1]);
}

// Each row feeds an out-of-range number and gives the first line's height once it is clamped. A
// negative size leaves "y" at the default 20. A size past the int32 range clamps to the maximum,
// and a huge pad adds another maximum, giving twice it. A huge negative pad takes the maximum off
// the 20-pixel line.
TEST_F(TextLayoutTest, AbsurdNumbersInMarkupAreHeldToASaneRange) {
    struct Case {
        const char* text;
        int32_t height; // of the first line
    };
    const Case cases[] = {
        {"<font size='99999999999'>x</font>", TTextMarkup::kMaxFontSize},
        {"<font size='-99999999999'>x</font>y", 20},
        {"<font size='2147483648'>x<br pad='99999999999'>y", 2 * TTextMarkup::kMaxFontSize},
        {"x<br pad='-99999999999'>y", 20 - TTextMarkup::kMaxFontSize},
        {"<outline size='99999999999'>x</outline><tab pos='99999999999'>y", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTextLayout* layout = TTextLayout::Create(c.text, 5000, 200, 0, "", 20, kBlack);
        ASSERT_GE(layout->GetLineCount(), 1);
        EXPECT_EQ(layout->GetLines()[0]->height, c.height);
        for (const auto& line : layout->GetLines())
            for (const TTextRun& run : line->runs) {
                EXPECT_GE(run.size, 0);
                EXPECT_LE(run.size, TTextMarkup::kMaxFontSize);
                EXPECT_LE(run.outlineSize, TTextMarkup::kMaxOutlineSize);
                EXPECT_LE(run.tabPosition, 4 * TTextMarkup::kMaxTabPosition);
            }
        TRect bounds;
        // Bounds are computed on each extreme layout too, to exercise that path.
        layout->GetTextBounds(bounds, 1.0f);
        TTextLayout::Destroy(layout);
    }
    // The layout's own size too.
    TTextLayout* layout = TTextLayout::Create("x", 300, 200, 0, "", 2000000000, kBlack);
    EXPECT_EQ(layout->GetLines()[0]->height, TTextMarkup::kMaxFontSize);
    TTextLayout::Destroy(layout);
}

// Once stored, the legacy flag stays on for the rest of the process: this
// test comes last, and CTest runs each test in a process of its own.
TEST_F(TextLayoutTest, LegacyLineWrapKeepsTheOverflowingCharacter) {
    // This layout is made before the setting is stored, so it uses the default wrapping.
    TTextLayout* before = TTextLayout::Create("Incomprehensibilities", 60, 200, 0, "", 20, kBlack);
    SetSetting("legacylinewrap", "0");
    ASSERT_TRUE(GetLegacyLineWrap());
    TTextLayout* after = TTextLayout::Create("Incomprehensibilities", 60, 200, 0, "", 20, kBlack);
    ASSERT_GT(before->GetLineCount(), 2);
    const auto& a = before->GetLines();
    const auto& b = after->GetLines();
    // Under legacy wrapping, the first line keeps one more character, the one that overflows. Its
    // end reaches past 58 of the 60 pixels, and the word needs fewer lines.
    EXPECT_EQ(b[0]->runs[0].end, a[0]->runs[0].end + 1);
    EXPECT_GT(b[0]->runs[0].endX, 60 - 2);
    EXPECT_LT(after->GetLineCount(), before->GetLineCount());
    CompareWithGolden("legacy/", "");
    TTextLayout::Destroy(before);
    TTextLayout::Destroy(after);
}

} // namespace

namespace {

// A pattern repeated to a length.
std::string Repeated(const std::string& pattern, size_t bytes) {
    // The pattern is repeated past the length and then cut, so the last copy may be cut in the
    // middle.
    std::string text;
    while (text.size() < bytes)
        text += pattern;
    text.resize(bytes);
    return text;
}

} // namespace

// What a caller with a budget asks for before a text is laid out holds
// whatever the text makes of the layout: a line a character in a block too
// narrow for any, a run a tag, a run a switch to the fallback font and back,
// long link ids and faces copied into every run.
TEST_F(TextLayoutTest, TheMostALayoutCanHoldBoundsWhatItHolds) {
    support::TempFolder folder;
    const std::string small = WriteSmallFont(folder.Path(), "HWaeo");
    const std::string longId = "<a id='" + std::string(110, 'i') + "'>";
    const std::string longFace = "<font face='" + std::string(100, 'f') + "'>";
    const struct {
        const char* name;
        std::string pattern;
    } texts[] = {
        {"one word", "x"},
        {"line breaks", "\n"},
        {"break tags", "<br>"},
        {"a tag a character", "<b>x"},
        {"tags alone", "<b>"},
        {"align tags", "<center>"},
        {"switches to the fallback and back", "ab"},
        {"blanks", "a "},
        {"soft hyphens", "a\xC2\xAD"},
        {"a long link id in every run", longId + "x<b>x<i>x"},
        {"a long link id, then switches to the fallback and back", longId + Repeated("ab", 200)},
        {"faces pushed without end", longFace + "x"},
        {"faces pushed and popped", longFace + "x</font>"},
        {"escaped characters", "\\<"},
        {"cut UTF-8", "\xE2\x82"},
    };
    const std::string fonts[] = {"", small, "fonts/missing.mvec"};
    double most = 0;
    for (const auto& text : texts) {
        for (const std::string& font : fonts) {
            for (int32_t width : {1, 20, 2000}) {
                SCOPED_TRACE(std::string(text.name) + ", font '" + font + "', width " +
                             std::to_string(width));
                const std::string body = Repeated(text.pattern, 6000);
                TTextLayout* layout =
                    TTextLayout::Create(body.c_str(), width, 200, 0, font.c_str(), 20, kBlack);
                const size_t held = layout->GetHeldBytes();
                const size_t bound = TTextLayout::MostHeldBytes(body.size(), font.size());
                EXPECT_LE(held, bound);
                most = std::max(most, static_cast<double>(held) / static_cast<double>(body.size()));
                TTextLayout::Destroy(layout);
            }
        }
    }
    std::printf("the most held: %.0f bytes a byte of text; the bound: %zu\n", most,
                TTextLayout::MostHeldBytes(1000000, 0) / 1000000);
}
