/*
 * Checks the byte layout of memory-variable files and the rules for moving them to and from
 * PublicVars. Encoded bytes are compared with hand-made ones, then saveMem and restoreMem work on
 * real files in a temporary folder, which readAll and writeAll open to the tests directly. A
 * restore has to accept the whole file before it changes a variable, so damage near the end must
 * leave even the first variable alone. A save that fails must leave the previous file as it was.
 */
#include "shared/lib/memfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because the ASSERT macros leave the function they stand in with a plain return. A
// failure here is recorded, but the calling test still goes on. The QFile destructor closes the
// file, so the caller can read it at once.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Blanks in the text only group the fields of a header and are dropped before decoding.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(MemFile, BytesOfASmallFile)
{
    // Worked out by hand from the layout: 32-byte headers, type letters with the high bit,
    // text length with its NUL, numbers and dates as little-endian doubles, 0x1A at the end.
    std::vector<MemEntry> entries;
    // The trailing blank belongs to the value: three characters plus the NUL make the length 0400.
    entries.push_back({"SLP_X", QStringLiteral("Ab "), 3, 0});
    // For a number the two length bytes hold width and decimals instead: 10 and 1 become 0a 01.
    // The value 1.5 is the double 3FF8000000000000, written lowest byte first.
    entries.push_back({"SLP_N", 1.5, 10, 1});
    // A date is stored as its Julian day number: 1 January 2000 is day 2451545, the double
    // 4142B42C80000000. The null date further down is stored as 0.0.
    entries.push_back({"SLP_D", QDate(2000, 1, 1), 0, 0});
    entries.push_back({"SLP_L", true, 0, 0});
    entries.push_back({"SLP_E", QDate(), 0, 0});
    // Each header is 11 bytes of name filled up with NULs, the type byte, 4 zero bytes, 2 length
    // bytes and 14 zero bytes. The type byte is the letter plus 0x80, so C (43) becomes c3.
    const QByteArray expected =
        hex("534c505f58 000000000000 c3 00000000 0400 0000000000000000000000000000") +
        hex("416220 00") +
        hex("534c505f4e 000000000000 ce 00000000 0a01 0000000000000000000000000000") +
        hex("000000000000f83f") +
        hex("534c505f44 000000000000 c4 00000000 0800 0000000000000000000000000000") +
        hex("000000802cb44241") +
        hex("534c505f4c 000000000000 cc 00000000 0100 0000000000000000000000000000") +
        hex("01") +
        hex("534c505f45 000000000000 c4 00000000 0800 0000000000000000000000000000") +
        hex("0000000000000000") + hex("1a");
    EXPECT_EQ(encodeMem(entries).toHex(' '), expected.toHex(' '));
}

TEST(MemFile, LongNameForm)
{
    // At 13 characters the name does not fit the 11-byte field, which has to hold a NUL as well.
    // The field stays zero, the type letter turns to lower case (63 + 80 = e3), and the name
    // follows the header behind its own two-byte length, 0d00.
    std::vector<MemEntry> entries{{"DAY_HAS_LOGIN", QStringLiteral("x"), 1, 0}};
    const QByteArray bytes = encodeMem(entries);
    const QByteArray expected =
        hex("0000000000000000000000 e3 00000000 0200 0000000000000000000000000000") +
        hex("0d00") + QByteArray("DAY_HAS_LOGIN") + hex("7800") + hex("1a");
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    const auto back = decodeMem(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0].name, "DAY_HAS_LOGIN");
    EXPECT_EQ(std::get<QString>((*back)[0].value), "x");

    // Type letters without the high bit are read too.
    QByteArray plain = bytes;
    plain[11] = 'c';
    EXPECT_TRUE(decodeMem(plain));
}

