/*
 * Checks the calendar from plain date arithmetic up to stored months. The first four tests need no
 * tables: months touched by a span, week numbers, the bar of working hours, the stored form of
 * typed hours. The others run on CalendarTables, where saveSchedule writes a Schedule over a run
 * of days and dayOf reads a day back as kind and hours. "F" with 0 addresses the firm's month, "P"
 * with a number an employee's own, which starts as a copy of the firm's.
 */
#include "personnel/calendar.h"

#include "personnel/tests/calendar_fixture.h"
#include "personnel/tests/fixture.h"

#include <QDate>

#include <gtest/gtest.h>

#include <vector>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::CalendarTables;

namespace
{

TEST(CalendarMonths, DaysOfTheSpanGiveTheMonths)
{
    // The span counts days after the start: from 1 March, 1 April is day 31, so it is drawn at
    // span 31 and left out at 30. The start's own month stands even at span 0.
    struct Case {
        QDate start;
        int span;
        std::vector<YearMonth> months;
    };
    const Case cases[] = {
        // A later month is drawn when its first day lies at most the span after the start:
        // from 1 January, 1 April is day 90 of a common year and day 91 of a leap year.
        {{2017, 1, 1}, 90, {{2017, 1}, {2017, 2}, {2017, 3}, {2017, 4}}},
        {{2016, 1, 1}, 90, {{2016, 1}, {2016, 2}, {2016, 3}}},
        // From 1 February, 1 May is day 89 of a common year and day 90 of a leap year.
        {{2017, 2, 1}, 90, {{2017, 2}, {2017, 3}, {2017, 4}, {2017, 5}}},
        {{2016, 2, 1}, 90, {{2016, 2}, {2016, 3}, {2016, 4}, {2016, 5}}},
        // From 1 December, 1 March is day 90 before a common February, 91 before a leap one.
        {{2016, 12, 1}, 90, {{2016, 12}, {2017, 1}, {2017, 2}, {2017, 3}}},
        {{2015, 12, 1}, 90, {{2015, 12}, {2016, 1}, {2016, 2}}},
        {{2017, 3, 1}, 31, {{2017, 3}, {2017, 4}}},
        {{2017, 3, 1}, 30, {{2017, 3}}},
        {{2017, 3, 1}, 1, {{2017, 3}}},
        {{2017, 3, 1}, 0, {{2017, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendarMonths(c.start, c.span), c.months) << c.start.toString().toStdString();
}

TEST(CalendarWeek, WeekOneHoldsTheFirstOfJanuary)
{
    // 2017 begins on a Sunday: that Sunday alone is week 1.
    EXPECT_EQ(calendarWeek({2017, 1, 1}), 1);
    // Weeks run Monday to Sunday, unlike ISO numbering, which puts 1 January 2017 in week 52 of
    // 2016. 31 December 2017 is a Sunday 364 days after 1 January: 52 whole weeks later, hence 53.
    EXPECT_EQ(calendarWeek({2017, 1, 2}), 2);
    EXPECT_EQ(calendarWeek({2017, 1, 8}), 2);
    EXPECT_EQ(calendarWeek({2017, 12, 31}), 53);
    // 2018 begins on a Monday.
    EXPECT_EQ(calendarWeek({2018, 1, 7}), 1);
    EXPECT_EQ(calendarWeek({2018, 1, 8}), 2);
}

TEST(HoursBar, ScaledOverTheHourWindowAndClipped)
{
    // The cases imply a window from 06:00 to 22:00: 120 units over 16 hours are 7.5 an hour, so
    // 08:00 starts at 2 * 7.5 = 15 and eight hours are 60 wide. An empty span inside the window
    // still gives a bar, of width 0; a span wholly outside gives none.
    struct Case {
        const char* from;
        const char* to;
        bool bar;
        int offset;
        int width;
    };
    const Case cases[] = {
        {"08:00", "16:00", true, 15, 60}, {"05:00", "23:00", true, 0, 120},
        {"06:00", "06:00", true, 0, 0},   {"22:30", "23:30", false, 0, 0},
        {"04:00", "05:30", false, 0, 0},
    };
    for (const Case& c : cases) {
        auto bar = hoursBar(QLatin1String(c.from), QLatin1String(c.to), 120);
        ASSERT_EQ(bar.has_value(), c.bar) << c.from;
        if (bar) {
            EXPECT_EQ(bar->offset, c.offset) << c.from;
            EXPECT_EQ(bar->width, c.width) << c.from;
        }
    }
}

TEST(ScheduleHours, StoredFormAndRefusals)
{
    // An end of 24:00 becomes the last minute of the day, and a midnight or blank end becomes
    // 00:01, while a blank start is 00:00. Text after the fifth character is dropped.
    EXPECT_EQ(scheduleEnd(QStringLiteral("24:00")), QStringLiteral("23:59"));
    EXPECT_EQ(scheduleEnd(QStringLiteral("00:00")), QStringLiteral("00:01"));
    EXPECT_EQ(scheduleEnd(QStringLiteral("  :  ")), QStringLiteral("00:01"));
    EXPECT_EQ(scheduleStart(QStringLiteral("  :  ")), QStringLiteral("00:00"));
    EXPECT_EQ(scheduleStart(QString()), QStringLiteral("00:00"));
    EXPECT_EQ(scheduleStart(QStringLiteral("07:30x")), QStringLiteral("07:30"));

    // An empty refusal text means the schedule is accepted.
    Schedule s;
    s.from = QStringLiteral("08:00");
    s.to = QStringLiteral("24:00");
    EXPECT_TRUE(scheduleRefusal(s).isEmpty());
    s.from = QStringLiteral("22:00");
    s.to = QStringLiteral("06:00");
    EXPECT_TRUE(scheduleRefusal(s).isEmpty()) << "a night shift is stored as typed";
    s.from = QStringLiteral("12:75");
    s.to = QStringLiteral("13:00");
    EXPECT_FALSE(scheduleRefusal(s).isEmpty()) << "no time of day";
    s.from = QStringLiteral("1 :30");
    EXPECT_FALSE(scheduleRefusal(s).isEmpty()) << "an hour typed in part";
    // from still holds the half-typed hour refused above; the choice alone makes the schedule
    // acceptable.
    s.choice = DayChoice::DayOff; // its hours are not stored
    EXPECT_TRUE(scheduleRefusal(s).isEmpty());
}

using DaySchedule = CalendarTables;

TEST_F(DaySchedule, MondaysOnlyOverThirtyDays)
{
    // May 2017 begins on a Monday.
    Schedule s;
    s.from = QStringLiteral("07:00");
    s.to = QStringLiteral("15:00");
    s.days = 30;
    // Index 0 is Monday. The run covers 1 to 30 May, and the ticks pick the dates inside it, here
    // five.
    s.weekdays[0] = true;
    ASSERT_TRUE(saveSchedule({2017, 5, 1}, QStringLiteral("F"), 0, s));
    for (int d = 1; d <= 31; ++d) {
        const bool monday = d == 1 || d == 8 || d == 15 || d == 22 || d == 29;
        if (monday)
            EXPECT_EQ(dayOf(2017, 5, d), QStringLiteral("R 07:00-15:00")) << d;
        else
            EXPECT_NE(dayOf(2017, 5, d), QStringLiteral("R 07:00-15:00")) << d;
    }
    // Days without a tick keep the default pattern of the month the save created: 3 May is a
    // public holiday in Poland, 6 May a Saturday with short hours.
    EXPECT_EQ(dayOf(2017, 5, 3), QStringLiteral("S 00:00-00:00"));
    EXPECT_EQ(dayOf(2017, 5, 6), QStringLiteral("W 10:00-14:00"));
}

TEST_F(DaySchedule, HoursAsStoredAndKindsWithoutHours)
{
    Schedule s;
    s.from = QStringLiteral("  :  ");
    s.to = QStringLiteral("24:00");
    s.days = 1;
    s.weekdays.fill(true);
    ASSERT_TRUE(saveSchedule({2017, 3, 7}, QStringLiteral("F"), 0, s));
    EXPECT_EQ(dayOf(2017, 3, 7), QStringLiteral("R 00:00-23:59"));
    s.from = QStringLiteral("00:00");
    s.to = QStringLiteral("00:00");
    ASSERT_TRUE(saveSchedule({2017, 3, 8}, QStringLiteral("F"), 0, s));
    EXPECT_EQ(dayOf(2017, 3, 8), QStringLiteral("R 00:00-00:01"));
    // A free day clears the Saturday's hours.
    s.choice = DayChoice::DayOff;
    s.from = QStringLiteral("09:00");
    ASSERT_TRUE(saveSchedule({2017, 3, 11}, QStringLiteral("F"), 0, s));
    EXPECT_EQ(dayOf(2017, 3, 11), QStringLiteral("W 00:00-00:00"));
}

TEST_F(DaySchedule, RunIntoAMissingMonthMakesItWhole)
{
    Schedule s;
    s.choice = DayChoice::Holiday;
    s.days = 5;
    s.weekdays.fill(true);
    // Qt numbers Monday as 1 and the array starts at 0, so Wednesday is index 2. The five days run
    // from Monday 29 May to Friday 2 June.
    s.weekdays[static_cast<std::size_t>(Qt::Wednesday - 1)] = false;
    ASSERT_TRUE(saveSchedule({2017, 5, 29}, QStringLiteral("P"), 7, s));
    // 31 May is a Wednesday and stays as the firm month had it.
    EXPECT_EQ(dayOf(2017, 5, 29, "P", 7), QStringLiteral("S 00:00-00:00"));
    EXPECT_EQ(dayOf(2017, 5, 31, "P", 7), QStringLiteral("R 08:00-16:00"));
    // The run touches June on the 1st and 2nd alone, yet the employee's whole June is made from
    // the firm's: the 3rd and 5th show its pattern.
    EXPECT_EQ(dayOf(2017, 6, 2, "P", 7), QStringLiteral("S 00:00-00:00"));
    EXPECT_EQ(dayOf(2017, 6, 3, "P", 7), QStringLiteral("W 10:00-14:00"));
    EXPECT_EQ(dayOf(2017, 6, 5, "P", 7), QStringLiteral("R 08:00-16:00"));
    // The firm months were made for the copies and left as made.
    EXPECT_EQ(dayOf(2017, 5, 29), QStringLiteral("R 08:00-16:00"));
    EXPECT_EQ(dayOf(2017, 6, 2), QStringLiteral("R 08:00-16:00"));
}

TEST_F(DaySchedule, NoWeekdayTickedWritesNothing)
{
    Schedule s;
    s.days = 30;
    // Having nothing to write counts as success, and the missing month is not created either.
    ASSERT_TRUE(saveSchedule({2017, 5, 1}, QStringLiteral("F"), 0, s));
    EXPECT_FALSE(onMonth(2017, 5, "F", 0));
}

TEST_F(DaySchedule, ProposalForTheDay)
{
    // With no month stored the weekday decides: a Sunday proposes one day of holiday, a Saturday
    // thirty days of work. The tick falls on the date's own weekday.
    Schedule s = proposeSchedule({2017, 3, 5}, QStringLiteral("F"), 0); // a Sunday
    EXPECT_EQ(s.choice, DayChoice::Holiday);
    EXPECT_EQ(s.days, 1);
    EXPECT_EQ(s.from, QStringLiteral("00:00"));
    EXPECT_EQ(s.weekdays, (std::array<bool, 7>{false, false, false, false, false, false, true}));

    s = proposeSchedule({2017, 3, 4}, QStringLiteral("F"), 0); // a Saturday, no month yet
    EXPECT_EQ(s.choice, DayChoice::WorkingDay);
    EXPECT_EQ(s.days, 30);
    EXPECT_EQ(s.to, QStringLiteral("00:00"));
    // Once the month exists, the proposal takes the day's stored hours, here those of the default
    // Saturday.
    ASSERT_TRUE(dod_kal_m(workAreas(), 2017, 3, QStringLiteral("F"), 0));
    s = proposeSchedule({2017, 3, 4}, QStringLiteral("F"), 0);
    EXPECT_EQ(s.choice, DayChoice::WorkingDay);
    EXPECT_EQ(s.from + s.to, QStringLiteral("10:0014:00"));
    EXPECT_EQ(s.weekdays, (std::array<bool, 7>{false, false, false, false, false, true, false}));
}

using ShownMonth = CalendarTables;

TEST_F(ShownMonth, PersonalMonthStartsAsACopyOfTheFirmMonth)
{
    Schedule s;
    s.choice = DayChoice::DayOff;
    s.days = 1;
    s.weekdays.fill(true);
    ASSERT_TRUE(saveSchedule({2017, 3, 6}, QStringLiteral("F"), 0, s));

    auto month = prepareCalendarMonth(2017, 3, QStringLiteral("P"), 12);
    ASSERT_TRUE(month);
    // The month is indexed from 0: [5] is 6 March, changed in the firm month before the copy, and
    // [6] is 7 March, still as the default has it.
    EXPECT_EQ((*month)[5].kind, QStringLiteral("W"));
    EXPECT_EQ((*month)[6].kind + (*month)[6].from, QStringLiteral("R08:00"));

    // A later change of the firm month does not reach it.
    s.choice = DayChoice::Holiday;
    ASSERT_TRUE(saveSchedule({2017, 3, 7}, QStringLiteral("F"), 0, s));
    month = prepareCalendarMonth(2017, 3, QStringLiteral("P"), 12);
    ASSERT_TRUE(month);
    EXPECT_EQ((*month)[6].kind, QStringLiteral("R"));
    EXPECT_EQ(dayOf(2017, 3, 7), QStringLiteral("S 00:00-00:00"));
}

TEST_F(ShownMonth, RecordWithoutKindOfCalendarIsDeleted)
{
    // The record has S on its first day where the default pattern has W, so the kind returned
    // tells whether this record was used.
    zep::personnel::testing::addRecord(day(),
                                       {{"ROK", 2017}, {"MIESIAC", 4}, {"KOD", 0}, {"D_01", "S"}});
    auto month = prepareCalendarMonth(2017, 4, QStringLiteral("F"), 0);
    ASSERT_TRUE(month);
    EXPECT_EQ((*month)[0].kind, QStringLiteral("W")); // a Saturday of the default pattern
    ASSERT_TRUE(day().setOrder(1));
    // The key is the year, the month padded to two places and the kind of calendar, blank here as
    // in the record.
    auto found = day().seek("2017 4 ");
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);
}

} // namespace
