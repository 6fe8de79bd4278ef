/*
 * Turns the text of a key expression into a tree of nodes and runs that tree over records, giving
 * key bytes that sort correctly under plain byte comparison, or a yes or no for a logical
 * expression. `compile` does the parsing once and fixes the type and length of the key; `evaluate`
 * and `test` then walk the finished tree with a fresh Eval for each call. While parsing, the byte
 * ranges that the expression reads of a record are collected as well. `sameInputs` compares just
 * those ranges, so a caller can learn that a key has not moved without building it twice.
 */
#include "shared/store/keyexpr.h"

#include <algorithm>
#include <cctype>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zep::store {

// Works on bytes of code page 1250 by fixed rules and not by the C locale, so a key does not
// depend on the settings of the process. A byte without a case pair, such as 0xDF or 0xFF, comes
// back unchanged.
char upper1250(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    // These pairs do not lie 0x20 apart as the other letters do, so they need cases of their own:
    // 0xB9 goes to 0xA5, a step of 0x14.
    switch (c) {
    case 0x9A: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return static_cast<char>(c - 0x10); // š ś ť ž ź
    case 0xB3: return static_cast<char>(0xA3); // ł
    case 0xB9: return static_cast<char>(0xA5); // ą
    case 0xBA: return static_cast<char>(0xAA); // ş
    case 0xBE: return static_cast<char>(0xBC); // ľ
    case 0xBF: return static_cast<char>(0xAF); // ż
    default: break;
    }
    // 0xF7 is the division sign and 0xD7, which lies 0x20 below it, the multiplication sign;
    // without the exception one would turn into the other.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 0x20); // à..ţ, ć ę ń ó
    return ch;
}

// The inverse of upper1250: each pair there stands here turned round, so a change to one table has
// to be made in the other too.
char lower1250(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    switch (c) {
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F: return static_cast<char>(c + 0x10);
    case 0xA3: return static_cast<char>(0xB3);
    case 0xA5: return static_cast<char>(0xB9);
    case 0xAA: return static_cast<char>(0xBA);
    case 0xBC: return static_cast<char>(0xBE);
    case 0xAF: return static_cast<char>(0xBF);
    default: break;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 0x20);
    return ch;
}

namespace {

// A number as written: sign, decimal digits and how many of them are decimals.
struct Decimal {
    bool negative = false;
    // The point is not stored: 12.50 is the digits "1250" with scale 2. Leading zeros of the
    // source text are kept.
    std::string digits = "0";
    int scale = 0;
};

// "  -12.50 " gives a negative "1250" with scale 2. Reading stops without an error at the first
// character that cannot belong to the number, so "12A" reads as 12.
Decimal decimalFromText(std::string_view s) {
    Decimal d;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
    std::string digits;
    int scale = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point) ++scale;
        } else if ((c == '.' || c == ',') && !point) {
            // A comma serves as the point too. A second one of either kind ends the number, so
            // 1.2.3 reads as 1.2.
            point = true;
        } else {
            break; // blanks after the number, or an exponent that FoxPro does not store in N
        }
    }
    // Nothing but blanks or a lone sign: the sign is dropped as well and the field counts as a
    // plain zero.
    if (digits.empty()) return {};
    d.digits = digits;
    d.scale = scale;
    return d;
}

Decimal decimalFromDouble(double v) {
    // Infinities and NaN have no digits to work with and count as zero.
    if (!std::isfinite(v)) return {};
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // 0.1 thus becomes "0.1", and later rounding works on those digits and not on the binary
    // remainder behind them.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return decimalFromText(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Puts the point back and lets strtod round once to the nearest double: "1250" with scale 2 is
// read as "12.50". Converting the digits first and dividing by a power of ten afterwards could
// round twice.
double decimalToDouble(const Decimal& d) {
    std::string s = d.digits;
    s.insert(s.size() - std::min<std::size_t>(s.size(), std::size_t(d.scale)), ".");
    double v = std::strtod(s.c_str(), nullptr);
    return d.negative ? -v : v;
}

// The number rounded half away from zero to `dec` decimals, as text without padding.
std::string formatDecimal(const Decimal& d, int dec) {
    std::string digits = d.digits;
    int scale = d.scale;
    if (scale > dec) {
        // Rounding looks at the first dropped digit and nothing after it. For 9.995 to 2 decimals,
        // "9995" with scale 3, three digits are kept and the dropped "5" asks for rounding up.
        const std::size_t keep = digits.size() - std::size_t(scale - dec);
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        scale = dec;
        if (up) {
            int i = int(digits.size()) - 1;
            while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
            // The carry ran through every digit, so the number grows by one: "999" has become
            // "000" and now "1000", which ends as "10.00". An empty string gets its "1" here too,
            // as when .5 is rounded to no decimals.
            if (i < 0) digits.insert(digits.begin(), '1');
            else ++digits[std::size_t(i)];
        }
    }
    while (scale < dec) {
        digits += '0';
        ++scale;
    }
    // The split below needs at least one digit before the point: "05" with 2 decimals becomes
    // "005" and then "0.05".
    if (digits.size() < std::size_t(dec) + 1) digits.insert(0, std::size_t(dec) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - std::size_t(dec));
    const std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    std::string out = whole;
    if (dec > 0) out += "." + digits.substr(digits.size() - std::size_t(dec));
    // Tested after rounding, so that -0.004 with 2 decimals is written "0.00" and not "-0.00".
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (d.negative && !zero) out.insert(out.begin(), '-');
    return out;
}

struct Ymd {
    int y = 0, m = 0, d = 0;
};

// Undoes toJulian. Years are counted from March, which makes the leap day the last day of a year,
// so it needs no case of its own.
Ymd fromJulian(std::int64_t jdn) {
    // Gregorian calendar from the Julian day number.
    std::int64_t a = jdn + 32044;
    // 400 years have 146097 days and 4 years 1461. The century is split off first (b), then the
    // year within it (d), which leaves the day of the March year (e).
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    // From March on, five months take 153 days (31, 30, 31, 30, 31) and the pattern repeats, so
    // this division gives the month with March as 0. m / 10 is 1 for January and February, which
    // belong to the next calendar year.
    std::int64_t m = (5 * e + 2) / 153;
    return {int(100 * b + d - 4800 + m / 10), int(m + 3 - 12 * (m / 10)), int(e - (153 * m + 2) / 5 + 1)};
}

// January and February count as months 10 and 11 of the year before; `a` is 1 for them. For 1
// January 2000, yy is 6799 and mm 10, 306 days precede the month, and the result is 2451545.
std::int64_t toJulian(int y, int m, int d) {
    const int a = (14 - m) / 12;
    const std::int64_t yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Put together byte by byte, so neither the alignment of the field in the record nor the byte
// order of the machine matters.
std::uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) |
           (std::uint32_t(u[3]) << 24);
}
std::int64_t le64(const char* p) {
    return std::int64_t(std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32));
}

