/*
 * Checks the prompt for the administrator's identifier: what its field accepts, which ways of
 * leaving it count as an answer, and what verdict follows. The fixture publishes the hash of
 * "ABCD" in line_haslo, against which the prompt judges the typed text unless ask() is given a
 * verifier of its own. Some tests hold the window and drive it directly. The one that goes through
 * ask() acts from a timer, because that call returns only after the prompt has closed.
 */
#include "shell/ui/has_og.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shell/identity.h"
#include "testsupport/qt_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zep;

namespace {

class HasOg : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the hash is made a single time, while SetUp publishes it
    // again for each test.
    static void SetUpTestSuite()
    {
        zep::testing::testApp();
        // The installation's identifier "ABCD", stored as the identity stores it.
        s_stored = hashAdminId(QStringLiteral("ABCD"));
    }
    void SetUp() override
    {
        // An empty value means an installation without an identity, so the tests would take the
        // path of the last one instead of opening a prompt.
        ASSERT_FALSE(s_stored.isEmpty());
        pub().declare("line_haslo", s_stored);
    }
    // Drops the variable so that a value changed by one test, as the last one does, cannot reach
    // the next.
    void TearDown() override { pub().release("line_haslo"); }

    static QString s_stored;
};
QString HasOg::s_stored;

// Enter, Tab and Zatwierdz submit the identifier; Rezygnacja and Esc cancel, whatever was typed.
enum class Leave { Enter, Tab, Zatwierdz, Rezygnacja, Esc };

QLineEdit* field(const has_og& w)
{
    return w.findChild<QLineEdit*>(QStringLiteral("txt_haslo"));
}

void leave(has_og& w, Leave how)
{
    switch (how) {
    case Leave::Enter:
        QTest::keyClick(field(w), Qt::Key_Return);
        break;
    case Leave::Tab:
        QTest::keyClick(field(w), Qt::Key_Tab);
        break;
    case Leave::Esc:
        QTest::keyClick(field(w), Qt::Key_Escape);
        break;
    case Leave::Zatwierdz:
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("bt_ok")), Qt::LeftButton);
        break;
    case Leave::Rezygnacja:
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("bt_end")), Qt::LeftButton);
        break;
    }
}

} // namespace

TEST_F(HasOg, WindowAsShown)
{
    has_og w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Logowanie");
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowSystemMenuHint);
    // Five letters are typed and the fifth is dropped. Reaching four does not submit by itself:
    // the window is still open afterwards.
    QTest::keyClicks(field(w), QStringLiteral("abcde"));
    EXPECT_EQ(field(w)->text(), "ABCD");
    EXPECT_EQ(field(w)->displayText(), "****");
    EXPECT_TRUE(w.isVisible());
}

TEST_F(HasOg, VerdictOfTheIdentifier)
{
    // A cancelled prompt is neither granted nor announced; the message belongs to a submitted
    // identifier that is wrong.
    struct Case {
        const char* typed;
        Leave how;
        bool granted;
        bool announced; // the refusal message
    };
    const Case cases[] = {
        {"abcd", Leave::Enter, true, false},     // small letters count as capitals
        {"ABCD", Leave::Tab, true, false},
        {"aBcD", Leave::Zatwierdz, true, false},
        {"abc", Leave::Enter, false, true},      // fewer than 4 characters
        {"abce", Leave::Zatwierdz, false, true},
        {"", Leave::Esc, false, false},
        {"abcd", Leave::Esc, false, false},
        {"abcd", Leave::Rezygnacja, false, false}, // the right identifier, then cancelled
        {"", Leave::Rezygnacja, false, false},
    };
    for (const Case& c : cases) {
        // Names the failing case by its text and the number of the way out, for example "abc / 0"
        // for Enter.
        SCOPED_TRACE(std::string(c.typed) + " / " + std::to_string(int(c.how)));
        // Made anew for each case, so the count of messages starts from zero.
        ScopedScriptedDialogs shown;
        has_og w;
        w.show();
        QTest::keyClicks(field(w), QString::fromLatin1(c.typed));
        leave(w, c.how);

        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.granted(), c.granted);
        EXPECT_EQ(w.is_ok(), c.granted ? "X" : "");
        if (c.announced) {
            // ASSERT, because the lines below read the first element.
            ASSERT_EQ(shown.shown.size(), 1u);
            EXPECT_EQ(shown.shown[0].text, "Niepoprawny identyfikator administratora");
            EXPECT_EQ(shown.shown[0].timeoutMs, 2000);
        } else {
            EXPECT_TRUE(shown.shown.empty());
        }
    }
}

TEST_F(HasOg, AskGivesTheVerdict)
{
    // Records what the verifier receives: the text arrives in capitals, and "WXY" arrives too, so
    // a short identifier is not turned away beforehand.
    QStringList seen;
    const has_og::Verifier verifier = [&](const QString& typed) {
        seen << typed;
        return typed == "WXYZ";
    };
    for (bool right : {true, false}) {
        ScopedScriptedDialogs shown;
        // Queued before ask() blocks, the step runs inside the prompt's event loop.
        QTimer::singleShot(0, [right] {
            // The test has no pointer to the prompt that ask() opens, so it is looked up among the
            // top-level windows.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* w = qobject_cast<has_og*>(top); w && w->isVisible()) {
                    QTest::keyClicks(field(*w), right ? QStringLiteral("wxyz")
                                                      : QStringLiteral("wxy"));
                    QTest::keyClick(field(*w), Qt::Key_Return);
                }
        });
        EXPECT_EQ(has_og::ask(verifier), right);
    }
    EXPECT_EQ(seen, QStringList({"WXYZ", "WXY"}));
}

// Without an identity (its window cancelled at the first start) no identifier could be right:
// the user is told what is missing and how to give it, and no prompt opens.
TEST_F(HasOg, WithoutAnIdentitySaysWhatIsMissing)
{
    pub().set("line_haslo", QString());
    ScopedScriptedDialogs port;
    // No step is queued here to answer a prompt; the call has to return by itself.
    EXPECT_FALSE(has_og::ask());
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_EQ(port.shown[0].title, QStringLiteral("Brak identyfikatora administratora"));
    EXPECT_TRUE(port.messages()[0].contains(QStringLiteral("Uruchom program ponownie")));
}
