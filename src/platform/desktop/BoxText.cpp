/*
 * Breaks message box text into lines of a set width: the text is cut at its own line breaks, each
 * piece is wrapped at spaces by WrapLine, and the original breaks go back between the pieces.
 */
#include "platform/desktop/BoxText.h"

namespace platform {

namespace {

// Counts the bytes in [begin, end) that are not UTF-8 continuation bytes (10xxxxxx), so each code
// point counts once.
size_t CodePoints(const std::string& text, size_t begin, size_t end) {
    size_t count = 0;
    for (size_t i = begin; i < end; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Appends one line of the text (no line break in it), broken at spaces.
void WrapLine(const std::string& line, size_t columns, std::string& out) {
    size_t start = 0; // of the line being filled, in `line`
    size_t lastSpace = std::string::npos;
    for (size_t i = 0; i <= line.size(); ++i) {
        const bool end = i == line.size();
        if (!end && line[i] != ' ')
            continue;
        // With 5 columns, at the end of "ab cd efg" there are 9 code points since start, so "ab
        // cd" (up to the last space) goes out and start moves past that space.
        if (CodePoints(line, start, i) > columns && lastSpace != std::string::npos &&
            lastSpace > start) {
            out.append(line, start, lastSpace - start);
            out += '\n';
            start = lastSpace + 1;
        }
        lastSpace = i;
    }
    out.append(line, start, std::string::npos);
}

} // namespace

std::string WrapBoxText(const std::string& text, size_t columns) {
    if (columns == 0)
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / columns + 1);
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find('\n', begin);
        WrapLine(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin),
                 columns, out);
        if (end == std::string::npos)
            break;
        out += '\n';
        begin = end + 1;
    }
    return out;
}

} // namespace platform
