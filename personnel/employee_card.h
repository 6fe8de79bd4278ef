#pragma once

#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

// The employee card of the main window: the data of one `PRAC` record as its boxes hold it,
// and the save that stores a new employee or a correction with its record stamps.

namespace zep::personnel {

// The card's mode (`pole_kor`): "S" view, "N" new employee, "K" correction.
enum class CardMode { View, New, Correction };
QChar modeLetter(CardMode mode);

// Employee codes stay within four digits: the keys of list values, standing values, absences
// and day totals carry the code in 4 characters.
inline constexpr int kMaxEmployeeCode = 9999;

struct Card {
    // The typed boxes by the field they stand for: every C field of the card (cardTextFields).
    QMap<QString, QString> boxes;
    QDate dataUr;   // DATA_UR; a null date when empty
    int urzad = 0;  // URZAD, the tax office number
    // Shown only.
    int kod = 0;
    QDate dataZat;
    QDate dataZwol;
    QDateTime timeRej;
    QString userRej;
    QDateTime timeUpd;
    QString userUpd;
    // The record number the card was loaded from; 0 on a new card, one past the last record
    // when the register stood after its last row.
    std::uint32_t recno = 0;

    QString box(const QString& field) const { return boxes.value(field); }
    // Whether the typed content (boxes, birth date, tax office) differs.
    bool sameTyped(const Card& other) const;
};

// The C fields behind the card's boxes, "STATUS" included (shown and typed, never stored).
const QStringList& cardTextFields();
// The fields the save stores, in the order it stores them (DATA_UR and URZAD among them).
const QStringList& storedFields();

// The card of the current record (empty boxes after the last row). The account is shown
// regrouped (groupAccount).
Card loadCard(store::Cursor& prac);
// The empty card of a new employee: "011000" as the insurance code.
Card newCard();

// "Zarejestr." with the registration stamp and, when the record was corrected, "Ost.modyf."
// with the correction stamp; empty for a new card.
QString stampsLine(const Card& card);

// The sort name that typing the surname gives: Polish letters made plain, in capitals.
QString sortName(const QString& surname);

// The digits of an account in groups of 2, 4, 4, 4, 4, 4 and 4 separated by single blanks.
QString groupAccount(const QString& account);

// The description beside a code on the card, looked up in order 1 of its dictionary
// (`DZ`, `ZW`, `ST`, `URZ`); the dictionary's pointer is left on what was found. A dictionary
// that is not open describes nothing found.
enum class Dictionary { Department, Occupation, Position, TaxOffice };
QString describe(store::Session& session, Dictionary dictionary, const QString& code);

enum class SaveResult {
    Saved,         // stored; the register stands on the saved employee in its order
    AccountFocus,  // refused over the account (no account confirmed, or another employee's)
    Refused,       // refused with a message (no free code, the table busy); nothing written
    Failed,        // a write failed; the global handler has been told
};

// Saves the card as "Zapisz" does. `card` is the card's content; on success its record
// number is the stored record's. The messages and the question go through the dialog port.
// A new employee takes its code while the employee table is locked, so two workstations
// adding at once never get the same code.
SaveResult saveCard(store::Cursor& prac, CardMode mode, Card& card, const QString& user,
                    const QDateTime& now);

// The code a new employee gets from the table as it stands (order 1, last record): one more
// than the larger of that record's code and its record number; with no record that is not
// deleted, the code counts as 0 and the record number as the number of records plus one.
// The cursor's order is left on code order.
int nextEmployeeCode(store::Cursor& prac);

} // namespace zep::personnel
