#pragma once

#include "payroll/list_close.h"
#include "shared/store/session.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the payroll lists window shows of one list: its employees (the working table L_TMP)
// and one employee's component lines (S_TMP), read through a key look-up of the list's rows.

namespace zep::payroll {

// The list shown: an open list by year, month and symbol, a closed one by its stamp (with
// its year, month and symbol for the lines).
struct ShownList {
    bool closed = false;
    OpenList open;
    ClosedList stamp;
    QString name;
};

struct ListEmployee { // a row of L_TMP
    int rok = 0;
    int miesiac = 0;
    QString symbol;
    int pozP = 0;
    int kodP = 0;
    QString opisPrac;
    double wartosc = 0;
    QString zrodlo; // "AKT" or "OLD"
};

struct ListLine { // a row of S_TMP
    int rok = 0;
    int miesiac = 0;
    QString symbol;
    int pozS = 0;
    int kodS = 0;
    QString opisSkl;
    double kwota = 0;
    double wartosc = 0;
    std::uint32_t rekord = 0;
    QString zrodlo;
    QString def; // "T" for a component of kind "D"
};

// The alias of the list's value rows (LISTY_SK for an open list, ARCH_SKL for a closed one) and
// the record numbers of its rows (of one employee when `employee` is not 0) in key order;
// nothing when the look-up failed.
const char* listRowsAlias(const ShownList& list);
std::optional<std::vector<std::uint32_t>> listRowRecords(store::Cursor& rows, const ShownList& list, int employee);
// The same rows walked once: `each` is called with `rows` standing on each of them in turn.
// False when the look-up or a step failed (told to the handler).
bool walkListRows(store::Cursor& rows, const ShownList& list, int employee, const std::function<void()>& each);

// The list's employees in the order of their names (case ignored), each with the value of
// component `payout` (the last such row; 0 without one).
std::vector<ListEmployee> listEmployees(store::Session& session, const ShownList& list, int payout);
// The employee's lines on the list in template-position order.
std::vector<ListLine> employeeLines(store::Session& session, const ShownList& list, int employee);

// "2017-03 [LP03]  Lista za MARZEC 2017" and "2017-03-LP03".
QString listCaption(const ShownList& list);
QString exportBaseName(const ShownList& list);
// The export path without ".xls": the folder with a trailing backslash (none when empty) and
// the base name.
QString exportPath(const QString& folder, const QString& baseName);

// Writes the lines to an Excel 5 file, one column per field of S_TMP; false with the reason.
bool exportLines(const QString& path, const std::vector<ListLine>& lines, QString* error = nullptr);

} // namespace zep::payroll
