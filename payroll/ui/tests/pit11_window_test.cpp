/*
 * Drives the PIT-11 windows opcje, opcje2 and main_p11 through their named child widgets. Input
 * comes from two places: the variables in pub() and the payroll tables that DeclarationFolder sets
 * up. Results are read back from the widgets, from pub(), from the .MEM file, from PDFs turned
 * into text by pdftotext, and from the scripted dialogs, which record the messages shown and
 * supply the answers. The variables must be declared before a window is built, and since pub()
 * outlives a single test, the fixture declares them before each test and releases the p-variables
 * after it.
 */
#include "payroll/ui/pit11_window.h"

#include "payroll/tests/declaration_fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/ui/cursor_grid_model.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::DeclarationFolder;

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Pit11WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        declare_p11(QDate(2026, 1, 1), pub());
        declare_p11_2(pub());
        // The name has a blank at each end, yet the caption test expects the same two blanks after
        // "firmy:" as the ampersand test, whose name has none: the window trims the name.
        pub().declare("line_adr1", QStringLiteral(" Firma Żółw "));
        pub().declare("glob_rr", 0.0);
    }
    void TearDown() override
    {
        for (const char* pattern : {"p11_*", "p?\?", "p?\?_?"})
            for (const QString& name : pub().names(QString::fromLatin1(pattern)))
                pub().release(name);
    }
    QString mem(const char* name) const { return f.path() + "/" + name; }

    DeclarationFolder f;
    ScopedScriptedDialogs dialogs;
};

// Saves from each definition window, then checks the result from outside that window: P11.MEM is
// restored into a separate set of variables, and opcje2 is built anew to show what was saved.
TEST_F(Pit11WindowTest, PayerDataAndBoxDefinitionsAreKeptInTheirFiles)
{
    {
        opcje w(f.path());
        EXPECT_EQ(w.findChild<QGroupBox*>("frm_platnik")->title(), "Dane płatnika (firmy:  Firma Żółw)");
        EXPECT_TRUE(w.findChild<QLineEdit*>("p11_nip")->text().isEmpty());
        w.findChild<QLineEdit*>("p11_nip")->setText("111-222-33-44");
        // Set after the window was built and before the save, so the check below shows that the
        // save writes what the variable holds at that moment.
        pub().set("p11_od", QDate(2025, 3, 10)); // a print's period in memory
        w.findChild<QPushButton*>("bt_zapisz")->click();
    }
    PublicVars again;
    // A different starting date, 2000-01-01, makes sure that the 2025-03-10 found later can only
    // have come from the file.
    declare_p11(QDate(2000, 1, 1), again);
    ASSERT_EQ(restoreMem(mem("P11.MEM"), "p11_*", again).outcome, MemOutcome::Restored);
    EXPECT_EQ(again.text("p11_nip"), "111-222-33-44");
    EXPECT_EQ(again.date("p11_od"), QDate(2025, 3, 10));

    {
        opcje2 w(f.path());
        w.findChild<QLineEdit*>("p34_1")->setText("12");
        w.findChild<QPushButton*>("bt_zapisz")->click();
    }
    {
        opcje2 w(f.path());
        EXPECT_EQ(w.findChild<QLineEdit*>("p34_1")->text(), "12");
        w.findChild<QLineEdit*>("p34_1")->setText("99");
        w.findChild<QLineEdit*>("p78_5")->setText("5");
        w.findChild<QPushButton*>("bt_end")->click(); // "Zrezygnuj"
    }
    // 99 and 5 were typed but then given up with bt_end, so the variables keep the saved 12 and
    // the untouched 0.
    EXPECT_EQ(pub().number("p34_1"), 12);
    EXPECT_EQ(pub().number("p78_5"), 0);
    opcje2 w(f.path());
    EXPECT_LE(w.sizeHint().height(), 800);
    EXPECT_LE(w.sizeHint().width(), 1280);
}