// The most significant byte goes first, so that comparing keys byte by byte from the left orders
// them as the numbers themselves.
void appendBe(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Binary key of a double: ordered as bytes.
void appendDoubleKey(std::string& out, double v) {
    // The bits of positive doubles rise with the value, so setting the sign bit is enough to lift
    // them above the negatives. Those of negatives rise the wrong way and are all inverted. 1.0
    // goes from 3FF0000000000000 to BFF0000000000000, and -1.0 from BFF0000000000000 to
    // 400FFFFFFFFFFFFF, which sorts before it.
    auto bits = std::bit_cast<std::uint64_t>(v);
    if (v < 0) bits = ~bits;
    else bits ^= 0x8000000000000000ull;
    appendBe(out, bits, 8);
}

// The state of one run over one record. It is kept apart from the nodes, whose methods are const,
// so running a tree leaves nothing behind in it.
struct Eval {
    const RecordView* rec;
    // Set by Str when a number does not fit; `evaluate` turns it into a failure once the tree has
    // been walked.
    bool overflow = false;
};

} // namespace

// `type` tells which of text, number, day and logical carries the value; the other three just give
// the empty defaults. A parent does not check this while evaluating, so the parser has to check
// types before it joins nodes.
struct KeyExpr::Node {
    KeyType type = KeyType::Character;
    // Known from the expression alone, before any record is seen. It is the most that text()
    // appends; after a trim there may be less.
    std::uint16_t width = 0; // characters of a text value
    virtual ~Node() = default;
    // Text values are appended to `out`.
    virtual void text(Eval&, std::string& /*out*/) const {}
    virtual Decimal number(Eval&) const { return {}; }
    // Dates as Julian day numbers (0: empty) and milliseconds of the day.
    virtual std::int64_t day(Eval&, std::int64_t* ms = nullptr) const {
        if (ms) *ms = 0;
        return 0;
    }
    virtual bool logical(Eval&) const { return false; }
};

