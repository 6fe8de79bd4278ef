// The employee calculation of a payroll list: N employees x 60 components with 60 formulas of
// realistic length, on a data folder built as make_data builds it, tables shared as a
// workstation has them, the set held for the run. Reports employees per second.

#include "bench_common.h"

#include "payroll/calc.h"
#include "payroll/calc_lock.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/maintenance/maintenance.h"
#include "shared/store/cdx_index.h"
#include "shared/store/session.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using zep::bench::check;
using zep::store::Cursor;
using zep::store::Value;

// The number of ALG and SKL rows, of PSKL and LSS rows for one employee, and the wrap of the @S
// numbers in formula(), so the three stay in step.
constexpr int kComponents = 60;

// Appends one record and fills the named fields in it. The append has to come first, since the
// replaces write to the record it leaves current; fields not named stay blank.
void add(Cursor& c, std::initializer_list<std::pair<const char*, Value>> fields)
{
    check(c.appendBlank());
    for (const auto& [name, value] : fields)
        check(c.replace(name, value));
}

// Three digits with leading zeros, as the formula references are spelled: 7 gives "007".
std::string code(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// Formulas as payroll clerks write them: pay by days, allowances, caps, contributions, tax.
std::string formula(int k)
{
    // References go back one and two numbers. The conditions hold the first ones at 001, so no 000
    // or negative number is formed: k = 2 gives 001 for both, k = 9 gives 008 and 007.
    const std::string a1 = "@A" + code(k > 1 ? k - 1 : 1) + "@";
    const std::string a2 = "@A" + code(k > 2 ? k - 2 : 1) + "@";
    // Runs over 001 to 030, the KOD values the constructor puts in PAR: k = 29 gives 030 and k =
    // 30 wraps to 001. Raising the 30 needs more PAR rows.
    const std::string p = "@P" + code(1 + k % 30) + "@";
    const std::string s = "@S" + code(1 + k % kComponents) + "@";
    // Six shapes in rotation, ten of each over 60 formulas. For k = 7 the second shape comes out
    // as IIF(@A006@>@P008@,@P008@,@A006@)*@P005@/100+@D001@*@P008@/30.
    switch (k % 6) {
    case 0: return "ROUND(" + p + "*@D000@/@DRRR@+" + s + "*0.2,2)";
    case 1: return "IIF(" + a1 + ">" + p + "," + p + "," + a1 + ")*@P005@/100+@D001@*" + p + "/30";
    case 2: return "MAX(0," + a1 + "-" + a2 + "*0.0976-" + a2 + "*0.015-" + a2 + "*0.0245)";
    case 3: return "ROUND((" + a1 + "-" + a2 + ")*0.09,2)+IIF(@D033@>0," + p + "*@D033@/@DMMM@,0)";
    case 4: return "INT(" + a1 + "*0.12-" + p + ")-ROUND(" + a2 + "*0.0775,2)";
    default: return a1 + "+" + a2 + "-ROUND(" + s + "*" + p + "/100,2)+@D000@*0.5";
    }
}

// The filled folder with its open session. The directory is declared before the session, so the
// session is destroyed first and the files are removed after it; keep that order.
struct Folder {
    QTemporaryDir dir;
    zep::store::Session session;
    int employees = 0;

    explicit Folder(int n) : employees(n)
    {
        if (!zep::buildDataFolder(dir.path()))
            std::abort();
        // File name without extension, then the alias under which the rest of the code asks the
        // session for a cursor.
        const std::pair<const char*, const char*> tables[] = {
            {"ALG_0001", "ALG"}, {"PAR_0001", "PAR"}, {"SKLADN", "SKL"}, {"PRAC_SKL", "PSKL"},
            {"LISTY_SK", "LSS"}, {"LISTY_PL", "LST"}, {"UKL_DNI", "UDN"}, {"FREE_DAY", "DAY"},
            {"PRAC", "PRAC"}};
        // Filled in exclusive use, calculated shared.
        open(tables, true);
        for (int k = 1; k <= 30; ++k)
            add(*session.cursor("PAR"), {{"KOD", k}, {"WARTOSC", 1000.0 + k * 37.5}});
        for (int k = 1; k <= kComponents; ++k) {
            add(*session.cursor("ALG"), {{"KOD", k}, {"NAZWA", Value("algorytm " + code(k))},
                                         {"ALGORYTM", Value(formula(k))}});
            // Of the 60 rows, the six multiples of ten get D, the six numbers ending in 5 get S
            // and the other 48 get O.
            const char* kind = k % 10 == 0 ? "D" : (k % 10 == 5 ? "S" : "O");
            add(*session.cursor("SKL"), {{"POZYCJA", k}, {"RODZAJ", Value(kind)}, {"TYP_ALG", Value("A")},
                                         {"NR_ALG", k}, {"KWOTA", 250.0}});
        }
        zep::setDialogs(nullptr);
        if (!zep::dod_kal_m(session, 2024, 3, QStringLiteral("F"), 0))
            std::abort();
        // Year, month and symbol are repeated in the LSS rows below and in BM_CalculateList;
        // change them together or the calculation is asked for a list that was not filled.
        add(*session.cursor("LST"), {{"ROK", 2024}, {"MIESIAC", 3}, {"SYMBOL", Value("LP03")}, {"STATUS", Value("N")}});
        for (int e = 1; e <= n; ++e) {
            add(*session.cursor("PRAC"), {{"KOD", e}, {"DATA_ZAT", zep::store::Date{2015, 1, 1}}});
            // Every third employee gets no UDN row, so the list mixes employees with and without
            // one. Employee 10 gets DNI_000 = 20, DNI_001 = 1 and DNI_033 = 2.
            if (e % 3 != 0)
                add(*session.cursor("UDN"), {{"KOD", e}, {"ROK", 2024}, {"MIESIAC", 3}, {"DNI_000", 18 + e % 4},
                                             {"DNI_001", e % 3}, {"DNI_033", e % 5 == 0 ? 2 : 0}});
            // A thousand employees make 60,000 rows in each of the two tables. WARTOSC in PSKL
            // runs from 100 to 116 by employee number.
            for (int k = 1; k <= kComponents; ++k) {
                add(*session.cursor("PSKL"), {{"KOD", e}, {"SKLADNIK", k}, {"WARTOSC", 100.0 + e % 17}});
                add(*session.cursor("LSS"), {{"ROK", 2024}, {"MIESIAC", 3}, {"SYMBOL", Value("LP03")},
                                             {"KOD_P", e}, {"POZ_S", k}, {"KOD_S", k}});
            }
        }
        // The exclusive areas have to be closed before the same files are opened again shared
        // under the same aliases.
        check(session.closeAll());
        open(tables, false);
    }

    // A template so that the array arrives by reference with its size, which the range loop needs.
    template <typename Tables>
    void open(const Tables& tables, bool exclusive)
    {
        for (const auto& [table, alias] : tables) {
            zep::store::AreaOptions o;
            o.alias = alias;
            o.exclusive = exclusive;
            auto area = session.open((dir.path() + "/" + table + ".DBF").toStdString(), o);
            check(area.status());
            check(zep::store::attachStructuralIndex(session.cursor(alias)->table()));
        }
    }
};

// Builds the folder at the first request for a size and keeps it until the program ends.
// BM_CalculateList calls it before its timed loop, so the filling is not measured.
Folder& folderOf(int n)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[n];
    if (!f)
        f = std::make_unique<Folder>(n);
    return *f;
}

