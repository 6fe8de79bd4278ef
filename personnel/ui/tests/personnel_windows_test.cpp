/*
 * Drives the personnel windows as a user would, with clicks and key presses, and checks both what
 * the boxes show and what lands in the records. The fixture opens the tables in the shared work
 * areas and installs the window hooks, so a window and the test's own cursor `prac` work on the
 * same current record. Messages and questions go to scripted dialogs, which the tests read and
 * feed with answers. A modal window blocks the call that opens it, so its steps are queued with
 * whenModal before the click. Widgets are found by object name, which makes those names part of
 * what is tested.
 */
#include "personnel/fields.h"
#include "personnel/ui/tests/window_world.h"
#include "personnel/register.h"
#include "personnel/tests/fixture.h"
#include "personnel/ui/boxes.h"
#include "personnel/ui/dictionary_window.h"
#include "personnel/ui/get_prac.h"
#include "personnel/ui/later.h"
#include "personnel/ui/main_zep.h"
#include "personnel/ui/personnel_targets.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/cdx_index.h"
#include "shell/declare.h"
#include "testsupport/data_folder.h"
#include "testsupport/qt_app.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::addRecord;

namespace {

// A missing widget is recorded as a failure with its name, but the test goes on and gets null.
// Code that dereferences the result at once therefore relies on the name being right. A null
// window gives null as well.
template <typename T = QWidget> T* childOf(QWidget* window, const char* name)
{
    T* w = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The click is handled before this returns. When the button opens a modal window, the call comes
// back after that window has closed, so checks written after it see the final state.
void click(QWidget* window, const char* name)
{
    if (auto* b = childOf<QPushButton>(window, name))
        QTest::mouseClick(b, Qt::LeftButton);
}

using zep::testing::typeText;

// Replaces what the box holds. After clear() a masked box still has its separators, so the cursor
// is sent to the start for the typing to begin at the first place.
void setText(QWidget* window, const char* name, const QString& text)
{
    if (auto* box = childOf<QLineEdit>(window, name)) {
        box->clear();
        box->home(false);
        typeText(box, text);
    }
}

// Runs `act` on the modal window that the next step opens, once it is up.
void whenModal(std::function<void(QWidget*)> act)
{
    // A zero timer fires when control gets back to an event loop, which here is the loop of the
    // modal window being opened. It must be queued before the step that opens the window. `act`
    // gets null if no modal window is up, and a callback may queue another one for a window opened
    // from its own.
    QTimer::singleShot(0, [act] { act(QApplication::activeModalWidget()); });
}

void clickRow(QTableView* grid, int row)
{
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table, whose origin is shifted by its headers. The row has to be scrolled into view.
    const QModelIndex index = grid->model()->index(row, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Compares the displayed text exactly and gives the first matching row, or -1 when there is none.
int rowWith(QTableView* grid, int column, const QString& text)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data().toString() == text)
            return r;
    return -1;
}

// A data folder whose tables are open in the program's own work areas, as the main window's
// start leaves them, with the windows of this library behind the main window's hooks.
class PersonnelWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the application has to exist before a window is made, and the public
        // variables before one of them is changed on the next line.
        personnel::testing::declareWindowWorld();
        // With "A" the picker's card buttons are enabled. The rights test overwrites this value to
        // see them disabled.
        pub().set(QStringLiteral("has_status"), QStringLiteral("A"));
        ASSERT_TRUE(folder.isValid());
        for (const char* table : {"PRAC", "DZIALY", "URZAD", "ZAWOD", "STANOWIS", "GMINY", "FREE_DAY"})
            open(table);
        // Starts from blank hooks, so that a hook the installer does not set cannot be left over
        // from an earlier test.
        mainZepTargets() = MainZepTargets{};
        installPersonnelTargets();

        // This is the work area's own cursor and not a copy: a window that moves the current
        // employee moves it too. It must not be used after closeAll.
        prac = workAreas().cursor("PRAC");
        // The codes are out of order on purpose of the checks: 12 is the highest, so a new card
        // must propose 13, and name order differs from record order. Nowak and Kowalski share
        // department PRO-DUK and office 2, which gives the counts of 2 expected below. Adamska has
        // no department and carries the STAT_ACC mark that greys her row.
        addRecord(*prac, {{"KOD", 12}, {"NAZWA", "NOWAK"}, {"NAZWISKO", "Nowak"}, {"IMIE", "Jan"},
                          {"DZIAL", "PRO-DUK"}, {"URZAD", 2}});
        addRecord(*prac, {{"KOD", 3}, {"NAZWA", "KOWALSKI"}, {"NAZWISKO", "Kowalski"}, {"IMIE", "Piotr"},
                          {"DZIAL", "PRO-DUK"}, {"URZAD", 2}});
        addRecord(*prac, {{"KOD", 4}, {"NAZWA", "ADAMSKA"}, {"NAZWISKO", "Adamska"}, {"IMIE", "Ewa"},
                          {"STAT_ACC", "A"}});
        store::Cursor* dz = workAreas().cursor("DZ");
        // PRODUKCJA is stored before ADMINISTRACJA, so a list that shows ADMINISTRACJA first must
        // be sorted by name and not by record.
        addRecord(*dz, {{"KOD", "PRO-DUK"}, {"NAZWA", "PRODUKCJA"}, {"NAZWA_1", "Produkcja"}});
        addRecord(*dz, {{"KOD", "ADM-FIN"}, {"NAZWA", "ADMINISTRACJA"}, {"NAZWA_1", "Administracja"}});
        store::Cursor* urz = workAreas().cursor("URZ");
        // Two offices numbered 1 and 2, so the next new one has to become 3.
        addRecord(*urz, {{"KOD", 1}, {"NAZWA", "WROCLAW"}});
        addRecord(*urz, {{"KOD", 2}, {"NAZWA", "WARSZAWA"}});
        (void)urz->setOrder(1);
        (void)urz->goTop();
    }
    void TearDown() override
    {
        // Hooks and work areas are shared by the whole process, so both are put back for the next
        // test.
        mainZepTargets() = MainZepTargets{};
        (void)workAreas().closeAll();
    }
    // The area is opened under the alias from the schema, which need not be the table's name:
    // DZIALY is reached as "DZ" and URZAD as "URZ". The index is attached here because the tests
    // and windows set orders and seek. A failed ASSERT leaves this helper, not SetUp.
    void open(const char* table)
    {
        const schema::TableDef* def = schema::findTable(table);
        ASSERT_NE(def, nullptr);
        store::AreaOptions options;
        options.alias = def->alias;
        auto area = workAreas().open(folder.filePath(std::string(table) + ".DBF"), options);
        ASSERT_TRUE(area) << area.status().message();
        ASSERT_TRUE(store::attachStructuralIndex(workAreas().cursor(def->alias)->table()));
    }
    // At the end of the table there is no current employee; -1 then fails a comparison with a real
    // code instead of reading a blank record.
    int kod() { return prac->eof() ? -1 : static_cast<int>(numberOf(*prac, "KOD")); }

