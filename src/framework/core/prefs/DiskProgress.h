#pragma once

// The saves' files are written through a thin layer over SQLite's own file
// system layer that tells the quit signals' watcher each time the disk
// takes a write or a sync (platform::NoteQuitSignalDiskProgress), so that
// the watcher's bound on a disk wait is for a disk that does not move, not
// for a slow one. Installed once, as the default layer, over the one that
// was the default; files opened before keep theirs.
void WatchDiskProgress();
