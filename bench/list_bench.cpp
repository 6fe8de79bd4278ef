// The preparation and calculation run of a payroll list as "Przelicz listę" makes it: the
// header, a value row per employee and component, every employee calculated, on a data folder
// that make_data builds, the tables shared as a workstation has them. Each run starts from a
// new list (a symbol of its own); the day totals are rebuilt as part of the run. The fitted
// complexity shows how the time grows with the employees.

#include "bench_common.h"

#include "payroll/list_close.h"
#include "payroll/list_prep.h"
#include "payroll/ui/list_prep_window.h"
#include "bench/bench_app.h"
#include "personnel/day_count.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/record_fields.h"
#include "shared/store/cdx_index.h"
#include "shared/store/session.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zep;
using store::Value;

// Times the calculation of a payroll list, called directly and through the preparation window, and
// the move of a calculated list to the archive and back. PayrollData builds the folder, opens the
// tables and writes the templates, algorithms and parameters; the benchmarks then work on its one
// session. Each timed calculation takes a new symbol, while the two move benchmarks share one
// static list that must be open before a closing and closed before a reopening. The three counts
// below fix both the numbering of the components and the references inside the formulas.
constexpr int kComputed = 24; // components 1..24 from algorithms 1..24
constexpr int kFixed = 3;     // 25..27 fixed amounts
constexpr int kTyped = 3;     // 28..30 typed per employee

// The fields are written to the record just appended; those not named keep their blank values.
void add(store::Cursor& c, std::initializer_list<std::pair<const char*, Value>> fields)
{
    bench::check(c.appendBlank());
    for (const auto& [name, value] : fields)
        bench::check(c.replace(name, value));
}

// Pads the code to three digits, so token('P', 1) gives "@P001@". The buffer has room for a code
// of up to four digits.
std::string token(char kind, int code)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "@%c%03d@", kind, code);
    return buf;
}

// A gross pay by days worked, allowances, contributions and a tax advance, each building on
// the results before it.
std::string formula(int k)
{
    // The first formula has no earlier result to build on and starts the chain from parameter 1.
    if (k == 1)
        return "ROUND(" + token('P', 1) + "*@D000@/@DRRR@,2)";
    // Every later formula names the result just before it, so component 24 depends on all of the
    // 23 before it.
    const std::string prev = token('A', k - 1);
    // For example, 2 gives MAX(0,@A001@-@P002@), 3 caps @A002@ at @P003@, 4 gives
    // ROUND(@A003@*0.0976,2), and 5 starts the cycle again with an addition.
    switch (k % 4) {
    case 0: return "ROUND(" + prev + "*0.0976,2)";
    // k % 3 picks one of the typed components 28..30: k = 5 adds @S030@, k = 9 adds @S028@ and k =
    // 13 adds @S029@.
    case 1: return prev + "+" + token('S', kComputed + kFixed + 1 + k % kTyped);
    case 2: return "MAX(0," + prev + "-" + token('P', 2) + ")";
    default: return "IIF(" + prev + ">" + token('P', 3) + "," + token('P', 3) + "," + prev + ")";
    }
}

struct PayrollData {
    // Outlives the session, which is declared after it and so destroyed first.
    QTemporaryDir dir;
    store::Session session;

