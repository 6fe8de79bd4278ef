/*
 * Checks the control sums of text files, the 16-bit checksum and the text encoders. The file cases
 * are written as raw bytes and checked by path, because line ends, blanks and code page bytes
 * decide the sum. A counted line adds its bytes without line end and trailing blanks, and the
 * C_SUM trailer states the number of lines and the total without being counted itself.
 */
#include "shared/lib/checksum.h"

#include "shared/lib/polish.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zep {
namespace {

// "000001 AB": 5 x 48 + 49 + 32 + 65 + 66 = 452; "000002 C" (its trailing blanks do not
// count): 5 x 48 + 50 + 32 + 67 = 389; together 841.
const QByteArray kGood = "000001 AB\r\n000002 C   \r\n000002 C_SUM=841\r\n";

TEST(Checksum, ControlSumFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct FileCase {
        const char* name;
        QByteArray content;
        const char* mode;
        bool correct;
    };
    // The two wrong cases break one half of the trailer each: 842 against a sum of 841, and 3
    // lines against 2. The inner blank adds 32: 5 x 48 + 49 + 32 + 65 + 32 + 66 = 484. In mode T
    // the NAGLOWEK line is counted, so the trailer of kGood no longer fits.
    const FileCase cases[] = {
        {"good", kGood, "N", true},
        {"good, LF only", "000001 AB\n000002 C\n000002 C_SUM=841\n", "N", true},
        {"trailer first", "000002 C_SUM=841\r\n000001 AB\r\n000002 C\r\n", "N", true},
        {"last trailer wins", "000009 C_SUM=1\r\n" + kGood, "N", true},
        {"wrong sum", "000001 AB\r\n000002 C\r\n000002 C_SUM=842\r\n", "N", false},
        {"wrong count", "000001 AB\r\n000002 C\r\n000003 C_SUM=841\r\n", "N", false},
        {"a blank inside counts", "000001 A B\r\n000001 C_SUM=484\r\n", "N", true},
        // Lines that do not start with a line number take no part (mode N).
        {"header skipped", "NAGLOWEK\r\n\r\n" + kGood, "N", true},
        // In mode T only lines with blank first 6 characters are left out.
        {"mode T skips blank heads", "      opis\r\n" + kGood, "T", true},
        {"mode T counts any head", "NAGLOWEK\r\n" + kGood, "T", false},
        // The line's bytes are code page 1250: ą is 185 (5 x 48 + 49 + 32 + 185 = 506).
        {"1250 bytes", "000001 \xB9\r\n000001 C_SUM=506\r\n", "N", true},
        // With no trailer there is nothing to check against.
        {"empty file", "", "N", false},
        {"blank lines only", "\r\n\r\n", "N", false},
        {"no trailer", "opis\r\n", "T", false},
        {"lines without trailer", "000001 AB\r\n", "N", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("sum%1.txt").arg(++n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        // Closing writes out the buffered bytes before check_c_sum opens the file by its path.
        f.close();
        EXPECT_EQ(check_c_sum(path, QString::fromLatin1(c.mode)), c.correct);
    }
    // A file that cannot be opened gives false, the same as a wrong sum.
    EXPECT_FALSE(check_c_sum(dir.filePath(QStringLiteral("missing.txt"))));
}

TEST(Checksum, Crc16)
{
    struct CrcCase {
        QString text;
        const char* crc;
    };
    // 31C3 for "123456789" is the check value of CRC-16/XMODEM. The result is upper-case hex
    // without padding, so 0x0C60 gives "C60"; empty text is the exception with "00".
    const CrcCase cases[] = {
        {QString(), "00"},
        {QStringLiteral("abc"), "9DD6"},
        {QStringLiteral("123456789"), "31C3"},
        {QStringLiteral("f"), "C60"}, // no leading zeros
        {QStringLiteral("ae"), "418"},
        {QStringLiteral("ąę"), "F8F1"}, // over the 1250 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(sum_16(c.text), QString::fromLatin1(c.crc));
    }
}

TEST(Checksum, Encoders)
{
    // Each code page 1250 byte is encoded as if it were a Latin-1 character, so ą (0xB9) below
    // becomes C2 B9 and not its real UTF-8 form, C4 85.
    EXPECT_EQ(utf8encode(QStringLiteral("Plain ASCII 123")), QByteArray("Plain ASCII 123"));
    // 1250 bytes read as ISO 8859-1: ą (0xB9), Ł (0xA3), ń (0xF1).
    EXPECT_EQ(utf8encode(QStringLiteral("ąŁń")), QByteArray("\xC2\xB9\xC2\xA3\xC3\xB1"));

    // The slash and backslash are replaced besides the five XML characters, and the ampersands of
    // the new entities are not escaped again.
    EXPECT_EQ(s_xml(QStringLiteral("a&b<c>'d\"e\\f/g")),
              QStringLiteral("a&amp;b&lt;c&gt;&apos;d&quot;e&bsol;f&sol;g"));

    EXPECT_EQ(trans_9(QStringLiteral("brak cyfr")), QString());
    const QString digits = QStringLiteral("1a2-3 4.5(6)7+8/9x0");
    // The last nine digits come out in reverse order: of 1234567890 the leading 1 is dropped and
    // 234567890 is turned round. A second pass therefore restores the order, and a prefix such as
    // +48 falls away.
    EXPECT_EQ(trans_9(digits), QStringLiteral("098765432"));
    EXPECT_EQ(trans_9(trans_9(digits)), QStringLiteral("234567890"));
    EXPECT_EQ(trans_9(QStringLiteral("+48 601-234-567")), QStringLiteral("765432106"));

    EXPECT_EQ(only_dig(QStringLiteral("12 1020-3040 5060 ab")), QStringLiteral("12102030405060"));

    // The number is formatted to the width with a decimal comma and the leading blanks are cut.
    // One that does not fit gives asterisks over the width, as 123456 in 4.
    EXPECT_EQ(val_coma(1234.5, 10, 2), QStringLiteral("1234,50"));
    EXPECT_EQ(val_coma(-0.5, 6, 2), QStringLiteral("-0,50"));
    EXPECT_EQ(val_coma(12, 5, 0), QStringLiteral("12"));
    EXPECT_EQ(val_coma(123456, 4, 0), QStringLiteral("****"));

    // Polish letters lose their marks and the outer blanks go. Comma, point and slash stay, while
    // the hyphen, colon and semicolon below are dropped.
    EXPECT_EQ(only_pl(QStringLiteral("  Łódź, ul. Żółta 5/7  ")),
              QStringLiteral("Lodz, ul. Zolta 5/7"));
    EXPECT_EQ(only_pl(QStringLiteral("a-b:c;d!?")), QStringLiteral("abcd!?"));
}

} // namespace
} // namespace zep
