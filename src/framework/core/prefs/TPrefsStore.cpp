#include "framework/core/prefs/TPrefsStore.h"

#include "framework/core/files/TFile.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"

#include "platform/files/Folders.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

// Marks the file as this database ("CrvP") and gives its layout version.
constexpr int kApplicationId = 0x43727650;
constexpr int kSchemaVersion = 1;
// The savepoint that holds the caller's changes above held commits.
constexpr const char* kCallerSavepoint = "callerchanges";

// Commits that wait for the disk, or that leave that to another connection.
const char* SyncPragma(bool sync) {
    return sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF";
}

constexpr const char* kSchema =
    // The logical views: "metaglobals" (key/value rows, "lastkey" among
    // them) and "install" (one row per install key, with its global table
    // and its ordered players, each with a key/value table).
    "CREATE TABLE IF NOT EXISTS metaglobals("
    "  key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS install("
    "  id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS globals("
    "  install INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    "  PRIMARY KEY(install, key)) WITHOUT ROWID;"
    // A player's place in the list is the order of its id within its
    // installation; new players get ids above every earlier one.
    "CREATE TABLE IF NOT EXISTS users("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT, install INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS users_by_install ON users(install, id);"
    "CREATE TABLE IF NOT EXISTS uservalues("
    "  user INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL,"
    "  PRIMARY KEY(user, key)) WITHOUT ROWID;";

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (!db)
            return;
        mPrepareResult = sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr);
        if (mPrepareResult != SQLITE_OK) {
            LogPrintf("TPrefsDB: cannot prepare \"%s\": %s", sql, sqlite3_errmsg(db));
            sqlite3_finalize(mStmt);
            mStmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(mStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return mStmt != nullptr; }
    Statement& Bind(int index, int64_t value) {
        if (mStmt)
            sqlite3_bind_int64(mStmt, index, value);
        return *this;
    }
    Statement& Bind(int index, const TString& text) {
        if (mStmt)
            sqlite3_bind_text(mStmt, index, text.CStr(), text.Length(), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int index, const void* data, int size) {
        // A zero-length blob still binds as a blob, not as NULL.
        if (mStmt)
            sqlite3_bind_blob(mStmt, index, size > 0 ? data : "", size, SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code; a statement that could not
    // be prepared gives the reason it could not (SQLITE_CORRUPT when the
    // schema page is damaged, SQLITE_BUSY when the file is locked).
    int Step() {
        if (mStmt)
            return sqlite3_step(mStmt);
        return mPrepareResult == SQLITE_OK ? SQLITE_ERROR : mPrepareResult;
    }
    int64_t Int(int column) const { return sqlite3_column_int64(mStmt, column); }
    TString Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
        return text ? TString(text, static_cast<size_t>(sqlite3_column_bytes(mStmt, column)))
                    : TString();
    }
    std::vector<uint8_t> Blob(int column) const {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(mStmt, column));
        int size = sqlite3_column_bytes(mStmt, column);
        return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
    int mPrepareResult = SQLITE_ERROR;
};

bool PathExists(const TString& path, off_t* size) {
    struct stat info;
    if (stat(path.CStr(), &info) != 0)
        return false;
    if (size)
        *size = info.st_size;
    return true;
}

// Gives a file a new name, failing rather than replacing a file that
// already has that name. Hard links do this atomically; on file systems
// without them the name is checked first (one process owns these files).
bool MoveNoReplace(const TString& from, const TString& to) {
    if (link(from.CStr(), to.CStr()) == 0)
        return unlink(from.CStr()) == 0;
    if (errno == EEXIST || errno == ENOENT)
        return false;
    if (PathExists(to, nullptr)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.CStr(), to.CStr()) == 0;
}

// Makes a rename durable: the directory entry is flushed too.
void SyncParentFolder(const TString& path) {
    std::filesystem::path parent = std::filesystem::path(path.CStr()).parent_path();
    if (parent.empty())
        parent = ".";
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// True for a line of the check that reports a page which could not be
// read for another reason than damage ("unable to get the page. error
// code=N" with N not a damage code).
bool UnreadablePage(const std::string& line) {
    static const char kMarker[] = "error code=";
    size_t at = line.find(kMarker);
    if (at == std::string::npos)
        return false;
    int code = std::atoi(line.c_str() + at + sizeof kMarker - 1) & 0xFF;
    return code != SQLITE_CORRUPT && code != SQLITE_NOTADB;
}

// A key as the kept changes index it: all its bytes.
std::string KeyBytes(const TString& key) {
    return std::string(key.CStr(), key.Length());
}

// A stored value is the text of its deciphered bytes up to the first NUL.
TString TextOf(const std::vector<uint8_t>& bytes) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    return bytes.empty() ? TString() : TString(data, strnlen(data, bytes.size()));
}

} // namespace

TPrefsStore::TPrefsStore(bool autoCommit)
    : mAutoCommit(autoCommit), mPath(ResolvePath("user:prefsdb.dat", false)) {
    TString theirs = GetUnwritableUserDataFolderText();
    Open(theirs.IsEmpty() ? TString() : theirs + "/prefsdb.dat");
}

TPrefsStore::TPrefsStore(const TString& path, bool autoCommit)
    : mAutoCommit(autoCommit), mPath(path) {
    Open(TString());
}

void TPrefsStore::Open(const TString& readOnlySource) {
    mKeyText = GetSetting(TSettingKey::kEncryptionKey);
    if (mKeyText.IsEmpty()) {
        // Values are then enciphered with the key an empty text yields.
        LogPrintf("ERROR: No encryption key set before TPrefsDB construction!");
    }
    mCipher = MakeCipher(mKeyText);

    const TString path = mPath;
    if (!readOnlySource.IsEmpty() && OpenReadOnlyCopy(readOnlySource) && Begin() && OpenInstall()) {
        mChangesAtOpen = sqlite3_total_changes(mDb);
        return;
    }
    Close();
    mPath = path;
    if (!mPath.IsEmpty() && OpenFile(true) && Begin() && OpenInstall()) {
        mChangesAtOpen = sqlite3_total_changes(mDb);
        return;
    }
    // The game still runs, on values that last until it ends.
    if (OpenInMemory(mPath.IsEmpty() ? "no location for the preferences file"
                                     : "the preferences file cannot be used") &&
        Begin() && OpenInstall()) {
        mChangesAtOpen = sqlite3_total_changes(mDb);
        return;
    }
    LogPrintf("TPrefsDB: cannot set up the preferences database");
    Close();
}

TPrefsStore::TPrefsStore(bool autoCommit, const TString& path, const TString& keyText)
    : mKeyText(keyText), mAutoCommit(autoCommit), mPath(path), mCopy(true) {
    mCipher = MakeCipher(mKeyText);
}

std::unique_ptr<TPrefsStore> TPrefsStore::CopyInMemory(const TPrefsStore& file) {
    std::unique_ptr<TPrefsStore> copy(new TPrefsStore(file.mAutoCommit, file.mPath, file.mKeyText));
    // Read through a connection of its own: the file's may hold changes it
    // has not committed.
    if (sqlite3_open_v2(copy->mPath.CStr(), &copy->mDb, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        copy->LogError("reading a copy");
        copy->Close();
        return copy;
    }
    copy->mInstallKey = file.mInstallKey;
    if (!copy->CopyIntoMemory() || !copy->Begin() || !copy->StoreInstall(copy->mAutoCommit))
        copy->Close();
    return copy;
}

std::atomic<size_t> TPrefsStore::sUnsavedAtClose{0};

size_t TPrefsStore::GetUnsavedAtClose() {
    return sUnsavedAtClose.load();
}

void TPrefsStore::NoteUnsavedAtClose(size_t changes) {
    sUnsavedAtClose += changes;
}

TPrefsStore::~TPrefsStore() {
    if (mDb && mAutoCommit)
        Commit();
    if (mDb && GetHeldChanges() > 0)
        NoteUnsavedAtClose(GetHeldChanges());
    // Said where a run that keeps no log says it too.
    if (mDb && GetHeldChanges() > 0)
        LogAlwaysPrintf("TPrefsDB: ERROR: %zu committed changes of this run were not saved "
                        "(another program held \"%s\" until the end)",
                        GetHeldChanges(), mPath.CStr());
    if (mDb && !mPersistent && !mCopy && sqlite3_total_changes(mDb) > mChangesAtOpen)
        LogPrintf("TPrefsDB: ERROR: the changes of this run were not saved (\"%s\" could not be "
                  "used)",
                  mPath.CStr());
    Close();
    DestroyCipher(mCipher);
}

void TPrefsStore::Close() {
    if (!mDb)
        return;
    // Whatever was not committed is dropped, as the journal would on the
    // next open.
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(mDb);
    mDb = nullptr;
}

void TPrefsStore::LogError(const char* what) {
    mLastError = mDb ? sqlite3_errcode(mDb) : SQLITE_ERROR;
    if (mLastError == SQLITE_BUSY)
        NoteLockedOut(true);
    if ((mQuietLocks || !mLogsLocks) && mLastError == SQLITE_BUSY)
        return;
    LogPrintf("TPrefsDB: %s failed in \"%s\": %s", what, mPath.CStr(),
              mDb ? sqlite3_errmsg(mDb) : "no database");
}

bool TPrefsStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    mLastError = sqlite3_errcode(mDb);
    if (mLastError == SQLITE_BUSY)
        NoteLockedOut(true);
    if (!((mQuietLocks || !mLogsLocks) && mLastError == SQLITE_BUSY))
        LogPrintf("TPrefsDB: \"%.60s\" failed in \"%s\": %s", sql, mPath.CStr(),
                  message ? message : "unknown error");
    sqlite3_free(message);
    return false;
}

bool TPrefsStore::OpenFile(bool mayRebuild) {
    off_t size = 0;
    if (!PathExists(mPath, &size)) {
        if (errno == ENOENT)
            return mayRebuild && OpenFresh();
        // The file may be there and fine; only a missing one is made anew.
        LogPrintf("TPrefsDB: cannot look at \"%s\": %s", mPath.CStr(), strerror(errno));
        return false;
    }
    if (size == 0)
        return mayRebuild && MoveAside("empty") && OpenFresh();

    if (sqlite3_open_v2(mPath.CStr(), &mDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        LogError("opening");
        sqlite3_close_v2(mDb);
        mDb = nullptr;
        return false;
    }
    WaitForLocks(LockWait::kUsual);
    sqlite3_extended_result_codes(mDb, 0);

    // The first read also rolls back a transaction that a crash left open.
    // Tried without waiting first, so that a wait is said when it begins.
    int64_t applicationId = 0;
    WaitForLocks(LockWait::kNone);
    int rc = ReadApplicationId(applicationId);
    WaitForLocks(LockWait::kUsual);
    if (rc == SQLITE_BUSY) {
        // Another program writes the file or holds it exclusively: the
        // players are in it, so the start waits for them a while.
        LogAlwaysPrintf("TPrefsDB: another program holds \"%s\" so that it cannot be read; the "
                        "game waits up to %d s for it",
                        mPath.CStr(), kOpenReadWaitMs / 1000);
        WaitForLocks(LockWait::kOpening);
        rc = ReadApplicationId(applicationId);
        WaitForLocks(LockWait::kUsual);
        mHeldAtOpening = rc == SQLITE_BUSY;
        if (rc == SQLITE_ROW)
            LogAlwaysPrintf("TPrefsDB: \"%s\" can be read again", mPath.CStr());
    }
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
            Close();
            return mayRebuild && MoveAside("not a preferences database") && OpenFresh();
        }
        // Locked, unreadable, out of memory: the file may be fine, so it is
        // left alone.
        LogError("reading");
        Close();
        return false;
    }
    if (applicationId != kApplicationId) {
        Close();
        return mayRebuild && MoveAside("of another format") && OpenFresh();
    }
    // A check that cannot even be prepared because the schema page is
    // damaged finds a damaged file, like a check that reports damage.
    Statement check(mDb, "PRAGMA quick_check");
    rc = check.Step();
    bool damaged = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ||
                   (rc == SQLITE_ROW && check.Text(0).ToStd() != "ok");
    // A page that could not be read for another reason than damage (an
    // I/O error) says nothing about the file: it is left alone.
    for (; damaged && rc == SQLITE_ROW; rc = check.Step()) {
        if (UnreadablePage(check.Text(0).ToStd())) {
            rc = SQLITE_IOERR;
            damaged = false;
        }
    }
    if (damaged) {
        Close();
        return mayRebuild && MoveAside("damaged") && OpenFresh();
    }
    if (rc != SQLITE_ROW) {
        // The check could not run (locked, unreadable): the file may be
        // fine, so it is left alone.
        LogError("checking");
        Close();
        return false;
    }
    Statement version(mDb, "PRAGMA user_version");
    if (version.Step() == SQLITE_ROW && version.Int(0) > kSchemaVersion) {
        LogPrintf("TPrefsDB: \"%s\" was written by a newer build (layout %d); it is left alone",
                  mPath.CStr(), static_cast<int>(version.Int(0)));
        Close();
        return false;
    }
    if (sqlite3_db_readonly(mDb, "main") == 1) {
        LogPrintf("TPrefsDB: \"%s\" is read-only", mPath.CStr());
        // Its values are still read: the run works on a copy in memory.
        if (!CopyIntoMemory())
            return false;
        LogPrintf("TPrefsDB: changes are kept for this run only");
        return true;
    }
    if (!Exec(SyncPragma(mSyncOnCommit)) || !Exec("PRAGMA journal_mode=DELETE")) {
        Close();
        return false;
    }
    mPersistent = true;
    return true;
}

