/*
 * Reads, prepares and changes the month records of DAY, where one record holds the kind and hours
 * of up to 31 days, and works out what calendar and schedule views show. Reads go through
 * seekDay() and daysOf(). A schedule can be proposed from the stored day and checked by
 * scheduleRefusal(); saveSchedule() writes it day by day through writeDay(), which locks, replaces
 * and flushes. The firm's calendar is kind F and is kept under person 0. The DAY cursor belongs to
 * the work areas, so look-ups here move it for other users of that area.
 */
#include "personnel/calendar.h"

#include "personnel/fields.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace zep::personnel
{

namespace
{

using store::Cursor;
using store::Status;

const char* const kProcedure = "kalend";

QString fileOf(const Cursor& cursor)
{
    return QString::fromStdString(cursor.table().path());
}

Cursor* dayTable()
{
    return workAreas().cursor("DAY");
}

// Puts `DAY` on tag 1 and looks `key` up; false when it is not there or the look-up failed
// (told to the handler).
bool seekDay(Cursor& day, const QString& key)
{
    Status s = day.setOrder(1);
    if (!s) {
        reportStatus(s, fileOf(day), QStringLiteral("SET ORDER TO 1"), QLatin1String(kProcedure));
        return false;
    }
    store::Result<bool> found = day.seek(key.toStdString());
    if (!found) {
        reportStatus(found.status(), fileOf(day), QStringLiteral("SEEK ") + key,
                     QLatin1String(kProcedure));
        return false;
    }
    return *found;
}

std::string dayField(const char* prefix, int day)
{
    return prefix + strzero(day, 2).toStdString();
}

std::array<CalendarDay, 31> daysOf(Cursor& day)
{
    std::array<CalendarDay, 31> days;
    // Day d goes to slot d - 1. All 31 sets of fields are read whatever the length of the month,
    // so a caller has to stop at the month's last day itself.
    for (int d = 1; d <= 31; ++d) {
        CalendarDay& cd = days[static_cast<std::size_t>(d - 1)];
        cd.kind = textOf(day, dayField("D_", d));
        cd.from = textOf(day, dayField("OD_", d));
        cd.to = textOf(day, dayField("DO_", d));
    }
    return days;
}

// Minutes since midnight of an hh:mm text (characters 1-2 and 4-5).
int minutesOf(const QString& hhmm)
{
    // 07:30 gives 7 * 60 + 30 = 450. A part that is empty or not a number counts as 0.
    return hhmm.left(2).trimmed().toInt() * 60 + hhmm.mid(3, 2).trimmed().toInt();
}

// Holds the record lock of the current record for a moment's tries; false when another
// workstation keeps it (the user is told).
bool lockCurrent(Cursor& day)
{
    using namespace std::chrono_literals;
    // Twenty tries with 25 ms after each make about half a second. Only a lock held elsewhere is
    // waited for; another error is reported and ends the loop at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        Status s = day.lockRecord();
        if (s)
            return true;
        if (s.code() != store::Code::RecordLocked && s.code() != store::Code::FileLocked) {
            reportStatus(s, fileOf(day), QStringLiteral("RLOCK()"), QLatin1String("graf_dnia"));
            return false;
        }
        std::this_thread::sleep_for(25ms);
    }
    dialogs().message(
        QStringLiteral("Kalendarz jest właśnie zmieniany na innym stanowisku - zmiana nie "
                       "została zapisana, spróbuj ponownie za kilka sekund..."),
        QStringLiteral("Przykro mi..."), 0, 4000);
    return false;
}

// Writes one day of the current month record and flushes the table.
bool writeDay(Cursor& day, int d, const QString& kind, const QString& from, const QString& to)
{
    if (!lockCurrent(day))
        return false;
    // replace() is given the alias and not the cursor, so `day` has to be the cursor of that area,
    // already standing on the month record. The lock is released before the result is looked at,
    // so a failed replace does not leave the record locked.
    const QString alias = QStringLiteral("DAY");
    const bool ok =
        replace(QString::fromStdString(dayField("D_", d)), store::Value(kind.toStdString()),
                alias) &&
        replace(QString::fromStdString(dayField("OD_", d)), store::Value(from.toStdString()),
                alias) &&
        replace(QString::fromStdString(dayField("DO_", d)), store::Value(to.toStdString()), alias);
    (void)day.unlockRecord();
    if (!ok)
        return false;
    const Status s = day.flush();
    if (!s) {
        reportStatus(s, fileOf(day), QStringLiteral("FLUSH"), QLatin1String("graf_dnia"));
        return false;
    }
    return true;
}

QString firmLines()
{
    QStringList lines;
    for (const char* name : {"line_adr1", "line_adr2", "line_adr3"}) {
        const PubValue* v = pub().find(QLatin1String(name));
        lines << (v && typeOf(*v) == PubType::Text ? std::get<QString>(*v).trimmed() : QString());
    }
    return lines.join(u' ');
}

struct Employee {
    QString code;
    QString imie;
    QString nazwisko;
    QString stanowisko;
};

Employee employee(int person)
{
    // The code is filled in before the look-up, so a caption still shows the number when PRAC or
    // the employee is missing.
    Employee e;
    e.code = QString::number(person);
    Cursor* prac = workAreas().cursor("PRAC");
    if (!prac || !prac->setOrder(1))
        return e;
    store::Result<bool> found = prac->seek(str(person, 6).toStdString());
    if (found && *found) {
        e.imie = trimmedOf(*prac, "IMIE");
        e.nazwisko = trimmedOf(*prac, "NAZWISKO");
        e.stanowisko = trimmedOf(*prac, "STANOWISKO");
    }
    return e;
}

} // namespace