namespace {

using Node = KeyExpr::Node;
using NodePtr = std::unique_ptr<Node>;

// Null when the record is too short for the field (then read as empty).
const char* fieldBytes(const Eval& e, const FieldDesc& f) {
    if (!e.rec->data || f.offset + f.length > e.rec->length) return nullptr;
    return e.rec->data + f.offset;
}

struct TextField : Node {
    FieldDesc f;
    explicit TextField(FieldDesc fd) : f(std::move(fd)) {
        type = KeyType::Character;
        // text() appends exactly this many bytes, even for a record too short to hold the field,
        // so whatever follows in a joined key stays in its column.
        width = f.length;
    }
    void text(Eval& e, std::string& out) const override {
        if (const char* p = fieldBytes(e, f)) out.append(p, f.length);
        else out.append(f.length, ' ');
    }
};

// A number held as digits in the record (N, F) read into a 64-bit mantissa and a scale, when
// it has few enough digits; the same value decimalFromText gives.
struct Fixed {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int scale = 0;
};

bool fixedFromText(const char* s, std::size_t n, Fixed& out) {
    std::size_t i = 0;
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::uint64_t m = 0;
    int scale = 0;
    bool point = false, any = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            // Leaves room for one more digit of up to 9: the largest m let through is
            // 1844674407370955160, and ten times that plus 9 still fits 64 bits. Numbers of up to
            // 19 digits therefore pass; on false, `out` is untouched.
            if (m > (UINT64_MAX - 9) / 10) return false;
            m = m * 10 + std::uint64_t(c - '0');
            any = true;
            if (point) ++scale;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // No digit at all means a zero without a sign, just as decimalFromText has it.
    if (!any) {
        out = Fixed{};
        return true;
    }
    out.negative = negative;
    out.mantissa = m;
    out.scale = scale;
    return true;
}

// The last entry, 10 to the power 19, is the largest that fits 64 bits; the checks against 19 in
// formatFixed keep the index within the table.
constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// formatDecimal for a Fixed, written at `buf` (room for 48 characters); the length, or -1 when
// the number is beyond the mantissa's reach (the caller then takes the long way).
int formatFixed(const Fixed& d, int dec, char* buf) {
    std::uint64_t m = d.mantissa;
    int scale = d.scale;
    if (scale > dec) {
        // 9.995 to 2 decimals: m is 9995, drop 1 and rest 5, so m becomes 999 and is then raised
        // to 1000, written "10.00". This has to agree with formatDecimal digit for digit, because
        // Str may take either way for records of one index.
        const int drop = scale - dec;
        if (drop > 19) return -1;
        const std::uint64_t p = kPow10[drop];
        const std::uint64_t rest = m % p;
        m /= p;
        // Half away from zero on the decimal digits: the first dropped digit decides.
        if (rest / kPow10[drop - 1] >= 5) ++m;
        scale = dec;
    }
    if (scale < dec) {
        const int add = dec - scale;
        // Tested by division before multiplying, since an unsigned product that is too large would
        // wrap round unnoticed.
        if (add > 19 || m > UINT64_MAX / kPow10[add]) return -1;
        m *= kPow10[add];
    }
    char digits[24];
    int nd = 0;
    // The digits lie in reverse, the last one at index 0. A zero yields none, and nd stays 0.
    for (std::uint64_t v = m; v; v /= 10) digits[nd++] = char('0' + v % 10);
    int at = 0;
    // m is looked at after rounding, so a small negative number that rounds to zero loses its
    // sign.
    if (d.negative && m != 0) buf[at++] = '-';
    // Whole part: the digits above `dec`, "0" when there are none.
    if (nd <= dec) buf[at++] = '0';
    for (int k = nd - 1; k >= dec; --k) buf[at++] = digits[k];
    if (dec > 0) {
        buf[at++] = '.';
        // Decimals above the first digit are filled with zeros: m of 5 with 2 decimals has one
        // digit and is written "0.05".
        for (int k = dec - 1; k >= 0; --k) buf[at++] = k < nd ? digits[k] : '0';
    }
    return at;
}

struct NumberField : Node {
    FieldDesc f;
    explicit NumberField(FieldDesc fd) : f(std::move(fd)) { type = KeyType::Numeric; }
    // The value of an N or F field as a Fixed; false for other types or too many digits.
    bool fixed(Eval& e, Fixed& out) const {
        // I, B and Y fields hold binary values and not digits, so they are left to number().
        if (f.type != 'N' && f.type != 'F') return false;
        const char* p = fieldBytes(e, f);
        if (!p) {
            out = Fixed{};
            return true;
        }
        return fixedFromText(p, f.length, out);
    }
    Decimal number(Eval& e) const override {
        const char* p = fieldBytes(e, f);
        if (!p) return {};
        switch (f.type) {
        case 'I': {
            const auto v = static_cast<std::int32_t>(le32(p));
            Decimal d;
            d.negative = v < 0;
            // Widened to 64 bits before the sign is turned, because the lowest 32-bit value has no
            // positive counterpart in 32 bits.
            d.digits = std::to_string(v < 0 ? -std::int64_t(v) : std::int64_t(v));
            return d;
        }
        case 'B':
            return decimalFromDouble(std::bit_cast<double>(le64(p)));
        case 'Y': {
            // The field holds a whole count of ten-thousandths, so its digits are exact and only
            // need scale 4: 123456 stands for 12.3456.
            const std::int64_t v = le64(p);
            Decimal d;
            d.negative = v < 0;
            d.digits = std::to_string(v < 0 ? -v : v);
            d.scale = 4;
            return d;
        }
        default:
            return decimalFromText(std::string_view(p, f.length));
        }
    }
};

struct DateField : Node {
    FieldDesc f;
    explicit DateField(FieldDesc fd) : f(std::move(fd)) {
        type = f.type == 'T' ? KeyType::DateTime : KeyType::Date;
    }
    // This override has no default for `ms`; a call with one argument has to go through a Node, as
    // `evaluate` does. An empty or unreadable date gives 0, which is below any real day number.
    std::int64_t day(Eval& e, std::int64_t* ms) const override {
        const char* p = fieldBytes(e, f);
        if (ms) *ms = 0;
        if (!p) return 0;
        if (f.type == 'T') {
            if (p[0] == ' ' && p[1] == ' ') return 0; // blanks, as some writers leave it empty
            // Two little-endian words: the day number and, after it, the milliseconds since
            // midnight.
            const std::int64_t jd = le32(p);
            if (ms) *ms = le32(p + 4);
            return jd;
        }
        // The date is eight digits, year, month and day, read in pieces of 4, 2 and 2 while `at`
        // runs on through them: 20000101 ends as 2000, 1 and 1.
        int v[3] = {0, 0, 0};
        const int len[3] = {4, 2, 2};
        int at = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < len[k]; ++i, ++at) {
                const char c = p[at];
                if (c < '0' || c > '9') return 0; // blank: the empty date
                v[k] = v[k] * 10 + (c - '0');
            }
        }
        // A month such as 00 or a day such as 32 makes the whole field count as the empty date.
        if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31) return 0;
        return toJulian(v[0], v[1], v[2]);
    }
};

// Holds a text in `value` or a number in `num`, as `type` says. Numeric arguments such as the
// width in STR() are also stored this way until litInt reads them back.
struct Literal : Node {
    std::string value;
    Decimal num;
    void text(Eval&, std::string& out) const override { out += value; }
    Decimal number(Eval&) const override { return num; }
};

struct Concat : Node {
    std::vector<NodePtr> parts;
    void text(Eval& e, std::string& out) const override {
        // Each part appends right behind the one before. A part that comes out shorter after a
        // trim lets the next one move to the left; the missing blanks are added at the end of the
        // key by `evaluate`.
        for (const auto& p : parts) p->text(e, out);
    }
};

struct CaseMap : Node {
    NodePtr arg;
    bool toUpper = true;
    void text(Eval& e, std::string& out) const override {
        // `out` may already hold earlier parts of a joined key. Only what the argument adds from
        // here on is changed.
        const std::size_t from = out.size();
        arg->text(e, out);
        for (std::size_t i = from; i < out.size(); ++i)
            out[i] = toUpper ? upper1250(out[i]) : lower1250(out[i]);
    }
};

struct Slice : Node {
    NodePtr arg;
    std::size_t start = 0; // 0-based
    std::size_t length = 0;
    void text(Eval& e, std::string& out) const override {
        const std::size_t from = out.size();
        arg->text(e, out);
        const std::size_t have = out.size() - from;
        // Both numbers are cut to the text that is really there, so the resize can only shorten.
        // Start 2 and length 3 turn "ABCDEF" into "CDE"; a text shorter than the start leaves
        // nothing.
        const std::size_t s = std::min(start, have);
        const std::size_t n = std::min(length, have - s);
        out.erase(from, s);
        out.resize(from + n);
    }
};

