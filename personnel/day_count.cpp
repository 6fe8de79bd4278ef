/*
 * Counts absence and working days on month calendars held as strings of day letters, and rewrites
 * the monthly day totals from the absence pieces. A rebuild takes the file lock, gathers the
 * pieces into groups by settlement month and employee, notes the numbers of the existing total
 * records, then counts and writes group by group, deletes the totals left over and flushes. The
 * counting functions share CalendarMonths, which caches months, so a firm month has to be ensured
 * before its letters are fetched. DayTotals must be loaded before its first write, and its
 * leftovers may be dropped only after the last one.
 */
#include "personnel/day_count.h"

#include "personnel/fields.h"
#include "personnel/pub_access.h"
#include "personnel/table_walk.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

#include <array>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

namespace zep::personnel {

namespace {

// Compared with the days counted, not with the length of the span: 1000 is still returned, 1001
// becomes 0.
constexpr int kMostDays = 1000;

// Days are numbered from 1, the letters from 0: with kinds "RRSW..." and counted "SW ", day 3
// reads S and counts, day 1 reads R and does not. A blank day is refused before the search, so a
// blank inside `counted` cannot match it. A null `kinds`, meaning no calendar, counts nothing.
bool dayCounts(const QString* kinds, int day, const QString& counted)
{
    if (!kinds || day < 1 || day > kinds->size())
        return false;
    const QChar kind = kinds->at(day - 1);
    return kind != u' ' && counted.contains(kind);
}

// The wait window for as long as the object lives.
struct WaitWindow {
    explicit WaitWindow(const QString& text) { dialogs().wait(text); }
    ~WaitWindow() { dialogs().waitClear(); }
};

// One absence with both end dates included. The values are kept as read, so the type may lie
// outside 1..kDayTypes and a date may be invalid; rebuildGroups passes over such pieces.
struct Piece {
    QDate from;
    QDate to;
    int type = 0;
};

// One group becomes one day-total record. Year and month are those of the settlement, which need
// not be the months that the dates of its pieces fall in.
struct Group {
    int year = 0;
    int month = 0;
    int kod = 0;
    std::vector<Piece> pieces;
};

using MonthKey = std::tuple<int, int, int>; // employee, year, month

// Adds the piece that `prw` stands on (of `year` and employee `kod`) to the last group, or to a
// new one when it begins another settlement month or employee.
void addPiece(std::vector<Group>& groups, store::Cursor& prw, int year, int kod)
{
    const int month = static_cast<int>(numberOf(prw, "MIESIAC"));
    // The comparison is with the last group alone, so callers must deliver the pieces of one month
    // and employee in a row. A key that came back after another one would open a second group, and
    // its write, finding the live record already taken, would fill another record for the same
    // month.
    if (groups.empty() || groups.back().year != year || groups.back().month != month || groups.back().kod != kod)
        groups.push_back(Group{year, month, kod, {}});
    groups.back().pieces.push_back(
        Piece{dateOf(prw, "DATA_OD"), dateOf(prw, "DATA_DO"), static_cast<int>(numberOf(prw, "KOD_DW"))});
}

// The absence pieces of `fromYear` and later, grouped by settlement month and employee in the
// order of PRW's tag 1.
std::vector<Group> piecesFrom(store::Cursor& prw, int fromYear, const char* proc)
{
    std::vector<Group> groups;
    store::Status s = prw.setOrder(1);
    // The last record on tag 1 carries the highest year, which bounds the loop below.
    if (s)
        s = prw.goBottom();
    if (!s) {
        reportStatus(s, QString::fromStdString(prw.table().path()), QStringLiteral("GO BOTTOM"),
                     QLatin1String(proc));
        return groups;
    }
    if (prw.eof())
        return groups;
    const int lastYear = static_cast<int>(numberOf(prw, "ROK"));
    // A seek per year lets the walk pass over gaps: with pieces in 2022 and 2024, the seek for
    // 2023 finds nothing and 2024 is still read. A negative start year begins at 0.
    for (int year = std::max(fromYear, 0); year <= lastYear; ++year) {
        for (bool more = seekOn(prw, 1, str(year, 4), proc); more && numberOf(prw, "ROK") == year;
             more = skipOn(prw, proc)) {
            addPiece(groups, prw, year, static_cast<int>(numberOf(prw, "KOD")));
        }
    }
    return groups;
}

// Why the totals of a group's month cannot be made, naming the employee and the first piece,
// so that the user can find the piece in the absence register and put its month right.
QString uncountedMonth(store::Session& areas, const Group& group)
{
    QString text = QStringLiteral("Nie można policzyć dni pracownika ") +
                   QString::number(group.kod) + u' ' + opis_pr(areas, group.kod) +
                   QStringLiteral(" za miesiąc rozliczenia ") + QString::number(group.month) + u'/' +
                   QString::number(group.year);
    if (!group.pieces.empty()) {
        const Piece& p = group.pieces.front();
        text += QStringLiteral(" (nieobecność od ") + dtoc(p.from) + QStringLiteral(" do ") + dtoc(p.to) +
                QStringLiteral(", rodzaj ") + strzero(p.type, 3) + u')';
    }
    // workingDays gives no value for just two reasons, a month outside 1..12 or no calendar, so a
    // month within the range means that the calendar is the cause.
    if (group.month < 1 || group.month > 12)
        text += QStringLiteral(": miesiąc musi leżeć w przedziale od 1 do 12");
    else
        text += QStringLiteral(": brak kalendarza tego miesiąca");
    return text + QStringLiteral(". Popraw miesiąc rozliczenia w rejestrze nieobecności.");
}

// The employee's absence pieces of `fromYear` and later, through PRW's tag 2 (employee, year,
// month, start date) on a cursor of their own, grouped by settlement month. Tag 2 keys the
// employee in four digits: a longer number is told apart by the field.
bool employeePiecesFrom(store::Cursor& prw, int kod, int fromYear, std::vector<Group>& groups, const char* proc)
{
    // A second cursor on the same table leaves the position of `prw` where the caller had it.
    store::Cursor own(prw.sharedTable());
    const QString key = str(kod, 4);
    for (bool more = seekOn(own, 2, key, proc); more && str(numberOf(own, "KOD"), 4) == key;
         more = skipOn(own, proc)) {
        const int year = static_cast<int>(numberOf(own, "ROK"));
        // `continue` still runs the skip in the loop header, so earlier years of the employee are
        // walked over without ending the loop.
        if (static_cast<int>(numberOf(own, "KOD")) != kod || year < fromYear)
            continue;
        addPiece(groups, own, year, kod);
    }
    // An employee without pieces is no failure: the result tells whether the cursor stands on tag
    // 2, not whether a piece was found.
    return own.order() == 2;
}

// Tries for the file lock about ten times a second until it is held or the wait is over. A lock
// held elsewhere is the one status worth repeating; another error is reported and ends the attempt
// at once. The caller must unlock after true.
bool lockForRebuild(store::Table& table, int waitMs)
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(waitMs);
    for (;;) {
        store::Status s = table.lockFile();
        if (s)
            return true;
        if (s.code() != store::Code::FileLocked) {
            reportStatus(s, QString::fromStdString(table.path()), QStringLiteral("FLOCK()"),
                         QStringLiteral("check_days"));
            return false;
        }
        // The limit is tested after an attempt, so a wait of 0 still tries once. The pause that
        // follows can carry the last attempt slightly past the limit.
        if (steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(milliseconds(100));
    }
    dialogs().message(QStringLiteral("Dni wolne przelicza teraz inne stanowisko - spróbuj ponownie za chwilę..."),
                      QStringLiteral("Nic z tego..."), 0, 4000);
    return false;
}

// The day-total records of one table, read once: the live ones of the rebuilt years by
// employee and month, and the deleted ones, which the rebuild takes for new months.
class DayTotals {
public:
    explicit DayTotals(store::Table& table) : m_table(table)
    {
        m_kod = table.fieldIndex("KOD");
        m_rok = table.fieldIndex("ROK");
        m_mies = table.fieldIndex("MIESIAC");
        // The counter's index is the number in the field name: 0 is DNI_000, 7 is DNI_007.
        for (int n = 0; n <= kDayTypes; ++n)
            m_counters[n] = table.fieldIndex("DNI_" + strzero(n, 3).toStdString());
    }

