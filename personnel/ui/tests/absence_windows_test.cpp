/*
 * Drives the absence entry, register and limits windows through their widgets, on a test data
 * folder and with scripted dialogs. The fixture prepares the public variables and one employee;
 * the tests then press buttons found by object name and compare grid cells, dialog texts and
 * stored records. An answer has to be queued in dialogs.answers before the step that raises its
 * question. Some checks depend on state left by earlier steps of the same test, so the steps
 * cannot be reordered freely.
 */
#include "personnel/absences.h"
#include "personnel/tests/absence_fixture.h"
#include "personnel/ui/dni_lim.h"
#include "personnel/ui/dni_new.h"
#include "personnel/ui/dni_wol.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shell/declare.h"
#include "testsupport/qt_app.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;
using zep::personnel::testing::AbsenceData;

namespace {

class AbsenceWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before a widget is built, so it comes first.
        zep::testing::testApp();
        declare_pickers();
        declare_login();
        // March 2017 is the month the tests lean on: the register test expects a calendar for
        // March and none for April.
        declare_mm(QDate(2017, 3, 10));
        pub().set(QStringLiteral("has_folder"), data.path());
        // Names type 001 as limited; the tests expect the entries of type 1 in bold because of it.
        pub().set(QStringLiteral("glob_lim"), QStringLiteral("001|"));
        t.employee(5, "Wójcik", "Żaneta");
    }

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns a pointer.
    template <typename T = QWidget> T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(QWidget& w, const char* name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }

    // Declared before the references below, which bind to its members in order of declaration.
    AbsenceData t;
    DataFolder& data = t.data;
    ScopedScriptedDialogs& dialogs = t.dialogs;
    store::Cursor& udn = t.udn;
    store::Cursor& lim = t.lim;
};

// The absence from 30 January to 2 March is cut at the month ends into three pieces, listed latest
// first: 1 to 2 March, the whole of February, and 30 to 31 January. Row 2 is therefore the January
// piece, with its 2 days.
TEST_F(AbsenceWindows, EntryRecordsAThreeMonthAbsenceAndRebuildsTotalsOnClosing)
{
    dni_new window(data.session(), 5);
    window.show();
    EXPECT_EQ(child<QLineEdit>(window, "pole_prc")->text(), QStringLiteral("5"));
    EXPECT_FALSE(child<QPushButton>(window, "bt_prac")->isVisible());
    EXPECT_FALSE(child<QPushButton>(window, "bt_dodaj")->isEnabled());
    // No absence yet: the dates show empty.
    EXPECT_EQ(child<QDateEdit>(window, "data_od")->text().trimmed(), QStringLiteral(".  ."));

    click(window, "bt_nowy");
    ASSERT_TRUE(window.newEntryMode());
    EXPECT_EQ(child<QDateEdit>(window, "data_od")->date(), QDate::currentDate());
    child<QDateEdit>(window, "data_od")->setDate(QDate(2017, 1, 30));
    child<QDateEdit>(window, "data_do")->setDate(QDate(2017, 3, 2));
    click(window, "bt_dodaj"); // no type yet
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Błędne dane...")});
    // The refused click kept the entry open with its dates, so the type is all that has to be
    // added.
    window.setType(1);
    click(window, "bt_dodaj");
    auto* list = child<QTableWidget>(window, "grid_pro");
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("2017.03.01"));
    EXPECT_EQ(list->item(2, 3)->text(), QStringLiteral("2"));
    EXPECT_TRUE(list->item(0, 0)->font().bold()); // a limited type
    EXPECT_FALSE(window.newEntryMode());

    // A month that is no month is refused before the question; the piece stays.
    list->selectRow(2);
    // 0 and 13 lie just outside the valid months. The spin box has to accept both, or setValue
    // would clamp them and the window's own check would not be reached.
    for (int month : {0, 13}) {
        dialogs.shown.clear();
        child<QSpinBox>(window, "pole_mies")->setValue(month);
        click(window, "bt_zapisz");
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("Miesiąc rozliczenia musi leżeć w przedziale od 1 do 12...")});
        EXPECT_EQ(window.pieces()[2].month, 1);
    }

    // The January piece settled in February.
    child<QSpinBox>(window, "pole_mies")->setValue(2);
    // The confirmation is expected only for a valid month; its title names the dates and type of
    // the selected piece.
    dialogs.answers = {Answer::Yes};
    click(window, "bt_zapisz");
    EXPECT_EQ(dialogs.shown.back().title, QStringLiteral("Od dnia: 2017.01.30 do dnia: 2017.01.31, 001"));
    EXPECT_EQ(window.pieces()[2].month, 2);

    // The totals are read only after this click, since closing the window is what rebuilds them.
    click(window, "bt_end");
    auto totals = [&](int month) {
        EXPECT_TRUE(udn.setOrder(1));
        // The key is the employee number padded to four places, the year, and the month padded to
        // two: February 2017 of employee 5 is "   52017 2". A failed seek and a missing record
        // both give -1, which keeps them apart from a stored 0.
        auto found = udn.seek(("   5" + std::string("2017") + (month < 10 ? " " : "") + std::to_string(month)));
        return found && *found ? static_cast<int>(numberOf(udn, "DNI_001")) : -1;
    };
    EXPECT_EQ(totals(1), -1);
    // February has 20 working days of its own, and the 2 January days settled in it make 22.
    // January is left with no record at all, and March keeps its 2 days.
    EXPECT_EQ(totals(2), 22);
    EXPECT_EQ(totals(3), 2);
    // The picture is taken only on request and nothing is checked against it.
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        window.grab().save(QStringLiteral("/tmp/dni_new.png"));
}

