/*
 * Joins values with '^' as they are appended and reads them back in order from a position that
 * only moves forward. The strict whole-number checks let a reader tell a damaged token from a real
 * value, which ReadInt's prefix reading cannot.
 */
#include "game/progress/TokenString.h"

#include <climits>
#include <cstdlib>
#include <utility>

TokenString::TokenString(TString initial) : text(std::move(initial)) {}

const TString& TokenString::Append(const TString& token) {
    if (!text.IsEmpty())
        text += '^';
    text += token;
    return text;
}

const TString& TokenString::AppendInt(int32_t value) {
    return Append(TString::Format("%d", value));
}

const TString& TokenString::AppendBool(const uint8_t& value) {
    return Append(TString::Format("%d", static_cast<int>(value)));
}

void TokenString::ReadToken(TString& out) {
    const uint32_t length = static_cast<uint32_t>(text.Length());
    if (position >= length) {
        out = TString("");
        // One past the end, and no further however often it is read.
        position = length + 1;
        return;
    }
    // With no further '^' the token runs to the end of the text; either way the next read starts
    // just past where this token ended.
    int found = text.FindFirstOf(TString("^"), static_cast<int>(position));
    const uint32_t end = found < 0 ? length : static_cast<uint32_t>(found);
    out = text.Substring(static_cast<int>(position), static_cast<int>(end - position));
    position = end + 1;
}

void TokenString::ReadInt(int32_t& out) {
    TString token;
    ReadToken(token);
    out = token.ToInt();
}

void TokenString::ReadBool(bool& out) {
    int32_t value = 0;
    ReadInt(value);
    out = value != 0;
}

bool TokenString::IsWholeNumber(const TString& token, int64_t& out) {
    const char* text = token.CStr();
    // An empty token or a lone '-' fails this first-digit check, so at least one digit is needed.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (digits[0] < '0' || digits[0] > '9')
        return false;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    // strtoll gives the nearest end of its range for longer numbers.
    out = std::strtoll(text, nullptr, 10);
    return true;
}

bool TokenString::IsWholeInt(const TString& token, int32_t& out) {
    int64_t value = 0;
    // A value that strtoll clamped to its 64-bit range lies outside 32 bits too, so overlong
    // numbers are refused here.
    if (!IsWholeNumber(token, value) || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}
