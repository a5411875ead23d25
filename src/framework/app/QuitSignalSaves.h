#pragma once

#include "platform/process/QuitSignals.h"

#include <cstdint>

// What the game does with its saves when a quit signal has to end it from
// the signal watcher (QuitSignals.h): the last resort writes the saves made
// so far before the process ends; once that, or the game's own shut down,
// has waited a while for a disk that does not take them, the log says so
// and what waits, and a later signal, or the wait's bound (the disk taking
// nothing for that long), ends the game without them, naming what was not
// written. The file keeps what the disk took, whole: a commit cut short
// rolls back as the file is next opened. None of them waits for the log:
// a line goes to standard error where the log does not take it at once.

// The last resort: says why it runs, writes the saves, says whether they
// are in the file, and gives that.
bool WriteSavesBeforeTheEnd(const platform::QuitSignalEnding& ending);
// The notice: true, once it said so, while saves wait for the disk.
bool SayTheSavesWaitForTheDisk(uint32_t sinceSignalMs);
// The give up: says what the disk has not taken.
void SayWhatTheDiskDidNotTake(const platform::QuitSignalGivingUp& givingUp);

// Sets the three on the watcher, with the main thread's bound, the disk
// wait's notice and its bound (in ms).
void SetQuitSignalSaves(uint32_t boundMs, uint32_t noticeMs = platform::kQuitSignalDiskNoticeMs,
                        uint32_t diskBoundMs = platform::kQuitSignalDiskBoundMs);
