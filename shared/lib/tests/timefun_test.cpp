/*
 * Checks the time-text parser, the distance functions built on it, the month colour lookup, the
 * pattern match and the day-kind toggle against tables of inputs and expected results. Each table
 * row carries a trace text, so a failure names its input. The colour test is the one that touches
 * shared state: it declares variables in the public registry and releases them at its end.
 */
#include "shared/lib/timefun.h"

#include "shared/lib/pubvars.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(TimeFun, SecondsOfATimeText)
{
    struct TimeCase {
        const char* text;
        double secs;
    };
    // An out-of-range part rejects the whole text: "23:61:00" gives 0, not 23 hours. The limit
    // itself passes, so "12:00:60" is 43200 + 60 = 43260. In "-1:30:00" just the hour drops to 0,
    // which leaves 30 minutes, 1800.
    const TimeCase cases[] = {
        {"00:00:00", 0},      {"24:00:00", 86400},  {"23:59:59", 86399},
        {"23:61:00", 0},      {"25:00:00", 0},      {"12:00:61", 0},
        {"12:00:60", 43260},  {"08:30", 30600},     {"8:30", 30600},
        {"8:30:15", 30615},   {" 8:30:00", 30600},  {"-1:30:00", 1800},
        {"", 0},              {"10", 36000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timetosec(QString::fromLatin1(c.text)), c.secs);
    }
}

TEST(TimeFun, Distances)
{
    EXPECT_EQ(licz_czas(QStringLiteral("10:00:00"), QStringLiteral("09:00:00")), 0);
    EXPECT_EQ(licz_czas(QStringLiteral("09:00:00"), QStringLiteral("10:30:00")), 5400);

    const auto at = [](int y, int m, int d, int h, int mi) {
        return QDateTime(QDate(y, m, d), QTime(h, mi));
    };
    struct SpanCase {
        QDateTime from, to;
        double secs;
    };
    const SpanCase spans[] = {
        {at(2017, 1, 1, 22, 0), at(2017, 1, 2, 6, 0), 28800}, // over midnight
        {at(2017, 1, 1, 0, 0), at(2017, 1, 2, 0, 0), 86400},
        {at(2017, 1, 1, 12, 0), at(2017, 1, 1, 11, 0), -3600}, // same day, earlier
        {at(2017, 12, 31, 23, 0), at(2018, 1, 1, 1, 0), 7200},
        {at(2016, 2, 28, 12, 0), at(2016, 3, 1, 12, 0), 2 * 86400}, // leap day
        // An earlier date counts no days; only the clock times are compared.
        {at(2017, 1, 2, 10, 0), at(2017, 1, 1, 12, 0), 7200},
    };
    for (const auto& s : spans) {
        SCOPED_TRACE(s.from.toString().toStdString() + " -> " + s.to.toString().toStdString());
        EXPECT_EQ(licz_time(s.from, s.to), s.secs);
        // Whole seconds compare exactly; the division by 3600 may round, so hours are compared
        // with a tolerance.
        EXPECT_DOUBLE_EQ(licz_godz(s.from, s.to), s.secs / 3600);
    }
    // Local and UTC date-times are read by their wall clock alike.
    EXPECT_EQ(licz_time(at(2017, 3, 26, 1, 0),
                        QDateTime(QDate(2017, 3, 26), QTime(4, 0), Qt::UTC)),
              10800);
}

TEST(TimeFun, MonthColours)
{
    pub().declare(QStringLiteral("kol_bad"), double(100 + 100 * 256 + 90 * 65536));
    pub().declare(QStringLiteral("kol_03"), 255.0);
    EXPECT_EQ(fun_kol_mies(3), 255);
    EXPECT_EQ(fun_kol_mies(0), 100 + 100 * 256 + 90 * 65536);
    EXPECT_EQ(fun_kol_mies(13), 100 + 100 * 256 + 90 * 65536);
    // Month 4 is in range but kol_04 is not declared, so the lookup throws instead of falling back
    // to kol_bad.
    EXPECT_THROW(fun_kol_mies(4), PublicVars::UndeclaredVariable);
    // The registry outlives this test, so the colours are released to keep them from later ones.
    pub().release(QStringLiteral("kol_bad"));
    pub().release(QStringLiteral("kol_03"));
}

TEST(TimeFun, Patterns)
{
    struct PatternCase {
        const char* text;
        const char* pattern;
        bool match;
    };
    const PatternCase cases[] = {
        {"ABC", "ABC", true},  {"ABC", "A?C", true}, {"ABC", "???", true},
        {"ABC", "ABD", false}, {"ABC", "AB", false}, {"AB", "AB??", true},
        {"", "X", true},       {"abc", "ABC", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " ~ " << c.pattern);
        EXPECT_EQ(test_ukl(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.match);
    }
}

TEST(TimeFun, DayKindOfARightClick)
{
    EXPECT_EQ(toggledDayKind(QStringLiteral("S")), QStringLiteral("W"));
    EXPECT_EQ(toggledDayKind(QStringLiteral("W")), QStringLiteral("R"));
    EXPECT_EQ(toggledDayKind(QStringLiteral("R")), QStringLiteral("W"));
    EXPECT_EQ(toggledDayKind(QStringLiteral(" ")), QStringLiteral("W"));
}

} // namespace
} // namespace zep