    // Collects the messages shown and hands out the answers queued in `answers`.
    ScopedScriptedDialogs dialogs;
    // TearDown closes the tables before this member, and the folder with it, is destroyed.
    zep::testing::DataFolder folder;
    store::Cursor* prac = nullptr;
};

// A click into an empty masked box, anywhere along it, and the typing starts at its first
// place: no typed character is lost.
TEST(PersonnelBoxes, TypingAfterAClickIntoAnEmptyMaskedBoxKeepsEveryCharacter)
{
    // This test does without the fixture, so it has to create the application itself.
    zep::testing::testApp();
    QWidget window;
    QLineEdit* code = textBox(QStringLiteral("pole_kod"), 7, QStringLiteral("XXX-XXX"), true, &window);
    QLineEdit* date = dateBox(QStringLiteral("pole_data"), &window);
    // Without a layout both boxes would lie at the window's corner and the second would cover the
    // first.
    date->move(0, 40);
    window.show();
    for (QLineEdit* box : {code, date}) {
        // The click lands four pixels from the right edge, well past the first place. PRODUK has
        // to fill XXX-XXX from the left as PRO-DUK, and 20260105 has to read as 5 January 2026.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        typeText(box, box == code ? QStringLiteral("PRODUK") : QStringLiteral("20260105"));
    }
    EXPECT_EQ(code->text(), QStringLiteral("PRO-DUK"));
    EXPECT_EQ(boxDate(date), QDate(2026, 1, 5));
}

