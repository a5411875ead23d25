#pragma once

#include "framework/core/prefs/TCipher.h"
#include "framework/core/prefs/TPrefsChange.h"
#include "framework/core/prefs/TPrefsChangeList.h"
#include "framework/core/text/TString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The storage under the preferences database (TPrefsDB.h, which describes
// the data), read and written by the calling thread: one SQLite connection
// with one open transaction.
//
// Opening a file that is not this database moves it aside and starts a
// fresh one; one that cannot be used now is left as it is, and the store
// then holds its values in memory (IsPersistent false).
//
// A file that stops taking changes during the run (a full disk, an I/O
// error, a folder made read-only) keeps what it holds; the store goes on on
// a copy in memory that holds the file as last committed and every change
// since, the one that failed included, and the log says that changes will
// not be kept. Each later commit tries to write that copy back whole; once
// one does, the store is persistent again.
//
// Used by one thread at a time.
class TPrefsStore {
public:
    // One change (TPrefsChange.h).
    using ChangeKind = TPrefsChangeKind;
    using Change = TPrefsChange;

    // Opens "user:prefsdb.dat" with the key text of the setting
    // "encryptionkey". When the player's usual data folder cannot be
    // written (GetUnwritableUserDataFolderText), the database there is read
    // into memory instead, and changes made in the run are not kept.
    explicit TPrefsStore(bool autoCommit);
    // Opens the database file at a disk path.
    TPrefsStore(const TString& path, bool autoCommit);
    // A copy in memory of the file's last commit, with the install row of
    // file; its changes are saved by making them on file too, so it never
    // reports them unsaved. Not open (IsOpen false) when the file cannot be
    // read.
    static std::unique_ptr<TPrefsStore> CopyInMemory(const TPrefsStore& file);
    // Commits when auto-commit is on; otherwise uncommitted changes are
    // dropped.
    ~TPrefsStore();
    TPrefsStore(const TPrefsStore&) = delete;
    TPrefsStore& operator=(const TPrefsStore&) = delete;

    // The reads, changes, commits and rollbacks of TPrefsDB (see there),
    // made on this store by the calling thread.
    TString GetValue(const TString& key, const TString& defaultText, int userIndex);
    bool SetValue(const TString& key, const TString& text, int userIndex, bool commit);
    int GetInt(const TString& key, int defaultInt, int userIndex);
    bool SetInt(const TString& key, int value, int userIndex, bool commit);
    bool HasValue(const TString& key, int userIndex);
    bool RemoveValue(const TString& key, int userIndex, bool commit);
    std::vector<TString> GetKeys(int userIndex);
    int GetUserCount() const { return static_cast<int>(mUsers.size()); }
    int DeleteUser(int index);
    bool Commit();
    bool Rollback();

    // Makes a change without committing it, recording it while the file
    // takes the changes; a change the file cannot take moves the run into
    // memory. False when the change could not be made.
    bool MakeChange(const Change& change);

    // Whether a commit waits until the file is on the disk (the default).
    // Without, a commit is in the file, and so survives a kill or a crash
    // of the program, once it returns, and another connection takes it to
    // the disk (TPrefsFileSync). Commits the open transaction first. False
    // when the file is not persistent or the setting could not be made.
    bool SetSyncOnCommit(bool sync);

