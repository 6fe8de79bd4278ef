/*
 * Prints PIT-11 forms to PDF and looks for the expected words and sums in the text that pdftotext
 * reads back. sampleForm fills a form for a given year, the fixture's printed() sends it through
 * printPit11 into a PDF in a temporary folder, and pdfText turns that file into the string the
 * tests search. When pdftotext does not finish in time the string is empty, so a check for
 * contained text fails. The amount formatting is tested directly, with no printer.
 */
#include "payroll/ui/pit11_print.h"

#include "testsupport/qt_app.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

// The text of a PDF as pdftotext reads it, layout kept.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

Pit11Form sampleForm(int year)
{
    Pit11Form f;
    f.year = year;
    f.layout = pit11Layout(year);
    f.period = {QDate(year, 3, 10), QDate(year, 12, 31)};
    f.koszt = 2;
    f.pitr = 1;
    // Zeros go in first; run after the sums below, this loop would wipe those whose box it lists.
    for (int box : pit11Boxes())
        f.boxes[box] = 0;
    f.boxes[34] = 45678.9;
    f.boxes[52] = 500;
    f.boxes[60] = 12.34;
    f.boxes[75] = 41.13;
    f.nazwisko = QStringLiteral("ŹREBIEC-ŚWIĄTEK");
    f.imie = QStringLiteral("ŁUCJA");
    f.pr_urz = QStringLiteral("Urząd Skarbowy Łódź-Śródmieście");
    f.p_nazwa = QStringLiteral("Firma Żółw");
    return f;
}

class Pit11PrintTest : public ::testing::Test {
protected:
    void SetUp() override { zep::testing::testApp(); }

    // The file is named after the form's year, so a second print of the same year in one test goes
    // to the same file. With ZEP_SHOTS set, the PDF is also copied there; QFile::copy does not
    // replace a file already present.
    QString printed(const Pit11Form& form)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QStringLiteral("pit%1.pdf").arg(form.year));
        printer.setOutputFileName(pdf);
        EXPECT_TRUE(printPit11(printer, form));
        if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
            QFile::copy(pdf, qEnvironmentVariable("ZEP_SHOTS") + "/" + QFileInfo(pdf).fileName());
        return pdfText(pdf);
    }
    QTemporaryDir dir;
};

TEST_F(Pit11PrintTest, FormCarriesTheSumsAndThePersonInPolishCapitals)
{
    const QString text = printed(sampleForm(2011));
    EXPECT_TRUE(text.contains("ŹREBIEC-ŚWIĄTEK, ŁUCJA")) << text.toStdString();
    EXPECT_TRUE(text.contains("Urząd Skarbowy Łódź-Śródmieście"));
    EXPECT_TRUE(text.contains("PIT-11 (14)"));
    EXPECT_TRUE(text.contains("45 678,90 zł"));
    EXPECT_TRUE(text.contains("500,00 zł"));
    EXPECT_TRUE(text.contains("41,13 zł"));
    EXPECT_TRUE(text.contains("2011.03.10"));
    EXPECT_TRUE(text.contains("1 - TAK"));
    EXPECT_TRUE(text.contains("\f")) << "two pages in one job";
    EXPECT_TRUE(text.contains("2 / 2"));
}

TEST_F(Pit11PrintTest, BoxNumbersFollowTheVersionOfTheYear)
{
    // Box 34 is 34 on version 14, 36 on versions 15 and 17; box 60 has no place on
    // version 17.
    struct Case {
        int year;
        const char* version;
        const char* box34;
        bool box60;
    };
    for (const Case& c : {Case{2006, "PIT-11 (14)", "34.", true}, Case{2008, "PIT-11 (15)", "36.", true},
                          Case{2010, "PIT-11 (17)", "36.", false}}) {
        SCOPED_TRACE(c.year);
        const QString text = printed(sampleForm(c.year));
        EXPECT_TRUE(text.contains(c.version));
        EXPECT_TRUE(text.contains(c.box34));
        // Box 60 holds 12.34 in each sample form, so finding "12,34 zł" tells whether the year's
        // layout prints that box.
        EXPECT_EQ(text.contains("12,34 zł"), c.box60);
    }
}

TEST(Pit11Amounts, Formatting)
{
    EXPECT_EQ(pit11Amount(0), "0,00");
    EXPECT_EQ(pit11Amount(1234.5), "1 234,50");
    EXPECT_EQ(pit11Amount(-1234567.891), "-1 234 567,89");
}

} // namespace
} // namespace zep::payroll
