#include "payroll/ui/list_prep_window.h"

#include "payroll/tests/calc_fixture.h"
#include "shared/ui/zep_application.h"
#include "testsupport/qt_app.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLocale>
#include <QTableView>
#include <QToolButton>

namespace zep::payroll {
namespace {

// Under the C locale of a bare system the start-up's Polish locale reaches Qt's own widgets:
// the date box's pop-up calendar names the month and the days in Polish, and the box writes
// dates as the program does, yyyy.mm.dd.
class ListPreparationWindow : public testing::CalcFolder {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        CalcFolder::SetUp();
        before = QLocale();
        QLocale::setDefault(QLocale::c());
        ZepApplication::usePolishLocale();
    }
    void TearDown() override
    {
        QLocale::setDefault(before);
        CalcFolder::TearDown();
    }
    QLocale before;
};

TEST_F(ListPreparationWindow, DateBoxAndItsCalendarArePolishUnderTheCLocale)
{
    new_list w(session());
    auto* date = w.findChild<QDateEdit*>(QStringLiteral("pole_data"));
    ASSERT_NE(date, nullptr);
    date->setDate(QDate(2026, 12, 27));
    EXPECT_EQ(date->text(), QStringLiteral("2026.12.27"));

    QCalendarWidget* calendar = date->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->setCurrentPage(2026, 12);
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("grudzień"));
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QStringList headings;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        headings << days->model()->index(0, c).data().toString();
    EXPECT_TRUE(headings.contains(QLocale(QLocale::Polish, QLocale::Poland).dayName(1, QLocale::ShortFormat)))
        << headings.join(u' ').toStdString();
    EXPECT_FALSE(headings.contains(QStringLiteral("Mon")));
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
}

} // namespace
} // namespace zep::payroll