TEST_F(PersonnelWindows, DepartmentPickedFromTheCardAndACancelEmptiesTheBox)
{
    main_zep window(workAreas());
    window.show();
    click(&window, "bt_nowy");
    whenModal([](QWidget* picker) {
        ASSERT_NE(qobject_cast<get_dzi*>(picker), nullptr);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Działy / Komórki"));
        auto* grid = childOf<QTableView>(picker, "grid_dict");
        // By short name: ADMINISTRACJA first; the picker shows "OK".
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("ADMINISTRACJA"));
        EXPECT_TRUE(childOf<QPushButton>(picker, "bt_ok")->isVisible());
        // Column 0 holds the code and column 1 the short name. Choosing PRO-DUK must also refill
        // the second page, with Nowak and Kowalski.
        clickRow(grid, rowWith(grid, 0, QStringLiteral("PRO-DUK")));
        // The second page lists the two employees of the department.
        EXPECT_EQ(childOf<QTableView>(picker, "grid_prac")->model()->rowCount(), 2);
        click(picker, "bt_ok");
    });
    click(&window, "bt_pick_dzial");
    EXPECT_EQ(childOf<QLineEdit>(&window, "pole_dzial")->text(), QStringLiteral("PRO-DUK"));

    whenModal([](QWidget* picker) { QTest::keyClick(picker, Qt::Key_Escape); });
    click(&window, "bt_pick_dzial");
    // An empty code box reads "-": the separator of its mask remains when the letters are gone.
    EXPECT_EQ(childOf<QLineEdit>(&window, "pole_dzial")->text(), QStringLiteral("-"));
}