    bool load(int fromYear)
    {
        store::Result<std::uint32_t> count = m_table.recordCount();
        if (!count)
            return fail(count.status(), "COUNT");
        std::string record;
        for (std::uint32_t r = 1; r <= *count; ++r) {
            store::Status s = m_table.readRecord(r, record);
            if (!s)
                return fail(s, "GO");
            // The first byte of a dBase record is its deletion mark, an asterisk when deleted.
            // Such records are free whatever year they hold.
            if (record[0] == '*') {
                m_free.push_back(r);
                continue;
            }
            const int year = number(record, m_rok);
            // A live record of an earlier year enters neither list, so it can be neither reused
            // nor removed later.
            if (year >= fromYear)
                m_live.emplace(MonthKey{number(record, m_kod), year, number(record, m_mies)}, r);
        }
        return true;
    }

    // The records of one employee alone (UKL_DNI's tag 1, the employee in four digits): its
    // live ones of the rebuilt years, and the deleted ones under its key.
    bool loadEmployee(store::Cursor& udn, int kod, int fromYear)
    {
        store::Cursor own(udn.sharedTable());
        // Deleted records have to be visible to this cursor, or none could be collected for reuse.
        own.setShowDeleted(true);
        const QString key = str(kod, 4);
        for (bool more = seekOn(own, 1, key, "check_days"); more && str(numberOf(own, "KOD"), 4) == key;
             more = skipOn(own, "check_days")) {
            if (own.deleted()) {
                m_free.push_back(own.recno());
                continue;
            }
            const int year = static_cast<int>(numberOf(own, "ROK"));
            // Called once per employee, this adds to the same two lists. The loads must be
            // finished before the first write, since a write can change the employee number that
            // this walk follows.
            if (static_cast<int>(numberOf(own, "KOD")) == kod && year >= fromYear)
                m_live.emplace(MonthKey{kod, year, static_cast<int>(numberOf(own, "MIESIAC"))}, own.recno());
        }
        return own.order() == 1;
    }

