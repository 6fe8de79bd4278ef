// The compound index against SQLite's B-tree indexes on the same rows: 100,000 records with a
// 20-character text key. Three works:
//   seek/*            100,000 keys looked up in random order (every one present), the record's
//                     KOD read back;
//   reindex/*         the key tag dropped and built again from the 100,000 records;
//   append_indexed/*  100,000 records appended to a new table whose two tags (the key, and
//                     department + number) are kept current by every change.
// Each in two pairs: <work>/engine on tables opened exclusively (write-back cache, no locks,
// index in exclusive use) against SQLite in one transaction per run; <work>/shared on tables
// opened shared (every change at once in the files, under its locks) against SQLite in WAL
// mode with one statement per transaction (bench_common.h).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shared/store/cdx_index.h"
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

constexpr int kRecords = 100000;
constexpr int kKeyWidth = 20;

// Field positions in the records below.
constexpr int kKlucz = 0;
constexpr int kKod = 2;

const std::vector<FieldDesc>& indexedFields()
{
    static const std::vector<FieldDesc> f = {
        {"KLUCZ", 'C', 0, kKeyWidth, 0, 0}, {"NAZWISKO", 'C', 0, 25, 0, 0},
        {"KOD", 'N', 0, 6, 0, 0},           {"DZIAL", 'C', 0, 4, 0, 0},
        {"KWOTA", 'N', 0, 12, 2, 0},        {"DATA_ZAT", 'D', 0, 8, 0, 0},
    };
    return f;
}

const IndexTagDef kKeyTag{"KLUCZ", "KLUCZ", "", false};
const IndexTagDef kDeptTag{"DZIAL", "DZIAL+STR(KOD,6)", "", false};

struct Record {
    std::string klucz;
    std::string nazwisko;
    int kod = 0;
    std::string dzial;
    double kwota = 0;
    Date dataZat;
};

const std::vector<Record>& records()
{
    static const std::vector<Record> r = [] {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        const char* names[] = {"Nowak", "Kowalski", "Wisniewska", "Kowalczyk", "Zielinski"};
        std::mt19937_64 rng(20240611);
        std::uniform_int_distribution<int> letter(0, 35);
        std::uniform_int_distribution<int> dept(0, 99);
        std::vector<Record> out(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            Record& rec = out[i];
            rec.klucz.resize(kKeyWidth);
            for (char& c : rec.klucz)
                c = alphabet[letter(rng)];
            rec.nazwisko = std::string(names[i % 5]) + " " + std::to_string(i);
            rec.kod = i + 1;
            char d[8];
            std::snprintf(d, sizeof d, "D%03d", dept(rng));
            rec.dzial = d;
            rec.kwota = 1000.0 + i * 0.01;
            rec.dataZat = Date{2000 + i % 20, 1 + i % 12, 1 + i % 28};
        }
        return out;
    }();
    return r;
}

// The keys looked up by the seek pair: every record's key once, in random order.
const std::vector<std::string>& lookups()
{
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        out.reserve(kRecords);
        for (const Record& r : records())
            out.push_back(r.klucz);
        std::mt19937_64 rng(77);
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }();
    return k;
}

