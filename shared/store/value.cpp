#include "shared/store/value.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zep::store {

bool Date::isValid() const
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int max = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= max;
}

std::int64_t Date::julianDay() const
{
    if (isEmpty()) return 0;
    // Fliegel and Van Flandern's conversion for the Gregorian calendar.
    std::int64_t a = (14 - month) / 12;
    std::int64_t y = year + 4800 - a;
    std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

Date Date::fromJulianDay(std::int64_t jdn)
{
    if (jdn <= 0) return {};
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
    if (!std::isfinite(value)) return Status(Code::InvalidArgument, "the number is not finite");
    if (width < 1 || decimals < 0 || (decimals > 0 && decimals > width - 2))
        return Status(Code::InvalidArgument, "invalid numeric field width");
    // The shortest decimal text that reads back as this double: the value "as written".
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return Status(Code::NumericOverflow, "the number is too large");
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    std::size_t dot = s.find('.');
    std::string intPart(s.substr(0, dot));
    std::string frac = dot == std::string_view::npos ? std::string() : std::string(s.substr(dot + 1));
    // Digits kept, then round half away from zero on the first digit dropped.
    std::string digits = intPart + frac.substr(0, std::min<std::size_t>(frac.size(), decimals));
    digits.append(static_cast<std::size_t>(decimals) - std::min<std::size_t>(frac.size(), decimals), '0');
    if (frac.size() > static_cast<std::size_t>(decimals) && frac[decimals] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0) digits.insert(digits.begin(), '1');
        else ++digits[i];
    }
    std::size_t intLen = digits.size() - decimals;
    std::string out = digits.substr(0, intLen);
    std::size_t nz = out.find_first_not_of('0');
    out = nz == std::string::npos ? "0" : out.substr(nz);
    bool allZero = digits.find_first_not_of('0') == std::string::npos;
    if (decimals > 0) out += "." + digits.substr(intLen);
    if (negative && !allZero) out.insert(out.begin(), '-');
    if (out.size() > static_cast<std::size_t>(width))
        return Status(Code::NumericOverflow, "the number " + std::string(buf, res.ptr)
                                                 + " does not fit a field of width "
                                                 + std::to_string(width) + " with "
                                                 + std::to_string(decimals) + " decimals");
    return std::string(static_cast<std::size_t>(width) - out.size(), ' ') + out;
}

Value parseNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.empty()) return {};
    if (text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc()) {
        // Some writers put a comma for the decimal point or leave asterisks of an overflow.
        std::string fixed(text);
        for (char& c : fixed)
            if (c == ',') c = '.';
        res = std::from_chars(fixed.data(), fixed.data() + fixed.size(), v);
        if (res.ec != std::errc()) return {};
    }
    return v;
}

} // namespace zep::store
