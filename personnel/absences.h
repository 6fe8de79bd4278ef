#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Absences (PRZERWY, alias PRW): one record per piece of an absence within one calendar
// month, with its settlement month (ROK, MIESIAC; at entry the piece's own month), its
// counted days (DNI), the days of its calendar month (DLUGOSC) and the benefit code of its
// day type (KOD_SWIAD). Messages go through the dialog port.

namespace zep::personnel {

struct AbsencePiece {
    std::uint32_t recno = 0;
    int kod = 0;
    QDate from;
    QDate to;
    QString rodzaj;
    int days = 0;
    QString status;
    int type = 0;
    int year = 0;
    int month = 0;
    int length = 0;
    QString code;
    bool deleted = false;
};

// Employees' names ("Surname First-name", as opis_pr gives them) read through a cursor of
// their own on PRAC, so that lists and exports that name many employees leave the shared
// employee pointer where it is; each name is read once.
class EmployeeNames {
public:
    explicit EmployeeNames(store::Session& areas);
    QString of(int kod);

private:
    std::unique_ptr<store::Cursor> m_prac;
    std::map<int, QString> m_known;
};

// The piece the cursor stands on.
AbsencePiece readPiece(store::Cursor& prw);

// The employee's live pieces (tag 2), the latest first day first.
std::vector<AbsencePiece> employeePieces(store::Session& areas, int kod);

// The calendar months that a period touches, each as its first and last day in the period.
std::vector<std::pair<QDate, QDate>> monthSpans(const QDate& first, const QDate& last);

// "Od dnia: yyyy.mm.dd do dnia: yyyy.mm.dd, NNN": the title of the questions about a piece.
QString pieceTitle(const AbsencePiece& piece);

// Whether day type n is a limited one (its three digits stand in glob_lim).
bool isLimitedType(int type);

enum class AddOutcome {
    Added,
    BadData,        // "Błędne dane...": a type outside 1..40, a missing date, the end before the start
    Overlap,        // the employee has a piece in the period (named in the message)
    NoCalendar,     // a month of the period has no calendar (told by the count)
    NothingCounted, // no day of the period counts for the type
    Failed,         // a write failed (told to the handler); nothing of the absence stays
};

// Records an absence of employee `kod` from `first` to `last` of day type `type`: one piece
// per calendar month, each counted on the employee's calendars, with the type's benefit code.
// All pieces or none are stored.
AddOutcome addAbsence(store::Session& areas, int kod, const QDate& first, const QDate& last, int type);

// Stores the settlement month of the piece at `recno`; its days stay. A month outside 1..12
// is never stored (false).
bool setSettlement(store::Session& areas, std::uint32_t recno, int year, int month);
// Marks the piece deleted, or brings a deleted one back.
bool setPieceDeleted(store::Session& areas, std::uint32_t recno, bool deleted);
// Counts the piece's days again on the calendars as they stand now and stores them in DNI;
// the new count, or nullopt when a calendar is missing (told) or the write failed.
std::optional<int> recountPiece(store::Session& areas, std::uint32_t recno);

// The absence register's export of one year: the live pieces whose first day falls in the
// year, by employee, settlement month and first day, as the columns kod, pracownik, data_od,
// data_do, dni, typ, opis; written to `folder` + "dni_wolne_YYYY.xls". The file name (without
// its extension) in `file`; false, with the reason in `error`, when it was not written whole.
bool exportYear(store::Session& areas, int year, const QString& folder, QString* file, QString* error);

// One row of the leave limits: a named day type with, for the year and the three before it,
// the days used (day totals), the limit and its nominal part (LIMITY).
struct LimitRow {
    int type = 0;
    QString name;
    QString code;
    std::array<int, 4> used{};
    std::array<int, 4> limit{};
    std::array<int, 4> nominal{};
};
std::vector<LimitRow> leaveLimits(store::Session& areas, int kod, int year);
// Writes the type's limits of `year` and the three years before it (one LIMITY row each,
// made when missing).
bool saveLimits(store::Session& areas, int kod, int type, int year, const std::array<int, 4>& limit,
                const std::array<int, 4>& nominal);

} // namespace zep::personnel