    // Writes the counters of one employee's month into its record, a reused or a new one.
    bool write(const MonthKey& key, const std::array<int, kDayTypes + 1>& counters)
    {
        std::uint32_t recno = 0;
        bool recall = false;
        // The month's own live record comes first, then a deleted one, and the file grows only
        // when both are lacking. Taking the record out of `m_live` marks the month as still in
        // use: what stays there is deleted by dropUnused.
        if (auto it = m_live.find(key); it != m_live.end()) {
            recno = it->second;
            m_live.erase(it);
        } else if (!m_free.empty()) {
            recno = m_free.back();
            m_free.pop_back();
            recall = true;
        } else {
            store::Result<std::uint32_t> added = m_table.appendBlank();
            if (!added)
                return fail(added.status(), "APPEND BLANK");
            recno = *added;
        }
        // The fields are encoded into a copy and written in one go, with the record as read passed
        // along. The first failing step leaves `s` bad, which skips the later ones, so a record is
        // never written with part of its counters encoded.
        std::string before;
        store::Status s = m_table.readRecord(recno, before);
        std::string after = before;
        if (s)
            s = m_table.encodeField(after, m_kod, std::get<0>(key));
        if (s)
            s = m_table.encodeField(after, m_rok, std::get<1>(key));
        if (s)
            s = m_table.encodeField(after, m_mies, std::get<2>(key));
        for (int n = 0; s && n <= kDayTypes; ++n)
            s = m_table.encodeField(after, m_counters[n], counters[n]);
        if (s)
            s = m_table.writeRecord(recno, before, after);
        // A reused record is brought back only once it holds its new month.
        if (s && recall)
            s = m_table.setDeleted(recno, false);
        return s ? true : fail(s, "REPLACE");
    }

    // Removes the months of the rebuilt years that no longer have a piece.
    bool dropUnused()
    {
        // Runs after the groups are written: for an employee with live totals for March and April
        // but pieces for April alone, write has taken April out and March is deleted here. Called
        // earlier, it would delete months still in use.
        for (const auto& [key, recno] : m_live) {
            store::Status s = m_table.setDeleted(recno, true);
            if (!s)
                return fail(s, "DELETE");
        }
        m_live.clear();
        return true;
    }

private:
    // A field that cannot be decoded or holds no number reads as 0.
    int number(const std::string& record, int field)
    {
        store::Result<store::Value> v = m_table.decodeField(record, field);
        return v && v->kind() == store::Value::Kind::Number ? static_cast<int>(v->number()) : 0;
    }

