#include "framework/core/prefs/TPrefsDB.h"

#include "framework/core/log/TLog.h"
#include "framework/core/prefs/DiskProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

std::atomic<bool> gWritesInBackground{true};

// The databases whose commits are written in the background, so that a
// program that ends through exit(), or from another thread while its main
// thread is held, still waits for them; a child of fork has none of their
// threads and leaves them to its parent. A database is on the list from
// the start of its writing thread until that thread has joined: one that
// is closing still has commits to write. The lock is held only to read or
// change the list, never across a wait for the disk, so that any thread
// can ask what waits (DescribeUnwritten) while another waits for it; a
// database leaves the list only while no thread flushes those on it.
std::mutex gLiveLock;
std::condition_variable gLiveFlushed;
std::vector<TPrefsDB*> gLive;
int gFlushing = 0;
pid_t gLiveProcess = 0;

// A database opened while others of this process still write their
// commits would read the file without them, or find it locked by their
// writing and give up on it: it waits for them first. False when a
// database's last attempt did not write its commits.
bool FlushLive() {
    std::vector<TPrefsDB*> live;
    {
        std::lock_guard<std::mutex> guard(gLiveLock);
        if (getpid() != gLiveProcess)
            return true;
        live = gLive;
        ++gFlushing;
    }
    bool written = true;
    for (TPrefsDB* db : live)
        written = db->Flush() && written;
    {
        std::lock_guard<std::mutex> guard(gLiveLock);
        --gFlushing;
    }
    gLiveFlushed.notify_all();
    return written;
}

void FlushAtExit() {
    FlushLive();
}

// The file's store, opened once the databases already open have written
// their commits.
template <typename... Arguments>
std::unique_ptr<TPrefsStore> OpenAfterTheirWrites(Arguments&&... arguments) {
    WatchDiskProgress();
    FlushLive();
    return std::make_unique<TPrefsStore>(std::forward<Arguments>(arguments)...);
}

bool FlushLiveAtExit() {
    // The log, which the writing may use, is made first, so that it ends
    // after the last flush.
    GetLogFilePath();
    return std::atexit(&FlushAtExit) == 0;
}

} // namespace

void TPrefsDB::SetWritesInBackground(bool background) {
    gWritesInBackground = background;
}

bool TPrefsDB::FlushAll() {
    return FlushLive();
}

TString TPrefsDB::DescribeUnwritten() {
    std::lock_guard<std::mutex> guard(gLiveLock);
    TString text;
    if (getpid() != gLiveProcess)
        return text;
    for (TPrefsDB* db : gLive) {
        if (db->IsWritten())
            continue;
        if (!text.IsEmpty())
            text += "; ";
        const size_t changes = db->GetChangesWaiting();
        // A file used in place has its commits: the disk has yet to take them.
        text += changes > 0 ? TString::Format("%zu saved change%s to \"%s\"", changes,
                                              changes == 1 ? "" : "s", db->GetPath().CStr())
                            : TString::Format("the last saves to \"%s\", in the file but not "
                                              "yet on the disk",
                                              db->GetPath().CStr());
        if (db->IsHeldByAnotherProgram())
            text += ", which another program holds";
    }
    return text;
}

TPrefsDB::TPrefsDB(bool autoCommit)
    : mAutoCommit(autoCommit), mFile(OpenAfterTheirWrites(autoCommit)) {
    Start();
}

TPrefsDB::TPrefsDB(const TString& path, bool autoCommit)
    : mAutoCommit(autoCommit), mFile(OpenAfterTheirWrites(path, autoCommit)) {
    Start();
}

void TPrefsDB::Start() {
    if (!mFile->IsPersistent())
        return;
    // A file far larger than the game's own data would make (a mod stored
    // without bound in it) is not read whole: it serves from the disk,
    // through the engine's page cache, and nothing in it is lost.
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(mFile->GetPath().CStr(), error);
    if (!error && fileBytes > kMaxCopiedFileBytes) {
        LogPrintf("TPrefsDB: \"%s\" holds %llu bytes, more than the %llu read into memory; its "
                  "players and settings are read from the disk as they are needed",
                  mFile->GetPath().CStr(), static_cast<unsigned long long>(fileBytes),
                  static_cast<unsigned long long>(kMaxCopiedFileBytes));
        StartInPlace();
        return;
    }
    std::unique_ptr<TPrefsStore> copy = TPrefsStore::CopyInMemory(*mFile);
    if (!copy->IsOpen()) {
        LogPrintf("TPrefsDB: no copy of \"%s\" in memory; commits wait for the disk",
                  mFile->GetPath().CStr());
        return;
    }
    mMemory = std::move(copy);
    mPersistent = true;
    if (gWritesInBackground)
        StartWriter();
}

