/*
 * Checks the printed forms of a payroll list and its spreadsheet export by reading back the
 * finished files. The fixture prepares a list and the variables that name its columns; printed()
 * then runs a printout and returns its text, in which the tests look for whole lines. The layout
 * test builds its data by hand and needs no tables, and the export test reads the sheet with
 * outside tools, skipping when they fail.
 */
#include "payroll/ui/list_print.h"

#include "payroll/tests/list_print_fixture.h"
#include "payroll/tests/xls_text.h"
#include "payroll/ui/tests/pdf_text.h"
#include "shared/lib/pubvars.h"
#include "testsupport/qt_app.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zep::payroll {
namespace {

class ListPrintouts : public testing::ListPrintFolder {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        ListPrintFolder::SetUp();
        // Each slp_ number holds the component code of one amount column, and 0 leaves the column
        // out. With codes 10 and 20 set and 90 as the payout, the horizontal list has the columns
        // Zasadn., Premia and Do wypłaty.
        for (int i = 1; i <= 16; ++i)
            pub().declare(QStringLiteral("slp_%1").arg(i), 0.0);
        pub().set(QStringLiteral("slp_1"), 10.0);
        pub().set(QStringLiteral("slp_2"), 20.0);
        pub().declare(QStringLiteral("slp_dw"), 90.0);
    }
    // The printout's text with runs of blanks made one.
    QString printed(bool detailed, bool payout, const char* department = "\?\?\?-\?\?\?")
    {
        // The question marks of the default department are escaped because two of them before a
        // minus sign would form a trigraph. That default takes in all departments. replace() works
        // in place, so prints.text is left with single blanks too.
        printList(session(), list, detailed, payout, QString::fromLatin1(department));
        return prints.text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    }
    testing::PdfPrints prints;
};

TEST_F(ListPrintouts, DetailedListPrintsEmployeesThenTotals)
{
    const QString t = printed(true, false);
    ASSERT_FALSE(t.isEmpty()) << "pdftotext missing or the printout failed";
    EXPECT_TRUE(t.contains("Lista płac - szczegółowa"));
    EXPECT_TRUE(t.contains("2017-03 [LP01] Lista za MARZEC 2017"));
    EXPECT_TRUE(t.contains("1 Żak Łucja dział ADM-001"));
    EXPECT_TRUE(t.contains("zatrudnienie: 2017.03.10 - 2017.03.31"));
    EXPECT_TRUE(t.contains("10 Płaca zasadnicza 200,00"));
    EXPECT_FALSE(t.contains("Ukryty")) << "a component not marked for the detailed list";
    const qsizetype suma = t.indexOf("SUMA");
    // Totals must follow the last employee; a missing SUMA gives -1 and stops the test here as
    // well.
    ASSERT_GT(suma, t.lastIndexOf("Żak Łucja"));
    EXPECT_GT(t.indexOf("10 Płaca zasadnicza 351,00"), suma);
    EXPECT_GT(t.indexOf("90 Do wypłaty 368,00"), suma);
}

TEST_F(ListPrintouts, HorizontalAndPayoutListsGoByDepartmentWithTotals)
{
    const QString lp = printed(false, false);
    EXPECT_TRUE(lp.contains("Lp. Nazwisko i imię Zasadn. Premia Do wypłaty")) << lp.toStdString();
    EXPECT_TRUE(lp.contains("Dział: ADM-001"));
    EXPECT_TRUE(lp.contains("Żak Łucja 100,00 0,00 100,00"));
    EXPECT_TRUE(lp.contains("Razem dział 300,00 0,00 300,00"));
    EXPECT_TRUE(lp.contains("RAZEM 351,00 17,00 368,00"));

    // A department given limits the total as well as the rows: 67,00 here against 368,00 for the
    // whole list.
    const QString lp2 = printed(false, true, "PRD-002");
    EXPECT_TRUE(lp2.contains("Lista wypłat"));
    EXPECT_TRUE(lp2.contains("Dział: PRD-002"));
    EXPECT_FALSE(lp2.contains("Żak"));
    EXPECT_TRUE(lp2.contains("Adamczyk Olga 60,00"));
    EXPECT_TRUE(lp2.contains("RAZEM 67,00"));

    const QString zak = printed(false, true, "ADM-001");
    EXPECT_TRUE(zak.contains("Żak Łucja PL61109010140000071219812874 100,00"));
    EXPECT_EQ(prints.printed, 3);
}

TEST(ListPrintLayout, TheHorizontalListShowsItsAmountsWhole)
{
    zep::testing::testApp();
    // Sixteen amount columns and the payout: two employees with five-digit amounts, so that
    // the totals have six digits.
    ListPrintout data;
    for (const char* name : {"Nowak Jan", "Kowalska Anna"}) {
        PrintEmployee e;
        e.opisPrac = QString::fromUtf8(name);
        e.dzial = QStringLiteral("ADM001");
        // Two employees make a total of -199999.98, so the minus sign, six digits and the blank
        // between thousands test the column width.
        for (double& v : e.kw)
            v = -99999.99;
        e.kwDw = 99999.99;
        data.employees.push_back(e);
    }
    for (int i = 1; i <= 16; ++i)
        data.titles << QStringLiteral("Kol. %1").arg(i);
    ShownList list;
    list.open = OpenList{2017, 3, QStringLiteral("LP01")};
    list.name = QStringLiteral("Lista za MARZEC 2017");

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("lp.pdf")));
    // Starts at -1, so that 0 can only be a count set by printReport.
    int cut = -1;
    ASSERT_TRUE(printReport(printer, drk_lp(list, data, QStringLiteral("\?\?\?-\?\?\?")), &cut));
    EXPECT_EQ(cut, 0) << "amounts cut at their cells' edges";
    const QString text = testing::pdfText(dir.filePath(QStringLiteral("lp.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("-199 999,98"))) << text.toStdString();
}

TEST_F(ListPrintouts, ExportOfAnotherEmployeeReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2017-03-LP01.xls"));
    // The export for employee 2 comes first, so a line left over from it would spoil the
    // comparison of the whole sheet below.
    ASSERT_TRUE(exportLines(path, employeeLines(session(), list, 2)));
    ASSERT_TRUE(exportLines(path, employeeLines(session(), list, 1)));
    const std::optional<QString> sheet = testing::xlsSheetText(path);
    if (!sheet)
        GTEST_SKIP() << "python3-xlrd missing";
    EXPECT_EQ(sheet->toStdString(),
              "rok|miesiac|symbol|poz_s|kod_s|opis_skl|kwota|wartosc|rekord|zrodlo|def\n"
              "2017.0|3.0|LP01|10.0|10.0|Płaca zasadnicza|0.0|100.0|1.0|AKT|\n"
              "2017.0|3.0|LP01|90.0|90.0|Do wypłaty|0.0|100.0|2.0|AKT|\n");

    QProcess c;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    c.start(QStringLiteral("ssconvert"), {path, csv});
    // False also when the program couldn't be started, so a missing tool skips the test instead of
    // failing it.
    if (!c.waitForFinished(30000) || c.exitCode() != 0)
        GTEST_SKIP() << "ssconvert missing";
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Płaca zasadnicza")));
}

} // namespace
} // namespace zep::payroll
