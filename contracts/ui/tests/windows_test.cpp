/*
 * Tests the parameters window, the person picker and the payment window one at a time, without the
 * register around them. Each is built directly and driven through its named controls, and what it
 * leaves behind is read from the public variables, the .MEM files or the contract record. Most
 * blocks build a new window in a scope of its own, so that what it shows comes from the kept
 * settings and not from an earlier window.
 */
#include "contracts/ui/tests/ui_support.h"
#include "contracts/ui/get_kli.h"
#include "contracts/ui/rej_wypl.h"
#include "contracts/ui/um_zlec_par.h"
#include "contracts/umz_params.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shared/ui/cursor_grid_model.h"
#include "shell/declare.h"
#include "testsupport/qt_app.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <limits>


#include <gtest/gtest.h>

namespace zep::contracts {
namespace {

using personnel::numberOf;
using testing::child;
using personnel::testing::addRecord;
using personnel::testing::DataFolder;

// sys_dir points to the test's folder, so UM.MEM and LPL.MEM are made there and file() finds them.
// The variables must be declared before a window is built.
class ContractWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        declare_um();
        declare_pickers();
        pub().declare(QStringLiteral("sys_dir"), folder.path());
    }
    QString file(const char* name) { return folder.path() + u'/' + QString::fromLatin1(name); }

    DataFolder folder;
    ScopedScriptedDialogs dialogs;
};