void BM_CalculateList(benchmark::State& state)
{
    Folder& f = folderOf(int(state.range(0)));
    // Lives through all passes and collects the dialog messages, which are looked at after the
    // loop.
    zep::ScopedScriptedDialogs quiet;
    for (auto _ : state) {
        // Declared before calc, so at the end of a pass the calculation is destroyed first and the
        // lock after it.
        zep::payroll::CalculationLock lock(f.session);
        if (!lock.acquire(2024, 3, QStringLiteral("LP03")))
            std::abort();
        const zep::payroll::MonthCounts counts = zep::payroll::monthCounts(f.session, 2024, 3);
        zep::payroll::ListCalculation calc(f.session, 2024, 3, QStringLiteral("LP03"), counts);
        if (!calc.isReady())
            std::abort();
        // The time of the first and the last thousand employees shows whether an employee
        // costs more as the tables grow.
        const auto started = std::chrono::steady_clock::now();
        // The starting value serves lists shorter than 1000, where the last-thousand mark is never
        // reached and the counter covers the whole list. With 9999 employees the mark falls at e =
        // 9000, leaving exactly 1000 to time.
        auto lastStart = started;
        for (int e = 1; e <= f.employees; ++e) {
            if (e == f.employees - 999)
                lastStart = std::chrono::steady_clock::now();
            calc.policz_dla(e);
            if (e == 1000)
                state.counters["first1000_ms"] = std::chrono::duration<double, std::milli>(
                    std::chrono::steady_clock::now() - started).count();
        }
        state.counters["last1000_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - lastStart).count();
        // Inside the loop, so writing out counts in the benchmark's time, though not in
        // last1000_ms, which is taken before it.
        check(f.session.flushAll());
    }
    // A single message spoils the run: a result with a faulty formula would time different work,
    // so it stops here instead of being reported.
    if (!quiet.messages().isEmpty()) {
        std::fprintf(stderr, "formula fault: %s\n", quiet.messages().first().toStdString().c_str());
        std::abort();
    }
    state.counters["employees/s"] =
        benchmark::Counter(double(f.employees) * double(state.iterations()), benchmark::Counter::kIsRate);
    // A fingerprint of every value of the list in grosze, to compare the results of two builds.
    std::uint64_t fingerprint = 0;
    // A cursor of its own over the same table, so the walk does not move the session's LSS cursor.
    Cursor rows(f.session.cursor("LSS")->sharedTable());
    for ((void)rows.goTop(); !rows.eof(); (void)rows.skip()) {
        const auto grosze = std::llround(rows.get("WARTOSC")->number() * 100.0);
        // Order matters and the unsigned arithmetic wraps without error. A first row of 12.34 at
        // record 1 gives 1235; a second of 0.00 at record 2 gives 1235 * 1000003 + 2 = 1235003707.
        // Rounding to whole grosze first hides floating-point noise.
        fingerprint = fingerprint * 1000003u + std::uint64_t(grosze) + rows.recno();
    }
    std::fprintf(stderr, "list values of %d employees, fingerprint %llu\n", f.employees,
                 static_cast<unsigned long long>(fingerprint));
}
BENCHMARK(BM_CalculateList)->Name("payroll_calc/employees")->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
