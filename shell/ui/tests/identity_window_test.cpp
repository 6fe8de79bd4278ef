/*
 * Checks that a refused identity is asked for again without losing what was typed. loadIdentity()
 * blocks while its window is open, so the test queues each step beforehand and the window's own
 * event loop runs it. The first step submits a short identifier and queues the second, which
 * corrects it in the reopened window. The refusal message and the returned identity are checked
 * after the call.
 */
#include "shell/ui/identity_window.h"

#include "shared/lib/dialog_port.h"
#include "testsupport/qt_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zep {
namespace {

// Runs `step` on the identity window once it is open.
void whenOpen(std::function<void(QDialog&)> step)
{
    // The zero timer fires once an event loop runs, which is after this function has returned, so
    // the step is captured by copy.
    QTimer::singleShot(0, [step] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w);
                d && d->isVisible() && d->objectName() == QLatin1String("identity_window")) {
                step(*d);
                return;
            }
    });
}

QLineEdit* box(QDialog& d, const char* name)
{
    return d.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// A refused identity (an identifier of 3 characters) opens the window again with everything
// that was typed, so only the identifier needs correcting.
TEST(IdentityWindow, ARefusedAnswerComesBackAsTyped)
{
    zep::testing::testApp();
    ScopedScriptedDialogs port;
    QTemporaryDir folder;
    QtIdentityPrompt prompt;
    whenOpen([](QDialog& d) {
        box(d, "pole_adr1")->setText(QStringLiteral("Firma Łąka"));
        box(d, "pole_adr3")->setText(QStringLiteral("Kraków"));
        QTest::keyClicks(box(d, "pole_haslo"), QStringLiteral("abc"));
        QTest::keyClicks(box(d, "pole_haslo2"), QStringLiteral("abc"));
        // The click returns before the window is opened again, which leaves time to queue the step
        // for the second round.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("bt_ok")), Qt::LeftButton);
        // Refused: asked again, with the firm's lines still there.
        whenOpen([](QDialog& again) {
            EXPECT_EQ(box(again, "pole_adr1")->text(), QStringLiteral("Firma Łąka"));
            EXPECT_EQ(box(again, "pole_adr3")->text(), QStringLiteral("Kraków"));
            for (const char* id : {"pole_haslo", "pole_haslo2"}) {
                // Selected text is replaced by the first key, so the result is "abcd" whatever the
                // field held.
                box(again, id)->selectAll();
                QTest::keyClicks(box(again, id), QStringLiteral("abcd"));
            }
            QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("bt_ok")),
                              Qt::LeftButton);
        });
    });
    const InstallationIdentity identity = loadIdentity(folder.path(), &prompt, port);
    // One message means that the second answer was accepted without complaint.
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_TRUE(port.messages()[0].contains(QStringLiteral("4 znaki")));
    // "abcd" was typed, but "ABCD" matches: the identifier counts in capitals.
    EXPECT_TRUE(checkAdminId(QStringLiteral("ABCD"), identity.line_haslo));
}

} // namespace
} // namespace zep
