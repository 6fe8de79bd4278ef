/*
 * Drives LoginLogic the way a login window would: open() fills a View, the test types into it,
 * leaveIdent() and confirm() work on it, and the returned Step tells whether the login stays open,
 * is refused or is accepted. Each test then looks at what lies behind the View: the messages, the
 * has_ variables, the user's record in KODY and the remembered pair in the logs folder.
 * LoginFixture supplies a real table and memory, a scripted administrator gate and a fixed clock.
 */
#include "shell/login.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/polish.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "shell/open_all.h"
#include "shell/passwords.h"
#include "shell/tests/data_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

using Step = LoginLogic::Step;
using testing::addUser;
using testing::userField;

// The date of this moment names the day of the remembered pair and is expected again in the LOG_IN
// stamp.
const QDateTime kNow(QDate(2024, 3, 5), QTime(8, 30, 15));

// A data folder with a user table, a logs folder and the login over them.
class LoginFixture
{
public:
    LoginFixture()
    {
        // The folder has to exist before a test writes to the memory, since a write into a missing
        // one fails.
        QDir().mkpath(logs);
        declare_login(vars);
        declare_lists(vars);
        // addUser() appends through the open alias KODY, so the table is opened first.
        EXPECT_TRUE(openUserTable());
        // The four users stand for the states of a password: hashed, plain text from older data,
        // blocked by BLOKADA in the rights, and not set yet.
        addUser("AB", hashPassword(QStringLiteral("Tajne")).toStdString(), "A,D");
        addUser("ABCD", "stare", "S", "Ewa", "Nowak");
        addUser("BL", hashPassword(QStringLiteral("x")).toStdString(), "BLOKADA");
        addUser("NOWY", "", "K", "Adam", "Nowy");
    }
    LoginLogic& login()
    {
        // Made on the first call and kept, so successive calls in a test go on with the same login
        // and whatever it remembers between them.
        if (!m_login) {
            m_login = std::make_unique<LoginLogic>(
                memory,
                [this] {
                    // gateAnswer is read when the gate is asked, so a test can change it after the
                    // login has been made.
                    ++gateAsked;
                    return gateAnswer;
                },
                port, vars);
            m_login->setClock([] { return kNow; });
        }
        return *m_login;
    }
    QString var(const char* name) const { return vars.text(QString::fromLatin1(name)); }

    // Stands first because logs and memory take their paths from it. Being destroyed last among
    // the members, it closes the work areas after the rest are gone.
    testing::DataFolderScope folder{{"KODY"}};
    QString logs = folder.path(QStringLiteral("logs"));
    LoginMemory memory{logs, folder.path(QStringLiteral("key")), QStringLiteral("anna")};
    PublicVars vars;
    ScopedScriptedDialogs port;
    bool gateAnswer = true;
    int gateAsked = 0;

private:
    std::unique_ptr<LoginLogic> m_login;
};

struct Case {
    const char* what;
    const char* ident;
    std::vector<std::pair<const char*, const char*>> attempts; // password, repeat per confirm
    Step outcome;
    const char* message; // the last message shown, "" for none
    const char* user;    // has_user after it, "" for nobody
};

