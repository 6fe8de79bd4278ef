/*
 * Keeps employees' absences in PRW and their yearly limits in LIM, and exports a year of absences
 * to a spreadsheet. A new absence is checked against the employee's existing pieces, counted as a
 * whole and only then split by month into records. Later changes address one piece by its record
 * number through goRecord(), which moves the PRW cursor of the work areas. Failed store statements
 * go through failed(), which reports them with the table and the statement. Limits are read and
 * written four years at a time, slot i standing for year - i.
 */
#include "personnel/absences.h"

#include "personnel/day_count.h"
#include "personnel/day_types.h"
#include "personnel/fields.h"
#include "personnel/pub_access.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/status_text.h"
#include "shared/lib/xls_writer.h"

#include <algorithm>

namespace zep::personnel {

namespace {

const QString kNothing = QStringLiteral("Nic z tego...");

int intOf(store::Cursor& c, std::string_view field)
{
    return static_cast<int>(numberOf(c, field));
}

// Turns a status into the test used in the chains below: true means the step failed and has been
// reported. Because && and || stop early, the first failure ends a chain and the statements after
// it do not run.
bool failed(const store::Status& s, store::Cursor& c, const QString& statement, const char* proc)
{
    if (s)
        return false;
    reportStatus(s, QString::fromStdString(c.table().path()), statement, QLatin1String(proc));
    return true;
}

// Stands on the record `recno` of the table; false (told) when it is not there.
bool goRecord(store::Cursor& c, std::uint32_t recno, const char* proc)
{
    // Deleted records are made visible just for the move, because setPieceDeleted() has to reach a
    // deleted one to recall it. The former setting is put back before the status is looked at, so
    // a failed move restores it too.
    const bool wasShowing = c.showDeleted();
    c.setShowDeleted(true);
    const store::Status s = c.go(recno);
    c.setShowDeleted(wasShowing);
    return !failed(s, c, QStringLiteral("GO %1").arg(recno), proc) && !c.eof();
}

} // namespace

EmployeeNames::EmployeeNames(store::Session& areas)
{
    if (store::Cursor* prac = areaCursor(areas, "PRAC", "opis_pr"))
        m_prac = std::make_unique<store::Cursor>(prac->sharedTable());
}

QString EmployeeNames::of(int kod)
{
    auto it = m_known.find(kod);
    if (it != m_known.end())
        return it->second;
    QString name;
    // Without PRAC, or for a number it does not hold, the name stays empty, and the empty name is
    // remembered like a found one.
    if (m_prac && seekOn(*m_prac, 1, str(kod, 6), "opis_pr"))
        name = employeeName(*m_prac);
    return m_known[kod] = name;
}

AbsencePiece readPiece(store::Cursor& prw)
{
    AbsencePiece p;
    p.recno = prw.recno();
    p.kod = intOf(prw, "KOD");
    p.from = dateOf(prw, "DATA_OD");
    p.to = dateOf(prw, "DATA_DO");
    p.rodzaj = textOf(prw, "RODZAJ");
    p.days = intOf(prw, "DNI");
    p.status = textOf(prw, "STATUS");
    p.type = intOf(prw, "KOD_DW");
    p.year = intOf(prw, "ROK");
    p.month = intOf(prw, "MIESIAC");
    p.length = intOf(prw, "DLUGOSC");
    p.code = textOf(prw, "KOD_SWIAD");
    p.deleted = prw.deleted();
    return p;
}

std::vector<AbsencePiece> employeePieces(store::Session& areas, int kod)
{
    static const char* const proc = "dni_new";
    std::vector<AbsencePiece> pieces;
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!prw)
        return pieces;
    // The seek lands on the employee's first record, and the KOD test ends the walk at the first
    // record of somebody else. This relies on tag 2 keeping an employee's records together.
    for (bool more = seekOn(*prw, 2, str(kod, 4), proc); more && intOf(*prw, "KOD") == kod;
         more = skipOn(*prw, proc))
        pieces.push_back(readPiece(*prw));
    // Tag 2 goes by settlement month before first day, and a settlement can be changed, so index
    // order need not be date order. The stable sort keeps pieces with the same first day in index
    // order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const AbsencePiece& a, const AbsencePiece& b) { return a.from > b.from; });
    return pieces;
}

std::vector<std::pair<QDate, QDate>> monthSpans(const QDate& first, const QDate& last)
{
    std::vector<std::pair<QDate, QDate>> spans;
    if (!first.isValid() || !last.isValid() || last < first)
        return spans;
    // Stepping from the first of each month keeps addMonths() from being cut by short months. For
    // 2024-01-30 to 2024-02-02 the spans are 30 to 31 January and 1 to 2 February: max() trims the
    // front of the first month, min() the end of the last.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1)) {
        const QDate from = std::max(first, month);
        const QDate to = std::min(last, QDate(month.year(), month.month(), month.daysInMonth()));
        spans.emplace_back(from, to);
    }
    return spans;
}

