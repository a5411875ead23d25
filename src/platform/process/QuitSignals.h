#pragma once

#include <cstdint>

namespace platform {

// SIGINT, SIGTERM and SIGHUP (a closed terminal, a logout) as a request to
// quit: while installed, such a signal only raises a flag that the event
// pump takes and turns into a quit event, so the program shuts down in its
// own order. Uninstalling puts back the handlers that were there before.
//
// Signals that come together are one request: Ctrl+C pressed twice, GNU
// `timeout` signalling the program and then its process group, a terminal
// that closes (SIGHUP, then SIGTERM from its shell), a session manager.
// Those that come within kQuitSignalsTogetherMs of the first change
// nothing, so that the program still quits in its own order.
//
// One signal must end the program even where its main thread cannot get
// to the quit (held inside one step that nothing can stop). A watcher
// thread, started with the handlers, gives the main thread a bound to take
// the quit (TakeQuitSignal), and the same bound again to finish its shut
// down (UninstallQuitSignals) once it has; a signal that comes later than
// kQuitSignalsTogetherMs after the first (a player who asks again) ends
// that wait at once. Past it the watcher runs the last resort, which
// writes what must not be lost and may take as long as the disk takes,
// and ends the process with exit code 0. No signal cuts the last resort
// short: the saves it writes are the ones the program had made.
void InstallQuitSignals();
void UninstallQuitSignals();
// True once per received signal group: reading clears the flag.
bool TakeQuitSignal();

constexpr uint32_t kQuitSignalsTogetherMs = 1000;

// Why the watcher ends the program, as its last resort is told.
enum class QuitSignalEnd {
    // The main thread did not take the quit within the bound.
    kQuitNotTaken,
    // It took the quit but did not finish its shut down within the bound.
    kShutDownNotDone,
    // Another signal came, later than the first's group.
    kAnotherSignal,
};

struct QuitSignalEnding {
    QuitSignalEnd why = QuitSignalEnd::kQuitNotTaken;
    // Whether the main thread had taken the quit.
    bool quitTaken = false;
    // The bound that passed, in ms (kQuitNotTaken, kShutDownNotDone).
    uint32_t boundMs = 0;
    // Since the first signal, in ms.
    uint32_t sinceSignalMs = 0;
};

// The bound the main thread gets, in ms (long enough for the longest
// step that can be stopped).
void SetQuitSignalBound(uint32_t ms);
// Run on the watcher thread before the forced end; none by default.
void SetQuitSignalLastResort(void (*lastResort)(const QuitSignalEnding& ending));

} // namespace platform
