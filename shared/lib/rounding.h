#pragma once

#include <QString>

namespace zep {

// Decimal-exact rounding. A double is first read as the shortest decimal text that gives the
// same double back (2.675 is read as 2.675, not as the binary 2.67499999...), and that
// decimal value is rounded half away from zero: 0.245 to 2 places is 0.25, 2.675 is 2.68,
// -2.675 is -2.68. Every procedure that rounds an amount or turns a number into text with
// a fixed number of decimals goes through these two functions.

// `value` rounded to `decimals` places (a negative count rounds to tens, hundreds ...).
// Infinity and NaN come back unchanged.
double roundDecimal(double value, int decimals);

// `value` rounded as above and written with exactly `decimals` decimals (none and no point
// when `decimals` is 0 or less), a leading "-" for a negative result, no blanks, no
// thousands separators; a result that rounds to zero is written without a sign. Empty text
// for infinity and NaN.
QString decimalText(double value, int decimals);

} // namespace zep
