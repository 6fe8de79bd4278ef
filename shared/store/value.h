#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "shared/store/status.h"

namespace zep::store
{

// A calendar date, or the empty date (all zero), which is a state of its own.
struct Date {
    int year = 0;
    int month = 0;
    int day = 0;

    bool isEmpty() const { return year == 0 && month == 0 && day == 0; }
    // A real day of the Gregorian calendar (years 1..9999).
    bool isValid() const;
    // Julian day number (2440588 is 1970-01-01); 0 for the empty date.
    std::int64_t julianDay() const;
    static Date fromJulianDay(std::int64_t jdn); // 0 or less gives the empty date
    bool operator==(const Date&) const = default;
};

// A date and a time of day in milliseconds since midnight; empty when the date is.
struct DateTime {
    Date date;
    std::int32_t millis = 0;

    bool isEmpty() const { return date.isEmpty(); }
    bool operator==(const DateTime&) const = default;
};

// Raw bytes of a binary memo (picture, general and binary-flagged memo fields); never
// recoded.
struct Binary {
    std::string bytes;
    bool operator==(const Binary&) const = default;
};

// The value of one field. Text and memo text are UTF-8. A numeric or logical field whose
// bytes are blank (or '?') reads as Null; an empty date reads as an empty Date, not Null.
class Value
{
public:
    enum class Kind { Null, Text, Number, Date, DateTime, Logical, Binary };

    Value() = default;
    Value(std::string text) : m_v(std::move(text)) {}
    Value(const char* text) : m_v(std::string(text)) {}
    Value(double number) : m_v(number) {}
    Value(int number) : m_v(static_cast<double>(number)) {}
    Value(Date date) : m_v(date) {}
    Value(DateTime dt) : m_v(dt) {}
    Value(bool logical) : m_v(logical) {}
    Value(Binary bytes) : m_v(std::move(bytes)) {}

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    // Accessors of the held kind; asking for another kind is a programming error and
    // throws std::bad_variant_access.
    const std::string& text() const { return std::get<std::string>(m_v); }
    double number() const { return std::get<double>(m_v); }
    const Date& date() const { return std::get<Date>(m_v); }
    const DateTime& dateTime() const { return std::get<DateTime>(m_v); }
    bool logical() const { return std::get<bool>(m_v); }
    const Binary& binary() const { return std::get<Binary>(m_v); }

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::string, double, Date, DateTime, bool, Binary> m_v;
};

// The number as the text of an N field of `width` characters with `decimals` decimals,
// right-aligned: rounded half away from zero on its shortest decimal form (so 2.675 gives
// 2.68, never the binary double's 2.67). A value whose text needs more than `width`
// characters gives Code::NumericOverflow; a NaN or infinity gives Code::InvalidArgument.
Result<std::string> formatNumber(double value, int width, int decimals);

// The number an N or F field's text holds; blank text gives no value (Null).
Value parseNumber(std::string_view text);

} // namespace zep::store