struct Str : Node {
    NodePtr arg;
    // Does not own the node: it points at the object that `arg` holds, and is null when the
    // argument is a literal.
    const NumberField* field = nullptr; // arg, when it is a field
    int len = 10;
    int dec = 0;
    void text(Eval& e, std::string& out) const override {
        Fixed x;
        // The quick way for digit fields, without building strings. It gives the same text as the
        // general way below, so which of the two is taken does not show in the key.
        if (field && field->fixed(e, x)) {
            char buf[48];
            for (int k = dec; k >= 0; --k) {
                const int n = formatFixed(x, k, buf);
                if (n < 0) break;
                if (n <= len) {
                    out.append(std::size_t(len - n), ' ');
                    out.append(buf, std::size_t(n));
                    return;
                }
            }
            // Too wide at every width, or beyond the mantissa: the general way decides.
        }
        const Decimal d = arg->number(e);
        // Decimals are given up one at a time until the number fits: 123.456 in width 5 with 2
        // decimals is first "123.46", six characters, and then "123.5". What fits is set to the
        // right.
        for (int k = dec; k >= 0; --k) {
            std::string s = formatDecimal(d, k);
            if (int(s.size()) <= len) {
                out.append(std::size_t(len) - s.size(), ' ');
                out += s;
                return;
            }
        }
        // Even the whole part is too wide. The asterisks keep the width, while the flag makes
        // `evaluate` report the record.
        out.append(std::size_t(len), '*');
        e.overflow = true;
    }
};

struct DateText : Node {
    NodePtr arg;
    enum Form { Dtoc, Dtos, Ttoc, TtocCompact } form = Dtoc;
    void text(Eval& e, std::string& out) const override {
        std::int64_t ms = 0;
        const std::int64_t jd = arg->day(e, &ms);
        const bool withTime = form == Ttoc || form == TtocCompact;
        // Each pattern for an empty date is as long as a real date in the same form, 10, 8, 19 or
        // 14 characters, so later parts of a joined key stay in place.
        if (jd <= 0) {
            switch (form) {
            case Dtoc: out += "    .  .  "; break;
            case Dtos: out += "        "; break;
            case Ttoc: out += "    .  .     :  :  "; break;
            case TtocCompact: out += "              "; break;
            }
            return;
        }
        // Rounded to the nearest second, which can carry into the next day: 86399600 ms gives
        // 86400 seconds, that is one day more and 00:00:00.
        std::int64_t secs = (ms + 500) / 1000;
        std::int64_t days = jd + secs / 86400;
        secs %= 86400;
        // A form without a time keeps the stored day, whatever the rounding above carried over.
        if (!withTime) days = jd;
        const Ymd d = fromJulian(days);
        char buf[32];
        const bool sep = form == Dtoc || form == Ttoc;
        // The remainder keeps the year at four characters, which the fixed widths rely on.
        std::snprintf(buf, sizeof buf, sep ? "%04d.%02d.%02d" : "%04d%02d%02d", d.y % 10000, d.m, d.d);
        out += buf;
        if (withTime) {
            const int h = int(secs / 3600), mi = int(secs / 60 % 60), s = int(secs % 60);
            std::snprintf(buf, sizeof buf, sep ? " %02d:%02d:%02d" : "%02d%02d%02d", h, mi, s);
            out += buf;
        }
    }
};

// TRIM / RTRIM, LTRIM, ALLTRIM: blanks cut from the end, the start, or both.
struct Trim : Node {
    NodePtr arg;
    bool left = false, right = true;
    void text(Eval& e, std::string& out) const override {
        const std::size_t from = out.size();
        arg->text(e, out);
        // Stops at `from`, so that blanks at the end of an earlier part of the key are not eaten.
        if (right)
            while (out.size() > from && out.back() == ' ') out.pop_back();
        if (left) {
            std::size_t k = from;
            while (k < out.size() && out[k] == ' ') ++k;
            out.erase(from, k - from);
        }
    }
};

struct LogicalField : Node {
    FieldDesc f;
    explicit LogicalField(FieldDesc fd) : f(std::move(fd)) { type = KeyType::Logical; }
    bool logical(Eval& e) const override {
        const char* p = fieldBytes(e, f);
        // Any other byte, a blank among them, is false, and so is a field that the record is too
        // short for.
        return p && (*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    }
};

struct LogicalLiteral : Node {
    bool value = false;
    LogicalLiteral() { type = KeyType::Logical; }
    bool logical(Eval&) const override { return value; }
};

// a = b, a == b, a <> b (# !=), a < b, a <= b, a > b, a >= b on two values of one kind. Texts
// compare as xBase does without SET EXACT: `=` asks whether the left begins with the right
// (blanks at the right's end do not count), `==` wants both the same but for trailing blanks.
struct Compare : Node {
    enum Op { Eq, Exact, Ne, Lt, Le, Gt, Ge } op = Eq;
    NodePtr a, b;
    Compare() { type = KeyType::Logical; }
    // Gives -1, 0 or 1. The parser has made sure that both sides are of one kind, so the type of
    // `a` speaks for `b`.
    int order(Eval& e) const {
        switch (a->type) {
        case KeyType::Character: {
            std::string x, y;
            a->text(e, x);
            b->text(e, y);
            // Taken before anything is cut, so both texts can be padded to one length afterwards
            // and a difference in trailing blanks does not count.
            const std::size_t n = std::max(x.size(), y.size());
            // The left text is cut to the length of the right one: "SMITH" = "SM " compares "SM"
            // with "SM" and is true, while "S" = "SM" is false. A right side of blanks only equals
            // any left side.
            if (op == Eq || op == Ne) {
                while (!y.empty() && y.back() == ' ') y.pop_back();
                if (x.size() > y.size()) x.resize(y.size());
            }
            x.resize(n, ' ');
            y.resize(n, ' ');
            return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
        }
        case KeyType::Numeric: {
            const double x = decimalToDouble(a->number(e)), y = decimalToDouble(b->number(e));
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case KeyType::Logical: {
            const bool x = a->logical(e), y = b->logical(e);
            return x == y ? 0 : x ? 1 : -1;
        }
        // Dates and date-times may meet here. A plain date has 0 milliseconds, so it equals a
        // date-time at midnight of that day; the time decides only between equal days.
        default: {
            std::int64_t mx = 0, my = 0;
            const std::int64_t dx = a->day(e, &mx), dy = b->day(e, &my);
            if (dx != dy) return dx < dy ? -1 : 1;
            return mx < my ? -1 : mx > my ? 1 : 0;
        }
        }
    }
    bool logical(Eval& e) const override {
        const int c = order(e);
        switch (op) {
        case Eq: case Exact: return c == 0;
        case Ne: return c != 0;
        case Lt: return c < 0;
        case Le: return c <= 0;
        case Gt: return c > 0;
        case Ge: return c >= 0;
        }
        return false;
    }
};

struct Deleted : Node {
    Deleted() { type = KeyType::Logical; }
    bool logical(Eval& e) const override { return e.rec->deleted(); }
};

struct Not : Node {
    NodePtr arg;
    Not() { type = KeyType::Logical; }
    bool logical(Eval& e) const override { return !arg->logical(e); }
};

struct AndOr : Node {
    NodePtr a, b;
    bool isAnd = true;
    AndOr() { type = KeyType::Logical; }
    bool logical(Eval& e) const override {
        // The right side is not evaluated when the left one settles the matter, so a number too
        // wide for a STR() in it is not reported then.
        return isAnd ? (a->logical(e) && b->logical(e)) : (a->logical(e) || b->logical(e));
    }
};

// ---- parsing ----------------------------------------------------------------------------------

class Parser {
public:
    // Keeps a view of the text and a reference to the field list, so both must outlive the parser.
    // The nodes copy what they need and are free of both.
    Parser(std::string_view text, const std::vector<FieldDesc>& fields) : m_s(text), m_fields(fields) {}

