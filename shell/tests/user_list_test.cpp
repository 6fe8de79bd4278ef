/*
 * Exercises the user list against a real KODY table in a scratch data folder, with dialogs
 * replaced by a scripted port that records messages. SetUp stores one user, ABCD, before opening
 * the list, and the tests then add, change, block or refuse entries. Results are checked twice
 * where it matters: through the list's own answers and through userField(), which shows the stored
 * field with its padding.
 */
#include "shell/user_list.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/table_access.h"
#include "shell/open_all.h"
#include "shell/tests/data_folder.h"

#include <gtest/gtest.h>

namespace zep
{
namespace
{

using testing::addUser;
using testing::userField;

// The leading :: is needed: inside namespace zep a plain `testing` finds zep::testing, the home of
// the data folder helpers, before Google Test's namespace.
class UserListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openUserTable());
        addUser("ABCD", "haslo", "A");
        ASSERT_TRUE(list.open(QStringLiteral("dane")));
    }
    // An entry whose texts all fit their fields, so a test can spoil one of them and know which
    // one caused the refusal.
    UserEntry entry(const char* kod, const char* imie = "Anna")
    {
        UserEntry e;
        e.kod = QString::fromUtf8(kod);
        e.imie = QString::fromUtf8(imie);
        e.nazwisko = QStringLiteral("Żak");
        e.accMod = QStringLiteral("D,S");
        e.kasa = 2;
        e.folder = QStringLiteral("c:\\anna");
        return e;
    }

    // Order matters: members are built from top to bottom and destroyed in reverse, so the folder
    // and the port exist before the list that uses them and outlast it.
    testing::DataFolderScope folder{{"KODY"}};
    ScopedScriptedDialogs port;
    UserList list{port};
};

// "ab" is stored in capitals, and the lookup must return its own record although ABCD begins with
// the same letters. A blank identifier is answered like a duplicate, with Exists.
TEST_F(UserListTest, AddingLooksTheNewIdentifierUpExactly)
{
    std::uint32_t recno = 0;
    EXPECT_EQ(list.add(entry("ab"), &recno), UserList::Save::Stored);
    EXPECT_NE(recno, 0u);
    EXPECT_EQ(list.find(QStringLiteral("AB")), recno);
    // Four bytes hold three letters here, as Ż takes two bytes in UTF-8.
    EXPECT_EQ(userField("AB", "NAZWISKO").substr(0, 4), "Żak");
    EXPECT_EQ(list.add(entry("AB")), UserList::Save::Exists);
    EXPECT_EQ(list.add(entry("  ")), UserList::Save::Exists);
    EXPECT_EQ(port.messages().last(), QStringLiteral("Wciśnij ENTER..."));

    const auto rows = list.rows();
    ASSERT_EQ(rows.size(), 2u);
    // AB was added last but comes first, because rows follow the identifier; it is padded to four
    // characters.
    EXPECT_EQ(rows[0].kod, QStringLiteral("AB  "));
    EXPECT_EQ(rows[1].kod, QStringLiteral("ABCD"));
    EXPECT_FALSE(rows[0].hasPassword);
    EXPECT_TRUE(rows[1].hasPassword);
}

// change() goes by record number and leaves the identifier alone: the "XXXX" in the entry is not
// stored and creates no user. Record number 0 gives NoUser.
TEST_F(UserListTest, ChangeBlockAndDeleteAPassword)
{
    const std::uint32_t abcd = list.find(QStringLiteral("abcd"));
    ASSERT_NE(abcd, 0u);
    UserEntry e = entry("XXXX", "Ewa");
    e.folder = QStringLiteral("c:\\moje dane");
    EXPECT_EQ(list.change(abcd, e), UserList::Save::Stored);
    EXPECT_EQ(userField("ABCD", "IMIE"), "Ewa         ");
    // Of "c:\moje dane" only "c:\" is found at the start of the field, with a blank after it.
    EXPECT_EQ(userField("ABCD", "FOLDER").substr(0, 4), "c:\\ ");
    EXPECT_EQ(userField("XXXX", "IMIE"), "<no user>");
    EXPECT_EQ(list.change(0, e), UserList::Save::NoUser);

    // Blocking keeps the password; it takes clearPassword() to remove it.
    EXPECT_TRUE(list.block(abcd));
    EXPECT_TRUE(list.rows()[0].blocked);
    EXPECT_TRUE(list.hasPassword(abcd));
    EXPECT_TRUE(list.clearPassword(abcd));
    EXPECT_FALSE(list.hasPassword(abcd));
    EXPECT_EQ(list.lastLogin(abcd), QStringLiteral("ostatnie logowanie: brak danych"));
}

TEST_F(UserListTest, TextsLongerThanTheirFieldsAreRefusedNotCut)
{
    const std::uint32_t abcd = list.find(QStringLiteral("ABCD"));
    const struct {
        const char* what;
        UserEntry e;
    } cases[] = {
        {"first name of 20",
         [&] {
             auto e = entry("ABCD");
             e.imie = QString(20, u'x');
             return e;
         }()},
        {"employee number",
         [&] {
             auto e = entry("ABCD");
             e.nrPrac = 123456;
             return e;
         }()},
        {"information",
         [&] {
             auto e = entry("ABCD");
             e.info = QString(201, u'i');
             return e;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = port.messages().size();
        EXPECT_EQ(list.change(abcd, c.e), UserList::Save::TooLong);
        EXPECT_EQ(std::size_t(port.messages().size()), before + 1);
        // The second and third cases carry the valid name "Anna", so an unchanged "Jan" shows that
        // one bad field stops the whole record from being written.
        EXPECT_EQ(userField("ABCD", "IMIE"), "Jan         ");
    }
    // The identifier is checked before the lengths: the same overlong name gives Exists for ABCD
    // and TooLong for NEW, and the latter leaves no record behind.
    EXPECT_EQ(list.add(cases[0].e), UserList::Save::Exists);
    auto longName = cases[0].e;
    longName.kod = QStringLiteral("NEW");
    EXPECT_EQ(list.add(longName), UserList::Save::TooLong);
    EXPECT_EQ(list.find(QStringLiteral("NEW")), 0u);
}

// The blank record is added after ABCD, so it is first by identifier and not by position. The list
// is opened again because the removal happens in open().
TEST_F(UserListTest, AFirstRecordWithoutAnIdentifierIsDeletedAtOpening)
{
    addUser("", "", "");
    ASSERT_TRUE(list.open(QStringLiteral("dane")));
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.rows()[0].kod, QStringLiteral("ABCD"));
}

} // namespace
} // namespace zep
