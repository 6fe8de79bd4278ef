/*
 * Pins down the exact texts and values that the conversions of numbers, dates, times and strings
 * give, including padding and the results for empty or unusable input. Most tests run a table of
 * cases through one function, with SCOPED_TRACE naming the case that failed. They are independent
 * of one another; StartDate alone sets a public variable, and it releases it again.
 */
#include "shared/lib/conv.h"

#include "shared/lib/pubvars.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

// One input with the results of both functions, which must agree in length, rounding and overflow
// and differ only in how they fill the left side.
struct NumCase {
    double value;
    int width;
    int decimals;
    const char* str;
    const char* strzero;
};

TEST(Conv, StrAndStrzero)
{
    // strzero turns leading blanks into zeros and leaves the sign where it stood, so " -5" becomes
    // "0-5". Decimals are given up one by one until the number fits: 123.456 in width 4 would need
    // 6 places with two decimals and 5 with one, so it ends as " 123". Asterisks appear only when
    // the whole part does not fit. 2.675 gives 2.68 although the nearest double lies just below
    // it.
    const NumCase cases[] = {
        {7, 4, 0, "   7", "0007"},
        {1.5, 5, 2, " 1.50", "01.50"},
        {-5, 3, 0, " -5", "0-5"},
        {-500, 7, 0, "   -500", "000-500"},
        {12, 4, 0, "  12", "0012"},
        {12345, 4, 0, "****", "****"},
        {-123, 3, 0, "***", "***"},
        {9999, 4, 0, "9999", "9999"},
        {9999.5, 4, 0, "****", "****"}, // rounds to 10000
        {2.675, 6, 2, "  2.68", "002.68"},
        {-0.4, 3, 0, "  0", "000"},
        {123.456, 4, 2, " 123", "0123"}, // decimals give way before asterisks
        {12.345, 4, 2, "12.3", "12.3"},
        {42, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " w" << c.width << " d" << c.decimals);
        EXPECT_EQ(str(c.value, c.width, c.decimals), QString::fromLatin1(c.str));
        EXPECT_EQ(strzero(c.value, c.width, c.decimals), QString::fromLatin1(c.strzero));
    }
    // Without a width the text is 10 characters long.
    EXPECT_EQ(str(42), QStringLiteral("        42"));
}

TEST(Conv, NumberTexts)
{
    EXPECT_EQ(kw_krop(1234.5, 8, 2), QStringLiteral("1234,50"));
    EXPECT_EQ(kw_krop(-3.456, 8, 2), QStringLiteral("-3,46"));
    // A half is rounded away from zero, and the padding to the width is cut off.
    EXPECT_EQ(kw_krop(1234.5, 8, 0), QStringLiteral("1235"));
    EXPECT_EQ(kw_krop(123456, 4, 0), QStringLiteral("****"));

    struct PicCase {
        double value;
        const char* picture;
        const char* text;
    };
    // The result is as long as the picture. Zero gives blanks only, and a number with more whole
    // digits than the picture has places gives asterisks: 1234567 has seven for six places.
    // Grouping commas with no digit before them turn blank, while other text in the picture, such
    // as "Kwota: ", is kept.
    const PicCase pics[] = {
        {0, "999,999.99", "          "},
        {1234.5, "999,999.99", "  1,234.50"},
        {123.456, "999,999.99", "    123.46"},
        {-1234.5, "999,999.99", " -1,234.50"},
        {-5, "9999", "  -5"},
        {0.5, "999.99", "  0.50"},
        {1234567, "999,999.99", "**********"},
        {42, "Kwota: 999", "Kwota:  42"},
    };
    for (const auto& p : pics) {
        SCOPED_TRACE(p.picture);
        EXPECT_EQ(transzero(p.value, QString::fromLatin1(p.picture)),
                  QString::fromLatin1(p.text));
    }
}