TEST_F(AbsenceWindows, RegisterDeletesRestoresAndExports)
{
    // The older absence is added first, so a grid that merely kept the order of entry would fail
    // the latest-first check.
    ASSERT_EQ(addAbsence(data.session(), 5, QDate(2017, 1, 16), QDate(2017, 1, 17), 3), AddOutcome::Added);
    ASSERT_EQ(addAbsence(data.session(), 5, QDate(2017, 3, 6), QDate(2017, 3, 7), 1), AddOutcome::Added);
    dni_wol window(data.session());
    window.resize(1200, 700);
    window.show();
    auto* grid = child<QTableView>(window, "grid_prw");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("2017.03.06")); // latest first
    EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral("Wójcik Żaneta"));
    EXPECT_TRUE(grid->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    // April has no firm calendar yet.
    EXPECT_TRUE(child<QPushButton>(window, "bt_m03")->property("calendarThere").toBool());
    EXPECT_FALSE(child<QPushButton>(window, "bt_m04")->property("calendarThere").toBool());

    dialogs.answers = {Answer::Yes};
    // The same call deletes a live entry and restores a deleted one; the wording of the question
    // shows which way it went.
    window.toggleCurrent();
    EXPECT_EQ(dialogs.messages().back(), QStringLiteral("Czy na pewno usunąć ten wpis?"));
    EXPECT_EQ(grid->model()->rowCount(), 1);

    // A right click on the closing button switches the register to show deleted entries too, and
    // the window stays open.
    QTest::mouseClick(child<QPushButton>(window, "bt_end"), Qt::RightButton);
    ASSERT_TRUE(window.showingDeleted());
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));

    // The export leaves the deleted piece out even while it is shown.
    child<QSpinBox>(window, "sp_rok")->setValue(2017);
    click(window, "bt_generuj");
    // The message names the file where it really is.
    EXPECT_EQ(dialogs.messages().back().toStdString(),
              ("Plik " + QDir::toNativeSeparators(data.path() + "/dni_wolne_2017.xls") + " został wygenerowany...")
                  .toStdString());
    EXPECT_TRUE(QFile::exists(data.path() + QStringLiteral("/dni_wolne_2017.xls")));

    // Row 0 is the deleted March entry, as its yellow background showed above, so this time the
    // call restores it.
    grid->selectRow(0);
    dialogs.answers = {Answer::Yes};
    window.toggleCurrent();
    EXPECT_EQ(dialogs.messages().back(), QStringLiteral("Czy na pewno przywrócić ten wpis?"));
    // Both pieces count as live again, which shows that the restore reached the table and not just
    // the grid.
    EXPECT_EQ(employeePieces(data.session(), 5).size(), 2u);

    // A folder that cannot be written: no success message.
    pub().set(QStringLiteral("has_folder"), data.path() + QStringLiteral("/nie/ma"));
    click(window, "bt_generuj");
    EXPECT_TRUE(dialogs.messages().back().startsWith(QStringLiteral("Nie udało się zapisać pliku ")));
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        window.grab().save(QStringLiteral("/tmp/dni_wol.png"));
}

