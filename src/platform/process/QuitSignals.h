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
// nothing, so that the program still quits in its own order: to its very
// end, for the handlers taken down within that time leave one in their
// place that lets such a signal pass and gives a later one the handler
// that was there before.
//
// One signal must end the program even where its main thread cannot get
// to the quit (held inside one step that nothing can stop). A watcher
// thread, started with the handlers, gives the main thread a bound to take
// the quit (TakeQuitSignal), and the same bound again to finish its shut
// down (UninstallQuitSignals) once it has; a signal that comes later than
// kQuitSignalsTogetherMs after the first (a player who asks again) ends
// that wait at once. Past it the watcher starts the last resort, which
// writes what must not be lost, and ends the process with exit code 0.
//
// A disk that holds the saves must not hold the program for ever. Once
// the program has said that it waits for its disk (asked, from
// kQuitSignalDiskNoticeMs after the first signal, through the disk wait's
// notice), another signal ends it at once; so does the disk taking nothing
// for kQuitSignalDiskBoundMs (counted from the later of the first signal
// and the disk's last progress, NoteQuitSignalDiskProgress), whoever waits
// (the main thread's shut down or the last resort): the bound is for a
// disk that does not move, not for a slow one. Either way the disk wait's
// give up names what was not written, and the process ends with exit code
// 1. Signals that come before the notice leave the saves their writing.
//
// The watcher waits on nothing that can touch the disk: the notice and the
// give up must not wait either (QuitSignalDiskWait), and the end comes at
// the later signal or the bound whatever they do.
void InstallQuitSignals();
void UninstallQuitSignals();

// Where the request a quit signal makes stands since the handlers were
// installed. The first signal moves it from kNone to kCame; taking the
// quit moves it on to kTaken, where it stays until the next install.
enum class QuitSignalState {
    kNone,
    // A signal came; the main thread has not taken the quit yet.
    kCame,
    kTaken,
};
// The request's state. Any thread.
QuitSignalState GetQuitSignalState();
// Takes the quit: true once per installation, when the state goes from
// kCame to kTaken.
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
// Run before the forced end, on a thread of its own so that the watcher
// still hears signals while it writes; none by default. It gives whether
// what it wrote is on the disk.
void SetQuitSignalLastResort(bool (*lastResort)(const QuitSignalEnding& ending));
// The status the program ends with by itself (0 until it meets a
// failure), which a forced end gives too once its last resort has run, or
// 1 where the last resort could not write what it had to. The program's
// one record of it: the main thread sets it, and its end gives it.
void SetQuitSignalExitStatus(int status);
int GetQuitSignalExitStatus();

constexpr uint32_t kQuitSignalDiskNoticeMs = 5000;
constexpr uint32_t kQuitSignalDiskBoundMs = 60000;

// Why the watcher ends the program without waiting longer for its disk.
enum class QuitSignalGiveUp {
    // A signal came after the program had said it waits for its disk.
    kAnotherSignal,
    // The bound after the first signal passed.
    kBound,
};

struct QuitSignalGivingUp {
    QuitSignalGiveUp why = QuitSignalGiveUp::kBound;
    uint32_t sinceSignalMs = 0;
    // The bound (kBound).
    uint32_t boundMs = 0;
    // Since the disk's last progress, or the first signal if that came
    // later, in ms.
    uint32_t sinceProgressMs = 0;
};

// How the program tells of a wait for its disk after a quit signal, on the
// watcher thread, neither of them waiting for the disk itself nor for
// anything that may (a log that another thread writes): a moment at most. notice is
// asked from noticeMs after the first signal (kQuitSignalsTogetherMs at
// least), and again each kQuitSignalsTogetherMs while it says no: it says
// (in the log) that the program waits for its saves and gives true, or
// gives false while nothing waits for the disk. giveUp says what was not
// written before the process ends; the process ends within a moment of
// it being called whatever it does. Without a notice (the default) only
// the bound (boundMs without progress) cuts the wait.
struct QuitSignalDiskWait {
    bool (*notice)(uint32_t sinceSignalMs) = nullptr;
    void (*giveUp)(const QuitSignalGivingUp& givingUp) = nullptr;
    uint32_t noticeMs = kQuitSignalDiskNoticeMs;
    uint32_t boundMs = kQuitSignalDiskBoundMs;
};
void SetQuitSignalDiskWait(const QuitSignalDiskWait& wait);

// The program takes a quit that no signal asked for (the player's Yes to
// its question) while its saves still wait for the disk: the watcher keeps
// the bounds of a signal's quit from now on (the bound for the shut down,
// the disk wait's notice and its bound from the disk's last progress), and
// a signal later than kQuitSignalsTogetherMs after it asks again, as after
// a first signal. EndQuitWithoutSignal, once the saves are in, leaves the
// watcher waiting for a signal again. Neither does anything once a signal
// has come. Main thread.
void WatchQuitWithoutSignal();
void EndQuitWithoutSignal();

// The disk took some of the saves: a write or a sync of them returned.
// Any thread, at any time (not from a signal handler).
void NoteQuitSignalDiskProgress();

} // namespace platform
