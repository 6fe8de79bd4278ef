/*
 * Drives the contract register and the payroll lists window as a user would, by clicks and keys,
 * and checks the boxes, the table records, the printed text and the exported file. A fixture
 * supplies the tables, the logged-in user and two persons, and catches printouts as text. Modal
 * windows block the click that opens them, so their handling is queued with whenModal before the
 * click, and answers to questions are scripted before it too. The steps inside a test build on
 * each other and cannot be reordered freely.
 */
#include "contracts/ui/tests/ui_support.h"
#include "contracts/ui/install.h"
#include "contracts/ui/report_output.h"
#include "contracts/ui/um_list_windows.h"
#include "contracts/ui/um_zlec.h"
#include "contracts/umz_params.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "personnel/ui/later.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/ui/cursor_grid_model.h"
#include "shell/declare.h"
#include "testsupport/qt_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zep::contracts {
namespace {

using personnel::numberOf;
using testing::child;
using testing::click;
using personnel::trimmedOf;
using personnel::testing::addRecord;
using personnel::testing::DataFolder;

// Types `text` over what the box holds, as a user who selected it all.
void typeOver(QLineEdit* box, const QString& text)
{
    // The keys go through the box's own key handling, which setText would bypass. With everything
    // selected, the first key replaces the old text, so "1000,00" typed over "0.00" leaves nothing
    // of the zero.
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Runs `act` on the modal window that the next click opens.
void whenModal(std::function<void(QWidget&)> act)
{
    // The zero timer cannot fire until an event loop runs, and the next one is the loop of the
    // modal window that the click opens. Call this before the click: afterwards would be too late,
    // as the click does not return until the window closes. A window still open after `act` is
    // rejected, or the test would hang there. The cast needs that window to be a QDialog.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        act(*w);
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
    });
}

// The members depend on their order: `folder` comes first because the cursors are references to
// tables that it adds. SetUp declares the public variables before it sets them and before a test
// builds a window that reads them.
class RegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        declare_um();
        declare_pickers();
        declare_login();
        declare_colours();
        pub().declare(QStringLiteral("sys_dir"), folder.path());
        pub().set(QStringLiteral("has_user"), QStringLiteral("AB01"));
        pub().set(QStringLiteral("has_imie"), QStringLiteral("Anna"));
        pub().set(QStringLiteral("has_nazwisko"), QStringLiteral("Kowal"));
        pub().set(QStringLiteral("has_status"), QStringLiteral("S"));
        // Person 7 has the status "AKT" and counts as a current employee, which is what ticks the
        // contribution boxes in the first test. Person 8 has no status.
        addRecord(prac, {{"KOD", 7}, {"NAZWA", "ZIELINSKI"}, {"NAZWISKO", "Zieliński"},
                         {"IMIE", "Adam"}, {"PESEL", "80010112345"}, {"STATUS", "AKT"}});
        addRecord(prac, {{"KOD", 8}, {"NAZWA", "OBCY"}, {"NAZWISKO", "Obcy"}, {"IMIE", "Jan"}});
        (void)prac.setOrder(1);
        addRecord(kody, {{"KOD", "AB01"}, {"IMIE", "Anna"}, {"NAZWISKO", "Kowal"}});
        // Replaces the print preview, which would wait for a user. The layout is painted to a PDF,
        // pdftotext turns that into text, and the text is kept under the layout's name, so a
        // second printout of the same layout replaces the first. Without the pdftotext program the
        // text stays empty and the checks on printouts fail.
        reportSink() = [this](const QString& layout, const ReportPainter& paint) {
            const QString pdf = folder.path() + u'/' + layout + QStringLiteral(".pdf");
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            paint(printer);
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            text.waitForFinished();
            printed[layout] = QString::fromUtf8(text.readAllStandardOutput());
        };
    }
    // The sink is static and outlives the fixture, while the lambda in it holds `this`. Left in
    // place, it would point to a destroyed object in the next printout.
    void TearDown() override { reportSink() = nullptr; }

    QString field(um_zlec& w, const char* name) { return child<QLineEdit>(w, name)->text(); }

    DataFolder folder;
    store::Cursor& prac = folder.add("PRAC");
    store::Cursor& umz = folder.add("UM_ZLEC");
    store::Cursor& uml = folder.add("UM_LISTY");
    store::Cursor& kody = folder.add("KODY");
    ScopedScriptedDialogs dialogs;
    std::map<QString, QString> printed;
};