// One menu entry serves both ways, by the employee's state: Kowalski has no STATUS at first and
// gets the hiring window, and once the record says AKT the same entry opens the dismissal window.
TEST_F(PersonnelWindows, HireAndDismissFromTheMainWindowsMenu)
{
    main_zep window(workAreas());
    window.show();
    (void)prac->setOrder(orderKod());
    // The key is the code set to the right in six places, so 3 is sought as five blanks and a 3.
    // The order by code must be set first. The window does not notice a cursor moved from outside,
    // hence the refresh that follows.
    ASSERT_TRUE(*prac->seek("     3"));
    window.refreshGrid();
    auto* menu = childOf<QMenu>(&window, "menu_prac");
    // Looks among the menu's own actions by object name. The call returns after the window opened
    // by the entry has closed.
    auto trigger = [menu] {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("mn_zatrudnienie"))
                a->trigger();
    };

    whenModal([this](QWidget* start) {
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->objectName(), QStringLiteral("zt_start"));
        EXPECT_EQ(childOf<QLabel>(start, "lab_opis")->text(), QStringLiteral("Kowalski Piotr"));
        // A start date that is no date is refused; the window stays with it.
        setText(start, "pole_data_zat", QStringLiteral("20170230"));
        click(start, "bt_rejestruj");
        EXPECT_TRUE(start->isVisible());
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Błędna data: 2017.02.30 - popraw ją lub usuń...")});
        EXPECT_NE(trimmedOf(*prac, "STATUS"), QStringLiteral("AKT"));
        // Emptied so that the count of one message at the dismissal also proves that the rest of
        // the hiring raised none.
        dialogs.shown.clear();
        setText(start, "pole_data_zat", QStringLiteral("20170301"));
        // No end of the term is typed, and the checks below expect TERMIN_ZAT to hold the hiring
        // date.
        childOf<QRadioButton>(start, "opc_okresowe")->setChecked(true);
        // The position picked through its own window.
        whenModal([](QWidget* picker) {
            EXPECT_EQ(picker->objectName(), QStringLiteral("get_stn"));
            click(picker, "bt_nowy");
            setText(picker, "pole_kod_stan", QStringLiteral("kier"));
            setText(picker, "pole_nazwa", QStringLiteral("Kierownik"));
            click(picker, "bt_zapisz");
            click(picker, "bt_ok");
        });
        click(start, "bt_pick_stanowisko");
        // Typed as "kier", the code comes back in upper case and still padded with blanks, while
        // the record checks further down compare trimmed text.
        EXPECT_EQ(childOf<QLineEdit>(start, "pole_stanowisko")->text(), QStringLiteral("KIER       "));
        click(start, "bt_rejestruj");
    });
    trigger();
    // The windows in between must leave Kowalski current, otherwise the field checks would read
    // another record.
    ASSERT_EQ(kod(), 3);
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QStringLiteral("AKT"));
    EXPECT_EQ(dateOf(*prac, "DATA_ZAT"), QDate(2017, 3, 1));
    EXPECT_EQ(dateOf(*prac, "TERMIN_ZAT"), QDate(2017, 3, 1));
    EXPECT_EQ(trimmedOf(*prac, "STANOWISKO"), QStringLiteral("KIER"));
    // The record began with PRO-DUK. No department was chosen in the hiring window, and the field
    // is expected to be empty afterwards.
    EXPECT_EQ(trimmedOf(*prac, "DZIAL"), QString());

    // Employed now: the same entry dismisses. A date before the hiring stays to be put right.
    whenModal([this](QWidget* stop) {
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->objectName(), QStringLiteral("zt_stop"));
        // 1 February lies before the hiring on 1 March, so it is refused with one message and the
        // window stays open for 30 June.
        setText(stop, "pole_data_zwol", QStringLiteral("20170201"));
        click(stop, "bt_rejestruj");
        EXPECT_TRUE(stop->isVisible());
        EXPECT_EQ(dialogs.messages().size(), 1);
        setText(stop, "pole_data_zwol", QStringLiteral("20170630"));
        setText(stop, "pole_powod", QStringLiteral("koniec umowy"));
        click(stop, "bt_rejestruj");
    });
    trigger();
    EXPECT_EQ(trimmedOf(*prac, "STATUS"), QStringLiteral("OLD"));
    EXPECT_EQ(dateOf(*prac, "DATA_ZWOL"), QDate(2017, 6, 30));
    EXPECT_EQ(trimmedOf(*prac, "POWOD"), QStringLiteral("koniec umowy"));
    // The main window has to show the dismissal without a refresh by the test.
    EXPECT_EQ(childOf<QLabel>(&window, "lab_data_zwol")->text(), QStringLiteral("2017.06.30"));
}

// "Nowy dział" puts the focus on the code box at its first place, so a code typed at once is
// kept whole; a correction that types over the code says why it keeps the code and saves the
// rest.
TEST_F(PersonnelWindows, NewDepartmentTakesTheCodeTypedAtOnceAndACorrectionSaysWhy)
{
    get_dzi w(workAreas());
    w.show();
    // Qt reports a focus widget only while the application has an active window, so the check
    // below needs this.
    QApplication::setActiveWindow(&w);
    click(&w, "bt_nowy");
    auto* code = childOf<QLineEdit>(&w, "pole_kod");
    EXPECT_EQ(QApplication::focusWidget(), code);
    // The keys go straight to the box, without a click or home() before them, because the cursor
    // position left by the button is what is tested. ksi001 must become KSI-001.
    QTest::keyClicks(code, QStringLiteral("ksi001"));
    setText(&w, "pole_nazwa_1", QStringLiteral("Księgowość"));
    click(&w, "bt_zapisz");
    store::Cursor& dz = *workAreas().cursor("DZ");
    ASSERT_TRUE(dz.setOrder(1));
    ASSERT_TRUE(*dz.seek("KSI-001"));
    EXPECT_EQ(trimmedOf(dz, "NAZWA_1"), QStringLiteral("Księgowość"));
    // A disabled save button shows that the window has left the editing state.
    EXPECT_FALSE(childOf<QPushButton>(&w, "bt_zapisz")->isEnabled());

    click(&w, "bt_korekta");
    setText(&w, "pole_kod", QStringLiteral("XYZ999"));
    setText(&w, "pole_nazwa_1", QStringLiteral("Księgowość i kadry"));
    // The first save is refused: the message names both codes, the box goes back to KSI-001 and
    // editing goes on. The second save then stores the new name under the old code, and no XYZ-999
    // appears in the table.
    click(&w, "bt_zapisz");
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().back().startsWith(QStringLiteral("Korekta nie zmienia kodu KSI-001 na XYZ-999")))
        << dialogs.messages().back().toStdString();
    EXPECT_EQ(code->text(), QStringLiteral("KSI-001"));
    EXPECT_TRUE(childOf<QPushButton>(&w, "bt_zapisz")->isEnabled()) << "what was typed stays";
    click(&w, "bt_zapisz");
    ASSERT_TRUE(*dz.seek("KSI-001"));
    EXPECT_EQ(trimmedOf(dz, "NAZWA_1"), QStringLiteral("Księgowość i kadry"));
    EXPECT_FALSE(*dz.seek("XYZ-999"));
}

