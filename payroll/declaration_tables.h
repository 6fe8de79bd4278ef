#pragma once

#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The reads that the statutory declarations make of the shared tables, each through a cursor
// of its own over the table that the session holds open, so that the record and order that
// the windows show are never moved: employees (PRAC), open and closed payroll lists (LST, LSS,
// A_LST, A_SKL), contracts (UMZ), absence pieces (PRW), components (SKL) and the firm calendar
// (DAY).

namespace zep::payroll {

class DeclarationTables {
public:
    explicit DeclarationTables(store::Session& session);
    ~DeclarationTables();

    // False when one of the tables is not open or has no index; missing() names it.
    bool isValid() const { return m_missing.isEmpty(); }
    QString missing() const { return m_missing; }

    // Employees in employee-number order, from the first; `each` returns false to stop.
    void persons(const std::function<bool(store::Cursor& prac)>& each);
    int personCount();

    // The person's value rows (component, value) on the open lists (status "N") of the month,
    // list by list in the order of their symbols, and on the closed lists of the month.
    void openListRows(int year, int month, int kod, const std::function<void(int, double)>& row);
    void closedListRows(int year, int month, int kod, const std::function<void(int, double)>& row);

    // The person's contracts in the order of their contract dates.
    void contracts(int kod, const std::function<void(store::Cursor& umz)>& each);

    // The person's absence pieces settled in the month, in the order of their start dates.
    void absences(int kod, int year, int month, const std::function<void(store::Cursor& prw)>& each);

    // The ZUS code of component `pozycja`; empty when there is no such component.
    QString zusCode(int pozycja);

    // Working days (kind "R") of the firm calendar month; nothing when the month is missing.
    std::optional<int> workingDays(int year, int month);

private:
    std::unique_ptr<store::Cursor> own(store::Session& session, const char* alias, int tag);

    QString m_missing;
    std::unique_ptr<store::Cursor> m_prac, m_lst, m_lss, m_alst, m_askl, m_umz, m_prw, m_skl, m_day;
};

} // namespace zep::payroll
