// The declaration file of one month: make_data's employees, each with twelve values on an open
// list of the month, two absence pieces with a benefit code for every tenth, and the firm
// calendar; the whole run from counting the persons to the renamed file. The sizes run from
// 1,000 to 9,999 employees (the list tags key the employee code in 4 digits).

#include "bench_common.h"

#include "payroll/kedu.h"
#include "personnel/fields.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/store/cdx_index.h"
#include "shell/declare.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace zep;

// Times the monthly declaration run on a data folder built once for each size. The constructor has
// an external program make the folder, opens nine tables in one session and adds the list,
// component and absence rows through that session's cursors. The timed loop then calls kedu_run
// again and again on the same session, folder and variables, so the cost of building the data
// stays out of the result. The tables must be open under their aliases before any row is added, as
// each one is reached by alias.
struct MonthOfLists {
    // Declared before the session, so it is destroyed after it: the tables are let go before the
    // temporary folder is removed.
    QTemporaryDir dir;
    store::Session session;
    PublicVars vars;

    explicit MonthOfLists(int employees)
    {
        // execute waits for the program to end and gives its exit code, or a negative number if it
        // could not start or crashed, so one test covers all of these.
        if (QProcess::execute(QStringLiteral(ZEP_MAKE_DATA), {dir.path(), QString::number(employees)}) != 0) {
            std::fprintf(stderr, "make_data failed\n");
            std::abort();
        }
        for (const auto& [file, alias] :
             {std::pair{"PRAC", "PRAC"}, {"FREE_DAY", "DAY"}, {"LISTY_PL", "LST"}, {"LISTY_SK", "LSS"},
              {"ARCH_LST", "A_LST"}, {"ARCH_SKL", "A_SKL"}, {"UM_ZLEC", "UMZ"}, {"PRZERWY", "PRW"},
              {"SKLADN", "SKL"}}) {
            store::AreaOptions options;
            options.alias = alias;
            auto area = session.open(dir.filePath(QString::fromLatin1(file) + ".DBF").toStdString(), options);
            bench::check(area.status());
            bench::check(store::attachStructuralIndex(session.cursor(alias)->table()));
        }
        declare_plt(vars);
        // Numbers follow the order of the names: plt_er gets 1, plt_uz 2, up to plt_fgs with 12.
        // They are the same 1..12 that POZYCJA and KOD_S carry below.
        int component = 1;
        for (const char* name : {"plt_er", "plt_uz", "plt_keu", "plt_kru", "plt_kuc", "plt_kuz", "plt_kep",
                                 "plt_krp", "plt_kuw", "plt_cho", "plt_fpr", "plt_fgs"})
            vars.set(QString::fromLatin1(name), static_cast<double>(component++));
        vars.set(QStringLiteral("plt_cw"), 1.0);
        dod_kal_m(session, 2017, 3, QStringLiteral("F"), 0);

        store::Cursor& skl = *session.cursor("SKL");
        for (int c = 1; c <= 12; ++c) {
            bench::check(skl.appendBlank());
            bench::check(skl.replace("POZYCJA", c));
            // Positions 3, 6, 9 and 12 get the code, the other eight stay blank.
            bench::check(skl.replace("KOD_ZUS", c % 3 == 0 ? "A1" : "  "));
        }
        store::Cursor& lst = *session.cursor("LST");
        bench::check(lst.appendBlank());
        for (const auto& [field, value] : {std::pair<const char*, store::Value>{"ROK", 2017}, {"MIESIAC", 3},
                                           {"SYMBOL", "LP03"}, {"STATUS", "N"}})
            bench::check(lst.replace(field, value));
        store::Cursor& lss = *session.cursor("LSS");
        store::Cursor& prw = *session.cursor("PRW");
        for (int kod = 1; kod <= employees; ++kod) {
            // Twelve rows per employee, worth 101 to 112, make 12,000 rows for 1,000 employees and
            // 119,988 for 9,999.
            for (int c = 1; c <= 12; ++c) {
                bench::check(lss.appendBlank());
                for (const auto& [field, value] :
                     {std::pair<const char*, store::Value>{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", "LP03"},
                      {"KOD_P", kod}, {"KOD_S", c}, {"WARTOSC", 100.0 + c}})
                    bench::check(lss.replace(field, value));
            }
            if (kod % 10 == 0) {
                for (int piece = 0; piece < 2; ++piece) {
                    bench::check(prw.appendBlank());
                    for (const auto& [field, value] :
                         {std::pair<const char*, store::Value>{"KOD", kod}, {"ROK", 2017}, {"MIESIAC", 3},
                          {"DATA_OD", store::Date{2017, 3, 2 + piece * 10}},
                          {"DATA_DO", store::Date{2017, 3, 4 + piece * 10}}, {"KOD_SWIAD", "313"}})
                        bench::check(prw.replace(field, value));
                }
            }
        }
    }
};

void kedu_month(benchmark::State& state)
{
    MonthOfLists data(static_cast<int>(state.range(0)));
    payroll::KeduRunRequest r;
    // Month and year must match the rows added by MonthOfLists.
    r.month = 3;
    r.year = 2017;
    r.idMonth = 4;
    r.idYear = 2017;
    r.reportDate = QDate(2017, 3, 31);
    r.fileName = QStringLiteral("FIRMA000");
    r.folder = data.dir.path();
    ScriptedDialogs quiet;
    // The port is given the address of a local object, so it is reset after the loop, before that
    // object goes; a failed run breaks out and passes there too.
    setDialogs(&quiet);
    for (auto _ : state) {
        quiet.shown.clear();
        if (!payroll::kedu_run(data.session, r, data.dir.path(), data.vars).ok) {
            state.SkipWithError("kedu_run failed");
            break;
        }
    }
    setDialogs(nullptr);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(kedu_month)->Arg(1000)->Arg(5000)->Arg(9999)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