void TPrefsDB::StartWriter() {
    mHasWriter = true;
    mWriter = std::thread(&TPrefsDB::WriteInBackground, this);
    Register();
}

void TPrefsDB::StartInPlace() {
    // Each commit is written to the file at once, which a kill does not
    // undo, and the writing thread takes it to the disk: the caller never
    // waits for the disk, and Flush is the point from which a commit
    // survives a power cut as well.
    // Switching commits what opening changed, as the first save of a
    // database with auto-commit would.
    // Another program's lock never holds a commit: it waits in the file's
    // open transaction and is tried again.
    mFile->SetHoldsLockedCommits(true);
    if (gWritesInBackground && mAutoCommit) {
        auto sync = std::make_unique<TPrefsFileSync>(mFile->GetPath());
        if (sync->IsOpen()) {
            // The caller draws frames: no statement of its waits for
            // another program's lock longer than a frame's share.
            mFile->SetLockWait(TPrefsStore::kFrameLockWaitMs);
            if (mFile->SetSyncOnCommit(false)) {
                mFileSync = std::move(sync);
                LogPrintf("TPrefsDB: each save goes to \"%s\" at once and to the disk in the "
                          "background",
                          mFile->GetPath().CStr());
                StartWriter();
                return;
            }
            mFile->SetLockWait(TPrefsStore::kBusyTimeoutMs);
            mFile->SetSyncOnCommit(true);
        }
    }
    LogPrintf("TPrefsDB: each save to \"%s\" waits for the disk", mFile->GetPath().CStr());
}

void TPrefsDB::Register() {
    std::lock_guard<std::mutex> guard(gLiveLock);
    static const bool kRegistered = FlushLiveAtExit();
    if (!kRegistered)
        LogPrintf("TPrefsDB: an end through exit() will not wait for the last commits");
    gLiveProcess = getpid();
    gLive.push_back(this);
}

void TPrefsDB::StopWriter() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStop = true;
        mStopAttempt = ++mRequested;
    }
    mWake.notify_one();
    mWriter.join();
    // Only now: until the thread has joined, a program ended from another
    // thread (FlushAll) must wait for the commit it is writing; and only
    // once no thread flushes the databases on the list.
    std::unique_lock<std::mutex> lock(gLiveLock);
    gLiveFlushed.wait(lock, [] { return gFlushing == 0; });
    gLive.erase(std::remove(gLive.begin(), gLive.end(), this), gLive.end());
}

TPrefsDB::~TPrefsDB() {
    // Before the writing thread's last attempt, which takes it to the file
    // (or, used in place, to the disk).
    if ((mMemory || mFileSync) && mAutoCommit)
        Commit();
    if (mWriter.joinable())
        StopWriter();
    // Used in place without a writing thread: a last try, which may wait
    // for another program's lock, for the commits it kept out.
    if (!mMemory && !mFileSync && mAutoCommit && mFile->GetHeldChanges() > 0 && mFile->Commit())
        mFile->WriteHeld(true);
    if (!mUnwritten.IsEmpty())
        TPrefsStore::NoteUnsavedAtClose(mUnwritten.Size());
    if (!mUnwritten.IsEmpty())
        LogPrintf("TPrefsDB: ERROR: %zu committed changes of this run were not saved (\"%s\" "
                  "did not take them)",
                  mUnwritten.Size(), mFile->GetPath().CStr());
}

std::unique_lock<std::mutex> TPrefsDB::LockFile() const {
    return mFileSync ? std::unique_lock<std::mutex>(mFileLock) : std::unique_lock<std::mutex>();
}

bool TPrefsDB::IsPersistent() const {
    if (mMemory)
        return mPersistent;
    const auto file = LockFile();
    return mFile->IsPersistent();
}

int TPrefsDB::GetUserCount() const {
    const auto file = LockFile();
    return Reads().GetUserCount();
}

int64_t TPrefsDB::GetContentBytes() const {
    const auto file = LockFile();
    return Reads().GetContentBytes();
}

bool TPrefsDB::MakeChange(const Change& change) {
    if (!mMemory) {
        const auto file = LockFile();
        return mFile->IsOpen() && mFile->MakeChange(change);
    }
    if (!mMemory->MakeChange(change))
        return false;
    mOpen.Add(change);
    return true;
}

