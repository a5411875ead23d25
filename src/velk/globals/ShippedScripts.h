#pragma once

#include <cstddef>

// Whether the bytes of a script file are those of one of the game's own
// scripts, as the build found them in its assets (by their SHA-256). The
// game names it to the script engine (LuaSetGameScriptCheck) as it starts,
// so that its own screens keep room a mod cannot take.
bool IsShippedScriptText(const char* bytes, size_t size);
