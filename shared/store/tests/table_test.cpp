/*
 * Exercises the table store end to end: a table is created from a spec, written through a Cursor,
 * closed by dropping its last reference, then reopened or read back as raw bytes and compared.
 * Table owns the file, its memo file and an optional index, while Cursor keeps a position and the
 * current record over a shared Table. Disk failures come from a FaultyFileSystem wrapped round the
 * real one, and index failures from a scripted IndexSet. Scopes matter here: an exclusive table
 * may hold record writes back until a flush or close, so the blocks end before the file is reread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "shared/store/cursor.h"
#include "shared/store/faulty_fs.h"
#include "shared/store/table.h"
#include "shared/store/tests/test_dir.h"

namespace zep::store
{
namespace
{

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// 19 characters but 37 bytes in UTF-8. It fits the 25-byte NAZWISKO field because the Polish code
// pages store one byte for each character.
const std::string kPolish = "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ";

// The sizes here are relied on further down: 1 deletion byte + 25 + 12 + 8 + 8 + 1 + 4 gives
// records of 59 bytes, and 32 + 6 x 32 + 1 + 263 gives a header of 488. Changing a field means
// changing the byte counts in the pack, bad-file and file-size tests.
TableSpec personSpec(CodePage page = CodePage::Cp1250)
{
    TableSpec desc;
    desc.codePage = page;
    desc.fields = {{"NAZWISKO", 'C', 0, 25, 0, 0}, {"KWOTA", 'N', 0, 12, 2, 0},
                   {"DATA_ZAT", 'D', 0, 8, 0, 0},  {"TIME_REJ", 'T', 0, 8, 0, 0},
                   {"AKTYWNY", 'L', 0, 1, 0, 0},   {"UWAGI", 'M', 0, 4, 0, 0}};
    return desc;
}

// Records a non-fatal failure and returns null when the open fails, since a function that returns
// a value cannot use ASSERT. The second option is the read-only one, so tables from here are
// writable.
std::shared_ptr<Table> openTable(const std::string& path, bool exclusive = false)
{
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{exclusive, false});
    EXPECT_TRUE(t) << t.status().message();
    return t ? *t : nullptr;
}

TEST(TableValues, EveryWrittenTypeReadsBackInEachCodePage)
{
    struct Case {
        CodePage page;
        std::string text;
    };
    const Case cases[] = {{CodePage::Cp1250, kPolish},
                          {CodePage::Cp852, kPolish},
                          {CodePage::Mazovia, kPolish},
                          {CodePage::Cp1252, "Müller façade"}};
    for (const Case& k : cases) {
        TempDir dir;
        std::string path = dir.file("PRAC.DBF");
        ASSERT_TRUE(Table::create(path, personSpec(k.page)));
        const Date day{2017, 3, 14};
        // A leap day at 13:05:07.250, kept as milliseconds since midnight: 46800000 + 300000 +
        // 7000 + 250 = 47107250. The odd quarter second shows that the time survives the round
        // trip to the millisecond.
        const DateTime stamp{{2024, 2, 29}, 13 * 3600000 + 5 * 60000 + 7000 + 250};
        {
            // The cursor holds the last reference to the table, so the end of this block closes it
            // and the checks below read what reached the file.
            Cursor c(openTable(path));
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("NAZWISKO", k.text));
            ASSERT_TRUE(c.replace("kwota", -1234.5));
            ASSERT_TRUE(c.replace("DATA_ZAT", day));
            ASSERT_TRUE(c.replace("TIME_REJ", stamp));
            ASSERT_TRUE(c.replace("AKTYWNY", true));
            ASSERT_TRUE(c.replace("UWAGI", k.text + "\r\n" + k.text));
            ASSERT_TRUE(c.appendBlank()); // a second record left blank
            ASSERT_TRUE(c.flush());
        }
        std::shared_ptr<Table> t = openTable(path);
        EXPECT_EQ(t->codePage(), k.page);
        Cursor c(t);
        std::string padded = k.text;
        Result<Value> name = c.get("NAZWISKO");
        ASSERT_TRUE(name);
        // Character fields come back padded with blanks to their width, so just the leading part
        // is compared. The memo further down has no padding and is compared whole.
        EXPECT_EQ(name->text().substr(0, k.text.size()), k.text);
        EXPECT_EQ(c.get("KWOTA")->number(), -1234.5);
        EXPECT_EQ(c.get("DATA_ZAT")->date(), day);
        EXPECT_EQ(c.get("TIME_REJ")->dateTime(), stamp);
        EXPECT_TRUE(c.get("AKTYWNY")->logical());
        EXPECT_EQ(c.get("UWAGI")->text(), k.text + "\r\n" + k.text);
        // The second record was never filled in. A blank number and a blank logical read as null,
        // blank dates as empty dates, and a memo without a block as empty text, not as an error.
        ASSERT_TRUE(c.skip());
        EXPECT_TRUE(c.get("KWOTA")->isNull());
        EXPECT_TRUE(c.get("DATA_ZAT")->date().isEmpty());
        EXPECT_TRUE(c.get("TIME_REJ")->dateTime().isEmpty());
        EXPECT_TRUE(c.get("AKTYWNY")->isNull());
        EXPECT_EQ(c.get("UWAGI")->text(), "");
    }
}

TEST(TableValues, FieldsAreFoundByNameWhateverItsCase)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    std::shared_ptr<Table> t = openTable(path);
    ASSERT_TRUE(t);
    struct Case {
        const char* name;
        int index;
    };
    // Letter case is ignored but the whole name must match: DATA_ZA is one letter short of a field
    // and KWOTAX one too long, so both give -1, as does the empty name.
    const Case cases[] = {{"NAZWISKO", 0}, {"nazwisko", 0}, {"Data_Zat", 2}, {"uwagi", 5},
                          {"DATA-ZAT", -1}, {"DATA_ZA", -1},  {"KWOTAX", -1}, {"", -1}};
    for (const Case& k : cases)
        EXPECT_EQ(t->fieldIndex(k.name), k.index) << k.name;
}

TEST(TableValues, RefusedValuesLeaveTheRecordAsItWas)
{
    TempDir dir;
    std::string path = dir.file("T.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    Cursor c(openTable(path));
    ASSERT_TRUE(c.appendBlank());
    ASSERT_TRUE(c.replace("NAZWISKO", "Kowalski"));
    ASSERT_TRUE(c.replace("KWOTA", 5.0));
    struct Case {
        const char* field;
        Value value;
        Code code;
    };
    // Each value is refused for its own reason. 999999999.995 has nine digits before the point but
    // rounds up to 1000000000.00, which is 13 characters; 2023 has no 29 February; and in the memo
    // text the euro sign exists in 1250, so the one Cyrillic letter is what refuses the whole
    // value.
    const Case cases[] = {
        {"NAZWISKO", Value("Жуков"), Code::CodePage}, // Cyrillic is not in 1250
        {"UWAGI", Value("€ and Ж"), Code::CodePage},
        {"KWOTA", Value(1234567890.0), Code::NumericOverflow}, // 13 characters in N(12,2)
        {"KWOTA", Value(999999999.995), Code::NumericOverflow},
        {"KWOTA", Value("12"), Code::TypeMismatch},
        {"DATA_ZAT", Value(Date{2023, 2, 29}), Code::InvalidArgument},
        {"NIEMA", Value(1.0), Code::NoSuchField},
    };
    for (const Case& k : cases) {
        Status s = c.replace(k.field, k.value);
        EXPECT_EQ(s.code(), k.code) << k.field << ": " << s.message();
    }
    // Both fields still hold the values written before the loop, so a refused replace must not
    // leave part of its value in the cursor's record.
    EXPECT_EQ(c.get("NAZWISKO")->text().substr(0, 8), "Kowalski");
    EXPECT_EQ(c.get("KWOTA")->number(), 5.0);
    // Text longer than its field is cut to the width, as xBase does.
    ASSERT_TRUE(c.replace("NAZWISKO", std::string(30, 'x')));
    EXPECT_EQ(c.get("NAZWISKO")->text(), std::string(25, 'x'));
}

TEST(NumberFormat, DecimalExactRoundingHalfAwayFromZero)
{
    struct Case {
        double value;
        int width, decimals;
        const char* text; // nullptr: overflow
    };
    // Rounding follows the decimal digits as written, not the binary value. 2.675 is stored as
    // slightly less than 2.675, so printf would give 2.67 where 2.68 is wanted. Width is checked
    // after rounding: 99.995 becomes 100.00, which fits six characters but not five. A value that
    // rounds to zero loses its minus sign, as -0.004 shows.
    const Case cases[] = {
        {2.675, 8, 2, "    2.68"},
        {0.245, 6, 2, "  0.25"},
        {1.005, 5, 2, " 1.01"},
        {-2.675, 6, 2, " -2.68"},
        {-0.004, 5, 2, " 0.00"},
        {0.5, 3, 0, "  1"},
        {-0.5, 3, 0, " -1"},
        {12.0, 5, 2, "12.00"},
        {7, 1, 0, "7"},
        {99.995, 6, 2, "100.00"},
        {99.995, 5, 2, nullptr},
        {-5, 1, 0, nullptr},
        {1e20, 12, 2, nullptr},
        {123456789.12, 12, 2, "123456789.12"},
    };
    for (const Case& k : cases) {
        Result<std::string> r = formatNumber(k.value, k.width, k.decimals);
        if (k.text) {
            ASSERT_TRUE(r) << k.value << ": " << r.status().message();
            EXPECT_EQ(*r, k.text) << k.value;
        } else {
            EXPECT_EQ(r.status().code(), Code::NumericOverflow) << k.value;
        }
    }
}

TEST(DateValues, JulianDaysOfKnownDates)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Date{1970, 1, 1}.julianDay()), 2440588);
    EXPECT_EQ((Date{1899, 12, 30}.julianDay()), 2415019);
    EXPECT_EQ(Date::fromJulianDay(2451545), (Date{2000, 1, 1}));
    // Starts at 15 October 1582, the first Gregorian day, and covers 146400 days, a little more
    // than the 146097 of a full 400-year cycle. Steps of 97 days land on changing days and months,
    // with about 1510 dates tried.
    for (std::int64_t j = 2299161; j < 2299161 + 400 * 366; j += 97)
        EXPECT_EQ(Date::fromJulianDay(j).julianDay(), j);
    // Day 0 stands for the empty date instead of a real day, so callers can tell a blank date by
    // its number.
    EXPECT_TRUE(Date::fromJulianDay(0).isEmpty());
}

// A small table's bytes, as computed by hand from the layout.
TEST(TableBytes, HeaderAndRecordAsTheLayoutSays)
{
    TempDir dir;
    std::string path = dir.file("LP.DBF");
    // No code page is set, so the default applies; the record bytes expected below are in 1250.
    TableSpec desc;
    desc.fields = {{"KOD", 'C', 0, 4, 0, 0}, {"KWOTA", 'N', 0, 8, 2, 0}, {"DATA", 'D', 0, 8, 0, 0}};
    desc.backlink = "ZEP.DBC";
    desc.flags = kFlagStructuralIndex;
    ASSERT_TRUE(Table::create(path, desc));
    {
        Cursor c(openTable(path));
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KOD", "łą"));
        ASSERT_TRUE(c.replace("KWOTA", 2.675));
        ASSERT_TRUE(c.replace("DATA", Date{2017, 3, 14}));
    }
    // The header carries the local date of the last write, so the expected bytes have to be built
    // from the clock.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);

    std::string want(32, '\0');
    want[0] = 0x30;
    // tm_year counts from 1900, so 2024 is 124 and is stored as 24. tm_mon counts from 0, hence
    // the 1 added on the next line.
    want[1] = static_cast<char>(tm.tm_year % 100);
    want[2] = static_cast<char>(tm.tm_mon + 1);
    want[3] = static_cast<char>(tm.tm_mday);
    want[4] = 1;                            // one record
    // Numbers in the table header are little-endian: 392 is stored as 136 followed by 1.
    want[8] = static_cast<char>(392 % 256); // 32 + 3 x 32 + 1 + 263
    want[9] = static_cast<char>(392 / 256);
    want[10] = 21; // 1 + 4 + 8 + 8
    want[28] = 0x01;
    want[29] = static_cast<char>(0xC8);
    // Builds one 32-byte field descriptor: the name from byte 0, the type at 11, the offset in the
    // record at 12, then length and decimals. One byte is enough for the offsets here, which start
    // at 1 after the deletion byte and go on to 5 and 13.
    auto field = [](const char* name, char type, int offset, int len, int dec) {
        std::string f(32, '\0');
        for (int i = 0; name[i]; ++i)
            f[i] = name[i];
        f[11] = type;
        f[12] = static_cast<char>(offset);
        f[16] = static_cast<char>(len);
        f[17] = static_cast<char>(dec);
        return f;
    };
    want +=
        field("KOD", 'C', 1, 4, 0) + field("KWOTA", 'N', 5, 8, 2) + field("DATA", 'D', 13, 8, 0);
    // Ends the list of field descriptors; a reader finds the number of fields by it.
    want += '\x0D';
    // The back-link area is 263 bytes whatever the path's length, with the rest filled with zeros.
    std::string link(263, '\0');
    link.replace(0, 7, "ZEP.DBC");
    want += link;
    // The first blank is the deletion mark of a live record. KOD is padded on the right and KWOTA
    // on the left, with 2.675 rounded to 2.68, making 1 + 4 + 8 + 8 = 21 bytes.
    want += std::string(" \xB3\xB9  ") + "    2.68" + "20170314"; // ł and ą in 1250
    // The end mark follows the last record and is not counted in the header, so the file is 392 +
    // 21 + 1 = 414 bytes long.
    want += '\x1A';
    EXPECT_EQ(readBytes(path), want);
}

TEST(TableBytes, DBase3LayoutForExports)
{
    TempDir dir;
    std::string path = dir.file("LP170331.LUN");
    TableSpec desc;
    desc.layout = Layout::DBase3;
    desc.fields = {{"KONTO", 'C', 0, 6, 0, 0},
                   {"KWOTA", 'N', 0, 10, 2, 0},
                   {"DATA", 'D', 0, 8, 0, 0},
                   {"OK", 'L', 0, 1, 0, 0}};
    ASSERT_TRUE(Table::create(path, desc));
    {
        Cursor c(openTable(path));
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KONTO", "201-1"));
        ASSERT_TRUE(c.replace("KWOTA", 1500.0));
        ASSERT_TRUE(c.replace("DATA", Date{2017, 3, 31}));
        ASSERT_TRUE(c.replace("OK", true));
    }
    std::string bytes = readBytes(path);
    // Header of 32 + 4 x 32 + 1 = 161 bytes, one record of 1 + 6 + 10 + 8 + 1 = 26, and the end
    // mark. A wrong size has to stop the test here, because the substr below would throw on a
    // short file.
    ASSERT_EQ(bytes.size(), 32u + 4 * 32 + 1 + 26 + 1);
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 161); // no container back-link
    // Deletion mark, then "201-1" with one trailing blank, 1500.00 right-aligned in ten
    // characters, the date as eight digits and T for true.
    EXPECT_EQ(bytes.substr(161, 26), " 201-1    1500.0020170331T");

    // Another program reads it the same way, where that program is installed.
    // The system's Python carries the Debian package; another python3 may come first on PATH.
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // A non-zero result means that Python or the module is missing. The byte checks above have
    // already run by then, so skipping loses just the comparison with the other reader.
    if (std::system((python + " -c 'import dbfread' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "python3-dbfread missing";
    std::string script = dir.file("read.py");
    writeBytes(script, "import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1], encoding='cp1250'):\n"
                       "    print(r['KONTO'], r['KWOTA'], r['DATA'], r['OK'])\n");
    std::string out = dir.file("out.txt");
    ASSERT_EQ(std::system((python + " " + script + " " + path + " > " + out).c_str()), 0);
    // The reader strips the padding and turns the fields into its own types, so this also proves
    // that the type letters and decimals in the descriptors are understood.
    EXPECT_EQ(readBytes(out), "201-1 1500.0 2017-03-31 True\n");
}

TEST(TableBytes, FoxProTableWithMemoReadsInAnotherProgram)
{
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (std::system((python + " -c 'import dbfread' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "python3-dbfread missing";
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    {
        Cursor c(openTable(path));
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("NAZWISKO", "Łączka"));
        ASSERT_TRUE(c.replace("KWOTA", 12.5));
        ASSERT_TRUE(c.replace("TIME_REJ", DateTime{{2017, 3, 14}, 3600000}));
        // The long memo is written first and then replaced by a shorter one in the same blocks.
        // The other program must stop at the new length and not run on into the leftover x
        // characters.
        ASSERT_TRUE(c.replace("UWAGI", std::string(100, 'x')));
        ASSERT_TRUE(c.replace("UWAGI", "krótko"));
    }
    std::string script = dir.file("read.py");
    writeBytes(script, "import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1], encoding='cp1250'):\n"
                       "    print(r['NAZWISKO'], r['KWOTA'], r['TIME_REJ'], r['UWAGI'])\n");
    std::string out = dir.file("out.txt");
    ASSERT_EQ(std::system((python + " " + script + " " + path + " > " + out).c_str()), 0);
    EXPECT_EQ(readBytes(out), "Łączka 12.5 2017-03-14 01:00:00 krótko\n");
}

TEST(TableBytes, DBase3MemoGoesToADbtFile)
{
    TempDir dir;
    std::string path = dir.file("EXP.DBF");
    TableSpec desc;
    desc.layout = Layout::DBase3;
    // In this layout a memo field is ten characters wide, because the block number is kept as
    // decimal text; the FoxPro tables above use four binary bytes.
    desc.fields = {{"KOD", 'C', 0, 4, 0, 0}, {"OPIS", 'M', 0, 10, 0, 0}};
    ASSERT_TRUE(Table::create(path, desc));
    {
        Cursor c(openTable(path));
        for (const char* text : {"pierwszy opis", "drugi"}) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("OPIS", std::string(text)));
        }
    }
    std::string bytes = readBytes(path);
    // The first byte differs from the 0x03 of the export without memos, which tells a reader to
    // look for a memo file.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
    // The header takes 32 + 2 x 32 + 1 = 97 bytes, then come the deletion byte and the four of
    // KOD, so OPIS starts at 102. The first memo is in block 1, as block 0 is the memo file's
    // header.
    EXPECT_EQ(bytes.substr(32 + 2 * 32 + 1 + 1 + 4, 10), "         1"); // the block as ten digits
    Cursor c(openTable(path));
    EXPECT_EQ(c.get("OPIS")->text(), "pierwszy opis");
    ASSERT_TRUE(c.skip());
    EXPECT_EQ(c.get("OPIS")->text(), "drugi");
}

// ---------------------------------------------------------------- memo

std::uint32_t be32At(const std::string& b, std::size_t at)
{
    // Goes through unsigned char first, as a plain char may be signed: a byte such as 0xB3 would
    // otherwise widen to 0xFFFFFFB3 and spoil the higher bytes. The memo file stores its numbers
    // high byte first, unlike the table.
    auto u = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

TEST(Memo, LongerValuesGrowAtTheEndShorterOnesReuseTheirBlocks)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    std::shared_ptr<Table> t = openTable(path);
    Cursor c(t);
    // Takes the memo's block number straight from the record bytes, going past the cursor, so the
    // test sees where the text was put and not just that it can be read. UWAGI is field 5, and its
    // four bytes are low byte first, so the loop runs from the last one down.
    auto blockOf = [&](std::uint32_t recno) {
        std::string rec;
        EXPECT_TRUE(t->readRecord(recno, rec));
        const FieldDesc& f = t->fields()[5];
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(rec[f.offset + i]);
        return v;
    };
    ASSERT_TRUE(c.appendBlank());
    ASSERT_TRUE(c.replace("UWAGI", std::string(50, 'a'))); // 8 + 50 bytes: one 64-byte block
    // The memo header is 512 bytes and a block 64, so the first usable block is 512 / 64 = 8.
    EXPECT_EQ(blockOf(1), 8u);                             // the first block after the header
    ASSERT_TRUE(c.appendBlank());
    ASSERT_TRUE(c.replace("UWAGI", "drugi"));
    EXPECT_EQ(blockOf(2), 9u);
    ASSERT_TRUE(c.go(1));
    // 8 bytes of block header + 56 of text fill the 64 bytes exactly, which is the largest value
    // that can stay in place.
    ASSERT_TRUE(c.replace("UWAGI", std::string(56, 'b'))); // still fits one block
    EXPECT_EQ(blockOf(1), 8u);
    // 108 bytes need two blocks, but block 9 belongs to record 2, so the memo cannot grow where it
    // is. It moves to 10 and 11, and block 8 is left unused until a pack.
    ASSERT_TRUE(c.replace("UWAGI", std::string(100, 'c'))); // needs two: new blocks at the end
    EXPECT_EQ(blockOf(1), 10u);
    ASSERT_TRUE(c.replace("UWAGI", "krótki")); // fits the two blocks it has
    EXPECT_EQ(blockOf(1), 10u);
    ASSERT_TRUE(c.flush());
    std::string fpt = readBytes(dir.file("PRAC.FPT"));
    // Blocks 10 and 11 are the last ones taken, so the next free one is 12. The short rewrite of
    // record 1 reused its blocks and must not have moved this number.
    EXPECT_EQ(be32At(fpt, 0), 12u);          // next free block
    EXPECT_EQ(fpt[6] * 256 + fpt[7], 64);    // block size
    EXPECT_EQ(be32At(fpt, 10 * 64), 1u);     // text
    EXPECT_EQ(be32At(fpt, 10 * 64 + 4), 6u); // "krótki": 6 bytes in 1250
    EXPECT_EQ(c.get("UWAGI")->text(), "krótki");
    ASSERT_TRUE(c.go(2));
    EXPECT_EQ(c.get("UWAGI")->text(), "drugi");
}

TEST(Memo, FoundWhateverTheCaseOfItsExtension)
{
    TempDir dir;
    ASSERT_TRUE(Table::create(dir.file("a.dbf"), personSpec()));
    {
        Cursor c(openTable(dir.file("a.dbf")));
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("UWAGI", "tekst"));
    }
    // The memo file is created with an upper-case extension even beside a lower-case table name.
    // On a file system that tells case apart, opening has to search for other spellings to find it
    // now.
    std::filesystem::rename(dir.file("a.FPT"), dir.file("a.fpt"));
    Cursor c(openTable(dir.file("a.dbf")));
    EXPECT_EQ(c.get("UWAGI")->text(), "tekst");
}

// ---------------------------------------------------------------- pack, zap, deleted

// Five records with memos, the second and fourth deleted.
void fillForPack(const std::string& path)
{
    ASSERT_TRUE(Table::create(path, personSpec()));
    // Opened exclusively and closed without a flush, so the callers also depend on closing to
    // write out what was held back. The file ends up at 488 + 5 x 59 + 1 = 784 bytes.
    Cursor c(openTable(path, true));
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KWOTA", double(i)));
        // 206 characters + 8 bytes of block header = 214, so each memo takes four 64-byte blocks.
        // That makes the memo file clearly smaller once two of the five are packed away.
        ASSERT_TRUE(c.replace("UWAGI", "memo " + std::to_string(i) + std::string(200, '.')));
    }
    ASSERT_TRUE(c.go(2));
    ASSERT_TRUE(c.deleteRecord());
    ASSERT_TRUE(c.go(4));
    ASSERT_TRUE(c.deleteRecord());
}

TEST(Pack, RemovesDeletedRecordsAndCompactsTheMemoFile)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    fillForPack(path);
    {
        Cursor c(openTable(path, true));
        // Deleted records are passed over unless asked for.
        std::vector<double> seen;
        // The skip from record 5 finds no further live record and moves to the end of the file,
        // which ends the loop.
        for (Status s = c.goTop(); !c.eof(); s = c.skip())
            seen.push_back(c.get("KWOTA")->number());
        EXPECT_EQ(seen, (std::vector<double>{1, 3, 5}));
        c.setShowDeleted(true);
        ASSERT_TRUE(c.goTop());
        // With deleted records shown, the step from record 1 lands on record 2, which the loop
        // above passed over.
        ASSERT_TRUE(c.skip());
        EXPECT_TRUE(c.deleted());
        c.setShowDeleted(false);
    }
    auto memoBefore = std::filesystem::file_size(dir.file("PRAC.FPT"));
    {
        std::shared_ptr<Table> shared = openTable(path);
        // Packing moves records and replaces the files, so a table that others may have open
        // refuses it before doing anything.
        EXPECT_EQ(shared->pack().code(), Code::NotExclusive);
    }
    {
        std::shared_ptr<Table> t = openTable(path, true);
        ASSERT_TRUE(t->pack());
        Cursor c(t);
        EXPECT_EQ(*c.recordCount(), 3u);
        std::vector<std::string> memos;
        for (Status s = c.goTop(); !c.eof(); s = c.skip())
            memos.push_back(c.get("UWAGI")->text().substr(0, 6));
        EXPECT_EQ(memos, (std::vector<std::string>{"memo 1", "memo 3", "memo 5"}));
    }
    EXPECT_LT(std::filesystem::file_size(dir.file("PRAC.FPT")), memoBefore);
    // Header 488, three records of 59 and the end mark: 666 bytes. The space of the removed
    // records is really given back, not just left out of the count.
    EXPECT_EQ(std::filesystem::file_size(path), 488u + 3 * 59 + 1);
    {
        std::shared_ptr<Table> t = openTable(path, true);
        ASSERT_TRUE(t->zap());
        EXPECT_EQ(*t->recordCount(), 0u);
    }
    // Zap leaves the memo file with nothing but its 512-byte header.
    EXPECT_EQ(std::filesystem::file_size(dir.file("PRAC.FPT")), 512u);
    Cursor c(openTable(path));
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.bof());
}

TEST(Cursor, MovesAndStopsAtBothEnds)
{
    Result<std::shared_ptr<Table>> t = Table::createTemporary("T", personSpec());
    ASSERT_TRUE(t);
    Cursor c(*t);
    // An empty table is at both ends at once, and its record number is 1, one past a count of 0.
    EXPECT_TRUE(c.eof() && c.bof());
    EXPECT_EQ(c.recno(), 1u);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KWOTA", double(i)));
    }
    ASSERT_TRUE(c.goTop());
    // Skipping too far is no error: the cursor stops one past the last record, here at 4 of 3,
    // where there is no record to replace. From there one step back gives record 3.
    ASSERT_TRUE(c.skip(5));
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recno(), 4u);
    EXPECT_EQ(c.replace("KWOTA", 1.0).code(), Code::EndOfFile);
    ASSERT_TRUE(c.skip(-1));
    EXPECT_EQ(c.recno(), 3u);
    // Backwards the stop is different: the cursor stays on record 1 with bof set, since there is
    // no record 0 to stand on.
    ASSERT_TRUE(c.skip(-5));
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.recno(), 1u);
    // Unlike skip, go does not stop at the nearest end. It fails on a number out of range and
    // leaves the position as it was.
    EXPECT_EQ(c.go(9).code(), Code::RecordOutOfRange);
    EXPECT_EQ(c.recno(), 1u);
    ASSERT_TRUE(c.goBottom());
    EXPECT_EQ(c.get("KWOTA")->number(), 3.0);
}

// ---------------------------------------------------------------- bad files

class BadFiles : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, which GoogleTest builds anew, so every test damages
    // its own sound table of three records with memos.
    void SetUp() override
    {
        path = dir.file("PRAC.DBF");
        ASSERT_TRUE(Table::create(path, personSpec()));
        Cursor c(openTable(path));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("UWAGI", "tekst " + std::to_string(i)));
        }
    }
    // Opening fails with `code`, the message names the file, and the file is unchanged.
    void expectRefused(Code code, const std::string& nameInMessage)
    {
        // Taken after the test has done its damage. Comparing with it at the end shows that a
        // refused open neither repairs nor touches the file, in exclusive mode as well as shared.
        std::string before = readBytes(path);
        for (bool exclusive : {false, true}) {
            Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{exclusive, false});
            ASSERT_FALSE(t);
            EXPECT_EQ(t.status().code(), code) << t.status().message();
            EXPECT_NE(t.status().message().find(nameInMessage), std::string::npos)
                << t.status().message();
        }
        EXPECT_EQ(readBytes(path), before);
    }
    TempDir dir;
    std::string path;
};

TEST_F(BadFiles, TruncatedTable)
{
    std::string b = readBytes(path);
    // Takes off the end mark and 29 bytes of the last record. The header still counts three
    // records, which need 665 bytes, while 636 are left.
    writeBytes(path, b.substr(0, b.size() - 30));
    expectRefused(Code::TableCorrupt, path);
}

TEST_F(BadFiles, RecordLengthDisagreesWithTheFields)
{
    std::string b = readBytes(path);
    // The record length becomes 60, while the fields and the deletion byte add up to 59. Reading
    // on with either number could put every record after the first at the wrong place.
    b[10] = static_cast<char>(b[10] + 1);
    writeBytes(path, b);
    expectRefused(Code::TableCorrupt, path);
}

TEST_F(BadFiles, HeaderLengthTooShortForTheFields)
{
    std::string b = readBytes(path);
    // The six descriptors and their end byte need 32 + 6 x 32 + 1 = 225 bytes, so a header of 100
    // would have the records start inside the field list.
    b[8] = 100;
    b[9] = 0;
    writeBytes(path, b);
    expectRefused(Code::TableCorrupt, path);
}

TEST_F(BadFiles, NotATableAtAll)
{
    // 600 bytes are enough for a whole header, so the refusal comes from the contents and not from
    // the length.
    writeBytes(path, std::string(600, 'x'));
    expectRefused(Code::NotATable, path);
}

TEST_F(BadFiles, MissingMemoFile)
{
    // The error must name the memo file, since that is the one the user has to find, although it
    // is the table that was being opened.
    std::filesystem::remove(dir.file("PRAC.FPT"));
    expectRefused(Code::MemoCorrupt, "PRAC.FPT");
}

TEST_F(BadFiles, MemoPointerPastTheEndOfTheMemoFile)
{
    std::string b = readBytes(path);
    std::size_t at = 32 + 6 * 32 + 1 + 263 + 1 + 25 + 12 + 8 + 8 + 1; // record 1, UWAGI
    b[at] = 0x10;
    // Low byte first: 0x10 + 0x27 x 256 = 10000. The two higher bytes are already zero, as the
    // real block numbers are small.
    b[at + 1] = 0x27; // block 10000
    writeBytes(path, b);
    // A bad pointer does not stop the table from opening. It is found when that memo is read, so
    // the other records and their memos stay within reach.
    Cursor c(openTable(path));
    Result<Value> v = c.get("UWAGI");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.status().code(), Code::MemoCorrupt);
    EXPECT_NE(v.status().message().find("PRAC.FPT"), std::string::npos) << v.status().message();
    ASSERT_TRUE(c.skip());
    EXPECT_EQ(c.get("UWAGI")->text(), "tekst 1");
}

TEST_F(BadFiles, MissingTable)
{
    // Calls Table::open directly, because openTable would record the expected failure as a test
    // failure.
    Result<std::shared_ptr<Table>> t = Table::open(dir.file("NIEMA.DBF"));
    EXPECT_EQ(t.status().code(), Code::FileNotFound);
}

// ---------------------------------------------------------------- a failing disk

TEST(FailingDisk, FullDiskDuringAppendIsReportedAndTheCountStays)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
    {
        Result<std::shared_ptr<Table>> t = Table::open(path, {}, fs);
        ASSERT_TRUE(t);
        Cursor c(*t);
        ASSERT_TRUE(c.appendBlank());
        // The budget is in bytes, and a record needs 59. Setting it back to -1 lifts the limit, so
        // that closing the table can write again.
        fs->faults().writeBudget = 10; // the next record is cut short
        Status s = c.appendBlank();
        EXPECT_EQ(s.code(), Code::WriteFailed) << s.message();
        fs->faults().writeBudget = -1;
        EXPECT_EQ(*c.recordCount(), 1u);
    }
    // Reopened without the faulty layer: the count in the file must agree with the one the open
    // table gave, and the piece of a record that did reach the disk must not be counted.
    Cursor c(openTable(path));
    EXPECT_EQ(*c.recordCount(), 1u);
}

TEST(FailingDisk, DeferredWritesOfAnExclusiveTableFailAtFlush)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{true, false}, fs);
    ASSERT_TRUE(t);
    Cursor c(*t);
    ASSERT_TRUE(c.appendBlank());
    ASSERT_TRUE(c.replace("NAZWISKO", "Nowak"));
    // The append and the replace above succeeded because an exclusive table holds its writes back.
    // The full disk therefore shows up at the flush, and a caller who ignores that status would
    // miss the loss.
    fs->faults().writeBudget = 0;
    EXPECT_EQ(c.flush().code(), Code::WriteFailed);
    fs->faults().writeBudget = -1;
    // A failed flush does not leave the table stuck: once the disk takes writes again, the same
    // call succeeds.
    EXPECT_TRUE(c.flush());
}

TEST(FailingDisk, NothingIsWrittenWhenOpeningFails)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    std::filesystem::remove(dir.file("PRAC.FPT"));
    auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{true, false}, fs);
    EXPECT_FALSE(t);
    // The missing memo must be noticed before anything is written, even in exclusive mode, so a
    // failed open cannot leave the table half changed.
    EXPECT_EQ(fs->faults().writes, 0);
}

// ---------------------------------------------------------------- pack and zap on a failing disk


// The KWOTA and the start of UWAGI of every record, deleted ones included.
std::vector<std::string> contents(Cursor& c)
{
    // Stays switched on after the call, and the cursor is left at the end of the file. Callers who
    // go on with the same cursor have to allow for both.
    c.setShowDeleted(true);
    std::vector<std::string> out;
    for (Status s = c.goTop(); !c.eof(); s = c.skip()) {
        EXPECT_TRUE(s) << s.message();
        Result<Value> memo = c.get("UWAGI");
        Result<Value> n = c.get("KWOTA");
        std::string number =
            n && n->kind() == Value::Kind::Number ? std::to_string(int(n->number())) : "";
        // One string per record, with a star for a deleted one: record 2 gives "2*memo 2". A memo
        // that cannot be read gives a question mark, so a broken pointer shows up as a difference
        // in the list.
        out.push_back(number + (c.deleted() ? "*" : "") + (memo ? memo->text().substr(0, 6) : "?"));
    }
    return out;
}

const std::vector<std::string> kUnpacked = {"1memo 1", "2*memo 2", "3memo 3", "4*memo 4",
                                            "5memo 5"};
const std::vector<std::string> kPacked = {"1memo 1", "3memo 3", "5memo 5"};

TEST(FailingDisk, PackThatFailsLeavesTheTableAndMemoAsTheyWere)
{
    struct Case {
        const char* what;
        std::int64_t writeBudget;
        bool failFlush;
        int renameBudget;
    };
    // The packed table takes 666 bytes, so a budget of 600 runs out among its records and 1200 in
    // the memo copy after it. The rename budget is the number of renames that still succeed: with
    // 0 the first one fails and with 1 the second, and both must still be undone.
    const Case cases[] = {
        {"disk full at the start", 0, false, -1},
        {"disk full halfway through the records", 600, false, -1},
        {"disk full in the memo", 1200, false, -1},
        {"the packed files do not reach the disk", -1, true, -1},
        {"the table cannot take its new name", -1, false, 0},
        {"the memo file cannot take its new name", -1, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        std::string path = dir.file("PRAC.DBF");
        fillForPack(path);
        const std::string table = readBytes(path);
        const std::string memo = readBytes(dir.file("PRAC.FPT"));
        auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
        {
            Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{true, false}, fs);
            ASSERT_TRUE(t) << t.status().message();
            fs->faults().writeBudget = k.writeBudget;
            fs->faults().failFlush = k.failFlush;
            fs->faults().renameBudget = k.renameBudget;
            Status s = (*t)->pack();
            EXPECT_EQ(s.code(), Code::WriteFailed) << s.message();
            EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
            // Clears the faults before the checks, which go through the same table and file
            // system.
            fs->faults() = Faults{};
            EXPECT_EQ(readBytes(path), table);
            EXPECT_EQ(readBytes(dir.file("PRAC.FPT")), memo);
            // The table stays open and whole.
            Cursor c(*t);
            // Reads through the table that was open during the failed pack, so its handles and
            // count must still belong to the old files.
            EXPECT_EQ(contents(c), kUnpacked);
        }
        EXPECT_EQ(readBytes(path), table);
        EXPECT_EQ(readBytes(dir.file("PRAC.FPT")), memo);
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            files.push_back(e.path().filename().string());
        // A directory is listed in no fixed order. The names are compared to show that the failed
        // pack left none of its temporary files behind.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"PRAC.DBF", "PRAC.FPT"}));
        // Once the disk is sound, the pack succeeds.
        std::shared_ptr<Table> t = openTable(path, true);
        ASSERT_TRUE(t->pack());
        Cursor c(t);
        EXPECT_EQ(contents(c), kPacked);
    }
}

TEST(FailingDisk, PackInterruptedAfterItsFilesAreCompleteIsFinishedByTheNextOpen)
{
    // A finished pack in a directory of its own supplies the bytes from which the interrupted
    // states are put together below.
    TempDir packed;
    fillForPack(packed.file("PRAC.DBF"));
    ASSERT_TRUE(openTable(packed.file("PRAC.DBF"), true)->pack());

    struct Case {
        const char* what;
        bool memoRenamed;
    };
    for (const Case& k : {Case{"before the memo file took its name", false},
                          Case{"before the table took its name", true}}) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        std::string path = dir.file("PRAC.DBF");
        fillForPack(path);
        // The .packed name marks a pack whose new files are complete, so the next open finishes
        // the job instead of dropping it.
        writeBytes(path + ".packed", readBytes(packed.file("PRAC.DBF")));
        // In the second case the packed memo already has its final name while the table beside it
        // is still the old one. The old block numbers no longer fit that memo, so going on with
        // the old table is not possible.
        writeBytes(dir.file(k.memoRenamed ? "PRAC.FPT" : "PRAC.FPT.pack"),
                   readBytes(packed.file("PRAC.FPT")));
        // The shared open comes first and has to finish the renaming itself; the exclusive one
        // then finds an ordinary table.
        for (bool exclusive : {false, true}) {
            Cursor c(openTable(path, exclusive));
            EXPECT_EQ(contents(c), kPacked);
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".packed"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("PRAC.FPT.pack")));
    }
}

TEST(FailingDisk, PackWhoseTableCannotTakeItsNameWorksOnAndIsNamedAtTheNextOpen)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    fillForPack(path);
    auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
    {
        Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{true, false}, fs);
        ASSERT_TRUE(t);
        // Two renames succeed and the third fails: the new table is marked complete and the memo
        // has its name, but the table does not. It is too late to go back, so pack reports the
        // failure and the open table carries on with the packed data.
        fs->faults().renameBudget = 2;
        Status s = (*t)->pack();
        EXPECT_EQ(s.code(), Code::WriteFailed) << s.message();
        fs->faults() = Faults{};
        Cursor c(*t);
        EXPECT_EQ(contents(c), kPacked);
        // The new record goes into the packed table under its interim name. The open below must
        // give that file its final name with record 6 in it, not bring back an earlier copy.
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KWOTA", 6.0));
        ASSERT_TRUE(c.replace("UWAGI", "memo 6"));
    }
    Cursor c(openTable(path));
    EXPECT_EQ(contents(c), (std::vector<std::string>{"1memo 1", "3memo 3", "5memo 5", "6memo 6"}));
}

TEST(FailingDisk, LeftoversOfAPackInterruptedEarlierAreNotTaken)
{
    TempDir dir;
    std::string path = dir.file("PRAC.DBF");
    fillForPack(path);
    // Without a .packed file the pack was never completed, so whatever lies under these names is
    // ignored by an open. The junk contents would show at once if it were used, and the next pack
    // must write over them.
    writeBytes(path + ".pack", std::string(100, 'x'));
    writeBytes(dir.file("PRAC.FPT.pack"), std::string(100, 'y'));
    {
        Cursor c(openTable(path, true));
        EXPECT_EQ(contents(c), kUnpacked);
    }
    ASSERT_TRUE(openTable(path, true)->pack());
    Cursor c(openTable(path));
    EXPECT_EQ(contents(c), kPacked);
    EXPECT_FALSE(std::filesystem::exists(path + ".pack"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("PRAC.FPT.pack")));
}

TEST(FailingDisk, ZapThatFailsIsReportedAndTheHeaderAgreesWithTheFile)
{
    struct Case {
        const char* what;
        std::int64_t writeBudget;
        bool failTruncate;
        std::uint32_t countAfter;
    };
    // The header is written before the file is cut. If the header fails, the five records and
    // their memos are untouched; if the cut fails, the header already says 0 and the old bytes
    // behind it are not counted. In the other order the header could count records that are gone.
    const Case cases[] = {
        {"the header cannot be written", 0, false, 5},
        {"the file cannot be cut back", -1, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        std::string path = dir.file("PRAC.DBF");
        fillForPack(path);
        auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
        {
            Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{true, false}, fs);
            ASSERT_TRUE(t);
            fs->faults().writeBudget = k.writeBudget;
            fs->faults().failTruncate = k.failTruncate;
            EXPECT_EQ((*t)->zap().code(), Code::WriteFailed);
            fs->faults() = Faults{};
            EXPECT_EQ(*(*t)->recordCount(), k.countAfter);
        }
        Cursor c(openTable(path));
        EXPECT_EQ(*c.recordCount(), k.countAfter);
        if (k.countAfter) {
            EXPECT_EQ(contents(c), kUnpacked);
        }
        // Whichever step failed, the table must still take a new record with a memo.
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("UWAGI", "po"));
        EXPECT_EQ(c.get("UWAGI")->text(), "po");
    }
}

// ---------------------------------------------------------------- a count the file disagrees with

TEST(TrustFileSize, TheCountComesFromTheFileAndNothingIsWritten)
{
    struct Case {
        const char* what;
        int cut;             // bytes taken off the end of the file (negative: added)
        std::uint32_t count; // records the file holds
    };
    const std::uint32_t len = 59;
    // The whole file is 784 bytes and the count is the full records after the header. Without 60
    // bytes, (724 - 488) / 59 = 4; without 29, 267 / 59 is again 4 and the half record is left
    // out; without the end mark, 295 / 59 = 5; with 59 added, 355 / 59 = 6.
    const Case cases[] = {
        {"the last record and the end mark are missing", int(len) + 1, 4},
        {"half of the last record is missing", int(len / 2), 4},
        {"only the end mark is missing", 1, 5},
        {"a record more than the header counts", -int(len), 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        std::string path = dir.file("PRAC.DBF");
        fillForPack(path);
        std::string bytes = readBytes(path);
        if (k.cut > 0)
            bytes.resize(bytes.size() - std::size_t(k.cut));
        else
            bytes += std::string(std::size_t(-k.cut), ' ');
        writeBytes(path, bytes);
        for (bool exclusive : {false, true}) {
            // (A plain writable open would drop a record past the count: only the short
            // files are opened so.)
            if (k.count < 5) {
                Result<std::shared_ptr<Table>> plain = Table::open(path, OpenOptions{exclusive, false});
                EXPECT_EQ(plain.status().code(), Code::TableCorrupt);
            }
            Result<std::shared_ptr<Table>> t =
                Table::open(path, OpenOptions{exclusive, false, true});
            ASSERT_TRUE(t) << t.status().message();
            Cursor c(*t);
            EXPECT_EQ(*c.recordCount(), k.count);
            std::vector<std::string> seen = contents(c);
            ASSERT_EQ(seen.size(), k.count);
            // At most five records are compared. The sixth is made of the old end mark and added
            // blanks, so its contents mean nothing and just its being counted is checked.
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(k.count, 5); ++i)
                EXPECT_EQ(seen[i], kUnpacked[i]);
        }
        // Reading by the file's length must not correct the header, even when the table was opened
        // exclusively and writable.
        EXPECT_EQ(readBytes(path), bytes);
    }
}

// ---------------------------------------------------------------- an index that fails

// What the index below is told and what it answers; the test keeps it, the table the index.
struct IndexScript {
    Status onAppend;
    Status onChange;
    int appends = 0;
    int changes = 0;
    std::string lastBefore; // the record bytes of the last change
    std::string lastAfter;
};

// An index of no tags that fails when told to.
class ScriptedIndex final : public IndexSet
{
public:
    explicit ScriptedIndex(IndexScript& script) : m_script(script) {}
    int tagCount() const override { return 0; }
    std::string tagName(int) const override { return {}; }
    int tagNumber(std::string_view) const override { return 0; }
    bool descending(int) const override { return false; }
    Result<std::string> keyOf(int, const RecordView&) const override { return std::string(); }
    // With a tag count of 0 there is no order to walk through, so moving the cursor goes by record
    // number.
    std::unique_ptr<TagWalker> walker(int) override { return nullptr; }
    Status onAppend(const RecordView&) override
    {
        ++m_script.appends;
        return m_script.onAppend;
    }
    Status onChange(const RecordView& before, const RecordView& after) override
    {
        ++m_script.changes;
        // A RecordView points at bytes it does not own, so they are copied here for the test to
        // look at after the call.
        m_script.lastBefore.assign(before.data, before.length);
        m_script.lastAfter.assign(after.data, after.length);
        return m_script.onChange;
    }
    Status rebuild(std::uint32_t,
                   const std::function<Result<RecordView>(std::uint32_t)>&) override
    {
        return {};
    }
    Status flush() override { return {}; }

private:
    // The table owns the index and the index refers to the script. The script must therefore
    // outlive the table, which is why the tests declare it first.
    IndexScript& m_script;
};

TableSpec accountTable()
{
    TableSpec def;
    // After the deletion byte, KOD takes bytes 1 to 6 and NAZWISKO starts at 7, which is where the
    // index tests look for the name in the raw record.
    def.fields = {{"KOD", 'N', 0, 6, 0, 0}, {"NAZWISKO", 'C', 0, 20, 0, 0}};
    return def;
}

std::string text(Cursor& c, const char* field)
{
    Result<Value> v = c.get(field);
    EXPECT_TRUE(v) << v.status().message();
    if (!v)
        return {};
    std::string t = v->text();
    // For a field of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the result is empty text.
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

// The table treats these two differently: a failed write puts the index out of date, while
// asterisks in a key are reported but leave it current.
const Status kIndexWriteFailed(Code::WriteFailed, "the index file could not be written");
const Status kAsterisks(Code::NumericOverflow, "a key of KOD holds asterisks");

TEST(IndexFailure, AReplaceTheIndexCouldNotFollowIsInTheCursorAsOnDisk)
{
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        TempDir dir;
        const std::string path = dir.file("KONTA.DBF");
        ASSERT_TRUE(Table::create(path, accountTable()));
        IndexScript script;
        {
            std::shared_ptr<Table> t = openTable(path, exclusive);
            Cursor c(t);
            ASSERT_TRUE(c.appendBlank());
            // Attached after the append, so the index hears of the replace and nothing before it.
            t->setIndex(std::make_unique<ScriptedIndex>(script));
            script.onChange = kIndexWriteFailed;
            // The record is written before the index is told. The call fails, yet the new name is
            // both in the cursor and in the file, and indexStatus remembers that the index missed
            // a change.
            EXPECT_EQ(c.replace("NAZWISKO", "Nowak").code(), Code::WriteFailed);
            EXPECT_EQ(text(c, "NAZWISKO"), "Nowak");
            EXPECT_EQ(t->indexStatus().code(), Code::WriteFailed);
            // The next change starts from the record as written.
            script.onChange = Status();
            ASSERT_TRUE(c.replace("KOD", 7.0));
            // If the cursor had kept the old record, the index would now be told of a change from
            // a blank name, and the key for Nowak could never be found and removed.
            EXPECT_EQ(script.lastBefore.substr(7, 5), "Nowak");
            EXPECT_EQ(script.lastAfter.substr(7, 5), "Nowak");
            EXPECT_EQ(c.get("KOD")->number(), 7.0);
            // A value the field refuses writes nothing and tells the index nothing.
            const int changes = script.changes;
            // Eight digits do not fit the six of KOD. The value is checked before anything is
            // written, so the number of changes the index has seen must stay the same.
            EXPECT_EQ(c.replace("KOD", 12345678.0).code(), Code::NumericOverflow);
            EXPECT_EQ(script.changes, changes);
            EXPECT_EQ(c.get("KOD")->number(), 7.0);
            ASSERT_TRUE(c.flush());
        }
        Cursor c(openTable(path));
        EXPECT_EQ(text(c, "NAZWISKO"), "Nowak");
        EXPECT_EQ(c.get("KOD")->number(), 7.0);
    }
}

TEST(IndexFailure, AnAppendTheIndexCouldNotFollowLeavesTheCursorOnTheNewRecord)
{
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        TempDir dir;
        const std::string path = dir.file("KONTA.DBF");
        ASSERT_TRUE(Table::create(path, accountTable()));
        IndexScript script;
        {
            std::shared_ptr<Table> t = openTable(path, exclusive);
            t->setIndex(std::make_unique<ScriptedIndex>(script));
            Cursor c(t);
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("NAZWISKO", "pierwszy"));
            script.onAppend = kIndexWriteFailed;
            EXPECT_EQ(c.appendBlank().code(), Code::WriteFailed);
            // Both appends reached the index, the failed one included, since the record is in the
            // table before the index hears of it.
            EXPECT_EQ(script.appends, 2);
            EXPECT_EQ(c.recno(), 2u);
            EXPECT_FALSE(c.eof());
            EXPECT_FALSE(c.bof());
            EXPECT_EQ(text(c, "NAZWISKO"), "");
            EXPECT_EQ(t->indexStatus().code(), Code::WriteFailed);
            // What follows goes to the new record, not to the one before it.
            ASSERT_TRUE(c.replace("NAZWISKO", "drugi"));
            ASSERT_TRUE(c.flush());
        }
        Cursor c(openTable(path));
        EXPECT_EQ(*c.recordCount(), 2u);
        EXPECT_EQ(text(c, "NAZWISKO"), "pierwszy");
        ASSERT_TRUE(c.go(2));
        EXPECT_EQ(text(c, "NAZWISKO"), "drugi");
    }
}

TEST(IndexFailure, AnAppendRefusedBeforeWritingLeavesTheCursorWhereItWas)
{
    TempDir dir;
    const std::string path = dir.file("KONTA.DBF");
    ASSERT_TRUE(Table::create(path, accountTable()));
    IndexScript script;
    std::shared_ptr<Table> writer = openTable(path);
    Cursor w(writer);
    ASSERT_TRUE(w.appendBlank());
    // Opened shared and read-only beside the writer, so the refusal comes before any byte is
    // written. The index must not hear of a record that does not exist.
    Result<std::shared_ptr<Table>> t = Table::open(path, OpenOptions{false, true});
    ASSERT_TRUE(t);
    (*t)->setIndex(std::make_unique<ScriptedIndex>(script));
    Cursor c(*t);
    EXPECT_EQ(c.appendBlank().code(), Code::ReadOnly);
    EXPECT_EQ(c.recno(), 1u);
    EXPECT_EQ(script.appends, 0);
}

TEST(IndexFailure, ADeletionTheIndexCouldNotFollowIsInTheCursor)
{
    TempDir dir;
    const std::string path = dir.file("KONTA.DBF");
    ASSERT_TRUE(Table::create(path, accountTable()));
    IndexScript script;
    {
        std::shared_ptr<Table> t = openTable(path, true);
        Cursor c(t);
        ASSERT_TRUE(c.appendBlank());
        t->setIndex(std::make_unique<ScriptedIndex>(script));
        script.onChange = kIndexWriteFailed;
        // A deletion changes just the mark in the record, but the index is told of it as of any
        // other change, so it can fail the same way.
        EXPECT_EQ(c.deleteRecord().code(), Code::WriteFailed);
        EXPECT_TRUE(c.deleted());
        script.onChange = Status();
        ASSERT_TRUE(c.recall());
        EXPECT_FALSE(c.deleted());
        script.onChange = kIndexWriteFailed;
        EXPECT_EQ(c.deleteRecord().code(), Code::WriteFailed);
        EXPECT_TRUE(c.deleted());
        ASSERT_TRUE(c.flush());
    }
    Cursor c(openTable(path));
    // The only record is deleted, so without this goTop would pass over it and find nothing.
    c.setShowDeleted(true);
    ASSERT_TRUE(c.goTop());
    EXPECT_TRUE(c.deleted());
}

TEST(IndexFailure, AsterisksInAKeyAreReportedButLeaveTheIndexCurrent)
{
    TempDir dir;
    const std::string path = dir.file("KONTA.DBF");
    ASSERT_TRUE(Table::create(path, accountTable()));
    IndexScript script;
    std::shared_ptr<Table> t = openTable(path, true);
    t->setIndex(std::make_unique<ScriptedIndex>(script));
    Cursor c(t);
    script.onAppend = kAsterisks;
    EXPECT_EQ(c.appendBlank().code(), Code::NumericOverflow);
    EXPECT_EQ(c.recno(), 1u);
    script.onChange = kAsterisks;
    // Six digits just fill KOD, so the field accepts the value. The overflow reported here comes
    // from the index's key, and the record is written all the same.
    EXPECT_EQ(c.replace("KOD", 999999.0).code(), Code::NumericOverflow);
    EXPECT_EQ(c.get("KOD")->number(), 999999.0);
    EXPECT_EQ(c.deleteRecord().code(), Code::NumericOverflow);
    EXPECT_TRUE(c.deleted());
    EXPECT_TRUE(t->indexStatus()) << t->indexStatus().message();
    // Any other failure of the index puts it out of date, and asterisks later do not undo it.
    script.onChange = kIndexWriteFailed;
    EXPECT_EQ(c.recall().code(), Code::WriteFailed);
    EXPECT_EQ(t->indexStatus().code(), Code::WriteFailed);
    script.onChange = kAsterisks;
    EXPECT_EQ(c.replace("KOD", 1.0).code(), Code::NumericOverflow);
    EXPECT_EQ(t->indexStatus().code(), Code::WriteFailed);
}

// ---------------------------------------------------------------- header flags, back-link

TEST(HeaderChanges, FlagsAndContainerPathAreWrittenAtOnceAndNothingElse)
{
    TempDir dir;
    const std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    {
        Cursor c(openTable(path));
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("NAZWISKO", "Kowalski"));
        ASSERT_TRUE(c.replace("UWAGI", "notatka"));
    }
    const std::string before = readBytes(path);
    std::shared_ptr<Table> t = openTable(path, true);
    // The back-link is the last 263 bytes of the header: 488 - 263 = 225 here, right after the
    // field list.
    const std::uint32_t linkAt = t->headerLength() - 263;
    ASSERT_EQ(std::uint8_t(before[28]), kFlagMemo);

    ASSERT_TRUE(t->setHeaderFlags(kFlagStructuralIndex));
    // The memo flag is added by the table itself, as the fields include a memo, although the
    // caller passed just the index flag.
    EXPECT_EQ(t->tableFlags(), kFlagStructuralIndex | kFlagMemo);
    // Read while the table is still open and unflushed: header changes are not held back as an
    // exclusive table's record writes are.
    std::string now = readBytes(path);
    EXPECT_EQ(std::uint8_t(now[28]), kFlagStructuralIndex | kFlagMemo);

    ASSERT_TRUE(t->setBacklink("../wspolne/kadry.dbc"));
    EXPECT_EQ(t->backlink(), "../wspolne/kadry.dbc");
    ASSERT_TRUE(t->setBacklink("kadry.dbc")); // a shorter one leaves nothing of the longer
    now = readBytes(path);
    EXPECT_EQ(now.substr(linkAt, 263), "kadry.dbc" + std::string(254, '\0'));
    // The expected file is the old one with the flag byte and nine link bytes replaced. Comparing
    // it whole shows that records, count and field list were left alone.
    std::string expected = before;
    expected[28] = static_cast<char>(kFlagStructuralIndex | kFlagMemo);
    expected.replace(linkAt, 9, "kadry.dbc");
    EXPECT_EQ(now, expected);

    // One byte more than the area holds. The path is refused rather than cut, and the earlier one
    // stays.
    EXPECT_EQ(t->setBacklink(std::string(264, 'x')).code(), Code::InvalidArgument);
    EXPECT_EQ(t->backlink(), "kadry.dbc");
    // Gives up the exclusive hold before the file is opened again.
    t.reset();

    t = openTable(path, true);
    EXPECT_EQ(t->tableFlags(), kFlagStructuralIndex | kFlagMemo);
    EXPECT_EQ(t->backlink(), "kadry.dbc");
    // Only the two flags are taken; the memo flag follows the fields.
    ASSERT_TRUE(t->setHeaderFlags(kFlagContainer));
    // The new flags replace the old ones instead of adding to them, so the index flag is gone
    // while the memo flag stays.
    EXPECT_EQ(t->tableFlags(), kFlagContainer | kFlagMemo);
    ASSERT_TRUE(t->setHeaderFlags(0));
    ASSERT_TRUE(t->setBacklink(""));
    t.reset();
    // With the flags and the path taken back, the file is byte for byte what it was at the start,
    // so neither change leaves a trace.
    EXPECT_EQ(readBytes(path), before);
}

TEST(HeaderChanges, NeedAnExclusiveWritableFoxProTable)
{
    TempDir dir;
    const std::string path = dir.file("PRAC.DBF");
    ASSERT_TRUE(Table::create(path, personSpec()));
    const std::string before = readBytes(path);
    {
        std::shared_ptr<Table> t = openTable(path);
        // Refused before the table's own copy is changed, so the flags and path it reports still
        // match the file.
        EXPECT_EQ(t->setHeaderFlags(kFlagStructuralIndex).code(), Code::NotExclusive);
        EXPECT_EQ(t->setBacklink("kadry.dbc").code(), Code::NotExclusive);
        EXPECT_EQ(t->tableFlags(), kFlagMemo);
        EXPECT_EQ(t->backlink(), "");
    }
    EXPECT_EQ(readBytes(path), before);
    {
        std::shared_ptr<FileSystem> memory = memoryFileSystem();
        ASSERT_TRUE(Table::create("PRAC.DBF", personSpec(), memory));
        // Exclusive but read-only, so what is refused here is the writing and not the sharing. The
        // table exists in memory alone, and the same file system object has to be passed to create
        // and open.
        Result<std::shared_ptr<Table>> t = Table::open("PRAC.DBF", OpenOptions{true, true}, memory);
        ASSERT_TRUE(t) << t.status().message();
        EXPECT_EQ((*t)->setHeaderFlags(kFlagStructuralIndex).code(), Code::ReadOnly);
        EXPECT_EQ((*t)->setBacklink("kadry.dbc").code(), Code::ReadOnly);
        EXPECT_EQ((*t)->tableFlags(), kFlagMemo);
    }

    const std::string old = dir.file("EKSPORT.DBF");
    TableSpec def = accountTable();
    def.layout = Layout::DBase3;
    ASSERT_TRUE(Table::create(old, def));
    const std::string oldBytes = readBytes(old);
    {
        std::shared_ptr<Table> t = openTable(old, true);
        // The table is exclusive and writable, so the layout alone is the reason: a dBase III
        // header has no back-link area after its fields, as the 161-byte header of the export
        // above shows.
        EXPECT_EQ(t->setHeaderFlags(kFlagStructuralIndex).code(), Code::Unsupported);
        EXPECT_EQ(t->setBacklink("kadry.dbc").code(), Code::Unsupported);
    }
    EXPECT_EQ(readBytes(old), oldBytes);
}

} // namespace
} // namespace zep::store
