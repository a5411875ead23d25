#pragma once

// CORVALO_ADDRESS_SANITIZER is defined where the build runs under the
// address sanitizer (GCC says so with __SANITIZE_ADDRESS__, Clang through
// __has_feature), for the few places that must behave otherwise there.
#if defined(__SANITIZE_ADDRESS__)
#define CORVALO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALO_ADDRESS_SANITIZER 1
#endif
#endif
