/*
 * Checks the recording, settling, recounting, export and yearly totals of absences against a data
 * folder built anew in each test. addAbsence cuts a period into one piece per calendar month,
 * employeePieces lists the pieces newest first, and later calls address a piece by its record
 * number. The expected day counts rest on the fixture: type 1 counts working days, type 3 every
 * day, and firm calendars exist from December 2016 to March 2017 only.
 */
#include "personnel/absences.h"
#include "personnel/day_count.h"
#include "personnel/tests/absence_fixture.h"
#include "shared/lib/conv.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;
using zep::personnel::testing::AbsenceData;

namespace {

// Employee 5 among the absence tables of AbsenceData.
struct Absences : AbsenceData {
    Absences() { employee(5, "Żółkiewska", "Łucja"); }
    int pieces() { return static_cast<int>(employeePieces(session(), 5).size()); }
};

TEST(AbsenceEntry, SplitsByCalendarMonth)
{
    Absences t;
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2017, 1, 30), QDate(2017, 3, 2), 1), AddOutcome::Added);
    const std::vector<AbsencePiece> p = employeePieces(t.data.session(), 5);
    ASSERT_EQ(p.size(), 3u);
    struct Want { QDate from, to; int days, year, month, length; };
    // January gives Monday the 30th and Tuesday the 31st, February its 20 working days, March the
    // 1st and 2nd. The last number is the length of the whole month, not of the piece.
    const Want want[] = {{QDate(2017, 3, 1), QDate(2017, 3, 2), 2, 2017, 3, 31},
                         {QDate(2017, 2, 1), QDate(2017, 2, 28), 20, 2017, 2, 28},
                         {QDate(2017, 1, 30), QDate(2017, 1, 31), 2, 2017, 1, 31}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].from, want[i].from);
        EXPECT_EQ(p[i].to, want[i].to);
        EXPECT_EQ(p[i].days, want[i].days);
        EXPECT_EQ(p[i].year, want[i].year);
        EXPECT_EQ(p[i].month, want[i].month);
        EXPECT_EQ(p[i].length, want[i].length);
        EXPECT_EQ(p[i].type, 1);
        EXPECT_EQ(p[i].code, QStringLiteral("ZAS"));
    }
    // Across the year end.
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2016, 12, 20), QDate(2017, 1, 10), 3), AddOutcome::Added);
    const std::vector<AbsencePiece> q = employeePieces(t.data.session(), 5);
    ASSERT_EQ(q.size(), 5u);
    // The first three pieces are still those of the absence above, so the new ones follow at 3 and
    // 4. Type 3 counts weekends and holidays too: 10 days in January and 12 from the 20th to the
    // 31st of December.
    EXPECT_EQ(q[3].from, QDate(2017, 1, 1));
    EXPECT_EQ(q[3].days, 10);
    EXPECT_EQ(q[4].from, QDate(2016, 12, 20));
    EXPECT_EQ(q[4].to, QDate(2016, 12, 31));
    EXPECT_EQ(q[4].year, 2016);
    EXPECT_EQ(q[4].days, 12);
}