    // What the parsed expression reads of a record, in the order met.
    std::vector<KeyExpr::Span> reads;

    // One method for each level of binding, from the loosest to the tightest: OR, AND, NOT, a
    // comparison, +, and a single value. Each calls the next and returns its node unchanged when
    // its own operator is absent.
    Result<NodePtr> parse() {
        auto n = orExpr();
        if (!n) return n;
        skip();
        // Whatever is left over would otherwise be dropped silently, and the index would be built
        // on half an expression.
        if (m_i != m_s.size()) return error("unexpected \"" + std::string(m_s.substr(m_i)) + "\"");
        return n;
    }

private:
    std::string_view m_s;
    const std::vector<FieldDesc>& m_fields;
    std::size_t m_i = 0;

    Status error(const std::string& what, Code code = Code::InvalidArgument) const {
        return {code, "Key expression \"" + std::string(m_s) + "\": " + what};
    }
    void skip() {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t')) ++m_i;
    }
    static bool identChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }
    // A dotted operator (.NOT.) or a word operator (NOT) at the current place.
    bool word(const char* w) {
        skip();
        const std::size_t n = std::strlen(w);
        // Folds only the character of the expression, so `w` has to be given in upper case.
        auto matchAt = [&](std::size_t at) {
            if (at + n > m_s.size()) return false;
            for (std::size_t k = 0; k < n; ++k)
                if (std::toupper(static_cast<unsigned char>(m_s[at + k])) != w[k]) return false;
            return true;
        };
        // The closing dot is required here, and both dots are consumed with the word.
        if (m_i < m_s.size() && m_s[m_i] == '.' && matchAt(m_i + 1) && m_i + 1 + n < m_s.size() &&
            m_s[m_i + 1 + n] == '.') {
            m_i += n + 2;
            return true;
        }
        // The word must end here, so a name like ORDERNO is not taken for OR. Without a match
        // nothing but blanks has been passed over.
        if (matchAt(m_i) && (m_i + n == m_s.size() || !identChar(m_s[m_i + n]))) {
            m_i += n;
            return true;
        }
        return false;
    }
    bool punct(char c) {
        skip();
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    Result<NodePtr> orExpr() {
        auto a = andExpr();
        if (!a) return a;
        while (word("OR")) {
            auto b = andExpr();
            if (!b) return b;
            auto n = std::make_unique<AndOr>();
            n->isAnd = false;
            // Checked now, with both sides known, because AndOr calls logical() on them without
            // looking at their types.
            if ((*a)->type != KeyType::Logical || (*b)->type != KeyType::Logical)
                return error(".OR. needs logical values", Code::TypeMismatch);
            n->a = std::move(*a);
            n->b = std::move(*b);
            a = NodePtr(std::move(n));
        }
        return a;
    }
    Result<NodePtr> andExpr() {
        auto a = notExpr();
        if (!a) return a;
        while (word("AND")) {
            auto b = notExpr();
            if (!b) return b;
            if ((*a)->type != KeyType::Logical || (*b)->type != KeyType::Logical)
                return error(".AND. needs logical values", Code::TypeMismatch);
            auto n = std::make_unique<AndOr>();
            n->a = std::move(*a);
            n->b = std::move(*b);
            a = NodePtr(std::move(n));
        }
        return a;
    }
    Result<NodePtr> notExpr() {
        // Takes a whole comparison as its operand, so NOT a = b means NOT (a = b), and calls
        // itself so that NOT may be repeated.
        if (word("NOT") || punct('!')) {
            auto a = notExpr();
            if (!a) return a;
            if ((*a)->type != KeyType::Logical) return error(".NOT. needs a logical value", Code::TypeMismatch);
            auto n = std::make_unique<Not>();
            n->arg = std::move(*a);
            return NodePtr(std::move(n));
        }
        return comparison();
    }
    Result<NodePtr> comparison() {
        auto a = sum();
        if (!a) return a;
        skip();
        // The two-character signs come first; otherwise "<=" would be read as "<" and leave the
        // "=" behind.
        static const std::pair<const char*, Compare::Op> ops[] = {
            {"==", Compare::Exact}, {"<>", Compare::Ne}, {"!=", Compare::Ne}, {"<=", Compare::Le},
            {">=", Compare::Ge},    {"=", Compare::Eq},  {"#", Compare::Ne},  {"<", Compare::Lt},
            {">", Compare::Gt}};
        for (const auto& [text, op] : ops) {
            const std::size_t n = std::strlen(text);
            if (m_s.substr(m_i, n) != text) continue;
            m_i += n;
            auto b = sum();
            if (!b) return b;
            // Dates and date-times count as one kind, since both give a day number; Compare::order
            // handles the mix.
            auto kind = [](KeyType t) { return t == KeyType::DateTime ? KeyType::Date : t; };
            if (kind((*a)->type) != kind((*b)->type))
                return error("values of different types are compared", Code::TypeMismatch);
            auto c = std::make_unique<Compare>();
            c->op = op;
            c->a = std::move(*a);
            c->b = std::move(*b);
            // Returns after one operator, so comparisons do not chain: in a = b = c the rest "= c"
            // is left for the caller to refuse.
            return NodePtr(std::move(c));
        }
        return a;
    }
    Result<NodePtr> sum() {
        auto a = primary();
        if (!a) return a;
        // A single value is passed on without a Concat round it. `compile` relies on this to
        // recognise a bare integer field, and STR() to find its number field.
        if (!punct('+')) return a;
        auto c = std::make_unique<Concat>();
        c->width = (*a)->width;
        if ((*a)->type != KeyType::Character) return error("only texts are joined with +", Code::TypeMismatch);
        c->parts.push_back(std::move(*a));
        do {
            auto b = primary();
            if (!b) return b;
            if ((*b)->type != KeyType::Character) return error("only texts are joined with +", Code::TypeMismatch);
            // The widths add up, so the key has room for all parts at their full length even when
            // a record fills them.
            c->width = static_cast<std::uint16_t>(c->width + (*b)->width);
            c->parts.push_back(std::move(*b));
        } while (punct('+'));
        return NodePtr(std::move(c));
    }

    Result<long> intArg() {
        skip();
        std::size_t st = m_i;
        if (m_i < m_s.size() && m_s[m_i] == '-') ++m_i;
        while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
        if (st == m_i) return error("a whole number is expected at position " + std::to_string(st + 1));
        return std::stol(std::string(m_s.substr(st, m_i - st)));
    }

    Result<NodePtr> primary() {
        skip();
        if (m_i >= m_s.size()) return error("the expression ends too early");
        const char c = m_s[m_i];
        // Recognises .T., .F., .Y. and .N. in either case, before a dot could be taken for
        // anything else.
        if (c == '.' && m_i + 2 < m_s.size() && m_s[m_i + 2] == '.') {
            const char v = static_cast<char>(std::toupper(static_cast<unsigned char>(m_s[m_i + 1])));
            if (v == 'T' || v == 'F' || v == 'Y' || v == 'N') {
                m_i += 3;
                auto lit = std::make_unique<LogicalLiteral>();
                lit->value = v == 'T' || v == 'Y';
                return NodePtr(std::move(lit));
            }
        }
        if (c == '(') {
            ++m_i;
            auto n = orExpr();
            if (!n) return n;
            if (!punct(')')) return error("\")\" is missing");
            return n;
        }
        if (c == '\'' || c == '"' || c == '[') {
            const char close = c == '[' ? ']' : c;
            // Ends at the next closing sign, as there is no escape. A quote inside a text needs
            // another pair round it, as in "it's" or ['"].
            const std::size_t end = m_s.find(close, m_i + 1);
            if (end == std::string_view::npos) return error("a text literal is not closed");
            auto lit = std::make_unique<Literal>();
            lit->value = std::string(m_s.substr(m_i + 1, end - m_i - 1));
            lit->width = static_cast<std::uint16_t>(lit->value.size());
            m_i = end + 1;
            return NodePtr(std::move(lit));
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            // The minus is part of the literal; there is no subtraction in this grammar.
            std::size_t st = m_i++;
            while (m_i < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '.')) ++m_i;
            auto lit = std::make_unique<Literal>();
            lit->type = KeyType::Numeric;
            lit->num = decimalFromText(m_s.substr(st, m_i - st));
            return NodePtr(std::move(lit));
        }
        if (!identChar(c)) return error("unexpected \"" + std::string(1, c) + "\"");
        std::size_t st = m_i;
        while (m_i < m_s.size() && identChar(m_s[m_i])) ++m_i;
        std::string name(m_s.substr(st, m_i - st));
        for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // An alias before the field name.
        if (m_i < m_s.size() && m_s[m_i] == '.' && m_i + 1 < m_s.size() && identChar(m_s[m_i + 1]))
            return (++m_i, primary());
        // The alias is passed over without being compared with anything, so CUST->NAME gives the
        // same node as NAME.
        if (m_s.substr(m_i, 2) == "->") return (m_i += 2, primary());
        // Blanks before the bracket are allowed. Only a name followed by a bracket is a function,
        // so a field may be called LEFT or STR.
        if (punct('(')) return call(name);
        return field(name);
    }

