/*
 * Joins leave limits with people, departments and absences into flat rows for a printout. One pass
 * over LIM drives everything: each limit that passes the filter is completed by key seeks in PRAC,
 * DZ and UDN, and its absences are then picked from PRW. Rows are gathered in LIM's order and
 * sorted only at the end, so the walk need not follow the printed order.
 */
#include "payroll/leave_limits.h"

#include "payroll/shared_cursors.h"
#include "personnel/day_count.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/record_fields.h"

#include <algorithm>

namespace zep::payroll {

using personnel::seekOn;
using personnel::skipOn;

namespace {

const char* const kProc = "lim_drk";

// Each part has a fixed width, so comparing the texts compares department, employee, year and day
// type in turn. A blank department becomes seven spaces and sorts ahead of named ones.
QString sortKey(const LimitRow& r)
{
    return r.dzial.leftJustified(7, u' ', true) + str(r.pracownik, 6) + str(r.rok, 4) + str(r.kod_dw, 3) + r.typ_rek;
}

} // namespace

std::vector<LimitRow> leaveLimitRows(store::Session& areas, const LimitFilter& filter)
{
    store::Cursor* lim = personnel::areaCursor(areas, "LIM", kProc);
    store::Cursor* prac = personnel::areaCursor(areas, "PRAC", kProc);
    store::Cursor* dz = personnel::areaCursor(areas, "DZ", kProc);
    store::Cursor* udn = personnel::areaCursor(areas, "UDN", kProc);
    store::Cursor* prw = personnel::areaCursor(areas, "PRW", kProc);
    if (!lim || !prac || !dz || !udn || !prw)
        return {};
    const KeepPlace keep[] = {KeepPlace(prac), KeepPlace(dz), KeepPlace(udn), KeepPlace(prw)};
    const bool everyDepartment = filter.department == allDepartments();
    // Padded or cut to seven characters, as DZIAL is below, so that the two compare equal.
    const QString department = filter.department.leftJustified(7, u' ', true);

    std::vector<LimitRow> rows;
    // A cursor of our own walks the limits, so that the shared one keeps its place.
    store::Cursor c(lim->sharedTable());
    store::Status s = c.goTop();
    for (; s && !c.eof(); s = c.skip()) {
        const int kod = intOf(c, "KOD");
        if (filter.employee != 0 && kod != filter.employee)
            continue;
        const int year = intOf(c, "ROK");
        // Both ends are included. With the default 0 and 0 only a limit of year 0 passes, so a
        // caller has to set the years.
        if (year < filter.fromYear || year > filter.toYear)
            continue;
        LimitRow r;
        r.pracownik = kod;
        r.rok = year;
        r.kod_dw = intOf(c, "KOD_DW");
        r.dni = intOf(c, "DNI");
        r.dni_nom = intOf(c, "DNI_NOM");
        r.typ_rek = QStringLiteral("1");
        QString dept;
        if (seekOn(*prac, 1, str(kod, 6), kProc) && intOf(*prac, "KOD") == kod) {
            dept = textOf(*prac, "DZIAL").leftJustified(7, u' ', true);
            r.prac_opis = trimmedOf(*prac, "NAZWISKO") + QLatin1Char(' ') + trimmedOf(*prac, "IMIE");
        }
        // An employee not found in PRAC has an empty `dept`, which never equals the padded filter,
        // so such a limit appears only when all departments are asked for.
        if (!everyDepartment && dept != department)
            continue;
        r.dzial = dept.trimmed().isEmpty() ? QString() : dept;
        if (!dept.trimmed().isEmpty() && seekOn(*dz, 1, dept, kProc) &&
            textOf(*dz, "KOD").leftJustified(7, u' ', true) == dept)
            r.nazwa = (trimmedOf(*dz, "NAZWA_1") + QLatin1Char(' ') + trimmedOf(*dz, "NAZWA_2")).left(30);
        r.dw_opis = personnel::opis_dw(r.kod_dw).trimmed();
        // Day types 1 to 40 select a UDN column, type 7 giving DNI_007; for other types `dni_wyk`
        // stays 0.
        if (r.kod_dw >= 1 && r.kod_dw <= 40) {
            const std::string column = "DNI_" + strzero(r.kod_dw, 3).toStdString();
            const QString key = str(kod, 4) + str(year, 4);
            for (bool more = seekOn(*udn, 1, key, kProc);
                 more && intOf(*udn, "KOD") == kod && intOf(*udn, "ROK") == year; more = skipOn(*udn, kProc))
                r.dni_wyk += intOf(*udn, column.c_str());
        }
        rows.push_back(r);
        if (!filter.details)
            continue;
        for (bool more = seekOn(*prw, 2, str(kod, 4) + str(year, 4), kProc);
             more && intOf(*prw, "KOD") == kod && intOf(*prw, "ROK") == year; more = skipOn(*prw, kProc)) {
            // The seek key holds only employee and year, so absences of other day types are passed
            // over here.
            if (intOf(*prw, "KOD_DW") != r.kod_dw)
                continue;
            // The copy keeps the limit's sort fields, which places the absence under its summary.
            LimitRow d = r;
            d.typ_rek = QStringLiteral("2");
            d.d_od = dateOf(*prw, "DATA_OD");
            d.d_do = dateOf(*prw, "DATA_DO");
            d.dni_A = intOf(*prw, "DNI");
            rows.push_back(d);
        }
    }
    // Absences of one limit have equal keys; the stable sort leaves them in the order PRW gave.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LimitRow& a, const LimitRow& b) { return sortKey(a) < sortKey(b); });
    return rows;
}

QString lim_info(const LimitFilter& filter)
{
    QString text = str(filter.fromYear, 4) + QStringLiteral(" - ") + str(filter.toYear, 4) + QStringLiteral("  ");
    if (filter.department == allDepartments())
        return text + QStringLiteral("wszystkie działy");
    return text + QStringLiteral("(dział: ") + filter.department + QLatin1Char(')');
}

} // namespace zep::payroll
