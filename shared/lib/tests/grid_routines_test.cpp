/*
 * Runs the routines behind the grids against real tables: an employee's own calendar months,
 * person and department texts, exchange rates and the toggling of a firm's day. The fixture
 * creates a small database in a temporary folder, opens its tables under aliases and leaves the
 * employee table selected. Each test adds records, calls a routine and checks both the answer and
 * the side effects that callers can notice: the index order, the record pointer and the selected
 * work area. Tables are put back in natural order before most calls, so a later order of 1 proves
 * that the routine set it.
 */
#include "shared/lib/grid_routines.h"

#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/cdx_index.h"
#include "shared/store/table.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace zep;

namespace {

using Fields = std::initializer_list<std::pair<const char*, store::Value>>;

// A data folder with the container ZEP holding FREE_DAY, PRAC and DZIALY with their tags,
// opened shared under their aliases as the main window's start opens them; the employee
// table selected, as a grid's form has it.
class GridRoutines : public ::testing::Test {
protected:
    // The database is created and opened by the bare name `ZEP`, so the process has to be moved to
    // the temporary folder first.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        pub().releaseAll();
        installErrHandle();
        errHooks() = ErrHooks();
        pub().declare("glob_open", QStringLiteral("NOSELECT"));
        pub().declare("mm_rok", 2017.0);
        ASSERT_TRUE(store::Database::create("ZEP"));
        {
            // The handle lives only in this block, so it is gone before `open_dbc` opens the same
            // tables for sharing.
            auto db = store::Database::open("ZEP");
            ASSERT_TRUE(db);
            for (const char* name : {"FREE_DAY", "PRAC", "DZIALY"}) {
                std::vector<store::IndexTagDef> tags;
                for (const schema::TagDef* tag : schema::tagsOf(name))
                    tags.push_back({tag->tag, tag->key, "", false});
                ASSERT_TRUE((*db)->addTable(name, schema::findTable(name)->layout(), tags)) << name;
            }
        }
        // The alias differs from the table name: `FREE_DAY` is reached as `DAY` and `DZIALY` as
        // `DZ` from here on.
        ASSERT_TRUE(open_dbc("ZEP", "FREE_DAY", "S", "DAY"));
        ASSERT_TRUE(open_dbc("ZEP", "DZIALY", "S", "DZ"));
        ASSERT_TRUE(open_dbc("ZEP", "PRAC", "S", "PRAC"));
        (void)cursor("DAY").setOrder(0);
        (void)cursor("PRAC").setOrder(0);
        (void)cursor("DZ").setOrder(0);
    }
    void TearDown() override
    {
        (void)workAreas().closeAll();
        (void)workAreas().select(1);
        databases().closeAll();
        errHooks() = ErrHooks();
        removeErrHandle();
        pub().releaseAll();
        // Happens before the members are destroyed, so the process has left the temporary folder
        // by the time `QTemporaryDir` deletes it.
        QDir::setCurrent(savedCwd);
    }

    // The pointer is not checked, so the alias must already be open; `tab_kurm` may be asked for
    // only after its test has opened it.
    store::Cursor& cursor(const char* alias) { return *workAreas().cursor(alias); }
    QString selectedAlias() const { return QString::fromStdString(workAreas().aliasOf(workAreas().selected())); }

    // Leaves the cursor on the new record, which lets tests read `recno()` right after adding. A
    // failed assertion returns from this helper only, not from the calling test.
    static void add(store::Cursor& c, Fields fields)
    {
        ASSERT_TRUE(c.appendBlank());
        for (const auto& [name, value] : fields)
            ASSERT_TRUE(c.replace(name, value)) << name;
    }
    // A month of the firm has kind "F" and code 0; an employee's own month has kind "P" and the
    // employee's code.
    void addMonth(int year, int month, const char* kind, int kod)
    {
        add(cursor("DAY"), {{"ROK", year}, {"MIESIAC", month}, {"TYP_GRAF", kind}, {"KOD", kod}});
    }
    // Reads a field of the firm's month. It switches `DAY` to order 1 and moves its record
    // pointer, so a test that checks what a routine does to the order must reset it afterwards.
    std::string dayField(int year, int month, const std::string& field)
    {
        store::Cursor& day = cursor("DAY");
        (void)day.setOrder(1);
        auto found = day.seek(calendarKey(year, month, QStringLiteral("F"), 0).toStdString());
        if (!found || !*found)
            return "(no month)";
        return day.get(field)->text();
    }

