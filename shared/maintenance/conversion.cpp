/*
 * Checks whether a table needs a new layout and fits single values into a field of another type or
 * width. carryValue settles empty values first through isEmptyValue and emptyOf, then branches on
 * the kind the value really has and hands it to strictNumber, strictDate, fitNumber or fitText.
 * Each of those answers nullopt instead of altering the data, and carryValue passes that straight
 * up, which is what makes the DOS import's copy step stop. sameLayout works apart from this and
 * looks only at field descriptions. Nothing is kept between calls.
 */
#include "shared/maintenance/conversion.h"

#include "shared/store/codepage.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace zep::maintenance {

namespace {

using store::Value;
using Kind = store::Value::Kind;

bool isText(char type) { return type == 'C' || type == 'M'; }
bool isNumber(char type) { return type == 'N' || type == 'F'; }

std::string_view trimRight(std::string_view s)
{
    // NUL bytes count as padding here too, so a field filled with zeros trims to nothing.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// Bytes the text takes in the tables' code page; nullopt when the page cannot hold it.
std::optional<std::size_t> storedBytes(std::string_view utf8)
{
    // Width is measured after encoding because UTF-8 takes more bytes: "łąka" is 6 bytes in UTF-8
    // but 4 in the table.
    auto bytes = store::encode(store::CodePage::Cp1250, utf8);
    if (!bytes)
        return std::nullopt;
    return bytes->size();
}

Value emptyOf(char type)
{
    switch (type) {
    case 'C':
    case 'M':
        return Value(std::string());
    case 'D':
        return Value(store::Date{});
    case 'T':
        return Value(store::DateTime{});
    default:
        return Value();
    }
}

} // namespace

// Numbers and logicals are never empty: 0 and false are real values and go through the fitting
// rules. Text of nothing but blanks or NULs is empty.
bool isEmptyValue(const Value& v)
{
    switch (v.kind()) {
    case Kind::Null:
        return true;
    case Kind::Text:
        return trimRight(v.text()).empty();
    case Kind::Date:
        return v.date().isEmpty();
    case Kind::DateTime:
        return v.dateTime().isEmpty();
    case Kind::Binary:
        return v.binary().bytes.empty();
    default:
        return false;
    }
}

namespace {

// The number written into a field of `width` and `decimals`, when it reads back unchanged.
std::optional<Value> fitNumber(double number, int width, int decimals)
{
    // Writing and reading back catches rounding without any arithmetic on widths: 12.345 with two
    // decimals comes back as a different number and is refused, while 12.5 comes back equal.
    auto text = store::formatNumber(number, width, decimals);
    if (!text)
        return std::nullopt;
    Value back = store::parseNumber(*text);
    if (back.kind() != Kind::Number || back.number() != number)
        return std::nullopt;
    return Value(number);
}

// A whole text that is a number ("12", "-3.50", " 7 "); nullopt for anything else.
std::optional<double> strictNumber(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    // std::from_chars does not accept a leading plus sign, so "+12" would be refused without this.
    if (text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // Parsing must reach the end of the text; "12kg" stops after two characters and is refused
    // instead of becoming 12.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<store::Date> strictDate(std::string_view text)
{
    text = trim(text);
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return !s.empty();
    };
    std::string_view y, m, d;
    // The length is tested before positions 4 and 7 are read. "2024.03.15" and "20240315" give the
    // same three parts.
    if (text.size() == 10 && text[4] == '.' && text[7] == '.') {
        y = text.substr(0, 4);
        m = text.substr(5, 2);
        d = text.substr(8, 2);
    } else if (text.size() == 8) {
        y = text.substr(0, 4);
        m = text.substr(4, 2);
        d = text.substr(6, 2);
    } else {
        return std::nullopt;
    }
    // std::stoi throws on letters and accepts signs and blanks, so only pure digits may reach it;
    // at most four digits cannot overflow an int.
    if (!digits(y) || !digits(m) || !digits(d))
        return std::nullopt;
    store::Date date{std::stoi(std::string(y)), std::stoi(std::string(m)),
                     std::stoi(std::string(d))};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Zero padding gives the ten-character form that strictDate reads back.
std::string dateText(const store::Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year, d.month, d.day);
    return buf;
}

// A C field drops trailing blanks before measuring, so "abc  " fits a width of 3. A memo keeps
// them and has no width limit, but its text must still exist in code page 1250.
std::optional<Value> fitText(std::string text, const store::FieldDesc& to)
{
    if (to.type == 'C') {
        text = std::string(trimRight(text));
        auto bytes = storedBytes(text);
        if (!bytes || *bytes > to.length)
            return std::nullopt;
    } else if (!storedBytes(text)) {
        return std::nullopt;
    }
    return Value(std::move(text));
}

} // namespace

std::optional<Value> carryValue(const Value& value, const store::FieldDesc& from,
                                const store::FieldDesc& to)
{
    // This has to come first: strictNumber and strictDate refuse blank text, so a blank C field
    // going into a number or date field would otherwise stop the conversion.
    if (isEmptyValue(value))
        return emptyOf(to.type);

    switch (value.kind()) {
    case Kind::Text:
        if (isText(to.type))
            return fitText(from.type == 'C' ? std::string(trimRight(value.text())) : value.text(),
                           to);
        if (isNumber(to.type)) {
            auto n = strictNumber(value.text());
            if (!n)
                return std::nullopt;
            return fitNumber(*n, to.length, to.decimals);
        }
        if (to.type == 'D' || to.type == 'T') {
            auto d = strictDate(value.text());
            if (!d)
                return std::nullopt;
            if (to.type == 'D')
                return Value(*d);
            return Value(store::DateTime{*d, 0});
        }
        return std::nullopt;

    case Kind::Number:
        if (isNumber(to.type))
            return fitNumber(value.number(), to.length, to.decimals);
        if (to.type == 'C') {
            // The old field's width and decimals set the text: 7.5 from a field with two decimals
            // becomes "7.50" and needs 4 bytes in the new one.
            auto text = store::formatNumber(value.number(), from.length, from.decimals);
            if (!text)
                return std::nullopt;
            return fitText(std::string(trim(*text)), to);
        }
        return std::nullopt;

    case Kind::Date:
        if (to.type == 'D')
            return value;
        if (to.type == 'T')
            return Value(store::DateTime{value.date(), 0});
        if (to.type == 'C')
            return fitText(dateText(value.date()), to);
        return std::nullopt;

    case Kind::DateTime: {
        const store::DateTime& dt = value.dateTime();
        if (to.type == 'T')
            return value;
        if (to.type == 'D') {
            if (dt.millis != 0)
                return std::nullopt;
            return Value(dt.date);
        }
        if (to.type == 'C') {
            // millis counts from midnight: 45296000 gives 45296 seconds, written as 12:34:56. With
            // the date and the blank the text takes 19 bytes, so a narrower C field refuses it.
            if (dt.millis % 1000 != 0)
                return std::nullopt;
            const int s = dt.millis / 1000;
            char buf[16];
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
            return fitText(dateText(dt.date) + buf, to);
        }
        return std::nullopt;
    }

    case Kind::Logical:
        if (to.type == 'L')
            return value;
        return std::nullopt;

    case Kind::Binary:
        // Raw bytes are passed on without trimming or recoding, so their plain count is compared
        // with the width.
        if (to.type == 'M' || (to.type == 'C' && value.binary().bytes.size() <= to.length))
            return value;
        return std::nullopt;

    case Kind::Null:
        break;
    }
    return emptyOf(to.type);
}

bool sameLayout(const std::vector<store::FieldDesc>& stored,
                const std::vector<store::FieldDesc>& defined)
{
    std::vector<const store::FieldDesc*> own;
    for (const auto& f : stored)
        if (!(f.flags & 0x01))
            own.push_back(&f);
    // Equal counts are needed before the loop, which uses one index for both lists; the same
    // fields in another order therefore count as a different layout.
    if (own.size() != defined.size())
        return false;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const store::FieldDesc& a = *own[i];
        const store::FieldDesc& b = defined[i];
        if (a.name.size() != b.name.size())
            return false;
        for (std::size_t c = 0; c < a.name.size(); ++c)
            if (std::toupper(static_cast<unsigned char>(a.name[c])) !=
                std::toupper(static_cast<unsigned char>(b.name[c])))
                return false;
        if (a.type != b.type)
            return false;
        if (a.type != 'M' && (a.length != b.length || a.decimals != b.decimals))
            return false;
    }
    return true;
}

} // namespace zep::maintenance
