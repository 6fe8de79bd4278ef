/*
 * Checks calendar dates, maps them to day numbers and back, and turns doubles into fixed-width
 * numeric field text and back. Both number conversions work on decimal digits first: formatNumber
 * rounds the characters of the written value rather than the binary one, and parseNumber gathers
 * an integer mantissa before it falls back on the library parser. Bad arguments and overflow come
 * back as a Status, blank text as Null. The functions share no mutable state, so they can be
 * called in any order.
 */
#include "shared/store/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zep::store
{

bool Date::isValid() const
{
    // The month is checked before it indexes the day table below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 does not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int max = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= max;
}

std::int64_t Date::julianDay() const
{
    if (isEmpty())
        return 0;
    // Fliegel and Van Flandern's conversion for the Gregorian calendar.
    std::int64_t a = (14 - month) / 12;
    // Years are counted from March, so that the leap day comes last: January and February have a =
    // 1 and belong to the year before. For 1970-01-01, y is 6769 and m is 10, and the sum gives
    // 2440588.
    std::int64_t y = year + 4800 - a;
    std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

Date Date::fromJulianDay(std::int64_t jdn)
{
    if (jdn <= 0)
        return {};
    // Undoes julianDay by peeling off centuries (b), years (d) and months from March (m), e being
    // the day within that year. For 2440588, b = 67, d = 69, e = 306 and m = 10, which gives
    // 1970-01-01.
    std::int64_t a = jdn + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    Date out;
    out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    out.month = static_cast<int>(m + 3 - 12 * (m / 10));
    out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return out;
}

Result<std::string> formatNumber(double value, int width, int decimals)
{
    if (!std::isfinite(value))
        return Status(Code::InvalidArgument, "the number is not finite");
    // Decimals need two more characters, for a digit before the point and the point itself. The
    // limit of 64 also keeps the digits within the local buffers.
    if (width < 1 || width > 64 || decimals < 0 || (decimals > 0 && decimals > width - 2))
        return Status(Code::InvalidArgument, "invalid numeric field width");
    // The shortest decimal text that reads back as this double: the value "as written".
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return Status(Code::NumericOverflow, "the number is too large");
    const char* p = buf;
    const char* end = res.ptr;
    bool negative = *p == '-';
    if (negative)
        ++p;
    const char* dot = std::find(p, end, '.');
    const char* frac = dot == end ? end : dot + 1;
    std::size_t fracLen = static_cast<std::size_t>(end - frac);
    // digits: the integer part, then `decimals` decimals (zeros past the written ones).
    char digits[420];
    std::size_t n = 0;
    digits[n++] = '0'; // room for a carry
    for (const char* q = p; q < dot; ++q)
        digits[n++] = *q;
    for (int i = 0; i < decimals; ++i)
        digits[n++] = static_cast<std::size_t>(i) < fracLen ? frac[i] : '0';
    // Half away from zero on the first digit dropped.
    if (fracLen > static_cast<std::size_t>(decimals) && frac[decimals] >= '5') {
        // The carry runs left through nines and stops at the leading zero at the latest: 9.99 with
        // one decimal goes from 099 to 100, which prints as 10.0.
        std::size_t i = n;
        while (digits[--i] == '9')
            digits[i] = '0';
        ++digits[i];
    }
    std::size_t intEnd = n - static_cast<std::size_t>(decimals);
    std::size_t first = 0;
    // Keeps at least one integer digit, so 0.5 does not become .5.
    while (first + 1 < intEnd && digits[first] == '0')
        ++first;
    bool allZero = std::all_of(digits, digits + n, [](char c) { return c == '0'; });
    char out[420];
    std::size_t len = 0;
    // A value rounded to nothing loses its sign: -0.004 with two decimals prints as 0.00.
    if (negative && !allZero)
        out[len++] = '-';
    for (std::size_t i = first; i < intEnd; ++i)
        out[len++] = digits[i];
    if (decimals > 0) {
        out[len++] = '.';
        for (std::size_t i = intEnd; i < n; ++i)
            out[len++] = digits[i];
    }
    if (len > static_cast<std::size_t>(width))
        return Status(Code::NumericOverflow, "the number " + std::string(buf, res.ptr) +
                                                 " does not fit a field of width " +
                                                 std::to_string(width) + " with " +
                                                 std::to_string(decimals) + " decimals");
    std::string text(static_cast<std::size_t>(width), ' ');
    std::copy(out, out + len, text.begin() + (width - static_cast<int>(len)));
    return text;
}

Value parseNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\0'))
        ++i;
    if (i == n)
        return {};
    // Most field texts have few digits: their value as an integer divided by a power of ten
    // is then the correctly rounded double (both are exact doubles, and division rounds once).
    {
        static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::size_t k = i;
        bool neg = text[k] == '-';
        if (neg || text[k] == '+')
            ++k;
        std::int64_t mant = 0;
        int digits = 0, decimals = -1;
        for (; k < n; ++k) {
            char c = text[k];
            if (c >= '0' && c <= '9') {
                // Past 15 digits the long way below decides; the mantissa stops growing.
                if (digits < 15)
                    mant = mant * 10 + (c - '0');
                ++digits;
                if (decimals >= 0)
                    ++decimals;
            } else if (c == '.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        std::size_t end = k;
        while (end < n && (text[end] == ' ' || text[end] == '\0'))
            ++end;
        // Other trailing characters, such as an exponent, or more than 15 digits leave the text to
        // the parser below. Here "-12.50" has mantissa 1250 and two decimals, hence -12.5;
        // decimals never exceeds digits, so the table index stays within 15.
        if (end == n && digits > 0 && digits <= 15) {
            double v = static_cast<double>(mant);
            if (decimals > 0)
                v /= kPow10[decimals];
            return neg ? -v : v;
        }
    }
    text.remove_prefix(i);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus.
    if (text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc()) {
        // Some writers put a comma for the decimal point or leave asterisks of an overflow.
        std::string fixed(text);
        for (char& c : fixed)
            if (c == ',')
                c = '.';
        res = std::from_chars(fixed.data(), fixed.data() + fixed.size(), v);
        if (res.ec != std::errc())
            return {};
    }
    return v;
}

} // namespace zep::store