    QTemporaryDir dir;
    // Set when the fixture is constructed, before `SetUp` changes the folder.
    QString savedCwd = QDir::currentPath();
    ScopedScriptedDialogs shown;
};

TEST_F(GridRoutines, OwnCalendarMonthsOfTheYear)
{
    struct Case {
        const char* what;
        // Given out of order in the second case (5, 1, 2) to show that the answer comes sorted by
        // month. Each month ends with a comma and a space, the last one too, and twelve months are
        // replaced by words.
        std::vector<int> own;   // months of 2017 with employee 7's own calendar
        const char* expected;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"January, February and May", {5, 1, 2}, "01, 02, 05, "},
        {"December only", {12}, "12, "},
        {"eleven months", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "01, 02, 03, 04, 05, 06, 07, 08, 09, 10, 11, "},
        {"the whole year", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "kalendarz indywidualny - cały rok"},
    };
    for (const Case& c : cases) {
        store::Cursor& day = cursor("DAY");
        (void)day.setOrder(0);
        // Months of the previous case are deleted first and must no longer count. The walk is in
        // natural order, so it does not depend on the index.
        for (day.goTop(); !day.eof(); day.skip())
            ASSERT_TRUE(day.deleteRecord());
        // Months that are not employee 7's own in 2017: the firm's, another employee's (70
        // shares 7's digits), the same month of other years.
        addMonth(2017, 3, "F", 0);
        addMonth(2017, 4, "P", 70);
        addMonth(2016, 6, "P", 7);
        addMonth(2018, 6, "P", 7);
        for (int m : c.own)
            addMonth(2017, m, "P", 7);
        (void)day.setOrder(0);
        // The routine may change the order of `DAY` but not the selected area, as the grid's form
        // relies on its own table staying selected.
        EXPECT_EQ(prac_kale(7), QString::fromUtf8(c.expected)) << c.what;
        EXPECT_EQ(day.order(), 1) << c.what;
        EXPECT_EQ(selectedAlias(), "PRAC") << c.what;
    }
    // The year is the year of records of the moment.
    pub().set("mm_rok", 2018.0);
    // June 2018 was added anew in each case, but all except the last were deleted, so it is listed
    // once.
    EXPECT_EQ(prac_kale(7), "06, ");
    EXPECT_TRUE(shown.shown.empty());
}

TEST_F(GridRoutines, PersonItems)
{
    store::Cursor& prac = cursor("PRAC");
    // Code 70 stands before 7 in the table, so a search that matched only the first digit would
    // find the wrong person.
    add(prac, {{"KOD", 70}, {"NAZWISKO", "Inny"}, {"IMIE", "Ktoś"}});
    add(prac, {{"KOD", 7},
               {"NAZWISKO", "Żółkiewska"},
               {"IMIE", "Ewa"},
               {"TELEFON", "22 111 22 33"},
               {"KONTO", " 12 1020 0000 "},
               {"PESEL", "8001011234"},
               {"NIP", "123-456-78"}});
    const std::uint32_t ewa = prac.recno();
    add(prac, {{"KOD", 8}, {"NAZWISKO", "Nowak"}});
    struct Case {
        double kod;
        const char* item;
        const char* expected;
    };
    // Phone, PESEL and NIP come back padded to the field width, while the account is trimmed at
    // both ends. An unknown or empty item gives the same as "N", and for a missing person every
    // item tried is empty.
    const Case cases[] = {
        {7, "O", "[7] Żółkiewska Ewa"},
        {7, "T", "22 111 22 33        "},  // as stored, 20 characters
        {7, "K", "12 1020 0000"},
        {7, "P", "8001011234 "},
        {7, "N", "123-456-78   "},
        {7, "X", "123-456-78   "},
        {7, "", "123-456-78   "},
        {9, "O", ""},
        {9, "T", ""},
        {9, "K", ""},
        {9, "P", ""},
        {9, "N", ""},
    };
    for (const Case& c : cases) {
        (void)prac.setOrder(0);
        (void)prac.goTop();
        // The first argument has no influence on the expected results; the person is found by the
        // code alone.
        EXPECT_EQ(rej_kli(QStringLiteral("anything"), c.kod, QString::fromUtf8(c.item)), QString::fromUtf8(c.expected))
            << c.kod << " " << c.item;
        EXPECT_EQ(prac.order(), 1);
        // On the person, or at the end when there is none.
        if (c.kod == 7)
            EXPECT_EQ(prac.recno(), ewa);
        else
            EXPECT_TRUE(prac.eof());
        EXPECT_EQ(selectedAlias(), "PRAC");
    }
    EXPECT_TRUE(shown.shown.empty());
}