TString TPrefsDB::GetValue(const TString& key, const TString& defaultText, int userIndex) {
    const auto file = LockFile();
    return Reads().GetValue(key, defaultText, userIndex);
}

int TPrefsDB::GetInt(const TString& key, int defaultInt, int userIndex) {
    const auto file = LockFile();
    return Reads().GetInt(key, defaultInt, userIndex);
}

bool TPrefsDB::HasValue(const TString& key, int userIndex) {
    const auto file = LockFile();
    return Reads().HasValue(key, userIndex);
}

std::vector<TString> TPrefsDB::GetKeys(int userIndex) {
    const auto file = LockFile();
    return Reads().GetKeys(userIndex);
}

bool TPrefsDB::GetStoredBytes(const TString& key, int userIndex, std::vector<uint8_t>& bytes) {
    const auto file = LockFile();
    return Reads().GetStoredBytes(key, userIndex, bytes);
}

bool TPrefsDB::SetValue(const TString& key, const TString& text, int userIndex, bool commit) {
    if (!MakeChange({key, text, userIndex, ChangeKind::kStore}))
        return false;
    return commit && mAutoCommit ? Commit() : true;
}

bool TPrefsDB::SetInt(const TString& key, int value, int userIndex, bool commit) {
    return SetValue(key, TString::Format("%d", value), userIndex, commit);
}

bool TPrefsDB::RemoveValue(const TString& key, int userIndex, bool commit) {
    if (!MakeChange({key, TString(), userIndex, ChangeKind::kRemoveValue}))
        return false;
    return commit && mAutoCommit ? Commit() : true;
}

int TPrefsDB::DeleteUser(int index) {
    if (index >= 0 && index < GetUserCount() &&
        MakeChange({TString(), TString(), index, ChangeKind::kRemoveUser}) && mAutoCommit)
        Commit();
    return GetUserCount();
}

bool TPrefsDB::Commit() {
    if (!mMemory) {
        bool committed = false;
        {
            const auto file = LockFile();
            // Held out of the file by another program's lock, a commit is
            // made once the writing thread writes it; without one, not yet.
            committed = mFile->Commit() && (mFileSync || mFile->GetHeldChanges() == 0);
        }
        if (mFileSync) {
            // Committed or not, what the file holds now goes to the disk.
            {
                std::lock_guard<std::mutex> guard(mLock);
                ++mRequested;
            }
            mWake.notify_one();
        }
        return committed;
    }
    if (!mMemory->Commit())
        return false;
    if (!mHasWriter) {
        mUnwritten.Append(mOpen);
        const bool written = WriteOut();
        mPersistent = mFile->IsPersistent();
        return written;
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        mQueued.Append(mOpen);
        ++mRequested;
    }
    mWake.notify_one();
    return true;
}

bool TPrefsDB::Rollback() {
    if (!mMemory) {
        const auto file = LockFile();
        return mFile->Rollback();
    }
    mOpen.Clear();
    return mMemory->Rollback();
}

bool TPrefsDB::Flush() {
    if (!mHasWriter) {
        if (!mMemory)
            return mFile->WriteHeld(true);
        if (mUnwritten.IsEmpty())
            return true;
        const bool written = WriteOut();
        mPersistent = mFile->IsPersistent();
        return written;
    }
    std::unique_lock<std::mutex> lock(mLock);
    if (mAttempted == mRequested && mLastWritten)
        return true;
    // Closing, the writing thread makes one last attempt with every
    // commit and asks for no more: another thread waits for that one.
    if (mStop) {
        mWritten.wait(lock, [&] { return mAttempted >= mStopAttempt; });
        return mLastWritten;
    }
    const uint64_t asked = ++mRequested;
    mWake.notify_one();
    mWritten.wait(lock, [&] { return mAttempted >= asked; });
    return mLastWritten;
}

