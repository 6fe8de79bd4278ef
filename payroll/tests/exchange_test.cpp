/*
 * Covers the exchange of constant tables and settings files between data folders, and the rows of
 * the leave limit list. An exchange test exports the fixture's state, changes the local data and
 * then imports, so that whatever the import restores or leaves alone can be told from what was
 * there before. A refused or failed import has to leave tables, settings in memory and .MEM files
 * as they were. The leave tests use a fixture of their own with limits, used days and absences,
 * and read it through different filters.
 */
#include "payroll/exchange.h"

#include "payroll/dbase3_file.h"
#include "payroll/leave_limits.h"
#include "payroll/tests/declaration_fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"

#include "testsupport/held_elsewhere.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::day;

// A data folder with the constant tables open under their aliases (algorithm set 3, parameter
// set 1) and every settings family declared.
class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest()
    {
        for (const char* t : {"ZAWOD", "STANOWIS", "SZABL_S", "SZABL_SL"})
            folder.add(t);
        // The exchange file is called alg_0001.dbf whatever the number of the local set; a local
        // set 3 makes the two names differ, so a mix-up would show.
        folder.add("ALG_0003", "ALG");
        folder.add("PAR_0001", "PAR");
        // A family has to be declared before its values are set further down.
        declare_slp(vars());
        declare_std(vars());
        declare_typ_day(vars());
        declare_paths(vars());
        vars().declare("p_main", folder.path());
        addRecord(cursor("URZ"), {{"KOD", 1}, {"NAZWA", "US Łódź"}});
        addRecord(cursor("URZ"), {{"KOD", 2}, {"NAZWA", "usunięty"}});
        // Deletes the row just added, so that the export has a deleted record to leave out. EXPECT
        // is used because a fatal assertion cannot stand in a constructor.
        EXPECT_TRUE(cursor("URZ").deleteRecord());
        addRecord(cursor("ZW"), {{"KOD_ZAW", "241103"}, {"NAZWA", "Księgowy"}});
        addRecord(cursor("ST"), {{"KOD_STAN", "S1"}, {"NAZWA", "Kierownik"}});
        addRecord(cursor("GM"), {{"KOD_GMIN", "G1"}, {"NAZWA", "Gmina"}});
        addRecord(cursor("SZ_S"), {{"SYMBOL", "S1"}, {"NAZWA", "Etat"}});
        addRecord(cursor("SZ_SL"), {{"SYMBOL", "S1"}, {"KOD", 10}});
        addRecord(cursor("ALG"), {{"KOD", 1}, {"ALGORYTM", "[10]*2"}});
        addRecord(cursor("PAR"), {{"KOD", 1}, {"WARTOSC", 1.5}});
        addRecord(cursor("SKL"), {{"POZYCJA", 10}, {"OPIS", "Płaca"}});
        // These values go into the exported files; the tests change them later and look for them
        // after the import.
        vars().set("slp_z1", 40.0);
        vars().set("std_prac", QStringLiteral("230-PRAC"));
        vars().set("d_kt001", QStringLiteral("Urlop wypoczynkowy"));
        vars().set("p11_nip", QStringLiteral("1234567890"));
    }
    PublicVars& vars() { return folder.vars; }
    store::Cursor& cursor(const char* alias) { return *folder.session().cursor(alias); }
    // One flag for each entry of exchangeSet(). With `all` false nothing is chosen, and a test
    // then ticks single entries by index.
    ExchangeRequest request(const QString& exchange, bool all)
    {
        return {exchange, folder.path(), std::vector<bool>(exchangeSet().size(), all)};
    }
    // Walks the table with a cursor of its own, so the session's cursor keeps its place. Deleted
    // rows do not appear in the result.
    std::vector<QString> texts(const char* alias, const char* field)
    {
        std::vector<QString> out;
        store::Cursor c(cursor(alias).sharedTable());
        for (store::Status s = c.goTop(); s && !c.eof(); s = c.skip())
            out.push_back(trimmedOf(c, field));
        return out;
    }
    // The scripted dialogs end with this call, so the message about the export does not mix with
    // those a test counts afterwards.
    bool exportAll(const QString& to)
    {
        ScopedScriptedDialogs d;
        return eksportuj(folder.session(), request(to, true), vars());
    }

    testing::DeclarationFolder folder;
    // The export must go outside the data folder, since exporting into it is refused.
    QTemporaryDir other;
};

