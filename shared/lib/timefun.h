#pragma once

#include <QDateTime>
#include <QString>

namespace zep {

// Time arithmetic and small grid routines of the calendar and contracts screens.

// Seconds since midnight of a time text hh:mm:ss. The hours, minutes and seconds are the
// numbers between the colons, so "08:30:15", "08:30" and "8:30" all read as they are written
// ("8:30" is 8 hours 30 minutes); a text without a colon is read by position (hours in
// characters 1-2, minutes 4-5, seconds 7-8). A negative part counts as 0. Hours above 24,
// or minutes or seconds above 60, give 0; "24:00:00" gives 86400.
double timetosec(const QString& time);

// Seconds from the time of day `t1` to `t2` (as `timetosec` reads them), 0 when `t2` is
// earlier.
double licz_czas(const QString& t1, const QString& t2);

// Seconds from `d1` to `d2`: the days between their dates (0 when `d2`'s date is earlier)
// times 86400, plus `d2`'s time of day less `d1`'s. Negative when both lie on one day and `d2`
// is earlier. The date-times are read as wall-clock dates and times, whatever their time zone.
double licz_time(const QDateTime& d1, const QDateTime& d2);

// `licz_time` in hours, with fraction.
double licz_godz(const QDateTime& d1, const QDateTime& d2);

// The colour of month `month`: the public colour "kol_" followed by the month in two digits
// for 1..12 (read through the registry, which refuses it while nobody declares it), else
// `kol_bad`. Colours are numbers red + 256 * green + 65536 * blue.
double fun_kol_mies(int month);

// True when `pattern` has, at every position of `text`, "?" or the text's own character; a
// pattern shorter than the text fails, pattern characters past the text's end are not read.
bool test_ukl(const QString& text, const QString& pattern);

// The kind that a right click on a firm calendar day gives it: "R" for a day off ("W"),
// "W" for any other kind.
QString toggledDayKind(const QString& kind);

} // namespace zep
