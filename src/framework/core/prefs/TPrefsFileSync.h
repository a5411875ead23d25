#pragma once

#include "framework/core/text/TString.h"

struct sqlite3;

// Takes to the disk what another connection has written to a database file
// without waiting for the disk itself: a connection of its own on the file
// whose sync makes every write made so far, by any connection of the
// process, durable. The folder is synced with it, so that a journal a
// commit removed does not come back after a power cut.
//
// Owned by TPrefsDB for a file it uses in place; its writing thread alone
// calls Sync.
class TPrefsFileSync {
public:
    explicit TPrefsFileSync(const TString& path);
    ~TPrefsFileSync();
    TPrefsFileSync(const TPrefsFileSync&) = delete;
    TPrefsFileSync& operator=(const TPrefsFileSync&) = delete;

    bool IsOpen() const { return mDb != nullptr; }
    // Waits until the file's writes so far are on the disk. False, with a
    // log line, when the disk did not take them.
    bool Sync();

private:
    TString mPath;
    sqlite3* mDb = nullptr;
};
