/*
 * Tests two windows built on the plt_ settings: opc_kdu, which loads them from PLATNIK.MEM when it
 * opens and writes them back when saved, and kedu_pit_launch, which proposes the months, file name
 * and folder for a given day. The first test works on the fixture's own variables, the second on
 * the global ones.
 */
#include "payroll/ui/kedu_pit_launch.h"
#include "payroll/ui/kedu_window.h"

#include "personnel/ui/later.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shell/declare.h"
#include "testsupport/qt_app.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

class KeduWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        declare_plt(vars);
    }
    QString mem() const { return dir.filePath("PLATNIK.MEM"); }

    QTemporaryDir dir;
    PublicVars vars;
    ScopedScriptedDialogs dialogs;
};

TEST_F(KeduWindowTest, OptionsReadTheFileAgainAndSaveEverySetting)
{
    vars.set("plt_rodz", QStringLiteral("2"));
    vars.set("plt_er", 7.0);
    ASSERT_TRUE(saveMem(mem(), "plt_*", vars));
    vars.set("plt_er", 1.0); // the file wins at opening

    {
        opc_kdu w(dir.path(), vars);
        // The file was saved with 7 and the variable then set to 1, so a 7 in the box can have
        // come from the file alone.
        EXPECT_EQ(w.findChild<QLineEdit*>("p_er")->text(), "7");
        EXPECT_TRUE(w.findChild<QRadioButton*>("Option2")->isChecked());
        w.findChild<QLineEdit*>("p_cho")->setText("12");
        w.findChild<QPushButton*>("bt_end")->click(); // "Zrezygnuj"
    }
    // 12 was typed before cancelling, so the 0 shows that leaving by bt_end discards it.
    EXPECT_EQ(vars.number("plt_cho"), 0);

    opc_kdu w(dir.path(), vars);
    EXPECT_LE(w.sizeHint().width(), 1280);
    EXPECT_LE(w.sizeHint().height(), 800);
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        w.grab().save(qEnvironmentVariable("ZEP_SHOTS") + "/opc_kdu.png");
    w.findChild<QLineEdit*>("p_cho")->setText("12");
    w.findChild<QLineEdit*>("p_skw")->setText("1,80");
    w.findChild<QLineEdit*>("p_ur")->setText("1970.05.06");
    w.findChild<QRadioButton*>("Option1")->setChecked(true);
    w.findChild<QPushButton*>("bt_zapisz")->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // A fresh set is filled from the file, so the checks see what reached the disk: 1,80 typed
    // with a comma as 1.8, the dotted date as a date, and the untouched 7 still there.
    PublicVars again;
    declare_plt(again);
    restoreMem(mem(), "plt_*", again);
    EXPECT_EQ(again.number("plt_cho"), 12);
    EXPECT_DOUBLE_EQ(again.number("plt_skw"), 1.8);
    EXPECT_EQ(again.text("plt_rodz"), "1");
    EXPECT_EQ(again.date("plt_ur"), QDate(1970, 5, 6));
    EXPECT_EQ(again.number("plt_er"), 7);
}

TEST_F(KeduWindowTest, ReportsTargetOpensTheSectionWithItsProposals)
{
    declare_plt(pub());
    installKeduPitTargets();
    ASSERT_TRUE(mainZepTargets().zep_rap);
    kedu_pit_launch w(dir.path(), QDate(2026, 12, 5));
    EXPECT_EQ(w.findChild<QSpinBox*>("p_m")->value(), 12);
    // p_m keeps the month of the day given, while i_m and i_r propose the next one: December 2026
    // becomes January 2027, with the year carried over.
    EXPECT_EQ(w.findChild<QSpinBox*>("i_m")->value(), 1);
    EXPECT_EQ(w.findChild<QSpinBox*>("i_r")->value(), 2027);
    EXPECT_EQ(w.findChild<QLineEdit*>("plk_kdu")->text(), "FIRMA000");
    EXPECT_EQ(w.findChild<QLineEdit*>("pth_kdu")->text(), "c:\\pliki_kdu");
    ASSERT_NE(w.findChild<QPushButton*>("Command9"), nullptr);
    w.adjustSize();
    EXPECT_LE(w.sizeHint().width(), 1280);
    EXPECT_LE(w.sizeHint().height(), 800);
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        w.grab().save(qEnvironmentVariable("ZEP_SHOTS") + "/zep_rap.png");
}

} // namespace
} // namespace zep::payroll