QString pieceTitle(const AbsencePiece& piece)
{
    return QStringLiteral("Od dnia: ") + dtoc(piece.from) + QStringLiteral(" do dnia: ") + dtoc(piece.to) +
           QStringLiteral(", ") + strzero(piece.type, 3);
}

bool isLimitedType(int type)
{
    // The number is searched for as three digits, so type 7 looks for 007.
    return type >= 1 && pubText(QStringLiteral("glob_lim")).contains(strzero(type, 3));
}

AddOutcome addAbsence(store::Session& areas, int kod, const QDate& first, const QDate& last, int type)
{
    static const char* const proc = "dni_new";
    if (type < 1 || type > kDayTypes || !first.isValid() || !last.isValid() || last < first) {
        dialogs().message(QStringLiteral("Błędne dane..."), kNothing, 0, 4000);
        return AddOutcome::BadData;
    }
    // Two absences of one employee on the same day would count that day twice.
    for (const AbsencePiece& p : employeePieces(areas, kod)) {
        // Both end days count as taken: a stored piece from the 5th to the 10th clashes with a new
        // one from the 10th to the 12th, because 5 <= 12 and 10 >= 10.
        if (p.from <= last && p.to >= first) {
            dialogs().message(QStringLiteral("Nieobecność pokrywa się z wpisem ") + pieceTitle(p) +
                                  QStringLiteral(" - nic nie zapisano..."),
                              kNothing, 48);
            return AddOutcome::Overlap;
        }
    }
    // The whole period is counted before the first write, so a missing calendar or a zero count
    // ends the call with no record made. The same CalendarMonths then serves the monthly counts
    // below.
    CalendarMonths calendars(areas);
    const std::optional<int> whole = countDays(areas, first, last, kod, type, &calendars);
    if (!whole)
        return AddOutcome::NoCalendar;
    if (*whole == 0) {
        dialogs().message(QStringLiteral("W podanym okresie żaden dzień nie liczy się dla typu ") +
                              strzero(type, 3) + QStringLiteral(" - nic nie zapisano..."),
                          kNothing, 0, 4000);
        return AddOutcome::NothingCounted;
    }
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!prw)
        return AddOutcome::Failed;
    const QString code = pubText(dayTypeVar("d_ks", type));
    std::vector<std::uint32_t> written;
    // Marks the records appended so far as deleted, a half-filled last one included, and gives
    // back Failed so that the caller can return it directly.
    auto undo = [&] {
        for (std::uint32_t r : written)
            if (goRecord(*prw, r, proc))
                (void)prw->deleteRecord();
        return AddOutcome::Failed;
    };
    for (const auto& [from, to] : monthSpans(first, last)) {
        const int days = countDays(areas, from, to, kod, type, &calendars).value_or(0);
        if (failed(prw->appendBlank(), *prw, QStringLiteral("APPEND BLANK"), proc))
            return undo();
        // Noted before the fields are filled, so that undo() also finds a record whose REPLACE
        // failed.
        written.push_back(prw->recno());
        // ROK and MIESIAC start as the piece's own month, and setSettlement() may move them later.
        // DLUGOSC is the length of the calendar month, not of the piece: 29 for a piece of 1 to 2
        // February 2024.
        const std::pair<const char*, store::Value> fields[] = {
            {"KOD", kod},
            {"DATA_OD", toStoreDate(from)},
            {"DATA_DO", toStoreDate(to)},
            {"DNI", days},
            {"KOD_DW", type},
            {"ROK", from.year()},
            {"MIESIAC", from.month()},
            {"DLUGOSC", from.daysInMonth()},
            {"KOD_SWIAD", code.toStdString()},
        };
        for (const auto& [name, value] : fields) {
            if (failed(prw->replace(name, value), *prw, QStringLiteral("REPLACE ") + QLatin1String(name), proc))
                return undo();
        }
    }
    (void)prw->flush();
    return AddOutcome::Added;
}

bool setSettlement(store::Session& areas, std::uint32_t recno, int year, int month)
{
    static const char* const proc = "dni_new";
    // Refused before the cursor moves, so a bad month leaves both the record and the position of
    // PRW as they were.
    if (month < 1 || month > 12)
        return false;
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!prw || !goRecord(*prw, recno, proc))
        return false;
    return !failed(prw->replace("ROK", year), *prw, QStringLiteral("REPLACE ROK"), proc) &&
           !failed(prw->replace("MIESIAC", month), *prw, QStringLiteral("REPLACE MIESIAC"), proc);
}

bool setPieceDeleted(store::Session& areas, std::uint32_t recno, bool deleted)
{
    static const char* const proc = "dni_wol";
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!prw || !goRecord(*prw, recno, proc))
        return false;
    return !failed(deleted ? prw->deleteRecord() : prw->recall(), *prw,
                   deleted ? QStringLiteral("DELETE") : QStringLiteral("RECALL"), proc);
}