TEST(AbsenceEntry, RefusesWhatItCannotRecord)
{
    struct Case {
        const char* name;
        QDate from, to;
        int type;
        AddOutcome outcome;
        const char* message;
    };
    // 4 and 5 February 2017 are a Saturday and a Sunday, which type 1 does not count. The period
    // into April is refused whole although its March days have a calendar. The overlap is a single
    // day, the 16th, and the message names the entry already there.
    const std::vector<Case> cases = {
        {"type 0", QDate(2017, 2, 1), QDate(2017, 2, 3), 0, AddOutcome::BadData, "Błędne dane..."},
        {"type 41", QDate(2017, 2, 1), QDate(2017, 2, 3), 41, AddOutcome::BadData, "Błędne dane..."},
        {"end before start", QDate(2017, 2, 3), QDate(2017, 2, 1), 1, AddOutcome::BadData, "Błędne dane..."},
        {"a weekend of working-day type", QDate(2017, 2, 4), QDate(2017, 2, 5), 1, AddOutcome::NothingCounted,
         "W podanym okresie żaden dzień nie liczy się dla typu 001 - nic nie zapisano..."},
        {"a month without calendar", QDate(2017, 3, 30), QDate(2017, 4, 2), 1, AddOutcome::NoCalendar,
         "Nie został zdefiniowany kalendarz za KWIECIEŃ 2017 roku..."},
        {"overlapping an absence", QDate(2017, 1, 9), QDate(2017, 1, 16), 3, AddOutcome::Overlap,
         "Nieobecność pokrywa się z wpisem Od dnia: 2017.01.16 do dnia: 2017.01.20, 001 - nic nie zapisano..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps the message list to that case, and the one piece
        // counted at the end is the absence entered here first.
        Absences t;
        ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2017, 1, 16), QDate(2017, 1, 20), 1), AddOutcome::Added);
        EXPECT_EQ(addAbsence(t.data.session(), 5, c.from, c.to, c.type), c.outcome);
        EXPECT_EQ(t.dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(t.pieces(), 1);
    }
    // Next to an absence, not over it.
    Absences t;
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2017, 1, 16), QDate(2017, 1, 20), 1), AddOutcome::Added);
    EXPECT_EQ(addAbsence(t.data.session(), 5, QDate(2017, 1, 21), QDate(2017, 1, 23), 3), AddOutcome::Added);
}

TEST(AbsenceEntry, SettlementDeleteAndRecount)
{
    Absences t;
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2017, 1, 30), QDate(2017, 1, 31), 1), AddOutcome::Added);
    AbsencePiece p = employeePieces(t.data.session(), 5).front();
    for (int month : {0, 13})
        EXPECT_FALSE(setSettlement(t.data.session(), p.recno, 2017, month)) << month;
    EXPECT_EQ(employeePieces(t.data.session(), 5).front().month, 1);
    ASSERT_TRUE(setSettlement(t.data.session(), p.recno, 2017, 2));
    ASSERT_TRUE(check_days(t.data.session(), 2017));
    p = employeePieces(t.data.session(), 5).front();
    // The settlement moved to February must survive check_days, while the count and the length of
    // 31 still come from January, where the days lie.
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.days, 2);
    EXPECT_EQ(p.length, 31);

    // A working day made free in the calendar: the stored count follows only on a recount.
    ASSERT_TRUE(t.day.setOrder(1));
    // The firm calendar is kept under kind F with person 0. Its record must be found first, as
    // replace writes to the current one.
    ASSERT_TRUE(*t.day.seek(calendarKey(2017, 1, QStringLiteral("F"), 0).toStdString()));
    ASSERT_TRUE(t.day.replace("D_31", "W"));
    EXPECT_EQ(employeePieces(t.data.session(), 5).front().days, 2);
    // The 30th still counts and the 31st no longer does, so 2 becomes 1.
    EXPECT_EQ(recountPiece(t.data.session(), p.recno), 1);
    EXPECT_EQ(employeePieces(t.data.session(), 5).front().days, 1);

    ASSERT_TRUE(setPieceDeleted(t.data.session(), p.recno, true));
    EXPECT_EQ(t.pieces(), 0);
    // The record number still reaches the piece after deletion, though employeePieces no longer
    // lists it.
    ASSERT_TRUE(setPieceDeleted(t.data.session(), p.recno, false));
    EXPECT_EQ(t.pieces(), 1);
}

