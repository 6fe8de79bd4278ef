/*
 * Checks the Polish text routines: the 1250 codec, recoding between code pages, capitals, and
 * numbers and amounts spelled out in words. The letter tables share one order, so the letter at a
 * given place in one is the same letter in the others, and the recoding tests depend on that. The
 * short amount form also reads digit words from the shared variable registry and looks for a
 * marker file in the current folder, so its test sets up both and puts them back.
 */
#include "shared/lib/polish.h"

#include "shared/lib/pubvars.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zep {
namespace {

// The 18 letters in the order of the code lists, and their bytes in each code page as the
// published code pages give them.
const QString kLetters = QStringLiteral("ęĘóÓąĄśŚłŁżŻźŹćĆńŃ");
const QString kPlain = QStringLiteral("eEoOaAsSlLzZzZcCnN");

// Takes ints because codes above 127 would be a narrowing error in a braced list of char.
QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int c : codes)
        out.append(char(c));
    return out;
}

const QByteArray kWin = bytes({234, 202, 243, 211, 185, 165, 156, 140, 179, 163, 191, 175, 159,
                               143, 230, 198, 241, 209});
const QByteArray kLat = bytes({169, 168, 162, 224, 165, 164, 152, 151, 136, 157, 190, 189, 171,
                               141, 134, 143, 228, 227});
const QByteArray kMaz = bytes({145, 144, 162, 163, 134, 143, 158, 152, 146, 156, 167, 161, 166,
                               160, 141, 149, 164, 165});

// Code page 1250 leaves five bytes undefined, 0x81, 0x83, 0x88, 0x90 and 0x98. They must survive
// the trip too, or binary data would change on its way through text. A letter outside the page
// becomes a question mark.
TEST(Polish, Cp1250Codec)
{
    EXPECT_EQ(cp1250Bytes(kLetters), kWin);
    EXPECT_EQ(cp1250Text(kWin), kLetters);
    // Every byte comes back, the undefined ones included.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(cp1250Bytes(cp1250Text(all)), all);
    EXPECT_EQ(cp1250Bytes(QStringLiteral("ж")), QByteArray("?"));
}

TEST(Polish, RecodesAllLettersBetweenCodePages)
{
    struct Page {
        const char* code;
        QByteArray letters;
    };
    const Page pages[] = {
        {"W", kWin},
        {"L", kLat},
        {"M", kMaz},
    };
    for (const auto& from : pages) {
        for (const auto& to : pages) {
            SCOPED_TRACE(testing::Message() << from.code << " -> " << to.code);
            const QString src = QString::fromLatin1(from.code);
            const QString tgt = QString::fromLatin1(to.code);
            EXPECT_EQ(cnv_pl(from.letters, src, tgt), to.letters);
            // The text form reads and writes the 1250 reading of the bytes.
            EXPECT_EQ(cnv_pl(cp1250Text(from.letters), src, tgt), cp1250Text(to.letters));
        }
        SCOPED_TRACE(testing::Message() << from.code << " -> N");
        EXPECT_EQ(cnv_pl(from.letters, QString::fromLatin1(from.code), QStringLiteral("N")),
                  kPlain.toLatin1());
        EXPECT_EQ(cnv_pl(cp1250Text(from.letters), QString::fromLatin1(from.code),
                         QStringLiteral("N")),
                  kPlain);
    }
    EXPECT_EQ(cnv_pl(kLetters, QStringLiteral("W"), QStringLiteral("N")), kPlain);
    EXPECT_EQ(cnv_pl(cp1250Text(kLat), QStringLiteral("L"), QStringLiteral("W")), kLetters);
}