    explicit PayrollData(int employees)
    {
        // No year is passed, so make_data writes no closed lists to the archive tables.
        if (QProcess::execute(QStringLiteral(ZEP_MAKE_DATA), {dir.path(), QString::number(employees)}) != 0) {
            std::fprintf(stderr, "make_data failed\n");
            std::abort();
        }
        const std::pair<const char*, const char*> tables[] = {
            {"ALG_0001", "ALG"}, {"PAR_0001", "PAR"}, {"SKLADN", "SKL"},    {"PRAC_SKL", "PSKL"},
            {"LISTY_SK", "LSS"}, {"LISTY_PL", "LST"}, {"UKL_DNI", "UDN"},   {"FREE_DAY", "DAY"},
            {"PRAC", "PRAC"},    {"SZABL_S", "SZ_S"}, {"SZABL_SL", "SZ_SL"}, {"SZABL_P", "SZ_P"},
            {"SZABL_PL", "SZ_PL"}, {"PRZERWY", "PRW"}, {"ARCH_LST", "A_LST"}, {"ARCH_SKL", "A_SKL"}};
        for (const auto& [file, alias] : tables) {
            store::AreaOptions options;
            options.alias = alias;
            auto area = session.open(dir.filePath(QString::fromLatin1(file) + ".DBF").toStdString(), options);
            bench::check(area.status());
            bench::check(store::attachStructuralIndex(session.cursor(alias)->table()));
        }
        // Gives 3500, 2800 and 2100 for parameters 1, 2 and 3, the three that the formulas name.
        for (int k = 1; k <= 3; ++k)
            add(*session.cursor("PAR"), {{"KOD", k}, {"WARTOSC", 4200.0 - k * 700}});
        add(*session.cursor("SZ_S"), {{"SYMBOL", "0001"}});
        add(*session.cursor("SZ_P"), {{"SYMBOL", "0001"}});
        // Components 1..24 get kind "O", 25..27 "S" and 28..30 "D". Only the first group has an
        // algorithm, with the component's own number; the others carry an empty type and number 0.
        for (int k = 1; k <= kComputed + kFixed + kTyped; ++k) {
            const char* kind = k <= kComputed ? "O" : (k <= kComputed + kFixed ? "S" : "D");
            if (k <= kComputed)
                add(*session.cursor("ALG"), {{"KOD", k}, {"ALGORYTM", Value(formula(k))}});
            add(*session.cursor("SKL"), {{"POZYCJA", k}, {"RODZAJ", kind}, {"TYP_ALG", k <= kComputed ? "A" : ""},
                                         {"NR_ALG", k <= kComputed ? k : 0}, {"KWOTA", 120.0}});
            add(*session.cursor("SZ_SL"), {{"SYMBOL", "0001"}, {"POZYCJA", k}, {"KOD", k}});
        }
        for (int e = 1; e <= employees; ++e) {
            add(*session.cursor("SZ_PL"), {{"SYMBOL", "0001"}, {"POZYCJA", e}, {"KOD", e}});
            // Three typed values per employee, from 50 to 62 by the code: employee 14 gets 51 in
            // each.
            for (int k = kComputed + kFixed + 1; k <= kComputed + kFixed + kTyped; ++k)
                add(*session.cursor("PSKL"), {{"KOD", e}, {"SKLADNIK", k}, {"WARTOSC", 50.0 + e % 13}});
        }
        // Clears whatever dialogs are installed, so a benchmark has to install its own after
        // building this data, not before.
        setDialogs(nullptr);
        if (!dod_kal_m(session, 2017, 3, QStringLiteral("F"), 0))
            std::abort();
        // Writes out the prepared rows here, so that this work does not fall into the timed runs.
        bench::check(session.flushAll());
    }
};