TEST_F(ExchangeTest, ExportWritesEveryTableAndSettingsFile)
{
    // This subfolder does not exist yet; the export has to create it.
    const QString to = other.filePath("wymiana");
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(eksportuj(folder.session(), request(to, true), vars()));
    EXPECT_EQ(dialogs.messages(), QStringList{"Dane zapisano w folderze: " + to});
    // The whole listing is compared, so a surplus file fails the test just as a missing one does.
    QStringList files = QDir(to).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"alg_0001.dbf", "gminy.dbf", "p11.mem", "p11_2.mem", "par_0001.dbf", "paths.mem",
                                  "skladn.dbf", "slp.mem", "stanowis.dbf", "std.mem", "szabl_s.dbf", "szabl_sl.dbf",
                                  "typ_day.mem", "urzad.dbf", "zawod.dbf"}));
    auto urzad = readDbase3(to + "/urzad.dbf");
    ASSERT_TRUE(urzad);
    ASSERT_EQ(urzad->rows.size(), 1u) << "deleted rows stay behind";
    // Index 1 is NAZWA, the second field. The Polish letters must survive writing to the file and
    // reading back.
    EXPECT_EQ(QString::fromStdString(urzad->rows[0][1].text()).trimmed(), "US Łódź");
    auto alg = readDbase3(to + "/alg_0001.dbf");
    ASSERT_TRUE(alg);
    ASSERT_EQ(alg->rows.size(), 1u);
}

TEST_F(ExchangeTest, ExportIntoTheDataFolderOrNoFolderIsRefused)
{
    // The second name is only blanks, which counts as no folder at all.
    for (const QString& to : {folder.path(), QString("  ")}) {
        ScopedScriptedDialogs dialogs;
        EXPECT_FALSE(eksportuj(folder.session(), request(to, true), vars()));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].title, "Błąd...");
    }
    // The table's own file is URZAD.DBF, so on a file system that tells case apart the
    // small-letter name could come only from an export.
    EXPECT_FALSE(QFile::exists(folder.path() + "/urzad.dbf"));
}

TEST_F(ExchangeTest, ImportRestoresTablesAndSettings)
{
    const QString to = other.filePath("wymiana");
    ASSERT_TRUE(exportAll(to));
    // The local state drifts away from what was exported.
    addRecord(cursor("URZ"), {{"KOD", 3}, {"NAZWA", "nowy"}});
    addRecord(cursor("SZ_SL"), {{"SYMBOL", "S2"}, {"KOD", 20}});
    vars().set("slp_z1", 0.0);
    vars().set("std_prac", QStringLiteral("230-0000"));
    vars().set("d_kt001", QStringLiteral("inny"));

    ScopedScriptedDialogs dialogs;
    // The callback answers whether the redirection folders may come in; here they may.
    ASSERT_TRUE(importuj(folder.session(), request(to, true), [] { return true; }, vars()));
    EXPECT_EQ(dialogs.messages(), QStringList{"Dane zostały wczytane..."});
    EXPECT_EQ(texts("URZ", "NAZWA"), std::vector<QString>{"US Łódź"});
    EXPECT_EQ(texts("SZ_SL", "SYMBOL"), std::vector<QString>{"S1"});
    EXPECT_EQ(texts("ALG", "ALGORYTM"), std::vector<QString>{"[10]*2"}) << "set 3 takes alg_0001";
    EXPECT_EQ(vars().number("slp_z1"), 40.0);
    EXPECT_EQ(vars().text("std_prac"), "230-PRAC");
    // A fresh registry holds nothing from the import, so the values found in it below must come
    // from the .MEM files on disk.
    PublicVars saved;
    declare_std(saved);
    declare_typ_day(saved);
    ASSERT_EQ(restoreMem(folder.path() + "/STD.MEM", "std_*", saved).outcome, MemOutcome::Restored);
    EXPECT_EQ(saved.text("std_prac"), "230-PRAC");
    ASSERT_EQ(restoreMem(folder.path() + "/typ_day.MEM", "d_*", saved).outcome, MemOutcome::Restored);
    EXPECT_EQ(saved.text("d_kt001").trimmed(), "Urlop wypoczynkowy");
}

