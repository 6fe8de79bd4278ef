#pragma once

#include "payroll/pit11.h"

#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QPrinter;

// The printed PIT-11 forms and the persons list, drawn in code on the layout of the form's
// version: the boxes carry the numbers of that version (a box the version has not is left
// out), amounts with two decimals.

namespace zep::payroll {

// Both pages as one print job, the page numbering running on into the second.
bool printPit11(QPrinter& printer, const Pit11Form& form);
// One page (`second` false: the first) as a job of its own.
bool printPit11Page(QPrinter& printer, const Pit11Form& form, bool second);

// One row of the persons list.
struct Pit11ListRow {
    QString name;    // first name and surname
    QString address; // postcode, town, street
    QString nip;
};
// The layout `lista`: the persons who should receive a PIT-11 for `year`.
bool printPit11List(QPrinter& printer, int year, const std::vector<Pit11ListRow>& rows);

// The amount as printed: 1234.5 gives "1 234,50".
QString pit11Amount(double value);

} // namespace zep::payroll
