#pragma once

#include "payroll/list_rows.h"
#include "shared/store/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

// The working tables behind a payroll list's printouts: every printed component line with the
// components' totals (D_TMP, D_SUM) for the detailed list, and one row per employee with the
// horizontal list's sixteen columns and the payout (D2_TMP). Built in memory from one key
// read of the list's rows.

namespace zep::payroll {

struct PrintLine { // a row of D_TMP
    QString suma;  // "X" on a total row
    int rok = 0;
    int miesiac = 0;
    QString symbol;
    int pozP = 0;
    int kodP = 0;
    QString opisPrac; // "SUMA" on a total row
    QString konto;
    int pozS = 0;
    int kodS = 0;
    QString opisSklad;
    double wartosc = 0;
    QString druk;
    QString wynik;
    QString opisZatr; // the employment within the month; blank over the whole month
    QString dzial;
};

struct ComponentSum { // a row of D_SUM
    int kodS = 0;
    double wartosc = 0;
    QString opisSklad;
    QString druk;
    QString wynik;
};

struct PrintEmployee { // a row of D2_TMP
    int rok = 0;
    int miesiac = 0;
    QString symbol;
    int kodP = 0;
    QString opisPrac;
    QString konto;
    QString dzial;
    std::array<double, 16> kw{};
    double kwDw = 0;
    QString druk;
};

struct ListPrintOptions {
    bool detailed = false;                        // "szczegółowa"
    QString department = QStringLiteral("\?\?\?-\?\?\?"); // every department
    std::array<int, 16> columns{};                // slp_1 .. slp_16 (0: an empty column)
    int payout = 0;                               // slp_dw
};

struct ListPrintout {
    std::vector<PrintLine> lines;            // D_TMP in its order: employees by name, then totals
    std::map<int, ComponentSum> sums;        // D_SUM by component number
    std::vector<PrintEmployee> employees;    // D2_TMP (not for the detailed list), by department
    QStringList titles;                      // tkw_1 .. tkw_16
};

// True for the department filter that takes every employee.
bool everyDepartment(const QString& filter);

// The employment text of an employee hired on `hired` with the term ending on `termEnd` (null
// dates: not set) for the month: blank when the employment covers the whole month, else
// "yyyy.mm.dd - yyyy.mm.dd" of its part of the month.
QString employmentWithin(const QDate& hired, const QDate& termEnd, int year, int month);

// Builds the working tables for `list`; false when its rows could not be read (already told
// to the global handler).
bool buildListPrintout(store::Session& session, const ShownList& list, const ListPrintOptions& options,
                       ListPrintout& out);

} // namespace zep::payroll