std::vector<YearMonth> calendarMonths(const QDate& start, int span)
{
    std::vector<YearMonth> months;
    if (!start.isValid())
        return months;
    // A month is drawn whole or not at all: the start's month, and each later one whose first
    // day lies at most `span` days after the start.
    const QDate last = start.addDays(std::max(span, 0));
    // From 2024-01-15 a span of 16 ends on 31 January and gives January alone; 17 reaches 1
    // February and adds that month. A negative span counts as 0.
    for (QDate d(start.year(), start.month(), 1); d <= last; d = d.addMonths(1))
        months.push_back({d.year(), d.month()});
    return months;
}

int calendarWeek(const QDate& day)
{
    const int firstWeekday = QDate(day.year(), 1, 1).dayOfWeek(); // 1 Monday .. 7 Sunday
    // Weeks begin on Monday and week 1 is the one holding 1 January, however short, so this is not
    // the ISO week number. In 2023 that day is a Sunday (7): 1 January gives (0 + 6) / 7 + 1 = 1
    // and 2 January (1 + 6) / 7 + 1 = 2.
    return (day.dayOfYear() - 1 + firstWeekday - 1) / 7 + 1;
}

std::optional<std::array<CalendarDay, 31>> readCalendarMonth(int year, int month,
                                                             const QString& kind, int person)
{
    Cursor* day = dayTable();
    if (!day)
        return std::nullopt;
    // The person is ignored for the firm, so the key agrees with the one saveSchedule() uses.
    if (!seekDay(*day, calendarKey(year, month, kind, kind == QLatin1String("F") ? 0 : person)))
        return std::nullopt;
    return daysOf(*day);
}

std::optional<std::array<CalendarDay, 31>> prepareCalendarMonth(int year, int month,
                                                                const QString& kind, int person)
{
    Cursor* day = dayTable();
    if (!day)
        return std::nullopt;
    (void)dod_kal_m(workAreas(), year, month, kind, person);
    // A record of the month without a kind of calendar is a leftover: it goes.
    const QString blankKind = str(year, 4) + str(month, 2) + u' ';
    // Each round removes one leftover and the first miss ends the loop; the number of days in the
    // month only limits the rounds.
    for (int d = 0; d < dni_mies(year, month); ++d) {
        if (!seekDay(*day, blankKind))
            break;
        const Status s = day->deleteRecord();
        if (!s) {
            reportStatus(s, fileOf(*day), QStringLiteral("DELETE"), QLatin1String(kProcedure));
            break;
        }
    }
    return readCalendarMonth(year, month, kind, person);
}

QString calendarCaption(const QString& kind, int person)
{
    if (kind == QLatin1String("F"))
        return QStringLiteral("Kalendarz - firma: ") + firmLines();
    const Employee e = employee(person);
    return QStringLiteral("Kalendarz - pracownik: (") + e.code + QStringLiteral(")  ") + e.imie +
           u' ' + e.nazwisko + QStringLiteral("  -  ") + e.stanowisko;
}

QString scheduleCaption(const QString& kind, int person)
{
    if (kind == QLatin1String("F"))
        return QStringLiteral("GRAFIK - firma: ") + firmLines();
    const Employee e = employee(person);
    return QStringLiteral("GRAFIK - pracownik: (") + e.code + QStringLiteral(")   ") + e.imie +
           QStringLiteral("  ") + e.nazwisko + QStringLiteral(" - ") + e.stanowisko;
}