void list_run(benchmark::State& state)
{
    PayrollData data(static_cast<int>(state.range(0)));
    ScopedScriptedDialogs quiet;
    payroll::ListForm form;
    form.year = 2017;
    form.month = 3;
    form.name = QStringLiteral("Lista za MARZEC 2017");
    form.componentTemplate = form.employeeTemplate = QStringLiteral("0001");
    form.algorithmSet = form.parameterSet = 1;
    form.listDate = QDate(2017, 3, 31);
    payroll::RunHooks hooks;
    // The tables ALG_0001 and PAR_0001 are already open under their aliases, so the hook only
    // reports success.
    hooks.openSets = [](int, int) { return true; };
    // Holds data by reference, so the hooks must not be used after it is gone.
    hooks.rebuildDays = [&](int year) { return personnel::check_days(data.session, year); };
    int run = 0;
    for (auto _ : state) {
        // Gives L001, L002 and so on. The counter restarts with each call of the benchmark, but so
        // does the folder, so no symbol meets an earlier list.
        form.symbol = QStringLiteral("L%1").arg(++run, 3, 10, QLatin1Char('0'));
        if (payroll::calculateList(data.session, form, true, 2017, QDateTime::currentDateTime(), hooks) !=
            payroll::RunOutcome::Done) {
            state.SkipWithError("the run did not finish");
            break;
        }
    }
    // Placed after the loop so that a run that stopped early also prints its first message.
    if (!quiet.messages().isEmpty())
        std::fprintf(stderr, "message: %s\n", quiet.messages().first().toStdString().c_str());
    state.SetComplexityN(state.range(0));
    // A rate counter is divided by the measured time: two runs of 1,000 employees count as 2,000.
    state.counters["employees/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Each iteration leaves one more list in the folder; the fixed count gives every size the same
// number of them.
BENCHMARK(list_run)->Name("list_run/employees")->Arg(1000)->Arg(2000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(2);


// The same form as in list_run with the symbol left to the caller, who may still replace a
// template, as list_window_run does.
payroll::ListForm marchForm(const QString& symbol)
{
    payroll::ListForm form;
    form.year = 2017;
    form.month = 3;
    form.symbol = symbol;
    form.name = QStringLiteral("Lista za MARZEC 2017");
    form.componentTemplate = form.employeeTemplate = QStringLiteral("0001");
    form.algorithmSet = form.parameterSet = 1;
    form.listDate = QDate(2017, 3, 31);
    return form;
}

// "Przelicz listę" from the preparation window, with its progress shown: a new list of N
// employees with a template of 8 components, the day totals rebuilt as part of the run.
void list_window_run(benchmark::State& state)
{
    // Qt needs its application object before any widget is built.
    bench::app();
    PayrollData data(static_cast<int>(state.range(0)));
    ScopedScriptedDialogs quiet;
    add(*data.session.cursor("SZ_S"), {{"SYMBOL", "0008"}});
    // Picks components 3, 6, up to 24, all from the computed group, so this template has no fixed
    // or typed ones.
    for (int k = 1; k <= 8; ++k)
        add(*data.session.cursor("SZ_SL"), {{"SYMBOL", "0008"}, {"POZYCJA", k}, {"KOD", k * 3}});
    payroll::RunHooks hooks;
    hooks.openSets = [](int, int) { return true; };
    hooks.rebuildDays = [&](int year) { return personnel::check_days(data.session, year); };
    int run = 0;
    for (auto _ : state) {
        // Built inside the loop, so creating, filling, showing and destroying the window are part
        // of the measured time.
        payroll::new_list window(data.session);
        window.setHooks(hooks);
        window.proposeNew(QDate(2017, 3, 1));
        payroll::ListForm form = marchForm(QStringLiteral("W%1").arg(++run, 3, 10, QLatin1Char('0')));
        form.componentTemplate = QStringLiteral("0008");
        // Comes after proposeNew, so the benchmark's own form is the last one given to the window.
        window.setForm(form);
        window.show();
        if (window.calculate() != payroll::RunOutcome::Done) {
            state.SkipWithError("the run did not finish");
            break;
        }
    }
    if (!quiet.messages().isEmpty())
        std::fprintf(stderr, "message: %s\n", quiet.messages().first().toStdString().c_str());
    state.counters["employees/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(list_window_run)->Name("list_window_run/employees")->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A list of 2,000 employees x 30 components (60,000 rows), calculated once, then moved to
// the archive and back: each benchmark times one direction and makes the other untimed.
struct MovedList {
    // 2,000 employees with 30 components give the 60,000 rows that both rate counters below
    // assume; change them together.
    PayrollData data{2000};
    payroll::OpenList open{2017, 3, QStringLiteral("LM01")};
    int closings = 0;

    MovedList()
    {
        ScopedScriptedDialogs quiet;
        payroll::RunHooks hooks;
        hooks.openSets = [](int, int) { return true; };
        // Leaves the list calculated and open, as close() needs it. There is no benchmark state
        // here to report a failure to, so it aborts.
        if (payroll::calculateList(data.session, marchForm(open.symbol), true, 2017, QDateTime::currentDateTime(),
                                   hooks) != payroll::RunOutcome::Done)
            std::abort();
    }
    bool close()
    {
        ++closings;
        // The second of the closing time comes from the counter: 12:00:01 for the first closing,
        // 12:00:02 for the next. The stamps repeat only after 60 closings.
        return payroll::closeList(data.session, open, QDateTime(QDate(2017, 3, 31), QTime(12, 0, closings % 60))) ==
               payroll::MoveResult::Done;
    }
    bool reopen()
    {
        store::Cursor* alst = data.session.cursor("A_LST");
        // A cursor of its own on the shared table, so that reading the last header does not move
        // the session's cursor.
        store::Cursor all(alst->sharedTable());
        (void)all.goBottom();
        // The date, time and number are read back from the header, so reopen() need not know which
        // stamp close() used.
        const payroll::ClosedList stamp{dateOf(all, "DATA"), textOf(all, "GODZ"), int(numberOf(all, "NUM_EWID"))};
        return payroll::reopenList(data.session, stamp) == payroll::MoveResult::Done;
    }
};

MovedList& movedList()
{
    // Built at the first call and kept to the end of the program. Both benchmarks call this before
    // their loops, so the building is never timed.
    static MovedList list;
    return list;
}

void list_close(benchmark::State& state)
{
    MovedList& list = movedList();
    ScopedScriptedDialogs quiet;
    for (auto _ : state) {
        if (!list.close()) {
            state.SkipWithError("the closing failed");
            break;
        }
        // Reopening restores the open list that the next closing needs, with the clock stopped.
        // Its result is tested only after the clock runs again, so no way out of the loop leaves
        // it paused.
        state.PauseTiming();
        const bool back = list.reopen();
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("the reopening failed");
            break;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(60000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(list_close)->Name("list_close/rows/60000")->Unit(benchmark::kMillisecond)->Iterations(3);

void list_reopen(benchmark::State& state)
{
    MovedList& list = movedList();
    ScopedScriptedDialogs quiet;
    // The mirror of list_close: the closing is untimed and the reopening timed. A full iteration
    // again ends with the list open, so the two benchmarks can run in either order.
    for (auto _ : state) {
        state.PauseTiming();
        const bool closed = list.close();
        state.ResumeTiming();
        // If the closing failed, the reopening is not tried.
        if (!closed || !list.reopen()) {
            state.SkipWithError("the move failed");
            break;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(60000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(list_reopen)->Name("list_reopen/rows/60000")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
