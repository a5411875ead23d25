#include "platform/desktop/BoxText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoxText, LongLinesBreakAtSpacesAndTheTextsOwnBreaksStay) {
    const struct {
        const char* text;
        size_t columns;
        const char* shown;
    } cases[] = {
        {"", 10, ""},
        {"short", 10, "short"},
        {"exactly 10", 10, "exactly 10"},
        {"one two three four", 10, "one two\nthree four"},
        {"one two three four five", 8, "one two\nthree\nfour\nfive"},
        // The text's own breaks stay, and each line is wrapped on its own.
        {"first line here\nsecond", 10, "first line\nhere\nsecond"},
        {"a\n\nb", 10, "a\n\nb"},
        // A word longer than a line (a path) stands whole on its own line.
        {"the file /a/very/long/path/prefsdb.dat is held", 12,
         "the file\n/a/very/long/path/prefsdb.dat\nis held"},
        {"/a/very/long/path/prefsdb.dat", 12, "/a/very/long/path/prefsdb.dat"},
        // Code points, not bytes: ten two-byte letters fit ten columns.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"no wrap", 0, "no wrap"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(platform::WrapBoxText(row.text, row.columns), row.shown)
            << "text \"" << row.text << "\" in " << row.columns << " columns";
}

} // namespace
