/*
 * Works the typ_day and get_tpd windows with simulated keys and clicks and checks what they leave
 * in the pub() variables and on disk. The fixture declares those variables and points p_main at
 * the test's own data folder before a window is built. One test saves rows through typ_day and
 * reads them back through a second window; the other fills two names and one UKL_DNI record, then
 * follows a pick in get_tpd into glob_ktr.
 */
#include "personnel/day_types.h"
#include "personnel/tests/fixture.h"
#include "personnel/ui/get_tpd.h"
#include "personnel/ui/typ_day.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shell/declare.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

using zep::testing::typeText;

class DayTypeWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed.
        zep::testing::testApp();
        declare_typ_day();
        declare_paths();
        declare_pickers();
        pub().declare(QStringLiteral("p_main"), data.path());
    }
    ScopedScriptedDialogs dialogs;
    DataFolder data;
};

TEST_F(DayTypeWindows, TypDaySavesTheRowsAsTyped)
{
    typ_day window;
    window.show();
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("tx_nazwa_003"));
    auto* code = window.findChild<QLineEdit*>(QStringLiteral("tx_kod_003"));
    ASSERT_TRUE(name && code);
    typeText(name, QStringLiteral("Urlop na żądanie"));
    QTest::keyClicks(code, QStringLiteral("uz1"));
    // Lower case letters turn into capitals while typing, before anything is saved.
    EXPECT_EQ(code->text(), QStringLiteral("UZ1"));
    window.findChild<QCheckBox*>(QStringLiteral("ch_r_003"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("ch_s_040"))->setChecked(true);
    // Saving stores the letter of a ticked box under its row number: ch_r_003 ends as R in
    // d_tc003, ch_s_040 as S in d_ta040.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("bt_zapisz")), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(pub().text(QStringLiteral("d_kt003")), QStringLiteral("Urlop na żądanie"));
    EXPECT_EQ(pub().text(QStringLiteral("d_ks003")), QStringLiteral("UZ1"));
    EXPECT_EQ(pub().text(QStringLiteral("d_tc003")), QStringLiteral("R"));
    EXPECT_EQ(pub().text(QStringLiteral("d_ta040")), QStringLiteral("S"));
    EXPECT_TRUE(QFile::exists(typDayPath()));

    // The file is read again at opening: what another workstation saved shows.
    declare_typ_day();
    // This window is never shown, so the checks below read what its constructor put into the
    // boxes.
    typ_day again;
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("tx_nazwa_003"))->text(), QStringLiteral("Urlop na żądanie"));
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("ch_r_003"))->isChecked());
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("ch_w_003"))->isChecked());

    // "Rezygnacja" keeps nothing of what was typed.
    QTest::keyClicks(again.findChild<QLineEdit*>(QStringLiteral("tx_nazwa_001")), QStringLiteral("X"));
    QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("bt_end")), Qt::LeftButton);
    EXPECT_EQ(pub().text(QStringLiteral("d_kt001")).trimmed(), QString());
}

TEST_F(DayTypeWindows, PickerSetsGlobKtrOnlyOnADoubleClick)
{
    // Two named types give the two rows expected below, so row 1 is type 007.
    pub().set(QStringLiteral("d_kt002"), QStringLiteral("Urlop"));
    pub().set(QStringLiteral("d_kt007"), QStringLiteral("Opieka"));
    addRecord(data.add("UKL_DNI"), {{"KOD", 7}, {"ROK", 2016}, {"MIESIAC", 2}, {"DNI_007", 4}});
    pub().set(QStringLiteral("glob_ktr"), 0.0);

    get_tpd window(data.session(), 7, 2017);
    window.show();
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("grid_tpd"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    // Columns 2 to 5 run back from the year passed in, 2017 to 2014. The 2016 record therefore
    // shows its 4 days in column 3.
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("2017"));
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), QStringLiteral("2014"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("007"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("4"));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(pub().number(QStringLiteral("glob_ktr")), 0.0);

    get_tpd pick(data.session(), 7, 2017);
    pick.show();
    auto* g = pick.findChild<QTableWidget*>(QStringLiteral("grid_tpd"));
    // The rectangle is in viewport coordinates, so the events go to the viewport and not to the
    // table itself.
    const QRect cell = g->visualItemRect(g->item(1, 1));
    // Item views accept a double click only on the cell that was pressed last, hence the plain
    // click first.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(pick.picked(), 7);
    EXPECT_EQ(pub().number(QStringLiteral("glob_ktr")), 7.0);
    // Pictures are written only when this variable is set; an ordinary run leaves nothing in /tmp.
    if (qEnvironmentVariableIsSet("ZEP_SHOTS")) {
        typ_day shot;
        shot.show();
        shot.grab().save(QStringLiteral("/tmp/typ_day.png"));
        pick.grab().save(QStringLiteral("/tmp/get_tpd.png"));
    }
}

} // namespace
