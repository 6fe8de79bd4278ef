#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The moves of a payroll list between the open lists (LST header, LSS rows) and the archive
// (A_LST header, A_SKL rows), and the changes made by hand to an open list.
//
// A move copies the rows first, under the file locks of the tables it appends to, counts what
// was copied, then writes the new header and only then deletes the rows and the header it came
// from. A move that fails before the new header is written takes back what it copied, so the
// list stays where it was, whole; readers find a list through its header, so rows copied
// without one are never read.

namespace zep::payroll {

struct OpenList {
    int year = 0;
    int month = 0;
    QString symbol; // as stored, four characters
};

struct ClosedList {
    QDate data;
    QString godz; // hh:mm:ss
    int numEwid = 0;
};

enum class MoveResult { Done, Refused, Failed };

// The registration number the next closing gives: one more than the greatest of the highest
// number ever given (kept beside the archive, so that packing the archive lowers nothing),
// the highest number among the archived headers, deleted ones included, and their count.
// 0 after a message when the kept number is out of NUM_EWID's range or the numbers are used up.
int nextRegistrationNumber(store::Session& session);

// "Zarejestruj naliczenia" (after the user's Yes): the list goes to the archive stamped with
// `now` and the next registration number, which is given back in `number`.
MoveResult closeList(store::Session& session, const OpenList& list, const QDateTime& now, int* number = nullptr);

// Moves a closed list back to the open ones with status "N", its stamp and number dropped.
// Refused (with a message) while an open list of the same year, month and symbol exists.
MoveResult reopenList(store::Session& session, const ClosedList& list);

// A move cut short after its new header was written (the program or the machine stopped)
// leaves the list both open and closed: an open and an archived header of one year, month
// and symbol made at the same moment (DATA_REJ, GODZINA), with as many rows each. The
// archived copy is dropped, so the list stays open and whole, to be closed again. Gives the
// number of lists settled so.
int settleInterruptedMoves(store::Session& session);

// Deletes the open list's header and rows.
MoveResult deleteOpenList(store::Session& session, const OpenList& list);

// Deletes the employee's rows of the open list.
MoveResult removeEmployee(store::Session& session, const OpenList& list, int employee);

// The number typed in the correction box: at most seven digits before the decimal point and
// two after it, a comma taken for the point, an optional minus. Nothing for any other text.
std::optional<double> parseCorrection(const QString& typed);

// Writes a corrected value into LSS record `recno` (which must still be the employee's row of
// that component on the open list) and into the employee's standing value of the component
// when there is one. False when the row is no longer there or a write failed.
bool writeCorrection(store::Session& session, const OpenList& list, std::uint32_t recno, int employee,
                     int component, double value);

// The user's rights: "A" reopens lists, "A" and "D" unlock the correction of any value.
bool mayReopen(const QString& rights);
bool mayUnlockCorrections(const QString& rights);

} // namespace zep::payroll