// The second registry starts with values that differ from the saved ones, so a restore that
// skipped a variable would show up in the comparison.
TEST(MemFile, RoundTripOfEveryTypeWithPolishTextAndTrailingBlanks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SLP.MEM");
    PublicVars a;
    a.declare("slp_nazwa", QStringLiteral("Zażółć gęślą jaźń  "));
    a.declare("slp_kwota", -1234.5678);
    a.declare("slp_dat", QDate(2017, 3, 14));
    a.declare("slp_pusta", QDate());
    a.declare("slp_tak", true);
    a.declare("slp_nie", false);
    // This name has 15 characters and so goes through the long form, here with a value of nothing
    // but blanks that must not be trimmed away.
    a.declare("slp_dlugi_napis", QStringLiteral("   "));
    a.declare("std_inna", QStringLiteral("nie do zapisu"));
    ASSERT_TRUE(saveMem(path, "slp_*", a));

    PublicVars b;
    b.declare("slp_nazwa", QString());
    b.declare("slp_kwota", 0.0);
    b.declare("slp_dat", QDate());
    b.declare("slp_pusta", QDate(2001, 1, 1));
    b.declare("slp_tak", false);
    b.declare("slp_nie", true);
    b.declare("slp_dlugi_napis", QString());
    b.declare("std_inna", QStringLiteral("start"));
    const MemRestoreResult r = restoreMem(path, "slp_*", b);
    ASSERT_EQ(r.outcome, MemOutcome::Restored) << r.message.toStdString();
    // Eight variables were declared, but std_inna does not match the pattern and is neither saved
    // nor restored.
    EXPECT_EQ(r.restored.size(), 7);
    for (const QString& name : a.names("slp_*"))
        EXPECT_EQ(b.value(name), a.value(name)) << name.toStdString();
    EXPECT_EQ(b.text("std_inna"), "start");
    // The Polish letters are code page 1250 bytes in the file.
    EXPECT_TRUE(readAll(path).contains(QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1  ")));
}

// Entries that do not qualify are passed over one by one, and the outcome is still Restored. The
// restored list holds the names in lower case although the file has them in capitals.
TEST(MemFile, RestoreTakesOnlyDeclaredNamesOfThePatternAndTheirType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SLP.MEM");
    std::vector<MemEntry> entries{
        {"SLP_D1", 21.0, 10, 0},
        {"HAS_STATUS", QStringLiteral("A"), 1, 0},    // not of the pattern
        {"SLP_NOWA", QStringLiteral("x"), 1, 0},      // not declared
        {"SLP_D2", QStringLiteral("20"), 2, 0},       // declared as a number
    };
    writeAll(path, encodeMem(entries));
    PublicVars v;
    v.declare("slp_d1", 0.0);
    v.declare("slp_d2", 7.0);
    v.declare("has_status", QString());
    const MemRestoreResult r = restoreMem(path, "slp_*", v);
    EXPECT_EQ(r.outcome, MemOutcome::Restored);
    EXPECT_EQ(r.restored, QStringList{"slp_d1"});
    EXPECT_EQ(v.number("slp_d1"), 21.0);
    EXPECT_EQ(v.number("slp_d2"), 7.0);
    EXPECT_EQ(v.text("has_status"), "");
    EXPECT_FALSE(v.declared("slp_nowa"));
}

// The first entry takes 37 bytes, a 32-byte header and "nowa" with its NUL. The second takes 40,
// and the end mark makes 78. The positions below are counted from these sizes and must move with
// them if the entries change.
TEST(MemFile, DamagedFilesChangeNothing)
{
    std::vector<MemEntry> entries{{"SLP_A", QStringLiteral("nowa"), 4, 0}, {"SLP_B", 5.0, 10, 0}};
    const QByteArray good = encodeMem(entries);
    QByteArray badType = good;
    // Byte 11 of the second header holds its type. The first entry is still sound here, so slp_a
    // would change if values were assigned while reading.
    badType[32 + 5 + 11] = char(0xC9);
    QByteArray noNul = good;
    // Offset 36 is the NUL that ends "nowa".
    noNul[32 + 4] = 'x';
    QByteArray hugeLength = good;
    // Length bytes FF 7F read as 32767, far more than the 78 bytes there are.
    hugeLength[16] = char(0xFF);
    hugeLength[17] = char(0x7F);
    QByteArray badName = good;
    // Filling all 11 bytes leaves no NUL to end the name.
    for (int i = 0; i < 11; ++i)
        badName[i] = 'N';
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut after the first entry", good.left(32 + 5)},
        {"cut in the second header", good.left(32 + 5 + 20)},
        {"cut in the last value", good.left(good.size() - 4)},
        {"end mark missing", good.left(good.size() - 1)},
        {"unknown type", badType},
        {"text without its NUL", noNul},
        {"text longer than the file", hugeLength},
        {"name without terminator", badName},
        {"empty file", QByteArray()},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("SLP.MEM");
    for (const auto& c : cases) {
        writeAll(path, c.bytes);
        PublicVars v;
        v.declare("slp_a", QStringLiteral("stara"));
        v.declare("slp_b", 1.0);
        const MemRestoreResult r = restoreMem(path, "slp_*", v);
        EXPECT_EQ(r.outcome, MemOutcome::Damaged) << c.what;
        EXPECT_FALSE(r.message.isEmpty()) << c.what;
        EXPECT_TRUE(r.restored.isEmpty()) << c.what;
        EXPECT_EQ(v.text("slp_a"), "stara") << c.what;
        EXPECT_EQ(v.number("slp_b"), 1.0) << c.what;
    }
}

TEST(MemFile, AFileThatCouldNotBeSavedAgainIsNotTaken)
{
    // A name whose upper case code page 1250 lacks (the micro sign becomes a Greek capital).
    const QByteArray micro = hex("534c505fb5 000000000000 cc 00000000 0100 0000000000000000000000000000") +
                             hex("01") + hex("1a");
    QString why;
    EXPECT_FALSE(decodeMem(micro, &why));
    EXPECT_FALSE(why.isEmpty());
    // What decodes does save again.
    std::vector<MemEntry> entries{{"SLP_A", QStringLiteral("zażółć"), 6, 0}, {"SLP_B", 5.0, 10, 0}};
    const auto back = decodeMem(encodeMem(entries));
    ASSERT_TRUE(back);
    EXPECT_FALSE(encodeMem(*back).isEmpty());
}

// File names are matched whatever their case, also where the file system tells cases apart. A
// missing file has an outcome of its own, separate from a damaged one.
TEST(MemFile, MissingFileAndNameOfAnotherCase)
{
    QTemporaryDir dir;
    PublicVars v;
    v.declare("std_dni", 14.0);
    EXPECT_EQ(restoreMem(dir.filePath("STD.MEM"), "std_*", v).outcome, MemOutcome::Missing);

    writeAll(dir.filePath("std.mem"), encodeMem({{"STD_DNI", 30.0, 10, 0}}));
    EXPECT_EQ(restoreMem(dir.filePath("STD.MEM"), "std_*", v).outcome, MemOutcome::Restored);
    EXPECT_EQ(v.number("std_dni"), 30.0);
    // Saving under the other case replaces that file instead of adding a second one.
    v.set("std_dni", 7.0);
    ASSERT_TRUE(saveMem(dir.filePath("STD.MEM"), "std_*", v));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"std.mem"});
}

TEST(MemFile, SaveRefusesWhatTheCodePageCannotHoldAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("FOA.MEM");
    PublicVars v;
    v.declare("foa_adr1", QStringLiteral("Firma"));
    ASSERT_TRUE(saveMem(path, "foa_*", v));
    const QByteArray before = readAll(path);
    // The rouble sign has no code in code page 1250, so the save must fail rather than write a
    // substitute.
    v.set("foa_adr1", QStringLiteral("Firma \u20BD"));
    QString error;
    EXPECT_FALSE(saveMem(path, "foa_*", v, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), before);
    // The folder listing also shows that the refused save left no partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"FOA.MEM"});
}

// Saving does not create the missing folder; it fails and gives a reason.
TEST(MemFile, SaveIntoAFolderThatDoesNotExistFails)
{
    QTemporaryDir dir;
    PublicVars v;
    v.declare("um_x", 1.0);
    QString error;
    EXPECT_FALSE(saveMem(dir.filePath("brak/UM.MEM"), "um_*", v, &error));
    EXPECT_FALSE(error.isEmpty());
}
