/*
 * Lays out a calculated payroll list as one of three reports and sends it along the print route.
 * printList collects the options, has buildListPrintout fill the data, then picks the layout.
 * drk_lp and drk_lp2 give byDepartment their own cell and total functions, while drk_lf walks the
 * component lines itself. Grouping compares each row with the one before it, so rows of one
 * department, or of one employee, must arrive next to each other.
 */
#include "payroll/ui/list_print.h"

#include "shared/lib/pubvars.h"

#include <functional>

namespace zep::payroll {

namespace {

// The department line appears only when the printout is narrowed to one department.
QStringList heading(const ShownList& list, const QString& department)
{
    QStringList lines{listCaption(list)};
    if (!everyDepartment(department))
        lines << QStringLiteral("Dział: ") + department.trimmed().toUpper();
    return lines;
}

// Employees without a department still form a group, which gets a readable caption instead of a
// blank one.
QString departmentCaption(const QString& dzial)
{
    return QStringLiteral("Dział: ") + (dzial.isEmpty() ? QStringLiteral("(bez działu)") : dzial);
}

// The employees department after department, each department headed and closed by its
// totals (`sums` of its rows), the whole list closed by the grand total.
void byDepartment(Report& report, const ListPrintout& data,
                  const std::function<QStringList(int lp, const PrintEmployee&)>& cells,
                  const std::function<QStringList(const QString& caption, const std::vector<const PrintEmployee*>&)>& sums,
                  double pointSize)
{
    // Both vectors point into data.employees, so the data must stay unchanged until the last
    // totals row is built.
    std::vector<const PrintEmployee*> all;
    std::vector<const PrintEmployee*> group;
    // The empty check covers the first department, which has nothing before it to close, and a
    // list with no employees.
    auto close = [&] {
        if (group.empty())
            return;
        report.lines.push_back({sums(QStringLiteral("Razem dział"), group), true, pointSize});
        group.clear();
    };
    // Numbering runs through the whole list and does not restart in each department.
    int lp = 0;
    for (const PrintEmployee& e : data.employees) {
        // Departments A, A, B give: heading A, rows 1 and 2, total of A, heading B, row 3, total
        // of B, grand total. The old group is closed before the new employee is added, otherwise
        // his amounts would land in the wrong total.
        if (group.empty() || group.back()->dzial != e.dzial) {
            close();
            report.lines.push_back({{QString(), departmentCaption(e.dzial)}, true, pointSize});
        }
        group.push_back(&e);
        all.push_back(&e);
        report.lines.push_back({cells(++lp, e), false, pointSize});
    }
    // The loop closes a department only when the next one begins, so the last one is closed here.
    close();
    report.lines.push_back({sums(QStringLiteral("RAZEM"), all), true, pointSize});
}

} // namespace

// Prints one row per component, with a heading row at each change of employee and a single "SUMA"
// heading before the first total line.
Report drk_lf(const ShownList& list, const ListPrintout& data, const QString& department)
{
    Report report;
    report.title = QStringLiteral("Lista płac - szczegółowa");
    report.heading = heading(list, department);
    report.columns = {{QStringLiteral("Skl."), 0.1, true},
                      {QStringLiteral("Pracownik / składnik"), 0.65, false},
                      {QStringLiteral("Wartość"), 0.25, true}};
    int employee = -1;
    bool totals = false;
    for (const PrintLine& l : data.lines) {
        // Lines marked "X" hold totals, not an employee's components, so they never open an
        // employee heading.
        const bool total = l.suma == QLatin1String("X");
        if (total && !totals) {
            totals = true;
            report.lines.push_back({{QString(), QStringLiteral("SUMA")}, true, 10});
        } else if (!total && l.kodP != employee) {
            employee = l.kodP;
            QString who = QString::number(l.kodP) + QStringLiteral("  ") + l.opisPrac.trimmed();
            if (!l.dzial.isEmpty())
                who += QStringLiteral("   dział ") + l.dzial;
            report.lines.push_back({{QString(), who}, true, 10});
            if (!l.opisZatr.isEmpty())
                report.lines.push_back({{QString(), QStringLiteral("zatrudnienie: ") + l.opisZatr}, false, 9});
        }
        // Tested after the headings, so an employee's heading appears even if his first line is
        // not printed.
        if (l.druk != QLatin1String("T"))
            continue;
        // Components marked as a result are printed in bold.
        report.lines.push_back({{QString::number(l.kodS), l.opisSklad, reportAmount(l.wartosc)},
                                l.wynik == QLatin1String("T"), 9});
    }
    return report;
}

Report drk_lp(const ShownList& list, const ListPrintout& data, const QString& department)
{
    Report report;
    report.title = QStringLiteral("Lista płac");
    report.heading = heading(list, department);
    report.landscape = true;
    report.pointSize = 7;
    // Indexes are kept, not titles, because the same index finds an employee's amount in kw.
    // Titles at 0 and 3 give shown = {0, 3} and five columns: number, name, the two amounts and
    // the payout. Each row must build its cells in that same order.
    std::vector<std::size_t> shown; // the columns with a title
    // The size check allows for fewer than 16 titles.
    for (std::size_t i = 0; i < 16 && i < std::size_t(data.titles.size()); ++i)
        if (!data.titles[qsizetype(i)].isEmpty())
            shown.push_back(i);
    report.columns = {{QStringLiteral("Lp."), 0.4, true}, {QStringLiteral("Nazwisko i imię"), 2.2, false}};
    for (std::size_t i : shown)
        report.columns.push_back({data.titles[qsizetype(i)], 1, true});
    report.columns.push_back({QStringLiteral("Do wypłaty"), 1.1, true});
    byDepartment(
        report, data,
        [&](int lp, const PrintEmployee& e) {
            QStringList cells{QString::number(lp), e.opisPrac.trimmed()};
            for (std::size_t i : shown)
                cells << reportAmount(e.kw[i]);
            cells << reportAmount(e.kwDw);
            return cells;
        },
        [&](const QString& caption, const std::vector<const PrintEmployee*>& rows) {
            QStringList cells{QString(), caption};
            // Totals add the stored amounts, not the formatted text of the rows.
            for (std::size_t i : shown) {
                double sum = 0;
                for (const PrintEmployee* e : rows)
                    sum += e->kw[i];
                cells << reportAmount(sum);
            }
            double sum = 0;
            for (const PrintEmployee* e : rows)
                sum += e->kwDw;
            cells << reportAmount(sum);
            return cells;
        },
        7);
    return report;
}

// Rows fill only the first four columns; the "Podpis" column stays blank for the employee's
// signature.
Report drk_lp2(const ShownList& list, const ListPrintout& data, const QString& department)
{
    Report report;
    report.title = QStringLiteral("Lista wypłat");
    report.heading = heading(list, department);
    report.columns = {{QStringLiteral("Lp."), 0.06, true},
                      {QStringLiteral("Nazwisko i imię"), 0.3, false},
                      {QStringLiteral("Konto"), 0.32, false},
                      {QStringLiteral("Do wypłaty"), 0.14, true},
                      {QStringLiteral("Podpis"), 0.18, false}};
    byDepartment(
        report, data,
        [](int lp, const PrintEmployee& e) {
            return QStringList{QString::number(lp), e.opisPrac.trimmed(), e.konto, reportAmount(e.kwDw)};
        },
        [](const QString& caption, const std::vector<const PrintEmployee*>& rows) {
            double sum = 0;
            for (const PrintEmployee* e : rows)
                sum += e->kwDw;
            return QStringList{QString(), caption, QString(), reportAmount(sum)};
        },
        9);
    return report;
}

// The detailed layout takes precedence: payout matters only when detailed is false.
void printList(store::Session& session, const ShownList& list, bool detailed, bool payout, const QString& department)
{
    ListPrintOptions options;
    options.detailed = detailed;
    options.department = department;
    // The variables count from 1 and the array from 0, so slp_1 goes to columns[0] and slp_16 to
    // columns[15].
    for (int i = 0; i < 16; ++i)
        options.columns[std::size_t(i)] = int(numberOr(QStringLiteral("slp_%1").arg(i + 1)));
    // This is the number held in slp_dw, unrelated to the payout parameter, which only chooses the
    // layout.
    options.payout = int(numberOr(QStringLiteral("slp_dw")));
    ListPrintout data;
    // When the data cannot be built, nothing is printed.
    if (!buildListPrintout(session, list, options, data))
        return;
    if (detailed)
        printAlongRoute(drk_lf(list, data, department));
    else if (payout)
        printAlongRoute(drk_lp2(list, data, department));
    else
        printAlongRoute(drk_lp(list, data, department));
}

} // namespace zep::payroll
