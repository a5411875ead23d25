#pragma once

#include "framework/core/prefs/TPrefsChangeList.h"
#include "framework/core/prefs/TPrefsFileSync.h"
#include "framework/core/prefs/TPrefsStore.h"
#include "framework/core/text/TString.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The preferences database: the game's persistent settings and the players'
// profiles in one file, "user:prefsdb.dat". Every installation (told apart
// by its install key) has one table of global values and an ordered list of
// players, each with a table of its own. Keys are plain text (case kept);
// values are stored enciphered with the value cipher (see TCipher.h).
//
// A player is addressed by its position in the installation's list (0 on);
// -1 is the global table. Deleting a player moves the ones behind it down.
//
// Changes are made inside one open transaction: they reach the file only
// when committed, and a crash or kill at any moment leaves the file as it
// was at the last commit. A file that is not this database (damaged, of
// another format, empty) is moved aside, never written over, and a fresh
// database starts. One that may well be good but cannot be used now (held
// by another process, unreadable, read-only, of a newer layout) is left as
// it is. When no file can be used, the values are kept in memory for the
// run, IsPersistent() says false and the log says so.
//
// Reads and changes work on a copy in memory; each commit is written to the
// file by a thread of the database's own, as one transaction that waits on
// the disk there, so that no caller waits on it. Commits made while one is
// being written go to the file together, in one transaction, as the latest
// state of each value they change (TPrefsChangeList): however slow the
// disk, what waits for it does not grow with the number of commits, and
// the file goes straight to the last of them. Flush() waits until every
// commit so far is in the file, and the destructor does so before it
// returns, as does a program that ends through exit(). A kill costs the
// commits the writing thread had not finished: the caller's Flush() is
// the point from which a commit survives one. A commit the file cannot
// take now (another process holds it) is logged and tried again with the
// next commit.
//
// A file that stops taking changes during the run (a full disk, an I/O
// error, a folder made read-only) keeps what it holds; the changes are kept
// for the run, and the log says that they will not be kept. Each later
// commit tries to write them; once one does, the database is persistent
// again.
//
// A commit that another program's lock keeps out of the file (a second
// game, a sync tool or the sqlite3 shell holding it for writing, a backup
// reading it) waits in memory, and the writing thread tries it again every
// kHeldRetry until the file takes it; IsHeldByAnotherProgram says so.
//
// A database opened while others of the process still write their commits
// waits for them, so that it reads the file with them.
//
// A file larger than kMaxCopiedFileBytes is not copied into memory: it is
// read and written in place, and the log says so. Each commit is written
// to the file before it returns, without waiting for the disk (a kill or a
// crash of the program does not undo it), and the writing thread takes the
// file to the disk; Flush waits for that, as for any file. A commit never
// waits there for another program's lock (a backup or a viewer reading the
// file): one that the lock keeps out is held in the open transaction,
// where reads find it, and the writing thread tries it again every
// kHeldRetry and whenever asked, until the file takes it. Nor does a
// change wait for another program's write lock: it is kept, with the
// changes after it, in the store's list of changes not in the file yet, as
// the latest state of each value as a copy in memory keeps its commits
// (TPrefsChangeList); reads find them there (TPrefsStore), and they are
// written the same way, in one transaction. Nor does a read wait for a lock
// that keeps reads out (another program's "BEGIN EXCLUSIVE", or its commit
// waiting for a reader): it is answered with what the store read or wrote
// last of the value. No call waits for another program's lock longer than
// TPrefsStore::kFrameLockWaitMs. Until then the commits are not written:
// Flush and FlushAll say so, and so does the log at the end when they never
// were.
//
// Owned by the game's settings object; one thread calls it.
class TPrefsDB {
public:
    // Opens "user:prefsdb.dat" with the key text of the setting
    // "encryptionkey". When the player's usual data folder cannot be
    // written (GetUnwritableUserDataFolderText), the database there is read
    // into memory instead, and changes made in the run are not kept.
    explicit TPrefsDB(bool autoCommit);
    // Opens the database file at a disk path.
    TPrefsDB(const TString& path, bool autoCommit);
    // Commits when auto-commit is on (otherwise uncommitted changes are
    // dropped) and waits until the commits are in the file.
    ~TPrefsDB();
    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    // Whether databases made from now on write their commits on a thread
    // of their own (the default). Without, Commit returns once the file
    // has the commit, and says whether it took it, as tools that report
    // each change and tests that make the disk fail at chosen steps need.
    static void SetWritesInBackground(bool background);
    // Waits until every database of the process has its commits in the
    // file, as an end through exit() does, a commit being written among
    // them. Any thread may call it: a program that must end while its main
    // thread is held uses it. A database whose commits a thread of its own
    // writes is within its reach from its opening until that thread has
    // joined, while the database closes too. False when a database's last
    // attempt did not write its commits (its log line says so).
    static bool FlushAll();
    // What of the process's databases is not in the file yet, for a
    // program that gives up waiting for its disk: each file with the
    // changes it waits for ("3 saved changes to \"...\""), empty when
    // every commit is written. Waits for no disk: any thread may call it
    // while another waits in FlushAll.
    static TString DescribeUnwritten();

