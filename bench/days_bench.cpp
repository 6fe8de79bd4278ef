// The rebuild of the day totals (check_days) over a year of absences: make_data's employees,
// five absences each in 2017, the firm calendar of the year. The sizes run from 1,000 to
// 9,999 employees (the tags key the employee code in 4 digits), and the fitted complexity
// shows how the time grows. `absence_entry_close/N` is the close of the absence entry window
// of one employee, which brings the day totals up to date.

#include "bench_app.h"
#include "bench_common.h"

#include "personnel/day_count.h"
#include "personnel/fields.h"
#include "personnel/ui/dni_new.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/pubvars.h"
#include "shared/store/cdx_index.h"
#include "shell/declare.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace zep;

// The session is declared after the folder and so destroyed before it: the tables are closed by
// the time their files are removed.
struct YearOfAbsences {
    QTemporaryDir dir;
    store::Session session;

    explicit YearOfAbsences(int employees)
    {
        // execute() also returns a nonzero (negative) value when the program cannot be started or
        // crashes, so this one test covers those cases too.
        if (QProcess::execute(QStringLiteral(ZEP_MAKE_DATA), {dir.path(), QString::number(employees)}) != 0) {
            std::fprintf(stderr, "make_data failed\n");
            std::abort();
        }
        // Pairs of file name and alias: FREE_DAY.DBF, for instance, is reached as DAY. The open is
        // checked before the cursor is dereferenced to attach the index.
        for (const auto& [file, alias] : {std::pair{"PRAC", "PRAC"}, {"FREE_DAY", "DAY"},
                                          {"UKL_DNI", "UDN"}, {"PRZERWY", "PRW"}}) {
            store::AreaOptions options;
            options.alias = alias;
            auto area = session.open(dir.filePath(QString::fromLatin1(file) + ".DBF").toStdString(), options);
            bench::check(area.status());
            bench::check(store::attachStructuralIndex(session.cursor(alias)->table()));
        }
        declare_typ_day();
        pub().set(QStringLiteral("d_tc001"), QStringLiteral("R"));
        pub().set(QStringLiteral("d_ta003"), QStringLiteral("S"));
        pub().set(QStringLiteral("d_tc003"), QStringLiteral("R"));
        for (int m = 1; m <= 12; ++m)
            dod_kal_m(session, 2017, m, QStringLiteral("F"), 0);
        store::Cursor& prw = *session.cursor("PRW");
        for (int kod = 1; kod <= employees; ++kod) {
            for (int a = 0; a < 5; ++a) {
                // Steps of two months keep one employee's five absences in different months. Code
                // 10 gets months 11, 1, 3, 5 and 7, starting on days 11 to 15.
                const int month = 1 + (kod + a * 2) % 12;
                const QDate from(2017, month, 1 + (kod + a) % 20);
                bench::check(prw.appendBlank());
                bench::check(prw.replace("KOD", kod));
                bench::check(prw.replace("DATA_OD", personnel::toStoreDate(from)));
                // The start is at most day 20 and the end at most 5 days later, so no absence
                // passes day 25. ROK and MIESIAC, taken from the start, therefore hold for the end
                // too, even in February.
                bench::check(prw.replace("DATA_DO", personnel::toStoreDate(from.addDays(a + 1))));
                bench::check(prw.replace("KOD_DW", a % 2 ? 3 : 1));
                bench::check(prw.replace("ROK", 2017));
                bench::check(prw.replace("MIESIAC", month));
            }
        }
    }
};

// Making the data is not timed. Every iteration repeats the rebuild on the same tables, so from
// the second one on it meets the totals of the run before.
void check_days_year(benchmark::State& state)
{
    YearOfAbsences data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!personnel::check_days(data.session, 2017)) {
            state.SkipWithError("check_days failed");
            break;
        }
    }
    // The employee count is the N against which the linear fit requested below is made.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(check_days_year)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Arg(9999)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

namespace {

// The totals are built once before the loop, so the timed close starts from a year already counted
// rather than from an empty one.
void absence_entry_close(benchmark::State& state)
{
    bench::app();
    const int employees = static_cast<int>(state.range(0));
    YearOfAbsences data(employees);
    declare_pickers();
    declare_login();
    // A day within 2017, the only year the data covers.
    declare_mm(QDate(2017, 3, 10));
    declare_lists();
    ScopedScriptedDialogs quiet;
    if (!personnel::check_days(data.session, 2017)) {
        state.SkipWithError("check_days failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Takes a code from the middle of the range, such as 500 of 1000 or 4999 of 9999, which
        // always exists. Building and destroying the window are left out; only reject() is timed.
        auto window = std::make_unique<dni_new>(data.session, employees / 2);
        state.ResumeTiming();
        window->reject();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(absence_entry_close)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

} // namespace
