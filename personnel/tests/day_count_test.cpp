/*
 * Checks the rebuild of the monthly day totals, and the counting of days, against figures worked
 * out by hand. Absence pieces in prw, with their dates, type and settlement month, go through
 * check_days or check_days_of, which write a record per employee and month into udn; totals()
 * reads it back. DNI_000 holds the working days within employment, the following counters the days
 * of each absence type. In this data type 1 counts working days, type 2 nothing and type 3 every
 * kind of day. il_days and countDays count a range directly.
 */
#include "personnel/day_count.h"
#include "personnel/tests/absence_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;
using zep::personnel::testing::AbsenceData;
using zep::personnel::testing::everyDayWorking;
using zep::personnel::testing::on;

namespace {

// The days of the default firm pattern: in 2017 January has 22 working days, February 20,
// March 23.
struct Absences : AbsenceData {
    // A null date stands for no limit on that side of the employment.
    void employee(int kod, QDate hired = {}, QDate dismissed = {})
    {
        AbsenceData::employee(kod, "Kowalski", "Jan", hired, dismissed);
    }
    // year and month are the month of settlement, stored apart from the dates, so a piece can be
    // charged to a month its days do not lie in.
    void piece(int kod, store::Date from, store::Date to, int type, int year, int month)
    {
        addRecord(prw, {{"KOD", kod}, {"DATA_OD", from}, {"DATA_DO", to}, {"KOD_DW", type},
                        {"ROK", year}, {"MIESIAC", month}});
    }
    // The counters of the employee's month: DNI_000, DNI_001, DNI_002, DNI_003; empty when
    // there is no record.
    std::vector<int> totals(int kod, int year, int month)
    {
        // The key is made of blank-padded numbers, 4, 4 and 2 wide: employee 5 in March 2017 is "
        // 52017 3".
        EXPECT_TRUE(udn.setOrder(1));
        auto found = udn.seek((str(kod, 4) + str(year, 4) + str(month, 2)).toStdString());
        if (!found || !*found)
            return {};
        std::vector<int> out;
        for (const char* f : {"DNI_000", "DNI_001", "DNI_002", "DNI_003"})
            out.push_back(static_cast<int>(numberOf(udn, f)));
        return out;
    }
    // Freed records are counted too, so an unchanged count shows that a rebuild reused records
    // instead of appending.
    std::uint32_t records() { return *udn.recordCount(); }
};

TEST(CheckDays, DayTotalsMatchAHandCount)
{
    // From Friday 10 March there are 1 + 5 + 5 + 5 = 16 working days, up to Monday the 20th 3 + 5
    // + 5 + 1 = 14, and between both 7. Absences are not taken off DNI_000, nor are they cut to
    // the employment: 6 to 12 March stays 5 days even for someone hired on the 10th.
    struct Case {
        const char* name;
        QDate hired, dismissed;
        std::vector<std::tuple<store::Date, store::Date, int, int>> pieces; // from, to, type, month
        // An empty list means no record: no piece is settled in that month, even if the days of
        // one lie there.
        std::vector<std::vector<int>> expected; // January, February, March
    };
    const store::Date mar6 = on(2017, 3, 6), mar12 = on(2017, 3, 12);
    const std::vector<Case> cases = {
        {"hired on the 10th counts from the 10th", QDate(2017, 3, 10), {}, {{mar6, mar12, 1, 3}},
         {{}, {}, {16, 5, 0, 0}}},
        {"dismissed on the 20th counts up to the 20th", QDate(2010, 1, 4), QDate(2017, 3, 20),
         {{mar6, mar12, 1, 3}}, {{}, {}, {14, 5, 0, 0}}},
        {"both limits in the month", QDate(2017, 3, 10), QDate(2017, 3, 20), {{mar6, mar12, 1, 3}},
         {{}, {}, {7, 5, 0, 0}}},
        {"no kind ticked counts 0, S W R every day", {}, {},
         {{mar6, mar12, 2, 3}, {mar6, mar12, 3, 3}}, {{}, {}, {23, 0, 0, 7}}},
        {"an absence across three months", {}, {},
         {{on(2017, 1, 30), on(2017, 1, 31), 1, 1}, {on(2017, 2, 1), on(2017, 2, 28), 1, 2},
          {on(2017, 3, 1), on(2017, 3, 2), 1, 3}},
         {{22, 2, 0, 0}, {20, 20, 0, 0}, {23, 2, 0, 0}}},
        {"January's days settled in February", {}, {}, {{on(2017, 1, 30), on(2017, 1, 31), 3, 2}},
         {{}, {20, 0, 0, 2}, {}}},
        {"a type outside 1..40 still makes the month", {}, {}, {{mar6, mar12, 41, 3}},
         {{}, {}, {23, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Absences t;
        t.employee(5, c.hired, c.dismissed);
        for (const auto& [from, to, type, month] : c.pieces)
            t.piece(5, from, to, type, 2017, month);
        ASSERT_TRUE(check_days(t.data.session(), 2017));
        for (int m = 1; m <= 3; ++m)
            EXPECT_EQ(t.totals(5, 2017, m), c.expected[m - 1]) << "month " << m;
    }
}

TEST(CheckDays, OwnCalendarAndUnknownEmployee)
{
    Absences t;
    // Employee 6 works every day of March on an own calendar; employee 9 is not in PRAC.
    t.employee(6);
    ASSERT_TRUE(dod_kal_m(t.data.session(), 2017, 3, QStringLiteral("P"), 6));
    // everyDayWorking gets the calendar cursor but no month, so it must follow the call that made
    // the employee's month.
    everyDayWorking(t.day);
    t.piece(6, on(2017, 3, 4), on(2017, 3, 5), 1, 2017, 3);
    t.piece(9, on(2017, 3, 4), on(2017, 3, 5), 1, 2017, 3);
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    // 4 and 5 March are a weekend: both count on the own calendar and neither on the firm's, which
    // also serves an employee missing from PRAC.
    EXPECT_EQ(t.totals(6, 2017, 3), (std::vector<int>{31, 2, 0, 0}));
    EXPECT_EQ(t.totals(9, 2017, 3), (std::vector<int>{23, 0, 0, 0}));
}

TEST(CheckDays, RebuildsLaterYearsAndReusesItsRecords)
{
    Absences t;
    t.employee(5);
    t.piece(5, on(2017, 3, 6), on(2017, 3, 12), 1, 2017, 3);
    t.piece(5, on(2018, 1, 8), on(2018, 1, 9), 1, 2018, 1);
    // A total of an earlier year stays as it was.
    addRecord(t.udn, {{"KOD", 5}, {"ROK", 2016}, {"MIESIAC", 4}, {"DNI_001", 3}});
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    ASSERT_EQ(t.totals(5, 2018, 1), (std::vector<int>{22, 2, 0, 0}));
    const std::uint32_t after = t.records();

    // Rebuilding again neither adds nor leaves deleted records behind.
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    EXPECT_EQ(t.records(), after);

    // The later year's piece deleted: its month goes at the next rebuild.
    ASSERT_TRUE(t.prw.setOrder(1));
    // Order 1 begins with the year, so this finds the one piece of 2018.
    ASSERT_TRUE(*t.prw.seek("2018"));
    ASSERT_TRUE(t.prw.deleteRecord());
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    EXPECT_TRUE(t.totals(5, 2018, 1).empty());
    EXPECT_EQ(t.totals(5, 2017, 3), (std::vector<int>{23, 5, 0, 0}));
    EXPECT_EQ(t.totals(5, 2016, 4), (std::vector<int>{0, 3, 0, 0}));
    // The month left without a piece loses its record, but the freed record stays in the file,
    // hence the same count.
    EXPECT_EQ(t.records(), after);

    // A new month takes the record freed before.
    t.piece(5, on(2017, 2, 6), on(2017, 2, 6), 1, 2017, 2);
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    EXPECT_EQ(t.totals(5, 2017, 2), (std::vector<int>{20, 1, 0, 0}));
    EXPECT_EQ(t.records(), after);

    EXPECT_EQ(t.dialogs.shown.front().kind, Shown::Kind::Wait);
    EXPECT_EQ(t.dialogs.shown.front().text, QStringLiteral("Analiza kartoteki dni wolnych - czekaj..."));
}

// Every live day-total record as (employee, year, month, DNI_000..DNI_003), in key order.
std::vector<std::vector<int>> liveTotals(store::Cursor& udn)
{
    std::vector<std::vector<int>> all;
    // A separate cursor over the shared table leaves the position and order of udn alone.
    store::Cursor c(udn.sharedTable());
    for (c.goTop(); !c.eof(); c.skip()) {
        std::vector<int> row;
        for (const char* f : {"KOD", "ROK", "MIESIAC", "DNI_000", "DNI_001", "DNI_002", "DNI_003"})
            row.push_back(static_cast<int>(numberOf(c, f)));
        all.push_back(row);
    }
    // Two rebuilds may put the same totals into different freed records, so the rows are sorted to
    // compare content alone.
    std::sort(all.begin(), all.end());
    return all;
}

TEST(CheckDays, RebuildOfChangedEmployeesEqualsTheWholeRebuild)
{
    // Employees 1, 10 and 100 share the first digits of their keys; 2 has pieces in 2016
    // (before the rebuilt years) and 2018; all are rebuilt once, then 10 and 2 change.
    Absences t;
    for (int kod : {1, 2, 10, 100})
        t.employee(kod, kod == 10 ? QDate(2017, 3, 10) : QDate());
    // For 2017 the data starts with firm calendars up to March, and later steps settle pieces in
    // April and May.
    for (int m = 4; m <= 12; ++m)
        ASSERT_TRUE(dod_kal_m(t.data.session(), 2017, m, QStringLiteral("F"), 0));
    for (int kod : {1, 2, 10, 100}) {
        t.piece(kod, on(2017, 1, 9), on(2017, 1, 13), 1, 2017, 1);
        t.piece(kod, on(2017, 3, 6), on(2017, 3, 8), 3, 2017, 3);
    }
    t.piece(2, on(2016, 12, 5), on(2016, 12, 6), 1, 2016, 12);
    t.piece(2, on(2018, 1, 8), on(2018, 1, 9), 1, 2018, 1);
    // The piece of 5 and 6 December would give 2, so a surviving 7 shows that 2016 was not
    // recounted.
    addRecord(t.udn, {{"KOD", 2}, {"ROK", 2016}, {"MIESIAC", 12}, {"DNI_001", 7}});
    ASSERT_TRUE(check_days(t.data.session(), 2017));

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // Order 2 begins with the employee, then the year and month, so this takes the earliest piece;
    // the padded "  10" cannot match 1 or 100. A failed ASSERT leaves just the lambda, and the
    // test goes on.
    auto deleteFirst = [&](int kod) {
        ASSERT_TRUE(t.prw.setOrder(2));
        ASSERT_TRUE(*t.prw.seek(str(kod, 4).toStdString()));
        ASSERT_TRUE(t.prw.deleteRecord());
    };
    // The changes pile up on the same tables, so their order matters: deleteFirst(10) takes
    // January, and March must still be there for the next step to move to April.
    const std::vector<Change> changes = {
        {"a new month", [&] { t.piece(10, on(2017, 2, 6), on(2017, 2, 7), 1, 2017, 2); }},
        {"the only piece of a month deleted", [&] { deleteFirst(10); }},
        {"a piece settled in another month", [&] {
             ASSERT_TRUE(t.prw.setOrder(2));
             ASSERT_TRUE(*t.prw.seek((str(10, 4) + "2017 3").toStdString()));
             ASSERT_TRUE(t.prw.replace("MIESIAC", 4));
         }},
        {"a later year's piece deleted", [&] {
             ASSERT_TRUE(t.prw.setOrder(2));
             ASSERT_TRUE(*t.prw.seek((str(2, 4) + "2018").toStdString()));
             ASSERT_TRUE(t.prw.deleteRecord());
         }},
        {"an earlier year's piece", [&] { t.piece(2, on(2016, 12, 12), on(2016, 12, 13), 1, 2016, 12); }},
        {"an own calendar", [&] {
             ASSERT_TRUE(dod_kal_m(t.data.session(), 2017, 1, QStringLiteral("P"), 10));
             everyDayWorking(t.day);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        ASSERT_TRUE(check_days_of(t.data.session(), 2017, {2, 10}));
        // The partial result must be copied out before the whole rebuild rewrites the table.
        // Equality also shows that employees 1 and 100, not named in the call, kept their totals.
        const auto partial = liveTotals(t.udn);
        ASSERT_TRUE(check_days(t.data.session(), 2017));
        EXPECT_EQ(partial, liveTotals(t.udn));
    }
    EXPECT_EQ(t.totals(2, 2016, 12), (std::vector<int>{0, 7, 0, 0})); // an earlier year stays
    // The rebuild reuses the records it frees: the file does not grow.
    const std::uint32_t records = t.records();
    t.piece(10, on(2017, 5, 8), on(2017, 5, 8), 1, 2017, 5);
    ASSERT_TRUE(check_days_of(t.data.session(), 2017, {10}));
    EXPECT_EQ(t.records(), records);
    // May 2017 has 23 weekdays, less the holidays on the 1st and 3rd: 21.
    EXPECT_EQ(t.totals(10, 2017, 5), (std::vector<int>{21, 1, 0, 0}));
}

TEST(CheckDays, WaitsForAnotherWorkstationsRebuild)
{
    Absences t;
    t.employee(5);
    t.piece(5, on(2017, 3, 6), on(2017, 3, 12), 1, 2017, 3);
    // ready carries the child's answer to the test and release the word to let go; without them
    // the rebuild could start before the lock is taken.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other workstation: holds the table's file lock until told to let go.
        auto table = store::Table::open(t.data.file("UKL_DNI.DBF"));
        const bool locked = table && (*table)->lockFile();
        char c = locked ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit ends the child without running the destructors and the remaining tests it
        // inherited through fork.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // While the table is held, the call gives up after its limit of 300: one message, and no total
    // is written.
    EXPECT_FALSE(check_days(t.data.session(), 2017, {}, 300));
    EXPECT_TRUE(t.totals(5, 2017, 3).empty());
    EXPECT_EQ(t.dialogs.messages().size(), 1);
    (void)!write(release[1], &c, 1);
    // The child keeps the lock until it exits, so the second rebuild has to wait for that or could
    // meet the lock again.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(check_days(t.data.session(), 2017, {}, 300));
    EXPECT_EQ(t.totals(5, 2017, 3), (std::vector<int>{23, 5, 0, 0}));
}

TEST(CheckDays, AMonthThatCannotBeCountedNamesTheEmployeeAndThePiece)
{
    Absences t;
    t.employee(5);
    // Settlement month 13 cannot be counted. That makes the result false but does not end the
    // rebuild, so the March piece is still processed.
    t.piece(5, {2017, 1, 30}, {2017, 1, 31}, 1, 2017, 13);
    t.piece(5, {2017, 3, 6}, {2017, 3, 10}, 1, 2017, 3);
    EXPECT_FALSE(check_days(t.data.session(), 2017));
    EXPECT_EQ(t.dialogs.messages(),
              QStringList{QStringLiteral(
                  "Nie można policzyć dni pracownika 5 Kowalski Jan za miesiąc rozliczenia 13/2017 "
                  "(nieobecność od 2017.01.30 do 2017.01.31, rodzaj 001): miesiąc musi leżeć w przedziale "
                  "od 1 do 12. Popraw miesiąc rozliczenia w rejestrze nieobecności.")});
    // The months that can be counted are rebuilt all the same.
    EXPECT_EQ(t.totals(5, 2017, 3), (std::vector<int>{23, 5, 0, 0}));
}

TEST(IlDays, CountsOnOwnAndFirmCalendars)
{
    Absences t;
    t.employee(5);
    // An own calendar for January only, every day a working day.
    ASSERT_TRUE(dod_kal_m(t.data.session(), 2017, 1, QStringLiteral("P"), 5));
    everyDayWorking(t.day);
    const QDate jan30(2017, 1, 30), feb5(2017, 2, 5);
    // Both ends of the range count: 30 and 31 January give 2, and Wednesday 1 to Friday 3 February
    // give 3.
    EXPECT_EQ(il_days(t.data.session(), jan30, feb5, 5, 1), 2 + 3); // own, then firm's
    EXPECT_EQ(il_days(t.data.session(), jan30, feb5, 0, 1), 2 + 3);
    // 1 January 2017 is a Sunday, a working day on the own calendar but not on the firm's, which
    // employee 0 stands for.
    EXPECT_EQ(il_days(t.data.session(), QDate(2017, 1, 1), QDate(2017, 1, 1), 5, 1), 1);
    EXPECT_EQ(il_days(t.data.session(), QDate(2017, 1, 1), QDate(2017, 1, 1), 0, 1), 0);
    // Over the same 7 days type 2 counts no kind of day and type 3 every kind; a range that ends
    // before it starts gives 0.
    EXPECT_EQ(il_days(t.data.session(), jan30, feb5, 5, 2), 0);
    EXPECT_EQ(il_days(t.data.session(), jan30, feb5, 5, 3), 7);
    EXPECT_EQ(il_days(t.data.session(), feb5, jan30, 5, 3), 0);
    EXPECT_TRUE(t.dialogs.shown.empty());

    // A month without a firm calendar: the message, and 0 whatever was counted before.
    EXPECT_EQ(countDays(t.data.session(), QDate(2017, 3, 30), QDate(2017, 4, 2), 5, 3), std::nullopt);
    // countDays returns nullopt to tell a failure from a true 0. This check must come before the
    // loop below, which creates the April calendar.
    EXPECT_EQ(t.dialogs.messages(),
              QStringList{QStringLiteral("Nie został zdefiniowany kalendarz za KWIECIEŃ 2017 roku...")});

    // A count above 1000 days gives 0; 1000 itself stands.
    for (int y = 2017; y <= 2019; ++y)
        for (int m = 1; m <= 12; ++m)
            ASSERT_TRUE(dod_kal_m(t.data.session(), y, m, QStringLiteral("F"), 0));
    // Both ends count, so adding 999 days makes a range of 1000 and adding 1000 makes 1001. The
    // three years to the end of 2019 have 3 * 365 = 1095 days.
    const QDate start(2017, 1, 1);
    for (auto [last, days] : {std::pair{QDate(2019, 12, 31), 0}, {start.addDays(999), 1000},
                              {start.addDays(1000), 0}})
        EXPECT_EQ(il_days(t.data.session(), start, last, 0, 3), days) << last.toString().toStdString();
}

TEST(DayNames, TypesAndEmployees)
{
    Absences t;
    t.employee(5);
    // Within 1 to 40 a type without a name yields 40 blanks; outside that range the text is empty.
    EXPECT_EQ(opis_dw(1), QStringLiteral("Urlop wypoczynkowy"));
    EXPECT_EQ(opis_dw(4), QString(40, u' '));
    EXPECT_EQ(opis_dw(0), QString());
    EXPECT_EQ(opis_dw(41), QString());
    EXPECT_EQ(opis_pr(t.data.session(), 5), QStringLiteral("Kowalski Jan"));
    EXPECT_EQ(opis_pr(t.data.session(), 55), QString());
    EXPECT_TRUE(t.prac.eof());
}

} // namespace
