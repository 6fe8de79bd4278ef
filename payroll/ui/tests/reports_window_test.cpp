/*
 * Works the earnings card window kart_zar and the reports window zep_rap on a small test payroll,
 * checking their widgets, printouts and exported files. The fixture swaps the program's print
 * route for one that draws into a numbered PDF and keeps its text in lastText, so once a print
 * button's click returns, the test can search the printout. Person 12 and three pay items are set
 * up for both tests; each adds its own lists, tables and variables before building its window.
 */
#include "payroll/ui/kart_zar.h"
#include "payroll/ui/report_print.h"
#include "payroll/ui/zep_rap.h"

#include "payroll/tests/declaration_fixture.h"
#include "shared/lib/dialog_port.h"
#include "payroll/ui/tests/pdf_text.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::day;

using testing::pdfText;

// Printouts go to PDF files of the test's folder; the text of the last one is kept.
class ReportsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        // The old route has to be kept before the next statement replaces it. The new one captures
        // this fixture and must not outlive it, so TearDown puts the old one back.
        saved = reportPrintRoute();
        reportPrintRoute() = [this](const std::function<void(QPrinter&)>& draw) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString pdf = out.filePath(QStringLiteral("print%1.pdf").arg(++printed));
            printer.setOutputFileName(pdf);
            // The PDF is finished when the painting inside draw ends, so copying it and reading
            // its text both come after this call.
            draw(printer);
            if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
                QFile::copy(pdf, qEnvironmentVariable("ZEP_SHOTS") + QStringLiteral("/report%1.pdf").arg(printed));
            lastText = pdfText(pdf);
        };
        folder.person(12, "Źdźbło", "Łucja");
        for (auto [poz, opis] : {std::pair{10, "Płaca zasadnicza"}, {20, "Premia"}, {40, "Nagroda jubileuszowa"}})
            addRecord(*folder.session().cursor("SKL"), {{"POZYCJA", poz}, {"OPIS", opis}});
    }
    void TearDown() override { reportPrintRoute() = saved; }

    testing::DeclarationFolder folder;
    QTemporaryDir out;
    PrintRoute saved;
    int printed = 0;
    QString lastText;
    ScopedScriptedDialogs dialogs;
};