// Follows one contract through its whole life: entered, calculated, saved, printed, paid, put on a
// payroll list and shown on the person's card. Its status goes from kNew to kPaid to kListed, and
// each stage needs the one before.
TEST_F(RegisterTest, EnterCalculatePayListAndCard)
{
    um_zlec w(folder.session());
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ewidencja umów zleceń"));
    EXPECT_EQ(w.mode(), QStringLiteral("S"));
    // An empty table: nothing to correct or pay, a new contract can be started.
    EXPECT_FALSE(child<QPushButton>(w, "bt_zapisz")->isEnabled());
    click(w, "bt_nowa");
    EXPECT_EQ(w.mode(), QStringLiteral("N"));
    // The register number is not given until the contract is saved.
    EXPECT_EQ(child<QLabel>(w, "pole_num_ewid")->text(), QStringLiteral("---"));

    // The person picked: a current employee ticks every box.
    whenModal([](QWidget& picker) {
        // Digits search by the person's number, so "7" finds the record with KOD 7.
        QTest::keyClicks(child<QLineEdit>(picker, "pole_szukaj"), QStringLiteral("7"));
        QTest::mouseClick(child<QPushButton>(picker, "bt_ok"), Qt::LeftButton);
    });
    click(w, "bt_kli");
    // The picker gives the surname first. A number typed into the person box gives the first name
    // first, as "Jan Obcy" in the next test shows.
    EXPECT_EQ(field(w, "pole_nazwa"), QStringLiteral("Zieliński Adam"));
    EXPECT_TRUE(child<QCheckBox>(w, "ch_fgs")->isChecked());
    EXPECT_FALSE(child<QPushButton>(w, "bt_zapisz")->isEnabled()); // payout 0 yet

    typeOver(child<QLineEdit>(w, "pole_wartosc"), QStringLiteral("1000,00"));
    // The typed decimal comma comes out as a point.
    EXPECT_EQ(field(w, "pole_wartosc"), QStringLiteral("1000.00"));
    EXPECT_EQ(field(w, "pole_ub_zdrn"), QStringLiteral("6.10"));
    EXPECT_EQ(field(w, "pole_podatek"), QStringLiteral("61.00"));
    EXPECT_EQ(field(w, "pole_wyplata"), QStringLiteral("682.80"));
    // Clearing the insured's pension box clears the payer's too.
    QTest::mouseClick(child<QCheckBox>(w, "ch_ub_eme"), Qt::LeftButton);
    // The link goes from the insured's box to the payer's. The amount follows at once, without a
    // save.
    EXPECT_FALSE(child<QCheckBox>(w, "ch_ub_eme2")->isChecked());
    EXPECT_EQ(field(w, "pole_ub_eme"), QStringLiteral("0.00"));
    // Ticking the box again brings the payer's share back as well: UB_EME2 is 97.60 after the
    // save, which is 9.76 % of 1000. The payout returns to exactly 682.80, because it is worked
    // out afresh from the gross and not adjusted step by step.
    QTest::mouseClick(child<QCheckBox>(w, "ch_ub_eme"), Qt::LeftButton);
    EXPECT_EQ(field(w, "pole_wyplata"), QStringLiteral("682.80"));

    click(w, "bt_zapisz");
    EXPECT_EQ(w.mode(), QStringLiteral("S"));
    EXPECT_FALSE(child<QPushButton>(w, "bt_zapisz")->isEnabled());
    const QString yy = QDate::currentDate().toString(QStringLiteral("yy"));
    // The contract number is the running number in five digits, a dash and the two-digit year, so
    // the first contract of 2026 would be "00001-26".
    EXPECT_EQ(field(w, "pole_umowa"), QStringLiteral("00001-") + yy);
    EXPECT_EQ(trimmedOf(umz, "STATUS"), kNew);
    EXPECT_DOUBLE_EQ(numberOf(umz, "WYPLATA"), 682.80);
    EXPECT_DOUBLE_EQ(numberOf(umz, "UB_EME2"), 97.60);
    EXPECT_TRUE(child<QLabel>(w, "lab_who")->text().startsWith(QStringLiteral("Rejestr.: Anna Kowal")));

    // The contract with its bill.
    dialogs.answers = {Answer::Yes};
    click(w, "bt_drukuj");
    // 650.32 is the tax base before its rounding: of the gross 1000.00, contributions and costs
    // have taken 349.68. It is looked for with its decimals, as a rounded base would not show
    // them.
    EXPECT_TRUE(printed[QStringLiteral("um_zlec")].contains(QStringLiteral("650.32")));
    EXPECT_TRUE(printed[QStringLiteral("um_zlec")].contains(QStringLiteral("682.80")));
    // This has to come before the payment, while the contract still belongs among the unpaid ones.
    click(w, "bt_niewyplacone");
    EXPECT_TRUE(printed[QStringLiteral("new_ums")].contains(QStringLiteral("00001-") + yy));

    // Paid: a plain user may no longer correct or cancel it.
    whenModal([](QWidget& pay) {
        child<QLineEdit>(pay, "pole_opis")->setText(QStringLiteral("przelew"));
        QTest::mouseClick(child<QPushButton>(pay, "bt_rejestruj"), Qt::LeftButton);
    });
    click(w, "bt_wyplata");
    EXPECT_EQ(trimmedOf(umz, "STATUS"), kPaid);
    // The whole payout is entered as paid; the payment window offers no box to type another
    // amount.
    EXPECT_EQ(field(w, "pole_zaplacono"), QStringLiteral("682.80"));
    EXPECT_FALSE(child<QPushButton>(w, "bt_korekta")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "bt_usun")->isEnabled());

    // On a new list, printed.
    whenModal([](QWidget& list) {
        // Registering the list leaves its window open, so the same window can then print it.
        // whenModal closes it afterwards if it is still there.
        QTest::mouseClick(child<QPushButton>(list, "bt_rejestruj"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(list, "bt_drukuj"), Qt::LeftButton);
    });
    dialogs.answers = {Answer::Yes};
    click(w, "bt_nowa_lista");
    EXPECT_EQ(trimmedOf(umz, "STATUS"), kListed);
    EXPECT_EQ(field(w, "pole_numer"), QStringLiteral("00001"));
    EXPECT_TRUE(printed[QStringLiteral("lista_plac")].contains(QStringLiteral("[7] Zieliński Adam")))
        << printed[QStringLiteral("lista_plac")].toStdString();
    // The list took the number after the kept counter, which is 0 when no list has been made, and
    // the counter moved on to 1.
    EXPECT_DOUBLE_EQ(readLplNum(), 1);

    // On the person's card.
    whenModal([](QWidget& card) {
        // The card names the person from three fields: IMIE, NAZWISKO and, in brackets, NAZWA.
        EXPECT_EQ(child<QLineEdit>(card, "pole_opis")->text(), QStringLiteral("Adam Zieliński (ZIELINSKI)"));
        QTest::mouseClick(child<QPushButton>(card, "bt_drukuj"), Qt::LeftButton);
    });
    click(w, "bt_karta");
    EXPECT_TRUE(printed[QStringLiteral("lista_zar")].contains(QStringLiteral("682.80")));
    EXPECT_TRUE(printed[QStringLiteral("lista_zar")].contains(QStringLiteral("00001-") + yy));
}

