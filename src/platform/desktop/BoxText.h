#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The text of a message box, broken into lines of at most `columns`
// characters at its spaces. SDL's boxes show each line of their text as
// one line, however long, so a sentence longer than the screen ran off
// its edges. The line breaks the text has stay; a word longer than a line
// (a path) stands whole on a line of its own. Characters are counted as
// UTF-8 code points.
std::string WrapBoxText(const std::string& text, size_t columns = 64);

} // namespace platform