int TPrefsStore::ReadApplicationId(int64_t& id) {
    Statement read(mDb, "PRAGMA application_id");
    const int rc = read.Step();
    id = rc == SQLITE_ROW ? read.Int(0) : 0;
    return rc;
}

bool TPrefsStore::CopyIntoMemory() {
    sqlite3* memory = nullptr;
    bool copied = false;
    if (sqlite3_open(":memory:", &memory) == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(memory, "main", mDb, "main");
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
    }
    if (!copied)
        LogPrintf("TPrefsDB: cannot copy \"%s\" into memory: %s", mPath.CStr(),
                  memory ? sqlite3_errmsg(memory) : "out of memory");
    Close();
    if (!copied) {
        sqlite3_close_v2(memory);
        return false;
    }
    mDb = memory;
    mPersistent = false;
    return true;
}

bool TPrefsStore::OpenReadOnlyCopy(const TString& path) {
    if (!PathExists(path, nullptr))
        return false;
    if (sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        LogPrintf("TPrefsDB: cannot read \"%s\": %s", path.CStr(), sqlite3_errmsg(mDb));
        Close();
        return false;
    }
    // Only a whole database of ours, of a layout this build reads.
    Statement id(mDb, "PRAGMA application_id");
    Statement version(mDb, "PRAGMA user_version");
    Statement check(mDb, "PRAGMA quick_check");
    bool usable = id.Step() == SQLITE_ROW && id.Int(0) == kApplicationId &&
                  version.Step() == SQLITE_ROW && version.Int(0) <= kSchemaVersion &&
                  check.Step() == SQLITE_ROW && check.Text(0).ToStd() == "ok";
    if (!usable) {
        LogPrintf("TPrefsDB: \"%s\" cannot be read as a preferences database: %s", path.CStr(),
                  sqlite3_errmsg(mDb));
        Close();
        return false;
    }
    if (!CopyIntoMemory())
        return false;
    LogPrintf("TPrefsDB: the data folder cannot be written; the players and settings are read "
              "from \"%s\", and changes made in this run will not be kept",
              path.CStr());
    std::fprintf(stderr,
                 "The players and settings are read from %s, whose folder cannot be written: "
                 "changes made in this run will not be kept.\n",
                 path.CStr());
    std::fflush(stderr);
    mPath = path;
    return true;
}