// Removed when the program ends.
struct WorkDir {
    fs::path path;
    WorkDir()
    {
        path = fs::temp_directory_path() / ("zep_index_bench_" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~WorkDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string workFile(const char* name)
{
    static const WorkDir dir;
    return (dir.path / name).string();
}

// ---------------------------------------------------------------- engine

// A new table with a structural index holding `tags` (empty), opened exclusively with the
// index attached.
std::shared_ptr<Table> engineCreate(const std::string& path, const std::vector<IndexTagDef>& tags,
                                    bool shared = false)
{
    TableSpec desc;
    desc.fields = indexedFields();
    desc.flags = kFlagStructuralIndex;
    desc.overwrite = true;
    check(Table::create(path, desc));
    {
        Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{true, false});
        check(t.status());
        Result<std::unique_ptr<CdxIndex>> idx =
            CdxIndex::create(structuralIndexPath(path), (*t)->fields());
        check(idx.status());
        for (const IndexTagDef& def : tags)
            check((*idx)->addTag(def, 0, nullptr));
    }
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{!shared, false});
    check(t.status());
    check(attachStructuralIndex(**t));
    if (!(*t)->index())
        std::abort();
    return *t;
}

// Appends every record through a cursor, as the program's APPEND BLANK + REPLACE does.
void engineAppend(const std::shared_ptr<Table>& table)
{
    Cursor c(table);
    for (const Record& r : records()) {
        check(c.appendBlank());
        check(c.replace({{0, Value(r.klucz)},
                         {1, Value(r.nazwisko)},
                         {2, Value(r.kod)},
                         {3, Value(r.dzial)},
                         {4, Value(r.kwota)},
                         {5, Value(r.dataZat)}}));
    }
    check(c.flush());
    check(table->indexStatus());
}

// The benchmark library calls a benchmark several times while it settles the number of
// iterations; the files are filled on the first call and opened again on the later ones.
// (The tables themselves are not kept in a static: they must be closed before the
// lock book of the process goes away at exit.)
std::shared_ptr<Table> engineFilled(const char* name, const std::vector<IndexTagDef>& tags,
                                    bool shared)
{
    static std::vector<std::string> built;
    const std::string path = workFile(name);
    if (std::find(built.begin(), built.end(), path) == built.end()) {
        engineAppend(engineCreate(path, tags));
        built.push_back(path);
    }
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{!shared, false});
    check(t.status());
    check(attachStructuralIndex(**t));
    return *t;
}

