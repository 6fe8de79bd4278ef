// The import of an old DOS data folder into a data folder made by structure verification:
// the old folder holds N employees (code page 852 without a mark, so their texts are recoded),
// one user and one payroll list; each run copies the 42 tables, replaces them and builds every
// tag again.

#include "shared/maintenance/dos_import.h"
#include "shared/maintenance/maintenance.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{

// Never returns, so the callers below go on without an error path of their own.
[[noreturn]] void stop(const std::string& why)
{
    std::fprintf(stderr, "dos import bench: %s\n", why.c_str());
    std::abort();
}

// Creates the table, fills it row by row through `fill` (called with row numbers from 1) and then
// blanks its code page mark. `fill` is a plain function pointer, so the lambdas passed in cannot
// capture anything.
void oldTable(const QString& folder, const char* name, std::vector<zep::store::FieldDesc> fields,
              int rows, void (*fill)(zep::store::Cursor&, int))
{
    const std::string path = QDir(folder).filePath(QLatin1String(name) + ".DBF").toStdString();
    zep::store::TableSpec tableDef;
    tableDef.fields = std::move(fields);
    tableDef.layout = zep::store::Layout::DBase3;
    // Makes the cursor store texts in code page 852; the bytes stay so after the mark is cleared.
    tableDef.codePage = zep::store::CodePage::Cp852;
    if (!zep::store::Table::create(path, tableDef))
        stop("cannot create " + path);
    {
        // Opened exclusively, in a block of its own, so that cursor and table are gone before the
        // file is changed directly below.
        auto table = zep::store::Table::open(path, {true, false});
        if (!table)
            stop(table.status().message());
        zep::store::Cursor c(*table);
        for (int i = 1; i <= rows; ++i) {
            if (!c.appendBlank())
                stop("append");
            fill(c, i);
        }
        if (!(*table)->flush())
            stop("flush");
    }
    // Byte 29 of a DBF header holds the code page mark. ReadWrite keeps the contents, where
    // WriteOnly would truncate the file, and the length 1 is given because "\0" counts as an empty
    // string.
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadWrite) || !f.seek(29) || f.write("\0", 1) != 1)
        stop("mark");
}

struct Folders {
    QTemporaryDir old;
    QTemporaryDir data;
};

// Keeps one pair of folders per employee count until the program exits, so a later call with the
// same count reuses them.
Folders& folders(int employees)
{
    static std::map<int, std::unique_ptr<Folders>> made;
    auto& f = made[employees];
    if (f)
        return *f;
    f = std::make_unique<Folders>();
    if (!zep::buildDataFolder(f->data.path()))
        stop("data folder");
    // The texts carry Polish letters, so recoding has real work to do. Days stop at 28 and so are
    // valid in every month: i = 28 gives 28 mod 12 + 1 = month 5, day 1.
    oldTable(f->old.path(), "PRAC",
             {{"KOD", 'N', 0, 6, 0, 0},
              {"NAZWISKO", 'C', 0, 30, 0, 0},
              {"IMIE", 'C', 0, 15, 0, 0},
              {"MIASTO", 'C', 0, 20, 0, 0},
              {"DATA_ZAT", 'D', 0, 8, 0, 0}},
             employees, [](zep::store::Cursor& c, int i) {
                 (void)c.replace("KOD", i);
                 (void)c.replace("NAZWISKO", "Żółkiewski " + std::to_string(i));
                 (void)c.replace("IMIE", "Łucja");
                 (void)c.replace("MIASTO", "Łódź");
                 (void)c.replace("DATA_ZAT", zep::store::Date{2001, 1 + i % 12, 1 + i % 28});
             });
    oldTable(f->old.path(), "KODY", {{"KOD", 'C', 0, 4, 0, 0}, {"NAZWISKO", 'C', 0, 25, 0, 0}}, 1,
             [](zep::store::Cursor& c, int) {
                 (void)c.replace("KOD", "AB01");
                 (void)c.replace("NAZWISKO", "Źdźbło");
             });
    oldTable(f->old.path(), "LISTY_PL", {{"SYMBOL", 'C', 0, 4, 0, 0}}, 1,
             [](zep::store::Cursor& c, int) { (void)c.replace("SYMBOL", "LP01"); });
    return *f;
}

// Runs after the first import into a data folder that already holds the result of the one before;
// the old folder is filled only once.
void dos_import(benchmark::State& state)
{
    const int employees = static_cast<int>(state.range(0));
    Folders& f = folders(employees);
    for (auto _ : state) {
        // The code page is passed in, as the old tables carry no mark to tell it from.
        zep::DosImport import(f.old.path(), f.data.path(), zep::DosCodePage::Latin2);
        const zep::DosImportResult r = import.run();
        // Both flags are required: an import that replaced the tables but did not index them would
        // have done less work than is being timed.
        if (!r.replaced || !r.indexed)
            stop(r.failure.toStdString());
    }
    // The rate multiplies the count by the iterations and divides by the measured time: 20,000
    // employees in 3 runs taking 6 seconds give 10,000 per second.
    state.counters["employees_per_s"] =
        benchmark::Counter(double(employees), benchmark::Counter::kIsIterationInvariantRate);
}

// The count is fixed at three imports per size, instead of letting the library search for one.
BENCHMARK(dos_import)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
