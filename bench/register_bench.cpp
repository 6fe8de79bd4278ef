// The employee register of the main window over data folders of 1,000 and 100,000 employees
// made by make_data: opening the window, one keystroke in the search box, moving the grid by
// one row (which loads the card). Each case reports the program's resident memory after it.

#include "bench/bench_app.h"
#include "personnel/ui/main_zep.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "shell/open_all.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

using zep::bench::app;

[[noreturn]] void stop(const QString& why)
{
    std::fprintf(stderr, "register bench: %s\n", qPrintable(why));
    std::abort();
}

// A data folder of `employees` employees, made once per run, current and its tables open.
void openFolder(int employees)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    static int current = -1;
    app();
    if (current == employees)
        return;
    auto& dir = folders[employees];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QProcess make;
        make.start(QStringLiteral(ZEP_MAKE_DATA), {dir->path(), QString::number(employees)});
        if (!make.waitForFinished(600000) || make.exitCode() != 0)
            stop(QStringLiteral("make_data failed: ") + QString::fromLocal8Bit(make.readAllStandardError()));
    }
    (void)zep::workAreas().closeAll();
    zep::databases().closeAll();
    if (!QDir::setCurrent(dir->path()))
        stop(QStringLiteral("no folder ") + dir->path());
    zep::PublicVars& v = zep::pub();
    zep::declare_pickers(v);
    zep::declare_login(v);
    zep::declare_mm(QDate::currentDate(), v);
    zep::declare_std(v);
    zep::declare_addresses(v);
    zep::declare_paths(v);
    v.declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));
    if (!zep::SharedTables(v).open_all())
        stop(QStringLiteral("a table did not open"));
    current = employees;
}

void reportMemory(benchmark::State& state)
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    state.counters["rss_MiB"] = double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::unique_ptr<zep::personnel::main_zep> openWindow()
{
    auto window = std::make_unique<zep::personnel::main_zep>(zep::workAreas());
    window->resize(1280, 800);
    window->show();
    QApplication::processEvents();
    return window;
}

void registerOpen(benchmark::State& state)
{
    openFolder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto window = openWindow();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    reportMemory(state);
}

// Typing the next letter of a surname, then taking it back: each is one keystroke.
void registerSearch(benchmark::State& state)
{
    openFolder(static_cast<int>(state.range(0)));
    auto window = openWindow();
    auto* seek = window->findChild<QLineEdit*>(QStringLiteral("pole_seek"));
    if (!seek)
        stop(QStringLiteral("no search box"));
    QTest::keyClicks(seek, QStringLiteral("KOWALCZ"));
    bool longer = false;
    for (auto _ : state) {
        if (longer)
            QTest::keyClick(seek, Qt::Key_Backspace);
        else
            QTest::keyClick(seek, Qt::Key_Y);
        longer = !longer;
        QApplication::processEvents();
    }
    reportMemory(state);
}

// One row down and up again in the grid: each move loads the card of the new row.
void registerMove(benchmark::State& state)
{
    openFolder(static_cast<int>(state.range(0)));
    auto window = openWindow();
    auto* grid = window->findChild<QTableView*>(QStringLiteral("grid_prac"));
    if (!grid)
        stop(QStringLiteral("no grid"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(5, 1));
    bool down = true;
    for (auto _ : state) {
        QTest::keyClick(grid, down ? Qt::Key_Down : Qt::Key_Up);
        down = !down;
        QApplication::processEvents();
    }
    reportMemory(state);
}

BENCHMARK(registerOpen)->Name("register_open")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(registerSearch)->Name("register_search")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(registerMove)->Name("register_move")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
