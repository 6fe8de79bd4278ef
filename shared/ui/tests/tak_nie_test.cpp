/*
 * Checks the pass-phrase dialog by typing and clicking in its real widgets, found by their object
 * names, and then checks the route through the launcher's hook. The first test shows the dialog
 * without blocking; the second goes through the modal call, so its input is queued beforehand.
 */
#include "shared/ui/tak_nie.h"

#include "shared/lib/suite_launchers.h"
#include "testsupport/qt_app.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zep {
namespace {

TEST(TakNie, ThePhraseOpensTheWayAnythingElseKeepsTheDialogOpen)
{
    zep::testing::testApp();
    const QString stored = hashPassPhrase(QStringLiteral("Klucz"));
    struct Case {
        const char* typed;
        // The phrase is "Klucz": case does not matter and text after it is allowed, so "klucz 2"
        // passes. "klu" is too short, and "xklucz" has the phrase, but not at its start.
        bool accepted;
    } cases[] = {{"klucz", true}, {"KLUCZ", true}, {"kluczx", true}, {"klucz 2", true},
                 {"klu", false},  {"klucx", false}, {"xklucz", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        comm_lib::tak_nie dialog(QStringLiteral("Obsługa wiersza polecenia"), stored);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Obsługa wiersza polecenia"));
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("pole_haslo"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("bt_ok")), Qt::LeftButton);
        EXPECT_EQ(dialog.accepted(), c.accepted);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        // Refused: the typed text stays and the dialog says the phrase is wrong.
        auto* wrong = dialog.findChild<QLabel*>(QStringLiteral("lab_blad"));
        ASSERT_NE(wrong, nullptr);
        // Once the dialog has closed, the label counts as hidden too, so one comparison covers
        // both outcomes.
        EXPECT_EQ(wrong->isVisible(), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
        }
    }
    // Cancelling closes the dialog as well, but must leave it not accepted.
    comm_lib::tak_nie dialog(QStringLiteral("x"), stored);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("bt_end")), Qt::LeftButton);
    EXPECT_FALSE(dialog.accepted());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TakNie, TheLauncherShowsTheDialogThroughItsHook)
{
    zep::testing::testApp();
    installSharedUiHooks();
    const QString stored = hashPassPhrase(QStringLiteral("Klucz"));
    // Queued before the launcher is called, because that call returns only after the dialog has
    // closed.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<comm_lib::tak_nie*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>(QStringLiteral("pole_haslo"))->setText(QStringLiteral("klucz"));
        d->findChild<QPushButton*>(QStringLiteral("bt_ok"))->click();
    });
    EXPECT_TRUE(tak_nie(QStringLiteral("Obsługa wiersza polecenia"), stored));
    // Puts the suite hooks back to their empty state, so that later tests do not open this dialog.
    suiteHooks() = SuiteHooks();
}

} // namespace
} // namespace zep