TEST(Login, Outcomes)
{
    // The password of "bl" is right, so its refusal comes from the block. " tAJNE" opens "Tajne"
    // and "STARE " opens "stare", as case and outer blanks are ignored. "NOWY" needs three
    // attempts: the first has no repeat, the second repeats "nowe2", and in the third "Nowe1 "
    // matches "Nowe1". An accepted has_user is padded to four characters, as in "AB  ".
    const std::vector<Case> cases = {
        {"unknown identifier", "XY", {{"a", ""}}, Step::Stay, "", ""},
        {"blocked",
         "bl",
         {{"x", ""}},
         Step::Refused,
         "Twój identyfikator został zablokowany przez administratora...",
         ""},
        {"wrong password",
         "AB",
         {{"zle", ""}},
         Step::Refused,
         "Wiesz co... włamywaczu? ...spadaj! :)",
         ""},
        {"letter case and a leading blank", " ab", {{" tAJNE", ""}}, Step::Accepted, "", "AB  "},
        {"plain password of older data", "abcd", {{"STARE ", ""}}, Step::Accepted, "", "ABCD"},
        {"no password yet: typed twice",
         "nowy",
         {{"Nowe1", ""}, {"Nowe1", "nowe2"}, {"Nowe1", "Nowe1 "}},
         Step::Accepted,
         "",
         "NOWY"},
        {"identifier or password empty",
         "AB",
         {{"", ""}},
         Step::Stay,
         "Musisz podać identyfikator i hasło... (jeśli nie znasz, wciśnij ESC)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, as a login changes the record, the variables and the memory.
        LoginFixture f;
        // Gives open() a pair to offer, which the row then types over; it also shows later whether
        // the outcome replaced or erased it.
        ASSERT_TRUE(f.memory.write(kNow.date(), QStringLiteral("AB"), QStringLiteral("Tajne")));
        LoginLogic::View view;
        ASSERT_EQ(f.login().open(view), Step::Stay);
        view.ident = QString::fromUtf8(c.ident);
        f.login().leaveIdent(view);
        // Nothing is known of the user before the password is verified.
        EXPECT_TRUE(f.var("has_status").trimmed().isEmpty());
        Step step = Step::Stay;
        for (const auto& [password, repeat] : c.attempts) {
            view.password = QString::fromUtf8(password);
            view.repeat = QString::fromUtf8(repeat);
            step = f.login().confirm(view);
            // Attempts go on while the login stays open; the first refusal or acceptance ends the
            // row.
            if (step != Step::Stay)
                break;
        }
        EXPECT_EQ(step, c.outcome);
        EXPECT_EQ(f.port.messages().isEmpty() ? QString() : f.port.messages().last(),
                  QString::fromUtf8(c.message));
        EXPECT_EQ(f.var("has_user"), QString::fromUtf8(c.user));
        // The first name is filled in exactly when the login is accepted.
        EXPECT_EQ(f.var("has_imie").trimmed().isEmpty(), c.outcome != Step::Accepted);
        // Whoever logs in, the stored password is the hashed form.
        if (c.outcome == Step::Accepted) {
            // For "ABCD" this shows the change made by the login itself: the record began with the
            // plain "stare" and now holds a hash.
            const QString stored = QString::fromStdString(userField(c.user, "PASWORD"));
            EXPECT_TRUE(isHashedPassword(stored)) << stored.toStdString();
            EXPECT_TRUE(decr_pas(view.password, stored));
            EXPECT_FALSE(QString::fromStdString(userField(c.user, "PASWORD")).isEmpty());
            // remembered() still gives the pair that open() read, while the file read next already
            // names the user who has just logged in.
            EXPECT_EQ(f.login().remembered().login, QStringLiteral("AB"));
            auto pair = f.memory.read(kNow.date());
            ASSERT_TRUE(pair);
            EXPECT_EQ(pair->login, QString::fromUtf8(c.user).trimmed());
        }
        if (QString::fromUtf8(c.what) == QStringLiteral("wrong password")) {
            // A wrong password erases the day's pair, even though the pair itself was right.
            EXPECT_FALSE(f.memory.read(kNow.date()));
        }
        if (QString::fromUtf8(c.what) == QStringLiteral("unknown identifier")) {
            // An unknown identifier empties the fields and shows its text in place of the name,
            // without a message.
            EXPECT_EQ(view.name, LoginLogic::unknownUserText());
            EXPECT_TRUE(view.ident.isEmpty() && view.password.isEmpty());
        }
    }
}

TEST(Login, ASuccessfulLoginStampsTheRecordAndSetsTheGlobals)
{
    LoginFixture f;
    store::Cursor* c = workAreas().cursor("KODY");
    ASSERT_TRUE(c->setOrder(1));
    ASSERT_TRUE(c->seek("AB", true).value());
    ASSERT_TRUE(c->replace("FOLDER", std::string("c:\\moje dane")));
    ASSERT_TRUE(c->replace("NR_PRAC", store::Value(17)));
    // A value other than 0, so that the reset made by the login can be seen below.
    f.vars.set(QStringLiteral("lp_fisk"), 5.0);

    LoginLogic::View view;
    f.login().open(view);
    view.ident = QStringLiteral("AB");
    view.password = QStringLiteral("tajne");
    ASSERT_EQ(f.login().confirm(view), Step::Accepted);
    EXPECT_EQ(view.name, QStringLiteral("Jan Kowalski"));
    EXPECT_EQ(f.var("has_status").trimmed(), QStringLiteral("A,D"));
    EXPECT_EQ(f.vars.number(QStringLiteral("has_prac")), 17.0);
    EXPECT_EQ(f.vars.number(QStringLiteral("has_kasa")), 1.0);
    EXPECT_EQ(f.var("has_folder"), QStringLiteral("c:\\"));
    EXPECT_EQ(f.vars.number(QStringLiteral("lp_fisk")), 0.0);
    // The record is sought again because the login may have moved the cursor.
    ASSERT_TRUE(c->seek("AB", true).value());
    auto stamp = c->get("LOG_IN");
    ASSERT_TRUE(stamp);
    ASSERT_EQ(stamp->kind(), store::Value::Kind::DateTime);
    // Only the day of the stamp is compared, not its time.
    EXPECT_EQ(stamp->dateTime().date, (store::Date{2024, 3, 5}));
    // The user already has a password, so the administrator is not needed.
    EXPECT_EQ(f.gateAsked, 0);
}

TEST(Login, AFirstPasswordNeedsTheAdministratorAndNeverTakesAnotherUsersRememberedOne)
{
    LoginFixture f;
    ASSERT_TRUE(f.memory.write(kNow.date(), QStringLiteral("AB"), QStringLiteral("Tajne")));
    LoginLogic::View view;
    f.login().open(view);
    EXPECT_EQ(view.ident, QStringLiteral("AB"));
    EXPECT_EQ(view.password, QStringLiteral("Tajne"));
    // The repeat is filled in as well, which is what makes the next step matter: taken over for
    // another user, the pair would already agree with itself.
    EXPECT_EQ(view.repeat, QStringLiteral("Tajne"));

    // Another identifier typed over the remembered one: its remembered password is not taken.
    view.ident = QStringLiteral("NOWY");
    // The remembered "Tajne" is dropped and the login asks for a new password with its repeat.
    EXPECT_EQ(f.login().confirm(view), Step::Stay);
    EXPECT_TRUE(view.password.isEmpty() && view.repeat.isEmpty() && view.showRepeat);
    // A password that is not set reads as 128 blanks, not as an empty text.
    EXPECT_EQ(userField("NOWY", "PASWORD"), std::string(128, ' '));

    // Both typed, but the administrator identifier is refused: nothing is stored.
    f.gateAnswer = false;
    view.password = view.repeat = QStringLiteral("nowe");
    EXPECT_EQ(f.login().confirm(view), Step::Refused);
    // One question in two confirmations: the gate is asked only once both passwords have been
    // typed and agree.
    EXPECT_EQ(f.gateAsked, 1);
    EXPECT_EQ(userField("NOWY", "PASWORD"), std::string(128, ' '));
    EXPECT_TRUE(f.var("has_imie").isEmpty());
}

TEST(Login, WithoutTheLogsFolderNothingIsRemembered)
{
    LoginFixture f;
    // The fixture has made the folder, so it is removed before open() looks for a remembered pair.
    QDir(f.logs).removeRecursively();
    LoginLogic::View view;
    f.login().open(view);
    EXPECT_TRUE(view.ident.isEmpty());
    view.ident = QStringLiteral("AB");
    view.password = QStringLiteral("Tajne");
    EXPECT_EQ(f.login().confirm(view), Step::Accepted);
    // The login succeeds all the same, and remembering it must not bring the folder back.
    EXPECT_FALSE(QDir(f.logs).exists());
}

TEST(Login, TextShift)
{
    // Each code grows by its position counted from 1: "ABC" becomes A+1, B+2, C+3, that is "BDF".
    // At the wrap 255+1 and 254+2 both give 0, and the explicit lengths keep those zero bytes in
    // the arrays.
    const struct {
        QByteArray text;
        QByteArray crypted;
    } cases[] = {
        {"", ""},
        {"ABC", "BDF"},
        {"AB  ", "BD"},                                         // trailing blanks are not shifted
        {QByteArray("\xff\xfe", 2), QByteArray("\x00\x00", 2)}, // codes wrap round past 255
    };
    for (const auto& c : cases) {
        const QString text = cp1250Text(c.text);
        EXPECT_EQ(cp1250Bytes(crypt_gaq(text)), c.crypted) << c.text.toStdString();
        // The way back returns the text without its trailing blanks, because the shift has dropped
        // them: "AB  " comes back as "AB".
        EXPECT_EQ(cp1250Bytes(decrypt_gaq(crypt_gaq(text))), c.text.trimmed());
    }
}

} // namespace
} // namespace zep
