#pragma once

#include <cstdint>

namespace platform {

// SIGINT, SIGTERM and SIGHUP (a closed terminal, a logout) as a request to
// quit: while installed, such a signal only raises a flag that the event
// pump takes and turns into a quit event, so the program shuts down in its
// own order. Uninstalling puts back the handlers that were there before.
//
// One signal must end the program even where its main thread cannot get
// to the quit (held inside one step that nothing can stop). A watcher
// thread, started with the handlers, gives the main thread a bound to take
// the quit (TakeQuitSignal), and the same bound again to finish its shut
// down (UninstallQuitSignals) once it has; a second signal shortens both
// to nothing. Past it the watcher runs the last resort (which writes what
// must not be lost) and ends the process with exit code 0. A third signal
// ends the process at once, the signal's own way, for a last resort that
// cannot finish (a disk that never answers).
void InstallQuitSignals();
void UninstallQuitSignals();
// True once per received signal group: reading clears the flag.
bool TakeQuitSignal();

// The bound the main thread gets, in ms (long enough for the longest
// step that can be stopped).
void SetQuitSignalBound(uint32_t ms);
// Run on the watcher thread before the forced end; none by default.
void SetQuitSignalLastResort(void (*lastResort)());

} // namespace platform
