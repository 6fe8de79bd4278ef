// What the benchmarks share: stopping at once, with the reason, when the engine or SQLite
// fails (a benchmark that carried on would time the wrong work).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/store/status.h"

namespace zep::bench
{

inline void check(const store::Status& s)
{
    if (!s) {
        std::fprintf(stderr, "engine: %s\n", s.message().c_str());
        std::abort();
    }
}

inline void checkSql(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// SQLite set up as the engine is compared with it. Both modes run with the durability the
// engine gives: the write-ahead log synced at checkpoints (synchronous=NORMAL). Exclusive
// pairs wrap a run in one transaction (the engine flushes once at its end); shared pairs leave
// every statement its own transaction, so each write is at once seen by another process, as
// a shared table's is.
inline sqlite3* openSqlite(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        std::abort();
    checkSql(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db);
    checkSql(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
    return db;
}

} // namespace zep::bench
