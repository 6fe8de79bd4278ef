#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zep::payroll {

__extension__ typedef __int128 Int128;

// A decimal number for the payroll formulas: an integer of at most 36 digits and a count of
// decimals (0..30), so that sums, products and quotients of amounts equal a calculation by
// hand. A quotient keeps 30 decimals (rounded half away from zero); a result needing more
// than 36 digits in all gives no value (overflow), never a wrong one.
class Decimal {
public:
    static constexpr int kMaxScale = 30;

    Decimal() = default;
    static Decimal fromInt(std::int64_t value) { return Decimal(value, 0); }
    // Digits with an optional point: "12", "12.5", ".5", "3." (no sign, no exponent).
    // Nothing when the text is not such a number or does not fit.
    static std::optional<Decimal> parse(std::string_view text);
    // The shortest decimal text that reads back as `value`; nothing for infinity, NaN and
    // values beyond 36 digits.
    static std::optional<Decimal> fromDouble(double value);

    // The nearest double.
    double toDouble() const;
    // The value with every decimal it has ("-12.5", "0", "0.000001").
    std::string text() const;

    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }
    int scale() const { return m_scale; }
    bool isInteger() const;

    Decimal operator-() const { return Decimal(-m_mantissa, m_scale); }
    std::optional<Decimal> add(const Decimal& other) const;
    std::optional<Decimal> sub(const Decimal& other) const { return add(-other); }
    std::optional<Decimal> mul(const Decimal& other) const;
    // Nothing for division by zero as for overflow: the caller tells the two apart.
    std::optional<Decimal> div(const Decimal& other) const;
    // -1, 0 or 1.
    int compare(const Decimal& other) const;

    // Rounded half away from zero to `decimals` places (negative: to tens, hundreds ...).
    std::optional<Decimal> round(int decimals) const;
    Decimal truncated() const; // towards zero
    Decimal floor() const;
    Decimal ceiling() const;
    // The whole part when it lies within the range of a 64-bit integer.
    std::optional<std::int64_t> toInt64() const;

    bool operator==(const Decimal& other) const { return compare(other) == 0; }

private:
    Decimal(Int128 mantissa, int scale) : m_mantissa(mantissa), m_scale(scale) {}
    static std::optional<Decimal> make(Int128 mantissa, int scale);
    Decimal normalized() const;
    // The same value with `scale` decimals (fewer: rounded half away from zero); nothing
    // when more decimals do not fit.
    std::optional<Decimal> rescaled(int scale) const;

    Int128 m_mantissa = 0;
    int m_scale = 0;
};

} // namespace zep::payroll
