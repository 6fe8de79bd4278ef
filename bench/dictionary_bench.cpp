// A row move in the list of a dictionary window (the entry's boxes and its page of employees
// built again) over make_data's folders of 1,000 to 100,000 employees, each carrying one of
// 400 positions and 400 tax offices: `dictionary_move/positions/N` and
// `dictionary_move/tax_offices/N`. The move goes one row down, then back up.

#include "made_folder.h"

#include "bench_app.h"
#include "personnel/ui/dictionary_window.h"
#include "shell/declare.h"

#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using namespace zep;

template <typename Window>
void dictionary_move(benchmark::State& state, const char* table, const char* alias)
{
    bench::app();
    declare_pickers();
    bench::MadeFolder data({QString::number(state.range(0))}, {{"PRAC", "PRAC"}, {table, alias}});
    bench::check(data.session.cursor(alias)->setOrder(1));
    bench::check(data.session.cursor(alias)->goTop());
    Window window(data.session);
    window.show();
    auto* grid = window.template findChild<QTableView*>(QStringLiteral("grid_dict"));
    if (!grid) {
        state.SkipWithError("no list");
        return;
    }
    grid->setFocus();
    bool down = true;
    for (auto _ : state) {
        QTest::keyClick(grid, down ? Qt::Key_Down : Qt::Key_Up);
        down = !down;
    }
    if (grid->currentIndex().row() < 0)
        state.SkipWithError("the list has no current row");
}

void positions(benchmark::State& state) { dictionary_move<personnel::get_stn>(state, "STANOWIS", "ST"); }
void tax_offices(benchmark::State& state) { dictionary_move<personnel::get_urz>(state, "URZAD", "URZ"); }

BENCHMARK(positions)->Name("dictionary_move/positions")->Arg(1000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tax_offices)->Name("dictionary_move/tax_offices")->Arg(1000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace
