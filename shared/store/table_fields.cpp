// Field values of a table's records: decoded from and encoded into the stored bytes, memos
// read from and written to the memo file.
#include "shared/store/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shared/store/table_bytes.h"

namespace zep::store
{

using namespace table_detail;
using namespace std::string_view_literals;

// The answer settles how memo contents travel: decodeField returns them as Binary instead of
// decoding them, and encodeField stores a text unconverted. Type B counts at either width, though
// its eight-byte form is dealt with before the question comes up.
bool Table::isBinaryField(int field) const
{
    const FieldDesc& f = m_fields[field];
    return (f.flags & 0x04) || f.type == 'G' || f.type == 'W' || f.type == 'Q' || f.type == 'B';
}

// Passed to the memo file's write both here and by pack, so a packed memo keeps the mark it was
// first written with.
bool Table::memoPicture(int field) const
{
    return m_fields[field].type == 'G';
}

// A block number is stored in one of two forms: four bytes, lowest first, or a row of ASCII
// digits. Blanks and zero bytes are skipped, so a digit field padded with spaces to " 123" gives
// 123 and a wholly blank one gives 0, which is also what setMemoPointer writes for no block.
Result<std::uint32_t> Table::memoPointer(const std::string& record, int field) const
{
    const FieldDesc& f = m_fields[field];
    const char* p = record.data() + f.offset;
    if (f.length == 4)
        return le32(reinterpret_cast<const unsigned char*>(p));
    std::uint32_t block = 0;
    for (int i = 0; i < f.length; ++i) {
        if (p[i] == ' ' || p[i] == '\0')
            continue;
        if (p[i] < '0' || p[i] > '9')
            return corrupt(Code::TableCorrupt, m_path,
                           "field " + f.name + " holds no memo block number");
        block = block * 10 + static_cast<std::uint32_t>(p[i] - '0');
    }
    return block;
}

// The counterpart of memoPointer; it changes the record buffer only. In the digit form block 123
// in a ten-byte field becomes seven spaces and "123", and block 0 becomes ten spaces rather than a
// "0".
void Table::setMemoPointer(std::string& record, int field, std::uint32_t block) const
{
    const FieldDesc& f = m_fields[field];
    char* p = record.data() + f.offset;
    if (f.length == 4) {
        putLe32(p, block);
        return;
    }
    std::string digits = block ? std::to_string(block) : std::string();
    std::memset(p, ' ', f.length);
    if (digits.size() <= f.length)
        std::memcpy(p + f.length - digits.size(), digits.data(), digits.size());
}

// The checks run in a fixed order: field number, null bit, width, and only then the type.
// Unreadable dates and logicals come back as empty or null values, while an impossible width or a
// bad memo number is an error. The record must hold the whole stored row, since offsets are taken
// from its start.
Result<Value> Table::decodeField(const std::string& record, int field)
{
    if (field < 0 || static_cast<std::size_t>(field) >= m_fields.size())
        return Status(Code::NoSuchField, "no such field in \"" + m_path + "\"");
    const FieldDesc& f = m_fields[field];
    const char* p = record.data() + f.offset;
    std::string_view raw(p, f.length);
    // Bits are counted from the lowest bit of the first flag byte: bit 10 is in byte 1 under the
    // mask 4. A negative number, a table with no flags field or a bit past its end reads as not
    // set.
    auto flagBit = [&](int bit) {
        if (bit < 0 || m_nullFlagsField < 0)
            return false;
        const FieldDesc& nf = m_fields[m_nullFlagsField];
        if (bit / 8 >= nf.length)
            return false;
        return ((static_cast<unsigned char>(record[nf.offset + bit / 8]) >> (bit % 8)) & 1) != 0;
    };
    // A set null bit wins over the stored bytes, so a null field is never refused for its width or
    // contents.
    if (flagBit(m_nullBit[field]))
        return Value();
    // Binary types of a foreign header with a width other than theirs would read past the field.
    std::size_t need = f.type == 'T' || f.type == 'Y' || (f.type == 'B' && f.length != 10) ? 8
                       : f.type == 'I' || f.type == 'V' || f.type == 'Q'                   ? 1
                                                                                           : 0;
    if (f.type == 'I')
        need = 4;
    // 255 is a mark rather than a width: the test below refuses the field on it whatever f.length
    // is. Only the two forms memoPointer reads, four and ten bytes, get through.
    if ((f.type == 'M' || f.type == 'G' || f.type == 'W') && f.length != 4 && f.length != 10)
        need = 255;
    if (f.length < need || (need == 255))
        return corrupt(Code::TableCorrupt, m_path,
                       "field " + f.name + " has the width " + std::to_string(f.length));
    switch (f.type) {
    case 'C':
        if (f.flags & 0x04)
            return Value(Binary{std::string(raw)});
        return Value(decode(m_codePage, raw));
    case 'V':
    case 'Q': {
        std::string_view v = raw;
        // With the bit set, the last byte tells how many bytes are used: a ten-byte field ending
        // in 3 yields its first three. The count is capped at the width less one, so a damaged
        // count cannot take in the count byte itself. With the bit clear the whole width is data.
        if (flagBit(m_varBit[field]))
            v = raw.substr(
                0, std::min<std::size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1));
        if (f.type == 'Q' || (f.flags & 0x04))
            return Value(Binary{std::string(v)});
        return Value(decode(m_codePage, v));
    }
    case 'N':
    case 'F':
        return parseNumber(raw);
    case 'D': {
        // The sv suffix keeps the zero byte in the search set; a plain C string would end before
        // it, and a zero-filled date would not be recognised as empty here.
        if (raw.find_first_not_of(" \0"sv) == std::string_view::npos)
            return Value(Date{});
        int v[3] = {};
        const int len[3] = {4, 2, 2};
        std::size_t at = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < len[k]; ++i, ++at) {
                char c = raw[at];
                // A space in a digit's place counts as zero, so "2017 3 6" reads as 6 March 2017.
                if (c == ' ')
                    c = '0';
                if (c < '0' || c > '9')
                    return Value(Date{});
                v[k] = v[k] * 10 + (c - '0');
            }
        }
        Date d{v[0], v[1], v[2]};
        // Digits that form no calendar date, such as month 13, give an empty date and not an
        // error, so one bad value does not stop the reading of a record.
        return Value(d.isValid() ? d : Date{});
    }
    case 'T': {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        std::uint32_t jdn = le32(u);
        std::uint32_t ms = le32(u + 4);
        // Day number zero stands for the empty value; encodeField writes eight zero bytes for it.
        if (jdn == 0)
            return Value(DateTime{});
        return Value(DateTime{Date::fromJulianDay(jdn), static_cast<std::int32_t>(ms)});
    }
    case 'L': {
        char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return Value(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return Value(false);
        // Every other character means null, including the space that encodeField stores for null.
        return Value();
    }
    case 'I': {
        // The signed cast restores negative numbers: FF FF FF FF becomes -1. A double holds each
        // 32-bit integer exactly.
        auto v = static_cast<std::int32_t>(le32(reinterpret_cast<const unsigned char*>(p)));
        return Value(static_cast<double>(v));
    }
    case 'Y': {
        std::int64_t v = 0;
        std::memcpy(&v, p, 8);
        // The stored integer counts ten-thousandths: 123456 is 12.3456.
        return Value(static_cast<double>(v) / 10000.0);
    }
    case 'B':
        // One type letter covers two layouts: at width 8 the number itself lies in the record, at
        // width 10 the record holds a memo block number and the code falls through.
        if (f.length == 8) {
            double d = 0;
            std::memcpy(&d, p, 8);
            return Value(d);
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'W': {
        // Tested before the pointer is read, so even a blank memo field reports an error when no
        // memo file is open.
        if (!m_memo)
            return Status(Code::MemoCorrupt, "the memo file of \"" + m_path + "\" is missing");
        Result<std::uint32_t> block = memoPointer(record, field);
        if (!block)
            return block.status();
        Result<std::string> data = m_memo->read(*block);
        if (!data)
            return data.status();
        if (isBinaryField(field))
            return Value(Binary{std::move(*data)});
        return Value(decode(m_codePage, *data));
    }
    case '0':
        // Handed out as raw bytes for reading only: encodeField has no case for this type and
        // refuses it.
        return Value(Binary{std::string(raw)});
    default:
        return Status(Code::Unsupported, "field " + f.name + " of \"" + m_path +
                                             "\" has the unknown type '" + f.type + "'");
    }
}