    bool fail(const store::Status& s, const char* statement)
    {
        reportStatus(s, QString::fromStdString(m_table.path()), QLatin1String(statement),
                     QStringLiteral("check_days"));
        return false;
    }

    store::Table& m_table;
    int m_kod = -1, m_rok = -1, m_mies = -1;
    std::array<int, kDayTypes + 1> m_counters{};
    // Record numbers of live totals not yet claimed by a write.
    std::map<MonthKey, std::uint32_t> m_live;
    // Deleted records open for reuse, taken from the end. In a rebuild for several employees, one
    // employee's record may serve another.
    std::vector<std::uint32_t> m_free;
};

} // namespace

QString opis_dw(int n)
{
    if (n < 1 || n > kDayTypes)
        return QString();
    return pubText(dayTypeVar("d_kt", n));
}

QString countedKinds(int n)
{
    if (n < 1 || n > kDayTypes)
        return QString();
    // Flags "S", "W" and blank give "SW " when the blank is stored as a space; the order of the
    // letters does not matter to dayCounts.
    return pubText(dayTypeVar("d_ta", n)) + pubText(dayTypeVar("d_tb", n)) + pubText(dayTypeVar("d_tc", n));
}

QString opis_pr(store::Session& areas, double kod)
{
    store::Cursor* prac = areaCursor(areas, "PRAC", "opis_pr");
    // PRAC is keyed by the employee number padded to six characters, unlike the four used on PRW's
    // tag 2 and UDN's tag 1.
    if (!prac || !seekOn(*prac, 1, str(kod, 6), "opis_pr"))
        return QString();
    return employeeName(*prac);
}

QString employeeName(store::Cursor& prac)
{
    return trimmedOf(prac, "NAZWISKO") + u' ' + trimmedOf(prac, "IMIE");
}

QString opis_pr(double kod)
{
    return opis_pr(workAreas(), kod);
}

// A month that was not found is remembered too, as an empty optional, so it is not sought again.
// The pointer returned aims into the map and survives later insertions, but not the erasing of its
// own entry by ensureFirm.
const QString* CalendarMonths::find(int year, int month, const QString& kind, int number)
{
    const QString key = calendarKey(year, month, kind, number);
    auto it = m_months.find(key);
    if (it == m_months.end()) {
        std::optional<QString> kinds;
        store::Cursor* day = areaCursor(m_areas, "DAY", "il_days");
        if (day && seekOn(*day, 1, key, "il_days")) {
            QString letters;
            for (int d = 1; d <= 31; ++d) {
                const QString k = textOf(*day, "D_" + strzero(d, 2).toStdString());
                // An empty field still adds a space, because the position of a letter is its day:
                // dropping one would shift the days after it.
                letters += k.isEmpty() ? QChar(u' ') : k.at(0);
            }
            kinds = letters;
        }
        it = m_months.emplace(key, kinds).first;
    }
    return it->second ? &*it->second : nullptr;
}

const QString* CalendarMonths::of(int year, int month, int kod)
{
    if (kod != 0) {
        if (const QString* own = find(year, month, QStringLiteral("P"), kod))
            return own;
    }
    return find(year, month, QStringLiteral("F"), 0);
}

bool CalendarMonths::ensureFirm(int year, int month)
{
    // March 2024 becomes 202403, which is unique as long as the month has two digits at most.
    const int key = year * 100 + month;
    auto it = m_ensured.find(key);
    if (it != m_ensured.end())
        return it->second;
    const bool made = dod_kal_m(m_areas, year, month, QStringLiteral("F"), 0);
    // An earlier find may have cached this month as missing, which would hide the record just
    // made. The erase makes the next find read the table again.
    m_months.erase(calendarKey(year, month, QStringLiteral("F"), 0));
    // Failure is remembered as well, so a month that could not be made is not tried again by this
    // object.
    m_ensured.emplace(key, made);
    return made;
}

std::optional<int> countDays(store::Session& areas, const QDate& first, const QDate& last, int kod, int type,
                             CalendarMonths* calendars)
{
    if (!first.isValid() || !last.isValid() || first > last)
        return 0;
    // Tested up front so that a calendar table that is not open ends here, without the message
    // about an undefined calendar.
    if (!areaCursor(areas, "DAY", "il_days"))
        return std::nullopt;
    CalendarMonths own(areas);
    // A caller that passes its own cache saves reading the months again, but sees the calendars as
    // they were when first read.
    CalendarMonths& months = calendars ? *calendars : own;
    const QString counted = countedKinds(type);
    int total = 0;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        // Asked anew for each day, because a span may cross into a month with another calendar.
        // Unlike the rebuild, this count does not make a missing firm month.
        const QString* kinds = months.of(d.year(), d.month(), kod);
        if (!kinds) {
            dialogs().message(QStringLiteral("Nie został zdefiniowany kalendarz za ") + mies(d.month()) + u' ' +
                                  str(d.year(), 4) + QStringLiteral(" roku..."),
                              QStringLiteral("Nic z tego..."), 0, 4000);
            return std::nullopt;
        }
        if (dayCounts(kinds, d.day(), counted))
            ++total;
    }
    // A count that large can only come from a mistyped year; it is not taken as an absence.
    return total > kMostDays ? 0 : total;
}

