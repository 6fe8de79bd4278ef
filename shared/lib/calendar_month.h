#pragma once

#include "shared/store/session.h"

#include <QString>

namespace zep {

// Calendar month records: one `FREE_DAY` record (alias `DAY`) per year, month, kind ("F" the
// firm's, "P" one employee's) and number (the employee's code, 0 for the firm).

// Makes sure the month record exists. A missing firm month is made with the default pattern:
// "S" 00:00-00:00 on 1 January, 1 May, 3 May, 1 November, 25 and 26 December and on Sundays,
// "W" 10:00-14:00 on Saturdays, "R" 08:00-16:00 on the other days; a missing employee month
// as a copy of the firm month as it stands (made first when missing). The number is ignored
// for "F". True when the record exists afterwards; also when `DAY` is not open (nothing is
// done then). False when it could not be made: the table locked by another workstation for
// longer than a moment, no index, a failing write (told to the global handler; a record
// appended half-way is deleted again).
// The month is made while the table is locked and only after a second look under the lock,
// so two workstations never make the same month twice. The order and pointer of `DAY` are
// left changed; the selected work area stays as it was.
bool dod_kal_m(store::Session& session, int year, int month, const QString& kind, int number);

// The tag-1 key of a month record: year in 4, month in 2, kind, number in 8 characters.
QString calendarKey(int year, int month, const QString& kind, int number);

} // namespace zep
