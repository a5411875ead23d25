#pragma once

#include "framework/core/text/TString.h"

#include <cstdint>

// One change of the preferences database, kept so that it can be made
// again on another copy: on the file once it is committed in memory or
// once another program's lock lets it in, and on a copy in memory when the
// file stops taking changes.
enum class TPrefsChangeKind : uint8_t { kStore, kRemoveValue, kRemoveUser };
struct TPrefsChange {
    TString key;
    TString text;
    int userIndex;
    TPrefsChangeKind kind;
};
