/*
 * Checks the kalend window, which draws one shape_kal cell per day, and the graf_dnia dialog,
 * which sets the hours of a day. Both take a kind and a code: "F" with 0 for the firm, "P" with
 * the employee's code for a person. Building a kalend also creates the missing month in the
 * tables, while graf_dnia writes only on a successful save and then sets glob_kal to 1. A right
 * click on a cell hands its date to the schedule opener, replaced here by a lambda.
 */
#include "personnel/ui/kalend.h"

#include "personnel/tests/calendar_fixture.h"
#include "personnel/tests/fixture.h"
#include "personnel/ui/later.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace zep;
using zep::personnel::testing::CalendarTables;

namespace
{

class CalendarWindow : public CalendarTables
{
protected:
    void SetUp() override
    {
        // The application comes before the base SetUp, which this override would otherwise
        // replace: without the explicit call the calendar tables would not be prepared.
        zep::testing::testApp();
        CalendarTables::SetUp();
        // The blanks around the name must not reach the title, which is expected to read "Firma
        // ul. Polna 1 " with single spaces.
        pub().set(QStringLiteral("line_adr1"), QStringLiteral(" Firma  "));
        pub().set(QStringLiteral("line_adr2"), QStringLiteral("ul. Polna 1"));
    }

    // The day cells by day of the month (the bars left out).
    static std::map<QString, shape_kal*> daysOf(const kalend& window)
    {
        // Keys look like "2017.01.01". A day drawn twice would take one entry, so the cell count
        // is checked apart from the size of this map.
        std::map<QString, shape_kal*> days;
        for (shape_kal* cell : window.cells())
            if (!cell->isBar())
                days[cell->dayText()] = cell;
        return days;
    }

