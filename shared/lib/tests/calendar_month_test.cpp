/*
 * Checks how dod_kal_m makes month records in FREE_DAY, using a real table and index in a
 * temporary folder. The fixture opens the table in a session under the alias DAY, and the tests
 * pass that session to dod_kal_m. They then call month(), which seeks a record and leaves the
 * cursor on it; text() and day->replace() work on whatever record is current, so a month() call
 * has to come before them.
 */
#include "shared/lib/calendar_month.h"

#include "shared/lib/dialog_port.h"
#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/cdx_index.h"
#include "testsupport/held_elsewhere.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace zep;

namespace {

// FREE_DAY with its tag in a folder of its own, open as DAY.
class CalendarMonth : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = QDir(dir.path()).filePath("FREE_DAY.DBF").toStdString();
        store::TableSpec desc;
        desc.fields = schema::findTable("FREE_DAY")->layout();
        desc.flags = store::kFlagStructuralIndex;
        ASSERT_TRUE(store::Table::create(path, desc));
        {
            // This handle is exclusive, so the block ends it before the session opens the same
            // file below.
            auto table = store::Table::open(path, {true, false});
            ASSERT_TRUE(table);
            auto index = store::CdxIndex::create(store::structuralIndexPath(path), (*table)->fields());
            ASSERT_TRUE(index);
            for (const schema::TagDef* tag : schema::tagsOf("FREE_DAY"))
                ASSERT_TRUE((*index)->addTag({tag->tag, tag->key, "", false}, 0, nullptr));
        }
        store::AreaOptions options;
        options.alias = "DAY";
        ASSERT_TRUE(session.open(path, options));
        day = session.cursor("DAY");
        // The lookups depend on the index: month() seeks by key, and dod_kal_m fails without it,
        // as FailureIsReported shows.
        ASSERT_TRUE(store::attachStructuralIndex(day->table()));
    }

    // The day kinds and hours of a month record, "" when it does not exist.
    std::string month(int year, int m, const QString& kind, int number)
    {
        (void)day->setOrder(1);
        // A failed seek and a missing key both give "", so an empty result alone does not tell an
        // error from an absent month.
        auto found = day->seek(calendarKey(year, m, kind, number).toStdString());
        if (!found || !*found)
            return "";
        std::string kinds;
        // Each of the 31 day fields adds its kind, or '.' when blank. With one-letter kinds, day d
        // is at index d - 1, which the tests rely on.
        for (int d = 1; d <= 31; ++d)
            kinds += text("D_" + two(d)).empty() ? "." : text("D_" + two(d));
        return kinds;
    }
    // Reads the current record and drops the blanks that pad the field, so a blank field gives "".
    std::string text(const std::string& field)
    {
        auto v = day->get(field);
        std::string s = v->text();
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    // Makes the two-digit ending of the day fields: 5 gives "05", hence D_05, OD_05 and DO_05.
    static std::string two(int d) { return (d < 10 ? "0" : "") + std::to_string(d); }
    int records() { return static_cast<int>(*day->recordCount()); }

    QTemporaryDir dir;
    store::Session session;
    store::Cursor* day = nullptr;
};

TEST_F(CalendarMonth, DefaultFirmMonth)
{
    // The number 55 is passed, yet the record is sought under 0: for kind F the number does not
    // enter the key.
    ASSERT_TRUE(dod_kal_m(session, 2017, 5, QStringLiteral("F"), 55));
    const std::string kinds = month(2017, 5, QStringLiteral("F"), 0);
    ASSERT_EQ(kinds.size(), 31u);
    std::map<char, int> count;
    for (char k : kinds)
        ++count[k];
    // May 2017 has 31 days: Saturdays 6, 13, 20 and 27 give four W; Sundays 7, 14, 21 and 28 with
    // the holidays on 1 and 3 May give six S; 31 - 4 - 6 leaves 21 R.
    EXPECT_EQ(count['R'], 21);
    EXPECT_EQ(count['W'], 4);
    EXPECT_EQ(count['S'], 6);
    struct Day {
        int d;
        const char* kind;
        const char* from;
        const char* to;
    };
    // The fields are read from the record that month() found above. Free days carry 00:00 for both
    // hours, not blanks.
    for (const Day& c : {Day{1, "S", "00:00", "00:00"}, Day{3, "S", "00:00", "00:00"},
                         Day{2, "R", "08:00", "16:00"}, Day{6, "W", "10:00", "14:00"},
                         Day{7, "S", "00:00", "00:00"}}) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(text("D_" + two(c.d)), c.kind);
        EXPECT_EQ(text("OD_" + two(c.d)), c.from);
        EXPECT_EQ(text("DO_" + two(c.d)), c.to);
    }
    EXPECT_EQ(text("TYP_GRAF"), "F");
}