std::optional<HoursBar> hoursBar(const QString& from, const QString& to, int cellWidth,
                                 const QString& windowFrom, const QString& windowTo)
{
    const int wFrom = minutesOf(windowFrom);
    const int wTo = minutesOf(windowTo);
    const int window = wTo - wFrom;
    if (window <= 0)
        return std::nullopt;
    // The hours are cut to the window before scaling. For 08:00 to 16:00 in a window of 06:00 to
    // 22:00 and a cell 48 wide, the offset is 120 * 48 / 960 = 6 and the width 480 * 48 / 960 =
    // 24.
    const int barFrom = std::max(minutesOf(from), wFrom);
    const int barTo = std::min(minutesOf(to), wTo);
    if (barFrom > wTo || barTo < wFrom)
        return std::nullopt;
    HoursBar bar;
    bar.offset = static_cast<int>(std::lround(double(barFrom - wFrom) * cellWidth / window));
    bar.width =
        static_cast<int>(std::lround(double(std::max(0, barTo - barFrom)) * cellWidth / window));
    return bar;
}

Schedule proposeSchedule(const QDate& date, const QString& kind, int person)
{
    Schedule s;
    // A Sunday is proposed as a single holiday without reading the table; for other days the
    // stored hours are offered when the month has a record.
    if (date.dayOfWeek() == Qt::Sunday) {
        s.choice = DayChoice::Holiday;
        s.days = 1;
    } else if (auto month = readCalendarMonth(date.year(), date.month(), kind, person)) {
        const CalendarDay& d = (*month)[static_cast<std::size_t>(date.day() - 1)];
        s.from = d.from;
        s.to = d.to;
    }
    // Just the weekday of the date itself is ticked here. An invalid date has weekday 0, which
    // would index slot -1.
    if (date.isValid())
        s.weekdays[static_cast<std::size_t>(date.dayOfWeek() - 1)] = true;
    return s;
}

QString scheduleStart(const QString& typed)
{
    const QString t = typed.left(5);
    // The comparison is of text, which follows the clock as long as both hour digits are there. An
    // empty start becomes 00:00, while 8:00 passes unchanged and is turned down by
    // scheduleRefusal().
    return t < QLatin1String("00:00") ? QStringLiteral("00:00") : t;
}

QString scheduleEnd(const QString& typed)
{
    // The end is held between 00:01 and 23:59: 24:00 becomes 23:59, and an empty end or 00:00
    // becomes 00:01.
    const QString t = typed.left(5);
    if (t > QLatin1String("23:59"))
        return QStringLiteral("23:59");
    if (t < QLatin1String("00:01"))
        return QStringLiteral("00:01");
    return t;
}

QString scheduleRefusal(const Schedule& schedule)
{
    if (schedule.choice != DayChoice::WorkingDay)
        return QString();
    static const QRegularExpression hour(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    // The adjusted texts are tested and not the typed ones, because saveSchedule() stores these
    // same results. It does not run this test itself, so a caller has to do so first.
    const QString from = scheduleStart(schedule.from);
    const QString to = scheduleEnd(schedule.to);
    // A start after the end is a night shift and is stored as typed.
    if (!hour.match(from).hasMatch() || !hour.match(to).hasMatch())
        return QStringLiteral("Godziny pracy podaj w postaci gg:mm (od 00:00 do 23:59)...");
    return QString();
}

bool saveSchedule(const QDate& date, const QString& kind, int person, const Schedule& schedule)
{
    Cursor* day = dayTable();
    if (!day || !date.isValid())
        return false;
    if (kind == QLatin1String("F"))
        person = 0;
    QString dayKind = QStringLiteral("R");
    QString from = scheduleStart(schedule.from);
    QString to = scheduleEnd(schedule.to);
    // R marks a working day and S a holiday; the remaining choice is W. For S and W both hours are
    // stored as 00:00 whatever was typed.
    if (schedule.choice != DayChoice::WorkingDay) {
        dayKind = schedule.choice == DayChoice::Holiday ? QStringLiteral("S") : QStringLiteral("W");
        from = to = QStringLiteral("00:00");
    }
    // The count is of calendar days, not of days written: from Monday 2024-01-01 with 14 days and
    // Monday alone ticked, 1 and 8 January are written. Zero days write nothing and still return
    // true.
    for (int i = 0; i < schedule.days; ++i) {
        const QDate d = date.addDays(i);
        if (!schedule.weekdays[static_cast<std::size_t>(d.dayOfWeek() - 1)])
            continue;
        // A run may cross into another month, so the month is prepared and its record sought again
        // for each ticked day. A failure stops the run, and the days written before it stay.
        if (!dod_kal_m(workAreas(), d.year(), d.month(), kind, person))
            return false;
        if (!seekDay(*day, calendarKey(d.year(), d.month(), kind, person)))
            return false;
        if (!writeDay(*day, d.day(), dayKind, from, to))
            return false;
    }
    return true;
}

} // namespace zep::personnel