TEST(Conv, ReadingNumbers)
{
    struct ValCase {
        const char* text;
        double vals;
    };
    // Comma and point both serve as the decimal mark, and reading stops at the first character
    // that no longer fits: "1,234,5" gives 1.234 and "7 8" gives 7. Text with no number at its
    // start gives 0, so 0 does not prove that a number was there.
    const ValCase cases[] = {
        {"12,5", 12.5},      {"  12,5  ", 12.5}, {"12.5", 12.5},   {"1,234,5", 1.234},
        {"-3,25zł", -3.25},  {"abc", 0},         {"", 0},          {"7 8", 7},
        {".5", 0.5},         {"+4", 4},          {"-", 0},         {"1.2.3", 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(vals(QString::fromUtf8(c.text)), c.vals);
    }
    // Unlike vals, val knows only the point as the decimal mark, so it stops at the comma.
    EXPECT_EQ(val(QStringLiteral("12,5")), 12);

    // The first character is the lowest byte: 65 + 66 x 256 = 16961.
    EXPECT_EQ(CharToBin(QStringLiteral("AB")), 16961);
    EXPECT_EQ(CharToBin(QString()), 0);
    // Code page 1250 bytes: ą is 185.
    EXPECT_EQ(CharToBin(QStringLiteral("ą")), 185);
}

TEST(Conv, DaysOfMonth)
{
    struct MonthCase {
        int year, month, days;
    };
    // 2100 and 1900 divide by 100 but not by 400, so they are not leap years, while 2000 is. A
    // month outside 1 to 12 gives 0 days.
    const MonthCase cases[] = {
        {2016, 2, 29}, {2017, 2, 28}, {2000, 2, 29}, {2100, 2, 28}, {1900, 2, 28},
        {2017, 12, 31}, {2017, 4, 30}, {2017, 1, 31}, {2017, 0, 0}, {2017, 13, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "." << c.month);
        EXPECT_EQ(dni_mies(c.year, c.month), c.days);
    }
}

TEST(Conv, NamesOfMonthsAndDays)
{
    EXPECT_EQ(mies(1), QStringLiteral("STYCZEŃ"));
    EXPECT_EQ(mies(10), QStringLiteral("PAŹDZIERNIK"));
    EXPECT_EQ(mies(12), QStringLiteral("GRUDZIEŃ"));
    // A month number out of range gives an empty text, not an error.
    EXPECT_EQ(mies(0), QString());
    EXPECT_EQ(mies(13), QString());

    const QDate sunday(2017, 3, 12);
    // Day names are padded to 12 characters, the length of "poniedziałek", so they line up in
    // columns.
    EXPECT_EQ(dzien(sunday), QStringLiteral("niedziela   "));
    EXPECT_EQ(dzien(sunday.addDays(1)), QStringLiteral("poniedziałek"));
    EXPECT_EQ(dzien(sunday.addDays(3)), QStringLiteral("środa       "));
    EXPECT_EQ(dzien(sunday.addDays(6)), QStringLiteral("sobota      "));
    EXPECT_EQ(dzien_de(sunday.addDays(4)), QStringLiteral("Donerstag   "));
    EXPECT_EQ(dzien_de(sunday), QStringLiteral("Sonntag     "));
}

TEST(Conv, DateTexts)
{
    using Fn = QString (*)(const QDate&);
    struct DateCase {
        const char* name;
        Fn fn;
        const char* dated;
        const char* empty;
    };
    // Day 14 cannot be a month, so a format that swapped day and month would show at once.
    const QDate d(2017, 3, 14);
    // An empty date keeps the length and the separators of the format, with blanks for the digits.
    // usdat puts the month first, usdat2 the day.
    const DateCase cases[] = {
        {"dtoc", dtoc, "2017.03.14", "    .  .  "},
        {"dat6", dat6, "170314", "      "},
        {"dat8pl", dat8pl, "14032017", "        "},
        {"dat8", dat8, "20170314", "        "},
        {"sdat", sdat, "17.03.14", "  .  .  "},
        {"datpl", datpl, "14.03.2017", "  .  .    "},
        {"datplk", datplk, "14-03-2017", "  -  -    "},
        {"usdat", usdat, "03.14.2017", "  .  .    "},
        {"usdat2", usdat2, "14/03/2017", "  /  /    "},
        {"dat_kres", dat_kres, "2017-03-14", "    -  -  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(d), QString::fromLatin1(c.dated));
        EXPECT_EQ(c.fn(QDate()), QString::fromLatin1(c.empty));
    }

    // The declaration formats know no date before 15 July 1410.
    EXPECT_EQ(dat8pl(QDate(1410, 7, 14)), QStringLiteral("        "));
    EXPECT_EQ(dat8pl(QDate(1410, 7, 15)), QStringLiteral("15071410"));
    EXPECT_EQ(dat8(QDate(1410, 7, 14)), QStringLiteral("        "));
    EXPECT_EQ(dat8(QDate(1410, 7, 15)), QStringLiteral("14100715"));

    // The last two digits of the year: 2017 gives 17. Both 2000 and an empty date give 0, so the
    // result does not tell them apart.
    EXPECT_EQ(rto2(d), 17);
    EXPECT_EQ(rto2(QDate(2000, 1, 1)), 0);
    EXPECT_EQ(rto2(QDate()), 0);

    // The text is year, month, day, hour, minute and second in 14 digits, read as UTC. Month 13 or
    // a text cut after the hour gives an invalid time.
    EXPECT_EQ(ctot1(QStringLiteral("20170314103005")),
              QDateTime(QDate(2017, 3, 14), QTime(10, 30, 5), Qt::UTC));
    EXPECT_FALSE(ctot1(QStringLiteral("20171314103005")).isValid());
    EXPECT_FALSE(ctot1(QStringLiteral("2017031410")).isValid());
}

TEST(Conv, StartDate)
{
    // The public variables outlast the test, so the name is released at the end; EXPECT, unlike
    // ASSERT, lets the test reach that line after a failure.
    pub().declare(QStringLiteral("glob_dzis"), QDate(2017, 3, 14));
    EXPECT_EQ(sdate(), QDate(2017, 3, 14));
    pub().release(QStringLiteral("glob_dzis"));
}

TEST(Conv, Times)
{
    EXPECT_DOUBLE_EQ(count_godz(8, 0, 0, 16, 30, 0), 8.5);
    // An end before the start gives a negative number of hours and is not taken as the next day: 8
    // - 16 = -8.
    EXPECT_DOUBLE_EQ(count_godz(16, 0, 0, 8, 0, 0), -8);

    struct EndCase {
        const char* start;
        int minutes;
        const char* end;
    };
    // A result of 23:00 or later becomes 06:00: 20:50 + 130 minutes is 23:00, while 21:00 + 119
    // stays 22:59. A start hour that is blank or above 21 counts as 6, keeping its minutes, so
    // 23:15 + 30 gives 06:45. Minutes above 59 count as 0, so 08:75 + 10 gives 08:10.
    const EndCase ends[] = {
        {"08:10", 20, "08:30"}, {"08:30", 30, "09:00"}, {"21:30", 120, "06:00"},
        {"23:15", 30, "06:45"}, {"  :  ", 90, "07:30"}, {"08:75", 10, "08:10"},
        {"20:50", 130, "06:00"},
        {"21:00", 119, "22:59"}, {"22:00", 59, "06:59"}, // a start hour above 21 counts as 6
        {"06:00", 0, "06:00"},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(testing::Message() << e.start << " + " << e.minutes);
        EXPECT_EQ(new_godz(QString::fromLatin1(e.start), e.minutes), QString::fromLatin1(e.end));
    }

    const QDateTime ten(QDate(2017, 3, 14), QTime(10, 0));
    const QDateTime halfPastTwelve(QDate(2017, 3, 14), QTime(12, 30));
    // The prefix "po terminie" appears when the second time is later than the first; the
    // difference itself is shown without a sign. Hours do not roll over into days, and left-over
    // seconds are dropped.
    EXPECT_EQ(dif_time(ten, halfPastTwelve), QStringLiteral("po terminie - godzin: 2 minut: 30"));
    EXPECT_EQ(dif_time(halfPastTwelve, ten), QStringLiteral("godzin: 2 minut: 30"));
    EXPECT_EQ(dif_time(ten, ten.addDays(1).addSecs(59)),
              QStringLiteral("po terminie - godzin: 24 minut: 0"));
}

TEST(Conv, Texts)
{
    EXPECT_EQ(if_(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(if_(false, 1.0, 2.0), 2.0);

    // Only unaccented letters and digits are kept, and the result is always cut or padded to 13
    // characters: "PL123456789012" has 14 and loses its last digit.
    EXPECT_EQ(cnv_nip(QStringLiteral("123-456-78-90")), QStringLiteral("1234567890   "));
    EXPECT_EQ(cnv_nip(QStringLiteral("PL 123 456 78 90 12")), QStringLiteral("PL12345678901"));
    EXPECT_EQ(cnv_nip(QStringLiteral("ąę-1")), QStringLiteral("1            "));

    EXPECT_EQ(fill_space(QStringLiteral(" a b ")), QStringLiteral("_a_b_"));
    EXPECT_EQ(cnv_kres(QStringLiteral("a|b|")), QStringLiteral("a\rb\r"));

    struct KropCase {
        const char* text;
        const char* result;
    };
    // Dots and blanks are stripped from the end, but the first character stays even if it is one
    // of them, so "..." gives "." and three blanks give one.
    const KropCase kropki[] = {
        {"Sp. z o.o. ", "Sp. z o.o"}, {".", "."}, {"a. . ", "a"}, {"...", "."},
        {"   ", " "},                 {"", ""},   {"abc", "abc"},
    };
    for (const auto& k : kropki) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(no_krop(QString::fromLatin1(k.text)), QString::fromLatin1(k.result));
    }

    struct DosCase {
        const char* text;
        bool ok;
    };
    // Only plain letters and digits pass. Blanks are allowed at the end, as padding of a fixed
    // field, but not in front, inside or alone.
    const DosCase dos[] = {
        {"ABC123", true}, {"abc   ", true}, {" abc", false}, {"a b", false},
        {"", false},      {"   ", false},   {"a-b", false},  {"zażółć", false},
    };
    for (const auto& d : dos) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(test_dos(QString::fromUtf8(d.text)), d.ok);
    }
}

} // namespace
} // namespace zep
