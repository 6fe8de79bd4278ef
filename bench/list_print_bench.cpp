// The list printout ("Lista płac", the horizontal list of sixteen components and the payout)
// of a closed list of make_data's year (30 components per employee), drawn into a PDF file:
// `list_print/N`. The closed lists key the employee in four digits, so the larger size is
// 9,999.

#include "made_folder.h"

#include "bench_app.h"
#include "payroll/ui/list_print.h"
#include "shared/lib/pubvars.h"

#include <QPrinter>

#include <benchmark/benchmark.h>

namespace {

using namespace zep;

constexpr int kYear = 2017;

void list_print(benchmark::State& state)
{
    bench::app();
    bench::MadeFolder data({QString::number(state.range(0)), QString::number(kYear)},
                           {{"PRAC", "PRAC"}, {"ARCH_SKL", "A_SKL"}, {"SKLADN", "SKL"}});
    for (int i = 1; i <= 16; ++i)
        pub().declare(QStringLiteral("slp_%1").arg(i), double(i));
    pub().declare(QStringLiteral("slp_dw"), 30.0);

    payroll::ShownList list;
    list.closed = true;
    list.open = {kYear, 3, QStringLiteral("L103")};
    list.stamp = {QDate(kYear, 3, 31), QStringLiteral("15:30:00"), 3};
    list.name = QStringLiteral("Lista płac 3/2017");

    const QString pdf = data.dir.filePath(QStringLiteral("lista.pdf"));
    const payroll::PrintRoute saved = payroll::reportPrintRoute();
    payroll::reportPrintRoute() = [&pdf](const std::function<void(QPrinter&)>& draw) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        draw(printer);
    };
    for (auto _ : state)
        payroll::printList(data.session, list, false, false, QStringLiteral("\?\?\?-\?\?\?"));
    payroll::reportPrintRoute() = saved;
    if (QFileInfo(pdf).size() < 10000)
        state.SkipWithError("the printout is empty");
}
BENCHMARK(list_print)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

} // namespace

