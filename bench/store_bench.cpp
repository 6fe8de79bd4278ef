// The store engine against SQLite on the same rows: 100,000 records of a 20-field table
// appended, read back field by field, and one field replaced in every record. Two kinds of
// pairs:
//   <work>/engine against <work>/sqlite: a table held exclusively (as maintenance and imports
//     hold it), flushed once, against SQLite in one transaction;
//   <work>/shared against <work>/sqlite_shared: a table opened shared, as every workstation
//     opens it (each write at once in the file, under its lock), against SQLite in WAL mode
//     with one statement per transaction.
// Both SQLite kinds run with synchronous=NORMAL (see bench_common.h).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_common.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

namespace
{

using namespace zep::store;
using zep::bench::check;
using zep::bench::checkSql;
using zep::bench::openSqlite;
namespace fs = std::filesystem;

// The readers compare their record count with this number and abort on a difference, so a short
// read cannot pass for a fast one.
constexpr int kRows = 100000;
// Must equal both the number of entries in fields() and the number of values rows() puts in a row:
// nine leading fields, eight amounts, two dates and a time. The loops index both lists up to this
// bound without a further check.
constexpr int kFields = 20;

struct Row {
    // Position f holds the value of field f of fields(); the fills pair them by index alone.
    std::vector<Value> values;
};

// The widths add up to 238: 118 for the first nine fields, 8 x 12 = 96 for the amounts and 24 for
// the dates and the time. With the one-byte deletion mark of a DBF record that makes the 239 bytes
// readLargeEngine counts on, so a changed width changes the size of its table.
const std::vector<FieldDesc>& fields()
{
    static const std::vector<FieldDesc> f = {
        {"KOD", 'N', 0, 6, 0, 0},       {"NAZWISKO", 'C', 0, 25, 0, 0},
        {"IMIE", 'C', 0, 15, 0, 0},     {"DZIAL", 'C', 0, 4, 0, 0},
        {"PESEL", 'C', 0, 11, 0, 0},    {"MIASTO", 'C', 0, 20, 0, 0},
        {"ULICA", 'C', 0, 30, 0, 0},    {"USER_REJ", 'C', 0, 4, 0, 0},
        {"STATUS", 'C', 0, 3, 0, 0},    {"KWOTA1", 'N', 0, 12, 2, 0},
        {"KWOTA2", 'N', 0, 12, 2, 0},   {"KWOTA3", 'N', 0, 12, 2, 0},
        {"KWOTA4", 'N', 0, 12, 2, 0},   {"KWOTA5", 'N', 0, 12, 2, 0},
        {"KWOTA6", 'N', 0, 12, 2, 0},   {"KWOTA7", 'N', 0, 12, 2, 0},
        {"KWOTA8", 'N', 0, 12, 2, 0},   {"DATA_ZAT", 'D', 0, 8, 0, 0},
        {"DATA_ZWOL", 'D', 0, 8, 0, 0}, {"TIME_REJ", 'T', 0, 8, 0, 0},
    };
    return f;
}

// Built on the first call and shared by both kinds of fills, so the engine and SQLite get
// identical data. The append benchmarks call it once before their timed loop; otherwise the first
// iteration would also pay for building the rows.
const std::vector<Row>& rows()
{
    static const std::vector<Row> r = [] {
        std::vector<Row> out(kRows);
        const char* names[] = {"Łukasiewicz", "Żółkiewski", "Nowak", "Wiśniewska", "Kowalczyk"};
        // Each value follows from i, so runs are repeatable. For i = 7: number 8, "Nowak 7" (7 % 5
        // = 2), "Małgorzata", "7", 80010100007, "ul. Źródlana 7", amounts from 1000.07 in steps of
        // 0.25, date 2007-08-08 and seven seconds past midnight.
        for (int i = 0; i < kRows; ++i) {
            std::vector<Value>& v = out[i].values;
            v.emplace_back(double(i + 1));
            v.emplace_back(std::string(names[i % 5]) + " " + std::to_string(i));
            v.emplace_back(std::string(i % 2 ? "Małgorzata" : "Józef"));
            v.emplace_back(std::to_string(i % 100));
            // The sum is beyond 32 bits, hence the long long. The last row gives 80010199999,
            // still 11 digits and so within the field's width.
            v.emplace_back(std::to_string(80010100000LL + i));
            v.emplace_back(std::string("Świętochłowice"));
            v.emplace_back("ul. Źródlana " + std::to_string(i % 300));
            v.emplace_back(std::string("ADM"));
            v.emplace_back(std::string("AKT"));
            for (int k = 0; k < 8; ++k)
                v.emplace_back(1000.0 + i * 0.01 + k * 0.25);
            // The day runs from 1 to 28, so it exists in every month the middle term can give.
            v.emplace_back(Date{2000 + i % 20, 1 + i % 12, 1 + i % 28});
            v.emplace_back(Date{});
            // One second further per row. Rows from 86,400 on start again at midnight, which keeps
            // the milliseconds below one day.
            v.emplace_back(DateTime{{2017, 3, 14}, (i % 86400) * 1000});
        }
        return out;
    }();
    return r;
}

// The process id in the name keeps runs going on at the same time out of each other's files. The
// folder is made on the first call and removed at the end of main().
fs::path workDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zep_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// ---------------------------------------------------------------- engine

std::string enginePath(const char* name)
{
    return (workDir() / name).string();
}

// Each row as one APPEND BLANK and one REPLACE of all its fields (one locked write); the rows
// `copies` times over, flushed after each.
void engineFill(const std::string& path, bool shared, int copies = 1)
{
    TableSpec desc;
    desc.fields = fields();
    // appendEngine fills the same path again in each iteration, so an existing table has to give
    // way to the new one.
    desc.overwrite = true;
    check(Table::create(path, desc));
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{!shared, false});
    check(t.status());
    Cursor c(*t);
    // Sized once and overwritten for each row, so the list itself is not allocated anew per
    // record.
    std::vector<std::pair<int, Value>> changes(kFields);
    for (int copy = 0; copy < copies; ++copy) {
        for (const Row& row : rows()) {
            check(c.appendBlank());
            for (int f = 0; f < kFields; ++f)
                changes[std::size_t(f)] = {f, row.values[std::size_t(f)]};
            check(c.replace(changes));
        }
        check(c.flush());
    }
}