// January 2017 has items 10 and 40, and July 2016 only item 20. The card's row count therefore
// shows which period is selected: two rows for January, one for the whole of 2016, none for August
// 2016.
TEST_F(ReportsWindowTest, EarningsCardMonthsYearsAndPrintout)
{
    folder.openList(2017, 1, "A");
    folder.openRow(2017, 1, "A", 12, 10, 1000);
    folder.openRow(2017, 1, "A", 12, 40, 250.5);
    folder.openList(2016, 7, "B");
    folder.openRow(2016, 7, "B", 12, 20, 99);
    PublicVars& vars = folder.vars;
    declare_slp(vars);
    // Sets the length of the month list: 60 rows counted back from January 2017 end 59 months
    // earlier, in February 2012.
    vars.declare("max_mies", 60.0);
    vars.declare("has_folder", out.path());
    // Marks pay item 40 as highlighted: its row on the card is bold and, with ch_wyr ticked, it is
    // the one that gets printed.
    vars.set("slp_z1", 40.0);

    kart_zar w(folder.session(), 12, QDate(2017, 1, 15), vars);
    EXPECT_EQ(w.windowTitle(), "Karta zarobkowa");
    EXPECT_EQ(w.findChild<QLabel*>("lab_kto")->text(), "Źdźbło Łucja");
    auto* months = w.findChild<QTableWidget*>("Grid1");
    ASSERT_EQ(months->rowCount(), 60);
    EXPECT_EQ(months->item(0, 1)->text(), "STYCZEŃ");
    EXPECT_EQ(months->item(59, 0)->text(), "2012");
    EXPECT_EQ(months->item(59, 1)->text(), "LUTY");
    EXPECT_EQ(w.findChild<QLabel*>("lab_okres")->text(), "STYCZEŃ - 2017");
    auto* card = w.findChild<QTableWidget*>("Grid2");
    ASSERT_EQ(card->rowCount(), 2);
    EXPECT_EQ(card->item(0, 0)->text().trimmed(), "40");
    EXPECT_TRUE(card->item(0, 1)->font().bold());
    EXPECT_FALSE(card->item(1, 1)->font().bold());
    EXPECT_EQ(card->item(1, 2)->text().trimmed(), "1 000,00"); // as the printout writes it

    auto caption = [&](int i) { return w.findChild<QPushButton*>(QStringLiteral("bt_%1").arg(i))->text(); };
    EXPECT_EQ(QStringList({caption(0), caption(1), caption(2), caption(3)}),
              QStringList({"2017", "2016", "2015", "2014"}));
    auto* shift = w.findChild<QPushButton*>("Command2");
    // The four buttons move back by four years, from 2017-2014 to 2013-2010.
    shift->click();
    EXPECT_EQ(QStringList({caption(0), caption(3)}), QStringList({"2013", "2010"}));
    // Emitting the signal stands in for a right click, which brings the buttons back to the latest
    // years.
    emit shift->customContextMenuRequested(QPoint());
    EXPECT_EQ(caption(0), "2017");
    w.findChild<QPushButton*>("bt_1")->click();
    EXPECT_EQ(w.findChild<QLabel*>("lab_okres")->text(), "2016 - cały rok");
    ASSERT_EQ(card->rowCount(), 1);
    // Row 0 is January 2017 and each row goes one month back, so row 5 is August 2016. An empty
    // card also switches the print button off.
    months->setCurrentCell(5, 0); // August 2016: nothing
    EXPECT_EQ(card->rowCount(), 0);
    EXPECT_FALSE(w.findChild<QPushButton*>("bt_dr")->isEnabled());

    months->setCurrentCell(0, 0);
    // The two boxes act on different outputs of the same click: ch_wyr narrows the printout to
    // highlighted rows, while ch_plik adds a spreadsheet that still holds all the rows.
    w.findChild<QCheckBox*>("ch_wyr")->setChecked(true);
    w.findChild<QCheckBox*>("ch_plik")->setChecked(true);
    w.findChild<QPushButton*>("bt_dr")->click();
    EXPECT_TRUE(lastText.contains("Źdźbło Łucja")) << lastText.toStdString();
    EXPECT_TRUE(lastText.contains("STYCZEŃ - 2017"));
    EXPECT_TRUE(lastText.contains("Nagroda jubileuszowa"));
    EXPECT_TRUE(lastText.contains("250,50"));
    EXPECT_FALSE(lastText.contains("Płaca zasadnicza")) << "only the highlighted rows are printed";
    // The file goes to the folder named in has_folder, and its name carries the person's number
    // padded to six digits, 12 becoming 000012.
    const QString xls = out.filePath("kart_zar_000012.xls");
    ASSERT_TRUE(QFile::exists(xls));
    EXPECT_EQ(dialogs.messages().last(), "Plik: " + QDir::toNativeSeparators(xls) + " został wygenerowany...");
    // Another program, ssconvert, opens the spreadsheet and turns it into CSV, so its rows can be
    // searched as plain text.
    QProcess convert;
    convert.start("ssconvert", {xls, out.filePath("card.csv")});
    ASSERT_TRUE(convert.waitForFinished(30000));
    QFile csv(out.filePath("card.csv"));
    if (convert.exitCode() == 0 && csv.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(csv.readAll());
        EXPECT_TRUE(text.contains("Płaca zasadnicza")) << "the spreadsheet holds every row: " << text.toStdString();
        EXPECT_TRUE(text.contains("Nagroda jubileuszowa"));
    }
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        w.grab().save(qEnvironmentVariable("ZEP_SHOTS") + "/kart_zar.png");
}