    // For a file used in place, whose caller must not wait on another
    // program: a commit that another program's lock keeps out of the file
    // (a reader's open transaction) is held rather than waited for. Its
    // changes stay in the open transaction, where reads find them, and the
    // caller's later changes go in a savepoint above them, so that a
    // rollback drops only those. Each later commit and WriteHeld try again.
    // A change that another program's write lock keeps out (it holds the
    // file for writing: a second game, a sync tool, the sqlite3 shell) is
    // not waited for either: it is kept, with every change after it, in
    // order, as the latest state of each value they change
    // (TPrefsChangeList, as TPrefsDB keeps the commits a file read into
    // memory has yet to take), and reads find them over the file's values;
    // each later commit and WriteHeld make them on the file once the lock
    // goes, in one transaction, and a rollback drops those not committed
    // yet.
    void SetHoldsLockedCommits(bool hold) { mHoldLocked = hold; }
    // The committed changes held or kept out of the file (0 when none are);
    // kept ones count once for each value they leave changed.
    size_t GetHeldChanges() const { return (mHeld ? mHeldChanges : 0) + mKept.Size(); }
    // The committed changes that the files closed so far in this process
    // did not take: those their closing lines name ("ERROR: 3 committed
    // changes of this run were not saved"). Any thread.
    static size_t GetUnsavedAtClose();
    static void NoteUnsavedAtClose(size_t changes);
    // Tries again to write the held and kept commits, waiting up to the
    // busy timeout for the lock when wait. Changes the caller has not
    // committed yet are left for its commit, and so are the held ones
    // then. True when no commit is held or kept afterwards.
    bool WriteHeld(bool wait);
    // Whether the last statement that failed was kept out by another
    // program's lock.
    bool WasLockedOut() const;
    // Whether such a statement is logged as a failure (the default): a
    // caller that tries again until the lock goes says so once itself.
    void SetLogsLocks(bool log) { mLogsLocks = log; }
    // How long a statement waits for another program's lock (by default
    // kBusyTimeoutMs): a caller that tries again soon waits less, and one
    // that draws frames waits kFrameLockWaitMs at most. Once a lock has
    // kept a statement out, the statements after it do not wait at all
    // until one gets through, so that a run of them costs one wait. The
    // last attempt of a run (WriteHeld(true)) waits kBusyTimeoutMs.
    static constexpr int kBusyTimeoutMs = 2000;
    static constexpr int kFrameLockWaitMs = 10;
    void SetLockWait(int milliseconds);
    // How long opening waits for a lock that keeps the file from being
    // read (another program writing it, or holding it with "BEGIN
    // EXCLUSIVE"): the players are in it, so the start waits for them
    // rather than going on without them. A lock that only keeps the file
    // from being written does not hold the start: the writes opening makes
    // wait for the first commit the file takes.
    static constexpr int kOpenReadWaitMs = 15000;
    // Whether the file could not be read at opening because another
    // program held it past kOpenReadWaitMs: the run goes on in memory and
    // its players are not those of the file.
    bool WasHeldAtOpening() const { return mHeldAtOpening; }

    bool IsOpen() const { return mDb != nullptr; }
    bool IsPersistent() const { return mPersistent; }
    const TString& GetPath() const { return mPath; }
    // The install key whose row this database reads and writes.
    const TString& GetInstallKey() const { return mInstallKey; }
    // Raw stored bytes of a value (enciphered), for inspection tools; false
    // when the key is absent.
    bool GetStoredBytes(const TString& key, int userIndex, std::vector<uint8_t>& bytes);

    // Players beyond this many are refused, so that a stray index cannot
    // fill the file with empty players.
    static constexpr int kMaxUsers = 10000;
    // What the installation's tables hold: the bytes of every key and
    // stored value, the global table's and every player's, and
    // kStoredUserBytes for each player. Kept up to date with each change.
    int64_t GetContentBytes() const {
        return mValueBytes + kStoredUserBytes * static_cast<int64_t>(mUsers.size());
    }
    static constexpr int64_t kStoredUserBytes = 32;

private:
    static std::atomic<size_t> sUnsavedAtClose;

    // How long a statement waits for another program's lock: kUsual is
    // mLockWaitMs, or nothing while a lock keeps statements out
    // (mLockedOut); kLast is kBusyTimeoutMs; kOpening is kOpenReadWaitMs.
    enum class LockWait : uint8_t { kNone, kUsual, kLast, kOpening };

    TPrefsStore(bool autoCommit, const TString& path, const TString& keyText);

