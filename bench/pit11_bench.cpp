// PIT-11 over a year of closed lists that make_data closes (12 months x 30 components per
// employee): `pit11_form/N` prepares one employee's form (every box from the closed values,
// the contracts, the tax office and municipality), `pit11_persons/N` marks the persons of
// the persons list, `pit11_year/1000` prepares the form of every employee in turn. The
// employee numbers have four digits in the closed lists' keys, so the larger size is 9,999.

#include "made_folder.h"

#include "payroll/pit11.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shell/declare.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zep;

constexpr int kYear = 2017;

// Each box sums three of the 30 components and subtracts a fourth.
void defineBoxes(PublicVars& vars)
{
    int n = 0;
    for (int box : payroll::pit11Boxes()) {
        const int c[5] = {1 + n % 30, 1 + (n + 7) % 30, 1 + (n + 11) % 30, 0, 1 + (n + 19) % 30};
        for (int i = 0; i < 5; ++i)
            vars.declare(QStringLiteral("p%1_%2").arg(box).arg(i + 1), double(c[i]));
        vars.declare(QStringLiteral("p%1").arg(box), 0.0);
        ++n;
    }
}

struct ClosedYear : bench::MadeFolder {
    explicit ClosedYear(int employees)
        : MadeFolder({QString::number(employees), QString::number(kYear)},
                     {{"PRAC", "PRAC"}, {"ARCH_LST", "A_LST"}, {"ARCH_SKL", "A_SKL"}, {"LISTY_PL", "LST"},
                      {"LISTY_SK", "LSS"}, {"UM_ZLEC", "UMZ"}, {"URZAD", "URZ"}, {"GMINY", "GM"},
                      {"PRZERWY", "PRW"}, {"SKLADN", "SKL"}, {"FREE_DAY", "DAY"}})
    {
        declare_p11(QDate(kYear + 1, 2, 1));
        defineBoxes(pub());
        bench::check(session.cursor("PRAC")->setOrder(1));
    }
};

double boxTotal(const payroll::Pit11Form& form)
{
    double sum = 0;
    for (const auto& [box, value] : form.boxes)
        sum += value;
    return sum;
}

void pit11_form(benchmark::State& state)
{
    const int employees = static_cast<int>(state.range(0));
    ClosedYear data(employees);
    store::Cursor& prac = *data.session.cursor("PRAC");
    char key[16];
    std::snprintf(key, sizeof key, "%6d", employees / 2 + 1);
    auto found = prac.seek(key, true);
    if (!found || !*found) {
        state.SkipWithError("no such employee");
        return;
    }
    const personnel::Pit11Period whole{QDate(kYear, 1, 1), QDate(kYear, 12, 31)};
    for (auto _ : state) {
        const payroll::Pit11Form form = payroll::pit11Prepare(data.session, kYear, whole, 1, 2, pub());
        benchmark::DoNotOptimize(boxTotal(form));
    }
}
BENCHMARK(pit11_form)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

void pit11_persons(benchmark::State& state)
{
    ClosedYear data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::set<int> marked = payroll::pit11Marked(data.session, kYear);
        if (static_cast<int>(marked.size()) != state.range(0)) {
            state.SkipWithError("not every person was marked");
            break;
        }
    }
}
BENCHMARK(pit11_persons)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

void pit11_year(benchmark::State& state)
{
    ClosedYear data(static_cast<int>(state.range(0)));
    store::Cursor& prac = *data.session.cursor("PRAC");
    for (auto _ : state) {
        int forms = 0;
        for (bench::check(prac.goTop()); !prac.eof(); bench::check(prac.skip())) {
            const payroll::Pit11Availability shown = payroll::pit11Refresh(
                data.session, static_cast<int>(numberOf(prac, "KOD")), kYear);
            benchmark::DoNotOptimize(boxTotal(payroll::pit11Prepare(data.session, kYear, shown.period, 1, 2, pub())));
            ++forms;
        }
        state.counters["forms"] = forms;
    }
}
BENCHMARK(pit11_year)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