// Starts from two contracts, record 1 for person 8 and record 2 for person 7. The correction moves
// record 2 to person 8, so the later search has two contracts to choose from, and the two
// cancellations then show the different treatment of an earlier and the last contract.
TEST_F(RegisterTest, CorrectionSearchAndTheMainWindowHook)
{
    ASSERT_TRUE(numberNewContract(umz, QString(), QStringLiteral("AB01"), QDateTime::currentDateTime()));
    // numberNewContract leaves the cursor on the record it added, so these fields go into the new
    // contract.
    ASSERT_TRUE(umz.replace("KONTRAHENT", 8));
    ASSERT_TRUE(numberNewContract(umz, QString(), QStringLiteral("AB01"), QDateTime::currentDateTime()));
    ASSERT_TRUE(umz.replace("KONTRAHENT", 7));
    ASSERT_TRUE(umz.replace("WYPLATA", 100.0));

    um_zlec w(folder.session());
    w.show();
    // The newest registration is current.
    EXPECT_EQ(field(w, "pole_kontrahent"), QStringLiteral("7"));
    click(w, "bt_korekta");
    EXPECT_EQ(w.mode(), QStringLiteral("E"));
    // A person number that exists shows the person; one that does not disables the save.
    QLineEdit* person = child<QLineEdit>(w, "pole_kontrahent");
    person->clear();
    // Neither "9", which the box holds after the first key, nor "99" is the number of a person, so
    // the name stays empty.
    QTest::keyClicks(person, QStringLiteral("99"));
    EXPECT_EQ(field(w, "pole_nazwa"), QString());
    EXPECT_FALSE(child<QPushButton>(w, "bt_zapisz")->isEnabled());
    person->clear();
    QTest::keyClicks(person, QStringLiteral("8"));
    EXPECT_EQ(field(w, "pole_nazwa"), QStringLiteral("Jan Obcy"));
    typeOver(child<QLineEdit>(w, "pole_wartosc"), QStringLiteral("500"));
    // The number given at registration is not binding: a correction may put any text of the user's
    // own in its place.
    child<QLineEdit>(w, "pole_umowa")->setText(QStringLiteral("własny 7"));
    click(w, "bt_zapisz");
    EXPECT_EQ(trimmedOf(umz, "UMOWA"), QStringLiteral("własny 7"));
    EXPECT_EQ(trimmedOf(umz, "USER_UPD"), QStringLiteral("AB01"));
    EXPECT_DOUBLE_EQ(numberOf(umz, "KONTRAHENT"), 8);

    // The search by person goes to the person's earliest contract.
    whenModal([](QWidget& picker) {
        // Letters search by name: "OBC" is the beginning of NAZWA "OBCY".
        QTest::keyClicks(child<QLineEdit>(picker, "pole_szukaj"), QStringLiteral("OBC"));
        QTest::mouseClick(child<QPushButton>(picker, "bt_ok"), Qt::LeftButton);
    });
    click(w, "bt_szukaj_kli");
    // The search has switched the table to index 2. The grid's rows follow that order from here
    // on, so a row number says nothing about a record number.
    EXPECT_EQ(umz.order(), 2);
    EXPECT_DOUBLE_EQ(numberOf(umz, "NUM_EWID"), 1);

    // Cancelling the first contract keeps it in the register as "S".
    dialogs.answers = {Answer::Yes};
    click(w, "bt_usun");
    EXPECT_EQ(field(w, "pole_umowa").isEmpty(), false);
    EXPECT_EQ(child<QLabel>(w, "pole_status")->text(), kCancelled);

    // Cancelling the last contract deletes it: the register shows the one before.
    auto* grid = child<QTableView>(w, "grd_umowy");
    // rowOf turns record 2 into its row in the present order. Making that row current moves the
    // table's cursor too, which the next check confirms before anything is cancelled.
    grid->setCurrentIndex(w.model()->index(w.model()->rowOf(2), 0));
    ASSERT_EQ(umz.recno(), 2u);
    EXPECT_EQ(child<QLabel>(w, "pole_status")->text(), kNew);
    dialogs.answers = {Answer::Yes};
    click(w, "bt_usun");
    EXPECT_EQ(umz.recno(), 1u);
    EXPECT_EQ(child<QLabel>(w, "pole_status")->text(), kCancelled);
    // Deleting only marks the record. It can still be reached by its number, and deleted() tells
    // that it is marked.
    ASSERT_TRUE(umz.go(2));
    EXPECT_TRUE(umz.deleted());

    // The main window's hook opens the register under umz_obj.
    installContractTargets();
    // Only the presence of the hook is checked; it is not called. The table of hooks is shared by
    // the whole program, so it is emptied again for the tests that follow.
    EXPECT_TRUE(bool(mainZepTargets().um_zlec));
    mainZepTargets() = MainZepTargets{};
}


