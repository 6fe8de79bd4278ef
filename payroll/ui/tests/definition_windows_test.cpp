/*
 * Drives the payroll definition windows through their widgets, found by object name, and checks
 * the outcome in the grid models and in the tables behind them. The first group runs on the
 * CalcFolder fixture: records are added directly, answers to questions are queued in shown.answers
 * before the step that asks, and the messages are read back from shown. The second group works
 * without the fixture and checks window handles, so it delivers posted deletions by hand where no
 * event loop would do it.
 */
#include "payroll/tests/calc_fixture.h"
#include "payroll/ui/def_alg.h"
#include "payroll/ui/def_ind.h"
#include "payroll/ui/def_skl.h"
#include "payroll/ui/get_sz.h"
#include "personnel/ui/later.h"
#include "shared/ui/cursor_grid_model.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

class DefinitionWindows : public testing::CalcFolder {
protected:
    void SetUp() override
    {
        // Widgets need the application object, so it comes before anything else in the set-up.
        zep::testing::testApp();
        CalcFolder::SetUp();
        // The picker hands its choice back in glob_kod. The starting value is a symbol that no
        // test expects, so a picker that leaves the variable alone fails the check.
        pub().declare(QStringLiteral("glob_kod"), QStringLiteral("XXXX"));
    }

    // A missing widget is reported with its name, which makes the object names part of what these
    // tests hold fixed.
    template <typename T = QWidget> T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(QWidget& w, const char* name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }

