#pragma once

#include "payroll/formula.h"

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

// The "@" tokens of a stored formula: "@", a kind letter, a code of three characters and a
// closing "@", replaced by their values in parentheses before the formula is evaluated.

namespace zep::payroll {

// The formula text with its tokens replaced, or the first malformed token.
struct Substituted {
    QString text;
    std::optional<FormulaError> error;
};
// `value(kind, code)` gives a token's value; the token is "@", the kind, the three-character
// code and "@". Blanks at the end of the formula are dropped first.
Substituted substituteTokens(const QString& formula, const std::function<double(QChar, const QString&)>& value);
// A token's value as it enters the formula: rounded to 7 decimals, at most six trailing
// zeros dropped ("100.0", "12.5", "0.0000001"); nothing when it is wider than 19 characters.
std::optional<QString> tokenText(double value);
// The number that a token's value reads as in a formula: its tokenText, the sign taken as
// the formula's minus; nothing when the text would not fit.
std::optional<Decimal> tokenDecimal(double value);
// The number a token's code reads as: its leading number after blanks, 0 without one.
int tokenCode(const QString& code);

} // namespace zep::payroll
