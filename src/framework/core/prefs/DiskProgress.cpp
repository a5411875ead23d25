/*
 * Wraps SQLite's default file system layer in one whose files forward every call to a file of the
 * layer under, kept in the same block right after a small header. Successful writes and syncs also
 * call platform::NoteQuitSignalDiskProgress. WatchDiskProgress runs once: it copies the default
 * layer, enlarges the per-file size to hold both parts, swaps in OpenWatched and registers the
 * copy as the new default. All forwarding goes through gUnder, which is set before the copy is
 * registered.
 */
#include "framework/core/prefs/DiskProgress.h"

#include "platform/process/QuitSignals.h"

#include <sqlite3.h>

#include <mutex>

namespace {

// The layer that was the default when WatchDiskProgress ran. It is passed to every forwarded call
// because the lambdas below are plain function pointers and cannot capture it. It stays null if no
// layer existed.
sqlite3_vfs* gUnder = nullptr;

// base must come first so that the sqlite3_file pointer SQLite hands in can be cast to this
// struct. under points into the same block, just past this header.
struct WatchedFile {
    sqlite3_file base;
    sqlite3_file* under;
};

sqlite3_file* Under(sqlite3_file* file) {
    return reinterpret_cast<WatchedFile*>(file)->under;
}

const sqlite3_io_methods* Methods(sqlite3_file* file) {
    return Under(file)->pMethods;
}

// Only SQLITE_OK counts as progress: a failed write or sync tells the watcher nothing. rc is
// returned unchanged either way.
int Noted(int rc) {
    if (rc == SQLITE_OK)
        platform::NoteQuitSignalDiskProgress();
    return rc;
}

// Version 3, so SQLite may call the shared-memory and fetch entries. Each of those checks the
// under file's own iVersion first. Close goes through the under file only when it has methods.
const sqlite3_io_methods kWatchedMethods = {
    3,
    [](sqlite3_file* f) { return Methods(f) ? Methods(f)->xClose(Under(f)) : SQLITE_OK; },
    [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        return Methods(f)->xRead(Under(f), buffer, amount, offset);
    },
    [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        // Writes and syncs are the only calls reported; reads, truncates and locks are not.
        return Noted(Methods(f)->xWrite(Under(f), buffer, amount, offset));
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return Methods(f)->xTruncate(Under(f), size); },
    [](sqlite3_file* f, int flags) { return Noted(Methods(f)->xSync(Under(f), flags)); },
    [](sqlite3_file* f, sqlite3_int64* size) { return Methods(f)->xFileSize(Under(f), size); },
    [](sqlite3_file* f, int level) { return Methods(f)->xLock(Under(f), level); },
    [](sqlite3_file* f, int level) { return Methods(f)->xUnlock(Under(f), level); },
    [](sqlite3_file* f, int* out) { return Methods(f)->xCheckReservedLock(Under(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return Methods(f)->xFileControl(Under(f), op, arg); },
    [](sqlite3_file* f) { return Methods(f)->xSectorSize(Under(f)); },
    [](sqlite3_file* f) { return Methods(f)->xDeviceCharacteristics(Under(f)); },
    // Shared memory (a file another program put in write-ahead mode) and
    // mapped pages, where the layer under has them.
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Methods(f)->iVersion >= 2 ? Methods(f)->xShmMap(Under(f), page, size, extend, out)
                                         : SQLITE_IOERR_SHMMAP;
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return Methods(f)->iVersion >= 2 ? Methods(f)->xShmLock(Under(f), offset, n, flags)
                                         : SQLITE_IOERR_SHMLOCK;
    },
    [](sqlite3_file* f) {
        if (Methods(f)->iVersion >= 2)
            Methods(f)->xShmBarrier(Under(f));
    },
    [](sqlite3_file* f, int deleteFlag) {
        return Methods(f)->iVersion >= 2 ? Methods(f)->xShmUnmap(Under(f), deleteFlag) : SQLITE_OK;
    },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        // An under layer without fetch gets a null page with SQLITE_OK, which makes SQLite read
        // the page through xRead instead.
        if (Methods(f)->iVersion >= 3)
            return Methods(f)->xFetch(Under(f), offset, amount, out);
        *out = nullptr;
        return SQLITE_OK;
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return Methods(f)->iVersion >= 3 ? Methods(f)->xUnfetch(Under(f), offset, page) : SQLITE_OK;
    },
};

int OpenWatched(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* watched = reinterpret_cast<WatchedFile*>(file);
    // Cleared first so that an open that fails before the under file has methods leaves this file
    // without any, and SQLite will not close it.
    watched->base.pMethods = nullptr;
    // The byte right after the header is where szOsFile reserved the under layer's
    // gUnder->szOsFile bytes.
    watched->under = reinterpret_cast<sqlite3_file*>(watched + 1);
    const int rc = gUnder->xOpen(gUnder, name, watched->under, flags, outFlags);
    // A file that failed to open but has methods is closed through them.
    if (watched->under->pMethods)
        watched->base.pMethods = &kWatchedMethods;
    return rc;
}

} // namespace

