#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>

// Counting absence days on the calendars and the per-month day totals (UKL_DNI, alias UDN)
// that the payroll formulas read as @D000@ and @Dnnn@. Calendars are the month records of
// FREE_DAY (alias DAY): an employee's own month (kind "P", the employee's code) else the
// firm's (kind "F", 0). A day counts for an absence day type when its kind (S, W or R) is
// one of the kinds ticked for the type (d_taNNN, d_tbNNN, d_tcNNN); a blank kind never does.

namespace zep::personnel {

constexpr int kDayTypes = 40;

// The name of day type n (d_ktNNN) as stored, untrimmed; empty outside 1..40.
QString opis_dw(int n);
// The day kinds counted for type n: its three flags joined; empty outside 1..40.
QString countedKinds(int n);

// "Surname First-name" of the employee (PRAC, tag 1), trimmed; empty when there is none.
// PRAC is left on tag 1 on that employee (at the end of the table when not found).
QString opis_pr(store::Session& areas, double kod);
// The same for the employee that `prac` (a cursor on PRAC) stands on.
QString employeeName(store::Cursor& prac);
QString opis_pr(double kod);

// The day kinds of calendar months (31 letters, day 1 first), read through DAY's tag 1 and
// kept for the life of the object, so that a long count reads each month once.
class CalendarMonths {
public:
    explicit CalendarMonths(store::Session& areas) : m_areas(areas) {}

    // The month record's day kinds, or nullptr when there is no such record.
    const QString* find(int year, int month, const QString& kind, int number);
    // The employee's own month (kod not 0), else the firm's; nullptr when neither exists.
    const QString* of(int year, int month, int kod);
    // Makes sure the firm month exists (dod_kal_m), once per month for this object.
    bool ensureFirm(int year, int month);

private:
    store::Session& m_areas;
    std::map<QString, std::optional<QString>> m_months;
    std::map<int, bool> m_ensured;
};

// The days from `first` to `last`, both included, that count for day type `type`, on the
// employee's own calendar of each month, else the firm's (kod 0: the firm's alone). A first
// date after the last gives 0, and so does a count above 1000 days. A month without a firm
// calendar gives nullopt after the message "Nie został zdefiniowany kalendarz za MIESIĄC RRRR
// roku..." (4 seconds), and also when DAY is not open (told to the handler). DAY is left on
// tag 1, moved; the selected work area stays.
std::optional<int> countDays(store::Session& areas, const QDate& first, const QDate& last, int kod,
                             int type, CalendarMonths* calendars = nullptr);
// As countDays, 0 for a missing firm calendar.
int il_days(store::Session& areas, const QDate& first, const QDate& last, int kod, int type);
int il_days(const QDate& first, const QDate& last, int kod, int type);

// The employee's working days of the month within the employment (DNI_000): days of kind R
// on the employee's own calendar of the month, else the firm's, from the hiring date and up
// to the dismissal date when these fall in the month. The firm month is made when missing.
// An employee that PRAC does not hold counts the whole month. nullopt: no calendar could be
// had for the month.
std::optional<int> workingDays(store::Session& areas, int kod, int year, int month,
                               CalendarMonths* calendars = nullptr);

// Progress of a rebuild: `done` of `total` groups of absence pieces.
using RebuildProgress = std::function<void(int done, int total)>;

// Rebuilds the day totals of `fromYear` and every later year from the absence pieces
// (PRZERWY, alias PRW): one UKL_DNI record per employee and settlement month with pieces,
// DNI_001..DNI_040 the days of each type on the calendar of each piece's own month, DNI_000
// as workingDays gives it. Totals of those years whose month no longer has a piece are
// removed; earlier years are never touched. Records are reused in place (deleted ones too),
// so repeated rebuilds do not grow the file. The rebuild holds UKL_DNI's file lock, so two
// workstations never rebuild at once; one that waits longer than `lockWaitMs` gives up with
// a message. Shows the wait window "Analiza kartoteki dni wolnych - czekaj..." while it runs.
// False when the rebuild could not be done whole (told to the user or the handler); a month
// whose working days cannot be counted (a settlement month outside 1..12, no calendar) is
// named to the user with its employee and piece, and its DNI_000 is 0.
bool check_days(store::Session& areas, int fromYear, const RebuildProgress& progress = {},
                int lockWaitMs = 60000);
bool check_days(const RebuildProgress& progress = {}); // work areas, from mm_rok
// The same rebuild for the employees in `employees` alone: their day totals of `fromYear` and
// later come out as check_days makes them, every other employee's stay as they are. For the
// windows that change the absences of known employees. PRW and UDN keep their positions.
bool check_days_of(store::Session& areas, int fromYear, const std::set<int>& employees,
                   int lockWaitMs = 60000);

} // namespace zep::personnel