// An "&" in the firm's name is shown as it is, not taken as a shortcut mark.
TEST_F(Pit11WindowTest, AmpersandInTheFirmsNameStaysInTheCaption)
{
    pub().set("line_adr1", QStringLiteral("Zakład Mięsny Żółw & Syn"));
    opcje w(f.path());
    const QString title = w.findChild<QGroupBox*>("frm_platnik")->title();
    // Qt shows "&&" in a caption as one "&" and takes a single "&" as a shortcut mark. The title
    // must therefore hold the doubled form, which the next check folds back before comparing.
    EXPECT_TRUE(QKeySequence::mnemonic(title).isEmpty()) << title.toStdString();
    EXPECT_EQ(QString(title).replace("&&", "&"), "Dane płatnika (firmy:  Zakład Mięsny Żółw & Syn)");
}

// Follows one window through a form print in both duplex settings, then a list print limited to
// people with closed pay, then one for everybody. The hook's count of requested dialogs runs on
// through all of them: 0, then 2, then 3.
TEST_F(Pit11WindowTest, FormPrintsTheSumsAndTheListNarrowsOnlyTheWindowsGrid)
{
    f.person(1, "ŚWIĄTEK", "ŁUCJA");
    f.person(2, "Nowak", "Jan", "OLD");
    f.person(3, "Żak", "Ewa");
    f.closedList(2025, 3, 1);
    f.closedRow(2025, 3, 1, 1, 1, 4000);
    f.closedRow(2025, 3, 1, 1, 2, 250.5);
    f.closedRow(2025, 3, 1, 3, 1, 10);
    // p34_1 and p35_1 name the pay items that feed the form's sums. Item 1 gives person 1 the 4000
    // and item 2 the 250.50, from the closed rows above.
    pub().set("p34_1", 1.0);
    pub().set("p35_1", 2.0);
    f.session().cursor("PRAC")->goTop();

    main_p11 w(f.session(), QDate(2026, 2, 1));
    // Opened with a date of 1 February 2026, the window offers 2025, the year the closed list
    // belongs to.
    EXPECT_EQ(w.findChild<QSpinBox*>("sp_rok")->value(), 2025);
    EXPECT_EQ(w.findChild<QLineEdit*>("tx_zep")->text(), "DANE DOSTĘPNE");
    EXPECT_EQ(w.findChild<QLineEdit*>("tx_nazwa")->text(), "ŁUCJA ŚWIĄTEK");

    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(f.path() + "/pit.pdf");
    int asked = 0;
    // Stands in for the printing: it counts the calls that want the printer dialog and draws at
    // once. The printer is captured by reference, so the file name set further down applies to the
    // list.
    w.printOut = [&](bool choose, const std::function<void(QPrinter&)>& draw) {
        asked += choose ? 1 : 0;
        draw(pdf);
    };
    w.findChild<QPushButton*>("bt_pit")->click();
    EXPECT_EQ(asked, 0); // duplex: no printer dialog
    const QString text = pdfText(f.path() + "/pit.pdf");
    EXPECT_TRUE(text.contains("ŚWIĄTEK, ŁUCJA")) << text.toStdString();
    EXPECT_TRUE(text.contains("4 000,00 zł"));
    EXPECT_TRUE(text.contains("250,50 zł"));
    EXPECT_DOUBLE_EQ(pub().number("p34"), 4000);
    w.findChild<QCheckBox*>("ch_duplex")->setChecked(false);
    w.findChild<QPushButton*>("bt_pit")->click();
    EXPECT_EQ(asked, 2); // each page its own job, each seen first

    // The list: person 2 has nothing closed in the year.
    pdf.setOutputFileName(f.path() + "/lista.pdf");
    w.findChild<QCheckBox*>("ch_kopia")->setChecked(true);
    EXPECT_EQ(w.findChild<QLineEdit*>("tx_folder")->text(), "c:\\raporty");
    // Ticking ch_kopia fills in the default folder, so the test's own path has to be typed after
    // it.
    w.findChild<QLineEdit*>("tx_folder")->setText(f.path() + "/raporty");
    w.findChild<QPushButton*>("bt_lista")->click();
    EXPECT_EQ(asked, 3); // the list is seen and its printer chosen first
    // Persons 1 and 3 have closed rows in 2025 and person 2 has none, so two of the three people
    // are marked and left in the grid.
    EXPECT_EQ(w.marked(), (std::set<int>{1, 3}));
    EXPECT_EQ(w.gridModel()->rowCount(), 2);
    EXPECT_EQ(pub().number("glob_rr"), 2025);
    EXPECT_TRUE(QFile::exists(f.path() + "/raporty/LIST_PRC.xls"));
    const QString list = pdfText(f.path() + "/lista.pdf");
    EXPECT_TRUE(list.contains("ŁUCJA ŚWIĄTEK"));
    EXPECT_TRUE(list.contains("Ewa Żak"));
    EXPECT_FALSE(list.contains("Nowak"));
    // The shared employee table still holds everybody.
    int shared = 0;
    // Walks the session's own PRAC cursor to its end. Had the window narrowed that cursor instead
    // of its own grid, the count would be 2.
    store::Cursor& prac = *f.session().cursor("PRAC");
    for (prac.goTop(); !prac.eof(); prac.skip())
        ++shared;
    EXPECT_EQ(shared, 3);

    w.findChild<QCheckBox*>("ch_all")->setChecked(true);
    w.findChild<QCheckBox*>("ch_kopia")->setChecked(false);
    EXPECT_TRUE(w.findChild<QLineEdit*>("tx_folder")->text().isEmpty());
    w.findChild<QPushButton*>("bt_lista")->click();
    // With ch_all ticked, person 2 is back in the grid although nothing was closed for that
    // person.
    EXPECT_EQ(w.gridModel()->rowCount(), 3);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_LE(w.sizeHint().height(), 800);
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        w.grab().save(qEnvironmentVariable("ZEP_SHOTS") + "/main_p11.png");
}

