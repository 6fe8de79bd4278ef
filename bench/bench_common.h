// What the benchmarks share: stopping at once, with the reason, when the engine or SQLite
// fails (a benchmark that carried on would time the wrong work).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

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

} // namespace zep::bench
