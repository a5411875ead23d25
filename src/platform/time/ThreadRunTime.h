#pragma once

#include <chrono>

namespace platform {

// The processor time the calling thread has run since it started. It stands
// still while the thread waits, sleeps or waits for a core that other
// programs keep busy; read it on the thread it is about.
std::chrono::nanoseconds ThreadRunTime();

// What the scheduler counted for a thread since it started: the time it
// ran on a core, and the time it was ready to run but waited in the run
// queue for a core that other threads held. Time the thread spent waiting
// on something else (a sleep, the disk, a reply of the display) is in
// neither.
struct ThreadSchedule {
    std::chrono::nanoseconds running{};
    std::chrono::nanoseconds queued{};
};

// The calling thread's counts. False where the system keeps none (a kernel
// built without scheduler statistics, no /proc); out is then untouched.
// Cheap enough for every call of the game into its scripts: the thread's
// file stays open.
bool ReadThreadSchedule(ThreadSchedule& out);

} // namespace platform
