#pragma once

namespace platform {

// A crash (a bad memory access, an illegal instruction, an abort) leaves
// on standard error, before the process ends as it would have, the signal
// and the stack it came on: a line per frame with the file the code was
// loaded from, the offset in it ("+0x1a2b", which addr2line reads) and the
// nearest symbol the file exports. A player's build keeps no other trace
// of where it failed. The sanitizers' builds report crashes themselves:
// there installing does nothing.
void InstallCrashReport();

} // namespace platform
