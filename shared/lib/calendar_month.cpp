/*
 * Finds a month record in the calendar table and makes it when it is not there. The public call
 * looks once without a lock, then locks the table and hands over to ensureMonth, which looks again
 * and builds the record from the default pattern or from the firm's month. All writing goes
 * through appendMonth and relies on that lock being held. The helpers share one cursor, so each
 * seek also decides which record the next step reads.
 */
#include "shared/lib/calendar_month.h"

#include "shared/lib/conv.h"
#include "shared/lib/errhandle.h"

#include <QDate>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zep {

namespace {

using store::Cursor;
using store::Status;

// A failing seek counts as not found and is not reported here.
bool found(Cursor& day, const QString& key)
{
    store::Result<bool> r = day.seek(key.toStdString());
    return r && *r;
}

// Up to 40 tries with 25 ms between them, about one second in which the calling thread is blocked.
// Only a lock held elsewhere is worth waiting for; another failure ends the tries at once.
bool lockTable(Cursor& day)
{
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 40; ++attempt) {
        Status s = day.lockFile();
        if (s)
            return true;
        if (s.code() != store::Code::FileLocked)
            return false;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

// Day 5 with "D_" gives "D_05": the field names carry two digits.
std::string dayField(const char* prefix, int day)
{
    return prefix + strzero(day, 2).toStdString();
}

bool isFixedHoliday(int month, int day)
{
    return (month == 1 && day == 1) || (month == 5 && (day == 1 || day == 3)) ||
           (month == 11 && day == 1) || (month == 12 && (day == 25 || day == 26));
}

// The fields of the new record, in the order they are written; the key fields come last, so
// that a record left half-written never reads as a month.
using Fields = std::vector<std::pair<std::string, store::Value>>;

Fields defaultFirmMonth(int year, int month)
{
    Fields f;
    const int days = dni_mies(year, month);
    for (int d = 1; d <= days; ++d) {
        const QDate date(year, month, d);
        const char* kind = "R";
        const char* from = "08:00";
        const char* to = "16:00";
        // Holidays are tested before Saturday, so 1 May 2021, a Saturday, gets "S" with 00:00 and
        // not "W".
        if (isFixedHoliday(month, d) || date.dayOfWeek() == Qt::Sunday) {
            kind = "S";
            from = to = "00:00";
        } else if (date.dayOfWeek() == Qt::Saturday) {
            kind = "W";
            from = "10:00";
            to = "14:00";
        }
        f.emplace_back(dayField("D_", d), kind);
        f.emplace_back(dayField("OD_", d), from);
        f.emplace_back(dayField("DO_", d), to);
    }
    return f;
}

// Reads the record the cursor stands on, which must be the firm's month. The four key fields are
// left out because appendMonth adds those of the new record.
Fields copyOf(Cursor& day)
{
    Fields f;
    const auto& fields = day.table().fields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const std::string& name = fields[static_cast<std::size_t>(i)].name;
        if (name == "ROK" || name == "MIESIAC" || name == "TYP_GRAF" || name == "KOD")
            continue;
        store::Result<store::Value> v = day.get(i);
        if (v)
            f.emplace_back(name, *v);
    }
    return f;
}

// Appends the month under the lock already held; false after a failure (reported).
bool appendMonth(Cursor& day, Fields fields, int year, int month, const QString& kind, int number)
{
    fields.emplace_back("ROK", year);
    fields.emplace_back("MIESIAC", month);
    fields.emplace_back("TYP_GRAF", kind.toStdString());
    fields.emplace_back("KOD", number);
    const QString file = QString::fromStdString(day.table().path());
    Status s = day.appendBlank();
    if (!s) {
        reportStatus(s, file);
        return false;
    }
    for (const auto& [name, value] : fields) {
        s = day.replace(name, value);
        if (!s)
            break;
    }
    // Flushed only when each field was written; `s` then holds the first failure of either step
    // for the check below.
    if (s)
        s = day.flush();
    if (!s) {
        reportStatus(s, file);
        (void)day.deleteRecord();
        return false;
    }
    return true;
}

// Finds or makes the month with the lock held.
bool ensureMonth(Cursor& day, int year, int month, const QString& kind, int number)
{
    const QString key = calendarKey(year, month, kind, number);
    if (found(day, key))
        return true;
    if (kind == QLatin1String("F"))
        return appendMonth(day, defaultFirmMonth(year, month), year, month, kind, 0);
    // Goes one level deep at most, since the call for "F" returns before it gets here.
    if (!ensureMonth(day, year, month, QStringLiteral("F"), 0))
        return false;
    // Puts the cursor on the firm's record, whether it was found or just appended, because copyOf
    // reads the current one.
    if (!found(day, calendarKey(year, month, QStringLiteral("F"), 0)))
        return false;
    // copyOf finishes before appendMonth starts, so the values are read before appendBlank moves
    // to the new record.
    return appendMonth(day, copyOf(day), year, month, kind, number);
}

} // namespace

// Year 2024, month 3, kind "P", number 17 give "2024 3P      17", 15 characters. The padding must
// stay, as the seek compares by position.
QString calendarKey(int year, int month, const QString& kind, int number)
{
    return str(year, 4) + str(month, 2) + kind.left(1) + str(number, 8);
}

bool dod_kal_m(store::Session& session, int year, int month, const QString& kind, int number)
{
    Cursor* day = session.cursor("DAY");
    if (!day)
        return true;
    // Must come before the key is built, or a firm month would be looked up under an employee's
    // number.
    if (kind == QLatin1String("F"))
        number = 0;
    if (!day->setOrder(1))
        return false;
    if (found(*day, calendarKey(year, month, kind, number)))
        return true;
    // Refuses a year and month without days before the lock is taken.
    if (dni_mies(year, month) == 0)
        return false;

    // Another workstation may be making the same month: look again under the lock.
    if (!lockTable(*day))
        return false;
    // The result is kept so that the table is unlocked after a failure too.
    const bool ok = ensureMonth(*day, year, month, kind, number);
    (void)day->unlockFile();
    return ok;
}

} // namespace zep
