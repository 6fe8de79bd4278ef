#pragma once

#include "shared/store/cursor.h"

#include <QDate>
#include <QString>

#include <optional>

// The start and the end of an employment, recorded in the employee's `PRAC` record. These are
// the only steps that write `STATUS` ("AKT" employed, "OLD" dismissed, empty before the first
// start), `FORMA`, `TERMIN_ZAT`, `STAWKA`, `P_WAR_SZCZ`, `POWOD` and `SPOSOB`.

namespace zep::personnel {

// What the start-of-employment window holds.
struct Hiring {
    QDate start;
    bool fixedTerm = false; // "Okresowe do dnia"; else "Bezterminowe"
    QDate end;              // the date beside "Okresowe do dnia"
    QString dzial;
    QString etat1 = QStringLiteral("1");
    QString etat2 = QStringLiteral("1");
    bool hourly = false;    // "Godzinowa"; else "Miesięczna"
    QString stanowisko;
    QString pWarSzcz;
};

// What the end-of-employment window holds.
struct Dismissal {
    QDate date;
    QString powod;
    QString sposob;
};

// The end of a fixed-term employment as stored: the later of the end date and the start date
// (an empty end date gives the start date); empty for an indefinite one.
QDate terminZat(const Hiring& hiring);

// "NAZWISKO IMIE", each trimmed, of the employee `kod`, looked up in code order (the table is
// left there, on the employee); nothing when no employee has the code.
std::optional<QString> employeeDescription(store::Cursor& prac, int kod);

enum class EmploymentResult {
    Done,
    NotFound,       // no employee has the code: told to the user, nothing written
    BeforeHiring,   // a dismissal dated before the hiring: told to the user, nothing written
    Failed,         // a write failed; the global handler has been told
};

// "Rejestruj" of the start of employment: "AKT", the boxes, `DATA_ZWOL` emptied. The table is
// left in code order on the employee.
EmploymentResult registerStart(store::Cursor& prac, int kod, const Hiring& hiring);
// "Rejestruj" of the end of employment: "OLD", the dismissal date, reason and manner.
EmploymentResult registerStop(store::Cursor& prac, int kod, const Dismissal& dismissal);

} // namespace zep::personnel
