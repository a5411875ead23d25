/*
 * Opens a second, read-only SQLite connection on a database file so that it can flush that file to
 * the disk when asked. Sync gets that connection's file handle from SQLite, calls the handle's own
 * sync, then fsyncs the file's folder. A failed open leaves mDb null, so every later Sync returns
 * false.
 */
#include "framework/core/prefs/TPrefsFileSync.h"

#include "framework/core/log/TLog.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

TPrefsFileSync::TPrefsFileSync(const TString& path) : mPath(path) {
    // Read-only: this connection never reads or locks the file; it only
    // holds it open for its sync, which goes through the same file layer
    // as the commits' own.
    if (sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        LogPrintf("TPrefsDB: cannot open \"%s\" to take its saves to the disk: %s", path.CStr(),
                  mDb ? sqlite3_errmsg(mDb) : "out of memory");
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
        // closed.
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
}

TPrefsFileSync::~TPrefsFileSync() {
    sqlite3_close_v2(mDb);
}

bool TPrefsFileSync::Sync() {
    if (!mDb)
        return false;
    sqlite3_file* file = nullptr;
    int rc = sqlite3_file_control(mDb, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    // A null file or one without methods gives nothing to sync, so it is reported as
    // SQLITE_CANTOPEN.
    if (rc == SQLITE_OK && file && file->pMethods)
        rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    else if (rc == SQLITE_OK)
        rc = SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        LogPrintf("TPrefsDB: the saves in \"%s\" did not reach the disk (error %d); they are "
                  "taken there with the next save",
                  mPath.CStr(), rc);
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(mPath.CStr()).parent_path();
    // A bare file name has an empty parent path, so "prefs.dat" syncs the current folder ".".
    const int handle = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (handle < 0 || fsync(handle) != 0) {
        LogPrintf("TPrefsDB: the folder of \"%s\" did not reach the disk: %s", mPath.CStr(),
                  strerror(errno));
        if (handle >= 0)
            close(handle);
        return false;
    }
    close(handle);
    return true;
}