void seekEngine(benchmark::State& state, bool shared)
{
    std::shared_ptr<Table> table = engineFilled("SEEK.DBF", {kKeyTag}, shared);
    Cursor c(table);
    check(c.setOrder(table->index()->tagNumber(kKeyTag.name)));
    const std::vector<std::string>& keys = lookups();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const std::string& key : keys) {
            Result<bool> found = c.seek(key);
            check(found.status());
            if (*found) {
                Result<Value> kod = c.get(kKod);
                check(kod.status());
                benchmark::DoNotOptimize(kod);
                ++hits;
            }
        }
        if (hits != keys.size())
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void reindexEngine(benchmark::State& state, bool shared)
{
    std::shared_ptr<Table> table = engineFilled("REINDEX.DBF", {kKeyTag}, shared);
    auto* index = dynamic_cast<CdxIndex*>(table->index());
    if (!index)
        std::abort();
    std::string buf;
    CdxIndex::RecordSource source = [&](std::uint32_t r) -> Result<RecordView> {
        Status s = table->readRecord(r, buf);
        if (!s)
            return s;
        return table->view(buf, r);
    };
    for (auto _ : state) {
        check(index->deleteTag(kKeyTag.name));
        check(index->addTag(kKeyTag, table->knownCount(), source));
        check(index->flush());
    }
    Cursor c(table);
    check(c.setOrder(index->tagNumber(kKeyTag.name)));
    Result<bool> found = c.seek(records()[kRecords / 2].klucz);
    if (!found || !*found || c.recno() != kRecords / 2 + 1)
        std::abort();
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void appendIndexedEngine(benchmark::State& state, bool shared)
{
    const std::string path = workFile(shared ? "APPENDIX_S.DBF" : "APPENDIX.DBF");
    records();
    for (auto _ : state) {
        std::shared_ptr<Table> t = engineCreate(path, {kKeyTag, kDeptTag}, shared);
        engineAppend(t);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---------------------------------------------------------------- SQLite

void sqlExec(sqlite3* db, const char* sql)
{
    checkSql(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

// A new database whose table has the indexes `indexes` (CREATE INDEX statements) before the
// rows go in, all of them in one transaction.
sqlite3* sqlFilled(const std::string& path, const std::vector<const char*>& indexes, bool shared = false)
{
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    sqlite3* db = openSqlite(path);
    sqlExec(db, "CREATE TABLE t (klucz TEXT, nazwisko TEXT, kod INTEGER, dzial TEXT, "
                "kwota REAL, data_zat TEXT)");
    for (const char* sql : indexes)
        sqlExec(db, sql);
    if (!shared)
        sqlExec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    checkSql(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr),
             db);
    char date[16];
    for (const Record& r : records()) {
        sqlite3_bind_text(st, 1, r.klucz.c_str(), int(r.klucz.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, r.nazwisko.c_str(), int(r.nazwisko.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 3, r.kod);
        sqlite3_bind_text(st, 4, r.dzial.c_str(), int(r.dzial.size()), SQLITE_STATIC);
        sqlite3_bind_double(st, 5, r.kwota);
        std::snprintf(date, sizeof date, "%04d%02d%02d", r.dataZat.year, r.dataZat.month,
                      r.dataZat.day);
        sqlite3_bind_text(st, 6, date, -1, SQLITE_TRANSIENT);
        checkSql(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (!shared)
        sqlExec(db, "COMMIT");
    return db;
}

struct SqlClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqlDb = std::unique_ptr<sqlite3, SqlClose>;

// Built on the first call only, as engineFilled.
sqlite3* sqlFilledOnce(const char* name, const std::vector<const char*>& indexes)
{
    const std::string path = workFile(name);
    static std::vector<std::pair<std::string, SqlDb>> built;
    for (const auto& [n, db] : built)
        if (n == name)
            return db.get();
    built.emplace_back(name, SqlDb(sqlFilled(path, indexes)));
    return built.back().second.get();
}

constexpr const char* kKeyIndex = "CREATE INDEX t_klucz ON t (klucz)";
constexpr const char* kDeptIndex = "CREATE INDEX t_dzial ON t (dzial, kod)";

void seekSqlite(benchmark::State& state, bool shared)
{
    sqlite3* db = sqlFilledOnce("seek.sqlite", {kKeyIndex});
    sqlite3_stmt* st = nullptr;
    checkSql(sqlite3_prepare_v2(db, "SELECT rowid, kod FROM t WHERE klucz = ?", -1, &st, nullptr),
             db);
    const std::vector<std::string>& keys = lookups();
    for (auto _ : state) {
        // Exclusive: one read transaction for the run, as the engine's exclusive table takes
        // no lock per seek either; shared: each look-up its own.
        if (!shared)
            sqlExec(db, "BEGIN");
        std::size_t hits = 0;
        for (const std::string& key : keys) {
            sqlite3_bind_text(st, 1, key.c_str(), int(key.size()), SQLITE_STATIC);
            int rc = sqlite3_step(st);
            checkSql(rc, db);
            if (rc == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_int(st, 1));
                ++hits;
            }
            sqlite3_reset(st);
        }
        if (!shared)
            sqlExec(db, "COMMIT");
        if (hits != keys.size())
            std::abort();
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void reindexSqlite(benchmark::State& state, bool)
{
    sqlite3* db = sqlFilledOnce("reindex.sqlite", {kKeyIndex});
    for (auto _ : state) {
        sqlExec(db, "DROP INDEX t_klucz");
        sqlExec(db, kKeyIndex);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void appendIndexedSqlite(benchmark::State& state, bool shared)
{
    const std::string path = workFile(shared ? "appendix_s.sqlite" : "appendix.sqlite");
    records();
    for (auto _ : state)
        sqlite3_close(sqlFilled(path, {kKeyIndex, kDeptIndex}, shared));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK_CAPTURE(seekEngine, exclusive, false)->Name("seek/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seekSqlite, exclusive, false)->Name("seek/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seekEngine, shared, true)->Name("seek/shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seekSqlite, shared, true)->Name("seek/sqlite_shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reindexEngine, exclusive, false)->Name("reindex/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reindexSqlite, exclusive, false)->Name("reindex/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reindexEngine, shared, true)->Name("reindex/shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reindexSqlite, shared, true)->Name("reindex/sqlite_shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendIndexedEngine, exclusive, false)->Name("append_indexed/engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendIndexedSqlite, exclusive, false)->Name("append_indexed/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendIndexedEngine, shared, true)->Name("append_indexed/shared")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendIndexedSqlite, shared, true)->Name("append_indexed/sqlite_shared")->Unit(benchmark::kMillisecond);

} // namespace