// No person is picked here and no contributions are taken, which leaves only costs and tax in the
// payout. That makes it easy to see that a changed parameter reaches a contract still being
// entered.
TEST_F(RegisterTest, ParametersChangedWhileEnteringRecalculate)
{
    um_zlec w(folder.session());
    w.show();
    click(w, "bt_nowa");
    // No kind defined: the single kind "XXX" gives 20 %.
    auto* kinds = child<QComboBox>(w, "cb_rodzaj_z");
    ASSERT_EQ(kinds->count(), 2);
    EXPECT_EQ(kinds->itemData(1).toString(), QStringLiteral("XXX"));
    QTest::mouseClick(child<QRadioButton>(w, "op_50"), Qt::LeftButton);
    EXPECT_TRUE(child<QRadioButton>(w, "op_50")->isChecked());
    EXPECT_EQ(field(w, "pole_koszt_u_p"), QStringLiteral("50.00"));
    typeOver(child<QLineEdit>(w, "pole_wartosc"), QStringLiteral("1000"));
    // Costs of 50 % leave a base of 500, the tax is 95 (19 %), and 1000 - 95 = 905.
    EXPECT_EQ(field(w, "pole_wyplata"), QStringLiteral("905.00"));
    whenModal([](QWidget& par) {
        child<QDoubleSpinBox>(par, "um_zal")->setValue(10);
        QTest::mouseClick(child<QPushButton>(par, "bt_zapisz"), Qt::LeftButton);
    });
    click(w, "bt_parametry");
    // With the rate now 10 % the tax is 50 and the payout 950. The gross was not typed again.
    EXPECT_EQ(field(w, "pole_podatek_p"), QStringLiteral("10.00"));
    EXPECT_EQ(field(w, "pole_wyplata"), QStringLiteral("950.00"));
    kinds->setCurrentIndex(1);
    // setCurrentIndex does not emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit kinds->activated(1);
    EXPECT_EQ(field(w, "pole_koszt_u_p"), QStringLiteral("20.00"));
    EXPECT_TRUE(child<QRadioButton>(w, "op_20")->isChecked());
}