// Opens the table and reads every field of every record; gives the number of records.
std::size_t readAll(const std::string& path, bool shared)
{
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{!shared, false});
    check(t.status());
    Cursor c(*t);
    std::size_t n = 0;
    // Both moves are checked: a failed skip stops the benchmark instead of looking like the end of
    // the table or repeating a record.
    for (check(c.goTop()); !c.eof(); check(c.skip())) {
        for (int f = 0; f < kFields; ++f) {
            Result<Value> v = c.get(f);
            check(v.status());
            // Keeps the compiler from dropping a read whose result is not used.
            benchmark::DoNotOptimize(v);
        }
        ++n;
    }
    return n;
}

void appendEngine(benchmark::State& state, bool shared)
{
    std::string path = enginePath(shared ? "APPEND_S.DBF" : "APPEND.DBF");
    // Builds the shared rows outside the timed loop.
    rows();
    for (auto _ : state)
        engineFill(path, shared);
    // Counts records, so the reported rate is records per second, not iterations.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void readEngine(benchmark::State& state, bool shared)
{
    std::string path = enginePath(shared ? "READ_S.DBF" : "READ.DBF");
    // The fill is exclusive in both variants and stands outside the timed loop; `shared` affects
    // the reading alone.
    engineFill(path, false);
    for (auto _ : state) {
        if (readAll(path, shared) != kRows)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void replaceEngine(benchmark::State& state, bool shared)
{
    std::string path = enginePath(shared ? "REPLACE_S.DBF" : "REPLACE.DBF");
    engineFill(path, false);
    // Makes each iteration write new numbers: record 0 gets 2001.00 in the first round and 2002.00
    // in the second, so no write puts back the value already there.
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Opening is inside the timed loop, as it is in replaceSqlite, which keeps the pair
        // comparable.
        Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{!shared, false});
        check(t.status());
        Cursor c(*t);
        int i = 0;
        // Field 9, counted from 0, is KWOTA1, the column replaceSqlite updates with the same
        // values.
        for (check(c.goTop()); !c.eof(); check(c.skip()))
            check(c.replace(9, 2000.0 + round + (i++) * 0.01));
        check(c.flush());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The process's resident memory in MiB, now (VmRSS) or at its peak since the last
// resetPeak() (VmHWM).
double residentMiB(const char* which)
{
    // This file exists on Linux. Where it cannot be opened the result is 0 for both readings, and
    // the reported rise is 0 too.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    const std::size_t n = std::strlen(which);
    // The colon right after the name keeps a longer name with the same beginning from matching.
    // For "VmRSS:   5120 kB" atof skips the blanks, stops at the unit and gives 5120, returned as
    // 5 MiB.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, which, n) == 0 && line[n] == ':')
            kib = std::atof(line + n + 1);
    std::fclose(f);
    return kib / 1024;
}

// On Linux, writing 5 to clear_refs sets the peak back to the present resident size. If the file
// cannot be opened nothing happens, and VmHWM still holds the earlier peak.
void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        // The text sits in the stream's buffer until here; closing is what hands it to the kernel.
        std::fclose(f);
    }
}

// A table of 128 MB held exclusively, every field of every record read: the page cache stays
// within its bound. read_peak_MiB is how far the process's resident memory rose above what it
// held before the read.
void readLargeEngine(benchmark::State& state)
{
    const std::string path = enginePath("READ_BIG.DBF");
    // The library may call this function several times while it looks for a suitable iteration
    // count. The static flag keeps the large table from being rebuilt on each of those calls.
    static bool built = false;
    if (!built) {
        engineFill(path, false, 6); // 6 x 100,000 records of 239 bytes
        // 6 x 100,000 x 239 is 143,400,000 bytes, above the bound of 134,217,728. The check fails
        // the run if the record or row count shrinks so far that the table no longer reaches the
        // size in the benchmark's name.
        if (fs::file_size(path) < (std::uintmax_t(128) << 20))
            std::abort();
        built = true;
    }
    std::size_t records = 0;
    double rise = 0;
    for (auto _ : state) {
        // The order matters: take the present size, reset the peak, read, then ask for the peak.
        // Without the reset, memory used while filling the table could count as used by the read.
        const double before = residentMiB("VmRSS");
        resetPeak();
        records = readAll(path, false);
        // Keeps the worst iteration, not the last one.
        rise = std::max(rise, residentMiB("VmHWM") - before);
    }
    state.counters["read_peak_MiB"] = rise;
    state.counters["table_MiB"] = double(fs::file_size(path)) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * std::int64_t(records));
}

