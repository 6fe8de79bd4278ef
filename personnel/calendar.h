#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Firm and personal month calendars as the calendar window draws them and the day schedule
// writes them. Every routine works on the calendar table of the program's work areas (alias
// `DAY`, looked up on tag 1) and leaves its order on tag 1 with the pointer moved.

namespace zep::personnel
{

struct YearMonth {
    int year = 0;
    int month = 0;
    bool operator==(const YearMonth&) const = default;
};

// The months that the calendar window draws for a span: the month of `start`, then each
// later month whose first day lies at most `span` days after `start` (a span below 0 counts
// as 0). Each month is given once, in order.
std::vector<YearMonth> calendarMonths(const QDate& start, int span);

// The week of the year: weeks begin on Monday, week 1 being the week that holds 1 January.
int calendarWeek(const QDate& day);

// One day of a month record: its kind ("S", "W", "R", blank when the record has none) and
// its hours as stored.
struct CalendarDay {
    QString kind;
    QString from;
    QString to;
};

// The days of the month record (year, month, kind, person): index 0 is day 1. Nothing when
// the record is missing or `DAY` is not open.
std::optional<std::array<CalendarDay, 31>> readCalendarMonth(int year, int month,
                                                             const QString& kind, int person);

// What showing a month does to the table before it is drawn: the month record of the kind
// and person made when missing (dod_kal_m), and a record of that month whose kind of
// calendar is blank deleted, one per day of the month at most. The month's days afterwards,
// as readCalendarMonth gives them.
std::optional<std::array<CalendarDay, 31>> prepareCalendarMonth(int year, int month,
                                                                const QString& kind, int person);

// The caption of the calendar window ("Kalendarz - ") and of the day schedule ("GRAFIK - "):
// the firm's three address lines, or the employee's code, names and position. The employee is
// sought in `PRAC` on tag 1 and left current there.
QString calendarCaption(const QString& kind, int person);
QString scheduleCaption(const QString& kind, int person);

// The hours bar of a personal working day in a cell `cellWidth` wide, scaled over the hour
// window `windowFrom`..`windowTo` (hh:mm): its left offset and width inside the cell. Nothing
// when the day lies wholly outside the window.
struct HoursBar {
    int offset = 0;
    int width = 0;
};
std::optional<HoursBar> hoursBar(const QString& from, const QString& to, int cellWidth,
                                 const QString& windowFrom = QStringLiteral("06:00"),
                                 const QString& windowTo = QStringLiteral("22:00"));

// The day schedule: the kind chosen for a run of days.
enum class DayChoice { Holiday = 1, DayOff = 2, WorkingDay = 3 };

struct Schedule {
    DayChoice choice = DayChoice::WorkingDay;
    QString from = QStringLiteral("00:00");
    QString to = QStringLiteral("00:00");
    int days = 30;
    // Monday first.
    std::array<bool, 7> weekdays{};
};

// What the day schedule proposes for `date`: a Sunday a holiday for one day; any other day a
// working day for 30 days with the day's hours of the month record when there is one
// ("00:00" to "00:00" otherwise); only the date's own weekday ticked.
Schedule proposeSchedule(const QDate& date, const QString& kind, int person);

// The hours as a working day stores them: the first five characters, a start before "00:00"
// as "00:00", an end after "23:59" as "23:59" and before "00:01" as "00:01".
QString scheduleStart(const QString& typed);
QString scheduleEnd(const QString& typed);

// Why a working day's hours cannot be stored (the message for the user), or an empty text:
// an hour that is no time of day once stored. A start after the end (a night shift) is
// stored as typed.
QString scheduleRefusal(const Schedule& schedule);

// Writes the schedule to the calendar of `kind` and `person`: from `date` on, `days` days,
// each day whose weekday is ticked, in the month record of that day (made complete first when
// missing), each day flushed to disk at once. Working days take the hours as scheduleStart
// and scheduleEnd store them; holidays and days off "00:00" to "00:00". False when a month
// could not be made or a day not written (the user has been told); the days before it stay
// written.
bool saveSchedule(const QDate& date, const QString& kind, int person, const Schedule& schedule);

} // namespace zep::personnel
