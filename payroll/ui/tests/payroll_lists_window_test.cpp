/*
 * Drives the payroll lists window zep_licz through its methods and widgets, without showing it, on
 * lists calculated for real in the fixture. Open lists stand in Grid1, closed ones in Grid2, the
 * employees of the list picked in Grid3 and the lines of one employee in Grid4. Closing and
 * reopening move a list between the first two, and printing, export and posting act on the list
 * picked. Dialogs take their answers from shown.answers, which has to be set before a step that
 * asks.
 */
#include "payroll/ui/payroll_lists_window.h"

#include "payroll/list_prep.h"
#include "payroll/tests/calc_fixture.h"
#include "payroll/ui/tests/pdf_text.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/store/table.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

// Two lists of March 2017 (LP01, LP02) and one of February, calculated from one template:
// component 1 "O" (3000), 2 "D" (typed), 3 "S" 0; the payout is component 1.
class ListsWindow : public testing::CalcFolder {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        CalcFolder::SetUp();
        folder.open("DZIALY", "DZ"); // the departments' accounts, as the main window opens them
        pub().declare(QStringLiteral("slp_dw"), 1.0);
        pub().declare(QStringLiteral("has_status"), QString());
        pub().declare(QStringLiteral("has_folder"), folder.path());
        pub().declare(QStringLiteral("mm_miesiac"), 3.0);
        pub().declare(QStringLiteral("mm_rok"), 2017.0);
        // Parameter 1 is what the algorithm text @P001@ refers to, so component 1 comes to 3000.00
        // without any entry for an employee.
        parameter(1, 3000);
        algorithm(1, "@P001@");
        component(1, "O", "P", 1);
        component(2, "D", "", 0);
        component(3, "S", "", 0, 0);
        addRecord(cursor("SKL"), {});
        store::Cursor& skl = cursor("SKL");
        for ((void)skl.goTop(); !skl.eof(); (void)skl.skip())
            ASSERT_TRUE(skl.replace("OPIS", text(numberOf(skl, "POZYCJA") == 2 ? "Premia" : "Składnik")));
        // A standing amount of 250 for employee 2 in component 2, shown later as that employee's
        // typed line.
        standing(2, 2, 250);
        addRecord(cursor("PRAC"), {{"KOD", 1}, {"IMIE", text("Jan")}, {"NAZWISKO", text("Nowak")}});
        addRecord(cursor("PRAC"), {{"KOD", 2}, {"IMIE", text("Ewa")}, {"NAZWISKO", text("nowak")}});
        addRecord(cursor("PRAC"), {{"KOD", 3}, {"IMIE", text("Olga")}, {"NAZWISKO", text("Adamczyk")}});
        addRecord(cursor("SZ_S"), {{"SYMBOL", text("0001")}});
        addRecord(cursor("SZ_P"), {{"SYMBOL", text("0001")}});
        // k serves as both position and code, so template 0001 gets components 1 to 3 and
        // employees 1 to 3.
        for (int k = 1; k <= 3; ++k) {
            addRecord(cursor("SZ_SL"), {{"SYMBOL", text("0001")}, {"POZYCJA", k}, {"KOD", k}});
            addRecord(cursor("SZ_PL"), {{"SYMBOL", text("0001")}, {"POZYCJA", k}, {"KOD", k}});
        }
        for (int month : {2, 3})
            ASSERT_TRUE(dod_kal_m(session(), 2017, month, QStringLiteral("F"), 0));
        // The order of calculation differs from the order shown, LP02, LP01, LP09, so the window
        // can't pass by listing them as they were made.
        calculate(3, "LP02");
        calculate(2, "LP09");
        calculate(3, "LP01");
    }

    void calculate(int month, const char* symbol)
    {
        ListForm f;
        f.year = 2017;
        f.month = month;
        f.symbol = QString::fromLatin1(symbol);
        f.name = QStringLiteral("Lista ") + f.symbol;
        f.componentTemplate = f.employeeTemplate = QStringLiteral("0001");
        f.algorithmSet = f.parameterSet = 1;
        ASSERT_EQ(calculateList(session(), f, true, 2017, QDateTime::currentDateTime(), {}), RunOutcome::Done);
    }

    template <typename T> T* child(zep_licz& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Reads the text as displayed, so amounts come formatted and an empty cell is an empty string.
    static QString cell(QTableView* g, int row, int column)
    {
        return g->model()->index(row, column).data().toString();
    }
};