    // The deciphered value of key, or defaultText when the key or the
    // player is absent. Reading never adds players.
    TString GetValue(const TString& key, const TString& defaultText, int userIndex);
    // Stores the value (writing to a player beyond the last one adds empty
    // players up to it); commits when commit is true and the database was
    // made with auto-commit. False when the value could not be stored or
    // the commit failed; a change the file cannot take is kept in memory
    // for the run (see above) and counts as stored.
    bool SetValue(const TString& key, const TString& text, int userIndex, bool commit);
    int GetInt(const TString& key, int defaultInt, int userIndex);
    bool SetInt(const TString& key, int value, int userIndex, bool commit);
    // Whether the key holds a value (an empty text counts).
    bool HasValue(const TString& key, int userIndex);
    // Removes a value (committed as SetValue commits). True when the key is
    // gone afterwards, also when it was not there.
    bool RemoveValue(const TString& key, int userIndex, bool commit);
    // The keys of a player's table (-1: the global table) in byte order;
    // empty for an index that is not a player.
    std::vector<TString> GetKeys(int userIndex);

    int GetUserCount() const;
    // Removes a player (committed when auto-commit is on); an index that is
    // not a player changes nothing. Returns the number of players after.
    int DeleteUser(int index);

    // Commits the open transaction and begins the next one. Written in the
    // background, the commit counts as made once it is in memory; the
    // writing thread logs a file that does not take it.
    bool Commit();
    // Drops every change since the last commit (a save that failed half
    // way must not reach the file with the next commit) and begins the
    // next transaction. False when no new transaction could begin.
    bool Rollback();
    // Waits until every commit so far is written to the file, trying again
    // one that waits for the next commit. False when the last attempt
    // failed (the changes wait for the next commit); a file that stopped
    // taking changes counts as written, as for Commit.
    bool Flush();
    // Flush() in two halves, for a caller that must not wait: asks for
    // every commit so far to be written and gives the attempt's number;
    // IsFlushed says, without waiting, whether that attempt has been made,
    // and then whether it wrote them (as Flush's result). Without a
    // writing thread the first half writes them itself.
    uint64_t StartFlush();
    bool IsFlushed(uint64_t attempt, bool& written);
    // Whether every commit so far is in the file, so that Flush() would
    // return at once (as for Flush, a file that stopped taking changes
    // counts as written). Does not wait.
    bool IsWritten();
    // The committed changes that are not in the file yet (those being
    // written included), as the writing thread will write them.
    size_t GetChangesWaiting();
    // Whether the last attempt left commits out of the file because another
    // program's lock kept them out (rather than the disk failing); they are
    // tried again until it lets go. Does not wait.
    bool IsHeldByAnotherProgram();

    bool IsPersistent() const;
    // Whether another program held the file so that it could not be read
    // when the database opened, past the wait opening allows: the run's
    // values are in memory, and its players are not those of the file.
    bool WasHeldAtOpening() const { return mFile->WasHeldAtOpening(); }
    const TString& GetPath() const { return mFile->GetPath(); }
    // The install key whose row this database reads and writes.
    const TString& GetInstallKey() const { return Reads().GetInstallKey(); }
    // Raw stored bytes of a value (enciphered), for inspection tools; false
    // when the key is absent.
    bool GetStoredBytes(const TString& key, int userIndex, std::vector<uint8_t>& bytes);