TEST_F(ExchangeTest, ImportTakesOnlyTheFilesThatAreThere)
{
    const QString to = other.filePath("wymiana");
    ASSERT_TRUE(exportAll(to));
    ASSERT_TRUE(QFile::remove(to + "/szabl_sl.dbf"));
    addRecord(cursor("SZ_S"), {{"SYMBOL", "S9"}});
    addRecord(cursor("SZ_SL"), {{"SYMBOL", "S9"}});
    // Day types go to the folder path_tday names.
    QDir(folder.path()).mkdir("dni");
    // The name is relative and is resolved against the data folder, so the file is expected in its
    // subfolder dni.
    vars().set("path_tday", QStringLiteral("dni"));

    ExchangeRequest r = request(to, false);
    r.checked[3] = true;  // templates
    r.checked[9] = true;  // day types
    ScopedScriptedDialogs dialogs;
    // No callback is given, as the redirection folders are not among the ticked entries.
    ASSERT_TRUE(importuj(folder.session(), r, {}, vars()));
    EXPECT_EQ(texts("SZ_S", "SYMBOL"), std::vector<QString>{"S1"});
    // S9 disappears from the headers, whose file was there, but stays among the items: a missing
    // file leaves its table alone and does not empty it.
    EXPECT_EQ(texts("SZ_SL", "SYMBOL"), (std::vector<QString>{"S1", "S9"}));
    EXPECT_TRUE(QFile::exists(folder.path() + "/dni/typ_day.MEM"));
}

