#pragma once

#include "shared/store/cursor.h"

#include <QString>

#include <cstdint>
#include <string_view>

// The employee register of the main window: the employee table `PRAC` in one of its orders,
// searched by sort name, code or PESEL, its order cycled, and its order and current record
// put back after the windows that the main window opens. Every function works on the cursor
// of the work area that the whole program shares, so the order and record it leaves are
// what the other windows see.

namespace zep::personnel {

inline constexpr std::string_view kPracAlias = "PRAC";

// The orders of `PRAC` by their tags' numbers within the table.
int orderKod();   // prac1: the code in 6 characters
int orderNazwa(); // prac2: the sort name in capitals
int orderPesel(); // prac5
int orderKonto(); // prac6: the bank account

// The opening of the register: in code order the first record is deleted when its code is 0
// (a blank record left behind; only that one record is looked at), then the register stands
// on its first employee in sort-name order.
void openRegister(store::Cursor& prac);

// The search box: the typed text, trimmed and in capitals, as the beginning of a sort name;
// else, when the text begins with a number other than 0, that number as a whole code, then
// the text as the beginning of a PESEL number, and when neither is found the employee that
// was current. A text that begins with no number and matches no sort name leaves the
// register after its last row in sort-name order. The order stays where the search ended.
void searchRegister(store::Cursor& prac, const QString& typed);

// The sort button: code order becomes sort-name order, sort-name order becomes PESEL order,
// any other order (or none) code order. The tag is told by its name. The current employee
// stays.
void sortCycle(store::Cursor& prac);

// The order and current record of the register (record 0: none, the register stood after its
// last row).
struct RegisterPlace {
    int order = 0;
    std::uint32_t recno = 0;
};
RegisterPlace rememberPlace(const store::Cursor& prac);
// The remembered order; the record stays where it is.
void restoreOrder(store::Cursor& prac, const RegisterPlace& place);
// The remembered record when there was one, then the remembered order.
void restoreRecordAndOrder(store::Cursor& prac, const RegisterPlace& place);

// The months of `year` that hold the employee's own calendar in `FREE_DAY` (read through
// `day`, ordered here by its first tag): "01, 02, 05, " for January, February and May;
// "kalendarz indywidualny - cały rok" when all twelve have one; empty when none has.
QString ownCalendarMonths(store::Cursor& day, int kod, int year);

} // namespace zep::personnel