    static QString labelOf(shape_kal* cell)
    {
        auto* label = cell->findChild<QLabel*>(QStringLiteral("lab_kind"));
        // A cell without a caption gives an empty text, so the comparison fails instead of the
        // test crashing.
        return label ? label->text() : QString();
    }
};

TEST_F(CalendarWindow, FirmMonthDrawnWithItsKinds)
{
    kalend window({2017, 1, 1}, 1, QStringLiteral("F"), 0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalendarz - firma: Firma ul. Polna 1 "));
    const auto days = daysOf(window);
    ASSERT_EQ(days.size(), 31u);
    shape_kal* newYear = days.at(QStringLiteral("2017.01.01"));
    shape_kal* monday = days.at(QStringLiteral("2017.01.02"));
    shape_kal* saturday = days.at(QStringLiteral("2017.01.07"));
    // 1 January 2017 is both a Sunday and a holiday; the holiday wins, so the kind is S and not
    // the W of a free day.
    EXPECT_EQ(newYear->kind(), QStringLiteral("S"));
    EXPECT_EQ(labelOf(newYear), QStringLiteral("święto"));
    EXPECT_EQ(newYear->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(saturday->kind(), QStringLiteral("W"));
    EXPECT_EQ(labelOf(saturday), QStringLiteral("dzień wolny"));
    EXPECT_EQ(monday->kind(), QStringLiteral("R"));
    EXPECT_EQ(labelOf(monday), QStringLiteral("08:00 - 16:00"));
    // The month begins on a Sunday: a first row of one cell in the last column.
    EXPECT_GT(newYear->x(), saturday->x());
    // Rows are weeks from Monday to Sunday: the 2nd starts the second row and the 7th shares it.
    EXPECT_LT(newYear->y(), monday->y());
    EXPECT_EQ(monday->y(), saturday->y());
    // The firm calendar has no hours bars, and the month now exists.
    EXPECT_EQ(window.cells().size(), 31);
    EXPECT_TRUE(onMonth(2017, 1, "F", 0));
}

TEST_F(CalendarWindow, SpanOfNinetyDaysInACommonAndALeapYear)
{
    // From January: April is drawn in a common year only, and then whole.
    for (int year : {2016, 2017}) {
        // The months of 2017 up to March have 31 + 28 + 31 = 90 days, so 1 January plus 90 days is
        // 1 April. In 2016 February has 29 days and the same sum stops at 31 March, which leaves
        // April out.
        kalend window({year, 1, 1}, 90, QStringLiteral("F"), 0);
        const auto days = daysOf(window);
        EXPECT_EQ(days.count(QString::number(year) + QStringLiteral(".03.31")), 1u);
        EXPECT_EQ(days.count(QString::number(year) + QStringLiteral(".04.30")),
                  year == 2017 ? 1u : 0u)
            << year;
    }
}

TEST_F(CalendarWindow, PersonalWorkingDaysCarryHoursBars)
{
    // The window title takes the name and post from this record, so it must exist before the
    // window is built.
    zep::personnel::testing::addRecord(
        *workAreas().cursor("PRAC"),
        {{"KOD", 12}, {"IMIE", "Jan"}, {"NAZWISKO", "Nowak"}, {"STANOWISKO", "K1"}});
    kalend window({2017, 3, 1}, 1, QStringLiteral("P"), 12);
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Kalendarz - pracownik: (12)  Jan Nowak  -  K1"));
    int bars = 0;
    for (shape_kal* cell : window.cells()) {
        if (!cell->isBar())
            continue;
        ++bars;
        // Bars stand on working days only; free days and holidays have none.
        EXPECT_EQ(cell->kind(), QStringLiteral("R"));
        EXPECT_EQ(cell->x(), 15);
        EXPECT_EQ(cell->width(), 60);
    }
    // March 2017 has 31 days with 4 Saturdays and 4 Sundays, which leaves 31 - 8 = 23.
    EXPECT_EQ(bars, 23); // the working days of March 2017
    EXPECT_TRUE(onMonth(2017, 3, "P", 12));
}

TEST_F(CalendarWindow, RightClickOpensTheScheduleThenCloses)
{
    kalend window({2017, 3, 1}, 1, QStringLiteral("F"), 0);
    QDate asked;
    // The lambda stands in for the dialog, so the test only learns which day was asked for.
    window.setScheduleOpener([&](const QDate& day, const QString& kind, int) {
        asked = day;
        EXPECT_EQ(kind, QStringLiteral("F"));
    });
    window.show();
    // The map is a temporary, but the cell pointer copied out of it stays good as long as the
    // window lives.
    shape_kal* cell = daysOf(window).at(QStringLiteral("2017.03.15"));
    // A single left click neither opens the schedule nor closes the window.
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(cell, Qt::RightButton);
    EXPECT_EQ(asked, QDate(2017, 3, 15));
    EXPECT_FALSE(window.isVisible());

    // The first window is closed by now, so the double click needs a new one. It must close the
    // calendar without calling the opener.
    kalend again({2017, 3, 1}, 1, QStringLiteral("F"), 0);
    again.setScheduleOpener([&](const QDate&, const QString&, int) { ADD_FAILURE(); });
    again.show();
    QTest::mouseDClick(daysOf(again).at(QStringLiteral("2017.03.15")), Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
}

TEST_F(CalendarWindow, ScheduleProposesAndSaves)
{
    // Cleared first, so that a 1 found later can only come from a save in this test.
    pub().set(QStringLiteral("glob_kal"), 0.0);
    graf_dnia sunday({2017, 3, 5}, QStringLiteral("F"), 0);
    // For a Sunday the dialog proposes a holiday, for one day, with the seventh weekday box
    // ticked.
    EXPECT_TRUE(sunday.findChild<QRadioButton*>(QStringLiteral("op_swieto"))->isChecked());
    EXPECT_EQ(sunday.findChild<QSpinBox*>(QStringLiteral("pole_ile"))->value(), 1);
    EXPECT_TRUE(sunday.findChild<QCheckBox*>(QStringLiteral("ch_7"))->isChecked());
    EXPECT_EQ(sunday.findChild<QLabel*>(QStringLiteral("lab_dzien"))->text(),
              QStringLiteral("2017.03.05 - niedziela"));

    ScopedScriptedDialogs dialogs;
    graf_dnia monday({2017, 3, 6}, QStringLiteral("F"), 0);
    auto* from = monday.findChild<QLineEdit*>(QStringLiteral("pole_od"));
    auto* to = monday.findChild<QLineEdit*>(QStringLiteral("pole_do"));
    auto* save = monday.findChild<QPushButton*>(QStringLiteral("bt_zapisz"));
    // One day only, so that the save touches just 6 March.
    monday.findChild<QSpinBox*>(QStringLiteral("pole_ile"))->setValue(1);
    // An hour that is no time of day is refused and nothing is written.
    from->setText(QStringLiteral("2575"));
    to->setText(QStringLiteral("0800"));
    save->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(pub().number(QStringLiteral("glob_kal")), 0.0);
    // The refusal comes before the month is created, so even an empty March is absent.
    EXPECT_FALSE(onMonth(2017, 3, "F", 0));
    // A night shift, its start after its end, is stored as typed.
    from->setText(QStringLiteral("2200"));
    to->setText(QStringLiteral("0600"));
    save->click();
    // The count is cumulative: still 1 means that this save raised no message of its own.
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(pub().number(QStringLiteral("glob_kal")), 1.0);
    EXPECT_EQ(dayOf(2017, 3, 6), QStringLiteral("R 22:00-06:00"));
    // An emptied start is stored as 00:00.
    from->clear();
    to->setText(QStringLiteral("1200"));
    save->click();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(pub().number(QStringLiteral("glob_kal")), 1.0);
    EXPECT_EQ(dayOf(2017, 3, 6), QStringLiteral("R 00:00-12:00"));
}

TEST_F(CalendarWindow, HookOpensTheWindow)
{
    // The targets are global, so they are emptied before the test to prove that the install fills
    // them, and again afterwards for the tests that follow.
    mainZepTargets() = MainZepTargets{};
    installCalendarTargets();
    EXPECT_TRUE(static_cast<bool>(mainZepTargets().kalend));
    mainZepTargets() = MainZepTargets{};
}

} // namespace