    Result<NodePtr> field(const std::string& name) {
        auto upper = [](std::string n) {
            for (auto& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return n;
        };
        // A table of a database container keeps the first ten characters of a longer field
        // name (the whole name lives in the container), and its tags use the whole name.
        const FieldDesc* match = nullptr;
        // `name` comes in upper case, so field names match in any case. The loop does not stop at
        // a hit: of two fields with one name the later is taken.
        for (const auto& f : m_fields)
            if (upper(f.name) == name) match = &f;
        // Tried only when the whole name was not found: CUSTOMERNAME then looks for CUSTOMERNA.
        if (!match && name.size() > 10)
            for (const auto& f : m_fields)
                if (upper(f.name) == name.substr(0, 10)) match = &f;
        if (match) {
            const FieldDesc& f = *match;
            // Noted for sameInputs. A field that did not enter `reads` could change without its
            // key being seen to change.
            reads.push_back({f.offset, f.length});
            switch (f.type) {
            case 'C': case 'V': case 'Q':
                return NodePtr(std::make_unique<TextField>(f));
            case 'N': case 'F': case 'I': case 'B': case 'Y':
                return NodePtr(std::make_unique<NumberField>(f));
            case 'D': case 'T':
                return NodePtr(std::make_unique<DateField>(f));
            case 'L':
                return NodePtr(std::make_unique<LogicalField>(f));
            default:
                return error("field " + name + " of type " + std::string(1, f.type) +
                                 " cannot be part of a key",
                             Code::Unsupported);
            }
        }
        return error("no field " + name, Code::NoSuchField);
    }

    Result<std::vector<NodePtr>> args(std::size_t min, std::size_t max, const std::string& fn) {
        std::vector<NodePtr> out;
        // An opening bracket has been read by the caller; this method consumes everything up to
        // and including the closing one.
        if (punct(')')) {
            if (min > 0) return error(fn + "() needs arguments");
            return out;
        }
        while (true) {
            // After the first argument these functions take a written whole number and nothing
            // else. This keeps the width of the result independent of the record, and it makes the
            // cast in litInt valid.
            if (out.size() >= 1 && out.size() < max && (fn == "STR" || fn == "LEFT" || fn == "RIGHT" ||
                                                        fn == "SUBSTR" || fn == "DTOC" || fn == "TTOC")) {
                auto n = intArg();
                if (!n) return n.status();
                auto lit = std::make_unique<Literal>();
                lit->type = KeyType::Numeric;
                lit->num.negative = *n < 0;
                lit->num.digits = std::to_string(*n < 0 ? -*n : *n);
                out.push_back(std::move(lit));
            } else {
                auto a = orExpr();
                if (!a) return a.status();
                out.push_back(std::move(*a));
            }
            if (punct(')')) break;
            if (!punct(',')) return error("\",\" or \")\" expected in " + fn + "()");
        }
        if (out.size() < min || out.size() > max) return error("wrong number of arguments to " + fn + "()");
        return out;
    }

    // Casts without a check, so it may be used only on arguments that `args` has read through
    // intArg.
    static long litInt(const NodePtr& n) {
        const auto* l = static_cast<const Literal*>(n.get());
        long v = std::stol(l->num.digits);
        return l->num.negative ? -v : v;
    }

    Result<NodePtr> call(const std::string& fn) {
        auto need = [&](const NodePtr& n, std::initializer_list<KeyType> types) -> Status {
            for (auto t : types)
                if (n->type == t) return {};
            return error("wrong type of argument to " + fn + "()", Code::TypeMismatch);
        };
        if (fn == "STR") {
            auto a = args(1, 3, fn);
            if (!a) return a.status();
            if (Status s = need((*a)[0], {KeyType::Numeric}); !s) return s;
            auto n = std::make_unique<Str>();
            if (a->size() > 1) n->len = int(litInt((*a)[1]));
            if (a->size() > 2) n->dec = int(litInt((*a)[2]));
            // The width stays within the longest key allowed, and the decimals below the width.
            // Without further arguments it is 10 characters and no decimals.
            if (n->len < 1 || n->len > 240 || n->dec < 0 || n->dec >= n->len)
                return error("STR() width out of range");
            n->width = static_cast<std::uint16_t>(n->len);
            n->arg = std::move((*a)[0]);
            // Set after the argument has moved in, and null for a literal, which then takes the
            // general way in Str::text.
            n->field = dynamic_cast<const NumberField*>(n->arg.get());
            return NodePtr(std::move(n));
        }
        if (fn == "UPPER" || fn == "LOWER") {
            auto a = args(1, 1, fn);
            if (!a) return a.status();
            if (Status s = need((*a)[0], {KeyType::Character}); !s) return s;
            auto n = std::make_unique<CaseMap>();
            n->toUpper = fn == "UPPER";
            n->width = (*a)[0]->width;
            n->arg = std::move((*a)[0]);
            return NodePtr(std::move(n));
        }
        if (fn == "DTOC" || fn == "DTOS" || fn == "TTOC") {
            auto a = args(1, fn == "DTOS" ? 1 : 2, fn);
            if (!a) return a.status();
            if (Status s = need((*a)[0], {KeyType::Date, KeyType::DateTime}); !s) return s;
            auto n = std::make_unique<DateText>();
            // Only the value 1 asks for the form without separators; DTOC(d, 1) is then the same
            // as DTOS(d).
            const bool compact = a->size() > 1 && litInt((*a)[1]) == 1;
            if (fn == "DTOS" || (fn == "DTOC" && compact)) n->form = DateText::Dtos;
            else if (fn == "DTOC") n->form = DateText::Dtoc;
            else n->form = compact ? DateText::TtocCompact : DateText::Ttoc;
            // Indexed by DateText::Form, so the order must follow that enum: Dtoc, Dtos, Ttoc,
            // TtocCompact.
            static constexpr std::uint16_t widths[] = {10, 8, 19, 14};
            n->width = widths[n->form];
            n->arg = std::move((*a)[0]);
            return NodePtr(std::move(n));
        }
        if (fn == "LEFT" || fn == "RIGHT" || fn == "SUBSTR") {
            auto a = args(2, fn == "SUBSTR" ? 3 : 2, fn);
            if (!a) return a.status();
            if (Status s = need((*a)[0], {KeyType::Character}); !s) return s;
            auto n = std::make_unique<Slice>();
            const std::size_t w = (*a)[0]->width;
            const long x = litInt((*a)[1]);
            // SUBSTR counts characters from 1, while LEFT and RIGHT take a number of characters,
            // which may be 0.
            if (x < (fn == "SUBSTR" ? 1 : 0)) return error(fn + "() argument out of range");
            if (fn == "LEFT") {
                n->length = std::min<std::size_t>(std::size_t(x), w);
            } else if (fn == "RIGHT") {
                n->length = std::min<std::size_t>(std::size_t(x), w);
                // Counted from the declared width of the argument: the last 3 of a 10 wide field
                // start at offset 7.
                n->start = w - n->length;
            } else {
                // From 1-based to 0-based, and no further than the end: SUBSTR(x, 3, 4) on a width
                // of 10 starts at 2 with 8 characters left, of which 4 are kept.
                n->start = std::min<std::size_t>(std::size_t(x) - 1, w);
                n->length = w - n->start;
                if (a->size() > 2) {
                    const long len = litInt((*a)[2]);
                    if (len < 0) return error("SUBSTR() length out of range");
                    n->length = std::min<std::size_t>(n->length, std::size_t(len));
                }
            }
            n->width = static_cast<std::uint16_t>(n->length);
            n->arg = std::move((*a)[0]);
            return NodePtr(std::move(n));
        }
        if (fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" || fn == "ALLTRIM") {
            auto a = args(1, 1, fn);
            if (!a) return a.status();
            if (Status s = need((*a)[0], {KeyType::Character}); !s) return s;
            auto n = std::make_unique<Trim>();
            n->left = fn == "LTRIM" || fn == "ALLTRIM";
            n->right = fn != "LTRIM";
            // How much is trimmed differs from record to record, so room for the full argument is
            // kept.
            n->width = (*a)[0]->width;
            n->arg = std::move((*a)[0]);
            return NodePtr(std::move(n));
        }
        if (fn == "DELETED") {
            auto a = args(0, 0, fn);
            if (!a) return a.status();
            // The deletion mark is the first byte of the record. With it in `reads`, a delete or
            // recall counts as a changed input.
            reads.push_back({0, 1});
            return NodePtr(std::make_unique<Deleted>());
        }
        return error("function " + fn + "() is not supported in an index key", Code::Unsupported);
    }
};

} // namespace

// These members are defined down here because Node is complete only in this file, and destroying
// or replacing a tree needs its full type.
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;
KeyExpr::~KeyExpr() = default;

Result<KeyExpr> KeyExpr::compile(std::string_view text, const std::vector<FieldDesc>& fields) {
    Parser p(text, fields);
    auto root = p.parse();
    if (!root) return root.status();
    KeyExpr k;
    k.m_text = std::string(text);
    k.m_type = (*root)->type;
    switch (k.m_type) {
    case KeyType::Character: k.m_length = (*root)->width; break;
    case KeyType::Numeric: {
        const auto* f = dynamic_cast<const NumberField*>(root->get());
        // An integer field on its own has a 4-byte key; every other numeric expression is kept as
        // an 8-byte double. `evaluate` chooses the encoding by this length.
        k.m_length = f && f->f.type == 'I' ? 4 : 8;
        break;
    }
    case KeyType::Date: k.m_length = 8; break;
    case KeyType::DateTime: k.m_length = 8; break;
    case KeyType::Logical: k.m_length = 1; break;
    }
    // Concerns text keys alone, as the lengths of the other types are fixed above. LEFT(x, 0) is
    // one way to arrive at width 0.
    if (k.m_type == KeyType::Character && (k.m_length == 0 || k.m_length > 240))
        return Status{Code::InvalidArgument,
                      "Key expression \"" + k.m_text + "\": key width " + std::to_string(k.m_length)};
    k.m_root = std::move(*root);
    std::vector<Span> spans = std::move(p.reads);
    // Sorted by offset, so that the loop below has to look at the last merged range only.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
    for (const Span& sp : spans) {
        // Ranges that overlap or touch become one: offset 1 with 10 bytes and offset 11 with 5
        // give offset 1 with 15. The max keeps the longer end when one range lies inside the
        // other, as when a field is used twice.
        if (!k.m_reads.empty() && sp.offset <= k.m_reads.back().offset + k.m_reads.back().length) {
            Span& last = k.m_reads.back();
            last.length = std::max(last.length, sp.offset + sp.length - last.offset);
        } else {
            k.m_reads.push_back(sp);
        }
    }
    return k;
}

// True means that both records give the same key, since nothing else of a record enters the
// expression. False means only that the key may differ: a changed letter case under UPPER() still
// gives the same one. An expression of literals reads nothing and is true for records of equal
// length.
bool KeyExpr::sameInputs(const RecordView& a, const RecordView& b) const {
    if (a.length != b.length || !a.data || !b.data) return false;
    for (const Span& sp : m_reads) {
        // Past the end of the record a field reads as empty in both.
        if (sp.offset >= a.length) continue;
        // A range may run past the end of the record; only the bytes that exist are compared.
        const std::uint32_t n = std::min(sp.length, a.length - sp.offset);
        if (std::memcmp(a.data + sp.offset, b.data + sp.offset, n) != 0) return false;
    }
    return true;
}

Status KeyExpr::evaluate(const RecordView& rec, std::string& key) const {
    // The caller's string is emptied and filled again, so one buffer can serve a whole run of
    // records.
    key.clear();
    Eval e{&rec};
    switch (m_type) {
    case KeyType::Character:
        m_root->text(e, key);
        // Text that came out short, after a trim for instance, is padded with blanks, since each
        // key of an index has the same length.
        key.resize(m_length, ' ');
        break;
    case KeyType::Numeric: {
        const Decimal d = m_root->number(e);
        if (m_length == 4) {
            const double v = decimalToDouble(d);
            // Turning the sign bit puts negatives before positives in byte order: -1 becomes
            // 7FFFFFFF, 0 becomes 80000000 and 1 becomes 80000001. Going through a double loses
            // nothing, as it holds any 32-bit integer exactly.
            appendBe(key, std::uint32_t(std::int32_t(v)) ^ 0x80000000u, 4);
        } else {
            appendDoubleKey(key, decimalToDouble(d));
        }
        break;
    }
    case KeyType::Date:
        // The empty date is day 0 and so sorts before all real dates.
        appendDoubleKey(key, double(m_root->day(e)));
        break;
    case KeyType::Logical:
        // "F" is the lower byte, so false comes before true.
        key += m_root->logical(e) ? 'T' : 'F';
        break;
    case KeyType::DateTime: {
        // The day number with the time as its fraction, kept as a date's key is.
        std::int64_t ms = 0;
        const std::int64_t day = m_root->day(e, &ms);
        // Noon on day 2451545 becomes 2451545.5, and midnight gives the same bytes as a plain
        // date. An empty date-time becomes 0 even if its time part is not.
        appendDoubleKey(key, day > 0 ? double(day) + double(ms) / 86400000.0 : 0.0);
        break;
    }
    }
    // Looked at last, because the overflow may have happened in any part of the tree. The key has
    // been filled by then, so the caller has to go by the status and not by the string.
    if (e.overflow)
        return {Code::NumericOverflow, "Key expression \"" + m_text + "\": a number of record " +
                                           std::to_string(rec.recno) + " does not fit its width"};
    return {};
}

Result<bool> KeyExpr::test(const RecordView& rec) const {
    // Refused here because logical() on a node of another type would quietly answer false.
    if (m_type != KeyType::Logical)
        return Status{Code::TypeMismatch, "Expression \"" + m_text + "\" is not logical"};
    Eval e{&rec};
    return m_root->logical(e);
}

} // namespace zep::store