    // Types `typed` into a cell of a grid as a person does and leaves the cell.
    static void typeInto(QTableView* grid, int row, int column, const QString& typed)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the cell queued; the grid reads it afresh after that.
        QApplication::processEvents();
        QApplication::processEvents();
        // Processing events does not by itself deliver the deletion of the closed editor. Were it
        // left alive, findChild in the next call could return it in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(DefinitionWindows, AFormulaIsEditedInPlaceAndAFaultyOneIsFlaggedWithItsColumn)
{
    // Number 2 is added before number 1, so that the row order checked below cannot come from the
    // order of insertion.
    algorithm(2, "@P001@*2", 800, "DRUGI");
    algorithm(1, "@P001@", 400, "PODSTAWA");
    def_alg window(session());
    window.show();
    QTableView* grid = window.grid();
    ASSERT_EQ(window.model()->rowCount(), 2);
    EXPECT_EQ(window.model()->index(0, 1).data().toString(), QStringLiteral("PODSTAWA")); // by number

    // Answering No refuses the faulty formula and the old one stays. Columns count from 1: in
    // ROUND(@P001@*,2) the asterisk is character 13 and the comma, where an operand is missing, is
    // 14.
    shown.answers = {Answer::No};
    typeInto(grid, 0, 2, QStringLiteral("ROUND(@P001@*,2)"));
    ASSERT_EQ(shown.messages().size(), 1);
    EXPECT_TRUE(shown.messages()[0].contains(QStringLiteral("(kolumna 14)"))) << shown.messages()[0].toStdString();
    EXPECT_EQ(window.model()->index(0, 2).data().toString(), QStringLiteral("@P001@"));

    // The same fault answered with Yes is stored as typed: the check warns but does not forbid.
    shown.answers = {Answer::Yes};
    typeInto(grid, 0, 2, QStringLiteral("ROUND(@P001@*,2)"));
    EXPECT_EQ(window.model()->index(0, 2).data().toString(), QStringLiteral("ROUND(@P001@*,2)"));

    typeInto(grid, 0, 2, QStringLiteral("ROUND(@P001@*0.5,2)"));
    EXPECT_EQ(shown.messages().size(), 2); // a sound formula asks nothing
    EXPECT_EQ(window.model()->index(0, 2).data().toString(), QStringLiteral("ROUND(@P001@*0.5,2)"));

    // A new number moves the algorithm in the order.
    typeInto(grid, 0, 0, QStringLiteral("3"));
    // Renumbered from 1 to 3, PODSTAWA now stands behind DRUGI, which has number 2, and so moves
    // from row 0 to row 1.
    EXPECT_EQ(window.model()->index(1, 1).data().toString(), QStringLiteral("PODSTAWA"));

    def_par parameters(session());
    parameter(1, 400);
    // The parameter went into the table after the window was built, so the model has to read it
    // before a cell can be edited.
    parameters.model()->refresh();
    // A decimal comma is accepted in the typed text: 12,5 is stored as 12.5.
    typeInto(parameters.grid(), 0, 2, QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(value("PAR", "KOD", 1, "WARTOSC"), 12.5);
}

TEST_F(DefinitionWindows, AnEditGoesToTheSetShownAndTheWindowFollowsASwitchOfTheSets)
{
    // Both sets are opened in turn under the one alias ALG. Their algorithms share number 1 but
    // differ in name and formula, which tells the sets apart below.
    algorithm(1, "@P001@", 0, "PIERWSZY");
    session().close("ALG");
    folder.open("ALG_0002", "ALG");
    algorithm(1, "@P002@", 0, "DRUGI");
    session().close("ALG");
    folder.open("ALG_0001", "ALG");

    def_alg window(session());
    window.show();
    // Activation must be over before the switch, because becoming active also makes the window
    // follow the set then open.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The preparation switches to set 2 while the window still shows set 1.
    session().close("ALG");
    folder.open("ALG_0002", "ALG");
    EXPECT_EQ(window.model()->index(0, 1).data().toString(), QStringLiteral("PIERWSZY"));
    typeInto(window.grid(), 0, 2, QStringLiteral("@P001@*3"));
    EXPECT_EQ(window.model()->index(0, 2).data().toString(), QStringLiteral("@P001@*3"));
    // ALG means set 2 here, so this reads the set that the window is not showing.
    EXPECT_EQ(cursor("ALG").get("ALGORYTM")->text().substr(0, 6), "@P002@"); // set 2 untouched

    // Opened again (or made active) the window shows the set now open; an edit begun in set 2
    // and left open across a switch back to set 1 is written to set 2.
    window.followOpenSet();
    EXPECT_EQ(window.model()->index(0, 1).data().toString(), QStringLiteral("DRUGI"));
    QTableView* grid = window.grid();
    grid->setCurrentIndex(window.model()->index(0, 1));
    grid->edit(grid->currentIndex());
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // No Return is sent: the text is still uncommitted in the open editor when the sets are
    // switched.
    editor->setText(QStringLiteral("DRUGI ZMIENIONY"));
    session().close("ALG");
    folder.open("ALG_0001", "ALG");
    window.followOpenSet();
    QApplication::processEvents();
    EXPECT_EQ(window.model()->index(0, 1).data().toString(), QStringLiteral("PIERWSZY"));
    // The formula typed earlier, while ALG already meant set 2, did land in set 1.
    EXPECT_EQ(window.model()->index(0, 2).data().toString(), QStringLiteral("@P001@*3"));
    session().close("ALG");
    folder.open("ALG_0002", "ALG");
    EXPECT_EQ(cursor("ALG").get("NAZWA")->text().substr(0, 15), "DRUGI ZMIENIONY");
}

TEST_F(DefinitionWindows, TheComponentPanelIsStoredByKind)
{
    component(1, "S", "A", 0, 100);
    component(2, "S", "X", 0, 250);
    def_skl window(session());
    window.show();
    auto* grid = child<QTableView>(window, "grid_skl");
    // Row 1 is component 2, whose stored amount of 250 makes the amount field visible.
    grid->setCurrentIndex(window.model()->index(1, 0));
    EXPECT_TRUE(child<QWidget>(window, "pole_kwota")->isVisible());
    child<QRadioButton>(window, "op_obl")->setChecked(true);
    EXPECT_FALSE(child<QWidget>(window, "pole_kwota")->isVisible());
    EXPECT_FALSE(child<QRadioButton>(window, "op_alg")->isChecked()); // stored type X: neither
    child<QRadioButton>(window, "op_par")->setChecked(true);
    child<QSpinBox>(window, "pole_nr")->setValue(12);
    child<QCheckBox>(window, "ch_wyn")->setChecked(true);
    QTest::keyClicks(child<QLineEdit>(window, "pole_nazwa"), QStringLiteral("premia uznaniowa"));
    click(window, "bt_zapisz");
    // Saving as a parameter stores its number, 12, and clears the old amount of 250, so no value
    // of the former kind is left behind.
    EXPECT_EQ(value("SKL", "POZYCJA", 2, "NR_ALG"), 12);
    EXPECT_EQ(value("SKL", "POZYCJA", 2, "KWOTA"), 0);
    EXPECT_EQ(window.model()->index(1, 4).data().toString(), QStringLiteral("O"));
    EXPECT_EQ(window.model()->index(1, 5).data().toString(), QStringLiteral("P"));
    // The typed name is stored in capitals and cut to nine characters.
    EXPECT_EQ(window.model()->index(1, 3).data().toString(), QStringLiteral("PREMIA UZ"));
    EXPECT_EQ(window.model()->index(1, 16).data().toString(), QString()); // no result without printing
    EXPECT_EQ(value("SKL", "POZYCJA", 1, "KWOTA"), 100);
}

TEST_F(DefinitionWindows, ThePickerAddsChoosesAndDeletesTemplates)
{
    addRecord(cursor("SZ_SL"), {{"SYMBOL", text("STAR")}, {"KOD", 4}});
    addRecord(cursor("SZ_S"), {{"SYMBOL", text("STAR")}, {"NAZWA", text("STARY")}});
    get_sz picker(TemplateType::Components, -1, -1, session());
    picker.show();
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Szablony składników płacowych"));
    // One button does two jobs: the first click starts the entry and renames the button, the
    // second stores the new template.
    click(picker, "bt_nowy");
    EXPECT_TRUE(picker.entering());
    EXPECT_EQ(child<QPushButton>(picker, "bt_nowy")->text(), QStringLiteral("zapisz"));
    QTest::keyClicks(child<QLineEdit>(picker, "pole_sym"), QStringLiteral("lp"));
    QTest::keyClicks(child<QLineEdit>(picker, "pole_naz"), QStringLiteral("lista podstawowa"));
    click(picker, "bt_nowy");
    ASSERT_EQ(picker.model()->rowCount(), 2);
    // The typed lp became LP and sorts ahead of STAR, which is now in row 1. The new template has
    // no items yet, hence the count of 0.
    EXPECT_EQ(picker.model()->index(0, 0).data().toString(), QStringLiteral("LP"));
    EXPECT_EQ(picker.model()->index(0, 2).data().toString(), QStringLiteral("0"));

    // The right click deletes the template with its items.
    auto* grid = child<QTableView>(picker, "grid_sz");
    grid->setCurrentIndex(picker.model()->index(1, 0));
    shown.answers = {Answer::Yes};
    // The position is in the viewport's coordinates, so the event is sent to the viewport and not
    // to the grid.
    const QPoint at = grid->visualRect(picker.model()->index(1, 0)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &menu);
    EXPECT_EQ(shown.shown.back().title, QStringLiteral("STAR - STARY"));
    EXPECT_EQ(picker.model()->rowCount(), 1);
    EXPECT_TRUE(templateItems(cursor("SZ_SL"), QStringLiteral("STAR")).empty());

    grid->setCurrentIndex(picker.model()->index(0, 0));
    click(picker, "bt_ok");
    // The symbol comes back padded with blanks to four characters.
    EXPECT_EQ(pub().text(QStringLiteral("glob_kod")), QStringLiteral("LP  "));
}

// "OK" takes the template shown, also once the grid has been read again (as after "Edytuj"),
// without a click in the grid.
TEST_F(DefinitionWindows, ThePickersOkTakesTheTemplateShownWithoutAClick)
{
    // Added in reverse order: sorted by symbol, 0002 stands in row 1, so staying on it differs
    // from falling back to the first row.
    addRecord(cursor("SZ_S"), {{"SYMBOL", text("0002")}, {"NAZWA", text("DRUGI")}});
    addRecord(cursor("SZ_S"), {{"SYMBOL", text("0001")}, {"NAZWA", text("PIERWSZY")}});
    get_sz picker(TemplateType::Components, -1, -1, session());
    picker.show();
    auto* grid = child<QTableView>(picker, "grid_sz");
    grid->setCurrentIndex(picker.model()->index(1, 0));
    picker.model()->refresh(); // what the editor's closing does
    QApplication::processEvents();
    EXPECT_EQ(child<QLineEdit>(picker, "pole_sym")->text(), QStringLiteral("0002"));
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the grid stays on the template shown";
    click(picker, "bt_ok");
    EXPECT_EQ(pub().text(QStringLiteral("glob_kod")), QStringLiteral("0002"));
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(DefinitionWindows, TheEditorRefusesADuplicateAndKeepsTheCount)
{
    addRecord(cursor("SZ_S"), {{"SYMBOL", text("LP")}, {"NAZWA", text("LISTA")}});
    component(12, "S");
    addRecord(cursor("SKL"), {{"POZYCJA", 13}, {"OPIS", text("PREMIA")}});
    def_szab editor(TemplateType::Components, QStringLiteral("LP"), QStringLiteral("LISTA"), session());
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Szablon składników płacowych - LP - LISTA"));
    EXPECT_FALSE(child<QPushButton>(editor, "bt_prac")->isEnabled());
    child<QSpinBox>(editor, "pole_kod")->setValue(13);
    EXPECT_EQ(child<QLabel>(editor, "lb_opis")->text(), QStringLiteral("PREMIA"));
    click(editor, "bt_dodaj");
    // The second click repeats number 13 and is refused with a message; the item list keeps its
    // single 13.
    click(editor, "bt_dodaj");
    EXPECT_EQ(shown.messages(), QStringList{QStringLiteral("Nie można wprowadzić tej samej pozycji dwukrotnie...")});
    child<QSpinBox>(editor, "pole_kod")->setValue(12);
    click(editor, "bt_dodaj");
    ASSERT_EQ(editor.items().size(), 2u);
    // The record is looked up by the count itself: items 13 and 12 make 2, the refused duplicate
    // is not counted.
    EXPECT_EQ(value("SZ_S", "ILOSC", 2, "ILOSC"), 2);

    shown.answers = {Answer::Yes};
    // Row 0 holds 12 although 13 was added first, so the items are shown by number.
    child<QTableWidget>(editor, "grid_poz")->setCurrentCell(0, 0);
    click(editor, "bt_usun");
    EXPECT_EQ(shown.shown.back().title, QStringLiteral("Pozycja do usunięcia: (12) "));
    ASSERT_EQ(editor.items().size(), 1u);
    EXPECT_EQ(editor.items()[0].kod, 13);
}

TEST_F(DefinitionWindows, TheEmployeePickerFillsTheNumberUnlessCancelled)
{
    pub().declare(QStringLiteral("glob_ktr"), 0.0);
    addRecord(cursor("PRAC"), {{"KOD", 7}, {"IMIE", text("Jan")}, {"NAZWISKO", text("Nowak")}});
    int picked = 0;
    // Stands in for the employee picker, which answers through glob_ktr; 0 means that nobody was
    // chosen.
    mainZepTargets().get_prac = [&picked](int) { pub().set(QStringLiteral("glob_ktr"), double(picked)); };
    def_szab editor(TemplateType::Employees, QStringLiteral("PR"), QStringLiteral("PRAC"), session());
    editor.show();
    child<QSpinBox>(editor, "pole_kod")->setValue(3);
    click(editor, "bt_prac"); // cancelled: 0 comes back
    EXPECT_EQ(child<QSpinBox>(editor, "pole_kod")->value(), 3);
    picked = 7;
    click(editor, "bt_prac");
    EXPECT_EQ(child<QSpinBox>(editor, "pole_kod")->value(), 7);
    EXPECT_EQ(child<QLabel>(editor, "lb_opis")->text(), QStringLiteral("Nowak Jan"));
    // The callback refers to the local variable picked, so it must be gone before the test
    // returns.
    mainZepTargets().get_prac = nullptr;
}

TEST_F(DefinitionWindows, IndividualValuesAreStoredOnMovingAndAskedForOnTheCloseBox)
{
    component(5, "D");
    component(7, "S");
    component(9, "D");
    for (int kod : {5, 7, 9})
        addRecord(cursor("SZ_SL"), {{"SYMBOL", text("SK")}, {"KOD", kod}});
    for (int kod : {1, 2})
        addRecord(cursor("SZ_PL"), {{"SYMBOL", text("PR")}, {"KOD", kod}});
    // Employee 2 has no record here but still gets a row, which is edited below.
    addRecord(cursor("PRAC"), {{"KOD", 1}, {"IMIE", text("Anna")}, {"NAZWISKO", text("Żak")}});

    def_ind window(QStringLiteral("SK"), QStringLiteral("PR"), session());
    window.show();
    auto* components = child<QTableWidget>(window, "grid_skl");
    auto* employees = child<QTableWidget>(window, "grid_prac");
    // Component 7 is in the template too, but it is of kind S; the two of kind D, 5 and 9, are
    // listed.
    ASSERT_EQ(components->rowCount(), 2);
    EXPECT_EQ(components->item(1, 0)->text(), QStringLiteral("9"));
    EXPECT_EQ(employees->item(0, 1)->text(), QStringLiteral("Żak"));
    EXPECT_EQ(window.shownComponent(), 5);
    EXPECT_EQ(employees->item(0, 3)->text(), QStringLiteral("0.00"));

    employees->item(0, 3)->setText(QStringLiteral("250"));
    EXPECT_EQ(employees->item(0, 3)->text(), QStringLiteral("250.00")) << "shown as stored";
    // Moving to another component stores the values of the one being left, without a question.
    components->setCurrentCell(1, 0);
    EXPECT_EQ(window.shownComponent(), 9);
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 1, "WARTOSC", "SKLADNIK", 5), 250);
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 2, "WARTOSC", "SKLADNIK", 5), 0);

    employees->item(1, 3)->setText(QStringLiteral("17,5"));
    shown.answers = {Answer::No};
    window.close();
    EXPECT_EQ(shown.messages().size(), 1);
    // After No, the 17,5 typed for component 9 is dropped and both employees read as 0.
    EXPECT_TRUE(individualValues(cursor("PSKL"), templateEmployees(cursor("SZ_PL"), cursor("PRAC"), QStringLiteral("PR")), 9) ==
                (std::vector<double>{0, 0}));

    def_ind again(QStringLiteral("SK"), QStringLiteral("PR"), session());
    again.show();
    auto* rows = child<QTableWidget>(again, "grid_prac");
    EXPECT_EQ(rows->item(0, 3)->text(), QStringLiteral("250.00"));
    // The new window starts at component 5 again, so this value belongs to 5 and not to 9.
    rows->item(1, 3)->setText(QStringLiteral("17,5"));
    shown.answers = {Answer::Yes};
    again.close();
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 2, "WARTOSC", "SKLADNIK", 5), 17.5);
}

} // namespace
} // namespace zep::payroll

