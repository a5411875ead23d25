#pragma once

// The values profile_writer gives save number r, shared with the test that
// checks them: r itself where a value may be any count, r modulo the range
// where the game holds a value to a small one.

enum class ProfileValue { kAvatar, kLives, kFlag, kBits };

inline int ProfileValueFor(ProfileValue kind, int r) {
    switch (kind) {
    case ProfileValue::kAvatar:
        return r % 4;
    case ProfileValue::kLives:
        return 1 + r % 3;
    case ProfileValue::kFlag:
        return r % 2;
    case ProfileValue::kBits:
        return r % 8;
    }
    return r;
}