TEST_F(ExchangeTest, DamagedFileStopsTheImportBeforeAnythingChanges)
{
    const QString to = other.filePath("wymiana");
    ASSERT_TRUE(exportAll(to));
    addRecord(cursor("URZ"), {{"KOD", 3}, {"NAZWA", "nowy"}});
    QFile cut(to + "/zawod.dbf");
    // With 40 bytes cut from the end, the file holds less data than its header announces.
    ASSERT_TRUE(cut.resize(cut.size() - 40));
    ScopedScriptedDialogs dialogs;
    EXPECT_FALSE(importuj(folder.session(), request(to, true), [] { return true; }, vars()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("uszkodzony")) << dialogs.shown[0].text.toStdString();
    // The file for URZ is intact, so the added row survives only because damage in another file
    // stops the whole import.
    EXPECT_EQ(texts("URZ", "NAZWA"), (std::vector<QString>{"US Łódź", "nowy"}));
}

TEST_F(ExchangeTest, AValueThatDoesNotFitRefusesTheWholeImportBeforeAnyTableChanges)
{
    const QString to = other.filePath("wymiana");
    ASSERT_TRUE(exportAll(to));
    // The algorithm set comes after the tax offices: its KOD (N3) cannot hold 1e15.
    auto alg = readDbase3(to + "/alg_0001.dbf");
    ASSERT_TRUE(alg);
    // 1e15 has 16 digits, so the field is widened in the exchange file. The file can then hold the
    // value, and only the local field is too narrow.
    for (store::FieldDesc& f : alg->fields)
        if (f.name == "KOD")
            f.length = 17;
    alg->rows[0][0] = store::Value(1e15);
    ASSERT_TRUE(writeDbase3(to + "/alg_0001.dbf", alg->fields, alg->rows));
    addRecord(cursor("URZ"), {{"KOD", 3}, {"NAZWA", "nowy"}});
    vars().set("slp_z1", 0.0);

    ScopedScriptedDialogs dialogs;
    EXPECT_FALSE(importuj(folder.session(), request(to, true), [] { return true; }, vars()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The message names the local table and the field, not the exchange file.
    EXPECT_TRUE(dialogs.shown[0].text.contains("ALG_0003") && dialogs.shown[0].text.contains("KOD"))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(texts("URZ", "NAZWA"), (std::vector<QString>{"US Łódź", "nowy"}));
    EXPECT_EQ(texts("ALG", "ALGORYTM"), std::vector<QString>{"[10]*2"});
    EXPECT_EQ(vars().number("slp_z1"), 0.0);
    // The fixture never saves its settings to disk, so this file could exist only if the import
    // had written it.
    EXPECT_FALSE(QFile::exists(folder.path() + "/SLP.MEM"));
}

TEST_F(ExchangeTest, ASettingsFileThatCannotBeWrittenPutsTheTablesAndSettingsBack)
{
    const QString to = other.filePath("wymiana");
    ASSERT_TRUE(exportAll(to));
    addRecord(cursor("URZ"), {{"KOD", 3}, {"NAZWA", "nowy"}});
    vars().set("slp_z1", 0.0);
    vars().set("std_prac", QStringLiteral("230-0000"));
    // The day types go to a folder that is not there, after SLP.MEM and STD.MEM are written.
    vars().set("path_tday", QStringLiteral("brak"));

    ScopedScriptedDialogs dialogs;
    // Declining the redirection folders keeps the local path_tday that was just set, so the day
    // types still head for the absent folder.
    EXPECT_FALSE(importuj(folder.session(), request(to, true), [] { return false; }, vars()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("typ_day.MEM")) << dialogs.shown[0].text.toStdString();
    // The row with KOD 3 is not in the exported file, so its presence shows that the table holds
    // its former contents.
    EXPECT_EQ(texts("URZ", "NAZWA"), (std::vector<QString>{"US Łódź", "nowy"}));
    EXPECT_EQ(vars().number("slp_z1"), 0.0);
    EXPECT_EQ(vars().text("std_prac"), "230-0000");
    // Neither settings file existed before the import, so putting things back means removing them
    // and not just restoring old values.
    EXPECT_FALSE(QFile::exists(folder.path() + "/SLP.MEM"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/STD.MEM"));
}

TEST_F(ExchangeTest, RedirectionFoldersComeInOnlyWhenConfirmed)
{
    const QString to = other.filePath("wymiana");
    vars().set("path_urzad", QStringLiteral("c:\\obca"));
    ASSERT_TRUE(exportAll(to));
    // Cleared after the export, so a path found later can have come only from the imported file.
    vars().set("path_urzad", QString());
    ExchangeRequest r = request(to, false);
    // Entry 10 is the redirection folders, the only choice in this request.
    r.checked[10] = true;
    {
        ScopedScriptedDialogs dialogs;
        // Declining is not a failure: the import returns true and just leaves the paths out.
        ASSERT_TRUE(importuj(folder.session(), r, [] { return false; }, vars()));
    }
    EXPECT_TRUE(vars().text("path_urzad").isEmpty());
    EXPECT_FALSE(QFile::exists(folder.path() + "/PATHS.MEM"));
    {
        ScopedScriptedDialogs dialogs;
        // The same request is repeated and only the answer differs, so the change below is due to
        // the confirmation.
        ASSERT_TRUE(importuj(folder.session(), r, [] { return true; }, vars()));
    }
    EXPECT_EQ(vars().text("path_urzad"), "c:\\obca");
    EXPECT_TRUE(QFile::exists(folder.path() + "/PATHS.MEM"));
}

TEST_F(ExchangeTest, TableHeldElsewhereIsLeftAsItWas)
{
    const QString to = other.filePath("wymiana");
    ASSERT_TRUE(exportAll(to));
    addRecord(cursor("URZ"), {{"KOD", 3}, {"NAZWA", "nowy"}});
    zep::testing::HeldElsewhere held(folder.file("URZAD.DBF"), zep::testing::HeldElsewhere::Lock::File);
    // Makes sure the lock is held; otherwise the outcome of the import would say nothing about a
    // table in use.
    ASSERT_TRUE(held.holding());
    ExchangeRequest r = request(to, false);
    r.checked[0] = true;
    ScopedScriptedDialogs dialogs;
    EXPECT_FALSE(importuj(folder.session(), r, {}, vars()));
    // Released first, so that the contents are read without the foreign lock in the way.
    held.release();
    EXPECT_EQ(texts("URZ", "NAZWA"), (std::vector<QString>{"US Łódź", "nowy"}));
}

// ---- Leave limits ----

class LeaveLimitsTest : public ::testing::Test {
protected:
    LeaveLimitsTest()
    {
        for (const char* t : {"DZIALY", "LIMITY", "UKL_DNI"})
            folder.add(t);
        folder.person(1, "Nowak", "Jan");
        folder.personField(1, "DZIAL", "ABC-001");
        folder.person(2, "Łęcka", "Ewa");
        folder.personField(2, "DZIAL", "XYZ-002");
        // The name is in two parts with stray blanks; the list must show them trimmed and joined
        // by one space, as "Dział Płac". Department XYZ-002 gets no record.
        addRecord(*folder.session().cursor("DZ"), {{"KOD", "ABC-001"}, {"NAZWA_1", " Dział "}, {"NAZWA_2", "Płac"}});
        // Employee 2 is entered before employee 1, so the order of the result has to come from
        // sorting and not from the order of entry.
        limit(2, 2017, 1, 26);
        limit(1, 2017, 1, 20);
        limit(1, 2016, 1, 26);
        limit(9, 2017, 1, 5); // no such employee
        // DNI_001 holds the used days of type 1: 3 in March and 2 in May give the 5 expected in
        // dni_wyk. The 7 in DNI_002 belongs to another type and must not be added.
        addRecord(*folder.session().cursor("UDN"), {{"KOD", 1}, {"ROK", 2017}, {"MIESIAC", 3}, {"DNI_001", 3}, {"DNI_002", 7}});
        addRecord(*folder.session().cursor("UDN"), {{"KOD", 1}, {"ROK", 2017}, {"MIESIAC", 5}, {"DNI_001", 2}});
        // May is written before March for the same reason as the limits: the details have to be
        // sorted by the code under test.
        absence(1, 2017, 5, day(2017, 5, 2), 2, 1);
        absence(1, 2017, 3, day(2017, 3, 6), 3, 1);
        absence(1, 2017, 3, day(2017, 3, 20), 7, 2); // another day type
    }
    void limit(int kod, int year, int type, int days)
    {
        // DNI_NOM is one less than DNI, so a mix-up of the two fields would show: 20 against 19.
        addRecord(*folder.session().cursor("LIM"),
                  {{"KOD", kod}, {"ROK", year}, {"KOD_DW", type}, {"DNI", days}, {"DNI_NOM", days - 1}});
    }
    void absence(int kod, int year, int month, store::Date from, int days, int type)
    {
        // The end date equals the start whatever `days` is, so the day count in a detail row can
        // come only from DNI: the absence of 2 May counts 2 days.
        addRecord(*folder.session().cursor("PRW"), {{"KOD", kod}, {"ROK", year}, {"MIESIAC", month},
                                                     {"DATA_OD", from}, {"DATA_DO", from}, {"DNI", days},
                                                     {"KOD_DW", type}});
    }
    testing::DeclarationFolder folder;
};

TEST_F(LeaveLimitsTest, RowsOfTheChosenYearsAndDepartments)
{
    LimitFilter f;
    f.fromYear = 2017;
    f.toYear = 2017;
    f.details = true;
    std::vector<LimitRow> rows = leaveLimitRows(folder.session(), f);
    // Three limits of 2017, for employees 9, 1 and 2, plus two absences of type 1 for employee 1.
    // The limit of 2016 and the absence of type 2 stay out.
    ASSERT_EQ(rows.size(), 5u);
    // The employee without a record, with an empty department, sorts first.
    EXPECT_EQ(rows[0].pracownik, 9);
    EXPECT_TRUE(rows[0].dzial.isEmpty());
    EXPECT_TRUE(rows[0].prac_opis.isEmpty());
    EXPECT_EQ(rows[1].pracownik, 1);
    EXPECT_EQ(rows[1].nazwa, "Dział Płac");
    EXPECT_EQ(rows[1].prac_opis, "Nowak Jan");
    EXPECT_EQ(rows[1].dni_wyk, 5);
    EXPECT_EQ(rows[1].dni, 20);
    EXPECT_EQ(rows[1].dni_nom, 19);
    // A row of type 1 is a limit; the rows of type 2 right after it are the absences that belong
    // to it.
    EXPECT_EQ(rows[1].typ_rek, "1");
    EXPECT_EQ(rows[2].typ_rek, "2");
    EXPECT_EQ(rows[2].d_od, QDate(2017, 3, 6)); // by month and start date
    EXPECT_EQ(rows[3].d_od, QDate(2017, 5, 2));
    EXPECT_EQ(rows[3].dni_A, 2);
    // Employee 2 comes last because XYZ-002 sorts after ABC-001.
    EXPECT_EQ(rows[4].prac_opis, "Łęcka Ewa");
    EXPECT_EQ(lim_info(f), "2017 - 2017  wszystkie działy");

    f.department = "ABC-001";
    f.details = false;
    rows = leaveLimitRows(folder.session(), f);
    // Without details and with one department only the limit of employee 1 is left; employee 9,
    // with an empty department, drops out too.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pracownik, 1);
    EXPECT_EQ(lim_info(f), "2017 - 2017  (dział: ABC-001)");

    // The range now runs from 2018 to 2017, and such a range gives no rows.
    f.fromYear = 2018;
    EXPECT_TRUE(leaveLimitRows(folder.session(), f).empty());
    f = LimitFilter{allDepartments(), 2016, 2017, 1, false};
    // All four limits fall within 2016 to 2017, but the 1 in the filter narrows them to employee
    // 1, who has one in each year.
    EXPECT_EQ(leaveLimitRows(folder.session(), f).size(), 2u);
}

} // namespace
} // namespace zep::payroll