Status Table::encodeField(std::string& record, int field, const Value& value)
{
    if (field < 0 || static_cast<std::size_t>(field) >= m_fields.size())
        return Status(Code::NoSuchField, "no such field in \"" + m_path + "\"");
    const FieldDesc& f = m_fields[field];
    char* p = record.data() + f.offset;
    auto mismatch = [&] {
        return Status(Code::TypeMismatch, "a value of another type cannot be stored in field " +
                                              f.name + " of \"" + m_path + "\"");
    };
    auto overflow = [&](const std::string& why) {
        return Status(Code::NumericOverflow, "field " + f.name + " of \"" + m_path + "\": " + why);
    };
    using K = Value::Kind;
    switch (f.type) {
    case 'C': {
        if (value.kind() == K::Text) {
            Status s = encodeInto(m_codePage, value.text(), p, f.length);
            if (!s)
                return Status(Code::CodePage,
                              s.message() + " (field " + f.name + " of \"" + m_path + "\")");
            return {};
        }
        if (value.kind() == K::Binary) {
            const std::string& b = value.binary().bytes;
            // Raw bytes skip the code page; they are cut to the field's width or filled up with
            // spaces, so a short value does not read back at its old length.
            std::size_t n = std::min<std::size_t>(b.size(), f.length);
            std::memcpy(p, b.data(), n);
            std::memset(p + n, ' ', f.length - n);
            return {};
        }
        if (!value.isNull())
            return mismatch();
        std::memset(p, ' ', f.length);
        return {};
    }
    case 'N':
    case 'F': {
        if (value.isNull()) {
            std::memset(p, ' ', f.length);
            return {};
        }
        if (value.kind() != K::Number)
            return mismatch();
        // The copy below takes f.length bytes, so the text has to fill the field's width exactly.
        Result<std::string> text = formatNumber(value.number(), f.length, f.decimals);
        if (!text)
            return Status(text.status().code(), text.status().message() + " (field " + f.name +
                                                    " of \"" + m_path + "\")");
        std::memcpy(p, text->data(), f.length);
        return {};
    }
    case 'D': {
        if (value.isNull()) {
            std::memset(p, ' ', 8);
            return {};
        }
        Date d;
        if (value.kind() == K::Date)
            d = value.date();
        else if (value.kind() == K::DateTime)
            d = value.dateTime().date;
        else
            return mismatch();
        // Emptiness is settled before validity, so an empty date is stored as blanks and not
        // refused; decodeField turns the blanks back into an empty date.
        if (d.isEmpty()) {
            std::memset(p, ' ', 8);
            return {};
        }
        if (!d.isValid())
            return Status(Code::InvalidArgument, "field " + f.name + ": not a date");
        const int parts[3] = {d.year, d.month, d.day};
        const int widths[3] = {4, 2, 2};
        // The digits are laid down from the right, day first: 6 March 2017 fills in "06", then
        // "03", then "2017", giving "20170306". The fixed widths supply the leading zeros.
        char* q = p + 8;
        for (int k = 2; k >= 0; --k)
            for (int i = 0, v = parts[k]; i < widths[k]; ++i, v /= 10)
                *--q = static_cast<char>('0' + v % 10);
        return {};
    }
    case 'T': {
        DateTime dt;
        if (value.kind() == K::DateTime)
            dt = value.dateTime();
        else if (value.kind() == K::Date)
            dt.date = value.date();
        else if (!value.isNull())
            return mismatch();
        // A null leaves dt as constructed and takes the same way as an empty value: eight zero
        // bytes.
        if (dt.isEmpty()) {
            std::memset(p, 0, 8);
            return {};
        }
        // 86400000 is the number of milliseconds in a day, so the last time accepted is one
        // millisecond before midnight.
        if (!dt.date.isValid() || dt.millis < 0 || dt.millis >= 86400000)
            return Status(Code::InvalidArgument, "field " + f.name + ": not a date and time");
        putLe32(p, static_cast<std::uint32_t>(dt.date.julianDay()));
        putLe32(p + 4, static_cast<std::uint32_t>(dt.millis));
        return {};
    }
    case 'L':
        if (value.isNull())
            *p = ' ';
        else if (value.kind() == K::Logical)
            *p = value.logical() ? 'T' : 'F';
        else
            return mismatch();
        return {};
    case 'I': {
        if (value.isNull()) {
            std::memset(p, 0, 4);
            return {};
        }
        if (value.kind() != K::Number)
            return mismatch();
        double r = std::round(value.number());
        // Tested after rounding, so 2147483647.4 still fits. The negated form also refuses NaN,
        // for which both comparisons are false; casting such a value to an integer would be
        // undefined.
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            return overflow("the number is out of the integer range");
        putLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(r)));
        return {};
    }
    case 'B':
        if (f.length == 8) {
            double d = 0;
            if (value.kind() == K::Number)
                d = value.number();
            else if (!value.isNull())
                return mismatch();
            std::memcpy(p, &d, 8);
            return {};
        }
        break;
    case 'Y': {
        std::int64_t v = 0;
        if (value.kind() == K::Number) {
            // Going through text with four decimals rounds the amount in decimal. -12.5 becomes
            // "-12.5000", its digits 125000, and with the sign put back -125000 is stored, which
            // decodeField divides by 10000.
            Result<std::string> text = formatNumber(value.number(), 24, 4);
            if (!text)
                return overflow(text.status().message());
            std::string digits;
            for (char c : *text)
                if (c >= '0' && c <= '9')
                    digits += c;
            if (digits.size() > 19)
                return overflow("the amount is too large");
            v = std::stoll(digits);
            if (text->find('-') != std::string::npos)
                v = -v;
        } else if (!value.isNull()) {
            return mismatch();
        }
        std::memcpy(p, &v, 8);
        return {};
    }
    default:
        break;
    }
    // Reached by the types that leave the switch: memo fields go on, and those without a case,
    // such as V and Q, stop here.
    if (!isMemoType(f))
        return Status(Code::Unsupported,
                      "field " + f.name + " of \"" + m_path + "\" cannot be written");
    if (!m_memo)
        return Status(Code::MemoCorrupt, "the memo file of \"" + m_path + "\" is missing");
    std::string bytes;
    if (value.kind() == K::Text) {
        // Text bound for a binary memo is stored byte for byte, since decodeField will not convert
        // it back.
        if (isBinaryField(field)) {
            bytes = value.text();
        } else {
            Result<std::string> enc = encode(m_codePage, value.text());
            if (!enc)
                return Status(Code::CodePage, enc.status().message() + " (field " + f.name +
                                                  " of \"" + m_path + "\")");
            bytes = std::move(*enc);
        }
    } else if (value.kind() == K::Binary) {
        bytes = value.binary().bytes;
    } else if (!value.isNull()) {
        return mismatch();
    }
    // Both calls must succeed before the memo file is touched, because the write below changes it
    // even if the caller then drops the record.
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    Result<std::uint32_t> old = memoPointer(record, field);
    if (!old)
        return old.status();
    // The result tells whether a lock was taken here; only then is it released below. The release
    // comes before the write's result is looked at, so a failed write does not leave the header
    // locked.
    Result<bool> locked = lockHeaderShared();
    if (!locked)
        return locked.status();
    // The old block number goes in and the one to use comes out; they may differ, so the pointer
    // is always stored anew. Null arrives here as empty bytes.
    Result<std::uint32_t> block = m_memo->write(*old, bytes, memoPicture(field));
    if (*locked)
        (void)m_locks->unlockHeader();
    if (!block)
        return block.status();
    setMemoPointer(record, field, *block);
    return {};
}

} // namespace zep::store