TEST(AbsenceRegister, ExportsTheYearOfTheFirstDays)
{
    Absences t;
    t.employee(6, "Nowak", "Jan");
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2016, 12, 20), QDate(2017, 1, 10), 1), AddOutcome::Added);
    ASSERT_EQ(addAbsence(t.data.session(), 6, QDate(2016, 12, 5), QDate(2016, 12, 6), 3), AddOutcome::Added);
    ASSERT_EQ(addAbsence(t.data.session(), 6, QDate(2016, 12, 12), QDate(2016, 12, 12), 3), AddOutcome::Added);
    // The front piece is the newest, here the single day of 12 December, so the export must leave
    // it out and keep the 5th and 6th.
    ASSERT_TRUE(setPieceDeleted(t.data.session(), employeePieces(t.data.session(), 6).front().recno, true));
    const std::uint32_t pracAt = t.prac.recno();

    const QString folder = t.data.path() + u'/';
    QString file, error;
    ASSERT_TRUE(exportYear(t.data.session(), 2016, folder, &file, &error)) << error.toStdString();
    EXPECT_EQ(file, folder + QStringLiteral("dni_wolne_2016"));
    EXPECT_EQ(t.prac.recno(), pracAt);
    // A year without absences still gives a workbook, holding the heading row alone.
    ASSERT_TRUE(exportYear(t.data.session(), 2018, folder, &file, &error));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("dni_wolne_2018.xls")));

    const QString py = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (py.isEmpty() || QProcess::execute(py, {QStringLiteral("-c"), QStringLiteral("import xlrd")}) != 0)
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/setup installs it)";
    QProcess p;
    p.start(py, {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xlrd
for name in sys.argv[1:]:
    s = xlrd.open_workbook(name).sheet_by_index(0)
    for r in range(s.nrows):
        print('|'.join(str(v) for v in s.row_values(r)))
)"),
                 folder + QStringLiteral("dni_wolne_2016.xls"), folder + QStringLiteral("dni_wolne_2018.xls")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // December 2016: the 20th to the 31st hold 8 working days (the 26th is a holiday).
    const QStringList want = {
        QStringLiteral("kod|pracownik|data_od|data_do|dni|typ|opis"),
        QStringLiteral("5.0|Żółkiewska Łucja|42724.0|42735.0|8.0|1.0|Urlop wypoczynkowy"),
        QStringLiteral("6.0|Nowak Jan|42709.0|42710.0|2.0|3.0|Zwolnienie"),
        QStringLiteral("kod|pracownik|data_od|data_do|dni|typ|opis"),
    };
    // The sheets are printed in argument order, so the second heading belongs to 2018. xlrd
    // returns numbers and dates as floating-point values, dates as day serials: 42724 is 20
    // December 2016 and 42735 the 31st.
    EXPECT_EQ(lines.join(u'\n').toStdString(), want.join(u'\n').toStdString());
}

TEST(LeaveLimits, SumsMatchTheDayTotals)
{
    Absences t;
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2017, 1, 30), QDate(2017, 3, 2), 1), AddOutcome::Added);
    ASSERT_EQ(addAbsence(t.data.session(), 5, QDate(2016, 12, 27), QDate(2016, 12, 28), 1), AddOutcome::Added);
    ASSERT_TRUE(check_days(t.data.session(), 2016));
    addRecord(t.lim, {{"KOD", 5}, {"KOD_DW", 1}, {"ROK", 2017}, {"DNI", 26}, {"DNI_NOM", 4}});

    std::vector<LimitRow> rows = leaveLimits(t.data.session(), 5, 2017);
    ASSERT_EQ(rows.size(), 3u); // the named types
    EXPECT_EQ(rows[0].type, 1);
    // Index 0 is the year asked for and index 1 the year before it. For 2017 the three pieces add
    // up to 2 + 20 + 2 = 24; 27 and 28 December 2016 give the 2.
    EXPECT_EQ(rows[0].used, (std::array<int, 4>{24, 2, 0, 0}));
    EXPECT_EQ(rows[0].limit, (std::array<int, 4>{26, 0, 0, 0}));
    EXPECT_EQ(rows[0].nominal, (std::array<int, 4>{4, 0, 0, 0}));
    EXPECT_EQ(rows[2].used, (std::array<int, 4>{0, 0, 0, 0}));

    // All four years are written, the missing rows made, none twice.
    ASSERT_TRUE(saveLimits(t.data.session(), 5, 1, 2017, {20, 26, 0, 0}, {0, 4, 0, 0}));
    // Only 2017 had a row, so the first save makes three more. The second must find all four and
    // change 20 to 21 without adding any.
    ASSERT_TRUE(saveLimits(t.data.session(), 5, 1, 2017, {21, 26, 0, 0}, {0, 4, 0, 0}));
    EXPECT_EQ(*t.lim.recordCount(), 4u);
    rows = leaveLimits(t.data.session(), 5, 2017);
    EXPECT_EQ(rows[0].limit, (std::array<int, 4>{21, 26, 0, 0}));
    EXPECT_EQ(rows[0].nominal, (std::array<int, 4>{0, 4, 0, 0}));
}

} // namespace
