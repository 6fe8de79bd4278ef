#pragma once

#include <QDate>
#include <QString>

namespace zep {

// Look-ups that grid columns, report layouts and formulas call by name. They read the tables
// of the program's work areas (workAreas()) through their aliases and never change the
// selected work area; the order and record pointer of a table they read stay where the
// look-up left them (described with each routine), so a caller sets the order it needs
// before it seeks. A table that is not open, or an index that fails, goes to the global
// handler and the routine gives its "nothing found" result.

// The months of the year of records `mm_rok` that have employee `kod`'s own calendar in
// `DAY`: each such month as two digits followed by ", " ("01, 02, 05, "), the empty text when
// none has one, "kalendarz indywidualny - cały rok" when all twelve have. `DAY` is left on
// tag 1, on the last month looked up (at the end of the table when it is missing).
QString prac_kale(double kod);

// One item of person `kod` of `PRAC`: "O" "[" + the code + "] " + surname + " " + first name,
// "T" the telephone, "K" the account number trimmed, "P" the PESEL, any other letter the NIP
// (telephone, PESEL and NIP as stored). The empty text when `PRAC` holds no such person.
// `kind` is not used. `PRAC` is left on tag 1, on that person (at the end when absent).
QString rej_kli(const QString& kind, double kod, const QString& item);

// "(" + `kod` + ") - " + the department's two names trimmed and joined by a blank; only
// "(" + `kod` + ") - " when `DZ` holds no department of that code (the whole code must match:
// "1" is not department "10"). `DZ` is left on tag 1, on the department or at the end.
QString ops_dzial(const QString& kod);

// The average exchange rate of currency `waluta`: 1 for the zloty (a code that occurs in
// "ZL | ZL|ZLP|PLN"), without reading any table; otherwise `kurs_sr` of the currency's last
// entry in tag 1 of `tab_kurm` (the newest rate when the key goes on with the date), 0 when
// it has none. `tab_kurm` is left on tag 1, on that entry or at the end.
double ask_krs(const QString& waluta);

// What a right click on a day cell of the firm calendar does to the tables (the day cells
// take it through setDayToggle): makes sure the firm month of `day` exists in `DAY`, made as
// dod_kal_m makes a missing firm month, and gives the day the kind toggledDayKind names, its
// hours unchanged. True when the day was changed; false when the month could not be made or
// the record could not be written (the user has been told). `DAY` is left on tag 1, on the
// month.
bool toggleFirmDay(const QDate& day);

} // namespace zep