TEST_F(GridRoutines, DepartmentText)
{
    store::Cursor& dz = cursor("DZ");
    // The stored spaces around the first part must disappear, with one space joining both parts. A
    // department without a second part therefore ends in a space, as `ADM` shows.
    add(dz, {{"KOD", "10"}, {"NAZWA_1", " Dział kadr "}, {"NAZWA_2", "i płac"}});
    add(dz, {{"KOD", "ADM"}, {"NAZWA_1", "Administracja"}});
    struct Case {
        const char* kod;
        const char* expected;
        bool found;
    };
    // The code is repeated as given, trailing spaces included, even when nothing is found. "1"
    // must not match "10", and an empty code must not match the first department.
    const Case cases[] = {
        {"10", "(10) - Dział kadr i płac", true},
        {"10     ", "(10     ) - Dział kadr i płac", true},
        {"ADM", "(ADM) - Administracja ", true},
        {"1", "(1) - ", false},
        {"", "() - ", false},
        {"XYZ", "(XYZ) - ", false},
    };
    for (const Case& c : cases) {
        (void)dz.setOrder(0);
        (void)dz.goTop();
        EXPECT_EQ(ops_dzial(QString::fromUtf8(c.kod)), QString::fromUtf8(c.expected)) << c.kod;
        EXPECT_EQ(dz.order(), 1) << c.kod;
        EXPECT_EQ(dz.eof(), !c.found) << c.kod;
        EXPECT_EQ(selectedAlias(), "PRAC");
    }
    EXPECT_TRUE(shown.shown.empty());
}

TEST_F(GridRoutines, ExchangeRate)
{
    // The zloty needs no table of rates, not even an open one.
    for (const char* zloty : {"PLN", "ZL", "ZLP", "ZL "})
        EXPECT_EQ(ask_krs(QString::fromLatin1(zloty)), 1.0) << zloty;
    EXPECT_TRUE(shown.shown.empty());

    // Another currency without the table: the handler hears of it, the rate is 0.
    EXPECT_EQ(ask_krs(QStringLiteral("EUR")), 0.0);
    // Only this call may raise an error; the list is then cleared so that the check at the end
    // covers the calls made with the table open.
    EXPECT_FALSE(shown.shown.empty());
    shown.shown.clear();

    const std::string path = QDir(dir.path()).filePath("TAB_KURM.DBF").toStdString();
    store::TableSpec desc;
    // Four decimal places, so a rate like 4.2917 is stored without rounding.
    desc.fields = {{"WALUTA", 'C', 0, 3, 0, 0}, {"DATA", 'D', 0, 8, 0, 0}, {"KURS_SR", 'N', 0, 10, 4, 0}};
    desc.flags = store::kFlagStructuralIndex;
    ASSERT_TRUE(store::Table::create(path, desc));
    {
        auto table = store::Table::open(path, {true, false});
        ASSERT_TRUE(table);
        auto index = store::CdxIndex::create(store::structuralIndexPath(path), (*table)->fields());
        ASSERT_TRUE(index);
        // The key joins the currency and the date as year, month and day, so text order is date
        // order within a currency: `EUR20170301` stands before `EUR20170314`.
        ASSERT_TRUE((*index)->addTag({"waluta", "WALUTA+DTOS(DATA)", "", false}, 0, nullptr));
    }
    store::AreaOptions options;
    options.alias = "tab_kurm";
    ASSERT_TRUE(workAreas().open(path, options));
    store::Cursor& rates = cursor("tab_kurm");
    // Without the attached index the table has no order 1 for the search to use.
    ASSERT_TRUE(store::attachStructuralIndex(rates.table()));
    (void)workAreas().select("PRAC");

    // Entered out of date order; the newest EUR rate is the last of EUR in the tag.
    add(rates, {{"WALUTA", "EUR"}, {"DATA", store::Date{2017, 3, 1}}, {"KURS_SR", 4.30}});
    add(rates, {{"WALUTA", "USD"}, {"DATA", store::Date{2017, 1, 2}}, {"KURS_SR", 4.18}});
    add(rates, {{"WALUTA", "EUR"}, {"DATA", store::Date{2017, 3, 14}}, {"KURS_SR", 4.2917}});
    const std::uint32_t newestEur = rates.recno();
    add(rates, {{"WALUTA", "EUR"}, {"DATA", store::Date{2017, 1, 2}}, {"KURS_SR", 4.40}});
    // Stands directly after the last EUR key and has a later date, so a search that stepped one
    // record too far would return 9.0.
    add(rates, {{"WALUTA", "EUX"}, {"DATA", store::Date{2017, 5, 2}}, {"KURS_SR", 9.0}});
    add(rates, {{"WALUTA", "CHF"}, {"DATA", store::Date{2017, 2, 1}}, {"KURS_SR", 4.05}});
    add(rates, {{"WALUTA", "CHF"}, {"DATA", store::Date{2017, 2, 2}}, {"KURS_SR", 4.06}});

    struct Case {
        const char* waluta;
        double rate;
    };
    // GBP and the empty code have no rates. They must give 0 and leave the table at its end,
    // instead of taking the rate of a neighbour in the index.
    const Case cases[] = {{"EUR", 4.2917}, {"USD", 4.18}, {"CHF", 4.06}, {"EUX", 9.0}, {"GBP", 0}, {"", 0}};
    for (const Case& c : cases) {
        (void)rates.setOrder(0);
        EXPECT_DOUBLE_EQ(ask_krs(QString::fromLatin1(c.waluta)), c.rate) << c.waluta;
        EXPECT_EQ(rates.order(), 1) << c.waluta;
        EXPECT_EQ(rates.eof(), c.rate == 0) << c.waluta;
        EXPECT_EQ(selectedAlias(), "PRAC") << c.waluta;
    }
    (void)ask_krs(QStringLiteral("EUR"));
    EXPECT_EQ(rates.recno(), newestEur);
    // A deleted newest rate no longer counts.
    ASSERT_TRUE(rates.go(newestEur));
    ASSERT_TRUE(rates.deleteRecord());
    // The next newest is the rate of 1 March, not the 4.40 entered last, which dates from January.
    EXPECT_DOUBLE_EQ(ask_krs(QStringLiteral("EUR")), 4.30);
    EXPECT_TRUE(shown.shown.empty());
}

