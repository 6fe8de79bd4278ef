/*
 * Checks that a right click on a calendar day cell reports its date, sets the form's year and
 * month boxes and raises the redraw box. CalendarForm supplies the boxes under the object names
 * the cells look for, and cellKinds lets the same checks run on both cell classes. The DayCells
 * fixture installs a toggle that records the dates it receives, so a test sees both the call and
 * the change in the boxes.
 */
#include "shared/ui/day_cells.h"

#include "testsupport/qt_app.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace zep {
namespace {

// A calendar form as the cells expect it: the year and month boxes in the cells' container,
// the redraw box on the form.
struct CalendarForm {
    // Owns the other widgets directly or through the container, so they are deleted with it and
    // the raw pointers below need no cleanup.
    QWidget form;
    QWidget* container = nullptr;
    QSpinBox* rok = nullptr;
    QLineEdit* mies = nullptr;
    QSpinBox* ref = nullptr;

    CalendarForm()
    {
        container = new QWidget(&form);
        rok = new QSpinBox(container);
        rok->setObjectName(QStringLiteral("pole_rok"));
        // A spin box stops at 99 by default, so the range has to be widened before the year is
        // set. The year 2000 differs from the dates used in the tests, which makes a change
        // visible.
        rok->setRange(1900, 2100);
        rok->setValue(2000);
        mies = new QLineEdit(container);
        mies->setObjectName(QStringLiteral("pole_mies"));
        ref = new QSpinBox(&form);
        ref->setObjectName(QStringLiteral("pole_ref"));
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(container);
        layout->addWidget(ref);
    }
};

using CellFactory = std::function<QWidget*(QWidget* parent, const QString& comment)>;

const std::vector<std::pair<const char*, CellFactory>>& cellKinds()
{
    static const std::vector<std::pair<const char*, CellFactory>> kinds = {
        {"shape_day",
         [](QWidget* parent, const QString& comment) {
             auto* cell = new shape_day(parent);
             cell->setComment(comment);
             return static_cast<QWidget*>(cell);
         }},
        {"lab_day",
         [](QWidget* parent, const QString& comment) {
             auto* cell = new lab_day(parent);
             cell->setComment(comment);
             cell->setText(QStringLiteral("14"));
             return static_cast<QWidget*>(cell);
         }},
    };
    return kinds;
}

class DayCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        // The toggle is shared state outside the fixture and captures this fixture, so TearDown
        // has to remove it before the object goes away.
        setDayToggle([this](const QDate& day) { m_toggled.push_back(day); });
    }
    void TearDown() override { setDayToggle({}); }

    std::vector<QDate> m_toggled;
};

TEST_F(DayCells, RightClickTogglesTheDayAndRedraws)
{
    for (const auto& [name, make] : cellKinds()) {
        SCOPED_TRACE(name);
        // One fixture object serves the whole loop, so dates recorded for the previous cell kind
        // are cleared first.
        m_toggled.clear();
        CalendarForm f;
        QWidget* cell = make(f.container, QStringLiteral("2017.03.14 R 08:00-16:00"));
        // The simulated click goes to the middle of the widget, so the cell gets a definite size.
        cell->resize(20, 20);
        f.form.show();

        // A left click must change nothing; checking it first shows that the later changes come
        // from the right button.
        QTest::mouseClick(cell, Qt::LeftButton);
        EXPECT_TRUE(m_toggled.empty());
        EXPECT_EQ(f.ref->value(), 0);

        QTest::mouseClick(cell, Qt::RightButton);
        ASSERT_EQ(m_toggled.size(), 1u);
        EXPECT_EQ(m_toggled.front(), QDate(2017, 3, 14));
        EXPECT_EQ(f.rok->value(), 2017);
        // The month is written without a leading zero: "03" in the comment becomes "3" in the box.
        EXPECT_EQ(f.mies->text(), QStringLiteral("3"));
        EXPECT_EQ(f.ref->value(), 1);
        EXPECT_EQ(cell->property("Comment").toString(),
                  QStringLiteral("2017.03.14 R 08:00-16:00"));
    }
}

TEST_F(DayCells, CellWithoutADateIgnoresTheClick)
{
    for (const auto& [name, make] : cellKinds()) {
        SCOPED_TRACE(name);
        m_toggled.clear();
        CalendarForm f;
        // A comment that does not begin with a date gives the cell no day, so neither the toggle
        // nor the boxes may react.
        QWidget* cell = make(f.container, QStringLiteral("pusty"));
        cell->resize(20, 20);
        f.form.show();
        QTest::mouseClick(cell, Qt::RightButton);
        EXPECT_TRUE(m_toggled.empty());
        EXPECT_EQ(f.rok->value(), 2000);
        EXPECT_EQ(f.ref->value(), 0);
    }
}

TEST_F(DayCells, WithoutAToggleTheBoxesStillFollow)
{
    // Takes away the toggle SetUp installed; the cell has to cope with an empty function.
    setDayToggle({});
    CalendarForm f;
    auto* cell = new shape_day(f.container);
    // Set through the property instead of setComment, as both must lead to the same day. 2016 is a
    // leap year, so February 29 is a real date.
    cell->setProperty("Comment", QStringLiteral("2016.02.29"));
    cell->resize(20, 20);
    f.form.show();
    QTest::mouseClick(cell, Qt::RightButton);
    EXPECT_EQ(cell->day(), QDate(2016, 2, 29));
    EXPECT_EQ(f.rok->value(), 2016);
    EXPECT_EQ(f.mies->text(), QStringLiteral("2"));
    EXPECT_EQ(f.ref->value(), 1);
}

} // namespace
} // namespace zep