int il_days(store::Session& areas, const QDate& first, const QDate& last, int kod, int type)
{
    // A failed count and a true zero look alike here; callers that must tell them apart need
    // countDays.
    return countDays(areas, first, last, kod, type).value_or(0);
}

int il_days(const QDate& first, const QDate& last, int kod, int type)
{
    return il_days(workAreas(), first, last, kod, type);
}

std::optional<int> workingDays(store::Session& areas, int kod, int year, int month, CalendarMonths* calendars)
{
    // Refused before ensureFirm, so that no calendar is made for a month such as 0 or 13.
    if (month < 1 || month > 12)
        return std::nullopt;
    CalendarMonths own(areas);
    CalendarMonths& months = calendars ? *calendars : own;
    // The result is not tested, since the employee's own calendar may serve without the firm's. It
    // must come before `of`, because it can erase the entry that `of` would point to.
    months.ensureFirm(year, month);
    const QString* kinds = months.of(year, month, kod);
    if (!kinds)
        return std::nullopt;
    int firstDay = 1;
    int lastDay = dni_mies(year, month);
    store::Cursor* prac = areaCursor(areas, "PRAC", "check_days");
    if (prac && seekOn(*prac, 1, str(kod, 6), "check_days")) {
        const QDate hired = dateOf(*prac, "DATA_ZAT");
        const QDate dismissed = dateOf(*prac, "DATA_ZWOL");
        // Hired on the 10th and dismissed on the 20th of this month, the employee is counted from
        // 10 to 20, both included. Dates in other months leave the bounds alone.
        if (hired.isValid() && hired.year() == year && hired.month() == month)
            firstDay = hired.day();
        if (dismissed.isValid() && dismissed.year() == year && dismissed.month() == month)
            lastDay = dismissed.day();
    }
    int total = 0;
    for (int d = firstDay; d <= lastDay; ++d) {
        if (dayCounts(kinds, d, QStringLiteral("R")))
            ++total;
    }
    return total;
}