    // Players beyond this many are refused, so that a stray index cannot
    // fill the file with empty players.
    static constexpr int kMaxUsers = TPrefsStore::kMaxUsers;
    // The bytes the installation's keys and stored values take, with a
    // little for each player (TPrefsStore::GetContentBytes).
    int64_t GetContentBytes() const;
    // A file larger than this is not copied into memory: reads and
    // commits go to the file (the engine caches a few pages).
    // The game's own data stays far below it.
    static constexpr uint64_t kMaxCopiedFileBytes = uint64_t{32} << 20;
    // How often the writing thread tries again commits that another
    // program's lock keeps out of the file: so often that they are in it
    // within about a tenth of a second of the lock going, and a try costs
    // next to nothing (the lock is asked for without waiting once it has
    // kept a statement out).
    static constexpr std::chrono::milliseconds kHeldRetry{50};
    // How long the writing thread's attempts on a file read into memory,
    // all but the last, wait for another program's lock: one the lock
    // keeps out is tried again (kHeldRetry) rather than held up, and a
    // durable point waiting for it is not held longer.
    static constexpr std::chrono::milliseconds kAttemptLockWait{100};

private:
    using Change = TPrefsStore::Change;
    using ChangeKind = TPrefsStore::ChangeKind;

    // Makes the copy in memory and starts the writing thread for a file
    // that takes changes; otherwise the file's store serves alone.
    void Start();
    // Used in place: commits go to the file at once and the writing thread
    // takes them to the disk; without a writing thread each waits for it.
    void StartInPlace();
    // Adds this database to those an end through exit() waits for.
    void Register();
    TPrefsStore& Reads() const { return mMemory ? *mMemory : *mFile; }
    // For a file used in place with a writing thread, which writes held
    // commits through the file's store too: the lock of that store, taken
    // by every use of it. No lock otherwise.
    std::unique_lock<std::mutex> LockFile() const;
    // Makes a change on the copy in memory and keeps it for the file.
    bool MakeChange(const Change& change);
    // Writes every change not yet in the file in one transaction; those
    // that the file does not take stay for the next attempt. Another
    // program's lock that kept out the attempt before is not logged again.
    bool WriteOut(bool lockedOutBefore = false);
    // Starts the thread that writes the commits, and puts the database on
    // the process's list that FlushAll and an end through exit() wait for.
    void StartWriter();
    // Has the thread write every commit, joins it, and only then takes the
    // database off that list.
    void StopWriter();
    // The writing thread: writes the commits to the file, or, for a file
    // used in place, takes the file to the disk.
    void WriteInBackground();

    bool mAutoCommit;
    // The file's store; once the writing thread runs, only it uses it.
    std::unique_ptr<TPrefsStore> mFile;
    // The copy in memory that reads and changes work on; none when the
    // file's store is itself in memory or no copy could be made.
    std::unique_ptr<TPrefsStore> mMemory;
    // For a file used in place with a writing thread: what it syncs.
    std::unique_ptr<TPrefsFileSync> mFileSync;
    // Guards mFile for a file used in place with a writing thread.
    mutable std::mutex mFileLock;
    // Changes of the open transaction.
    TPrefsChangeList mOpen;
    // Committed changes the file does not hold yet: used by the writing
    // thread, or by the caller when there is none. Only with a copy in
    // memory: a file used in place keeps those another program's lock
    // keeps out in its store (TPrefsStore::GetHeldChanges).
    TPrefsChangeList mUnwritten;
    std::atomic<bool> mPersistent{false};
    // What StartFlush wrote without a writing thread.
    bool mStartedFlushWritten = true;

    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mWritten;
    // Guarded by mLock: commits handed to the writing thread, attempts
    // asked for and made, the last attempt's result, the number of changes
    // it is writing and the end of the run.
    TPrefsChangeList mQueued;
    size_t mWriting = 0;
    uint64_t mRequested = 0;
    uint64_t mAttempted = 0;
    // The writing thread's last attempt, once the database closes.
    uint64_t mStopAttempt = 0;
    bool mLastWritten = true;
    // The last attempt left commits out of the file because another
    // program's lock kept them out: held or kept on a file used in place,
    // or, on a copy in memory, waiting with the changes not written.
    bool mHeldOnFile = false;
    bool mStop = false;
    // Whether commits are written by a thread of the database's own: set
    // before it starts and before the database is on the process's list,
    // never changed after, so that other threads (FlushAll) read it while
    // the thread is being joined.
    bool mHasWriter = false;
    std::thread mWriter;
};
