/*
 * Checks how SharedTables opens the program's tables into work areas, where a cursor is found by
 * its alias. The fixture sets up a data folder, declares the path variables and scripts the
 * dialogs; a test then changes a file or a variable, calls open_all and asks the work areas which
 * file stands behind an alias. A variable has to be set before the open_all that should see it.
 * The work areas are shared by the whole program, so the helpers read them without going through
 * SharedTables.
 */
#include "shell/open_all.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "shell/tests/data_folder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

using testing::makeDataFolder;

// The order of opening matters to the test of a missing table: UDN opens before PRW, while LIM and
// SKL come after it.
const char* const kRequired[] = {"KODY",  "DZ",   "PRAC", "DAY",  "LST",   "LSS",  "A_LST",
                                 "A_SKL", "PSKL", "LUN",  "SZ_P", "SZ_PL", "SZ_L", "SZ_LL",
                                 "UDN",   "PRW",  "LIM",  "UMZ",  "UML"};
// Expected in the data folder as long as the path variables keep their start values; path_skladn
// moves SKL, path_alg moves ALG.
const char* const kRedirectable[] = {"SKL", "SZ_S", "SZ_SL", "URZ", "ST", "ZW", "GM", "ALG", "PAR"};

class OpenAllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        declare_paths(vars);
        declare_vor(vars);
    }
    // The folder of the alias's table, "<closed>" when it is not open.
    QString folderOf(const char* alias)
    {
        store::Cursor* c = workAreas().cursor(alias);
        return c ? QFileInfo(QString::fromStdString(c->table().path())).canonicalPath()
                 : QStringLiteral("<closed>");
    }
    QString fileOf(const char* alias)
    {
        store::Cursor* c = workAreas().cursor(alias);
        return c ? QFileInfo(QString::fromStdString(c->table().path())).fileName().toUpper()
                 : QStringLiteral("<closed>");
    }
    // Gives an empty string for a folder that does not exist. Both sides of a comparison are
    // canonical, so a symbolic link in the path makes no difference.
    QString canonical(const QString& dir) { return QFileInfo(dir).canonicalFilePath(); }

    testing::DataFolderScope folder;
    PublicVars vars;
    ScopedScriptedDialogs port;
};

TEST_F(OpenAllTest, EveryAliasOpensFromTheDataFolder)
{
    SharedTables tables(vars);
    ASSERT_TRUE(tables.open_all()) << tables.failedTable().toStdString();
    const QString data = canonical(folder.data);
    for (const char* alias : kRequired)
        EXPECT_EQ(folderOf(alias), data) << alias;
    for (const char* alias : kRedirectable)
        EXPECT_EQ(folderOf(alias), data) << alias;
    // WPL stays closed in this test and still is not reported here: with vor_pth at its start
    // value, the absent lending register is no failure.
    EXPECT_TRUE(tables.failedOptional().isEmpty())
        << tables.failedOptional().join(',').toStdString();
    for (const char* alias : {"KODY", "PRAC", "PSKL", "SKL", "ALG", "PAR"})
        EXPECT_EQ(workAreas().cursor(alias)->order(), 1) << alias;
    for (const char* alias : {"LUN", "PRW", "UMZ"})
        EXPECT_EQ(workAreas().cursor(alias)->order(), 0) << alias;
    EXPECT_EQ(fileOf("ALG"), QStringLiteral("ALG_0001.DBF"));
    EXPECT_FALSE(workAreas().isOpen("WPL"));

    // Opened again (the main window's next start): every alias is closed and reopened.
    ASSERT_TRUE(tables.open_all());
    // The first number picks the ALG file and the second the PAR file, padded to four digits: 3
    // gives ALG_0003, 2 gives PAR_0002.
    ASSERT_TRUE(tables.open_alg(3, 2));
    EXPECT_EQ(fileOf("ALG"), QStringLiteral("ALG_0003.DBF"));
    EXPECT_EQ(fileOf("PAR"), QStringLiteral("PAR_0002.DBF"));
    // ALG is closed before the new file is tried and stays closed on failure. PAR keeps PAR_0002
    // instead of moving to PAR_0001, so it is not touched once ALG has failed.
    EXPECT_FALSE(tables.open_alg(7, 1));
    EXPECT_FALSE(workAreas().isOpen("ALG"));
    EXPECT_EQ(fileOf("PAR"), QStringLiteral("PAR_0002.DBF"));
}

