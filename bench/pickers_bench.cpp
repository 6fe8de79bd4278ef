// The dictionary and employee pickers on large tables: a data folder with 100,000 tax offices
// and 100,000 employees, opened shared as the program opens them. What is timed is what the
// windows do to the tables and their grids, without drawing:
//   picker_open/urzad      the picker's opening (empty first entry looked at, short-name
//                          order) and its grid's rows around the first entry;
//   picker_search/urzad    one search by the beginning of a short name and the grid's rows
//                          around the entry found;
//   picker_search/prac     the employee picker's search by sort name, the same way.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench/bench_common.h"
#include "personnel/dictionary.h"
#include "personnel/employee_picker.h"
#include "personnel/fields.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"
#include "shared/ui/cursor_grid_model.h"
#include "testsupport/data_folder.h"

namespace
{

using namespace zep;
using zep::bench::check;

constexpr int kRows = 100000;

// The name of row `i`: four letters that spread the rows over the alphabet.
std::string nameOf(int i)
{
    std::string s;
    for (int k = 0, n = i * 7919; k < 4; ++k, n /= 26)
        s += char('A' + n % 26);
    return s + std::to_string(i);
}

class Folder
{
public:
    Folder()
    {
        if (!testing::buildDataFolderAt(m_dir.path())) {
            std::fprintf(stderr, "the data folder could not be built\n");
            std::abort();
        }
        fill("URZAD.DBF", [](store::Cursor& c, int i) {
            check(c.replace("KOD", i % 9999 + 1));
            check(c.replace("NAZWA", nameOf(i)));
        });
        fill("PRAC.DBF", [](store::Cursor& c, int i) {
            check(c.replace("KOD", i + 1));
            check(c.replace("NAZWA", nameOf(i)));
            check(c.replace("NAZWISKO", nameOf(i)));
        });
    }
    // The table opened shared with its index, as the program opens it.
    std::shared_ptr<store::Table> open(const char* name) const
    {
        auto t = store::Table::open(path(name));
        check(t.status());
        check(store::attachStructuralIndex(**t));
        return *t;
    }

private:
    std::string path(const char* name) const { return QDir(m_dir.path()).filePath(QString::fromLatin1(name)).toStdString(); }
    template <typename F> void fill(const char* name, F row)
    {
        auto t = store::Table::open(path(name), store::OpenOptions{true, false});
        check(t.status());
        check(store::attachStructuralIndex(**t));
        store::Cursor c(*t);
        for (int i = 0; i < kRows; ++i) {
            check(c.appendBlank());
            row(c, i);
        }
        check(c.flush());
    }
    QTemporaryDir m_dir;
};

const Folder& folder()
{
    static const Folder f;
    return f;
}

void pickerOpen(benchmark::State& state)
{
    const auto& def = personnel::dictDef(personnel::DictKind::TaxOffice);
    auto table = folder().open("URZAD.DBF");
    store::Cursor urz(table);
    for (auto _ : state) {
        personnel::openDictPicker(urz, def);
        CursorGridModel grid(table, urz.order(), {{QStringLiteral("Nazwa"), [](store::Cursor& c) {
                                                       return personnel::trimmedOf(c, "NAZWA");
                                                   }}});
        benchmark::DoNotOptimize(grid.rowOf(urz.recno()));
    }
}

void searchWith(benchmark::State& state, const char* table, bool employees)
{
    auto t = folder().open(table);
    store::Cursor cursor(t);
    CursorGridModel grid(t, 2, {{QStringLiteral("Nazwa"), [](store::Cursor& c) {
                                     return personnel::trimmedOf(c, "NAZWA");
                                 }}});
    int i = 0;
    for (auto _ : state) {
        const QString typed = QString::fromStdString(nameOf((i += 7777) % kRows)).left(3);
        if (employees)
            (void)personnel::searchPicker(cursor, typed);
        else
            (void)personnel::searchShortName(cursor, typed);
        benchmark::DoNotOptimize(grid.rowOf(cursor.recno()));
    }
}

void dictionarySearch(benchmark::State& state) { searchWith(state, "URZAD.DBF", false); }
void employeeSearch(benchmark::State& state) { searchWith(state, "PRAC.DBF", true); }

BENCHMARK(pickerOpen)->Name("picker_open/urzad")->Unit(benchmark::kMillisecond);
BENCHMARK(dictionarySearch)->Name("picker_search/urzad")->Unit(benchmark::kMillisecond);
BENCHMARK(employeeSearch)->Name("picker_search/prac")->Unit(benchmark::kMillisecond);

} // namespace