TEST(Polish, SourceAndTargetRules)
{
    const QString lodz = QStringLiteral("Łódź");
    EXPECT_EQ(cnv_pl(lodz, QStringLiteral("W"), QStringLiteral("N")), QStringLiteral("Lodz"));
    // Ł, ó and ź have the codes 157, 162 and 171 in page L, and the plain d passes through.
    EXPECT_EQ(cnv_pl(cp1250Bytes(lodz), QStringLiteral("W"), QStringLiteral("L")),
              bytes({157, 162, 'd', 171}));
    // Any target other than W, M or L gives plain letters.
    EXPECT_EQ(cnv_pl(lodz, QStringLiteral("W"), QStringLiteral("X")), QStringLiteral("Lodz"));
    EXPECT_EQ(cnv_pl(lodz, QStringLiteral("W"), QString()), QStringLiteral("Lodz"));
    // Same source and target: unchanged.
    EXPECT_EQ(cnv_pl(lodz, QStringLiteral("W"), QStringLiteral("W")), lodz);
    // A source of plain letters is read as 852; plain text comes back as it was.
    EXPECT_EQ(cnv_pl(QStringLiteral("Lodz"), QStringLiteral("N"), QStringLiteral("W")),
              QStringLiteral("Lodz"));
    EXPECT_EQ(cnv_pl(cp1250Text(kLat), QStringLiteral("X"), QStringLiteral("W")), kLetters);
    // 1250 text taken for 852: only letters whose 1250 code is an 852 code of the list move.
    EXPECT_EQ(cnv_pl(QStringLiteral("Ą"), QStringLiteral("L"), QStringLiteral("W")),
              QStringLiteral("ą"));
    EXPECT_EQ(cnv_pl(QStringLiteral("Ź"), QStringLiteral("L"), QStringLiteral("W")),
              QStringLiteral("Ć"));
    EXPECT_EQ(cnv_pl(QStringLiteral("ę"), QStringLiteral("L"), QStringLiteral("W")),
              QStringLiteral("ę"));
    // Blanks only, or nothing, give nothing; other blanks stay.
    EXPECT_EQ(cnv_pl(QStringLiteral("     "), QStringLiteral("W"), QStringLiteral("N")),
              QString());
    EXPECT_EQ(cnv_pl(QByteArray("   "), QStringLiteral("L"), QStringLiteral("W")), QByteArray());
    EXPECT_EQ(cnv_pl(QString(), QStringLiteral("W"), QStringLiteral("N")), QString());
    EXPECT_EQ(cnv_pl(QStringLiteral(" Żó "), QStringLiteral("W"), QStringLiteral("N")),
              QStringLiteral(" Zo "));
}

// Each code takes three digits and a bar, so 18 letters give 72 characters. Codes below 100 are
// padded: E is 069.
TEST(Polish, CodeLists)
{
    EXPECT_EQ(polishCodeList(QStringLiteral("W")),
              QStringLiteral("234|202|243|211|185|165|156|140|179|163|191|175|159|143|230|198|"
                             "241|209|"));
    EXPECT_EQ(polishCodeList(QStringLiteral("M")),
              QStringLiteral("145|144|162|163|134|143|158|152|146|156|167|161|166|160|141|149|"
                             "164|165|"));
    EXPECT_EQ(polishCodeList(QStringLiteral("L")).size(), 72);
    EXPECT_EQ(polishCodeList(QStringLiteral("N")).left(8), QStringLiteral("101|069|"));
}