TEST_F(PersonnelWindows, TaxOfficesKeptFromTheMainWindow)
{
    main_zep window(workAreas());
    window.show();
    (void)prac->setOrder(orderKod());
    ASSERT_TRUE(*prac->seek("    12"));
    // Kept to prove at the end that closing the window moved the current employee away from Nowak.
    const std::uint32_t nowak = prac->recno();
    window.refreshGrid();
    whenModal([this](QWidget* w) {
        ASSERT_NE(qobject_cast<get_urz*>(w), nullptr);
        EXPECT_FALSE(childOf<QPushButton>(w, "bt_ok")->isVisible()) << "maintenance: no OK";
        auto* grid = childOf<QTableView>(w, "grid_dict");
        // A new office takes the next number; its number box never takes typing.
        click(w, "bt_nowy");
        EXPECT_TRUE(childOf<QLineEdit>(w, "pole_kod")->isReadOnly());
        // The short name is stored in capitals without Polish marks, so Kraków becomes KRAKOW. Its
        // number is 3, one above the highest of 1 and 2.
        setText(w, "pole_nazwa", QStringLiteral("Kraków"));
        click(w, "bt_zapisz");
        EXPECT_EQ(childOf<QLineEdit>(w, "pole_kod")->text(), QStringLiteral("3"));
        EXPECT_EQ(childOf<QLineEdit>(w, "pole_nazwa")->text(), QStringLiteral("KRAKOW"));
        // The search moves the list by short name; the boxes stay until the list is clicked.
        QTest::keyClicks(childOf<QLineEdit>(w, "pole_szukaj"), QStringLiteral("war"));
        ASSERT_TRUE(grid->currentIndex().isValid());
        EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 1).data().toString(),
                  QStringLiteral("WARSZAWA"));
        // Searching moves the list's current row alone; the boxes still show KRAKOW, and the click
        // on the found row fills them with WARSZAWA.
        EXPECT_EQ(childOf<QLineEdit>(w, "pole_nazwa")->text(), QStringLiteral("KRAKOW"));
        clickRow(grid, grid->currentIndex().row());
        EXPECT_EQ(childOf<QLineEdit>(w, "pole_nazwa")->text(), QStringLiteral("WARSZAWA"));
        // Its employees; a click on one of them makes it the current employee at closing.
        auto* emps = childOf<QTableView>(w, "grid_prac");
        // Office 2 has Kowalski and Nowak, listed by name, so row 0 is Kowalski with code 3.
        ASSERT_EQ(emps->model()->rowCount(), 2);
        EXPECT_EQ(emps->model()->index(0, 2).data().toString(), QStringLiteral("Piotr Kowalski"));
        clickRow(emps, 0);
        // Deleting an office that employees still carry names how many.
        dialogs.answers.push_back(Answer::No);
        // The signal stands in for a right click. The answer has to be queued before it, since the
        // question is asked while the signal is being handled, and "No" keeps the office.
        emit grid->customContextMenuRequested(QPoint(5, 5));
        EXPECT_TRUE(dialogs.messages().back().contains(QStringLiteral("pracowników: 2")));
        EXPECT_EQ(dialogs.shown.back().title, QStringLiteral("Kod: WARSZAWA       "));
        // Enter in the maintenance list closes the window.
        QTest::keyClick(grid, Qt::Key_Return);
    });
    click(&window, "bt_urzedy");
    EXPECT_EQ(kod(), 3) << "on the employee clicked on the second page";
    EXPECT_NE(prac->recno(), nowak);
    // Even without an OK button the window reports the office last chosen, WARSZAWA with number 2.
    EXPECT_EQ(pub().number(QStringLiteral("glob_uz")), 2);
}