TString TPrefsStore::FreeAsideName() const {
    TString aside;
    for (int n = 1; n < 1000; ++n) {
        aside = mPath + TString::Format(".bad%d", n);
        if (!PathExists(aside, nullptr) && !PathExists(aside + "-journal", nullptr))
            break;
    }
    return aside;
}

bool TPrefsStore::MoveAside(const char* reason) {
    TString aside = FreeAsideName();
    if (!MoveNoReplace(mPath, aside)) {
        LogPrintf("TPrefsDB: \"%s\" is %s and cannot be moved aside: %s", mPath.CStr(), reason,
                  strerror(errno));
        return false;
    }
    // A journal that belonged to that file must not be played into the new
    // one.
    TString journal = mPath + "-journal";
    if (PathExists(journal, nullptr) && !MoveNoReplace(journal, aside + "-journal")) {
        LogPrintf("TPrefsDB: cannot move \"%s\" aside: %s", journal.CStr(), strerror(errno));
        return false;
    }
    SyncParentFolder(mPath);
    LogPrintf("TPrefsDB: \"%s\" is %s; moved it to \"%s\" and started a fresh database",
              mPath.CStr(), reason, aside.CStr());
    return true;
}

bool TPrefsStore::OpenFresh() {
    std::filesystem::path parent = std::filesystem::path(mPath.CStr()).parent_path();
    if (!parent.empty())
        platform::MakeFolderLevels(parent.string());

    // Built complete under a second name, then linked in place, so that the
    // real name never holds a half-made file.
    // A journal without its database must not be played into the new one.
    TString journal = mPath + "-journal";
    if (PathExists(journal, nullptr)) {
        TString aside = FreeAsideName() + "-journal";
        if (!MoveNoReplace(journal, aside)) {
            LogPrintf("TPrefsDB: cannot move \"%s\" aside: %s", journal.CStr(), strerror(errno));
            return false;
        }
        LogPrintf("TPrefsDB: \"%s\" had no database; moved it to \"%s\"", journal.CStr(),
                  aside.CStr());
    }

    TString building = mPath + ".new";
    unlink(building.CStr());
    unlink((building + "-journal").CStr());
    sqlite3* db = nullptr;
    bool built = sqlite3_open_v2(building.CStr(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr) == SQLITE_OK;
    if (built) {
        mDb = db;
        built = InitSchema();
        mDb = nullptr;
    } else {
        LogPrintf("TPrefsDB: cannot create \"%s\": %s", building.CStr(), sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    if (!built) {
        unlink(building.CStr());
        return false;
    }
    if (!MoveNoReplace(building, mPath)) {
        LogPrintf("TPrefsDB: cannot put \"%s\" in place: %s", mPath.CStr(), strerror(errno));
        unlink(building.CStr());
        return false;
    }
    SyncParentFolder(mPath);
    return OpenFile(false);
}

bool TPrefsStore::OpenInMemory(const char* reason) {
    LogPrintf("TPrefsDB: %s (\"%s\"); values are kept in memory for this run only", reason,
              mPath.CStr());
    Close();
    mPersistent = false;
    if (sqlite3_open(":memory:", &mDb) != SQLITE_OK) {
        Close();
        return false;
    }
    if (!InitSchema()) {
        Close();
        return false;
    }
    return true;
}

bool TPrefsStore::InitSchema() {
    std::string sql = "BEGIN;";
    sql += kSchema;
    sql += "PRAGMA application_id=" + std::to_string(kApplicationId) + ";";
    sql += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    sql += "COMMIT;";
    if (Exec(sql.c_str()))
        return true;
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool TPrefsStore::Begin() {
    return Exec("BEGIN");
}

TString TPrefsStore::DetermineInstallKey() {
    TString key = "unknown";
    TFile* file = FileOpen("install.txt", 1);
    if (file) {
        int32_t size = file->GetSize();
        if (size >= 1) {
            std::string content(static_cast<size_t>(size), '\0');
            int32_t read = FileRead(file, content.data(), size);
            content.resize(static_cast<size_t>(read > 0 ? read : 0));
            TString text(content);
            text.ToLower();
            key = EncryptText(mCipher, text);
            LogPrintf("TPrefsDB: the players are those of the install key that \"install.txt\" "
                      "names");
        } else {
            // An empty file keeps the key that was used last.
            Statement last(mDb, "SELECT value FROM metaglobals WHERE key='lastkey'");
            if (last.Step() == SQLITE_ROW) {
                std::vector<uint8_t> bytes = last.Blob(0);
                std::string text(bytes.begin(), bytes.end());
                key = TString(text.c_str());
                LogPrintf("TPrefsDB: \"install.txt\" is empty: the players are those of the "
                          "install key used last");
            } else {
                LogPrintf("TPrefsDB: \"install.txt\" is empty and no install key was used "
                          "before: the players are those of the key \"unknown\"");
            }
        }
        FileClose(file);
    } else {
        TString setting = GetSetting(TSettingKey::kInstallKey);
        setting.ToLower();
        if (setting.IsEmpty())
            setting = "unknown";
        key = EncryptText(mCipher, setting);
        LogPrintf("TPrefsDB: no \"install.txt\" among the assets: the players are those of the "
                  "setting \"installkey\" (the program's folder)");
    }
    return key;
}

bool TPrefsStore::OpenInstall() {
    mInstallKey = DetermineInstallKey();
    if (!mPersistent)
        return StoreInstall(mAutoCommit);
    // Another program holding the file for writing keeps out only these
    // writes: the players are read, and the install row is stored with
    // the first commit the file takes.
    mQuietLocks = true;
    const bool stored = StoreInstall(mAutoCommit, LockWait::kNone);
    mQuietLocks = false;
    if (stored || mLastError != SQLITE_BUSY)
        return stored;
    LogPrintf("TPrefsDB: another program holds \"%s\" for writing; its players are read, and "
              "the install key is stored once it lets go",
              mPath.CStr());
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    mInstallPending = true;
    return Begin() && LoadUsers();
}

bool TPrefsStore::StoreInstall(bool commitNewRow, LockWait writes) {
    // Read first: a lock that keeps out only the writes leaves the row
    // found.
    Statement find(mDb, "SELECT id FROM install WHERE key=?1");
    find.Bind(1, mInstallKey);
    const int rc = find.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        LogError("finding the installation");
        return false;
    }
    const bool found = rc == SQLITE_ROW;
    mInstallId = found ? find.Int(0) : 0;

    WaitForLocks(writes);
    // "lastkey" holds the install key in use, with its NUL, not enciphered.
    std::string lastKey(mInstallKey.CStr(), static_cast<size_t>(mInstallKey.Length()) + 1);
    Statement setLast(mDb, "INSERT INTO metaglobals(key, value) VALUES('lastkey', ?1) "
                           "ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    setLast.BindBlob(1, lastKey.data(), static_cast<int>(lastKey.size()));
    bool stored = setLast.Step() == SQLITE_DONE;
    if (!stored)
        LogError("storing the install key");
    if (stored && !found) {
        Statement add(mDb, "INSERT INTO install(key) VALUES(?1)");
        add.Bind(1, mInstallKey);
        stored = add.Step() == SQLITE_DONE;
        if (stored)
            mInstallId = sqlite3_last_insert_rowid(mDb);
        else
            LogError("adding the installation");
        stored = stored && (!commitNewRow || Commit());
    }
    WaitForLocks(LockWait::kUsual);
    return stored && LoadUsers();
}

bool TPrefsStore::LoadUsers() {
    // A list that cannot be read (another program's lock) leaves the one
    // the store holds.
    std::vector<int64_t> users;
    Statement list(mDb, "SELECT id FROM users WHERE install=?1 ORDER BY id");
    list.Bind(1, mInstallId);
    int rc;
    while ((rc = list.Step()) == SQLITE_ROW)
        users.push_back(list.Int(0));
    if (rc != SQLITE_DONE) {
        LogError("listing the players");
        return false;
    }
    mUsers = std::move(users);
    if (!CountValueBytes())
        return false;
    // Kept changes are seen over the file's players.
    if (HasKept())
        ShowAllKept();
    return true;
}

bool TPrefsStore::CountValueBytes() {
    // Sizes come from the records' headers: the values are not read.
    Statement sum(
        mDb,
        "SELECT (SELECT coalesce(sum(length(CAST(key AS BLOB)) + length(value)), 0) FROM globals "
        "WHERE install=?1) + (SELECT coalesce(sum(length(CAST(key AS BLOB)) + length(value)), 0) "
        "FROM uservalues WHERE user IN (SELECT id FROM users WHERE install=?1))");
    sum.Bind(1, mInstallId);
    if (sum.Step() != SQLITE_ROW) {
        LogError("measuring the players' values");
        return false;
    }
    mValueBytes = sum.Int(0);
    return true;
}

int64_t TPrefsStore::ValueBytes(int64_t user, const TString& key) {
    const char* sql =
        user == 0
            ? "SELECT length(CAST(key AS BLOB)) + length(value) FROM globals WHERE install=?1 AND "
              "key=?2"
            : "SELECT length(CAST(key AS BLOB)) + length(value) FROM uservalues WHERE user=?1 AND "
              "key=?2";
    Statement find(mDb, sql);
    find.Bind(1, user == 0 ? mInstallId : user).Bind(2, key);
    const int rc = find.Step();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        NoteLockedOut(false);
        return rc == SQLITE_ROW ? find.Int(0) : 0;
    }
    if (rc == SQLITE_BUSY)
        NoteLockedOut(true);
    // Not read now: what the store holds for it, and the bytes are counted
    // again once the file can be read.
    mBytesUnsure = true;
    std::optional<TString> held;
    return FindHeldValue(user, key, held) && held ? StoredBytes(key, *held) : 0;
}

bool TPrefsStore::IsStorageFailure() const {
    switch (mLastError) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

void TPrefsStore::AfterFailure() {
    // Some failures (a full disk, an I/O error) end the open transaction
    // and with it every change since the last commit.
    if (mDb && sqlite3_get_autocommit(mDb)) {
        // A file that stops taking changes keeps them in memory instead.
        if (!(mPersistent && IsStorageFailure())) {
            LogPrintf("TPrefsDB: changes since the last commit of \"%s\" were lost", mPath.CStr());
            mChanges.clear();
        }
        // The install row and "lastkey" may have been among them: they are
        // stored again before the next read or change.
        mInstallPending = true;
        LoadUsers();
    }
}

bool TPrefsStore::EnsureInstall() {
    if (!mInstallPending)
        return true;
    if (sqlite3_get_autocommit(mDb) && !Begin())
        return false;
    if (!StoreInstall(false)) {
        AfterFailure();
        return false;
    }
    mInstallPending = false;
    return true;
}

bool TPrefsStore::KeepInMemory() {
    if (!mPersistent || !IsStorageFailure())
        return false;
    LogPrintf("TPrefsDB: ERROR: cannot save to \"%s\" (%s); what it holds stays as it is, and "
              "changes are kept for this run only: they will not be kept unless saving works "
              "again before the game ends",
              mPath.CStr(), sqlite3_errstr(mLastError));
    // The file goes back to its last commit, and a copy of that takes the
    // changes made since.
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    std::vector<Change> changes;
    changes.swap(mChanges);
    // Held commits are among them.
    mHeld = false;
    // Without a copy, the run goes on on its own changes alone, which must
    // never be written over the file.
    const bool copied = CopyIntoMemory();
    if (!copied && !OpenInMemory("the preferences file cannot be read either"))
        return false;
    mWriteBack = copied;
    // Whatever happens now, the run has changes the file does not hold.
    mChangesAtOpen = -1;
    mInstallPending = true;
    if (!Begin() || !EnsureInstall())
        return false;
    bool applied = true;
    for (const Change& change : changes)
        applied = Apply(change) && applied;
    return applied;
}

bool TPrefsStore::WriteBack() {
    sqlite3* file = nullptr;
    bool written =
        sqlite3_open_v2(mPath.CStr(), &file, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(file, SyncPragma(mSyncOnCommit), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (written) {
        // One transaction on the file: it takes the whole copy or stays as
        // it is.
        sqlite3_backup* backup = sqlite3_backup_init(file, "main", mDb, "main");
        written = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        written = sqlite3_backup_finish(backup) == SQLITE_OK && written;
    }
    if (!written) {
        sqlite3_close_v2(file);
        return false;
    }
    Close();
    mDb = file;
    WaitForLocks(LockWait::kUsual);
    sqlite3_extended_result_codes(mDb, 0);
    mPersistent = true;
    mWriteBack = false;
    mChangesAtOpen = sqlite3_total_changes(mDb);
    LogPrintf("TPrefsDB: \"%s\" can be written again; the changes of this run are saved in it",
              mPath.CStr());
    return LoadUsers();
}

bool TPrefsStore::CommitOpen() {
    if (!EnsureInstall())
        return false;
    if (sqlite3_get_autocommit(mDb) == 0 && !Exec("COMMIT")) {
        AfterFailure();
        return false;
    }
    return true;
}

TPrefsStore::CommitResult TPrefsStore::CommitOrHold(bool wait) {
    // The caller's changes join the held commits: they go to the file
    // together.
    if (mHeld && !Exec((std::string("RELEASE ") + kCallerSavepoint).c_str()))
        return CommitResult::kFailed;
    // Another program's write lock may keep out the install row alone (the
    // changes it keeps out are kept): the row is stored with the first
    // commit the file takes.
    mQuietLocks = true;
    const bool installed = EnsureInstall();
    mQuietLocks = false;
    if (!installed &&
        !(mLastError == SQLITE_BUSY && sqlite3_txn_state(mDb, "main") != SQLITE_TXN_WRITE))
        return CommitResult::kFailed;
    if (sqlite3_get_autocommit(mDb) == 0) {
        WaitForLocks(wait ? LockWait::kLast : LockWait::kNone);
        const int rc = sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr);
        NoteLockedOut(rc == SQLITE_BUSY);
        if (rc == SQLITE_BUSY && sqlite3_get_autocommit(mDb) == 0) {
            // Still open, with every change: held, and tried again later.
            if (!mHeld)
                LogPrintf("TPrefsDB: another program holds \"%s\"; the saves wait to be written "
                          "until it lets go",
                          mPath.CStr());
            mHeld = true;
            mHeldChanges = mChanges.size();
            return Exec((std::string("SAVEPOINT ") + kCallerSavepoint).c_str())
                       ? CommitResult::kHeld
                       : CommitResult::kFailed;
        }
        if (rc != SQLITE_OK) {
            mLastError = rc;
            LogPrintf("TPrefsDB: \"COMMIT\" failed in \"%s\": %s", mPath.CStr(),
                      sqlite3_errmsg(mDb));
            // Held commits that the failure did not end stay held.
            mHeld = mHeld && sqlite3_get_autocommit(mDb) == 0 &&
                    Exec((std::string("SAVEPOINT ") + kCallerSavepoint).c_str());
            AfterFailure();
            return CommitResult::kFailed;
        }
    }
    if (mHeld)
        LogPrintf("TPrefsDB: \"%s\" is free again; the %zu changes that waited are in it",
                  mPath.CStr(), mChanges.size());
    mHeld = false;
    mHeldChanges = 0;
    // A safety level asked for while a commit was held.
    if (mSyncPending && Exec(SyncPragma(mSyncOnCommit)))
        mSyncPending = false;
    return CommitResult::kWritten;
}

bool TPrefsStore::Commit() {
    if (!mDb)
        return false;
    mLastError = SQLITE_OK;
    if (HasKept()) {
        // The open transaction's kept changes join the committed ones.
        mKept.Append(mKeptOpen);
        // Tried at once without waiting; the caller tries again later
        // (WriteHeld). Kept, the commit counts as made, as a held one does.
        if (!MakeKeptChanges(false))
            return HasKept();
    }
    return CommitNow(false);
}

bool TPrefsStore::CommitNow(bool wait) {
    bool committed = false;
    if (mHoldLocked && mPersistent) {
        const CommitResult result = CommitOrHold(wait);
        if (result == CommitResult::kHeld)
            return true;
        committed = result == CommitResult::kWritten;
    } else {
        committed = CommitOpen();
    }
    if (!committed && !(KeepInMemory() && CommitOpen()))
        return false;
    mChanges.clear();
    if (mWriteBack)
        WriteBack();
    return Begin();
}

bool TPrefsStore::WriteHeld(bool wait) {
    if (!mDb || (!mHeld && !HasKept()))
        return true;
    mLastError = SQLITE_OK;
    if (HasKept()) {
        if (!mKeptOpen.IsEmpty() || !MakeKeptChanges(wait))
            return false;
        return CommitNow(wait) && GetHeldChanges() == 0;
    }
    if (mChanges.size() != mHeldChanges)
        return false;
    if (CommitOrHold(wait) != CommitResult::kWritten)
        return false;
    mChanges.clear();
    return Begin();
}

void TPrefsStore::SetLockWait(int milliseconds) {
    mLockWaitMs = milliseconds;
    // A new run of statements waits its usual time once.
    mLockedOut = false;
    WaitForLocks(LockWait::kUsual);
}

void TPrefsStore::WaitForLocks(LockWait wait) {
    if (!mDb)
        return;
    int milliseconds = 0;
    switch (wait) {
    case LockWait::kNone:
        break;
    case LockWait::kUsual:
        milliseconds = mLockedOut ? 0 : mLockWaitMs;
        break;
    case LockWait::kLast:
        milliseconds = kBusyTimeoutMs;
        break;
    case LockWait::kOpening:
        milliseconds = kOpenReadWaitMs;
        break;
    }
    sqlite3_busy_timeout(mDb, milliseconds);
}

void TPrefsStore::NoteLockedOut(bool lockedOut) {
    if (lockedOut == mLockedOut)
        return;
    mLockedOut = lockedOut;
    if (!lockedOut)
        mReadsFromHeld = false;
    WaitForLocks(LockWait::kUsual);
}

void TPrefsStore::DropHeldValues(std::optional<int64_t> user) {
    for (auto it = mHeldValues.begin(); it != mHeldValues.end();) {
        if (user && it->first.first != *user) {
            ++it;
            continue;
        }
        mHeldValuesBytes -= static_cast<int64_t>(it->first.second.size()) +
                            static_cast<int64_t>(it->second ? it->second->Length() : 0);
        it = mHeldValues.erase(it);
    }
}

bool TPrefsStore::FindHeldValue(int64_t user, const TString& key,
                                std::optional<TString>& text) const {
    const auto held = mHeldValues.find({user, KeyBytes(key)});
    if (held == mHeldValues.end())
        return false;
    text = held->second;
    return true;
}

void TPrefsStore::HoldValue(int64_t user, const TString& key, std::optional<TString> text) {
    if (!mHoldLocked)
        return;
    const auto at = mHeldValues.find({user, KeyBytes(key)});
    if (at != mHeldValues.end()) {
        mHeldValuesBytes -= static_cast<int64_t>(key.Length()) +
                            static_cast<int64_t>(at->second ? at->second->Length() : 0);
        mHeldValues.erase(at);
    }
    const int64_t bytes =
        static_cast<int64_t>(key.Length()) + static_cast<int64_t>(text ? text->Length() : 0);
    // Past the bound, a value read under a lock answers its default.
    if (mHeldValuesBytes + bytes > kHeldValueBytes)
        return;
    mHeldValuesBytes += bytes;
    mHeldValues.emplace(std::make_pair(user, KeyBytes(key)), std::move(text));
}

bool TPrefsStore::WasLockedOut() const {
    return mLastError == SQLITE_BUSY;
}

bool TPrefsStore::Keep(const Change& change) {
    if (!HasKept()) {
        LogPrintf("TPrefsDB: another program holds \"%s\" for writing; the saves are kept and "
                  "written once it lets go",
                  mPath.CStr());
        mFileUsers = mUsers;
        mFileValueBytes = mValueBytes;
        mKeptValues.clear();
        mNextKeptUser = kFirstKeptUser;
    }
    if (!ShowKept(change))
        return false;
    mKeptOpen.Add(change);
    return true;
}

bool TPrefsStore::ShowKept(const Change& change) {
    const int index = change.userIndex;
    if (change.kind == ChangeKind::kRemoveUser) {
        if (index < 0 || index >= GetUserCount())
            return false;
        const int64_t user = mUsers[static_cast<size_t>(index)];
        int64_t bytes = 0;
        // Its values in the file, those kept changes replaced or removed
        // aside, and those kept changes stored.
        if (user > 0) {
            Statement values(mDb, "SELECT key, length(CAST(key AS BLOB)) + length(value) FROM "
                                  "uservalues WHERE user=?1");
            values.Bind(1, user);
            int rc = SQLITE_ROW;
            while ((rc = values.Step()) == SQLITE_ROW)
                if (!mKeptValues.count({user, KeyBytes(values.Text(0))}))
                    bytes += values.Int(1);
            // Not read now: counted again once the file can be read.
            if (rc != SQLITE_DONE)
                mBytesUnsure = true;
        }
        auto it = mKeptValues.lower_bound({user, std::string()});
        while (it != mKeptValues.end() && it->first.first == user) {
            if (it->second)
                bytes += StoredBytes(TString(it->first.second), *it->second);
            it = mKeptValues.erase(it);
        }
        mUsers.erase(mUsers.begin() + index);
        mValueBytes -= bytes;
        return true;
    }
    int64_t user = 0;
    if (index != -1) {
        if (index < 0 || index >= kMaxUsers) {
            LogPrintf("TPrefsDB: no player %d", index);
            return false;
        }
        if (index >= GetUserCount()) {
            // A value removed from a player that is none is gone already.
            if (change.kind == ChangeKind::kRemoveValue)
                return true;
            while (GetUserCount() <= index)
                mUsers.push_back(mNextKeptUser--);
        }
        user = mUsers[static_cast<size_t>(index)];
    }
    const int64_t before = ShownValueBytes(user, change.key);
    std::optional<TString>& value = mKeptValues[{user, KeyBytes(change.key)}];
    if (change.kind == ChangeKind::kRemoveValue) {
        value.reset();
        mValueBytes -= before;
    } else {
        value = change.text;
        mValueBytes += StoredBytes(change.key, change.text) - before;
    }
    return true;
}

void TPrefsStore::ShowAllKept() {
    mFileUsers = mUsers;
    mFileValueBytes = mValueBytes;
    mKeptValues.clear();
    mNextKeptUser = kFirstKeptUser;
    for (const TPrefsChangeList* list : {&mKept, &mKeptOpen})
        for (const Change& change : list->Changes())
            ShowKept(change);
}

bool TPrefsStore::MakeKeptChanges(bool wait) {
    // The file's write lock first, in a transaction of its own (the open
    // one holds no change): while another program holds the file, a try
    // costs no more than asking for it, and the kept changes stay as they
    // are shown.
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    WaitForLocks(wait ? LockWait::kLast : LockWait::kNone);
    const int locked = sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (locked != SQLITE_OK) {
        mLastError = sqlite3_errcode(mDb);
        NoteLockedOut(mLastError == SQLITE_BUSY);
        WaitForLocks(LockWait::kUsual);
        Begin();
        return false;
    }
    // Made on the file as it stands, without them: should they fail yet,
    // they are kept as they were.
    TPrefsChangeList committed = std::exchange(mKept, TPrefsChangeList());
    TPrefsChangeList open = std::exchange(mKeptOpen, TPrefsChangeList());
    std::vector<Change> kept = committed.Changes();
    kept.insert(kept.end(), open.Changes().begin(), open.Changes().end());
    mKeptValues.clear();
    mUsers = mFileUsers;
    mValueBytes = mFileValueBytes;
    mQuietLocks = true;
    bool made = true;
    for (size_t i = 0; made && i < kept.size(); ++i) {
        mLastError = SQLITE_OK;
        made = Apply(kept[i]);
    }
    mQuietLocks = false;
    WaitForLocks(LockWait::kUsual);
    if (made) {
        // Counted on the file as it stands.
        mBytesUnsure = false;
        mChanges.insert(mChanges.end(), kept.begin(), kept.end());
        LogPrintf("TPrefsDB: \"%s\" can be written again; the %zu changes kept out of it are "
                  "made on it",
                  mPath.CStr(), kept.size());
        return true;
    }
    if (mLastError == SQLITE_BUSY) {
        // The open transaction goes back to the file's last commit (it held
        // no change before), letting go of its read too, so that the other
        // program can finish.
        if (!sqlite3_get_autocommit(mDb))
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        mKept = std::move(committed);
        mKeptOpen = std::move(open);
        mUsers = mFileUsers;
        mValueBytes = mFileValueBytes;
        ShowAllKept();
        Begin();
        return false;
    }
    // Failed for another reason: they are the open transaction's changes
    // now, and a file that stopped taking changes keeps them in memory.
    LogPrintf("TPrefsDB: the changes kept out of \"%s\" could not be made on it: %s", mPath.CStr(),
              sqlite3_errstr(mLastError));
    mChanges.insert(mChanges.end(), kept.begin(), kept.end());
    if (KeepInMemory())
        return true;
    LogPrintf("TPrefsDB: changes since the last commit of \"%s\" were lost", mPath.CStr());
    mChanges.clear();
    if (!sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    mInstallPending = true;
    LoadUsers();
    Begin();
    return false;
}

int64_t TPrefsStore::ShownValueBytes(int64_t user, const TString& key) {
    const auto kept = mKeptValues.find({user, KeyBytes(key)});
    if (kept == mKeptValues.end())
        return user >= 0 ? ValueBytes(user, key) : 0;
    return kept->second ? StoredBytes(key, *kept->second) : 0;
}

int64_t TPrefsStore::StoredBytes(const TString& key, const TString& text) const {
    return static_cast<int64_t>(key.Length()) +
           static_cast<int64_t>(
               EncryptToBytes(mCipher, text.CStr(), static_cast<int>(text.Length()), false).size());
}

bool TPrefsStore::SetSyncOnCommit(bool sync) {
    mSyncOnCommit = sync;
    if (!mDb || !mPersistent || mWriteBack)
        return false;
    // Set once the kept changes are written.
    if (HasKept()) {
        mSyncPending = true;
        return true;
    }
    // The safety level cannot change inside a transaction.
    if (sqlite3_get_autocommit(mDb) == 0) {
        if (mHoldLocked) {
            // Set once the held commit is written.
            const CommitResult result = CommitOrHold(false);
            if (result == CommitResult::kHeld) {
                mSyncPending = true;
                return true;
            }
            if (result == CommitResult::kFailed)
                return false;
        } else if (!CommitOpen()) {
            return false;
        }
        mChanges.clear();
    }
    const bool set = Exec(SyncPragma(sync));
    return Begin() && set;
}

bool TPrefsStore::Rollback() {
    if (!mDb)
        return false;
    // Kept changes the caller committed stay; the open transaction holds
    // none of them.
    if (HasKept()) {
        mKeptOpen.Clear();
        mUsers = mFileUsers;
        mValueBytes = mFileValueBytes;
        ShowAllKept();
        return true;
    }
    // Held commits stay: only the caller's changes since go.
    if (mHeld && sqlite3_get_autocommit(mDb) == 0 &&
        Exec((std::string("ROLLBACK TO ") + kCallerSavepoint).c_str())) {
        mChanges.erase(mChanges.begin() + static_cast<std::ptrdiff_t>(mHeldChanges),
                       mChanges.end());
        DropHeldValues(std::nullopt);
        mInstallPending = true;
        LoadUsers();
        return true;
    }
    if (mHeld)
        LogPrintf("TPrefsDB: ERROR: %zu committed changes that waited for \"%s\" were lost",
                  mHeldChanges, mPath.CStr());
    mHeld = false;
    // Players added and the install row stored since the last commit go
    // with it: the list is read again, the install row stored again before
    // the next use. A transaction that wrote nothing loses nothing (and
    // the next read does not write).
    const bool wrote = sqlite3_txn_state(mDb, "main") == SQLITE_TXN_WRITE;
    if (sqlite3_get_autocommit(mDb) == 0)
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    mChanges.clear();
    DropHeldValues(std::nullopt);
    mInstallPending = mInstallPending || wrote;
    LoadUsers();
    return Begin();
}

int64_t TPrefsStore::TableFor(int userIndex, bool addPlayers) {
    // A read never writes: it finds nothing of an install row a failure
    // dropped, as it would of the row stored again. Kept changes store it
    // again, if need be, when they are made on the file.
    if (addPlayers && !HasKept() && !EnsureInstall())
        return kNoTable;
    if (userIndex == -1)
        return 0;
    if (userIndex < 0 || userIndex >= kMaxUsers) {
        LogPrintf("TPrefsDB: no player %d", userIndex);
        return kNoTable;
    }
    // A read of a player that does not exist answers its default: were the
    // player made here, the next write would commit a nameless one.
    if (!addPlayers && userIndex >= GetUserCount())
        return kNoTable;
    while (static_cast<int>(mUsers.size()) <= userIndex) {
        Statement add(mDb, "INSERT INTO users(install) VALUES(?1)");
        add.Bind(1, mInstallId);
        if (add.Step() != SQLITE_DONE) {
            LogError("adding a player");
            AfterFailure();
            return kNoTable;
        }
        mUsers.push_back(sqlite3_last_insert_rowid(mDb));
    }
    return mUsers[static_cast<size_t>(userIndex)];
}

bool TPrefsStore::FindValue(int64_t user, const TString& key, std::vector<uint8_t>& bytes) {
    if (!mKeptValues.empty()) {
        const auto kept = mKeptValues.find({user, KeyBytes(key)});
        if (kept != mKeptValues.end()) {
            if (!kept->second)
                return false;
            const TString& text = *kept->second;
            bytes = EncryptToBytes(mCipher, text.CStr(), static_cast<int>(text.Length()), false);
            return true;
        }
    }
    // A player only kept changes made has no value in the file.
    if (user < 0)
        return false;
    const char* sql = user == 0 ? "SELECT value FROM globals WHERE install=?1 AND key=?2"
                                : "SELECT value FROM uservalues WHERE user=?1 AND key=?2";
    Statement find(mDb, sql);
    find.Bind(1, user == 0 ? mInstallId : user).Bind(2, key);
    int rc = find.Step();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        NoteLockedOut(false);
        if (rc == SQLITE_ROW)
            bytes = find.Blob(0);
        HoldValue(user, key,
                  rc == SQLITE_ROW
                      ? std::optional<TString>(TextOf(DecryptToBytes(
                            mCipher, bytes.data(), static_cast<int>(bytes.size()), false)))
                      : std::nullopt);
        return rc == SQLITE_ROW;
    }
    std::optional<TString> held;
    if (rc == SQLITE_BUSY && mHoldLocked) {
        // Another program's lock keeps the read out: the game goes on with
        // what it read or wrote last, without waiting.
        NoteLockedOut(true);
        if (!mReadsFromHeld)
            LogPrintf("TPrefsDB: another program holds \"%s\" so that it cannot be read now; "
                      "the game goes on with the values it read or saved (\"%s\" and any it "
                      "holds none of read as their defaults) until it can",
                      mPath.CStr(), key.CStr());
        mReadsFromHeld = true;
        if (!FindHeldValue(user, key, held) || !held)
            return false;
        bytes = EncryptToBytes(mCipher, held->CStr(), static_cast<int>(held->Length()), false);
        return true;
    }
    LogError("reading a value");
    return false;
}

TString TPrefsStore::GetValue(const TString& key, const TString& defaultText, int userIndex) {
    if (!mDb)
        return defaultText;
    int64_t user = TableFor(userIndex, false);
    std::vector<uint8_t> bytes;
    if (user == kNoTable || !FindValue(user, key, bytes))
        return defaultText;
    return TextOf(DecryptToBytes(mCipher, bytes.data(), static_cast<int>(bytes.size()), false));
}

bool TPrefsStore::GetStoredBytes(const TString& key, int userIndex, std::vector<uint8_t>& bytes) {
    if (!mDb)
        return false;
    int64_t user = TableFor(userIndex, false);
    return user != kNoTable && FindValue(user, key, bytes);
}

bool TPrefsStore::StoreValue(const TString& key, const TString& text, int userIndex) {
    int64_t user = TableFor(userIndex, true);
    if (user == kNoTable)
        return false;
    std::vector<uint8_t> bytes = EncryptToBytes(mCipher, text.CStr(), text.Length(), false);
    const int64_t before = ValueBytes(user, key);
    const char* sql = user == 0 ? "INSERT INTO globals(install, key, value) VALUES(?1, ?2, ?3) "
                                  "ON CONFLICT(install, key) DO UPDATE SET value=excluded.value"
                                : "INSERT INTO uservalues(user, key, value) VALUES(?1, ?2, ?3) "
                                  "ON CONFLICT(user, key) DO UPDATE SET value=excluded.value";
    Statement store(mDb, sql);
    store.Bind(1, user == 0 ? mInstallId : user)
        .Bind(2, key)
        .BindBlob(3, bytes.data(), static_cast<int>(bytes.size()));
    if (store.Step() != SQLITE_DONE) {
        LogError("storing a value");
        AfterFailure();
        return false;
    }
    mValueBytes += key.Length() + static_cast<int64_t>(bytes.size()) - before;
    HoldValue(user, key, text);
    return true;
}

bool TPrefsStore::EraseValue(const TString& key, int userIndex) {
    const int64_t user = TableFor(userIndex, false);
    if (user == kNoTable)
        return true;
    const char* sql = user == 0 ? "DELETE FROM globals WHERE install=?1 AND key=?2"
                                : "DELETE FROM uservalues WHERE user=?1 AND key=?2";
    const int64_t before = ValueBytes(user, key);
    Statement erase(mDb, sql);
    erase.Bind(1, user == 0 ? mInstallId : user).Bind(2, key);
    if (erase.Step() != SQLITE_DONE) {
        LogError("removing a value");
        AfterFailure();
        return false;
    }
    mValueBytes -= before;
    HoldValue(user, key, std::nullopt);
    return true;
}

bool TPrefsStore::RemoveUser(int index) {
    if (!EnsureInstall() || index < 0 || index >= GetUserCount())
        return false;
    int64_t user = mUsers[static_cast<size_t>(index)];
    Statement size(
        mDb, "SELECT coalesce(sum(length(CAST(key AS BLOB)) + length(value)), 0) FROM uservalues "
             "WHERE user=?1");
    size.Bind(1, user);
    const int64_t before = size.Step() == SQLITE_ROW ? size.Int(0) : 0;
    Statement values(mDb, "DELETE FROM uservalues WHERE user=?1");
    values.Bind(1, user);
    Statement row(mDb, "DELETE FROM users WHERE id=?1");
    row.Bind(1, user);
    if (values.Step() != SQLITE_DONE || row.Step() != SQLITE_DONE) {
        LogError("removing a player");
        AfterFailure();
        return false;
    }
    mUsers.erase(mUsers.begin() + index);
    mValueBytes -= before;
    DropHeldValues(user);
    return true;
}

bool TPrefsStore::Apply(const Change& change) {
    switch (change.kind) {
    case ChangeKind::kRemoveUser:
        return RemoveUser(change.userIndex);
    case ChangeKind::kRemoveValue:
        return EraseValue(change.key, change.userIndex);
    case ChangeKind::kStore:
        break;
    }
    return StoreValue(change.key, change.text, change.userIndex);
}

bool TPrefsStore::MakeChange(const Change& change) {
    mLastError = SQLITE_OK;
    // After a change another program's write lock kept out, every change
    // is kept, in order.
    if (HasKept())
        return Keep(change);
    // A caller that must not wait on another program does not wait for
    // its write lock either: until the open transaction has written, a
    // change needs that lock.
    const bool unwaited = mHoldLocked && mPersistent && !mWriteBack &&
                          sqlite3_txn_state(mDb, "main") != SQLITE_TXN_WRITE;
    if (unwaited) {
        WaitForLocks(LockWait::kNone);
        mQuietLocks = true;
    }
    bool made = Apply(change);
    if (unwaited) {
        mQuietLocks = false;
        WaitForLocks(LockWait::kUsual);
        if (!made && mLastError == SQLITE_BUSY) {
            // Nothing of it was made: the transaction still holds no change.
            if (sqlite3_txn_state(mDb, "main") != SQLITE_TXN_WRITE)
                return Keep(change);
            LogPrintf("TPrefsDB: a change could not be made in \"%s\": %s", mPath.CStr(),
                      sqlite3_errmsg(mDb));
        }
    }
    if (made || (mPersistent && IsStorageFailure())) {
        // Kept until the file has it, to be made again should it fail.
        if (mPersistent)
            mChanges.push_back(change);
        if (!made)
            made = KeepInMemory();
    }
    return made;
}

bool TPrefsStore::SetValue(const TString& key, const TString& text, int userIndex, bool commit) {
    if (!mDb || !MakeChange({key, text, userIndex, ChangeKind::kStore}))
        return false;
    if (commit && mAutoCommit)
        return Commit();
    return true;
}

bool TPrefsStore::HasValue(const TString& key, int userIndex) {
    std::vector<uint8_t> bytes;
    return GetStoredBytes(key, userIndex, bytes);
}

bool TPrefsStore::RemoveValue(const TString& key, int userIndex, bool commit) {
    if (!mDb || !MakeChange({key, TString(), userIndex, ChangeKind::kRemoveValue}))
        return false;
    if (commit && mAutoCommit)
        return Commit();
    return true;
}

std::vector<TString> TPrefsStore::GetKeys(int userIndex) {
    std::vector<TString> keys;
    const int64_t user = mDb ? TableFor(userIndex, false) : kNoTable;
    if (user == kNoTable)
        return keys;
    if (user >= 0) {
        const char* sql = user == 0 ? "SELECT key FROM globals WHERE install=?1 ORDER BY key"
                                    : "SELECT key FROM uservalues WHERE user=?1 ORDER BY key";
        Statement list(mDb, sql);
        list.Bind(1, user == 0 ? mInstallId : user);
        int rc = SQLITE_ROW;
        while ((rc = list.Step()) == SQLITE_ROW)
            keys.push_back(list.Text(0));
        if (rc != SQLITE_DONE)
            LogError("listing the keys");
    }
    if (mKeptValues.empty())
        return keys;
    // With the kept changes, in the same byte order.
    std::set<std::string> shown;
    for (const TString& key : keys)
        shown.insert(KeyBytes(key));
    for (auto it = mKeptValues.lower_bound({user, std::string()});
         it != mKeptValues.end() && it->first.first == user; ++it) {
        if (it->second)
            shown.insert(it->first.second);
        else
            shown.erase(it->first.second);
    }
    keys.clear();
    for (const std::string& key : shown)
        keys.push_back(TString(key));
    return keys;
}

int TPrefsStore::GetInt(const TString& key, int defaultInt, int userIndex) {
    return GetValue(key, TString::Format("%d", defaultInt), userIndex).ToInt();
}

bool TPrefsStore::SetInt(const TString& key, int value, int userIndex, bool commit) {
    return SetValue(key, TString::Format("%d", value), userIndex, commit);
}

int TPrefsStore::DeleteUser(int index) {
    if (!mDb || index < 0 || index >= GetUserCount())
        return GetUserCount();
    if (MakeChange({TString(), TString(), index, ChangeKind::kRemoveUser}) && mAutoCommit)
        Commit();
    return GetUserCount();
}