// The real printing path, a fresh printer for every print, with the printer dialog standing in:
// each page its own PDF, then both pages as one job to the PDF chosen last, asked before it is
// written over; a print that cannot be made says so.
TEST_F(Pit11WindowTest, PrintsToPdfAgainAndAgainInOneRun)
{
    f.person(1, "ŚWIĄTEK", "ŁUCJA");
    f.closedList(2025, 3, 1);
    f.closedRow(2025, 3, 1, 1, 1, 4000);
    pub().set("p34_1", 1.0);
    f.session().cursor("PRAC")->goTop();
    main_p11 w(f.session(), QDate(2026, 2, 1));
    QStringList chosen;
    // The files are handed out in this order, one for each time the dialog opens: two for the
    // separate pages, one after the refusal to overwrite, and the last two for the final print.
    // The test creates no "brak" folder, so those two cannot be written.
    QStringList files = {f.path() + "/strona1.pdf", f.path() + "/strona2.pdf", f.path() + "/oba.pdf",
                         f.path() + "/brak/oba.pdf", f.path() + "/brak/druga.pdf"};
    // Notes the file name the printer arrives with before replacing it, which shows what was
    // carried over from the previous choice. Returning true stands for accepting the dialog.
    w.choosePrinter = [&](QPrinter& printer) {
        chosen << printer.outputFileName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(files.takeFirst());
        return true;
    };
    QCheckBox* duplex = w.findChild<QCheckBox*>("ch_duplex");
    QPushButton* print = w.findChild<QPushButton*>("bt_pit");

    duplex->setChecked(false);
    print->click();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1], f.path() + "/strona1.pdf") << "the dialog opens on the printer chosen last";
    const QString first = pdfText(f.path() + "/strona1.pdf"), second = pdfText(f.path() + "/strona2.pdf");
    EXPECT_TRUE(first.contains("4 000,00")) << first.toStdString();
    EXPECT_TRUE(second.contains("2 / 2")) << second.toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();

    // Duplex goes to strona2.pdf, chosen last: the clerk keeps it and chooses another file.
    const QDateTime written = QFileInfo(f.path() + "/strona2.pdf").lastModified();
    duplex->setChecked(true);
    // The "No" refuses to replace strona2.pdf, after which the dialog opens for the third time and
    // supplies oba.pdf. The unchanged modification time below proves that strona2.pdf was left
    // alone.
    dialogs.answers = {Answer::No};
    print->click();
    ASSERT_EQ(dialogs.messages(), QStringList{"Plik " + QDir::toNativeSeparators(f.path() + "/strona2.pdf") +
                                              " już istnieje. Zastąpić go?"});
    EXPECT_EQ(chosen.size(), 3);
    EXPECT_EQ(QFileInfo(f.path() + "/strona2.pdf").lastModified(), written);
    const QString both = pdfText(f.path() + "/oba.pdf");
    EXPECT_TRUE(both.contains("1 / 2") && both.contains("2 / 2")) << both.toStdString();

    // Duplex again, agreeing to write over oba.pdf: no dialog; then a file that cannot be written.
    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    ASSERT_TRUE(QFile::remove(f.path() + "/oba.pdf"));
    // An empty file takes the place of the earlier oba.pdf. It still brings up the question about
    // overwriting, but page text found in it afterwards can only come from the new print.
    QFile(f.path() + "/oba.pdf").open(QIODevice::WriteOnly);
    print->click();
    EXPECT_EQ(chosen.size(), 3);
    EXPECT_TRUE(pdfText(f.path() + "/oba.pdf").contains("2 / 2"));
    dialogs.shown.clear();
    // With duplex off the dialog opens again and hands out the first path in the absent folder.
    // The shown messages were cleared just before, so messages()[0] belongs to this print.
    duplex->setChecked(false);
    print->click();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Wydruk nie powiódł się: nie można pisać do " +
                                                 QDir::toNativeSeparators(f.path() + "/brak/oba.pdf")))
        << dialogs.messages()[0].toStdString();
}