// ---------------------------------------------------------------- SQLite

void sqlExec(sqlite3* db, const char* sql)
{
    checkSql(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

// With `shared` no BEGIN is issued, so SQLite commits each INSERT as a transaction of its own;
// otherwise one transaction spans all rows.
void sqlFill(const std::string& path, bool shared)
{
    // The side files go with the database: a -wal left from an earlier iteration would belong to a
    // database that is gone. Removing a file that does not exist is no error.
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    sqlite3* db = openSqlite(path);
    std::string create = "CREATE TABLE t (";
    std::string insert = "INSERT INTO t VALUES (";
    // Builds both statements in field order, "KOD REAL, NAZWISKO TEXT, ..." and one "?" per field,
    // so that parameter f + 1 belongs to column f.
    for (int f = 0; f < kFields; ++f) {
        const FieldDesc& d = fields()[f];
        create += (f ? ", " : "") + d.name + (d.type == 'N' ? " REAL" : " TEXT");
        insert += f ? ", ?" : "?";
    }
    sqlExec(db, (create + ")").c_str());
    if (!shared)
        sqlExec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    // Prepared after the table is created, since preparing looks the table up, and then reused for
    // all rows.
    checkSql(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr), db);
    char buf[32];
    for (const Row& row : rows()) {
        for (int f = 0; f < kFields; ++f) {
            const Value& v = row.values[f];
            switch (v.kind()) {
            case Value::Kind::Number:
                sqlite3_bind_double(st, f + 1, v.number());
                break;
            case Value::Kind::Text:
                sqlite3_bind_text(st, f + 1, v.text().c_str(), -1, SQLITE_TRANSIENT);
                break;
            case Value::Kind::Date:
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.date().year, v.date().month,
                              v.date().day);
                // SQLite has to take its own copy here: the second date of the same row overwrites
                // buf before the statement is stepped.
                sqlite3_bind_text(st, f + 1, buf, -1, SQLITE_TRANSIENT);
                break;
            case Value::Kind::DateTime:
                // The day number plus the fraction of the day, so noon (43,200,000 ms) adds 0.5.
                // The column is TEXT, and SQLite's affinity stores the number as text.
                sqlite3_bind_double(st, f + 1,
                                    double(v.dateTime().date.julianDay()) +
                                        v.dateTime().millis / 86400000.0);
                break;
            default:
                sqlite3_bind_null(st, f + 1);
            }
        }
        checkSql(sqlite3_step(st), db);
        // Needed before the statement can run again. A reset keeps the old bindings, which does no
        // harm because the loop binds every parameter for each row.
        sqlite3_reset(st);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(st);
    if (!shared)
        sqlExec(db, "COMMIT");
    sqlite3_close(db);
}

void appendSqlite(benchmark::State& state, bool shared)
{
    std::string path = (workDir() / (shared ? "append_s.sqlite" : "append.sqlite")).string();
    rows();
    for (auto _ : state)
        sqlFill(path, shared);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// `shared` picks the file name and nothing else here: the fill is one transaction either way and
// the SELECT needs no BEGIN.
void readSqlite(benchmark::State& state, bool shared)
{
    std::string path = (workDir() / (shared ? "read_s.sqlite" : "read.sqlite")).string();
    sqlFill(path, false);
    for (auto _ : state) {
        sqlite3* db = openSqlite(path);
        sqlite3_stmt* st = nullptr;
        checkSql(sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &st, nullptr), db);
        std::size_t n = 0;
        // An error ends this loop just as the end of the table does; the count compared after
        // closing tells them apart.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int f = 0; f < kFields; ++f) {
                if (fields()[f].type == 'N')
                    benchmark::DoNotOptimize(sqlite3_column_double(st, f));
                else {
                    // Null for an SQL NULL, which is read as an empty string. The pointer is valid
                    // just until the statement moves on, so the text is copied.
                    const unsigned char* text = sqlite3_column_text(st, f);
                    std::string str = text ? reinterpret_cast<const char*>(text) : "";
                    benchmark::DoNotOptimize(str);
                }
            }
            ++n;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (n != kRows)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void replaceSqlite(benchmark::State& state, bool shared)
{
    std::string path = (workDir() / (shared ? "replace_s.sqlite" : "replace.sqlite")).string();
    sqlFill(path, false);
    int round = 0;
    for (auto _ : state) {
        ++round;
        sqlite3* db = openSqlite(path);
        if (!shared)
            sqlExec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        // No column is an INTEGER PRIMARY KEY, so the rows inserted into the new table got rowids
        // 1 to 100,000 in order; record i is rowid i + 1, found directly without an index.
        checkSql(
            sqlite3_prepare_v2(db, "UPDATE t SET KWOTA1 = ? WHERE rowid = ?", -1, &st, nullptr),
            db);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_double(st, 1, 2000.0 + round + i * 0.01);
            sqlite3_bind_int(st, 2, i + 1);
            checkSql(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (!shared)
            sqlExec(db, "COMMIT");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The last macro argument is `shared`. Name() replaces the function and capture label, so these
// names are what a benchmark filter matches. Within a group the engine stands next to its SQLite
// counterpart.
BENCHMARK_CAPTURE(appendEngine, exclusive, false)->Name("append/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendSqlite, exclusive, false)->Name("append/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendEngine, shared, true)->Name("append/shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendSqlite, shared, true)->Name("append/sqlite_shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readEngine, exclusive, false)->Name("read/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readSqlite, exclusive, false)->Name("read/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readEngine, shared, true)->Name("read/shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readSqlite, shared, true)->Name("read/sqlite_shared")->Unit(benchmark::kMillisecond);
// Measures the engine's memory use and has no SQLite counterpart.
BENCHMARK(readLargeEngine)->Name("read_128MB/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replaceEngine, exclusive, false)->Name("replace/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replaceSqlite, exclusive, false)->Name("replace/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replaceEngine, shared, true)->Name("replace/shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replaceSqlite, shared, true)->Name("replace/sqlite_shared")->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of using the library's main so that the work folder can be removed after the
// run. A run ended by std::abort leaves the folder behind.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not turn a
    // finished run into a failure.
    fs::remove_all(workDir(), ec);
    return 0;
}
