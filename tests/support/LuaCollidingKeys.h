#pragma once

// Keys that all land in one chain of the script engine's hash tables, for
// the checks and the benchmark of the bounds that keep such chains short:
// numbers whose two 32-bit halves add up to one value (the engine adds the
// halves of a number to hash it), and 64-byte strings that differ only in
// characters the engine's string hash does not read (for 64 bytes it reads
// every third one from the end: offsets 63, 60, ..., 3).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace support {

// The i-th number (i below 2^20) of a family whose halves all add up to
// 2^31, written so that it reads back as the same number. All lie in [2, 4).
inline std::string CollidingNumberText(int i) {
    const uint32_t high = 0x40000000u + static_cast<uint32_t>(i);
    const uint32_t low = 0x80000000u - high;
    const uint64_t bits = (uint64_t{high} << 32) | low;
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

// The i-th (i below 52^3) 64-byte string of a family with one hash: 'x'
// everywhere but offsets 1, 2 and 4, which hold letters.
inline std::string CollidingString(int i) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(64, 'x');
    text[1] = kLetters[i % 52];
    text[2] = kLetters[(i / 52) % 52];
    text[4] = kLetters[(i / (52 * 52)) % 52];
    return text;
}

// A chunk that returns a table constructor of count items, each made by
// item(i).
template <typename Item> std::string ConstructorChunk(int count, Item item) {
    std::string chunk = "return {";
    for (int i = 0; i < count; ++i) {
        chunk += item(i);
        chunk += ',';
    }
    chunk += "}";
    return chunk;
}

} // namespace support
