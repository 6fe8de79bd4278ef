/*
 * Index key expressions are compiled against hand-built record layouts and against real FoxPro
 * tables, and the key bytes, errors and conditions they give are compared with known results. In
 * most tests a record is laid out from a short text and filled field by field, then handed as a
 * view to an expression compiled once for those fields. One test goes the other way round,
 * computing keys from the records of sample tables and expecting the same sorted list that a walk
 * through the stored index yields. Expected text is written in UTF-8 and converted to code page
 * 1250 before comparing, because keys hold one byte per letter.
 */
#include "shared/store/keyexpr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared/store/cdx.h"

namespace fs = std::filesystem;
using namespace zep::store;

namespace {

// A record laid out from "NAME TYPE LEN[.DEC]" field descriptions, filled with stored bytes.
struct Rec {
    std::vector<FieldDesc> fields;
    // Byte 0 is the deletion flag, blank for a live record and '*' for a deleted one, so the first
    // field starts at offset 1.
    std::string bytes = " ";

    // Offsets are running sums of the lengths: "KOD N 6,ROK N 4" puts KOD at 1 and ROK at 7 and
    // makes the record 11 bytes long. The fields lie in the order given, which the tests on spans
    // and raw bytes depend on.
    explicit Rec(const std::string& layout) {
        std::istringstream in(layout);
        std::string item;
        std::uint32_t off = 1;
        while (std::getline(in, item, ',')) {
            std::istringstream f(item);
            FieldDesc d;
            std::string type, len;
            f >> d.name >> type >> len;
            d.type = type[0];
            // The length may carry decimals after a dot: "10.2" gives length 10 and decimals 2,
            // while "4" gives length 4 and decimals 0. The length counts the whole field, point
            // and decimals included.
            const auto dot = len.find('.');
            d.length = static_cast<std::uint8_t>(std::stoi(len.substr(0, dot)));
            d.decimals = dot == std::string::npos ? 0 : static_cast<std::uint8_t>(std::stoi(len.substr(dot + 1)));
            d.offset = off;
            off += d.length;
            fields.push_back(d);
        }
        // A field that no case sets stays blank, which is how an empty number, date or text is
        // stored; the cases for empty values rely on this.
        bytes.resize(off, ' ');
        // An empty date-time is eight zero bytes, not blanks, since the field holds two binary
        // numbers.
        for (auto& f : fields)
            if (f.type == 'T') bytes.replace(f.offset, 8, std::string(8, '\0'));
    }
    // Names must match the layout exactly, case included. A misspelt name throws, so a bad test
    // case fails at once instead of leaving a field silently empty.
    const FieldDesc& field(const std::string& name) const {
        for (auto& f : fields)
            if (f.name == name) return f;
        throw std::runtime_error("no field " + name);
    }
    // Text and numbers are given as the user sees them and stored as the table stores them.
    void set(const std::string& name, const std::string& value) {
        const FieldDesc& f = field(name);
        std::string v = value;
        // Numbers are right-aligned: "12345" in a field of 6 becomes " 12345". The min keeps the
        // unsigned subtraction from wrapping round when the value is longer than the field.
        if (f.type == 'N') v.insert(0, f.length - std::min<std::size_t>(f.length, v.size()), ' ');
        if (f.type == 'T') {
            // "yyyy.mm.dd hh:mm:ss" to day number and milliseconds.
            int y, mo, d, h, mi, s;
            std::sscanf(value.c_str(), "%d.%d.%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
            // Gregorian date to Julian day number. January and February count as months 10 and 11
            // of the year before, so the leap day falls at the end of the shifted year. For
            // 2017.03.14, a is 0, yy is 6817 and mm is 0, which gives day 2457827.
            const int a = (14 - mo) / 12;
            const long yy = y + 4800 - a, mm = mo + 12 * a - 3;
            const std::uint32_t jd = std::uint32_t(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
            // Milliseconds since midnight: 17:08:09 is 61689 seconds, stored as 61689000.
            const std::uint32_t ms = std::uint32_t(((h * 60 + mi) * 60 + s) * 1000);
            v.assign(8, '\0');
            // Both numbers are stored low byte first, the day in bytes 0 to 3 and the time in
            // bytes 4 to 7.
            for (int i = 0; i < 4; ++i) {
                v[i] = static_cast<char>(jd >> (8 * i));
                v[4 + i] = static_cast<char>(ms >> (8 * i));
            }
        }
        // Padding or cutting to the exact field length keeps the replacement from shifting the
        // fields that follow. Text is thereby left-aligned with trailing blanks.
        v.resize(f.length, ' ');
        bytes.replace(f.offset, f.length, v);
    }
    // The view is given pointers into this record, so the record must outlive it, and a view
    // should be taken afresh after the bytes change.
    RecordView view(std::uint32_t recno = 1) const {
        return {&fields, bytes.data(), static_cast<std::uint32_t>(bytes.size()), recno};
    }
};

// Code page 1250 bytes from UTF-8 text, for the few Polish letters the cases use.
std::string cp1250(const std::string& utf8) {
    // Each letter is two bytes in UTF-8 and one in the code page. A case that uses a letter not
    // listed here needs an entry first.
    static const std::vector<std::pair<std::string, char>> map = {
        {"ą", '\xB9'}, {"ć", '\xE6'}, {"ę", '\xEA'}, {"ł", '\xB3'}, {"ń", '\xF1'}, {"ó", '\xF3'},
        {"ś", '\x9C'}, {"ź", '\x9F'}, {"ż", '\xBF'}, {"Ą", '\xA5'}, {"Ć", '\xC6'}, {"Ę", '\xCA'},
        {"Ł", '\xA3'}, {"Ń", '\xD1'}, {"Ó", '\xD3'}, {"Ś", '\x8C'}, {"Ź", '\x8F'}, {"Ż", '\xAF'}};
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        bool hit = false;
        for (auto& [u, c] : map) {
            // The whole UTF-8 sequence is matched at position i, and i then moves past all of it,
            // so a second byte is never mistaken for the start of a letter. "żółć" goes in as 8
            // bytes and comes out as 4.
            if (utf8.compare(i, u.size(), u) == 0) {
                out += c;
                i += u.size();
                hit = true;
                break;
            }
        }
        // Bytes without an entry are copied as they are, which is right for plain ASCII.
        if (!hit) out += utf8[i++];
    }
    return out;
}

} // namespace

// Each case compiles one expression and evaluates it on one record, checking the key's length, its
// bytes and the status. The key is compared even when evaluation fails, because an overflowing
// number still yields a full-width key of asterisks.
TEST(KeyExpr, KeysOfTheProgramsTags) {
    struct Case {
        const char* what;
        const char* fields;
        std::vector<std::pair<std::string, std::string>> values;
        const char* expression;
        std::string key;     // UTF-8 here, code page 1250 in the key
        // True when a number does not fit its STR width, so that evaluate must report
        // NumericOverflow as well as fill that part with asterisks.
        bool overflow = false;
    };
    const char* listySk = "ROK N 4,MIESIAC N 2,SYMBOL C 4,POZ_P N 4,KOD_P N 4,POZ_S N 4,KOD_S N 4,WARTOSC N 10.2";
    const char* freeDay = "ROK N 4,MIESIAC N 2,TYP_GRAF C 1,KOD N 8";
    // The STR cases fix the order of its steps. Rounding is done on the decimal digits, so 2.675
    // gives 2.68 although the nearest binary double lies below the half. When the result is too
    // wide, decimals are given up first: 9.995 with STR(x,4,2) rounds to 10.00, five characters,
    // and becomes "10.0". Asterisks appear only when the whole part cannot fit, and a minus sign
    // takes a place too, so -1000 overflows a width of 4. A value that rounds to zero loses its
    // sign.
    const std::vector<Case> cases = {
        {"LISTY_SK key of 2017/3 LP03, employee 12, place 5, component 100", listySk,
         {{"ROK", "2017"}, {"MIESIAC", "3"}, {"SYMBOL", "LP03"}, {"KOD_P", "12"}, {"POZ_S", "5"}, {"KOD_S", "100"}},
         "str(rok,4)+str(miesiac,2)+symbol+str(kod_p,4)+str(poz_s,4)+str(kod_s,4)",
         "2017 3LP03  12   5 100"},
        {"FREE_DAY firm calendar of March 2017", freeDay,
         {{"ROK", "2017"}, {"MIESIAC", "3"}, {"TYP_GRAF", "F"}, {"KOD", "0"}},
         "str(rok,4)+str(miesiac,2)+typ_graf+STR(kod,8)", "2017 3F       0"},
        {"FREE_DAY personal calendar of employee 12", freeDay,
         {{"ROK", "2017"}, {"MIESIAC", "3"}, {"TYP_GRAF", "P"}, {"KOD", "12"}},
         "str(rok,4)+str(miesiac,2)+typ_graf+STR(kod,8)", "2017 3P      12"},
        {"employee code above 9999 in a 4-character key", "KOD N 6,ROK N 4,MIESIAC N 2",
         {{"KOD", "12345"}, {"ROK", "2017"}, {"MIESIAC", "1"}},
         "str(kod,4)+str(rok,4)+str(miesiac,2)", "****2017 1", true},
        {"the same code fits the 6-character key", "KOD N 6", {{"KOD", "12345"}}, "str(kod,6)", " 12345"},
        {"empty date as date text", "KOD N 6,ROK N 4,MIESIAC N 2,DATA_OD D 8",
         {{"KOD", "7"}, {"ROK", "2017"}, {"MIESIAC", "2"}},
         "str(rok,4)+str(miesiac,2)+str(kod,4)+dtoc(data_od)", "2017 2   7    .  .  "},
        {"date as date text", "DATA D 8,GODZ C 8,NUM_EWID N 6",
         {{"DATA", "20170314"}, {"GODZ", "09:05:00"}, {"NUM_EWID", "15"}},
         "dtoc(data)+godz+str(num_ewid,6)", "2017.03.1409:05:00    15"},
        {"date as sortable text", "DATA D 8", {{"DATA", "20170314"}}, "DTOS(data)", "20170314"},
        {"date-time as text", "NUM_EWID N 6,TIME_REJ T 8",
         {{"NUM_EWID", "3"}, {"TIME_REJ", "2017.03.14 17:08:09"}},
         "str(num_ewid,6)+TTOC(time_rej)", "     32017.03.14 17:08:09"},
        {"empty date-time", "NUM_EWID N 6,TIME_REJ T 8", {{"NUM_EWID", "3"}},
         "str(num_ewid,6)+TTOC(time_rej)", "     3    .  .     :  :  "},
        {"surname in capitals, Polish letters", "NAZWA C 15", {{"NAZWA", cp1250("żółć ąęśńź łx")}},
         "upper(nazwa)", "ŻÓŁĆ ĄĘŚŃŹ ŁX  "},
        {"text as stored", "DZIAL C 7,NAZWA C 15", {{"DZIAL", "\?\?\?-\?\?\?"}, {"NAZWA", cp1250("Łukasz")}},
         "DZIAL+NAZWA", "\?\?\?-\?\?\?Łukasz         "},
        {"lower case", "NAZWA C 6", {{"NAZWA", cp1250("ĄBĆ")}}, "LOWER(nazwa)", "ąbć   "},
        {"STR rounds half away from zero", "X N 6.2", {{"X", "12.50"}}, "STR(x,4)", "  13"},
        {"STR of a negative half", "X N 6.2", {{"X", "-2.50"}}, "STR(x,4)", "  -3"},
        {"STR of a small negative is zero", "X N 6.2", {{"X", "-0.40"}}, "STR(x,4)", "   0"},
        {"STR with decimals, decimal-exact", "X N 8.3", {{"X", "2.675"}}, "STR(x,6,2)", "  2.68"},
        {"STR drops decimals before giving up", "X N 8.3", {{"X", "123.456"}}, "STR(x,5,2)", "123.5"},
        {"STR of an empty number", "X N 4", {}, "STR(x,4)", "   0"},
        {"STR default width", "X N 4", {{"X", "42"}}, "STR(x)", "        42"},
        {"STR of a negative number too wide", "X N 6", {{"X", "-1000"}}, "STR(x,4)", "****", true},
        {"STR of a negative zero with decimals", "X N 6.2", {{"X", "-0.00"}}, "STR(x,6,2)", "  0.00"},
        {"STR carries into a new digit", "X N 8.3", {{"X", "9.995"}}, "STR(x,6,2)", " 10.00"},
        {"STR carries and then drops a decimal", "X N 8.3", {{"X", "9.995"}}, "STR(x,4,2)", "10.0"},
        {"STR pads decimals the field lacks", "X N 6", {{"X", "-42"}}, "STR(x,8,3)", " -42.000"},
        {"STR below one", "X N 8.4", {{"X", "0.0451"}}, "STR(x,5,2)", " 0.05"},
        {"STR with a comma for the point", "X N 6", {{"X", "3,75"}}, "STR(x,3)", "  4"},
        {"STR of twenty digits", "X N 20", {{"X", "12345678901234567890"}}, "STR(x,22,1)",
         "12345678901234567890.0"},
        {"STR of twenty digits too wide", "X N 20", {{"X", "12345678901234567890"}}, "STR(x,19)",
         "*******************", true},
        {"LEFT, RIGHT and SUBSTR", "A C 6", {{"A", "abcdef"}},
         "LEFT(a,2)+RIGHT(a,2)+SUBSTR(a,2,3)+SUBSTR(a,5)", "abefbcdef"},
        {"alias prefix", "KOD N 4", {{"KOD", "9"}}, "STR(prac.kod,4)+STR(prac->kod,2)", "   9 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rec r(c.fields);
        for (auto& [f, v] : c.values) r.set(f, v);
        auto k = KeyExpr::compile(c.expression, r.fields);
        // The key is dereferenced below, so a failed compile has to end the test here.
        ASSERT_TRUE(k) << k.status().message();
        ASSERT_EQ(k->type(), KeyType::Character);
        const std::string want = cp1250(c.key);
        // The length is known from compiling alone, before any record is seen. It is compared with
        // the converted text, since the UTF-8 form would be longer wherever a Polish letter
        // occurs.
        EXPECT_EQ(k->keyLength(), want.size());
        std::string key;
        Status s = k->evaluate(r.view(), key);
        EXPECT_EQ(key, want);
        EXPECT_EQ(!s, c.overflow) << s.message();
        if (c.overflow) {
            EXPECT_EQ(s.code(), Code::NumericOverflow);
        }
    }
}

// Every failure must carry both the right code and a message that quotes the expression, so a
// reader can tell which tag was refused.
TEST(KeyExpr, CompileErrorsSayWhatIsWrong) {
    Rec r("KOD N 4,NAZWA C 10,DATA D 8,MEMO M 4");
    // The codes separate the kinds of failure. An unknown field is NoSuchField; a number where
    // text is needed, or the reverse, is TypeMismatch; a memo field or a function outside the
    // supported set is Unsupported; text that does not parse, or a zero width, is InvalidArgument.
    const std::vector<std::pair<const char*, Code>> cases = {
        {"nosuch", Code::NoSuchField},
        {"str(nazwa,4)", Code::TypeMismatch},
        {"upper(kod)", Code::TypeMismatch},
        {"nazwa+kod", Code::TypeMismatch},
        {"soundex(nazwa)", Code::Unsupported},
        {"memo", Code::Unsupported},
        {"str(kod,4", Code::InvalidArgument},
        {"str(kod,0)", Code::InvalidArgument},
        {"nazwa nazwa", Code::InvalidArgument},
        {"'abc", Code::InvalidArgument},
        {"", Code::InvalidArgument},
    };
    for (const auto& [text, code] : cases) {
        SCOPED_TRACE(text);
        auto k = KeyExpr::compile(text, r.fields);
        ASSERT_FALSE(k);
        EXPECT_EQ(k.status().code(), code) << k.status().message();
        EXPECT_NE(k.status().message().find(text), std::string::npos);
    }
}

// A condition is compiled like a key but asked through test, which gives true or false for one
// record.
TEST(KeyExpr, ForConditions) {
    Rec r("A C 1");
    auto k = KeyExpr::compile(".NOT.DELETED()", r.fields);
    ASSERT_TRUE(k);
    EXPECT_TRUE(*k->test(r.view()));
    r.bytes[0] = '*';
    EXPECT_FALSE(*k->test(r.view()));
    // The record is deleted by now, so this also fixes how tightly "!" binds: applied to deleted()
    // alone the result is true, applied to the whole .OR. it would be false.
    auto k2 = KeyExpr::compile("!deleted() .OR. DELETED()", r.fields);
    ASSERT_TRUE(k2);
    EXPECT_TRUE(*k2->test(r.view()));
    // A text expression is valid as a key, so compiling is not where this is refused; the mismatch
    // comes from test.
    auto k3 = KeyExpr::compile("a", r.fields);
    EXPECT_EQ(k3->test(r.view()).status().code(), Code::TypeMismatch);
}

// Integer, number and date fields used bare give binary keys of fixed length, whose plain byte
// order must equal the order of the values. std::string compares its characters as unsigned bytes,
// so EXPECT_LT on two keys checks exactly that order.
TEST(KeyExpr, BinaryKeysSortAsTheirValues) {
    Rec r("I I 4,N N 8.2,D D 8");
    auto ki = KeyExpr::compile("i", r.fields);
    auto kn = KeyExpr::compile("n", r.fields);
    auto kd = KeyExpr::compile("d", r.fields);
    ASSERT_TRUE(ki && kn && kd);
    EXPECT_EQ(ki->keyLength(), 4);
    EXPECT_EQ(kn->keyLength(), 8);
    EXPECT_EQ(kd->keyLength(), 8);
    EXPECT_FALSE(kn->characterKey());
    auto keyOf = [&](const KeyExpr& k, const std::string& f, const std::string& v) {
        // Working on a copy keeps one value from leaking into the next key.
        Rec x = r;
        if (f == "I") {
            // An integer field holds raw bytes, not digits, so set cannot fill it. The conversion
            // to unsigned gives two's complement, -1 becoming FF FF FF FF, and the bytes go in low
            // byte first from offset 1, where the first field begins.
            const auto n = static_cast<std::uint32_t>(std::stol(v));
            for (int i = 0; i < 4; ++i) x.bytes[1 + i] = static_cast<char>(n >> (8 * i));
        } else {
            x.set(f, v);
        }
        std::string key;
        EXPECT_TRUE(k.evaluate(x.view(), key));
        return key;
    };
    // The key has the high byte first and the top bit set for 1, which leaves the lower first
    // bytes to negative numbers. The explicit length is needed because the literal contains zero
    // bytes.
    EXPECT_EQ(keyOf(*ki, "I", "1"), std::string("\x80\x00\x00\x01", 4));
    // The lists must stay in ascending order of value, since each entry is compared only with the
    // one before it. A blank date comes before all real dates.
    const std::vector<std::string> ints = {"-70000", "-1", "0", "1", "300"};
    const std::vector<std::string> nums = {"-12.50", "-0.01", "0", "0.01", "3", "12.5"};
    const std::vector<std::string> dates = {"        ", "19991231", "20000101", "20170314"};
    for (std::size_t i = 1; i < ints.size(); ++i) EXPECT_LT(keyOf(*ki, "I", ints[i - 1]), keyOf(*ki, "I", ints[i]));
    for (std::size_t i = 1; i < nums.size(); ++i) EXPECT_LT(keyOf(*kn, "N", nums[i - 1]), keyOf(*kn, "N", nums[i]));
    for (std::size_t i = 1; i < dates.size(); ++i) EXPECT_LT(keyOf(*kd, "D", dates[i - 1]), keyOf(*kd, "D", dates[i]));
}

namespace {

// Just enough of a FoxPro table to evaluate keys on its records.
struct SampleTable {
    std::vector<FieldDesc> fields;
    // Whole records, deletion byte included, so that field offsets apply to them unchanged.
    // Deleted records are kept too, and record number n is at index n - 1.
    std::vector<std::string> records;
};

SampleTable readTable(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Header numbers are stored low byte first. Going through uint8_t prevents sign extension of
    // bytes from 0x80 upwards.
    auto u16 = [&](std::size_t o) { return std::uint32_t(std::uint8_t(b[o])) | (std::uint32_t(std::uint8_t(b[o + 1])) << 8); };
    const std::uint32_t count = u16(4) | (u16(6) << 16);
    const std::uint32_t headerLength = u16(8), recordLength = u16(10);
    SampleTable t;
    // Field descriptors are 32 bytes each, start after the 32-byte table header and end at a 0x0D
    // byte.
    for (std::size_t o = 32; o < headerLength && b[o] != '\x0D'; o += 32) {
        FieldDesc f;
        // The name takes up to 11 bytes and is padded with zeros, so it may fill its space without
        // a terminator.
        f.name = std::string(b.data() + o, strnlen(b.data() + o, 11));
        f.type = b[o + 11];
        // The offset is taken from the file and counts from the deletion byte, as the offsets made
        // by Rec do.
        f.offset = u16(o + 12) | (u16(o + 14) << 16);
        f.length = std::uint8_t(b[o + 16]);
        f.decimals = std::uint8_t(b[o + 17]);
        f.flags = std::uint8_t(b[o + 18]);
        t.fields.push_back(f);
    }
    for (std::uint32_t i = 0; i < count; ++i) t.records.push_back(b.substr(headerLength + i * recordLength, recordLength));
    return t;
}

} // namespace

// Keys computed here from the sample tables' records, sorted, are exactly what FoxPro stored.
TEST(KeyExpr, SampleIndexesHoldTheKeysComputedHere) {
    const fs::path dir = fs::path(ZEP_SAMPLES_DIR) / "dbfdatareader-foxprodb";
    // The last pair is a database container, which is itself a table with its own index under
    // other extensions.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"calls.dbf", "calls.CDX"}, {"contacts.dbf", "contacts.CDX"}, {"setup.dbf", "setup.CDX"},
        {"types.dbf", "types.CDX"}, {"FOXPRO-DB-TEST.DBC", "FOXPRO-DB-TEST.DCX"}};
    for (const auto& [table, index] : files) {
        SCOPED_TRACE(index);
        SampleTable t = readTable(dir / table);
        ASSERT_FALSE(t.records.empty());
        auto cdx = CdxFile::open((dir / index).string(), true);
        ASSERT_TRUE(cdx);
        auto tags = (*cdx)->tags();
        ASSERT_TRUE(tags);
        for (const auto& tag : tags.value()) {
            SCOPED_TRACE(tag.name);
            // contacts.CDX uses contact_type_id, a long name whose first ten characters are
            // the table's field name.
            auto key = KeyExpr::compile(tag.expression, t.fields);
            ASSERT_TRUE(key) << key.status().message();
            // The length worked out from the expression must equal the one stored in the tag, or
            // the computed keys could not match the stored ones.
            ASSERT_EQ(key->keyLength(), tag.keyLength);
            // Stays empty for a tag without a condition, in which case every record is expected in
            // the index.
            std::optional<KeyExpr> filter;
            if (!tag.forExpression.empty()) {
                auto f = KeyExpr::compile(tag.forExpression, t.fields);
                ASSERT_TRUE(f) << f.status().message();
                filter = std::move(*f);
            }
            std::vector<std::pair<std::string, std::uint32_t>> want;
            for (std::uint32_t i = 0; i < t.records.size(); ++i) {
                RecordView v{&t.fields, t.records[i].data(), std::uint32_t(t.records[i].size()), i + 1};
                // A record that fails the tag's condition has no entry in the index, so it is left
                // out of the expected list as well.
                if (filter && !*filter->test(v)) continue;
                std::string k;
                ASSERT_TRUE(key->evaluate(v, k));
                want.emplace_back(k, i + 1);
            }
            // Pairs sort by key and then by record number, so records with equal keys are expected
            // in record order.
            std::sort(want.begin(), want.end());
            (*cdx)->setCharacterKey(tag.name, key->characterKey());
            auto c = (*cdx)->cursor(tag.name);
            std::vector<std::pair<std::string, std::uint32_t>> got;
            // The walk ends on a failed step or on a record number of zero. A failure part way
            // leaves the list short, and the comparison below reports it.
            for (auto r = c->first(); r && *r; r = c->next()) got.emplace_back(c->key(), *r);
            EXPECT_EQ(got, want);
        }
    }
}

// An expression names the spans of record bytes it depends on, and sameInputs compares just those
// spans in two records; where they are equal, the key is equal too.
TEST(KeyExpr, ReadsNameTheBytesOfTheFieldsUsed) {
    Rec r("DZIAL C 4,NAZWA C 10,KOD N 6,KWOTA N 8.2");
    // KOD is used twice, with widths 6 and 3, yet must appear once and with its full 6 stored
    // bytes, because the width given to STR says nothing about how much of the field is read.
    auto k = KeyExpr::compile("DZIAL+STR(KOD,6)+STR(kod,3)", r.fields);
    ASSERT_TRUE(k);
    ASSERT_EQ(k->reads().size(), 2u);
    EXPECT_EQ(k->reads()[0].offset, r.field("DZIAL").offset);
    EXPECT_EQ(k->reads()[0].length, 4u);
    EXPECT_EQ(k->reads()[1].offset, r.field("KOD").offset);
    EXPECT_EQ(k->reads()[1].length, 6u);
    // Fields side by side are one span.
    auto joined = KeyExpr::compile("upper(nazwa)+dzial", r.fields);
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->reads().size(), 1u);
    // The expression names NAZWA before DZIAL, but the merged span follows the layout: offsets 1
    // to 4 and 5 to 14 make one span of 14 bytes from offset 1.
    EXPECT_EQ(joined->reads()[0].offset, 1u);
    EXPECT_EQ(joined->reads()[0].length, 14u);
    auto live = KeyExpr::compile(".NOT.DELETED()", r.fields);
    ASSERT_TRUE(live);
    ASSERT_EQ(live->reads().size(), 1u);
    EXPECT_EQ(live->reads()[0].offset, 0u);