namespace {

// The rebuild's lock on UKL_DNI for as long as the object lives.
struct RebuildLock {
    store::Table& table;
    bool held;
    // `table` is declared before `held` and therefore set first. The destructor unlocks only what
    // this object locked, on every way out of rebuild.
    RebuildLock(store::Table& t, int waitMs) : table(t), held(lockForRebuild(t, waitMs)) {}
    ~RebuildLock()
    {
        if (held)
            (void)table.unlockFile();
    }
};

// Counts every group into its day-total record, drops the months left without pieces and
// hands the table to the disk. False when it could not be done whole.
bool rebuildGroups(store::Session& areas, store::Table& table, const std::vector<Group>& groups, DayTotals& totals,
                   const RebuildProgress& progress)
{
    // The letters per type are fetched once for the whole run; entry 0 stays empty, since DNI_000
    // is counted by workingDays.
    std::array<QString, kDayTypes + 1> kinds;
    for (int n = 1; n <= kDayTypes; ++n)
        kinds[n] = countedKinds(n);
    CalendarMonths calendars(areas);
    // Turns false at the first month without working days, but the run goes on, so the other
    // totals are still renewed.
    bool whole = true;
    const int total = static_cast<int>(groups.size());
    for (int g = 0; g < total; ++g) {
        const Group& group = groups[g];
        std::array<int, kDayTypes + 1> counters{};
        for (const Piece& piece : group.pieces) {
            // A piece passed over adds no days, yet its group still gets a record with DNI_000.
            if (piece.type < 1 || piece.type > kDayTypes || !piece.from.isValid() || !piece.to.isValid())
                continue;
            // Days go to the settlement month but are judged on the calendar of their own month. A
            // piece from 30 January to 2 February settled in February, with days R, R, S, W and a
            // type that counts R, adds 2 to the February record. A start after the end adds
            // nothing.
            for (QDate d = piece.from; d <= piece.to; d = d.addDays(1)) {
                calendars.ensureFirm(d.year(), d.month());
                if (dayCounts(calendars.of(d.year(), d.month(), group.kod), d.day(), kinds[piece.type]))
                    ++counters[piece.type];
            }
        }
        const std::optional<int> working = workingDays(areas, group.kod, group.year, group.month, &calendars);
        // `whole` is still true only for the first such month, so later ones raise no further
        // message.
        if (!working && whole)
            dialogs().message(uncountedMonth(areas, group), QStringLiteral("Nic z tego..."), 48);
        whole = whole && working.has_value();
        counters[0] = working.value_or(0);
        if (!totals.write(MonthKey{group.kod, group.year, group.month}, counters))
            return false;
        if (progress)
            progress(g + 1, total);
    }
    // Reached only when every write succeeded; after a failed one the old totals not yet claimed
    // stay undeleted.
    if (!totals.dropUnused())
        return false;
    // Done while the caller still holds the lock, so the totals are handed over before another
    // workstation can begin its rebuild.
    store::Status s = table.flush();
    if (!s) {
        reportStatus(s, QString::fromStdString(table.path()), QStringLiteral("FLUSH"), QStringLiteral("check_days"));
        return false;
    }
    return whole;
}

// The rebuild from `fromYear` on, of every employee, or of `employees` alone when given.
bool rebuild(store::Session& areas, int fromYear, const std::set<int>* employees, const RebuildProgress& progress,
             int lockWaitMs)
{
    static const char* const proc = "check_days";
    WaitWindow wait(QStringLiteral("Analiza kartoteki dni wolnych - czekaj..."));
    store::Cursor* udn = areaCursor(areas, "UDN", proc);
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!udn || !prw || !areaCursor(areas, "DAY", proc) || !areaCursor(areas, "PRAC", proc))
        return false;
    store::Table& table = udn->table();
    // Taken before the pieces and totals are read, because the record numbers gathered in `totals`
    // must still hold when they are written. It is released before the wait window closes, being
    // declared after it.
    RebuildLock lock(table, lockWaitMs);
    if (!lock.held)
        return false;

    std::vector<Group> groups;
    DayTotals totals(table);
    if (!employees) {
        groups = piecesFrom(*prw, fromYear, proc);
        if (!totals.load(fromYear))
            return false;
    }
    // The conditional yields a copy of the set, or an empty one for a full rebuild, which lives as
    // long as the loop. An employee without pieces must still be loaded, so that old totals are
    // found and removed.
    for (int kod : employees ? *employees : std::set<int>{})
        if (!employeePiecesFrom(*prw, kod, fromYear, groups, proc) || !totals.loadEmployee(*udn, kod, fromYear))
            return false;
    return rebuildGroups(areas, table, groups, totals, progress);
}

} // namespace

bool check_days(store::Session& areas, int fromYear, const RebuildProgress& progress, int lockWaitMs)
{
    // A null set stands for all employees, which is not the same as an empty set.
    return rebuild(areas, fromYear, nullptr, progress, lockWaitMs);
}

bool check_days_of(store::Session& areas, int fromYear, const std::set<int>& employees, int lockWaitMs)
{
    // With no employees there is nothing to rebuild: the result is true at once, with no lock
    // taken and no wait window shown.
    return employees.empty() || rebuild(areas, fromYear, &employees, {}, lockWaitMs);
}

bool check_days(const RebuildProgress& progress)
{
    return check_days(workAreas(), static_cast<int>(pubNumber(QStringLiteral("mm_rok"), QDate::currentDate().year())), progress);
}

} // namespace zep::personnel