// Prints the leave limits with and without a department filter, then exports the tables to a
// folder and imports them back from it.
TEST_F(ReportsWindowTest, LeaveLimitPrintoutAndExchangeButtons)
{
    for (const char* t : {"DZIALY", "LIMITY", "UKL_DNI", "ZAWOD", "STANOWIS", "SZABL_S", "SZABL_SL"})
        folder.add(t);
    folder.add("ALG_0001", "ALG");
    folder.add("PAR_0001", "PAR");
    // The person holds only the department's code; the name "Księgowość" in the printout comes
    // from the DZ record with the same code.
    folder.personField(12, "DZIAL", "KSI-001");
    addRecord(*folder.session().cursor("DZ"), {{"KOD", "KSI-001"}, {"NAZWA_1", "Księgowość"}});
    addRecord(*folder.session().cursor("LIM"), {{"KOD", 12}, {"ROK", 2017}, {"KOD_DW", 1}, {"DNI", 26}});
    // Three days of leave, 6 to 8 February 2017, of the same kind (KOD_DW 1) and year as the
    // 26-day limit above. The printout with ch_sz ticked must show these dates.
    addRecord(*folder.session().cursor("PRW"), {{"KOD", 12}, {"ROK", 2017}, {"MIESIAC", 2}, {"KOD_DW", 1},
                                                 {"DATA_OD", day(2017, 2, 6)}, {"DATA_DO", day(2017, 2, 8)},
                                                 {"DNI", 3}});
    PublicVars& vars = folder.vars;
    declare_slp(vars);
    declare_std(vars);
    declare_typ_day(vars);
    declare_paths(vars);
    vars.declare("p_main", folder.path());

    declare_plt(pub()); // the declaration section reads the program's settings

    zep_rap w(folder.session(), folder.path(), QDate(2017, 3, 1), vars);
    EXPECT_EQ(w.windowTitle(), "urzędy skarbowe");
    EXPECT_EQ(w.findChild<QLineEdit*>("pth_exp")->text(), "c:\\wymiana");
    EXPECT_TRUE(w.findChild<QCheckBox*>("ch_pt")->isChecked());
    EXPECT_FALSE(w.findChild<QCheckBox*>("ci_pt")->isChecked());
    EXPECT_EQ(w.findChild<QSpinBox*>("pole_od")->value(), 2017);

    w.findChild<QCheckBox*>("ch_sz")->setChecked(true);
    w.findChild<QPushButton*>("Command7")->click();
    // With -layout, pdftotext fills the gap between columns with a varying number of blanks, so
    // the pattern accepts one or more.
    EXPECT_TRUE(lastText.contains(QRegularExpression("2017 - 2017 +wszystkie działy"))) << lastText.toStdString();
    EXPECT_TRUE(lastText.contains("Księgowość"));
    EXPECT_TRUE(lastText.contains("Źdźbło Łucja"));
    EXPECT_TRUE(lastText.contains("06.02.2017 - 08.02.2017"));
    // No one belongs to ABC-001, since person 12 is in KSI-001, so the filtered printout names the
    // department but not the person.
    w.findChild<QLineEdit*>("pole_dz")->setText("ABC-001");
    w.findChild<QCheckBox*>("ch_sz")->setChecked(false);
    w.findChild<QPushButton*>("Command7")->click();
    EXPECT_TRUE(lastText.contains("(dział: ABC-001)"));
    EXPECT_FALSE(lastText.contains("Źdźbło"));

    const QString exchange = out.filePath("wymiana");
    w.findChild<QLineEdit*>("pth_exp")->setText(exchange);
    w.findChild<QPushButton*>("Command5")->click();
    // The test does not create this folder, and a missing one would list no files, so the count
    // also shows that the export made it.
    EXPECT_EQ(QDir(exchange).entryList(QDir::Files).size(), 15);

    int asked = 0;
    // Refuses the question about paths. The import still reports its data as read, but PATHS.MEM
    // must not appear in the program's folder.
    w.confirmPaths = [&] {
        ++asked;
        return false;
    };
    w.findChild<QLineEdit*>("pth_imp")->setText(exchange);
    w.findChild<QCheckBox*>("ci_pt")->setChecked(true);
    w.findChild<QPushButton*>("Command6")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialogs.messages().last(), "Dane zostały wczytane...");
    EXPECT_FALSE(QFile::exists(folder.path() + "/PATHS.MEM"));
}

} // namespace
} // namespace zep::payroll