TEST_F(GridRoutines, RightClickTogglesTheFirmDay)
{
    // March 2017: the 5th is a Sunday (S), the 4th a Saturday (W), the 6th a working day (R).
    struct Case {
        int day;
        // The kind switches between W and R. Sunday's S turns into W at the first click and does
        // not come back.
        const char* kinds; // after each of three right clicks
        // The hours come from the day's default and stay the same through all three clicks; only
        // the kind changes.
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {5, "WRW", "00:00", "00:00"},
        {4, "RWR", "10:00", "14:00"},
        {6, "WRW", "08:00", "16:00"},
    };
    for (const Case& c : cases) {
        const QDate date(2017, 3, c.day);
        // Field names carry a two-digit day: day 5 gives `D_05`, `OD_05` and `DO_05`.
        const std::string d = (c.day < 10 ? "0" : "") + std::to_string(c.day);
        for (int click = 0; click < 3; ++click) {
            (void)cursor("DAY").setOrder(0);
            EXPECT_TRUE(toggleFirmDay(date)) << c.day;
            EXPECT_EQ(dayField(2017, 3, "D_" + d), std::string(1, c.kinds[click])) << c.day << " click " << click;
            EXPECT_EQ(dayField(2017, 3, "OD_" + d), c.from);
            EXPECT_EQ(dayField(2017, 3, "DO_" + d), c.to);
            EXPECT_EQ(selectedAlias(), "PRAC");
        }
    }
    // The month was made once; its other days kept their default kinds.
    EXPECT_EQ(*cursor("DAY").recordCount(), 1u);
    EXPECT_EQ(dayField(2017, 3, "D_12"), "S");
    EXPECT_EQ(dayField(2017, 3, "D_13"), "R");
    // An employee's own month of the same date is not the firm's.
    addMonth(2017, 7, "P", 7);
    EXPECT_TRUE(toggleFirmDay(QDate(2017, 7, 3)));
    EXPECT_EQ(dayField(2017, 7, "D_03"), "W");
    // The firm's March, the employee's July and the firm's July, which the click had to create
    // although a July record was already there.
    EXPECT_EQ(*cursor("DAY").recordCount(), 3u);
    EXPECT_TRUE(shown.shown.empty());
}

} // namespace
