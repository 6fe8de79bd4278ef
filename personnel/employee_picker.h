#pragma once

#include "personnel/employee_card.h"
#include "shared/store/cursor.h"

#include <QDate>
#include <QString>

#include <cstdint>

// The employee picker's short card: contact data and the important dates of one `PRAC`
// record, kept by users with the rights "A" or "D", and the archive mark `STAT_ACC`.

namespace zep::personnel {

// Whether the rights letters allow adding, correcting and deleting on the short card.
bool mayEditShortCard(const QString& hasStatus);

struct ShortCard {
    int kod = 0;
    QString imie;
    QString nazwisko;
    QString stanowisko;
    QString nazwa;
    QString grupa;
    QString dzial;
    bool plan = false; // PLAN "T"
    QString infDod;
    QString telefon;
    QString komorka;
    QString email;
    QString kodPoczt;
    QString miasto;
    QString adres;
    QDate dataZat;
    QDate dataZwol;
    QDate lastBad;
    QDate nextBad;
    QDate dataUr;
};

// The card of the current record; an empty card after the last one.
ShortCard loadShortCard(store::Cursor& prac);

// The code "Nowy" proposes: the last employee's in code order plus 1 (1 for an empty table).
// The table is left in code order on its last record.
int proposedCode(store::Cursor& prac);

enum class ShortSaveResult {
    Saved,     // written; the table in code order on the employee
    CodeTaken, // a new card under a code that an employee has: refused with a message
    BadCode,   // a new card's code outside 1..9999, or a correction of no employee: refused
    Busy,      // the table stayed locked by another workstation: refused with a message
    Failed,    // a write failed; the global handler has been told
};

// "Zapisz" in mode New or Correction: the record with the card's code (in a correction the
// code of the employee loaded), appended when no employee has it; a new card's code is looked
// up and appended under the table's lock. Names, short name and group are stored as the card
// has them, the short name and the group in capitals; PLAN "T" when ticked, else blank.
ShortSaveResult saveShortCard(store::Cursor& prac, CardMode mode, const ShortCard& card);

// "Usuń" on the current record: a record without first name and surname is deleted (the table
// moves on to the next record); any other is archived (STAT_ACC "A", PLAN "N") or, when it is
// archived, brought back (STAT_ACC blank). A record that another workstation holds locked is
// left as it is (false).
bool archiveOrDelete(store::Cursor& prac);

// The picker's search: the typed text, trimmed and in capitals, as the beginning of a sort
// name in sort-name order; when none begins so, the table returns to the record that was
// current. The order stays on sort names.
bool searchPicker(store::Cursor& prac, const QString& typed);

// The position column of the list: capitals when PLAN is "T", small letters otherwise.
QString positionShown(const QString& stanowisko, const QString& plan);

} // namespace zep::personnel
