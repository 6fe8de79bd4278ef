#pragma once

#include "shared/store/cursor.h"

#include <QString>

// The contract person picker's searches over the employee table `PRAC` (employees, former
// employees and persons who only take contracts), and the results it hands back.

namespace zep::contracts {

// The picker's search state: set, the next "szukaj" starts from the top of the table; clear,
// it goes on after the person found last.
struct PersonSearch {
    bool first_s = true;

    // Typing in the search box: digits alone seek that person number (true when found: the
    // grid stands on the person in number order); otherwise, or when there is no such person,
    // the first person whose short name begins with the text, in short-name order (at the
    // end when none). Empty text: nothing is sought (false, the cursor stays).
    bool typed(store::Cursor& prac, const QString& text);

    // "szukaj": a text of digits (its first six, value not 0) is first sought as a person
    // number; else the text, letter case ignored, in the names, addresses and additional
    // information joined at their full widths; one person per call, from the top when the
    // flag is set, after the current person otherwise. Past the last match the cursor stands
    // at the end, and the call after re-arms the search without seeking.
    void text(store::Cursor& prac, const QString& text);
};

// The picker's confirmation: `glob_odb` the person number, `glob_nazwa_1` the surname,
// `glob_nazwa_2` the first name, `glob_nazwa_3` postal code, a blank and town, `glob_nazwa_4`
// the street, `glob_pesel`, `glob_akt` the employment state; blanks and 0 when the cursor
// stands on no person.
void setPickedPerson(store::Cursor& prac);

// Sets a public variable, declaring it when it is not declared yet.
void putVar(const QString& name, const QString& value);
void putVar(const QString& name, double value);

} // namespace zep::contracts
