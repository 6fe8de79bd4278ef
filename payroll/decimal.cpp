/*
 * Exact decimal arithmetic on a 128-bit integer mantissa and a count of decimals. Operands are
 * brought to a common scale or multiplied and divided as integers, and results are checked against
 * the digit limit and stripped of trailing zeros where the operation needs it. make() is the gate
 * for results whose scale may lie outside 0 to 30. Where digits must go, dropDigits() does the
 * rounding, so the half-away-from-zero rule is kept in one place.
 */
#include "payroll/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zep::payroll {

namespace {

// Int128 reaches about 1.7 * 10^38, so 36 digits leave room for one multiplication by ten or for
// the sum of two mantissas before the limit is tested.
constexpr int kMaxDigits = 36;

constexpr Int128 pow10(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Magnitudes stay below 10^36, so that ten times a remainder still fits.
constexpr Int128 kLimit = pow10(kMaxDigits);

Int128 absolute(Int128 v) { return v < 0 ? -v : v; }

// Zero counts as no digits at all, which lets div() add digits to a quotient such as 0.00...
// without using up its room.
int digits(Int128 v)
{
    v = absolute(v);
    int n = 0;
    while (v != 0) {
        v /= 10;
        ++n;
    }
    return n;
}

// `v` divided by 10^n, rounded half away from zero.
Int128 dropDigits(Int128 v, int n)
{
    if (n <= 0)
        return v;
    // 10^38 is the largest power of ten that Int128 holds; a larger n would overflow pow10().
    if (n > kMaxDigits + 2)
        return 0;
    const Int128 p = pow10(n);
    const Int128 mag = absolute(v);
    Int128 q = mag / p;
    // Dropping one digit of -125 gives 12 with remainder 5; 5 * 2 reaches 10, so the result is
    // -13.
    if ((mag % p) * 2 >= p)
        ++q;
    return v < 0 ? -q : q;
}

} // namespace

std::optional<Decimal> Decimal::make(Int128 mantissa, int scale)
{
    if (scale > kMaxScale) {
        mantissa = dropDigits(mantissa, scale - kMaxScale);
        scale = kMaxScale;
    }
    // A negative scale stands for trailing zeros: mantissa 12 with scale -2 becomes 1200 with
    // scale 0. The test comes before the multiplication, so the product stays below kLimit.
    while (scale < 0) {
        if (absolute(mantissa) >= kLimit / 10)
            return std::nullopt;
        mantissa *= 10;
        ++scale;
    }
    if (absolute(mantissa) >= kLimit)
        return std::nullopt;
    return Decimal(mantissa, scale).normalized();
}

Decimal Decimal::normalized() const
{
    Decimal d = *this;
    if (d.m_mantissa == 0)
        d.m_scale = 0;
    // 1250 with scale 2 becomes 125 with scale 1. Zero has had its scale cleared above, or it
    // would be divided by ten until the scale ran out.
    while (d.m_scale > 0 && d.m_mantissa % 10 == 0) {
        d.m_mantissa /= 10;
        --d.m_scale;
    }
    return d;
}

std::optional<Decimal> Decimal::rescaled(int scale) const
{
    if (scale <= m_scale)
        return Decimal(dropDigits(m_mantissa, m_scale - scale), scale);
    Int128 m = m_mantissa;
    for (int s = m_scale; s < scale; ++s) {
        if (absolute(m) >= kLimit / 10)
            return std::nullopt;
        m *= 10;
    }
    return Decimal(m, scale);
}

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    Int128 m = 0;
    int scale = 0;
    bool point = false;
    bool any = false;
    int significant = 0;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        // Leading zeros are free: 0.05 has one significant digit, though its scale is 2.
        if (m != 0 || c != '0')
            ++significant;
        if (significant > kMaxDigits - 1)
            return std::nullopt;
        m = m * 10 + (c - '0');
        if (point)
            ++scale;
    }
    if (!any)
        return std::nullopt;
    return make(m, scale);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Fixed notation of the smallest doubles runs to well over 300 characters, which 400 holds.
    // The sign is left out because parse() takes none, and is put back afterwards.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::nullopt;
    std::optional<Decimal> d = parse(std::string_view(buf, std::size_t(r.ptr - buf)));
    if (d && value < 0)
        d = -*d;
    return d;
}

std::string Decimal::text() const
{
    std::string s;
    Int128 mag = absolute(m_mantissa);
    do {
        s.push_back(char('0' + int(mag % 10)));
        mag /= 10;
    } while (mag != 0);
    // The digits are still in reverse, so these become leading zeros: mantissa 5 with scale 2
    // grows to 005 and prints as 0.05.
    while (int(s.size()) <= m_scale)
        s.push_back('0');
    std::reverse(s.begin(), s.end());
    if (m_scale > 0)
        s.insert(s.size() - std::size_t(m_scale), 1, '.');
    if (m_mantissa < 0)
        s.insert(s.begin(), '-');
    return s;
}

