/*
 * Walks one scenario from an empty data folder to a printed, closed and declared month, with
 * scripted dialog answers in place of a user. The stages can't be reordered or split: the windows
 * share the global work areas, so the department, employee codes, templates, absences and calendar
 * entered early are what the list calculation later draws on. The fixture swaps process-wide
 * state, namely the public variables, current directory, error handler and print route, and puts
 * it back afterwards. Amounts are followed from entry to table, PDF and tax form.
 */
#include "payroll/starter_set.h"
#include "payroll/ui/def_ind.h"
#include "payroll/ui/get_sz.h"
#include "payroll/ui/list_prep_window.h"
#include "payroll/ui/payroll_lists_window.h"
#include "payroll/ui/pit11_window.h"
#include "payroll/ui/report_print.h"
#include "payroll/ui/tests/pdf_text.h"
#include "payroll/ui/zep_rap.h"
#include "personnel/ui/dictionary_window.h"
#include "personnel/tests/fixture.h"
#include "personnel/ui/main_zep.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "shell/open_all.h"
#include "testsupport/data_folder.h"
#include "testsupport/qt_app.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using zep::testing::typeText;

// A missing name is recorded as a failure that carries the name, but the test goes on with null.
// click and type then do nothing; code that dereferences the result directly relies on the widget
// being there.
template <typename T = QWidget> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
void click(QWidget& w, const char* name)
{
    if (auto* b = child<QPushButton>(w, name))
        QTest::mouseClick(b, Qt::LeftButton);
}
// The box is emptied before typing, so a text already in it can't mix with the new one. The cursor
// then goes to the first position, which matters for a box with an input mask, whose blanks stay
// after the deletion.
void type(QWidget& w, const char* name, const QString& text)
{
    if (auto* e = child<QLineEdit>(w, name)) {
        e->setFocus();
        e->selectAll();
        e->del();
        e->home(false);
        typeText(e, text);
    }
}
// A picture of the window when ZEP_SHOTS names a folder.
void shot(QWidget& w, const char* name)
{
    // Pending layout and paint events run first, so that the picture and the frame size measured
    // below are those of the settled window.
    QApplication::processEvents();
    if (qEnvironmentVariableIsSet("ZEP_SHOTS"))
        w.grab().save(qEnvironmentVariable("ZEP_SHOTS") + QLatin1Char('/') + QLatin1String(name) + ".png");
    EXPECT_LE(w.frameGeometry().width(), 1280) << name;
    EXPECT_LE(w.frameGeometry().height(), 800) << name;
}

// A new data folder, as structure verification leaves it, taken to its first month's payroll
// through the windows: the starter set imported in "Raporty", a department, two employees, the
// templates and individual values, a list prepared, calculated, printed and closed, the KEDU
// file written and a PIT-11 printed to a PDF.
class FirstMonth : public ::testing::Test {
protected:
    // The order matters: the variables are copied before the first declaration changes them, then
    // the paths are set, and the tables are opened after that. The dates handed over are fixed, so
    // what is derived from them doesn't move with the day of the run.
    void SetUp() override
    {
        zep::testing::testApp();
        installErrHandle();
        saved = pub();
        ASSERT_TRUE(data.isValid()) << data.error().toStdString();
        before = QDir::currentPath();
        QDir::setCurrent(data.path());
        declare_library(QDate(2026, 3, 27));
        declare_error_control(QDate(2026, 3, 27));
        pub().set(QStringLiteral("glob_open"), QStringLiteral("NOSELECT")); // as the start-up leaves it
        declare_vor();
        declare_lists();
        declare_tab_skl();
        declare_colours();
        declare_version();
        declare_program_name();
        declare_open_control();
        declare_schedule_hours();
        declare_lun();
        declare_um();
        declare_pickers();
        declare_login();
        declare_mm(QDate(2026, 3, 10));
        declare_addresses();
        declare_paths();
        declare_typ_day();
        declare_slp();
        declare_std();
        declare_plt();
        declare_p11(QDate(2026, 3, 31));
        declare_p11_2();
        declare_calc_context();
        pub().declare(QStringLiteral("p_main"), data.path());
        pub().declare(QStringLiteral("sys_dir"), data.path());
        pub().declare(QStringLiteral("has_folder"), data.path());
        pub().declare(QStringLiteral("max_typ"), 40.0);
        pub().set(QStringLiteral("has_user"), QStringLiteral("AB01"));
        pub().set(QStringLiteral("has_status"), QStringLiteral("A"));
        pub().set(QStringLiteral("line_adr1"), QStringLiteral("Zakład Mięsny Żółw & Syn"));
        ASSERT_TRUE(open_shared_tables()) << dialogs.messages().join(u'|').toStdString();
        printed = data.path() + QStringLiteral("/wydruki");
        QDir().mkpath(printed);
        // Reports sent through this route are drawn into lista.pdf instead of going to a printer,
        // and a second one would overwrite the first. The lambda holds the fixture's address,
        // which is why TearDown empties the route.
        reportPrintRoute() = [this](const std::function<void(QPrinter&)>& draw) {
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(printed + QStringLiteral("/lista.pdf"));
            draw(pdf);
        };
    }
    // Runs before the fixture's members are destroyed, so the tables are closed while the data
    // folder object still exists, and the current directory moves out of it in time.
    void TearDown() override
    {
        reportPrintRoute() = {};
        (void)workAreas().closeAll();
        QDir::setCurrent(before);
        pub() = saved;
        removeErrHandle();
    }

