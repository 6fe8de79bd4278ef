#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

// The preparation of an open payroll list and its calculation run: the list header made or
// updated, a value row for every employee of the employee template and every component of
// the component template, each employee calculated by the payroll engine. Also the zeroing of
// the temporary components. Tables through their shared aliases: LST, LSS, SZ_S, SZ_SL, SZ_P,
// SZ_PL, PRAC, DAY, SKL, PSKL, and what the engine and the day totals read.

namespace zep::payroll {

// The fields of the preparation window.
struct ListForm {
    int month = 0;
    int year = 0;
    QString symbol;            // four characters, capitals
    QString name;
    QString componentTemplate; // SZABL_S symbol
    QString employeeTemplate;  // SZABL_P symbol
    int algorithmSet = 0;
    int parameterSet = 0;
    QDate listDate;
};

// The form of the current LST record; empty when LST stands on no list.
ListForm formOfCurrentList(store::Session& session);
// "Nowa lista" on `today`: the month and year of today, LP and the month, "Lista za " with
// the month's name and the year, the first component template in symbol order and the first
// employee template in the table's current order, sets 1 and 1, today as the list date.
ListForm proposeNewList(store::Session& session, const QDate& today);

// What became of a run.
enum class RunOutcome {
    Refused,    // stopped before anything of the list was written; the window stays open
    NoCalendar, // no firm calendar month: nothing of the list written; the window closes
    Done,       // the list is calculated; the window closes
};

struct RunHooks {
    // Switches the open sets (open_alg); false when a set could not be opened.
    std::function<bool(int algorithmSet, int parameterSet)> openSets;
    // Rebuilds the day totals from `fromYear` on (check_days); false when it could not.
    std::function<bool(int fromYear)> rebuildDays;
    // Progress: `done` employees begun of `total`, the employee's names.
    std::function<void(int done, int total, const QString& names)> progress;
};

// "Przelicz listę". `newList`: the window is in new-list mode (the symbol must be free among
// the open lists of the month). `activeYear` is the active year of records: the day totals
// are rebuilt from it, or from the list's year when that is earlier. `now` stamps a new header.
RunOutcome calculateList(store::Session& session, const ListForm& form, bool newList, int activeYear,
                         const QDateTime& now, const RunHooks& hooks);

// Every list whose calculation run was cut short (the program or the machine stopped during
// it, so the list may hold values of two runs) and that no workstation holds now is
// calculated again with the templates and sets its header names, and the user is told.
// Called when the payroll lists window opens. Gives the number of lists finished.
int finishInterruptedRuns(store::Session& session, int activeYear, const QDateTime& now, const RunHooks& hooks);

// "Zeruj składn.chwilowe": every standing value of a component of kind "D" flagged for
// zeroing gets 0 and empty dates, for every employee. False when a write failed (reported).
bool zeroTemporary(store::Session& session);

// The list symbol as stored: four characters, capitals, blank-padded.
QString listSymbol(const QString& typed);

} // namespace zep::payroll