TEST_F(ListsWindow, ShowsTheLatestOpenListWithItsEmployeesByNameAndTheirLines)
{
    zep_licz w(session());
    EXPECT_EQ(w.windowTitle(), "Aktywny miesiąc: MARZEC  2017");
    QTableView* grid1 = child<QTableView>(w, "Grid1");
    // Latest month first, and within a month the higher symbol first.
    EXPECT_EQ(cell(grid1, 0, 3), "LP02");
    EXPECT_EQ(cell(grid1, 1, 3), "LP01");
    EXPECT_EQ(cell(grid1, 2, 3), "LP09");
    EXPECT_EQ(child<QLabel>(w, "lab_l")->text(), "Nazwa listy 2017-03 [LP02]  Lista LP02");
    // bt_rej goes with an open list and bt_deks with a closed one, so the two swap when a closed
    // list is picked.
    EXPECT_TRUE(child<QPushButton>(w, "bt_rej")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "bt_deks")->isEnabled());

    QTableView* grid3 = child<QTableView>(w, "Grid3");
    ASSERT_EQ(grid3->model()->rowCount(), 3);
    EXPECT_EQ(cell(grid3, 0, 1), "Adamczyk Olga");
    EXPECT_EQ(cell(grid3, 1, 1), "nowak Ewa"); // letter case ignored, codes kept apart
    EXPECT_EQ(cell(grid3, 2, 1), "Nowak Jan");
    EXPECT_EQ(cell(grid3, 2, 0), "1");
    EXPECT_EQ(cell(grid3, 2, 2), "3000.00");
    EXPECT_EQ(child<QLabel>(w, "lab_p")->text(), "[3] - Olga Adamczyk");

    // 2 is an employee code, not a grid row: row 2 is Jan with code 1, while the 250.00 below is
    // the standing amount of code 2.
    w.showLines(2);
    QTableView* grid4 = child<QTableView>(w, "Grid4");
    ASSERT_EQ(grid4->model()->rowCount(), 3);
    EXPECT_EQ(cell(grid4, 1, 1), "Premia");
    EXPECT_EQ(cell(grid4, 1, 2), "250.00");
    EXPECT_EQ(cell(grid4, 2, 2), ""); // 0 shows empty
    EXPECT_EQ(w.lines()[2].wartosc, 0);
    // The background sets the typed component, row 1, apart from the calculated one in row 0.
    EXPECT_EQ(grid4->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 200));
    EXPECT_NE(grid4->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 200));

    // The export target follows the folder typed.
    QLineEdit* folderBox = child<QLineEdit>(w, "pole_pth");
    folderBox->clear();
    QTest::keyClicks(folderBox, "c:\\raporty");
    EXPECT_EQ(child<QLabel>(w, "lab_plk")->text(), "plik: c:\\raporty\\2017-03-LP02.xls");
    // setText doesn't emit textEdited, unlike the keys above, so the signal is sent by hand. With
    // no folder the target is the bare file name, without a separator.
    folderBox->setText(QString());
    emit folderBox->textEdited(QString());
    EXPECT_EQ(child<QLabel>(w, "lab_plk")->text(), "plik: 2017-03-LP02.xls");
}