TEST(Polish, Capitals)
{
    EXPECT_EQ(up_pl(QStringLiteral("zażółć gęślą jaźń 1")),
              QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ 1"));
}

// The second argument returns which form of the counted noun follows. It is 0 for zero, 1 for
// exactly one, 2 when the number ends in 2, 3 or 4 outside the teens, and 3 otherwise. So 22 gives
// 2, while 21, 101 and 112 give 3.
TEST(Polish, GroupWords)
{
    struct GroupCase {
        int number;
        const char* words;
        int form;
    };
    const GroupCase cases[] = {
        {0, "", 0},
        {1, "jeden", 1},
        {2, "dwa", 2},
        {4, "cztery", 2},
        {5, "pięć", 3},
        {10, "dziesięć", 3},
        {11, "jedenaście", 3},
        {19, "dziewiętnaście", 3},
        {20, "dwadzieścia", 3},
        {21, "dwadzieścia jeden", 3},
        {22, "dwadzieścia dwa", 2},
        {100, "sto", 3},
        {101, "sto jeden", 3},
        {112, "sto dwanaście", 3},
        {234, "dwieście trzydzieści cztery", 2},
        {999, "dziewięćset dziewięćdziesiąt dziewięć", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Starts at a value no case expects, so a call that leaves it unset fails.
        int form = -1;
        EXPECT_EQ(slowo(c.number, form), QString::fromUtf8(c.words));
        EXPECT_EQ(form, c.form);
    }
}

// The amount is split into groups of three digits, and each group's noun takes its form from the
// group: 21000 gives tysięcy, 22000 gives tysiące. Amounts are rounded as decimals, so 2.675 ends
// in 68. Groups above the thousand millions are dropped, which leaves 7 of 1000000000007. A zero
// whole part is spelled only when the hundredths are zero too.
TEST(Polish, AmountInWords)
{
    struct AmountCase {
        double amount;
        // PLN, ZL and ZLP, with or without a leading blank, are spelled as złotych; another code
        // is printed as given, which is why lower-case pln stays.
        const char* currency; // nullptr: the default
        const char* words;
    };
    const AmountCase cases[] = {
        {0, nullptr, "złotych zero"},
        {-5, nullptr, "złotych_minus pięć"},
        {1234.50, "PLN", "złotych jeden tysiąc dwieście trzydzieści cztery/groszy pięćdziesiąt"},
        {21000, nullptr, "złotych dwadzieścia jeden tysięcy"},
        {22000, nullptr, "złotych dwadzieścia dwa tysiące"},
        {15000, nullptr, "złotych piętnaście tysięcy"},
        {2000000, nullptr, "złotych dwa miliony"},
        {5000000000.0, nullptr, "złotych pięć miliardów"},
        {1001001001.01, "ZL",
         "złotych jeden miliard jeden milion jeden tysiąc jeden/groszy jeden"},
        {-1234.5, "ZLP", "złotych_minus jeden tysiąc dwieście trzydzieści cztery/groszy "
                         "pięćdziesiąt"},
        {12.3, " ZL", "złotych dwanaście/groszy trzydzieści"},
        {2.675, nullptr, "złotych dwa/groszy sześćdziesiąt osiem"},
        {0.05, "EUR", "EUR/ pięć"},
        {112.40, "EUR", "EUR sto dwanaście/ czterdzieści"},
        {-3, "USD", "USD_minus trzy"},
        {7, "pln", "pln siedem"},
        {1000000000000.0 + 7, nullptr, "złotych siedem"},
        {0.004, nullptr, "złotych zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const QString words = c.currency ? slownie(c.amount, QString::fromUtf8(c.currency))
                                         : slownie(c.amount);
        EXPECT_EQ(words, QString::fromUtf8(c.words));
    }
    EXPECT_EQ(wortlich(12), QString());
}

// The short form spells the amount digit by digit with the words in dr_zam_0 to dr_zam_9. The
// first call has to come before they are declared, since it expects the exception for a missing
// variable.
TEST(Polish, ShortFormNeedsItsDigitWords)
{
    EXPECT_THROW(slownie(12, QStringLiteral("ZL "), QStringLiteral("T")),
                 PublicVars::UndeclaredVariable);

    const char* const words[] = {"zero", "jeden", "dwa", "trzy", "cztery",
                                 "pięć", "sześć", "siedem", "osiem", "dziewięć"};
    for (int d = 0; d < 10; ++d)
        pub().declare(QStringLiteral("dr_zam_%1").arg(d), QString::fromUtf8(words[d]));
    // The whole part 120 gives three words, the sign stands in front, and the fraction .5 is
    // printed as 50 /100.
    EXPECT_EQ(slownie(-120.5, QStringLiteral("ZL "), QStringLiteral("T")),
              QStringLiteral("-jeden * dwa * zero *  * 50 /100 ZL "));

    // LANG.GER in the data folder asks for the short form whatever the third argument.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile marker(QStringLiteral("LANG.GER"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(slownie(3, QStringLiteral("EUR")), QStringLiteral("trzy *  * 00 /100 EUR"));
    // The current folder must be left before the temporary one is removed at the end of the test.
    QDir::setCurrent(before);

    // The registry is shared by the process, so the words are taken out again for tests that
    // expect them undeclared.
    for (int d = 0; d < 10; ++d)
        pub().release(QStringLiteral("dr_zam_%1").arg(d));
}

} // namespace
} // namespace zep
