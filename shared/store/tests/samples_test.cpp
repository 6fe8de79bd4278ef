// Reads every sample table made by other programs and compares each record with what an
// independent reader made of it (samples/expected/*.records.txt).

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared/store/cursor.h"
#include "shared/store/table.h"

namespace zep::store
{
namespace
{

namespace fs = std::filesystem;

// The build supplies this root as a macro. samples() searches its expected folder, and the tests
// below join fixed relative paths to it.
const fs::path kSamples = ZEP_SAMPLES_DIR;

// A file that cannot be opened gives an empty list, which the record test turns into a failure
// with ASSERT_FALSE. Binary mode leaves the bytes unaltered, so a carriage return would stay in
// its line and take part in the comparison.
std::vector<std::string> readLines(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Decodes one UTF-8 code point at `i`, advancing it.
char32_t nextCodePoint(const std::string& s, std::size_t& i)
{
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow, and 0x3F >> extra keeps its payload bits. For C5
    // 9A extra is 1 and the mask 0x1F, so cp starts as 5 and the loop makes it (5 << 6) | 0x1A =
    // 0x15A. The caller must pass whole UTF-8 sequences.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra ? (b & (0x3F >> extra)) : b;
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

// The text as Python's repr() writes it; with `ascii` every non-ASCII character shows as
// U+FFFD, as a reader decoding a table without a code-page mark as ASCII shows it.
std::string pyRepr(const std::string& s, bool ascii)
{
    // Python switches to double quotes only when the text holds an apostrophe and no double quote.
    // With both present the single quotes stay, and the branch on q below escapes the apostrophe.
    bool single = s.find('\'') != std::string::npos && s.find('"') == std::string::npos;
    char q = single ? '"' : '\'';
    std::string out(1, q);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        // The order of the branches matters: the ASCII replacement has to be tried before the 0x80
        // to 0xA0 escapes, or a non-breaking space would show as \xa0 where the other reader shows
        // U+FFFD.
        char32_t cp = nextCodePoint(s, i);
        char buf[8];
        if (cp == '\\')
            out += "\\\\";
        else if (cp == static_cast<char32_t>(q))
            out += std::string("\\") + q;
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp == '\t')
            out += "\\t";
        else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
            out += buf;
        } else if (cp >= 0x80 && ascii)
            out += "\xEF\xBF\xBD";
        else if ((cp >= 0x80 && cp <= 0xA0) || cp == 0xAD) {
            // Python escapes these Latin-1 characters because it counts them as not printable.
            // They all lie below 0x100, so two hex digits are enough.
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
            out += buf;
        } else
            out.append(s, start, i - start);
    }
    return out + q;
}

// Gives the fewest digits that read back as the same double, with no forced fraction: 5.0 becomes
// 5, where pyFloat would write 5.0.
std::string shortest(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Python's repr() of a float.
std::string pyFloat(double v)
{
    char buf[64];
    // Scientific form yields the shortest digits and the exponent separately, and the code below
    // lays them out by Python's rules. The value must be finite, since the parsing relies on
    // finding an 'e'.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    bool neg = sci[0] == '-';
    if (neg)
        sci.erase(0, 1);
    auto e = sci.find('e');
    int exp = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;
    std::string out;
    // Python uses plain notation for exponents from -4 to 15. Digits 12345 with exponent 3 give
    // 1234.5; digit 1 with exponent 2 is padded to 100.0; digit 1 with exponent -3 becomes 0.001.
    // Zero arrives as 0e+00 and leaves as 0.0.
    if (exp >= -4 && exp < 16) {
        if (exp < 0)
            out = "0." + std::string(-exp - 1, '0') + digits;
        else if (static_cast<int>(digits.size()) <= exp + 1)
            out = digits + std::string(exp + 1 - digits.size(), '0') + ".0";
        else
            out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
    } else {
        // Outside that range one digit stands before the point, the point is dropped when no more
        // digits follow, and the exponent has a sign and at least two digits: 1e+16.
        out = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "");
        char eb[16];
        std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += eb;
    }
    return neg ? "-" + out : out;
}

// Strips NUL bytes as well as blanks, but only at the end; leading blanks are part of the value
// and stay.
std::string rstrip(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string pyDateTime(const DateTime& dt)
{
    std::ostringstream o;
    const Date& d = dt.date;
    int ms = dt.millis;
    // The time is a count of milliseconds since midnight: 45296000 splits into hour 12, minute 34
    // and second 56.
    o << "datetime.datetime(" << d.year << ", " << d.month << ", " << d.day << ", " << ms / 3600000
      << ", " << ms / 60000 % 60;
    int sec = ms / 1000 % 60, us = ms % 1000 * 1000;
    // The arguments are positional, so a zero second must still be written when microseconds
    // follow: 5 ms past the minute ends in ", 0, 5000". When both are zero, both are left out.
    if (sec || us)
        o << ", " << sec;
    if (us)
        o << ", " << us;
    o << ")";
    return o.str();
}

// One field as the Python reader (dbfread) shows it.
std::string asDbfread(Table& t, const std::string& record, int i, const Value& v, bool ascii)
{
    // Offsets count from the start of the raw record, deletion byte included, so the substr calls
    // below apply them to the record directly.
    const FieldDesc& f = t.fields()[i];
    using K = Value::Kind;
    switch (f.type) {
    case 'C':
        return pyRepr(rstrip(v.text()), ascii);
    case 'V': // that reader does not know varchar: it shows the raw bytes
        return pyRepr(decode(t.codePage(), record.substr(f.offset, f.length)), ascii);
    case 'M':
        if (v.kind() == K::Text && v.text().empty())
            return "None";
        return pyRepr(v.text(), ascii);
    case 'N':
    case 'F':
        if (v.isNull())
            return "None";
        // The other reader picks int or float by the stored text, not by the field's declared
        // decimals. The raw bytes therefore decide: "12" shows as 12 and "12.00" as 12.0, though
        // both give the same number here.
        if (record.substr(f.offset, f.length).find('.') == std::string::npos)
            return std::to_string(static_cast<long long>(v.number()));
        return pyFloat(v.number());
    case 'I':
        return std::to_string(static_cast<long long>(v.number()));
    case 'B':
        return pyFloat(v.number());
    case 'Y':
        return "Decimal('" + shortest(v.number()) + "')";
    case 'L':
        return v.isNull() ? "None" : v.logical() ? "True" : "False";
    case 'D': {
        if (v.date().isEmpty())
            return "None";
        std::ostringstream o;
        o << "datetime.date(" << v.date().year << ", " << v.date().month << ", " << v.date().day
          << ")";
        return o.str();
    }
    case 'T':
        return v.dateTime().isEmpty() ? "None" : pyDateTime(v.dateTime());
    case '0': {
        std::string out = "'0x";
        char b[4];
        for (char c : v.binary().bytes) {
            // Without the cast a byte of 0x80 or more would be sign-extended and print eight
            // digits; with it there are two, which fit b with the terminator.
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
            out += b;
        }
        return out + "'";
    }
    default:
        return "?";
    }
}

// One field as the Perl reader (dbf_dump) shows it.
std::string asDbfDump(Table& t, int i, const Value& v)
{
    const FieldDesc& f = t.fields()[i];
    // That reader shows nothing for the types of late FoxPro (varchar, varbinary, blob,
    // null flags).
    if (v.isNull() || f.type == 'V' || f.type == 'Q' || f.type == 'W' || f.type == '0')
        return "";
    switch (f.type) {
    case 'C':
        return rstrip(v.text());
    case 'M':
        return v.text();
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
        return shortest(v.number());
    case 'L':
        return v.logical() ? "1" : "0";
    case 'D': {
        char b[16];
        std::snprintf(b, sizeof b, "%04d%02d%02d", v.date().year, v.date().month, v.date().day);
        // The buffer is formatted even for an empty date, but the result is then the empty string.
        // The return copies b into a std::string before b goes out of scope.
        return v.date().isEmpty() ? "" : b;
    }
    case 'T': {
        const DateTime& dt = v.dateTime();
        if (dt.isEmpty())
            return "";
        // Turns the value into milliseconds since 1970-01-01, whose Julian day number is 2440588.
        // Noon on 2 January 1970 is 86400000 + 43200000 = 129600000, shown as 129600; half a
        // second later it shows as 129600.5. The LL suffix keeps the product in 64 bits.
        std::int64_t ms = (dt.date.julianDay() - 2440588) * 86400000LL + dt.millis;
        return ms % 1000 ? shortest(static_cast<double>(ms) / 1000.0) : std::to_string(ms / 1000);
    }
    default:
        // The question mark makes a value with no known rendering stand out as a mismatch; empty
        // binary data shows as nothing.
        return v.kind() == Value::Kind::Binary && v.binary().bytes.empty() ? "" : "?";
    }
}

struct Sample {
    std::string expectedFile;
    fs::path table;
};

// Finds the cases by the expected files rather than by the tables, so a table without one is not
// compared, and a new expected file adds a test without a code change.
std::vector<Sample> samples()
{
    std::vector<Sample> out;
    for (const auto& e : fs::directory_iterator(kSamples / "expected")) {
        std::string name = e.path().filename().string();
        const std::string suffix = ".records.txt";
        if (name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string stem = name.substr(0, name.size() - suffix.size());
        // The first dot parts the folder from the table's file name: infused-dbf.dbase_03.dbf
        // leads to infused-dbf/dbase_03.dbf. A sample folder's name therefore must not contain a
        // dot.
        auto dot = stem.find('.');
        out.push_back({name, kSamples / stem.substr(0, dot) / stem.substr(dot + 1)});
    }
    // Directory iteration has no defined order; sorting gives the tests the same order in every
    // run.
    std::sort(out.begin(), out.end(),
              [](const Sample& a, const Sample& b) { return a.expectedFile < b.expectedFile; });
    return out;
}

class SampleTables : public ::testing::TestWithParam<Sample>
{
};

TEST_P(SampleTables, EveryRecordReadsAsTheOtherReaderSawIt)
{
    const Sample& sample = GetParam();
    std::vector<std::string> lines = readLines(kSamples / "expected" / sample.expectedFile);
    ASSERT_FALSE(lines.empty());
    Result<std::shared_ptr<Table>> opened =
        Table::open(sample.table.string(), OpenOptions{false, true});
    ASSERT_TRUE(opened) << opened.status().message();
    Table& t = **opened;
    Cursor c(*opened);

    // The first line tells which reader made the file, and so which formatter, header length and
    // record filter apply below.
    bool dump = lines[0].rfind("(dumped with another reader: dbf_dump", 0) == 0;
    std::vector<std::string> expected;
    bool ascii = false;
    if (dump) {
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].rfind("Error opening file", 0) != 0)
                expected.push_back(lines[i]);
        if (expected.empty()) {
            // The other reader could not read this file at all: every record and memo
            // must still read here.
            Result<std::uint32_t> count = c.recordCount();
            ASSERT_TRUE(count);
            // Without this check an empty table would pass the loop below having proved nothing.
            EXPECT_GT(*count, 0u);
            for (Status s = c.goTop(); !c.eof(); s = c.skip()) {
                ASSERT_TRUE(s) << s.message();
                for (std::size_t f = 0; f < t.fields().size(); ++f) {
                    Result<Value> v = c.get(static_cast<int>(f));
                    ASSERT_TRUE(v) << "record " << c.recno() << ": " << v.status().message();
                }
            }
            return;
        }
    } else {
        ascii = lines[0].rfind("encoding: ascii", 0) == 0;
        // Two header lines come before the records here, against one in a dump. Trailing empty
        // lines can be dropped because asDbfread never returns an empty string; in a dump a blank
        // value can make an empty line, so there they are kept.
        expected.assign(lines.begin() + 2, lines.end());
        while (!expected.empty() && expected.back().empty())
            expected.pop_back();
    }

    std::vector<std::string> actual;
    std::string record;
    for (Status s = c.goTop(); !c.eof(); s = c.skip()) {
        ASSERT_TRUE(s) << s.message();
        // The raw bytes are fetched beside the cursor's values because the deletion byte and the
        // number and varchar texts are judged from them. For the Python side any mark other than a
        // blank leaves the record out, '*' included.
        ASSERT_TRUE(t.readRecord(c.recno(), record));
        // That reader leaves out records whose deletion byte is neither blank nor '*'.
        if (!dump && record[0] != ' ')
            continue;
        // The Python reader keeps a record as a dictionary: a second field of the same name
        // takes the first one's place.
        std::vector<std::pair<std::string, std::string>> shown;
        for (std::size_t f = 0; f < t.fields().size(); ++f) {
            Result<Value> v = c.get(static_cast<int>(f));
            ASSERT_TRUE(v) << "record " << c.recno() << " field " << t.fields()[f].name << ": "
                           << v.status().message();
            std::string text = dump ? asDbfDump(t, static_cast<int>(f), *v)
                                    : asDbfread(t, record, static_cast<int>(f), *v, ascii);
            const std::string& name = t.fields()[f].name;
            // A vector keeps the place of the first occurrence, as the dictionary does: fields A,
            // B, A holding 1, 2, 3 show as "3 | 2". The dump keeps all three.
            auto same = std::find_if(shown.begin(), shown.end(),
                                     [&](const auto& p) { return p.first == name; });
            if (!dump && same != shown.end())
                same->second = text;
            else
                shown.emplace_back(name, text);
        }
        std::string line;
        for (std::size_t f = 0; f < shown.size(); ++f)
            line += (f ? " | " : "") + shown[f].second;
        actual.push_back(line);
    }
    // Must stop the test on a difference, since the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "record line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(All, SampleTables, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& p) {
                             // Test names may hold only letters, digits and underscores, so
                             // infused-dbf.dbase_03.dbf becomes infused_dbf_dbase_03_dbf. Two
                             // files that differ only in punctuation would get the same name,
                             // which the test library rejects.
                             std::string n = p.param.expectedFile;
                             n = n.substr(0, n.size() - std::string(".records.txt").size());
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(SampleTables, HeadersReadAsTheOtherReaderSawThem)
{
    struct Case {
        const char* file;
        std::uint8_t version;
        std::uint32_t count, header, record;
        std::size_t fields;
    };
    // The header lengths can be checked by hand: 32 bytes, 32 for each field and one terminator,
    // so 31 fields give 1025. The 0x30 and 0x32 tables have 263 bytes more: 6 fields give 225 +
    // 263 = 488.
    const Case cases[] = {
        {"dbfdatareader-foxprodb/calls.dbf", 0x30, 16, 488, 283, 6},
        {"infused-dbf/dbase_03.dbf", 0x03, 14, 1025, 590, 31},
        {"infused-dbf/dbase_83.dbf", 0x83, 67, 513, 805, 15},
        {"go-dbase-table/TEST.DBF", 0x32, 3, 840, 365, 17},
        {"dbfdatareader-foxprodb/FOXPRO-DB-TEST.DBC", 0x30, 58, 552, 165, 8},
    };
    for (const Case& k : cases) {
        Result<std::shared_ptr<Table>> t =
            Table::open((kSamples / k.file).string(), OpenOptions{false, true});
        ASSERT_TRUE(t) << k.file << ": " << t.status().message();
        EXPECT_EQ((*t)->version(), k.version) << k.file;
        EXPECT_EQ((*t)->knownCount(), k.count) << k.file;
        EXPECT_EQ((*t)->headerLength(), k.header) << k.file;
        EXPECT_EQ((*t)->recordLength(), k.record) << k.file;
        EXPECT_EQ((*t)->fields().size(), k.fields) << k.file;
    }
}

TEST(SampleTables, VarcharAndNullFlagsOfLateFoxPro)
{
    Result<std::shared_ptr<Table>> t =
        Table::open((kSamples / "infused-dbf/dbase_32.dbf").string(), OpenOptions{false, true});
    ASSERT_TRUE(t) << t.status().message();
    Cursor c(*t);
    // A short value: its length is in the field's last byte, told by its null-flags bit.
    // The field is flagged binary, so it comes back untranslated.
    Result<Value> v = c.get("NAME");
    ASSERT_TRUE(v);
    // The kind is asserted first because the next line reads the value as binary. The exact
    // comparison there also shows that neither padding nor the length byte is left in the value.
    ASSERT_EQ(v->kind(), Value::Kind::Binary);
    EXPECT_EQ(v->binary().bytes, "Bad Meets Evil");
}

TEST(SampleTables, MazoviaTableDecodesByItsMark)
{
    Result<std::shared_ptr<Table>> t =
        Table::open((kSamples / "infused-dbf/mazovia.dbf").string(), OpenOptions{false, true});
    ASSERT_TRUE(t) << t.status().message();
    EXPECT_EQ((*t)->codePage(), CodePage::Mazovia);
    Cursor c(*t);
    ASSERT_TRUE(c.go(2));
    Result<Value> v = c.get("A2");
    ASSERT_TRUE(v);
    // The bytes 98 .. 9E are the Mazovia capital and small S with acute.
    EXPECT_EQ(v->text().substr(0, 2), "\xC5\x9A");
    // Both letters take two bytes in UTF-8, so each substr picks out one character. This one must
    // be the very last of the value, with no blank after it.
    EXPECT_EQ(v->text().substr(v->text().size() - 2), "\xC5\x9B");
}

} // namespace
} // namespace zep::store
