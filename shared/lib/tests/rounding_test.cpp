/*
 * Checks rounding on the decimal value as a person would write it, in a text form and a numeric
 * form that must agree. Both run over one table, then infinity and NaN are tried separately.
 */
#include "shared/lib/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zep {
namespace {

// The number of decimals may be negative: -2 rounds to hundreds, so 1250 becomes 1300. A value
// that rounds to zero loses its minus sign.
struct RoundCase {
    double value;
    int decimals;
    const char* text;
};

// The decimal value as written is rounded, half away from zero; a binary double read
// directly would give 0.24, 2.67 and 1.00 for the first three.
const RoundCase kRoundCases[] = {
    {0.245, 2, "0.25"},
    {2.675, 2, "2.68"},
    {-2.675, 2, "-2.68"},
    {1.005, 2, "1.01"},
    {0.5, 0, "1"},
    {-0.5, 0, "-1"},
    {1.5, 0, "2"},
    {2.5, 0, "3"},
    {1.0049999, 2, "1.00"},
    {0.004, 2, "0.00"},
    {-0.004, 2, "0.00"},
    {999.995, 2, "1000.00"},
    {0.1 + 0.2, 2, "0.30"},
    {1234.5, -2, "1200"},
    {1250, -2, "1300"},
    {7, 3, "7.000"},
    {0, 2, "0.00"},
    {123456789012.345, 2, "123456789012.35"},
    {1e-9, 7, "0.0000000"},
    {0.00000005, 7, "0.0000001"},
};

TEST(Rounding, DecimalValueHalfAwayFromZero)
{
    for (const auto& c : kRoundCases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_EQ(decimalText(c.value, c.decimals), QString::fromLatin1(c.text));
        // The expected text is parsed to the nearest double, so the comparison is exact and needs
        // no tolerance.
        EXPECT_EQ(roundDecimal(c.value, c.decimals), std::stod(c.text));
    }
}

// The number passes through unchanged, but there is no text for it, so an empty string comes back.
// NaN is never equal to itself and needs isnan.
TEST(Rounding, NonFiniteValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(roundDecimal(inf, 2), inf);
    EXPECT_TRUE(std::isnan(roundDecimal(std::nan(""), 2)));
    EXPECT_TRUE(decimalText(inf, 2).isEmpty());
}

} // namespace
} // namespace zep