TEST_F(ListsWindow, ClosingAndReopeningFollowTheAnswersAndTheRights)
{
    zep_licz w(session());
    shown.answers = {Answer::No};
    w.closeSelected();
    EXPECT_EQ(child<QTableView>(w, "Grid1")->model()->rowCount(), 3);

    shown.answers = {Answer::Yes};
    w.closeSelected();
    EXPECT_EQ(shown.shown.back().title, "ZAMYKANIE LISTY PŁAC");
    EXPECT_EQ(child<QTableView>(w, "Grid1")->model()->rowCount(), 2);
    QTableView* grid2 = child<QTableView>(w, "Grid2");
    ASSERT_EQ(grid2->model()->rowCount(), 1);
    EXPECT_EQ(cell(grid2, 0, 3), "LP02");
    EXPECT_FALSE(child<QPushButton>(w, "bt_rej")->isEnabled()); // until a list is picked
    EXPECT_EQ(child<QTableView>(w, "Grid3")->model()->rowCount(), 0);

    w.selectClosed(0);
    EXPECT_TRUE(w.shown().closed);
    EXPECT_EQ(w.employees().front().zrodlo, "OLD");
    EXPECT_TRUE(child<QPushButton>(w, "bt_deks")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "bt_rej")->isEnabled());
    // The number of dialogs so far is kept, since a refused reopening must leave it unchanged.
    const std::size_t asked = shown.shown.size();
    pub().set(QStringLiteral("has_status"), QStringLiteral("D"));
    w.reopenSelected(); // no right: nothing asked, nothing done
    EXPECT_EQ(shown.shown.size(), asked);
    pub().set(QStringLiteral("has_status"), QStringLiteral("A"));
    shown.answers = {Answer::Yes};
    w.reopenSelected();
    // The name is padded to 30 characters: Lista LP02 has 10, so 20 blanks follow.
    EXPECT_EQ(shown.shown.back().title, "Lista: LP02 - " + QStringLiteral("Lista LP02").leftJustified(30));
    EXPECT_EQ(grid2->model()->rowCount(), 0);
    EXPECT_EQ(child<QTableView>(w, "Grid1")->model()->rowCount(), 3);
}

TEST_F(ListsWindow, CorrectionsNeedTheUnlockExceptForTypedComponents)
{
    zep_licz w(session());
    w.showLines(2);
    QLineEdit* box = child<QLineEdit>(w, "pole_ed");
    // Tries to correct one line and tells whether the edit frame appeared. isVisibleTo(&w) is used
    // because the window is never shown, and isVisible() would be false for its children even
    // after a permitted start. A refused line gets no text.
    auto correct = [&](int line, const char* typed) {
        w.rememberLine(line);
        w.startCorrection();
        if (!w.findChild<QFrame*>(QStringLiteral("sh_ed"))->isVisibleTo(&w))
            return false;
        box->setText(QString::fromLatin1(typed));
        w.finishCorrection();
        return true;
    };
    EXPECT_FALSE(correct(0, "1")); // "O" while locked
    EXPECT_TRUE(correct(1, "1234,5")); // "D"
    EXPECT_DOUBLE_EQ(w.lines()[1].wartosc, 1234.50);
    // The typed comma is read as a decimal sign, and the new amount reaches the PSKL table as well
    // as the window.
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 2, "WARTOSC", "SKLADNIK", 2), 1234.5);

    pub().set(QStringLiteral("has_status"), QStringLiteral("A"));
    w.unlockCorrections();
    EXPECT_FALSE(w.correctionsUnlocked());
    pub().set(QStringLiteral("has_status"), QStringLiteral("AD"));
    w.unlockCorrections();
    EXPECT_TRUE(w.correctionsUnlocked());
    EXPECT_TRUE(correct(0, "99,99"));
    EXPECT_DOUBLE_EQ(w.lines()[0].wartosc, 99.99);
    w.showLines(1); // a new selection locks again
    EXPECT_FALSE(w.correctionsUnlocked());
}