TEST_F(CalendarMonth, MonthLengthsAndHolidaysOnWeekends)
{
    ASSERT_TRUE(dod_kal_m(session, 2016, 2, QStringLiteral("F"), 0));
    // 2016 is a leap year, so index 28 is 29 February, a Monday and a working day; the slots for
    // days 30 and 31 stay blank.
    EXPECT_EQ(month(2016, 2, QStringLiteral("F"), 0).substr(28), "R..");
    ASSERT_TRUE(dod_kal_m(session, 2017, 4, QStringLiteral("F"), 0));
    // Index 30 is day 31, which April lacks.
    EXPECT_EQ(month(2017, 4, QStringLiteral("F"), 0)[30], '.');
    // 26 December 2015 is a Saturday: a holiday all the same.
    ASSERT_TRUE(dod_kal_m(session, 2015, 12, QStringLiteral("F"), 0));
    EXPECT_EQ(month(2015, 12, QStringLiteral("F"), 0)[25], 'S');
    EXPECT_EQ(text("OD_26"), "00:00");
}

TEST_F(CalendarMonth, PersonalMonthCopiesTheFirmMonthAsItStands)
{
    ASSERT_TRUE(dod_kal_m(session, 2017, 5, QStringLiteral("F"), 0));
    ASSERT_FALSE(month(2017, 5, QStringLiteral("F"), 0).empty());
    // The month() call above left the cursor on the firm record, which is now changed by hand. 2
    // May would be R from 08:00 by default, so W and 00:00 in the personal month can only come
    // from copying.
    ASSERT_TRUE(day->replace("D_02", "W"));
    ASSERT_TRUE(day->replace("OD_02", "00:00"));
    ASSERT_TRUE(day->replace("T_00", "uwagi"));

    ASSERT_TRUE(dod_kal_m(session, 2017, 5, QStringLiteral("P"), 7));
    const std::string kinds = month(2017, 5, QStringLiteral("P"), 7);
    // The second month() call moves the cursor to the firm record, so the personal month is sought
    // again before its fields are read.
    EXPECT_EQ(kinds, month(2017, 5, QStringLiteral("F"), 0));
    (void)month(2017, 5, QStringLiteral("P"), 7);
    EXPECT_EQ(text("D_02"), "W");
    EXPECT_EQ(text("OD_02"), "00:00");
    EXPECT_EQ(text("T_00"), "uwagi");
    EXPECT_EQ(text("TYP_GRAF"), "P");
    EXPECT_EQ(day->get("KOD")->number(), 7);
    EXPECT_EQ(records(), 2);

    // Asked again, nothing is added or changed.
    ASSERT_TRUE(dod_kal_m(session, 2017, 5, QStringLiteral("P"), 7));
    ASSERT_TRUE(dod_kal_m(session, 2017, 5, QStringLiteral("F"), 0));
    EXPECT_EQ(records(), 2);
}

TEST_F(CalendarMonth, PersonalMonthMakesTheMissingFirmMonthFirst)
{
    ASSERT_TRUE(dod_kal_m(session, 2017, 6, QStringLiteral("P"), 3));
    EXPECT_FALSE(month(2017, 6, QStringLiteral("F"), 0).empty());
    EXPECT_FALSE(month(2017, 6, QStringLiteral("P"), 3).empty());
    // Only the personal month was asked for; the second record is the firm month made on the way.
    EXPECT_EQ(records(), 2);
}

TEST_F(CalendarMonth, FailureIsReported)
{
    // Without the index the month cannot be looked for.
    day->table().setIndex(nullptr);
    EXPECT_FALSE(dod_kal_m(session, 2017, 5, QStringLiteral("F"), 0));
    EXPECT_EQ(records(), 0);
}

// While another workstation holds the table, the month is not made twice: the request fails
// and appends nothing; once the table is free it is made.
TEST_F(CalendarMonth, LockedByAnotherWorkstation)
{
    zep::testing::HeldElsewhere other(day->table().path(), zep::testing::HeldElsewhere::Lock::File);
    // Makes sure the lock is really held; otherwise the refusal expected next would test nothing.
    ASSERT_TRUE(other.holding());
    EXPECT_FALSE(dod_kal_m(session, 2017, 5, QStringLiteral("F"), 0));
    EXPECT_EQ(records(), 0);
    other.release();
    EXPECT_TRUE(dod_kal_m(session, 2017, 5, QStringLiteral("F"), 0));
    EXPECT_EQ(records(), 1);
}

TEST_F(CalendarMonth, WithoutTheTableNothingIsDone)
{
    // DAY is not open in this session, and that counts as success with nothing to do, unlike a
    // missing index, which is a failure.
    store::Session empty;
    EXPECT_TRUE(dod_kal_m(empty, 2017, 5, QStringLiteral("F"), 0));
}

} // namespace
