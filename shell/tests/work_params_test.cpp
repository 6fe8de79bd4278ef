/*
 * Checks that work parameters and folder redirections survive a trip through their .MEM files, and
 * that folders are marked correctly. The fixture declares a set of public variables starting at
 * March 2017; saving takes the values from a WorkParameters or a folder list, and restoring fills
 * a PublicVars that must have been declared first. Reading back into a second, separately declared
 * set shows that the values came from disk and not from memory.
 */
#include "shell/work_params.h"

#include "shared/lib/memfile.h"
#include "shell/declare.h"
#include "shell/tests/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace
{

// Starts from known declarations in a private folder, so no test sees another's files or values.
class WorkParams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        declare_mm(QDate(2017, 3, 10), vars);
        declare_slp(vars);
        declare_std(vars);
        declare_vor(vars);
        declare_paths(vars);
        vars.declare(QStringLiteral("glob_lim"), QString());
    }

    QTemporaryDir dir;
    PublicVars vars;
};

// Each changed value differs from its start value, and the second set starts in January 2020, so a
// file that was not read would show up in the comparison.
TEST_F(WorkParams, SavedAndReadBack)
{
    WorkParameters p = currentWorkParameters(vars);
    EXPECT_EQ(p.year, 2017);
    EXPECT_EQ(p.month, 3);
    p.year = 2018;
    p.month = 11;
    p.columns[15] = 16;
    p.payout = 99;
    p.card[23] = 240;
    p.limited = {5, 0, 12};
    p.reminderDays = 30;
    p.account = QStringLiteral("234-ABCD");
    p.postingsFolder = QStringLiteral("c:\\dekrety\\firma");
    p.lendingFolder = QStringLiteral("d:\\vor");
    QString error;
    ASSERT_TRUE(saveWorkParameters(p, dir.path(), &error, vars)) << error.toStdString();
    // An entry is written as three digits and a bar, and a zero adds nothing: 5, 0, 12 becomes
    // "005|012|".
    EXPECT_EQ(vars.text(QStringLiteral("glob_lim")), QStringLiteral("005|012|"));
    QStringList folders;
    // One folder per redirection, in the order of redirections(). Each folder carries its
    // variable's name, so a value stored under the wrong variable is caught when path_gminy is
    // read back below.
    for (const Redirection& r : redirections())
        folders << QStringLiteral("e:\\") + QLatin1String(r.variable);
    ASSERT_TRUE(saveRedirections(folders, dir.path(), &error, vars));

    PublicVars again;
    // The same declarations as in SetUp, needed before restoring; only the date differs.
    declare_mm(QDate(2020, 1, 1), again);
    declare_slp(again);
    declare_std(again);
    declare_vor(again);
    declare_paths(again);
    restoreWorkParameters(dir.path(), again);
    const WorkParameters back = currentWorkParameters(again);
    EXPECT_EQ(back.year, 2018);
    EXPECT_EQ(back.month, 11);
    EXPECT_EQ(back.columns, p.columns);
    EXPECT_EQ(back.payout, 99);
    EXPECT_EQ(back.card, p.card);
    EXPECT_EQ(back.limited, p.limited);
    EXPECT_EQ(back.reminderDays, 30);
    EXPECT_EQ(back.account, p.account);
    EXPECT_EQ(back.postingsFolder, p.postingsFolder);
    EXPECT_EQ(back.lendingFolder, p.lendingFolder);
    EXPECT_EQ(again.text(QStringLiteral("path_gminy")), QStringLiteral("e:\\path_gminy"));
    for (const char* file : {"MIESIAC.MEM", "SLP.MEM", "STD.MEM", "VOR.MEM", "PATHS.MEM"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(file)))) << file;
}

// With no .MEM file in the folder, restoring is no error and the declared year 2017 stands.
TEST_F(WorkParams, MissingFilesLeaveTheStartValues)
{
    restoreWorkParameters(dir.path(), vars);
    EXPECT_EQ(currentWorkParameters(vars).year, 2017);
}

// A folder of the same name can't be opened as a file for writing, whatever rights the test runs
// with, which makes the failure dependable. The error text has to name the file.
TEST_F(WorkParams, UnwritableFileIsReported)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("STD.MEM"))); // a folder where the file goes
    QString error;
    EXPECT_FALSE(saveWorkParameters(currentWorkParameters(vars), dir.path(), &error, vars));
    EXPECT_TRUE(error.contains(QStringLiteral("STD.MEM")));
}

TEST_F(WorkParams, FolderMarkers)
{
    const QString other = dir.filePath(QStringLiteral("firma2"));
    // Spelled out from zep because the using directive above makes a bare `testing` ambiguous
    // between zep's namespace and Google Test's.
    zep::testing::makeDataFolder(other, {"SKLADN", "URZAD"});
    // An empty folder means no redirection and is fine as it stands. Otherwise the named file
    // itself must be in the folder: SKLADN and URZAD were made there, GMINY and TYP_DAY.MEM were
    // not.
    EXPECT_EQ(redirectionMarker(QString(), QStringLiteral("SKLADN.DBF")), QStringLiteral("ok"));
    EXPECT_EQ(redirectionMarker(other, QStringLiteral("SKLADN.DBF")), QStringLiteral("ok"));
    EXPECT_EQ(redirectionMarker(other, QStringLiteral("URZAD.DBF")), QStringLiteral("ok"));
    EXPECT_EQ(redirectionMarker(other, QStringLiteral("GMINY.DBF")), QStringLiteral("error"));
    EXPECT_EQ(redirectionMarker(other, QStringLiteral("TYP_DAY.MEM")), QStringLiteral("error"));

    EXPECT_EQ(folderMarker(other), QStringLiteral("ok"));
    EXPECT_EQ(folderMarker(other + QStringLiteral("/nie_ma")), QStringLiteral("brak"));
    // The folder alone is not enough for lending: `other` exists, yet is "brak" until DZIALY is
    // made under "VOR".
    EXPECT_EQ(lendingMarker(QString(), dir.path()), QStringLiteral("brak"));
    EXPECT_EQ(lendingMarker(other, dir.path()), QStringLiteral("brak"));
    zep::testing::makeDataFolder(other, {"DZIALY"}, "VOR");
    EXPECT_EQ(lendingMarker(other, dir.path()), QStringLiteral("ok"));
    // An empty lending folder falls back to the second argument, which now has what is needed.
    EXPECT_EQ(lendingMarker(QString(), other), QStringLiteral("ok"));
}

} // namespace