double Decimal::toDouble() const
{
    // Going through the text gives a single rounding to the nearest double; dividing the mantissa
    // by a power of ten in floating point could round more than once.
    const std::string s = text();
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

bool Decimal::isInteger() const { return normalized().m_scale == 0; }

std::optional<Decimal> Decimal::add(const Decimal& other) const
{
    // Both to the larger count of decimals; when that does not fit, to fewer.
    for (int scale = std::max(m_scale, other.m_scale); scale >= 0; --scale) {
        std::optional<Decimal> a = rescaled(scale);
        std::optional<Decimal> b = other.rescaled(scale);
        if (!a || !b)
            continue;
        const Int128 sum = a->m_mantissa + b->m_mantissa;
        if (absolute(sum) < kLimit)
            return Decimal(sum, scale).normalized();
        // At this scale the operand with fewer decimals is still exact. Going lower would round it
        // too, so the sum counts as overflow.
        if (scale <= std::min(m_scale, other.m_scale))
            break;
    }
    return std::nullopt;
}

std::optional<Decimal> Decimal::mul(const Decimal& other) const
{
    Decimal a = normalized();
    Decimal b = other.normalized();
    // Shed decimals of the more precise factor until the product fits.
    while (digits(a.m_mantissa) + digits(b.m_mantissa) > kMaxDigits) {
        Decimal& more = a.m_scale >= b.m_scale ? a : b;
        // The factor with more decimals has none left, so the other has none either and the
        // product is too large.
        if (more.m_scale == 0)
            return std::nullopt;
        more = Decimal(dropDigits(more.m_mantissa, 1), more.m_scale - 1);
    }
    return make(a.m_mantissa * b.m_mantissa, a.m_scale + b.m_scale);
}

std::optional<Decimal> Decimal::div(const Decimal& other) const
{
    if (other.m_mantissa == 0)
        return std::nullopt;
    const Int128 n = absolute(m_mantissa);
    const Int128 d = absolute(other.m_mantissa);
    // The quotient of the mantissas has the scale m_scale - other.m_scale; digits are added
    // until the result has kMaxScale decimals or no room is left.
    Int128 q = n / d;
    Int128 r = n % d;
    int scale = m_scale - other.m_scale;
    // For 1 / 8 the quotient grows 0, 1, 12, 125 while the scale goes from 0 to 3, giving 0.125.
    // For 6 / 0.02 the loop does not run: 3 with scale -2 goes to make(), which returns 300.
    while (r != 0 && scale < kMaxScale && digits(q) < kMaxDigits - 1) {
        r *= 10;
        q = q * 10 + r / d;
        r %= d;
        ++scale;
    }
    // The remainder yields the next digit, which decides the rounding: 2 / 3 ends in 7 after 29
    // sixes.
    if (r != 0 && (r * 10) / d >= 5)
        ++q;
    const bool negative = (m_mantissa < 0) != (other.m_mantissa < 0);
    return make(negative ? -q : q, scale);
}

int Decimal::compare(const Decimal& other) const
{
    std::optional<Decimal> diff = sub(other);
    if (!diff) // beyond the range only when the signs differ
        return m_mantissa < 0 ? -1 : 1;
    return diff->m_mantissa < 0 ? -1 : (diff->m_mantissa > 0 ? 1 : 0);
}

std::optional<Decimal> Decimal::round(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    if (decimals >= 0)
        return Decimal(dropDigits(m_mantissa, m_scale - decimals), decimals).normalized();
    // Rounding 1250 to hundreds drops two digits, 12.5 to 13, and make() turns 13 with scale -2
    // into 1300. That last step can overflow, hence the optional result.
    return make(dropDigits(m_mantissa, m_scale - decimals), decimals);
}

Decimal Decimal::truncated() const
{
    return Decimal(m_mantissa / pow10(m_scale), 0);
}

Decimal Decimal::floor() const
{
    Decimal t = truncated();
    // Integer division cuts towards zero, so -2.5 gives -2 and needs one less to reach -3; a whole
    // number such as -2 is left alone.
    if (m_mantissa < 0 && !isInteger())
        t.m_mantissa -= 1;
    return t;
}

Decimal Decimal::ceiling() const
{
    Decimal t = truncated();
    if (m_mantissa > 0 && !isInteger())
        t.m_mantissa += 1;
    return t;
}

std::optional<std::int64_t> Decimal::toInt64() const
{
    // Compared in 128 bits before narrowing, since the whole part may have up to 36 digits.
    const Int128 whole = truncated().m_mantissa;
    if (whole > Int128(INT64_MAX) || whole < Int128(INT64_MIN))
        return std::nullopt;
    return std::int64_t(whole);
}

} // namespace zep::payroll