// Sets up a contract already on list 12 without going through the register. The contract and the
// list row carry the same NUMER and DATA_LP, and both must agree for the list to find its
// contract.
TEST_F(RegisterTest, ListsWindowExportsAndDeletes)
{
    auto n = numberNewContract(umz, QString(), QStringLiteral("AB01"), QDateTime::currentDateTime());
    ASSERT_TRUE(n);
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(umz.replace("KONTRAHENT", 7));
    ASSERT_TRUE(umz.replace("STATUS", store::Value("L")));
    ASSERT_TRUE(umz.replace("WYPLATA", 1234.5));
    ASSERT_TRUE(umz.replace("NUMER", 12));
    ASSERT_TRUE(umz.replace("DATA_LP", store::Value(personnel::toStoreDate(today))));
    ASSERT_TRUE(uml.appendBlank());
    ASSERT_TRUE(uml.replace("NUM_EWID", 1));
    ASSERT_TRUE(uml.replace("NUMER", 12));
    ASSERT_TRUE(uml.replace("DATA_LP", store::Value(personnel::toStoreDate(today))));

    um_listy w(folder.session());
    w.show();
    EXPECT_EQ(w.model()->data(w.model()->index(0, 2)).toString(),
              QStringLiteral("00012-") + today.toString(QStringLiteral("yy")));
    QTest::mouseClick(child<QRadioButton>(w, "op_xls"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(w, "pole_katalog")->text(), QStringLiteral("c:\\raporty"));
    // The proposed folder is a Windows path, so the export is sent to the test's own folder.
    child<QLineEdit>(w, "pole_katalog")->setText(folder.path());
    click(w, "bt_eksport");
    QFile file(folder.path() + QStringLiteral("/YOL_DANE.TXT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One line for the contract: month, person and payout, parted by tabs and ended by CR LF. The
    // month has no leading zero and the amount has two decimals, so in February the line is "2",
    // "7", "1234.50".
    EXPECT_EQ(file.readAll(), QString::number(today.month()).toLatin1() + "\t7\t1234.50\r\n");

    dialogs.answers = {Answer::Yes};
    click(w, "bt_usun");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_TRUE(umz.goTop());
    // Deleting the list does not delete its contracts. They fall back to paid with list number 0,
    // free to go on another list.
    EXPECT_EQ(trimmedOf(umz, "STATUS"), kPaid);
    EXPECT_DOUBLE_EQ(numberOf(umz, "NUMER"), 0);
}

} // namespace
} // namespace zep::contracts