uint64_t TPrefsDB::StartFlush() {
    if (!mHasWriter) {
        mStartedFlushWritten = Flush();
        return 0;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (mAttempted == mRequested && mLastWritten)
        return mAttempted;
    if (mStop)
        return mStopAttempt;
    const uint64_t asked = ++mRequested;
    mWake.notify_one();
    return asked;
}

bool TPrefsDB::IsFlushed(uint64_t attempt, bool& written) {
    if (!mHasWriter) {
        written = mStartedFlushWritten;
        return true;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (mAttempted < attempt)
        return false;
    written = mLastWritten;
    return true;
}

bool TPrefsDB::IsWritten() {
    if (!mHasWriter)
        return mUnwritten.IsEmpty() && (mMemory || mFile->GetHeldChanges() == 0);
    std::lock_guard<std::mutex> guard(mLock);
    return mAttempted == mRequested && mLastWritten;
}

bool TPrefsDB::IsHeldByAnotherProgram() {
    if (!mHasWriter)
        return mMemory ? !mUnwritten.IsEmpty() && mFile->WasLockedOut()
                       : mFile->GetHeldChanges() > 0;
    std::lock_guard<std::mutex> guard(mLock);
    return mHeldOnFile;
}

size_t TPrefsDB::GetChangesWaiting() {
    if (!mHasWriter)
        return mMemory ? mUnwritten.Size() : mFile->GetHeldChanges();
    std::lock_guard<std::mutex> guard(mLock);
    return mQueued.Size() + mWriting;
}

bool TPrefsDB::WriteOut(bool lockedOutBefore) {
    // Every attempt starts on the file's last commit: a failed one is
    // rolled back whole and made again with the next.
    mFile->SetLogsLocks(!lockedOutBefore);
    bool made = true;
    for (size_t i = 0; made && i < mUnwritten.Size(); ++i)
        made = mFile->MakeChange(mUnwritten.Changes()[i]);
    const bool written = made && mFile->Commit();
    mFile->SetLogsLocks(true);
    if (written) {
        if (lockedOutBefore)
            LogPrintf("TPrefsDB: \"%s\" is free again; the changes that waited are in it",
                      mFile->GetPath().CStr());
        mUnwritten.Clear();
        return true;
    }
    const bool lockedOut = mFile->WasLockedOut();
    mFile->Rollback();
    if (lockedOut && mHasWriter) {
        if (!lockedOutBefore)
            LogPrintf("TPrefsDB: another program holds \"%s\"; %zu committed changes wait to be "
                      "written until it lets go",
                      mFile->GetPath().CStr(), mUnwritten.Size());
    } else {
        LogPrintf("TPrefsDB: %zu committed changes wait to be written to \"%s\" with the next "
                  "commit",
                  mUnwritten.Size(), mFile->GetPath().CStr());
    }
    return false;
}

void TPrefsDB::WriteInBackground() {
    std::unique_lock<std::mutex> lock(mLock);
    bool lockedOutBefore = false;
    for (;;) {
        const auto asked = [&] { return mAttempted < mRequested; };
        // Commits held out of a file used in place are tried again unasked
        // too, so that they reach it soon after the other program lets go.
        bool retry = false;
        if (mHeldOnFile && !mWake.wait_for(lock, kHeldRetry, asked)) {
            ++mRequested;
            retry = true;
        }
        mWake.wait(lock, asked);
        const uint64_t attempt = mRequested;
        const bool last = mStop;
        mUnwritten.Append(mQueued);
        // A file used in place has its commits already: what waits during
        // the attempt is what the last one left held.
        if (!mFileSync)
            mWriting = mUnwritten.Size();
        lock.unlock();
        bool written = true;
        size_t held = 0;
        bool lockedOut = false;
        if (mFileSync) {
            // A file used in place has its commits already, unless another
            // program's lock held some out: those are written first (the
            // last attempt waits for the lock a while); then all go to the
            // disk.
            {
                const auto file = LockFile();
                written = mFile->WriteHeld(last);
                held = mFile->GetHeldChanges();
            }
            // A try of its own that changed nothing has nothing new for
            // the disk.
            if (!retry || held == 0)
                written = mFileSync->Sync() && written;
        } else {
            // A try again after a lock kept the last one out asks for the
            // lock without waiting: it comes again soon.
            mFile->SetLockWait(last              ? TPrefsStore::kBusyTimeoutMs
                               : lockedOutBefore ? 0
                                                 : static_cast<int>(kAttemptLockWait.count()));
            written = WriteOut(lockedOutBefore);
            mPersistent = mFile->IsPersistent();
            // Kept out by another program's lock: tried again unasked too,
            // as commits held out of a file used in place are.
            lockedOut = !written && mFile->WasLockedOut();
        }
        lockedOutBefore = lockedOut;
        lock.lock();
        mWriting = mFileSync ? held : mUnwritten.Size();
        mHeldOnFile = held > 0 || lockedOut;
        mLastWritten = written;
        mAttempted = attempt;
        mWritten.notify_all();
        if (last)
            return;
    }
}