TEST_F(PersonnelWindows, EmployeePickerResultsAndCancel)
{
    // Values that no employee here has, so that an untouched result can be told from a cleared or
    // a rewritten one.
    pub().set(QStringLiteral("glob_ktr"), 99.0);
    pub().set(QStringLiteral("glob_nazwa_1"), QStringLiteral("Ala"));
    {
        get_prac picker(workAreas());
        picker.show();
        auto* grid = childOf<QTableView>(&picker, "grid_prac");
        EXPECT_EQ(grid->model()->rowCount(), 3);
        const int adamska = rowWith(grid, 4, QStringLiteral("4"));
        // Column 4 holds the code, which finds Adamska's row wherever the sort puts it. Grey is
        // expected for her alone because of STAT_ACC.
        EXPECT_EQ(grid->model()->index(adamska, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192));
        click(&picker, "bt_end");
    }
    EXPECT_EQ(pub().number(QStringLiteral("glob_ktr")), 99) << "a cancel leaves the result";
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_1")), QStringLiteral("Ala"));

    get_prac picker(workAreas());
    picker.show();
    QTest::keyClicks(childOf<QLineEdit>(&picker, "pole_szukaj"), QStringLiteral("kow"));
    EXPECT_EQ(childOf<QLineEdit>(&picker, "pole_nazwisko")->text(), QStringLiteral("Kowalski"));
    // The search text is now "kowx". No name begins so, and the employee found by "kow" has to
    // stay current.
    QTest::keyClicks(childOf<QLineEdit>(&picker, "pole_szukaj"), QStringLiteral("x"));
    EXPECT_EQ(kod(), 3) << "a text that begins no sort name keeps the employee";
    click(&picker, "bt_ok");
    EXPECT_EQ(pub().number(QStringLiteral("glob_ktr")), 3);
    // The first result text is the first name and the second the surname. Both are compared
    // without the blanks around them.
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_1")).trimmed(), QStringLiteral("Piotr"));
    EXPECT_EQ(pub().text(QStringLiteral("glob_nazwa_2")).trimmed(), QStringLiteral("Kowalski"));
}

TEST_F(PersonnelWindows, EmployeePickerCardNeedsRights)
{
    // "A" comes last because its pass goes on to add an employee, whereas the pass with "S" ends
    // after the button checks.
    for (const char* rights : {"S", "A"}) {
        pub().set(QStringLiteral("has_status"), QString::fromLatin1(rights));
        get_prac picker(workAreas());
        picker.show();
        const bool may = QLatin1String(rights) == QLatin1String("A");
        for (const char* name : {"bt_nowy", "bt_edycja", "bt_usun"})
            EXPECT_EQ(childOf<QPushButton>(&picker, name)->isEnabled(), may) << rights << name;
        EXPECT_FALSE(childOf<QPushButton>(&picker, "bt_zapisz")->isEnabled());
        if (!may)
            continue;
        click(&picker, "bt_nowy");
        // The highest code is 12, so the new card proposes 13.
        EXPECT_EQ(childOf<QLineEdit>(&picker, "pole_kod")->text(), QStringLiteral("13"));
        EXPECT_FALSE(childOf<QPushButton>(&picker, "bt_nowy")->isEnabled());
        typeText(childOf<QLineEdit>(&picker, "pole_nazwisko"), QStringLiteral("Żak"));
        // The short name follows the surname while it is typed, in capitals and without Polish
        // marks.
        EXPECT_EQ(childOf<QLineEdit>(&picker, "pole_nazwa")->text(), QStringLiteral("ZAK"));
        // Under a code that an employee has, the card is refused.
        setText(&picker, "pole_kod", QStringLiteral("12"));
        // Code 12 belongs to Nowak: the message names him, the card stays in New mode and what was
        // typed remains. With 13 the same card is stored and becomes the current employee.
        click(&picker, "bt_zapisz");
        EXPECT_EQ(picker.mode(), CardMode::New);
        EXPECT_TRUE(dialogs.messages().back().contains(QStringLiteral("Nowak")));
        setText(&picker, "pole_kod", QStringLiteral("13"));
        click(&picker, "bt_zapisz");
        EXPECT_EQ(picker.mode(), CardMode::View);
        EXPECT_EQ(kod(), 13);
        EXPECT_EQ(trimmedOf(*prac, "NAZWISKO"), QStringLiteral("Żak"));
    }
}

