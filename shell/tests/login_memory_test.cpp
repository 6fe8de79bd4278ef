/*
 * Writes a login and password for a day with LoginMemory and reads them back, changing one
 * condition at a time: the workstation user, the day, the key file or the logs folder. Each test
 * works in a temporary folder of its own, with the logs and the key kept apart.
 */
#include "shell/login_memory.h"

#include "shared/lib/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

class LoginMemoryTest : public ::testing::Test
{
protected:
    // Declared first because logs and key are built from its path, and members are initialised in
    // the order of declaration.
    QTemporaryDir dir;
    QString logs = dir.path() + QStringLiteral("/logs");
    QString key = dir.path() + QStringLiteral("/config/login_memory.key");
    QDate day{2024, 3, 5};

    // Just the logs folder is made; the folder of the key is left to the first write.
    void SetUp() override { QDir().mkpath(logs); }
    QByteArray fileBytes() const
    {
        QFile f(logs + QStringLiteral("/20240305.has"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LoginMemoryTest, ThePasswordIsSealedAndComesBackOnlyToTheSameWorkstationUser)
{
    LoginMemory memory(logs, key, QStringLiteral("anna"));
    ASSERT_TRUE(memory.write(day, QStringLiteral("AB"), QStringLiteral("Sekret77")));

    const QByteArray bytes = fileBytes();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("Sekret77"));
    EXPECT_FALSE(bytes.toUpper().contains("SEKRET77"));

    auto pair = memory.read(day);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->login, QStringLiteral("AB"));
    EXPECT_EQ(pair->password, QStringLiteral("Sekret77"));

    // Another user or another day gives no pair at all, whereas another key still gives the login
    // with an empty password. A caller has to expect both outcomes.
    EXPECT_FALSE(LoginMemory(logs, key, QStringLiteral("piotr")).read(day));
    EXPECT_FALSE(memory.read(day.addDays(1)));
    // Another key (another user's configuration) cannot open the password.
    auto foreign =
        LoginMemory(logs, dir.path() + QStringLiteral("/other.key"), QStringLiteral("anna"))
            .read(day);
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->password.isEmpty());

    // With the owner's read and write bits masked out nothing may remain: no access for the group
    // or others, and no execute bit.
    EXPECT_EQ(QFile(key).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(LoginMemoryTest, WritingLeavesOnlyTodaysFileAndNeedsTheFolder)
{
    LoginMemory memory(logs, key, QStringLiteral("anna"));
    // Leaves 20240304.has, which the write for the next day has to remove.
    ASSERT_TRUE(memory.write(day.addDays(-1), QStringLiteral("AB"), QStringLiteral("x")));
    ASSERT_TRUE(memory.write(day, QStringLiteral("CD"), QStringLiteral("y")));
    EXPECT_EQ(QDir(logs).entryList({QStringLiteral("*.has")}, QDir::Files),
              QStringList{QStringLiteral("20240305.has")});
    memory.erase(day);
    EXPECT_FALSE(memory.read(day));

    // An ordinary folder that is missing makes the write fail and is not created, unlike the
    // mapped one in the next test.
    LoginMemory nowhere(dir.path() + QStringLiteral("/missing"), key, QStringLiteral("anna"));
    EXPECT_FALSE(nowhere.write(day, QStringLiteral("AB"), QStringLiteral("x")));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/missing")).exists());
}

// "c:\belton\logs" of a Linux workstation lies in the program's own folder of drives: it is
// made when the memory is first written, so the login is remembered there too.
TEST_F(LoginMemoryTest, TheMappedLogsFolderIsMadeWhenNeeded)
{
    // The root of the drives is one setting for the whole process, so the old one is kept to be
    // put back.
    const QString keep = drivesRoot();
    setDrivesRoot(dir.path() + QStringLiteral("/drives"));
    LoginMemory memory(localPath(QStringLiteral("c:\\belton\\logs")), key, QStringLiteral("anna"));
    EXPECT_FALSE(memory.folderExists());
    ASSERT_TRUE(memory.write(day, QStringLiteral("AB"), QStringLiteral("x")));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/drives/c/belton/logs/20240305.has")));
    setDrivesRoot(keep);
}

} // namespace
} // namespace zep