    Rec other = r;
    r.set("DZIAL", "D001");
    r.set("KOD", "12");
    // Copied only after both fields are set, so the two records start equal and each difference
    // checked below is one made on purpose.
    other = r;
    other.set("NAZWA", "Nowak");
    other.set("KWOTA", "10.50");
    EXPECT_TRUE(k->sameInputs(r.view(), other.view()));
    EXPECT_TRUE(live->sameInputs(r.view(), other.view()));
    EXPECT_FALSE(joined->sameInputs(r.view(), other.view()));
    other.set("KOD", "13");
    EXPECT_FALSE(k->sameInputs(r.view(), other.view()));
    other = r;
    // Only the deletion flag differs now, which matters to the condition on DELETED() and not to
    // the key.
    other.bytes[0] = '*';
    EXPECT_TRUE(k->sameInputs(r.view(), other.view()));
    EXPECT_FALSE(live->sameInputs(r.view(), other.view()));
}

TEST(KeyExpr, ConditionsOfForeignTags) {
    Rec r("FACILITY C 10,KOD N 4,D D 8,OK L 1");
    r.set("FACILITY", "audio");
    r.set("KOD", "7");
    r.set("D", "20240131");
    r.set("OK", "T");
    // The sides of "=" are not interchangeable: the left text must begin with the right one, so
    // facility="aud" holds for "audio" while "aud"=facility does not. With "==" the texts must
    // agree apart from trailing blanks.
    const std::pair<const char*, bool> cases[] = {
        {"TRIM(UPPER(facility))==\"AUDIO\"", true},
        {"UPPER(facility)==\"AUDIO\"", true},   // trailing blanks do not count
        {"facility=\"aud\"", true},             // begins with, as without SET EXACT
        {"facility==\"aud\"", false},
        {"\"aud\"=facility", false},
        {"ALLTRIM(facility)<>'video'", true},
        {"LOWER(facility)#'audio'", false},
        {"kod>5 .AND. kod<=7", true},
        {"kod>=8 .OR. kod!=7", false},
        {"d<DTOS(d)", false},                   // not reached: a type error below
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        auto k = KeyExpr::compile(text, r.fields);
        // Comparing a date with text is refused while compiling, so the expected value listed with
        // this entry is never used.
        if (std::string(text) == "d<DTOS(d)") {
            ASSERT_FALSE(k);
            EXPECT_EQ(k.status().code(), Code::TypeMismatch);
            continue;
        }
        ASSERT_TRUE(k) << k.status().message();
        EXPECT_EQ(*k->test(r.view()), want);
    }
    auto logical = KeyExpr::compile("ok .AND. .NOT. DELETED() .AND. ok=.T.", r.fields);
    ASSERT_TRUE(logical) << logical.status().message();
    EXPECT_TRUE(*logical->test(r.view()));
    // The same compiled expression is asked again about the changed record; its answer depends on
    // the view passed in, not on the earlier call.
    r.set("OK", "F");
    EXPECT_FALSE(*logical->test(r.view()));
    // A trimmed text keeps the width of its field in a key.
    auto trimmed = KeyExpr::compile("ALLTRIM(facility)", r.fields);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->keyLength(), 10);
}

TEST(KeyExpr, DateTimeKeysSortByDayAndTime) {
    Rec r("T T 8");
    auto k = KeyExpr::compile("t", r.fields);
    ASSERT_TRUE(k) << k.status().message();
    EXPECT_EQ(k->keyLength(), 8);
    EXPECT_FALSE(k->characterKey());
    auto keyAt = [&](const std::string& v) {
        Rec x = r;
        // An empty text leaves the field's eight zero bytes in place, which is the stored form of
        // an empty date-time.
        if (!v.empty()) x.set("T", v);
        std::string key;
        EXPECT_TRUE(k->evaluate(x.view(), key));
        return key;
    };
    // The steps check that the day outweighs the time: the last second of 2023 has far more
    // milliseconds than the midnight after it, 86399000 against 0, yet must sort first. Within one
    // day the time decides, down to the single second between b and c.
    const std::string empty = keyAt(""), a = keyAt("2023.12.31 23:59:59"), b = keyAt("2024.01.01 00:00:00"),
                      c = keyAt("2024.01.01 00:00:01"), d = keyAt("2024.01.01 13:00:00");
    EXPECT_LT(empty, a);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
}
