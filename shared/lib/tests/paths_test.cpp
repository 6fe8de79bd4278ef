/*
 * Checks how DOS-style paths with drive letters map to folders below a drives root on systems
 * other than Windows. The fixture builds a small tree with mixed-case names and makes it the root,
 * then localPath, findFile and driveRoot are compared with the names really on disk. The root is
 * state shared by the whole process, so it is set before each fixture test and cleared after it.
 */
#include "shared/lib/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

#ifndef Q_OS_WIN
namespace {

// Mixed case in Belton and Prac.DBF is what the tests rely on: a result in any other spelling was
// not looked up on disk.
struct DrivesFixture : ::testing::Test {
    QTemporaryDir tmp;
    QString root;
    void SetUp() override
    {
        root = tmp.path() + "/drives";
        ASSERT_TRUE(QDir().mkpath(root + "/c/Belton/logs"));
        ASSERT_TRUE(QDir().mkpath(root + "/d/dane"));
        QFile f(root + "/d/dane/Prac.DBF");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        setDrivesRoot(root);
    }
    // An empty root brings back the default, so later tests do not point into a folder that is
    // gone.
    void TearDown() override { setDrivesRoot(QString()); }
};

} // namespace

// Parts that exist take their spelling from disk, and from the first missing part on the given
// spelling stays: belton\nowy\Plik.txt becomes Belton/nowy/Plik.txt. A doubled backslash counts as
// one, and D:dane is read from the top of the drive. Paths without a drive letter only get their
// slashes turned.
TEST_F(DrivesFixture, LocalPaths)
{
    const struct {
        const char* setting;
        QString local;
    } cases[] = {
        {"c:\\belton\\logs", root + "/c/Belton/logs"},
        {"C:\\BELTON\\LOGS\\", root + "/c/Belton/logs/"},
        {"c:\\belton\\nowy\\Plik.txt", root + "/c/Belton/nowy/Plik.txt"},
        {"c:\\dekrety", root + "/c/dekrety"},
        {"c:", root + "/c"},
        {"c:\\", root + "/c"},
        {"d:\\DANE\\prac.dbf", root + "/d/dane/Prac.DBF"},
        {"D:dane\\\\PRAC.dbf", root + "/d/dane/Prac.DBF"},
        {"x:\\a\\b", root + "/x/a/b"},
        {"dane\\SLP.MEM", "dane/SLP.MEM"},
        {"/var/tmp", "/var/tmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localPath(c.setting), c.local) << c.setting;
}

// A name that is not found still gives a usable path in the caller's spelling, so an answer does
// not prove that the file exists.
TEST_F(DrivesFixture, FindFileWhateverTheCase)
{
    const QString dane = root + "/d/dane";
    const struct {
        QString folder;
        const char* name;
        QString found;
    } cases[] = {
        {dane, "PRAC.DBF", dane + "/Prac.DBF"},
        {dane, "prac.dbf", dane + "/Prac.DBF"},
        {dane, "brak.dbf", dane + "/brak.dbf"},
        {dane + "/", "Prac.DBF", dane + "/Prac.DBF"},
        {root, "C\\BELTON\\LOGS", root + "/c/Belton/logs"},
        {root, "c/belton/brak/x", root + "/c/Belton/brak/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findFile(c.folder, c.name), c.found) << c.name;
}

// A local path below the drives root answers with its drive folder, closed by a slash; a path
// outside it answers with the system root.
TEST_F(DrivesFixture, DriveRoots)
{
    const QString absRoot = QDir::cleanPath(root);
    const struct {
        QString path;
        QString root;
    } cases[] = {
        {"c:\\belton\\logs", absRoot + "/c/"},
        {"D:\\", absRoot + "/d/"},
        {root + "/d/dane", absRoot + "/d/"},
        {root + "/d", absRoot + "/d/"},
        {"/var/tmp", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driveRoot(c.path), c.root) << c.path.toStdString();
}

TEST(Paths, DefaultDrivesRootIsAFolderNamedDrives)
{
    setDrivesRoot(QString());
    EXPECT_TRUE(drivesRoot().endsWith("drives"));
}
#endif
