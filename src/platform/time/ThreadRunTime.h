#pragma once

#include <chrono>

namespace platform {

// The processor time the calling thread has run since it started. It stands
// still while the thread waits, sleeps or waits for a core that other
// programs keep busy; read it on the thread it is about.
std::chrono::nanoseconds ThreadRunTime();

} // namespace platform
