#include "shared/lib/rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zep {

namespace {

// The decimal digits of |value| and the place of the decimal point: value = 0.d1d2d3... x
// 10^point. Taken from the shortest round-trip text, so the digits are those a person reads.
struct Digits {
    std::string digits; // no leading zeros; empty for zero
    int point = 0;
};

Digits shortestDigits(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    // d.ddddde±xx
    const auto e = text.find('e');
    Digits out;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            out.digits.push_back(text[i]);
    out.point = std::atoi(text.c_str() + e + 1) + 1;
    while (!out.digits.empty() && out.digits.back() == '0')
        out.digits.pop_back();
    if (out.digits.empty())
        out.point = 0;
    return out;
}

// Rounds the digits to `decimals` places after the point, half away from zero (the digits
// are a magnitude, so rounding the magnitude up is away from zero).
void roundDigits(Digits& d, int decimals)
{
    const long keep = long(d.point) + decimals;
    if (long(d.digits.size()) <= keep)
        return;
    if (keep < 0) {
        d = {};
        return;
    }
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9') {
            d.digits[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            // All nines: 0.999 becomes 1.000, one place further left.
            d.digits.assign(1, '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.point = 0;
}

std::string fixedText(const Digits& d, bool negative, int decimals)
{
    const int n = int(d.digits.size());
    const auto digitAt = [&](int at) {
        return at >= 0 && at < n ? d.digits[std::size_t(at)] : '0';
    };
    std::string out;
    out.reserve(std::size_t((d.point > 0 ? d.point : 1) + decimals + 2));
    if (negative && !d.digits.empty())
        out.push_back('-');
    if (d.point <= 0)
        out.push_back('0');
    for (int i = 0; i < d.point; ++i)
        out.push_back(digitAt(i));
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 0; i < decimals; ++i)
            out.push_back(digitAt(d.point + i));
    }
    return out;
}

} // namespace

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    Digits d = shortestDigits(value);
    roundDigits(d, decimals);
    const std::string text = fixedText(d, std::signbit(value), decimals > 0 ? decimals : 0);
    double out = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

QString decimalText(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    const int shown = decimals > 0 ? decimals : 0;
    Digits d = value == 0.0 ? Digits{} : shortestDigits(value);
    roundDigits(d, decimals);
    return QString::fromStdString(fixedText(d, std::signbit(value), shown));
}

} // namespace zep