#include "payroll/ui/definition_windows.h"

namespace zep::payroll {
namespace {

TEST(DefinitionWindowHandles, EachSetWindowOpensOnceAndIsClosedBeforeAPreparation)
{
    zep::testing::testApp();
    QWidget* first = open_def_alg();
    // A second call returns the window already open instead of building another.
    EXPECT_EQ(open_def_alg(), first);
    QWidget* parameters = open_def_par();
    EXPECT_NE(parameters, first);
    EXPECT_TRUE(handles().isWindow(QStringLiteral("alg_obj")));
    close_definition_windows();
    // No event loop runs here, so deletions posted by the closing are delivered before the handles
    // are checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(handles().isWindow(QStringLiteral("alg_obj")));
    EXPECT_FALSE(handles().isWindow(QStringLiteral("par_obj")));
}


// The preparation is modal: a set window opened from it belongs to it and takes clicks while
// it is open (a click through the window system, which a modal window would block).
TEST(DefinitionWindowHandles, ASetWindowOpenedFromAModalWindowCanBeUsed)
{
    zep::testing::testApp();
    ZepWindow preparation;
    bool closedByClick = false;
    // exec() blocks until the window ends, so the steps are queued to run inside its event loop.
    QTimer::singleShot(0, &preparation, [&] {
        QWidget* window = open_def_alg();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QWidget* w = window;
        while (w && w != &preparation)
            w = w->parentWidget();
        // The chain of parents must lead to the modal window, since Qt blocks input to windows
        // outside it.
        EXPECT_EQ(w, &preparation);
        auto* end = window->findChild<QPushButton*>(QStringLiteral("bt_end"));
        ASSERT_NE(end, nullptr);
        // The click goes to the native window, so the button's centre is translated into that
        // window's coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, end->mapTo(window, end->rect().center()));
        QApplication::processEvents();
        // Noted before the preparation ends, so that its ending cannot be what closed the window.
        closedByClick = !handles().isWindow(QStringLiteral("alg_obj"));
        preparation.reject();
    });
    preparation.exec();
    EXPECT_TRUE(closedByClick);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zep::payroll