TEST_F(AbsenceWindows, RegisterReadsLongListsLatestFirstAsItScrolls)
{
    for (int i = 0; i < 250; ++i) {
        // The year alternates while the month runs through twelve, so odd i gives 2017 with an
        // even month. i = 11 is December 2017, the latest month in the data and the one expected
        // at the top.
        const int month = 1 + i % 12;
        addRecord(t.prw, {{"KOD", 1 + i % 7}, {"ROK", 2016 + i % 2}, {"MIESIAC", month},
                          {"DATA_OD", zep::personnel::testing::on(2016 + i % 2, month, 1 + i % 20)}, {"KOD_DW", 1}});
    }
    dni_wol window(data.session());
    QAbstractItemModel* rows = child<QTableView>(window, "grid_prw")->model();
    EXPECT_LT(rows->rowCount(), 250); // read as the view comes to them
    // Fetches the remaining batches as scrolling would, so that the order is checked across batch
    // borders as well.
    while (rows->canFetchMore({}))
        rows->fetchMore({});
    ASSERT_EQ(rows->rowCount(), 250);
    // Padding lets plain text comparison follow the numbers: month 2 becomes " 2" and sorts below
    // "12". The columns are joined from the most to the least significant part of the sort.
    auto key = [&](int r) {
        auto at = [&](int c) { return rows->index(r, c).data().toString(); };
        return at(9) + at(10).rightJustified(2) + at(2).rightJustified(4) + at(0);
    };
    for (int r = 1; r < 250; ++r)
        ASSERT_GE(key(r - 1), key(r)) << r;
    EXPECT_TRUE(key(0).startsWith(QStringLiteral("201712")));
}

TEST_F(AbsenceWindows, LimitsOfTwoWindowsStayApart)
{
    t.employee(6, "Nowak", "Jan");
    addRecord(udn, {{"KOD", 5}, {"ROK", 2017}, {"MIESIAC", 2}, {"DNI_001", 3}});
    addRecord(lim, {{"KOD", 6}, {"KOD_DW", 1}, {"ROK", 2017}, {"DNI", 20}});
    dni_lim first(data.session(), 5, 2017);
    // Both windows are open before the first one is edited, so a value shared between them would
    // show up in the last check on the second grid.
    dni_lim second(data.session(), 6, 2017);
    first.show();
    auto* grid = child<QTableWidget>(first, "grid_lt");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("L-2017"));
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("3"));
    EXPECT_EQ(grid->item(0, 2)->text(), QString()); // 0 shown empty
    EXPECT_EQ(child<QTableWidget>(second, "grid_lt")->item(0, 2)->text(), QStringLiteral("20"));

    // The same button starts the editing and, pressed again, saves and ends it.
    click(first, "bt_popraw");
    ASSERT_TRUE(first.editing());
    auto* limit = child<QLineEdit>(first, "tx_limit1");
    // Emptied first because typed keys are added to the text already in the box.
    limit->clear();
    QTest::keyClicks(limit, QStringLiteral("26"));
    click(first, "bt_popraw");
    EXPECT_FALSE(first.editing());
    EXPECT_EQ(*lim.recordCount(), 5u); // one row given, four written
    EXPECT_EQ(leaveLimits(data.session(), 5, 2017)[0].limit, (std::array<int, 4>{26, 0, 0, 0}));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("26"));
    EXPECT_EQ(child<QTableWidget>(second, "grid_lt")->item(0, 2)->text(), QStringLiteral("20"));
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        first.grab().save(QStringLiteral("/tmp/dni_lim.png"));
}

} // namespace
