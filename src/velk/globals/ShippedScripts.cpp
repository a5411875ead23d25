/*
 * Tells whether a byte buffer is exactly one of the script texts listed at build time, by
 * comparing its SHA-256 digest.
 */
#include "velk/globals/ShippedScripts.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// Made at build time (cmake/ShippedScriptDigests.cmake): lower-case hex.
extern const char* const kShippedScriptDigests[];
extern const size_t kShippedScriptCount;

bool IsShippedScriptText(const char* bytes, size_t size) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, reinterpret_cast<const uint8_t*>(bytes));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    char hex[2 * SHA256_DIGEST_SIZE + 1];
    // Each byte becomes two lower-case hex digits, the form the list uses; the size of 3 leaves
    // room for the terminator.
    for (size_t i = 0; i < sizeof digest; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    for (size_t i = 0; i < kShippedScriptCount; ++i) {
        if (std::strcmp(hex, kShippedScriptDigests[i]) == 0)
            return true;
    }
    return false;
}