std::optional<int> recountPiece(store::Session& areas, std::uint32_t recno)
{
    static const char* const proc = "dni_new";
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!prw || !goRecord(*prw, recno, proc))
        return std::nullopt;
    const AbsencePiece p = readPiece(*prw);
    const std::optional<int> days = countDays(areas, p.from, p.to, p.kod, p.type);
    // The record is gone to again because the write has to land on `recno` wherever the count left
    // the cursor. Without a count DNI keeps its old value.
    if (!days || !goRecord(*prw, recno, proc) ||
        failed(prw->replace("DNI", *days), *prw, QStringLiteral("REPLACE DNI"), proc))
        return std::nullopt;
    return days;
}

bool exportYear(store::Session& areas, int year, const QString& folder, QString* file, QString* error)
{
    static const char* const proc = "dni_wol";
    using K = XlsColumn::Kind;
    const std::vector<XlsColumn> columns = {
        {QStringLiteral("kod"), K::Number},     {QStringLiteral("pracownik"), K::Text},
        {QStringLiteral("data_od"), K::Date},   {QStringLiteral("data_do"), K::Date},
        {QStringLiteral("dni"), K::Number},     {QStringLiteral("typ"), K::Number},
        {QStringLiteral("opis"), K::Text},
    };
    std::vector<XlsRow> rows;
    store::Cursor* prw = areaCursor(areas, "PRW", proc);
    if (!prw) {
        if (error)
            *error = QStringLiteral("PRZERWY");
        return false;
    }
    EmployeeNames names(areas);
    store::Status s = prw->setOrder(2);
    if (s)
        s = prw->goTop();
    if (failed(s, *prw, QStringLiteral("GO TOP"), proc)) {
        if (error)
            *error = statusText(s);
        return false;
    }
    for (bool more = !prw->eof(); more; more = skipOn(*prw, proc)) {
        if (prw->deleted())
            continue;
        const AbsencePiece p = readPiece(*prw);
        // The year is that of the first day and not of the settlement: a piece of December 2023
        // settled in January 2024 belongs to the export of 2023.
        if (!p.from.isValid() || p.from.year() != year)
            continue;
        rows.push_back({double(p.kod), names.of(p.kod), p.from, p.to, double(p.days), double(p.type),
                        opis_dw(p.type).trimmed()});
    }
    const QString name = folder + QStringLiteral("dni_wolne_") + str(year, 4);
    if (file)
        *file = name;
    return writeXls(name + QStringLiteral(".xls"), columns, rows, error);
}

std::vector<LimitRow> leaveLimits(store::Session& areas, int kod, int year)
{
    static const char* const proc = "dni_lim";
    std::vector<LimitRow> rows;
    // The day-type uses decide which rows exist; the limits are added below and stay zero when LIM
    // is not available.
    for (const DayTypeUse& u : dayTypeUses(areas, kod, year))
        rows.push_back(LimitRow{u.type, u.name, u.code, u.days, {}, {}});
    store::Cursor* lim = areaCursor(areas, "LIM", proc);
    if (!lim)
        return rows;
    for (LimitRow& row : rows) {
        for (int i = 0; i < 4; ++i) {
            const int y = year - i;
            // The key is the employee in six places, the type in three and the year in four, and
            // the same widths are needed in saveLimits(). Records with an equal key are added
            // together. For year 2024, slot 3 collects 2021.
            for (bool more = seekOn(*lim, 1, str(kod, 6) + str(row.type, 3) + str(y, 4), proc);
                 more && intOf(*lim, "KOD") == kod && intOf(*lim, "KOD_DW") == row.type && intOf(*lim, "ROK") == y;
                 more = skipOn(*lim, proc)) {
                row.limit[i] += intOf(*lim, "DNI");
                row.nominal[i] += intOf(*lim, "DNI_NOM");
            }
        }
    }
    return rows;
}

bool saveLimits(store::Session& areas, int kod, int type, int year, const std::array<int, 4>& limit,
                const std::array<int, 4>& nominal)
{
    static const char* const proc = "dni_lim";
    store::Cursor* lim = areaCursor(areas, "LIM", proc);
    if (!lim)
        return false;
    for (int i = 0; i < 4; ++i) {
        const int y = year - i;
        // A missing row is appended and given its key fields first; a found one skips this and
        // only has its two amounts rewritten.
        if (!seekOn(*lim, 1, str(kod, 6) + str(type, 3) + str(y, 4), proc)) {
            if (failed(lim->appendBlank(), *lim, QStringLiteral("APPEND BLANK"), proc) ||
                failed(lim->replace("KOD", kod), *lim, QStringLiteral("REPLACE KOD"), proc) ||
                failed(lim->replace("KOD_DW", type), *lim, QStringLiteral("REPLACE KOD_DW"), proc) ||
                failed(lim->replace("ROK", y), *lim, QStringLiteral("REPLACE ROK"), proc))
                return false;
        }
        if (failed(lim->replace("DNI", limit[i]), *lim, QStringLiteral("REPLACE DNI"), proc) ||
            failed(lim->replace("DNI_NOM", nominal[i]), *lim, QStringLiteral("REPLACE DNI_NOM"), proc))
            return false;
    }
    (void)lim->flush();
    return true;
}

} // namespace zep::personnel
