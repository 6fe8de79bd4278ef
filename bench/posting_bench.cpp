// The ledger posting file and the earnings card over make_data's employees, each with two
// values on a closed list of every month of 2017: `posting_file/N` builds and writes the
// month's file (detailed, then summed), `earnings_card/N` computes one employee's card of the
// whole year, which reads only that employee's rows whatever N is.

#include "bench_common.h"

#include "payroll/earnings_card.h"
#include "payroll/posting.h"
#include "shared/store/cdx_index.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace zep;

// Each benchmark call builds its own folder, before its loop and so outside the timing. The
// directory is declared first so that it outlives the session whose tables lie in it.
struct ClosedYear {
    QTemporaryDir dir;
    store::Session session;

    explicit ClosedYear(int employees)
    {
        // Waits for the program to end. A failed start or a crash gives a negative result, so the
        // test against zero covers these too.
        if (QProcess::execute(QStringLiteral(ZEP_MAKE_DATA), {dir.path(), QString::number(employees)}) != 0) {
            std::fprintf(stderr, "make_data failed\n");
            std::abort();
        }
        // Spelling out the first pair fixes the element type of the list; the remaining braces are
        // converted to it.
        for (const auto& [file, alias] :
             {std::pair{"PRAC", "PRAC"}, {"DZIALY", "DZ"}, {"LISTY_PL", "LST"}, {"LISTY_SK", "LSS"},
              {"ARCH_LST", "A_LST"}, {"ARCH_SKL", "A_SKL"}, {"SKLADN", "SKL"}}) {
            store::AreaOptions options;
            options.alias = alias;
            auto area = session.open(dir.filePath(QString::fromLatin1(file) + ".DBF").toStdString(), options);
            bench::check(area.status());
            bench::check(store::attachStructuralIndex(session.cursor(alias)->table()));
        }
        store::Cursor& skl = *session.cursor("SKL");
        // Numbers 1 and 2 are the KOD_S values of the A_SKL rows below. One account contains
        // question marks and the other is digits throughout, so both kinds are posted.
        for (int c = 1; c <= 2; ++c) {
            bench::check(skl.appendBlank());
            bench::check(skl.replace("POZYCJA", c));
            bench::check(skl.replace("NAZWA", "Skladnik"));
            bench::check(skl.replace("KONTO", c == 1 ? "402-0001-??????" : "234-0000-000001"));
        }
        store::Cursor& alst = *session.cursor("A_LST");
        store::Cursor& askl = *session.cursor("A_SKL");
        for (int month = 1; month <= 12; ++month) {
            // Day 28 exists in every month, so one rule dates all twelve lists.
            const store::Date closed{2017, month, 28};
            bench::check(alst.appendBlank());
            // The same six values are repeated in each A_SKL row and tie it to its list; NUM_EWID
            // equals the month, which keeps the lists apart.
            for (const auto& [field, value] :
                 {std::pair<const char*, store::Value>{"ROK", 2017}, {"MIESIAC", month}, {"SYMBOL", "LP"},
                  {"DATA", closed}, {"GODZ", "12:00:00"}, {"NUM_EWID", month}})
                bench::check(alst.replace(field, value));
            // Gives 24 rows per employee over the year, 120,000 for 5000 employees, with values
            // 1001 and 1002.
            for (int kod = 1; kod <= employees; ++kod) {
                for (int c = 1; c <= 2; ++c) {
                    bench::check(askl.appendBlank());
                    for (const auto& [field, value] :
                         {std::pair<const char*, store::Value>{"ROK", 2017}, {"MIESIAC", month}, {"SYMBOL", "LP"},
                          {"DATA", closed}, {"GODZ", "12:00:00"}, {"NUM_EWID", month}, {"KOD_P", kod},
                          {"KOD_S", c}, {"WARTOSC", 1000.0 + c}})
                        bench::check(askl.replace(field, value));
                }
            }
        }
    }
};

void posting_file(benchmark::State& state)
{
    ClosedYear data(static_cast<int>(state.range(0)));
    // Must name the March list as the constructor wrote it: closed on the 28th at 12:00:00 with
    // number 3. The symbol is padded here to four characters.
    const payroll::ClosedListRef list{2017, 3, "LP  ", QDate(2017, 3, 28), "12:00:00", 3};
    const QString path = data.dir.filePath("LP170331.LUN");
    for (auto _ : state) {
        const std::vector<payroll::Posting> rows = payroll::detailedPostings(data.session, list, "230-0000");
        // The detailed rows are computed once and serve both files, which go to the same path. If
        // the first write fails, the summing is not done.
        if (!payroll::writePostingFile(path, QDate(2017, 3, 31), rows) ||
            !payroll::writePostingFile(path, QDate(2017, 3, 31), payroll::aggregatedPostings(rows, list))) {
            state.SkipWithError("writePostingFile failed");
            break;
        }
    }
    // Hands the employee count to the linear fit requested by Complexity below.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(posting_file)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void earnings_card(benchmark::State& state)
{
    ClosedYear data(static_cast<int>(state.range(0)));
    const payroll::Highlighted none{};
    for (auto _ : state) {
        // Employee 500 has to exist, so a size below 500 would not do here.
        auto rows = payroll::kart_zar_rows(data.session, 500, 2017, 0, none);
        // One row for each of the two components filled in; any other count ends the run, so that
        // an empty card is not reported as a fast one.
        if (rows.size() != 2) {
            state.SkipWithError("unexpected card");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(earnings_card)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