TEST_F(OpenAllTest, RedirectedTablesAreReadAndWrittenInTheOtherFolder)
{
    const QString other = folder.path(QStringLiteral("wspolne"));
    // PAR_0001 lies here too, although no variable sends PAR to this folder. PAR opening from the
    // data folder therefore proves that path_alg moves ALG alone.
    makeDataFolder(other, {"SKLADN", "ALG_0001", "PAR_0001"});
    vars.set(QStringLiteral("path_skladn"), other);
    // Ends with a slash, unlike path_skladn above; both forms have to lead to the folder.
    vars.set(QStringLiteral("path_alg"), other + QLatin1Char('/'));

    SharedTables tables(vars);
    ASSERT_TRUE(tables.open_all());
    EXPECT_EQ(folderOf("SKL"), canonical(other));
    EXPECT_EQ(folderOf("ALG"), canonical(other));
    EXPECT_EQ(folderOf("PAR"), canonical(folder.data));
    EXPECT_EQ(folderOf("SZ_S"), canonical(folder.data));

    store::Cursor* skl = workAreas().cursor("SKL");
    ASSERT_TRUE(skl->appendBlank());
    ASSERT_TRUE(skl->replace("NAZWA", std::string("Płaca zasadnicza")));
    // The counts below come from separately opened tables, so the record has to be written out
    // first.
    ASSERT_TRUE(skl->flush());
    auto there = store::Table::open((other + QStringLiteral("/SKLADN.DBF")).toStdString());
    auto here = store::Table::open((folder.data + QStringLiteral("/SKLADN.DBF")).toStdString());
    ASSERT_TRUE(there && here);
    EXPECT_EQ(*(*there)->recordCount(), 1u);
    EXPECT_EQ(*(*here)->recordCount(), 0u);

    // A folder without a container: the alias stays closed, the result does not change.
    vars.set(QStringLiteral("path_urzad"), folder.path(QStringLiteral("pusty")));
    ASSERT_TRUE(tables.open_all());
    // There is no fallback to the data folder when the redirected folder lacks the table.
    EXPECT_FALSE(workAreas().isOpen("URZ"));
    EXPECT_TRUE(tables.failedOptional().contains(QStringLiteral("URZAD")));
}

TEST_F(OpenAllTest, AMissingTableOfTheDataFolderStopsTheOpeningAndIsNamed)
{
    QFile::remove(folder.data + QStringLiteral("/PRZERWY.DBF"));
    SharedTables tables(vars);
    EXPECT_FALSE(tables.open_all());
    EXPECT_EQ(tables.failedTable(), QStringLiteral("PRZERWY"));
    EXPECT_TRUE(workAreas().isOpen("UDN"));
    EXPECT_FALSE(workAreas().isOpen("PRW"));
    EXPECT_FALSE(workAreas().isOpen("LIM"));
    EXPECT_FALSE(workAreas().isOpen("SKL"));
    EXPECT_TRUE(port.messages().contains(QStringLiteral("Brak pliku: PRZERWY")));

    EXPECT_FALSE(open_shared_tables());
    EXPECT_TRUE(port.messages().last().contains(QStringLiteral("PRZERWY")));
}

TEST_F(OpenAllTest, TheLendingRegisterOpensWhenItsContainerStandsInItsFolder)
{
    const QString vor = folder.path(QStringLiteral("vor"));
    QDir().mkpath(vor);
    ASSERT_TRUE(store::Database::create((vor + QStringLiteral("/VOR")).toStdString()));
    auto db = store::Database::open((vor + QStringLiteral("/VOR")).toStdString());
    ASSERT_TRUE(db);
    // The third value of a field is its offset: KOD_P starts at 1 and is 6 wide, so OPIS starts at
    // 1 + 6 = 7.
    ASSERT_TRUE(
        (*db)->addTable("wyp_lista", {{"KOD_P", 'N', 1, 6, 0, 0}, {"OPIS", 'C', 7, 40, 0, 0}}));
    // Releases the test's own handle before open_all opens the same container.
    db->reset();
    vars.set(QStringLiteral("vor_pth"), vor);

    SharedTables tables(vars);
    ASSERT_TRUE(tables.open_all());
    EXPECT_EQ(folderOf("WPL"), canonical(vor));
}

} // namespace
} // namespace zep
