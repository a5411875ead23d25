#pragma once

#include <sqlite3.h>

#include <string>

namespace support {

// What SQLite's own check says of a database file: "ok" for a sound one.
// The file is opened for writing as the game opens it: a writer killed
// inside a commit leaves a hot journal, which only a connection that may
// write rolls back (a read-only one cannot read the file at all).
inline std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

} // namespace support