    // Opens the database: a copy in memory of readOnlySource when that is
    // given and can be read, else the file at mPath, else an empty database
    // in memory.
    void Open(const TString& readOnlySource);
    // Reads the database at path, left unchanged, into memory.
    bool OpenReadOnlyCopy(const TString& path);
    // Replaces the open connection with a copy of it in memory.
    bool CopyIntoMemory();
    bool Apply(const Change& change);
    bool StoreValue(const TString& key, const TString& text, int userIndex);
    bool EraseValue(const TString& key, int userIndex);
    bool RemoveUser(int index);
    bool IsStorageFailure() const;
    // The file failed with a storage error: goes on on a copy in memory
    // of its last commit with the recorded changes made again. False when
    // the failure was of another kind, or no copy could be made.
    bool KeepInMemory();
    // Writes the copy in memory back over the file and goes on on the file.
    bool WriteBack();
    // Ends the open transaction (the install row stored first when a
    // failure dropped it).
    bool CommitOpen();
    // The same for a store that holds locked commits: without waiting for
    // the lock unless wait, and holding the commit when another program's
    // lock keeps it out.
    enum class CommitResult { kWritten, kHeld, kFailed };
    CommitResult CommitOrHold(bool wait);
    // Commits the open transaction as Commit does, once no change is kept
    // (see SetHoldsLockedCommits), waiting for another program's lock when
    // wait.
    bool CommitNow(bool wait);
    // Keeps a change another program's write lock keeps out of the file,
    // and shows it to reads; false when it could not be made at all (a
    // player that is none).
    bool Keep(const Change& change);
    // Shows a kept change to reads: the players' list, the values and the
    // bytes they take.
    bool ShowKept(const Change& change);
    // Shows every kept change over the file's players and bytes (mUsers
    // and mValueBytes as the file holds them).
    void ShowAllKept();
    // Makes the kept changes on the file's open transaction, waiting for
    // the lock when wait. False when the lock still keeps them out (they
    // stay kept) or they failed otherwise (they are then the open
    // transaction's changes, and the failure's handling follows).
    bool MakeKeptChanges(bool wait);
    // The bytes a kept or stored value takes now, 0 when absent.
    int64_t ShownValueBytes(int64_t user, const TString& key);
    // The bytes a key and its text take stored.
    int64_t StoredBytes(const TString& key, const TString& text) const;

    // Opens the file at mPath; with mayRebuild, a missing file is created and
    // one that is not this database is moved aside first.
    bool OpenFile(bool mayRebuild);
    bool OpenFresh();
    // Reads the file's application id: SQLITE_ROW, or the failure's code.
    int ReadApplicationId(int64_t& id);
    TString FreeAsideName() const;
    bool MoveAside(const char* reason);
    bool OpenInMemory(const char* reason);
    void AfterFailure();
    // Stores the install row again when a failure dropped it; false when
    // that fails too.
    bool EnsureInstall();
    bool InitSchema();
    bool OpenInstall();
    // Stores mInstallKey as "lastkey", finds or adds its install row
    // (committing a new one when commitNewRow) and lists its players. The
    // writes wait for another program's lock as writes says.
    bool StoreInstall(bool commitNewRow, LockWait writes = LockWait::kUsual);
    // The key the players are kept under: what "install.txt" holds (found
    // through the name table, so in the assets), the key used last when it
    // is empty, else the setting "installkey". Logs which.
    TString DetermineInstallKey();
    bool LoadUsers();
    // Sums the bytes of the installation's keys and values (mValueBytes).
    bool CountValueBytes();
    // The bytes a value takes now (key and stored value), 0 when absent.
    int64_t ValueBytes(int64_t user, const TString& key);
    // The one place the connection's wait is set.
    void WaitForLocks(LockWait wait);
    // Notes whether the last statement was kept out by another program's
    // lock, and sets the wait for the next ones accordingly.
    void NoteLockedOut(bool lockedOut);
    // A value the file could not give because another program's lock kept
    // the read out (SetHoldsLockedCommits): what the store read or wrote
    // last for it. False when it holds nothing for the value.
    bool FindHeldValue(int64_t user, const TString& key, std::optional<TString>& text) const;
    // Remembers what the file holds for a value, for reads a lock keeps out.
    void HoldValue(int64_t user, const TString& key, std::optional<TString> text);
    // Forgets what the store holds of a player's values (of every value
    // without one): a rollback dropped what it held.
    void DropHeldValues(std::optional<int64_t> user);
    bool Begin();
    bool Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    void LogError(const char* what);
    void Close();
    // The row id of the player's table, or 0 for the global table; kNoTable
    // when the index is out of range or, unless addPlayers, not a player
    // yet (with it, players are added up to the index). A player only kept
    // changes made has an id below kNoTable.
    static constexpr int64_t kNoTable = -1;
    static constexpr int64_t kFirstKeptUser = -2;
    int64_t TableFor(int userIndex, bool addPlayers);
    bool FindValue(int64_t user, const TString& key, std::vector<uint8_t>& bytes);

