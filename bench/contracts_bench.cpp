// The contracts register over a data folder of 1,000 persons and 100,000 contracts: opening
// the window, one row down or up in its grid, numbering a new contract, the payout sums of a
// year, and the calculation of one contract.

#include "bench/bench_app.h"
#include "contracts/ui/um_zlec.h"
#include "contracts/um_lists.h"
#include "contracts/umz_calc.h"
#include "contracts/umz_records.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "shell/open_all.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using zep::bench::app;

// The row count also stands as plain text in the benchmark names registered below ("/100000"), so
// a change here has to be made there too.
constexpr int kContracts = 100000;

// Being [[noreturn]], it lets callers use a pointer or result straight after their check. The
// reason goes to stderr first, because abort() runs no destructors and gives no explanation.
[[noreturn]] void stop(const QString& why)
{
    std::fprintf(stderr, "contracts bench: %s\n", qPrintable(why));
    std::abort();
}

// Stops at the first failed write and names the field, so no benchmark runs over a half-filled
// register.
void put(zep::store::Cursor& c, const char* field, const zep::store::Value& v)
{
    if (!c.replace(field, v))
        stop(QStringLiteral("cannot write ") + QString::fromLatin1(field));
}

// The folder, made once per run: 1,000 persons by make_data, then 100,000 contracts of them
// over two years, every fifth one on a list. Its tables stay open in the program's work areas.
zep::store::Cursor& contracts()
{
    // Static, so the folder outlives each benchmark and is removed when the program exits.
    static std::unique_ptr<QTemporaryDir> dir;
    app();
    // Looked up by alias on each call. The data counts as ready only if the folder was made here
    // and UMZ is still open; otherwise everything is built again.
    zep::store::Cursor* umz = zep::workAreas().cursor("UMZ");
    if (dir && umz)
        return *umz;
    dir = std::make_unique<QTemporaryDir>();
    QProcess make;
    make.start(QStringLiteral(ZEP_MAKE_DATA), {dir->path(), QStringLiteral("1000")});
    // Waits up to ten minutes (600,000 ms). A program that could not be started also makes
    // waitForFinished() return false, so it stops here as well.
    if (!make.waitForFinished(600000) || make.exitCode() != 0)
        stop(QStringLiteral("make_data failed"));
    (void)zep::workAreas().closeAll();
    // Tables and databases left open from before are closed before the current folder changes and
    // the shared tables are opened from the new one.
    zep::databases().closeAll();
    QDir::setCurrent(dir->path());
    // The public variables have to be in place before open_all(), which is given the same set and
    // works with sys_dir pointing at the new folder.
    zep::PublicVars& v = zep::pub();
    zep::declare_pickers(v);
    zep::declare_login(v);
    zep::declare_mm(QDate::currentDate(), v);
    zep::declare_std(v);
    zep::declare_addresses(v);
    zep::declare_paths(v);
    zep::declare_um(v);
    zep::declare_colours(v);
    v.declare(QStringLiteral("sys_dir"), dir->path());
    v.declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));
    if (!zep::SharedTables(v).open_all())
        stop(QStringLiteral("a table did not open"));
    // Fetched again, because the earlier lookup came before the areas were closed and opened anew.
    umz = zep::workAreas().cursor("UMZ");
    const QDateTime start(QDate(2016, 1, 1), QTime(8, 0));
    for (int i = 1; i <= kContracts; ++i) {
        if (!umz->appendBlank())
            stop(QStringLiteral("append failed"));
        // One minute apart from 8:00, so 100,000 registrations span about ten weeks. The two years
        // come from DATA_LP below.
        const QDateTime t = start.addSecs(i * 60);
        put(*umz, "NUM_EWID", i);
        put(*umz, "TIME_REJ", zep::store::DateTime{{t.date().year(), t.date().month(), t.date().day()},
                                                    t.time().msecsSinceStartOfDay()});
        // Padded with zeros to at least five digits: i = 7 gives "00007-16".
        put(*umz, "UMOWA", zep::store::Value(QStringLiteral("%1-16").arg(i, 5, 10, QLatin1Char('0')).toStdString()));
        // Cycles through 1 to 1000: i = 999 gives 1000 and i = 1000 gives 1 again, so each person
        // gets 100 contracts.
        put(*umz, "KONTRAHENT", 1 + i % 1000);
        put(*umz, "STATUS", zep::store::Value(i % 5 == 0 ? "L" : "Z"));
        put(*umz, "WYPLATA", 100.0 + i % 900);
        put(*umz, "ZAPLACONO", 100.0 + i % 900);
        if (i % 5 == 0) {
            // Only multiples of 5 get here, so the offset runs from 0 to 695 days and the last
            // date is 26 November 2017.
            const QDate d = QDate(2016, 1, 1).addDays(i % 700);
            put(*umz, "NUMER", 1 + i / 500);
            put(*umz, "DATA_LP", zep::store::Date{d.year(), d.month(), d.day()});
        }
    }
    (void)umz->flush();
    return *umz;
}

