#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

// Year sums over the stored payroll lists, for the payroll formulas (sum_rok), the PIT-11
// window (jest_ZEP, get_skl_ZEP) and the declaration file (open_fd). They read the list
// tables through their shared aliases: LST (LISTY_PL), LSS (LISTY_SK), A_LST (ARCH_LST),
// A_SKL (ARCH_SKL) and PRAC. A missing alias or a failing read is told to the global handler
// and counts as no rows. None of them changes which work area is selected.

namespace zep::personnel {

// The list and employee being calculated: akt_rok, akt_mies, akt_list, akt_prac.
struct ListContext {
    int year = 0;
    int month = 0;
    QString list; // 4 characters, blanks until the first calculation of the run
    int employee = 0;

    static ListContext fromPublic(); // the public variables as they stand
};

// The year's sum of component `component` for the employee in hand: every open list of the
// context's year (status "N") but the one being calculated, and every closed list of that
// year, months 0 to 12; of each list the first row of the employee with that component, in
// tag order. 0 when the component, the year or the employee is 0, or no list has been
// calculated yet. Rounded to 2 decimals. LST and A_LST are left on tag 2 on the record they
// stood on; LSS and A_SKL on tag 1, moved.
double sum_rok(store::Session& areas, const ListContext& context, int component);
double sum_rok(int component); // the program's work areas and calculation context

// The PIT-11 period of one employee in one year (p11_od, p11_do).
struct Pit11Period {
    QDate from;
    QDate to;
};

// True when A_SKL holds a closed value row of the employee in the year. With the employee's
// PRAC record current, narrows `period` (set by the caller to the whole year): to the hiring
// date when it falls in the year, to the dismissal date when it falls in the year, and then
// on to the last day of the latest month with closed values when that month is later. PRAC
// is not moved; A_SKL is left on tag 2, moved.
bool jest_ZEP(store::Session& areas, int kod, int year, Pit11Period& period);
bool jest_ZEP(int kod, int year); // work areas; narrows the public p11_od and p11_do

// The signed sum of the employee's closed values of the year: components c[0]..c[3] added,
// c[4] subtracted (0 = none; a component among the first four is never subtracted); 0 when
// all five are 0. The employee's rows of the year are found through A_SKL's tag 2 by a cursor
// of its own; A_SKL is left at the end of the table in its current order.
double get_skl_ZEP(store::Session& areas, int kod, int year, const std::array<int, 5>& components);
double get_skl_ZEP(int kod, int year, int c1, int c2, int c3, int c4, int c5);
// The same sums for several definitions (the boxes of a form) from one pass over the rows:
// one sum per definition, in their order.
std::vector<double> get_skl_ZEP(store::Session& areas, int kod, int year,
                                const std::vector<std::array<int, 5>>& definitions);

// Creates `file` (the program's path text), or empties an existing one, open for reading and
// writing, and gives its file descriptor (close it with ::close), or -1 when it cannot be
// created.
int open_fd(const QString& file);

} // namespace zep::personnel