TEST_F(ListsWindow, AnEmployeesLinesGoToASpreadsheetNamedAfterTheList)
{
    zep_licz w(session());
    w.showLines(2);
    w.exportSelected();
    QFile file(folder.path() + QStringLiteral("/2017-03-LP02.xls"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    for (const char* name : {"rok", "opis_skl", "wartosc", "rekord", "zrodlo", "def"})
        EXPECT_TRUE(bytes.contains(name)) << name;
    EXPECT_EQ(shown.shown.back().title, "Gotowe...");
    EXPECT_TRUE(shown.shown.back().text.startsWith("Lista płac została wyeksportowana do pliku: "));
    EXPECT_TRUE(shown.shown.back().text.endsWith("2017-03-LP02.xls")) << shown.shown.back().text.toStdString();
    // section takes all that follows the first colon and blank, which is the path named in the
    // message.
    EXPECT_TRUE(QFile::exists(shown.shown.back().text.section(": ", 1))) << "the file named is where it is";
    EXPECT_EQ(shown.shown.back().timeoutMs, 4000);
}

TEST_F(ListsWindow, PrintButtonPrintsTheFormTheBoxesChoose)
{
    testing::PdfPrints prints;
    zep_licz w(session());
    auto* detailed = child<QCheckBox>(w, "ch_s");
    auto* payout = child<QCheckBox>(w, "ch_w");
    auto* print = child<QPushButton>(w, "bt_dr");
    const std::pair<QCheckBox*, const char*> cases[] = {
        {detailed, "Lista płac - szczegółowa"}, {payout, "Lista wypłat"}, {nullptr, "Lista płac"}};
    for (const auto& [box, title] : cases) {
        // Both boxes are cleared first, so a round starts from the plain list; null stands for
        // neither box ticked.
        detailed->setChecked(false);
        payout->setChecked(false);
        if (box)
            box->setChecked(true);
        print->click();
        EXPECT_TRUE(prints.text.contains(QString::fromUtf8(title))) << title;
    }
    // The plain title is also the start of the detailed one, so its presence alone wouldn't tell
    // the two forms apart.
    EXPECT_FALSE(prints.text.contains("szczegółowa"));
    EXPECT_TRUE(prints.text.contains("Adamczyk Olga"));
    EXPECT_EQ(prints.printed, 3);

    payout->setChecked(true);
    detailed->setChecked(true);
    EXPECT_FALSE(payout->isChecked()) << "the two boxes exclude each other";
}

TEST_F(ListsWindow, ASecondListOfTheMonthReplacesTheMonthsPostingFile)
{
    pub().declare(QStringLiteral("std_deks"), folder.path());
    store::Cursor& skl = cursor("SKL");
    for ((void)skl.goTop(); !skl.eof(); (void)skl.skip())
        ASSERT_TRUE(skl.replace("KONTO", text("402-0001-000001")));
    zep_licz w(session());
    for (int closing = 0; closing < 2; ++closing) {
        w.selectOpen(0); // LP02, then LP01
        shown.answers = {Answer::Yes};
        w.closeSelected();
    }
    // Both lists belong to March 2017 and so share one file name, built from the last day of the
    // month: 17, 03, 31.
    const QString file = folder.path() + QStringLiteral("/LP170331.LUN");
    // Opens the file afresh on each call; -1 marks one that couldn't be opened, so it can't pass
    // for an empty one.
    auto rows = [&] {
        auto t = store::Table::open(file.toStdString(), {false, true});
        return t ? int(*(*t)->recordCount()) : -1;
    };
    w.selectClosed(0);
    shown.answers = {Answer::Yes};
    w.postSelected();
    EXPECT_EQ(shown.shown.back().title, folder.path() + QStringLiteral("\\LP170331.LUN"));
    EXPECT_EQ(rows(), 4); // aggregated: the component's account, each employee's settlement
    // The second list, posted twice: asked only whether to send, its file stands alone.
    w.selectClosed(1);
    for (int again = 0; again < 2; ++again) {
        const std::size_t before = shown.shown.size();
        shown.answers = {Answer::Yes};
        w.postSelected();
        // Two dialogs for a posting: the question whether to send and the message naming the file.
        EXPECT_EQ(shown.shown.size(), before + 2);
        // Still 4, one account and three employees; rows added to the earlier posting would make
        // it 8 or more.
        EXPECT_EQ(rows(), 4);
    }
}

} // namespace
} // namespace zep::payroll
