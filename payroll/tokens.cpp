/*
 * Replaces the "@" tokens of a stored payroll formula by numbers that the formula evaluator can
 * read. substituteTokens copies the text, asks the caller's function for each token's value and
 * writes it through tokenText, in parentheses. tokenDecimal gives the same value directly as a
 * decimal, so its limits and rounding must stay in step with tokenText.
 */
#include "payroll/tokens.h"

#include "shared/lib/conv.h"
#include "shared/lib/rounding.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace zep::payroll {

std::optional<QString> tokenText(double value)
{
    // Most values have few decimals: their shortest text is already the rounded one.
    char buf[32];
    // The shortest text that reads back as the same double, without an exponent. A number too long
    // for the buffer reports an error and takes the slower way below.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec == std::errc()) {
        const std::string_view t(buf, std::size_t(r.ptr - buf));
        const std::size_t point = t.find('.');
        const std::size_t decimals = point == std::string_view::npos ? 0 : t.size() - point - 1;
        // A "-0" is left to decimalText.
        if (decimals <= 7 && t != "-0") {
            QString s = QString::fromLatin1(t.data(), qsizetype(t.size()));
            if (decimals == 0)
                s += QStringLiteral(".0");
            // the 7-decimal text would have been at most 19 characters wide
            if (s.size() + 7 - qsizetype(decimals == 0 ? 1 : decimals) > 19)
                return std::nullopt;
            return s;
        }
    }
    QString s = decimalText(value, 7);
    if (s.isEmpty() || s.size() > 19)
        return std::nullopt;
    // Seven decimals less at most six zeros leave at least one, so the text always keeps a decimal
    // part.
    for (int i = 0; i < 6 && s.endsWith(u'0'); ++i)
        s.chop(1);
    return s;
}

std::optional<Decimal> tokenDecimal(double value)
{
    // The short text of most values, as tokenText makes it, read without a string of Qt.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec == std::errc()) {
        std::string_view t(buf, std::size_t(r.ptr - buf));
        const std::size_t point = t.find('.');
        const std::size_t decimals = point == std::string_view::npos ? 0 : t.size() - point - 1;
        if (decimals <= 7 && t != "-0") {
            const std::size_t width = t.size() + (decimals == 0 ? 2 : 0);
            // The same limit as in tokenText: 100 counts as "100.0", 5 + 7 - 1 = 11 characters.
            // With 7 decimals and the point, 11 characters remain for the whole part and the sign.
            if (width + 7 - (decimals == 0 ? 1 : decimals) > 19)
                return std::nullopt;
            // The sign is taken off before parsing and applied to the result, as the formula's
            // minus would be.
            const bool minus = t.front() == '-';
            std::string digits(t.substr(minus ? 1 : 0));
            if (decimals == 0)
                digits += ".0";
            std::optional<Decimal> d = Decimal::parse(digits);
            if (!d)
                return std::nullopt;
            return minus ? -*d : *d;
        }
    }
    const std::optional<QString> t = tokenText(value);
    if (!t)
        return std::nullopt;
    const bool minus = t->startsWith(u'-');
    std::optional<Decimal> d = Decimal::parse(t->mid(minus ? 1 : 0).toStdString());
    if (!d)
        return std::nullopt;
    return minus ? -*d : *d;
}

int tokenCode(const QString& code)
{
    const double v = val(code);
    // The limit is checked before the conversion, because a double outside the range of int has no
    // defined result.
    return std::fabs(v) < 1e6 ? int(std::trunc(v)) : 0;
}

Substituted substituteTokens(const QString& formula, const std::function<double(QChar, const QString&)>& value)
{
    Substituted out;
    int end = int(formula.size());
    while (end > 0 && formula[end - 1] == u' ')
        --end;
    out.text.reserve(end + 32);
    for (int i = 0; i < end; ++i) {
        const QChar c = formula[i];
        if (c != u'@') {
            out.text += c;
            continue;
        }
        // "@", a letter, three characters, "@".
        if (i + 5 >= end || !formula[i + 1].isLetter() || formula[i + 5] != u'@') {
            out.error = FormulaError{FormulaFault::BadToken, i + 1, QStringLiteral("Niepoprawny znacznik @")};
            return out;
        }
        const std::optional<QString> t = tokenText(value(formula[i + 1], formula.mid(i + 2, 3)));
        if (!t) {
            out.error = FormulaError{FormulaFault::Overflow, i + 1,
                                     QStringLiteral("Wartość znacznika ") + formula.mid(i, 6) +
                                         QStringLiteral(" zbyt duża")};
            return out;
        }
        // The parentheses keep a negative value whole: "5-@A001@" with -2 becomes "5-(-2.0)".
        out.text += u'(' + *t + u')';
        // Together with the loop's own step this passes all six characters of the token.
        i += 5;
    }
    return out;
}

} // namespace zep::payroll