// Shown on an ordinary screen, the window fits it and its grid shows every caption whole.
TEST_F(Pit11WindowTest, FitsTheScreenWithEveryCaptionWhole)
{
    f.person(1, "Nowak", "Jan");
    main_p11 w(f.session(), QDate(2026, 2, 1));
    // The window has to be shown first: only then does frameGeometry() take in the window frame
    // and are the column widths laid out.
    w.show();
    EXPECT_LE(w.frameGeometry().width(), 1280);
    EXPECT_LE(w.frameGeometry().height(), 800);
    auto* grid = w.findChild<QTableView*>("grd_prac");
    ASSERT_NE(grid, nullptr);
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
        // Qt can draw the header of a selected column in bold, which is usually wider, so the
        // caption is measured that way.
        QFont bold = header->font();
        bold.setBold(true);
        EXPECT_GE(header->sectionSize(c), QFontMetrics(bold).horizontalAdvance(caption))
            << caption.toStdString();
    }
}

// The employee table is empty here, so there is no current record: the print hook must not be
// called, and a single message tells the user.
TEST_F(Pit11WindowTest, NoCurrentPersonPrintsNothing)
{
    main_p11 w(f.session(), QDate(2026, 2, 1));
    int asked = 0;
    w.printOut = [&](bool, const std::function<void(QPrinter&)>&) { ++asked; };
    w.findChild<QPushButton*>("bt_pit")->click();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Nie mogę wydrukować, powtórz...");
    EXPECT_EQ(dialogs.shown[0].title, "Hm...");
}

} // namespace
} // namespace zep::payroll
