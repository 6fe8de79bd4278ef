/*
 * Plays a user at the login dialog with key and mouse events, then reads the outcome from the
 * dialog result, the public variables and the user table. The two users made in SetUp take
 * different paths: one has a password hash and logs in directly, the other has an empty password
 * and must repeat a new one. The administrator's consent is a callback handed to each window, so
 * no real prompt opens and its calls can be counted. Messages are read back from the scripted
 * dialog port.
 */
#include "shell/ui/get_user.h"

#include "shared/lib/dialog_port.h"
#include "shell/declare.h"
#include "shell/open_all.h"
#include "shell/passwords.h"
#include "shell/tests/data_folder.h"
#include "testsupport/qt_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

class GetUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before a test builds a widget. The fixture's members are
        // built before this line runs.
        zep::testing::testApp();
        declare_login();
        declare_lists();
        pub().declare(QStringLiteral("glob_sys"), QStringLiteral("ZEP"));
        ASSERT_TRUE(openUserTable());
        // AB is the user with a password, kept as a hash; NOWY has an empty one, which makes the
        // login a first login.
        testing::addUser("AB", hashPassword(QStringLiteral("tajne")).toStdString(), "A");
        testing::addUser("NOWY", "", "D", "Adam", "Nowy");
    }
    template <typename T> T* child(get_user& w, const char* name)
    {
        // A missing child is reported by name with EXPECT, since ASSERT cannot be used in a
        // function that returns a value.
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Sends the text key by key, so the field's own handling of keystrokes applies, as it would
    // not with setText().
    void type(get_user& w, const char* field, const char* text)
    {
        QLineEdit* e = child<QLineEdit>(w, field);
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(text));
    }
    void click(get_user& w, const char* button)
    {
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
    }

    // Must stay above memory, whose paths are taken from it: members are built in the order they
    // are declared.
    testing::DataFolderScope folder{{"KODY"}};
    LoginMemory memory{folder.path(QStringLiteral("logs")), folder.path(QStringLiteral("key")),
                       QStringLiteral("anna")};
    ScopedScriptedDialogs port;
    int gateAsked = 0;
};

// The login window is narrow by its fields; shown, it is still wide enough for its whole
// caption in the title bar's bold letters.
TEST_F(GetUserTest, TheWindowIsWideEnoughForItsCaption)
{
    get_user w(memory, [] { return true; });
    w.show();
    QFont bold = w.font();
    bold.setBold(true);
    EXPECT_GT(w.width(), QFontMetrics(bold).horizontalAdvance(w.windowTitle()));
}

TEST_F(GetUserTest, AKnownUserLogsInWithTheRightPassword)
{
    // The comma expression counts the call and then grants consent.
    get_user w(memory, [this] { return ++gateAsked, true; });
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Logowanie użytkownika systemu ZEP"));
    EXPECT_FALSE(child<QLineEdit>(w, "pole_haslo2")->isVisible());
    EXPECT_EQ(child<QLineEdit>(w, "pole_ident")->echoMode(), QLineEdit::Password);

    type(w, "pole_ident", "ab");
    EXPECT_EQ(child<QLineEdit>(w, "pole_ident")->text(), QStringLiteral("AB"));
    // Leaving the field looks the user up and shows the name, but has_status stays blank until the
    // password is accepted.
    QTest::keyClick(child<QLineEdit>(w, "pole_ident"), Qt::Key_Tab);
    EXPECT_EQ(child<QLabel>(w, "lab_nazwisko")->text(), QStringLiteral("Jan Kowalski"));
    EXPECT_TRUE(pub().text(QStringLiteral("has_status")).trimmed().isEmpty());

    // Enter in the password field confirms.
    type(w, "pole_haslo", " TAJNE");
    QTest::keyClick(child<QLineEdit>(w, "pole_haslo"), Qt::Key_Return);
    // The hash was made from "tajne", so neither the capitals nor the leading blank of " TAJNE"
    // spoil the match.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The identifier is published padded to four characters: "AB" and two blanks.
    EXPECT_EQ(pub().text(QStringLiteral("has_user")), QStringLiteral("AB  "));
    EXPECT_EQ(pub().text(QStringLiteral("has_status")).trimmed(), QStringLiteral("A"));
    EXPECT_EQ(gateAsked, 0);
}

TEST_F(GetUserTest, AFirstLoginAsksForTheRepeatAndTheAdministrator)
{
    get_user w(memory, [this] { return ++gateAsked, true; });
    w.show();
    type(w, "pole_ident", "nowy");
    type(w, "pole_haslo", "lato");
    // The first confirmation does not finish the login; it only brings up the repeat field.
    click(w, "Command1");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(child<QLineEdit>(w, "pole_haslo2")->isVisible());
    EXPECT_TRUE(child<QLabel>(w, "lab_haslo2")->isVisible());
    // Enter in the repeat field confirms.
    type(w, "pole_haslo2", "lato");
    QTest::keyClick(child<QLineEdit>(w, "pole_haslo2"), Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Two confirmations were made, yet consent was asked for once.
    EXPECT_EQ(gateAsked, 1);
    EXPECT_TRUE(isHashedPassword(QString::fromStdString(testing::userField("NOWY", "PASWORD"))));
}

TEST_F(GetUserTest, EscAndAWrongPasswordLeaveNobodyLoggedIn)
{
    {
        get_user w(memory, [] { return true; });
        w.show();
        type(w, "pole_ident", "AB");
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(pub().text(QStringLiteral("has_imie")).isEmpty());

    get_user w(memory, [] { return true; });
    w.show();
    type(w, "pole_ident", "AB");
    // AB's password is "tajne", so "lato" is wrong, and a single failure closes the dialog as
    // Rejected.
    type(w, "pole_haslo", "lato");
    click(w, "Command1");
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(port.messages().last(), QStringLiteral("Wiesz co... włamywaczu? ...spadaj! :)"));
    EXPECT_TRUE(pub().text(QStringLiteral("has_imie")).isEmpty());
}

} // namespace
} // namespace zep