    TCipherHandle mCipher = nullptr;
    TString mKeyText;
    bool mAutoCommit;
    // Commits wait for the disk (SetSyncOnCommit); the setting waits for a
    // held commit to be written.
    bool mSyncOnCommit = true;
    bool mSyncPending = false;
    TString mPath;
    bool mPersistent = false;
    // A copy whose changes are saved elsewhere (CopyInMemory).
    bool mCopy = false;
    // Running on a copy in memory since the file failed; commits try to
    // write it back.
    bool mWriteBack = false;
    // The result code of the last statement that failed.
    int mLastError = 0;
    // Changes since the file's last commit, while it is persistent.
    std::vector<Change> mChanges;
    // Commits another program's lock keeps out of the file are held
    // (SetHoldsLockedCommits); whether some are, and how many of mChanges
    // are theirs (the rest are the caller's, in the savepoint above).
    bool mHoldLocked = false;
    bool mHeld = false;
    size_t mHeldChanges = 0;
    // The one list of changes another program's write lock kept out of the
    // file (see SetHoldsLockedCommits): those committed (mKept), then those
    // of the open transaction (mKeptOpen), which a commit adds to them and
    // a rollback drops, each list as the latest state of the values it
    // changes. While there are some, the open transaction holds no change,
    // and reads see them over the file, through what ShowKept derives from
    // them: mUsers and mValueBytes over the file's (mFileUsers,
    // mFileValueBytes), and the values they change, by table (players the
    // file does not hold yet have ids from kFirstKeptUser down) and key,
    // nullopt when removed (mKeptValues). mHeldValues, which answers reads a
    // lock keeps out with what the file held, is bounded; these are not, as
    // they are the only copy of what they change.
    TPrefsChangeList mKept;
    TPrefsChangeList mKeptOpen;
    bool HasKept() const { return !mKept.IsEmpty() || !mKeptOpen.IsEmpty(); }
    std::map<std::pair<int64_t, std::string>, std::optional<TString>> mKeptValues;
    std::vector<int64_t> mFileUsers;
    int64_t mFileValueBytes = 0;
    int64_t mNextKeptUser = 0;
    // A statement kept out by another program's lock is not logged as a
    // failure (its caller says what follows) while mQuietLocks, or unless
    // mLogsLocks.
    bool mQuietLocks = false;
    bool mLogsLocks = true;
    int mLockWaitMs = kBusyTimeoutMs;
    // A statement was kept out by another program's lock and none has got
    // through since.
    bool mLockedOut = false;
    // A read kept out was answered from mHeldValues (said once per lock).
    bool mReadsFromHeld = false;
    // The bytes of the installation are counted again once the file can be
    // read: a lock kept out a read they needed.
    bool mBytesUnsure = false;
    bool mHeldAtOpening = false;
    // For a store that holds locked commits: the values last read from the
    // file or written to it, by table and key (nullopt when absent), up to
    // kHeldValueBytes in all, so that a read another program's lock keeps
    // out is answered with what the game had.
    std::map<std::pair<int64_t, std::string>, std::optional<TString>> mHeldValues;
    int64_t mHeldValuesBytes = 0;
    static constexpr int64_t kHeldValueBytes = int64_t{4} << 20;
    sqlite3* mDb = nullptr;
    int64_t mInstallId = 0;
    // A failure ended the transaction that may have held the install row.
    bool mInstallPending = false;
    // Rows changed by opening; more at the end of a run that could not be
    // saved are reported.
    int mChangesAtOpen = 0;
    TString mInstallKey;
    // The row ids of the installation's players, in list order.
    std::vector<int64_t> mUsers;
    // The bytes of the installation's keys and stored values.
    int64_t mValueBytes = 0;
};