// A date that is no date is refused with a message and stays to be corrected; no stored
// date is emptied by it.
TEST_F(PersonnelWindows, ShortCardRefusesADateThatIsNoDate)
{
    pub().set(QStringLiteral("has_status"), QStringLiteral("A"));
    // Each record gets a hiring date, so it does not matter which employee the picker opens on.
    for ((void)prac->goTop(); !prac->eof(); (void)prac->skip())
        ASSERT_TRUE(prac->replace("DATA_ZAT", personnel::toStoreDate(QDate(2015, 4, 1))));
    get_prac picker(workAreas());
    picker.show();
    click(&picker, "bt_edycja");
    auto* hired = childOf<QLineEdit>(&picker, "pole_data_zat");
    EXPECT_EQ(hired->text(), QStringLiteral("2015.04.01"));
    // Three ways to be wrong: a day the month lacks, a month 13 and a date typed only in part.
    for (const char* typed : {"20170230", "20171301", "2017"}) {
        SCOPED_TRACE(typed);
        dialogs.shown.clear();
        setText(&picker, "pole_data_zat", QString::fromLatin1(typed));
        // Read back after typing because the box adds its separators, and the message is built
        // from this text.
        const QString shown = hired->text();
        click(&picker, "bt_zapisz");
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0],
                  QStringLiteral("Błędna data: ") + shown.trimmed() + QStringLiteral(" - popraw ją lub usuń..."));
        EXPECT_EQ(picker.mode(), CardMode::Correction);
        EXPECT_EQ(hired->text(), shown);
        EXPECT_EQ(dateOf(*prac, "DATA_ZAT"), QDate(2015, 4, 1));
    }
    // An emptied box is no typo: the date is cleared.
    hired->clear();
    click(&picker, "bt_zapisz");
    EXPECT_EQ(picker.mode(), CardMode::View);
    EXPECT_FALSE(dateOf(*prac, "DATA_ZAT").isValid());
}

TEST_F(PersonnelWindows, EmployeeListPrintedInDepartmentOrder)
{
    const QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("prac_dr.pdf"));
    // The runner is shared by the process, so the old one is kept and put back right after the
    // printing.
    const PreviewRunner preview = previewRunner();
    // Paints the same pages into a PDF file instead of a preview. The printer is local to the
    // call, so the file is finished when the call returns.
    previewRunner() = [pdf](const std::function<void(QPrinter*)>& paint) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
    };
    get_prac picker(workAreas());
    picker.show();
    click(&picker, "bt_drukuj");
    previewRunner() = preview;
    EXPECT_EQ(prac->order(), schema::tagNumber("PRAC", "prac4")) << "the list stays in department order";

    QProcess text;
    // Needs the pdftotext program on the path. The last argument sends the text to standard
    // output, and -layout keeps the words of a printed row on one line.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Kartoteka pracowników")));
    // Without a department first, then the department by sort name.
    const qsizetype adamska = printed.indexOf(QStringLiteral("Adamska Ewa"));
    const qsizetype kowalski = printed.indexOf(QStringLiteral("Kowalski Piotr"));
    const qsizetype nowak = printed.indexOf(QStringLiteral("Nowak Jan"));
    // A name that is not found gives -1. Testing the first one is enough, as a missing later name
    // then fails its comparison.
    ASSERT_GE(adamska, 0);
    EXPECT_LT(adamska, kowalski);
    EXPECT_LT(kowalski, nowak);
}

} // namespace