    store::Cursor& cursor(const char* alias) { return *workAreas().cursor(alias); }
    // Scans the shared table with a cursor of its own, so the record on which the work area stands
    // isn't moved. The first record with both codes gives the amount; -1 means none was found,
    // which can't be taken for a line whose amount is 0.
    double listValue(const char* alias, int kod, int component)
    {
        store::Cursor c(cursor(alias).sharedTable());
        for (store::Status s = c.goTop(); s && !c.eof(); s = c.skip()) {
            if (numberOf(c, "KOD_P") == kod && numberOf(c, "KOD_S") == component)
                return numberOf(c, "WARTOSC");
        }
        return -1;
    }

    PublicVars saved;
    QString before, printed;
    ScopedScriptedDialogs dialogs;
    zep::testing::DataFolder data;
};

TEST_F(FirstMonth, ANewInstallationReachesAPrintedClosedAndDeclaredMonth)
{
    personnel::main_zep main(workAreas());
    main.show();
    shot(main, "01_main_empty");

    // "Raporty": the starter set imported.
    {
        zep_rap reports(workAreas(), data.path(), QDate(2026, 3, 27));
        reports.show();
        // Sets the import boxes one by one: ticked, except ci_pt, which is cleared whatever its
        // preset.
        for (const ExchangeRow& row : exchangeSet())
            child<QCheckBox>(reports, row.importBox.toLatin1().constData())->setChecked(row.importBox != "ci_pt");
        type(reports, "pth_imp", starterSetFolder(QStringLiteral(ZEP_SOURCE_DIR)));
        shot(reports, "02_reports_import");
        click(reports, "Command6");
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().back(), QStringLiteral("Dane zostały wczytane..."));
    }
    // 17 is the component code under which the amounts are looked up in the list further down.
    EXPECT_EQ(pub().number("slp_dw"), 17);
    EXPECT_EQ(pub().number("plt_kuz"), 13);
    EXPECT_EQ(pub().number("p34_1"), 7);

    // A department.
    {
        personnel::get_dzi departments(workAreas());
        departments.show();
        click(departments, "bt_nowy");
        QTest::keyClicks(child<QLineEdit>(departments, "pole_kod"), QStringLiteral("PRO001"));
        type(departments, "pole_nazwa", QStringLiteral("Produkcja"));
        type(departments, "pole_nazwa_1", QStringLiteral("Dział Produkcji Wędlin i Wyrobów Garmażeryjnych"));
        click(departments, "bt_zapisz");
        shot(departments, "03_department");
    }

    // Two employees on the main window's card.
    const struct {
        const char *surname, *name, *pesel;
    } people[] = {{"Nowak", "Jan", "80010112345"}, {"Wiśniewska", "Ewa", "90020254321"}};
    std::vector<int> codes; // as the card numbers them
    for (const auto& p : people) {
        click(main, "bt_nowy");
        // Polish letters, as in Wiśniewska, go through typeText, because keyClicks sends
        // characters as Latin-1.
        typeText(child<QLineEdit>(main, "pole_nazwisko"), QString::fromUtf8(p.surname));
        QTest::keyClicks(child<QLineEdit>(main, "pole_imie"), QString::fromUtf8(p.name));
        type(main, "pole_pesel", QString::fromLatin1(p.pesel));
        QLineEdit* dzial = child<QLineEdit>(main, "pole_dzial");
        dzial->setFocus();
        dzial->home(false);
        QTest::keyClicks(dzial, QStringLiteral("PRO001"));
        dialogs.answers = {Answer::Yes}; // saved without a bank account
        click(main, "bt_zapisz");
        // Read right after saving, while the PRAC work area stands on the new record. Nowak's code
        // thus lands in codes[0] and Wiśniewska's in codes[1].
        codes.push_back(int(numberOf(cursor("PRAC"), "KOD")));
    }
    ASSERT_EQ(codes.size(), 2u);
    shot(main, "04_main_two_employees");
    EXPECT_LE(main.minimumSizeHint().width(), 1280);

    // The employee template with both, their rates, a sick leave, the firm calendar of March.
    {
        get_sz picker(TemplateType::Employees, -1, -1, workAreas());
        picker.show();
        click(picker, "bt_nowy");
        QTest::keyClicks(child<QLineEdit>(picker, "pole_sym"), QStringLiteral("0001"));
        QTest::keyClicks(child<QLineEdit>(picker, "pole_naz"), QStringLiteral("wszyscy"));
        click(picker, "bt_nowy");
        shot(picker, "05_employee_templates");
        def_szab editor(TemplateType::Employees, QStringLiteral("0001"), QStringLiteral("WSZYSCY"), workAreas());
        editor.show();
        for (int kod : codes) {
            child<QSpinBox>(editor, "pole_kod")->setValue(kod);
            click(editor, "bt_dodaj");
        }
        shot(editor, "06_employee_template_items");
    }
    {
        def_ind values(starterTemplateSymbol(), QStringLiteral("0001"), workAreas());
        values.show();
        auto* grid = child<QTableWidget>(values, "grid_prac");
        ASSERT_EQ(grid->rowCount(), 2);
        grid->item(0, 3)->setText(QStringLiteral("6500"));
        grid->item(1, 3)->setText(QStringLiteral("4806"));
        // Column 3 takes the amount of the component current in grid_skl. After the move to its
        // second row the same cell takes the bonus: the first employee gets 6500 and 500, in all
        // 7000, the second 4806 and no bonus.
        child<QTableWidget>(values, "grid_skl")->setCurrentCell(1, 0); // the bonus
        grid->item(0, 3)->setText(QStringLiteral("500"));
        shot(values, "07_individual_values");
        click(values, "bt_end");
    }
    // Sick 10-12 March and unpaid leave on 16 March, as the absence entry stores them.
    const std::tuple<store::Date, store::Date, int, const char*, int> absences[] = {
        {store::Date{2026, 3, 10}, store::Date{2026, 3, 12}, 2, "331", 3},
        {store::Date{2026, 3, 16}, store::Date{2026, 3, 16}, 4, "111", 1}};
    // Both records go to codes[1]; the first employee has a full month. Days count both ends, so
    // 10 to 12 March is 3 and a single day is 1.
    for (const auto& [from, to, kind, code, days] : absences)
        personnel::testing::addRecord(cursor("PRW"), {{"KOD", codes[1]}, {"ROK", 2026}, {"MIESIAC", 3}, {"DATA_OD", from},
                                                      {"DATA_DO", to}, {"KOD_DW", kind}, {"KOD_SWIAD", code},
                                                      {"DNI", days}});
    ASSERT_TRUE(dod_kal_m(workAreas(), 2026, 3, QStringLiteral("F"), 0));

    // The list prepared and calculated.
    {
        new_list prep(workAreas());
        prep.show();
        click(prep, "bt_new");
        // The first month of the installation: March, the month of the calendar and the absences.
        type(prep, "pole_mies", QStringLiteral("3"));
        type(prep, "pole_rok", QStringLiteral("2026"));
        type(prep, "pole_sym", QStringLiteral("LP03"));
        type(prep, "pole_nazwa", QStringLiteral("Lista za MARZEC 2026"));
        child<QDateEdit>(prep, "pole_data")->setDate(QDate(2026, 3, 31));
        type(prep, "pole_szs", starterTemplateSymbol());
        type(prep, "pole_szp", QStringLiteral("0001"));
        shot(prep, "08_list_preparation");
        click(prep, "bt_run");
    }
    EXPECT_FALSE(dialogs.messages().join(u'|').contains(QStringLiteral("Nic z tego"))) << dialogs.messages().join(u'|').toStdString();
    // The first amount rests on 6500 plus 500, the second on 4806 cut by three sick days and one
    // unpaid day. LSS holds the lines while the list is open.
    EXPECT_DOUBLE_EQ(listValue("LSS", codes[0], 17), 5101.67);
    EXPECT_DOUBLE_EQ(listValue("LSS", codes[1], 17), 3391.85);
    zep_licz lists(workAreas());
    lists.show();
    shot(lists, "09_payroll_lists");
    // No list is picked: printing and closing act on the one the window shows when it opens.
    lists.printSelected();
    // The printout groups thousands with a blank and uses a decimal comma, so 5101.67 is looked
    // for as 5 101,67.
    EXPECT_TRUE(testing::pdfText(printed + "/lista.pdf").contains("5 101,67"));
    dialogs.answers = {Answer::Yes};
    lists.closeSelected();
    // Closing carries the lines over to A_SKL, and the payout must arrive there unchanged.
    EXPECT_DOUBLE_EQ(listValue("A_SKL", codes[0], 17), 5101.67);
    shot(lists, "10_list_closed");

    // KEDU and PIT-11 from "Raporty".
    zep_rap reports(workAreas(), data.path(), QDate(2026, 3, 27));
    reports.show();
    child<QSpinBox>(reports, "p_m")->setValue(3);
    child<QSpinBox>(reports, "p_r")->setValue(2026);
    type(reports, "pth_kdu", data.path() + QStringLiteral("/kdu"));
    click(reports, "Command9");
    EXPECT_TRUE(QFile::exists(data.path() + "/kdu/FIRMA000.KDU")) << dialogs.messages().join(u'|').toStdString();
    shot(reports, "11_reports_kedu");

    // The clerk picks the employee in the main window, whose record the PIT-11 window shares.
    auto* employees = child<QTableView>(main, "grid_prac");
    QTest::mouseClick(employees->viewport(), Qt::LeftButton, {},
                      employees->visualRect(employees->model()->index(0, 1)).center());
    // The form is made in January 2027 for the year 2026, which is set in sp_rok below rather than
    // left to the window's proposal.
    main_p11 pit(workAreas(), QDate(2027, 1, 15));
    pit.show();
    // Takes the place of the printer dialog: directs the form to a PDF of its own and returns
    // true, as an accepted dialog would.
    pit.choosePrinter = [this](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed + QStringLiteral("/pit11.pdf"));
        return true;
    };
    child<QSpinBox>(pit, "sp_rok")->setValue(2026);
    auto* persons = child<QTableView>(pit, "grd_prac");
    ASSERT_GE(persons->model()->rowCount(), 1);
    QTest::mouseClick(persons->viewport(), Qt::LeftButton, {},
                      persons->visualRect(persons->model()->index(0, 1)).center());
    shot(pit, "12_pit11");
    click(pit, "bt_pit");
    const QString form = testing::pdfText(printed + "/pit11.pdf");
    if (qEnvironmentVariableIsSet("ZEP_SHOTS")) {
        for (const char* pdf : {"lista.pdf", "pit11.pdf"})
            QFile::copy(printed + QLatin1Char('/') + QLatin1String(pdf),
                        qEnvironmentVariable("ZEP_SHOTS") + QLatin1Char('/') + QLatin1String(pdf));
    }
    // The row clicked may be either employee, so either amount will do: 7 000,00 is 6500 plus the
    // bonus of 500, and 4 438,72 is what 4806 comes to after the absences.
    EXPECT_TRUE(form.contains("7 000,00") || form.contains("4 438,72")) << form.toStdString() << dialogs.messages().join(u'|').toStdString();
}

} // namespace
} // namespace zep::payroll
