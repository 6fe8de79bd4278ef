#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <vector>

// The leave-limit printout's rows: each limit of the chosen years, departments and employees
// with the days of its type used in the year, and, when details are asked for, the absences of
// that type under it.

namespace zep::payroll {

struct LimitRow {
    QString dzial;
    QString nazwa;
    int pracownik = 0;
    QString prac_opis;
    int rok = 0;
    int kod_dw = 0;
    QString dw_opis;
    int dni = 0;
    int dni_nom = 0;
    int dni_wyk = 0;
    QString typ_rek; // "1" summary of a limit, "2" one absence
    QDate d_od;
    QDate d_do;
    int dni_A = 0;
};

// The department field's text for every department.
inline QString allDepartments()
{
    return QStringLiteral("?\?\?-?\?\?");
}

struct LimitFilter {
    QString department = allDepartments();
    int fromYear = 0;
    int toYear = 0;
    int employee = 0; // 0: every employee
    bool details = false;
};

// The rows in the printout's order: department, employee, year, day type, the summary before
// its details. Reads LIM, PRAC, DZ, UDN and PRW; the shared cursors are put back.
std::vector<LimitRow> leaveLimitRows(store::Session& areas, const LimitFilter& filter);

// The printout's heading: "2016 - 2017  wszystkie działy", or "... (dział: ABC-001)".
QString lim_info(const LimitFilter& filter);

} // namespace zep::payroll
