/*
 * Adds up one employee's amounts per salary component and turns them into the rows and the
 * spreadsheet of the card. kart_zar_rows walks the headers of the open lists, then those of the
 * closed ones, and under each header the employee's own rows, all feeding the same sums. Only
 * after both walks are the sums rounded, described from SKL and ranked against the highlighted
 * numbers the caller passes in.
 */
#include "payroll/earnings_card.h"

#include "payroll/shared_cursors.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/rounding.h"
#include "shared/lib/table_access.h"
#include "shared/lib/xls_writer.h"

#include <algorithm>
#include <map>

namespace zep::payroll {

using personnel::seekOn;
using personnel::skipOn;

namespace {

const char* const kProc = "kart_zar";

} // namespace

// Stepping below month 1 goes to December of the year before: February 2017 with a count of 3
// gives 2/2017, 1/2017 and 12/2016. A count of 0 gives an empty list.
std::vector<CardMonth> cardMonths(const QDate& today, int count)
{
    std::vector<CardMonth> out;
    int year = today.year();
    int month = today.month();
    for (int i = 0; i < count; ++i) {
        out.push_back({year, month, mies(month)});
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return out;
}

// Variable slp_z1 fills index 0 and slp_z24 index 23; kart_zar_rows adds the 1 back when it
// reports a place.
Highlighted highlightedComponents(const PublicVars& vars)
{
    Highlighted h{};
    for (int i = 0; i < 24; ++i)
        h[static_cast<std::size_t>(i)] =
            static_cast<int>(numberOr(QStringLiteral("slp_z%1").arg(i + 1), 0, vars));
    return h;
}

std::vector<CardRow> kart_zar_rows(store::Session& areas, int kod, int year, int month,
                                   const Highlighted& highlighted)
{
    store::Cursor* lst = personnel::areaCursor(areas, "LST", kProc);
    store::Cursor* lss = personnel::areaCursor(areas, "LSS", kProc);
    store::Cursor* alst = personnel::areaCursor(areas, "A_LST", kProc);
    store::Cursor* askl = personnel::areaCursor(areas, "A_SKL", kProc);
    store::Cursor* skl = personnel::areaCursor(areas, "SKL", kProc);
    if (!lst || !lss || !alst || !askl || !skl)
        return {};
    // Taken before the first seek and alive until the function returns, so the positions
    // remembered are those the callers left.
    const KeepPlace keep[] = {KeepPlace(lst), KeepPlace(lss), KeepPlace(alst), KeepPlace(askl), KeepPlace(skl)};

    // Components in the order first met, with their sums.
    std::vector<int> met;
    std::map<int, double> sums;
    // A zero is dropped before its component is registered, so a component with nothing but zeros
    // never enters met. The map sorts by number, so the first-met order needs its own vector.
    auto add = [&](store::Cursor& c) {
        const double value = numberOf(c, "WARTOSC");
        if (value == 0)
            return;
        const int component = intOf(c, "KOD_S");
        if (sums.find(component) == sums.end())
            met.push_back(component);
        sums[component] += value;
    };
    // For month 0 the key stops after the year, so the walk starts from the year as a whole rather
    // than from one month.
    const QString period = str(year, 4) + (month ? str(month, 2) : QString());
    const QString person = str(kod, 4);
    auto inPeriod = [&](store::Cursor& c) {
        return intOf(c, "ROK") == year && (month == 0 || intOf(c, "MIESIAC") == month);
    };

    // The loop ends on a change of status or year, not of month; inPeriod passes over the headers
    // of other months.
    for (bool more = seekOn(*lst, 2, u'N' + period, kProc);
         more && textOf(*lst, "STATUS") == QLatin1String("N") && intOf(*lst, "ROK") == year;
         more = skipOn(*lst, kProc)) {
        if (!inPeriod(*lst))
            continue;
        const int listMonth = intOf(*lst, "MIESIAC");
        const QString symbol = textOf(*lst, "SYMBOL");
        // The seek gives only the starting row; the key fields are compared again after each skip
        // to stop at the next employee or list.
        for (bool row = seekOn(*lss, 1, str(year, 4) + str(listMonth, 2) + symbol + person, kProc);
             row && intOf(*lss, "ROK") == year && intOf(*lss, "MIESIAC") == listMonth &&
             textOf(*lss, "SYMBOL") == symbol && intOf(*lss, "KOD_P") == kod;
             row = skipOn(*lss, kProc))
            add(*lss);
    }
    for (bool more = seekOn(*alst, 2, u' ' + period, kProc);
         more && textOf(*alst, "STATUS") == QLatin1String(" ") && intOf(*alst, "ROK") == year;
         more = skipOn(*alst, kProc)) {
        if (!inPeriod(*alst))
            continue;
        const QDate closed = dateOf(*alst, "DATA");
        const QString time = textOf(*alst, "GODZ");
        const int number = intOf(*alst, "NUM_EWID");
        for (bool row = seekOn(*askl, 1, personnel::dateKey(closed) + time + str(number, 6) + person, kProc);
             row && dateOf(*askl, "DATA") == closed && textOf(*askl, "GODZ") == time &&
             intOf(*askl, "NUM_EWID") == number && intOf(*askl, "KOD_P") == kod;
             row = skipOn(*askl, kProc))
            add(*askl);
    }

    std::vector<CardRow> rows;
    for (int component : met) {
        // Rounding comes after summing, so binary residue cannot keep a row: 0.1 + 0.2 - 0.3
        // leaves a tiny remainder that rounds to 0.
        const double sum = roundDecimal(sums[component], 2);
        if (sum == 0)
            continue;
        CardRow r;
        r.kod_s = component;
        r.wartosc = sum;
        if (seekOn(*skl, 1, str(component, 3), kProc) && intOf(*skl, "POZYCJA") == component)
            r.opis_skl = trimmedOf(*skl, "OPIS");
        r.licz_porz = 999;
        // The first matching place wins when a component is named twice: a number at index 2 and
        // index 5 gets place 3.
        for (int i = 0; i < 24; ++i) {
            if (highlighted[static_cast<std::size_t>(i)] == component) {
                r.licz_porz = i + 1;
                break;
            }
        }
        r.znak = r.licz_porz < 999 ? QStringLiteral("X") : QStringLiteral(" ");
        rows.push_back(std::move(r));
    }
    // Stability matters for the rows that share 999: they keep the order of met.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CardRow& a, const CardRow& b) { return a.licz_porz < b.licz_porz; });
    return rows;
}

QString cardPeriod(int year, int month)
{
    if (month == 0)
        return strzero(year, 4) + QStringLiteral(" - cały rok");
    return mies(month) + QStringLiteral(" - ") + strzero(year, 4);
}

QString cardSpreadsheetPath(const QString& folder, int kod)
{
    return fun_pth(folder) + QStringLiteral("kart_zar_") + strzero(kod, 6) + QStringLiteral(".xls");
}

bool writeCardSpreadsheet(const QString& path, const std::vector<CardRow>& rows, QString* error)
{
    using K = XlsColumn::Kind;
    const std::vector<XlsColumn> columns = {{QStringLiteral("ZNAK"), K::Text},
                                            {QStringLiteral("LICZ_PORZ"), K::Number},
                                            {QStringLiteral("KOD_S"), K::Number},
                                            {QStringLiteral("OPIS_SKL"), K::Text},
                                            {QStringLiteral("WARTOSC"), K::Number, 2}};
    std::vector<XlsRow> cells;
    for (const CardRow& r : rows)
        cells.push_back({r.znak, double(r.licz_porz), double(r.kod_s), r.opis_skl, r.wartosc});
    return writeXls(path, columns, cells, error);
}

} // namespace zep::payroll