// Three rounds build on one another: save the defaults untouched, save changes, then change and
// press Esc. The last round expects the values of the second, not the defaults.
TEST_F(ContractWindows, ParametersShowDefaultsSaveAndCancel)
{
    {
        um_zlec_par w;
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(w, "um_ub_eme")->value(), 9.76);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(w, "um_fgs")->value(), 0.15);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(w, "um_proc3")->value(), 20);
        EXPECT_EQ(child<QLineEdit>(w, "um_knt_pod")->text(), QStringLiteral("000-0000-000000"));
        EXPECT_EQ(child<QSpinBox>(w, "lpl_num")->value(), 0);
        // Unchanged and saved: every setting as it was, and both files made.
        QTest::mouseClick(child<QPushButton>(w, "bt_zapisz"), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(QFileInfo::exists(file("UM.MEM")));
    EXPECT_TRUE(QFileInfo::exists(file("LPL.MEM")));
    // The three blanks must survive the way through the edit box; a trimmed value would count as a
    // changed setting.
    EXPECT_EQ(pub().text(QStringLiteral("um_kod1")), QStringLiteral("   "));
    EXPECT_DOUBLE_EQ(readLplNum(), 0);

    {
        um_zlec_par w;
        child<QDoubleSpinBox>(w, "um_zal")->setValue(12);
        child<QLineEdit>(w, "um_kod2")->setText(QStringLiteral("art"));
        child<QSpinBox>(w, "um_s_zal2")->setValue(123);
        child<QSpinBox>(w, "lpl_num")->setValue(41);
        QTest::mouseClick(child<QPushButton>(w, "bt_zapisz"), Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(pub().number(QStringLiteral("um_zal")), 12);
    // The code was typed as "art" and is kept in capitals.
    EXPECT_EQ(pub().text(QStringLiteral("um_kod2")), QStringLiteral("ART"));
    EXPECT_DOUBLE_EQ(readLplNum(), 41);
    // What the file holds comes back at the next start.
    PublicVars fresh;
    // A second set of variables, declared with its defaults, is filled from the file. Reading
    // pub() would prove nothing here, since it still holds the values in memory.
    declare_um(fresh);
    restoreMem(file("UM.MEM"), QStringLiteral("um_*"), fresh);
    EXPECT_DOUBLE_EQ(fresh.number(QStringLiteral("um_s_zal2")), 123);
    EXPECT_EQ(fresh.text(QStringLiteral("um_knt_brt")), QStringLiteral("000-0000-000000"));

    {
        um_zlec_par w;
        child<QDoubleSpinBox>(w, "um_zal")->setValue(30);
        child<QSpinBox>(w, "lpl_num")->setValue(7);
        QTest::keyClick(&w, Qt::Key_Escape);
    }
    // Esc drops both kinds of value: the rate stays 12 and not 30 in the variables, and the
    // counter stays 41 and not 7 in its file.
    EXPECT_DOUBLE_EQ(pub().number(QStringLiteral("um_zal")), 12);
    EXPECT_DOUBLE_EQ(readLplNum(), 41);
}

TEST_F(ContractWindows, AKeptListNumberThatIsNoNumberIsToldAndKeptUnlessTyped)
{
    // Neither value fits the whole-number box: NaN is no number at all, and 1e300 is far beyond
    // the range of an int.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        ASSERT_TRUE(saveLplNum(bad));
        QFile lpl(file("LPL.MEM"));
        ASSERT_TRUE(lpl.open(QIODevice::ReadOnly));
        // The file is compared byte by byte, because a NaN never equals itself and so could not be
        // checked by its value.
        const QByteArray before = lpl.readAll();
        lpl.close();
        {
            um_zlec_par w;
            // The 0 is only what the box shows in place of the unusable value. It must not be
            // taken for the counter when the user saves without touching the box.
            EXPECT_EQ(child<QSpinBox>(w, "lpl_num")->value(), 0) << bad;
            ASSERT_FALSE(dialogs.messages().isEmpty());
            EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("LPL.MEM"))) << bad;
            QTest::mouseClick(child<QPushButton>(w, "bt_zapisz"), Qt::LeftButton);
        }
        // Saving the other settings does not put a 0 over the counter, so no number is reused.
        ASSERT_TRUE(lpl.open(QIODevice::ReadOnly));
        EXPECT_EQ(lpl.readAll(), before) << bad;
        lpl.close();
    }
    {
        um_zlec_par w;
        // A number that is typed does replace the kept one. At this point the file still holds
        // 1e300 from the last pass of the loop.
        child<QSpinBox>(w, "lpl_num")->setValue(52);
        QTest::mouseClick(child<QPushButton>(w, "bt_zapisz"), Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(readLplNum(), 52);
}

// The picker hands its result over in public variables, glob_odb for the number and glob_nazwa_1
// for the surname. The test checks that "bt_ok" sets them and that "bt_end" leaves them as they
// were.
TEST_F(ContractWindows, PickerFindsAndReturnsOrLeavesTheResults)
{
    store::Cursor& prac = folder.add("PRAC");
    addRecord(prac, {{"KOD", 16}, {"NAZWA", "KOWALSKI"}, {"NAZWISKO", "Kowalski"},
                     {"IMIE", "Jan"}, {"PESEL", "80010112345"}, {"STATUS", "AKT"}});
    addRecord(prac, {{"KOD", 3}, {"NAZWA", "NOWAK"}, {"NAZWISKO", "Nowak"}, {"IMIE", "Ewa"}});
    (void)prac.setOrder(0);

    {
        get_kli w(folder.session());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Znajdź pracownika"));
        // Digits are matched with KOD, letters (as "NOW" below) with the name. The same box serves
        // both.
        QTest::keyClicks(child<QLineEdit>(w, "pole_szukaj"), QStringLiteral("16"));
        EXPECT_EQ(child<QLineEdit>(w, "pole_kod")->text(), QStringLiteral("16"));
        EXPECT_TRUE(child<QLineEdit>(w, "pole_kod")->styleSheet().contains(QStringLiteral("red")));
        QTest::mouseClick(child<QPushButton>(w, "bt_ok"), Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(pub().number(QStringLiteral("glob_odb")), 16);
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_1")).trimmed(), QStringLiteral("Kowalski"));

    // Clears the 16 left by the first round, so that the 0 expected at the end shows that the
    // cancelled picker wrote nothing.
    pub().set(QStringLiteral("glob_odb"), 0.0);
    {
        get_kli w(folder.session());
        QTest::keyClicks(child<QLineEdit>(w, "pole_szukaj"), QStringLiteral("NOW"));
        EXPECT_EQ(child<QLineEdit>(w, "pole_kod")->text(), QStringLiteral("3"));
        auto* grid = child<QTableView>(w, "grd_prac");
        // A row is not a record number, so the model translates it. Nowak was added second and is
        // record 2, though her KOD is 3.
        EXPECT_EQ(w.model()->recnoAt(grid->currentIndex().row()), 2u);
        QTest::mouseClick(child<QPushButton>(w, "bt_end"), Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(pub().number(QStringLiteral("glob_odb")), 0);
}

// The window is never run with exec() here; the click calls its slot directly, and result() tells
// how it would have closed.
TEST_F(ContractWindows, PaymentWindowRegisters)
{
    store::Cursor& umz = folder.add("UM_ZLEC");
    ASSERT_TRUE(numberNewContract(umz, QString(), QStringLiteral("AB01"),
                                  QDateTime(QDate(2026, 2, 1), QTime(8, 0))));
    ASSERT_TRUE(umz.replace("WYPLATA", 905.0));
    ASSERT_TRUE(umz.replace("DATA", store::Value(store::Date{2026, 2, 3})));
    rej_wypl w(umz);
    EXPECT_EQ(child<QLineEdit>(w, "pole_data")->text(), QStringLiteral("2026.02.03"));
    EXPECT_EQ(child<QLineEdit>(w, "pole_kwota")->text(), QStringLiteral("905.00"));
    child<QLineEdit>(w, "pole_opis")->setText(QStringLiteral("gotówka"));
    // A payment date that is no date is refused and stays to be corrected.
    child<QLineEdit>(w, "pole_data")->setText(QStringLiteral("20260230"));
    QTest::mouseClick(child<QPushButton>(w, "bt_rejestruj"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Błędna data: 2026.02.30 - popraw ją lub usuń...")});
    // The refusal comes before anything is written, so the contract is still unpaid and the same
    // window can be used again.
    EXPECT_EQ(personnel::trimmedOf(umz, "STATUS"), kNew);
    EXPECT_EQ(child<QLineEdit>(w, "pole_data")->text(), QStringLiteral("2026.02.30"));
    child<QLineEdit>(w, "pole_data")->setText(QStringLiteral("20260203"));
    QTest::mouseClick(child<QPushButton>(w, "bt_rejestruj"), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(personnel::trimmedOf(umz, "STATUS"), kPaid);
    // The paid amount was copied from the 905.00 of WYPLATA, and the description went to PODSTAWA.
    EXPECT_DOUBLE_EQ(numberOf(umz, "ZAPLACONO"), 905.0);
    EXPECT_EQ(personnel::trimmedOf(umz, "PODSTAWA"), QStringLiteral("gotówka"));

    // The description box takes no more than the field's ten characters.
    rej_wypl again(umz);
    // Thirteen characters are typed and the first ten stay: seven letters, the blank, "1" and "2".
    QTest::keyClicks(child<QLineEdit>(again, "pole_opis"), QStringLiteral("przelew 12345"));
    EXPECT_EQ(child<QLineEdit>(again, "pole_opis")->text(), QStringLiteral("przelew 12"));
}

} // namespace
} // namespace zep::contracts