void WatchDiskProgress() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A null pointer asks for the current default layer. With none, nothing is installed, and
        // later calls do nothing because the once flag is already spent.
        gUnder = sqlite3_vfs_find(nullptr);
        if (!gUnder)
            return;
        // Static because SQLite keeps the pointer it is given, so the struct must outlive this
        // call.
        static sqlite3_vfs watching;
        // Copies every field, iVersion and mxPathname included, before the ones below are
        // overridden.
        watching = *gUnder;
        // Example: a 16-byte header over a layer needing 120 bytes per file makes SQLite allocate
        // 136 bytes for each one.
        watching.szOsFile = static_cast<int>(sizeof(WatchedFile)) + gUnder->szOsFile;
        watching.zName = "corvalo-disk-progress";
        watching.pAppData = nullptr;
        watching.xOpen = &OpenWatched;
        // The rest are the layer under's own, which take the layer they
        // belong to.
        watching.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
            return gUnder->xDelete(gUnder, name, sync);
        };
        watching.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return gUnder->xAccess(gUnder, name, flags, out);
        };
        watching.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return gUnder->xFullPathname(gUnder, name, size, out);
        };
        watching.xDlOpen = [](sqlite3_vfs*, const char* name) {
            return gUnder->xDlOpen(gUnder, name);
        };
        watching.xDlError = [](sqlite3_vfs*, int size, char* out) {
            gUnder->xDlError(gUnder, size, out);
        };
        watching.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
            return gUnder->xDlSym(gUnder, handle, symbol);
        };
        watching.xDlClose = [](sqlite3_vfs*, void* handle) { gUnder->xDlClose(gUnder, handle); };
        watching.xRandomness = [](sqlite3_vfs*, int size, char* out) {
            return gUnder->xRandomness(gUnder, size, out);
        };
        watching.xSleep = [](sqlite3_vfs*, int microseconds) {
            return gUnder->xSleep(gUnder, microseconds);
        };
        watching.xCurrentTime = [](sqlite3_vfs*, double* now) {
            return gUnder->xCurrentTime(gUnder, now);
        };
        watching.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
            return gUnder->xGetLastError(gUnder, size, out);
        };
        // Below version 2 these fields keep their copied values, which SQLite does not read for a
        // layer of that iVersion.
        if (gUnder->iVersion >= 2) {
            watching.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) {
                return gUnder->xCurrentTimeInt64(gUnder, now);
            };
        }
        if (gUnder->iVersion >= 3) {
            watching.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
                return gUnder->xSetSystemCall(gUnder, name, call);
            };
            watching.xGetSystemCall = [](sqlite3_vfs*, const char* name) {
                return gUnder->xGetSystemCall(gUnder, name);
            };
            watching.xNextSystemCall = [](sqlite3_vfs*, const char* name) {
                return gUnder->xNextSystemCall(gUnder, name);
            };
        }
        // The 1 makes this layer the default for later opens; files opened earlier keep the layer
        // they had.
        sqlite3_vfs_register(&watching, 1);
    });
}