// The data is made before the loop, outside the timing. Timed are construction, showing and the
// handling of pending events; destroying the window is not.
void registerOpen(benchmark::State& state)
{
    contracts();
    for (auto _ : state) {
        auto window = std::make_unique<zep::contracts::um_zlec>(zep::workAreas());
        window->show();
        QApplication::processEvents();
        state.PauseTiming();
        window.reset();
        // The timer has to run again before the iteration ends, since the library stops it itself
        // after the last one.
        state.ResumeTiming();
    }
}

// One window serves all iterations, so only the key press and the events it causes are timed.
void registerMove(benchmark::State& state)
{
    contracts();
    zep::contracts::um_zlec window(zep::workAreas());
    window.show();
    QApplication::processEvents();
    auto* grid = window.findChild<QTableView*>(QStringLiteral("grd_umowy"));
    if (!grid)
        stop(QStringLiteral("no grid"));
    grid->setFocus();
    // Up and down alternate, so the selection swings between neighbouring rows instead of running
    // to an end of the grid, however many iterations there are.
    bool up = true;
    for (auto _ : state) {
        QTest::keyClick(grid, up ? Qt::Key_Up : Qt::Key_Down);
        up = !up;
        QApplication::processEvents();
    }
}

// The cursor is shared by the benchmarks and keeps its order between them, so this one and
// payoutYear each set the order they need before timing.
void numberNew(benchmark::State& state)
{
    zep::store::Cursor& umz = contracts();
    (void)umz.setOrder(1);
    for (auto _ : state)
        if (!zep::contracts::numberNewContract(umz, QString(), QStringLiteral("BNCH"),
                                               QDateTime::currentDateTime()))
            stop(QStringLiteral("numbering failed"));
}

void payoutYear(benchmark::State& state)
{
    zep::store::Cursor& umz = contracts();
    (void)umz.setOrder(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(zep::contracts::payoutSums(umz, QDate(2016, 1, 1), QDate(2016, 12, 31)));
}

// Needs no tables. The gross grows by 0.01 per iteration, so the calculation never gets the same
// input twice running.
void calculation(benchmark::State& state)
{
    zep::contracts::UmzInput in;
    in.rates = {9.76, 6.50, 2.45, 7.75, 0.75, 9.76, 6.50, 1.20, 2.45, 0.15};
    in.taxRate = 19;
    in.due.fill(true);
    double gross = 1000;
    for (auto _ : state) {
        in.gross = gross;
        gross += 0.01;
        benchmark::DoNotOptimize(zep::contracts::count_umz(in));
    }
}

BENCHMARK(registerOpen)->Name("contracts_register_open/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(registerMove)->Name("contracts_register_move/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(numberNew)->Name("contracts_number_new/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(payoutYear)->Name("contracts_payout_year/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(calculation)->Name("contracts_count_umz");

} // namespace
