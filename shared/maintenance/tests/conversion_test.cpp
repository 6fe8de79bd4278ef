/*
 * Checks two decisions a table conversion rests on: what a stored value becomes in a field of
 * another type or size, and whether two field lists describe the same layout. The first test runs
 * a table of values with source field, target field and expected result through carryValue, where
 * nullopt stands for a refusal. The second compares sameLayout's answer for a three-field layout
 * and copies of it that each differ in one respect. Everything happens in memory, without tables
 * or files.
 */
#include "shared/maintenance/conversion.h"

#include <gtest/gtest.h>

#include <optional>

namespace zep::maintenance {
namespace {

using store::Date;
using store::DateTime;
using store::FieldDesc;
using store::Value;

// The name and offset are the same for both sides, so a result can depend only on type, width and
// decimals. Width and decimals are narrowed to one byte and must stay within 0 to 255.
FieldDesc field(char type, int length, int decimals = 0)
{
    return FieldDesc{"POLE", type, 0, static_cast<std::uint8_t>(length),
                     static_cast<std::uint8_t>(decimals), 0};
}

TEST(CarryValue, KeepsWhatFitsAndRefusesWhatWouldChange)
{
    // An expected Value() is an accepted blank, unlike nullopt. Widths count letters, not bytes:
    // "Żółć" fills a width of 4. Numbers turn into text with the decimals of their source field,
    // so 42 from N(6,2) is "42.00", five characters, which a width of 4 refuses. The time part
    // counts milliseconds since midnight: 49696000 is 13:48:16.
    const struct {
        const char* what;
        Value value;
        FieldDesc from;
        FieldDesc to;
        std::optional<Value> want;
    } cases[] = {
        {"text into a wider field", Value("Łódź      "), field('C', 10), field('C', 20), Value("Łódź")},
        {"text that just fits", Value("Żółć"), field('C', 10), field('C', 4), Value("Żółć")},
        {"text one letter too long", Value("Żółty"), field('C', 10), field('C', 4), std::nullopt},
        {"blanks fit anywhere", Value("          "), field('C', 10), field('C', 1), Value("")},
        {"memo into text", Value("uwagi"), field('M', 4), field('C', 10), Value("uwagi")},
        {"memo too long for text", Value("długie uwagi"), field('M', 4), field('C', 5), std::nullopt},
        {"number into a wider field", Value(1234.5), field('N', 8, 2), field('N', 12, 2), Value(1234.5)},
        {"number too wide", Value(123456.0), field('N', 8, 0), field('N', 4, 0), std::nullopt},
        {"number that would be rounded", Value(12.345), field('N', 8, 3), field('N', 8, 2), std::nullopt},
        {"fewer decimals, nothing lost", Value(12.5), field('N', 8, 3), field('N', 8, 1), Value(12.5)},
        {"blank number", Value(), field('N', 8, 2), field('N', 2, 0), Value()},
        {"number text into a number", Value("  -17.25"), field('C', 8), field('N', 8, 2), Value(-17.25)},
        {"words into a number", Value("dwanaście"), field('C', 10), field('N', 4), std::nullopt},
        {"number into text", Value(42.0), field('N', 6, 2), field('C', 10), Value("42.00")},
        {"number into too short text", Value(42.0), field('N', 6, 2), field('C', 4), std::nullopt},
        {"date into text", Value(Date{2017, 3, 14}), field('D', 8), field('C', 10), Value("2017.03.14")},
        {"date text into a date", Value("2017.03.14"), field('C', 10), field('D', 8), Value(Date{2017, 3, 14})},
        {"compact date text", Value("20170314"), field('C', 8), field('D', 8), Value(Date{2017, 3, 14})},
        {"no such day", Value("2017.02.30"), field('C', 10), field('D', 8), std::nullopt},
        {"empty date into text", Value(Date{}), field('D', 8), field('C', 10), Value("")},
        {"date into date and time", Value(Date{2017, 3, 14}), field('D', 8), field('T', 8),
         Value(DateTime{Date{2017, 3, 14}, 0})},
        {"midnight into a date", Value(DateTime{Date{2017, 3, 14}, 0}), field('T', 8), field('D', 8),
         Value(Date{2017, 3, 14})},
        {"a time of day into a date", Value(DateTime{Date{2017, 3, 14}, 3600000}), field('T', 8),
         field('D', 8), std::nullopt},
        {"date and time into text", Value(DateTime{Date{2017, 3, 14}, 49696000}), field('T', 8),
         field('C', 19), Value("2017.03.14 13:48:16")},
        {"a date into a number", Value(Date{2017, 3, 14}), field('D', 8), field('N', 8), std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the loop goes on after a failed expectation.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(carryValue(c.value, c.from, c.to), c.want);
    }
}

TEST(SameLayout, AnyDifferenceButAMemoReferenceWidthCounts)
{
    // The third member is the offset in the record: 1 comes after the deletion mark, then 1 + 4 =
    // 5 and 5 + 15 = 20.
    const std::vector<FieldDesc> defined = {
        {"KOD", 'N', 1, 4, 0, 0}, {"NAZWA", 'C', 5, 15, 0, 0}, {"UWAGI", 'M', 20, 4, 0, 0}};
    // Each call changes a fresh copy, so differences never add up from one expectation to the
    // next.
    auto with = [&](auto change) {
        auto v = defined;
        change(v);
        return v;
    };
    EXPECT_TRUE(sameLayout(defined, defined));
    EXPECT_TRUE(sameLayout(with([](auto& v) { v[0].name = "kod"; }), defined));
    EXPECT_TRUE(sameLayout(with([](auto& v) { v[2].length = 10; }), defined));
    // A system column at the end is ignored although it makes the list longer; a missing defined
    // field, as in the last case, is not.
    EXPECT_TRUE(sameLayout(with([](auto& v) { v.push_back({"_NullFlags", '0', 24, 1, 0, 0x05}); }),
                           defined));
    EXPECT_FALSE(sameLayout(with([](auto& v) { v[1].name = "NAZWA_1"; }), defined));
    EXPECT_FALSE(sameLayout(with([](auto& v) { v[0].type = 'C'; }), defined));
    EXPECT_FALSE(sameLayout(with([](auto& v) { v[1].length = 16; }), defined));
    EXPECT_FALSE(sameLayout(with([](auto& v) { v[0].decimals = 2; }), defined));
    // Both descriptions stay intact and only trade places, so order alone makes the difference.
    EXPECT_FALSE(sameLayout(with([](auto& v) { std::swap(v[0], v[1]); }), defined));
    EXPECT_FALSE(sameLayout(with([](auto& v) { v.pop_back(); }), defined));
}

} // namespace
} // namespace zep::maintenance
