#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Standard output and standard error as a program writes them when nobody
// may read them: a pipe that a launcher never drains fills up, and a plain
// write to it would hold the writing thread for ever. A line written here
// goes out whole where the stream takes it at once and is dropped (and
// counted) where it does not; the writer never waits for the reader. A pipe
// or a terminal is written through a description of its own that does not
// wait, so that the one the program shares with its parent stays as it is.
enum class StandardStream { kOutput = 1, kError = 2 };

// Writes one line (text and its newline). True when the stream took all of
// it; a line it took only in part counts as dropped.
bool WriteLineWithoutWaiting(StandardStream stream, std::string_view line);
// The lines dropped on the stream since the program started.
uint64_t GetDroppedLines(StandardStream stream);

} // namespace platform
