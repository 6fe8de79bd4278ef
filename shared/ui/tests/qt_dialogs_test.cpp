/*
 * Runs the real Qt dialogs and checks their look, their answers and what happens to keys after a
 * time-out. A message blocks in its own event loop, so whenBoxShown has to queue its check before
 * message is called; the check then inspects the open box and clicks a button, which lets message
 * return. The wait window does not block and is inspected directly.
 */
#include "shared/ui/qt_dialogs.h"

#include "testsupport/qt_app.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zep;

namespace {

// Runs `inspect` on the message box once it is up (the box's own loop delivers the timer).
void whenBoxShown(std::function<void(QMessageBox&)> inspect)
{
    // A zero timer fires only once an event loop runs, here that of the box. The callbacks may
    // capture the test's locals by reference, since message returns after they have run.
    QTimer::singleShot(0, [inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        inspect(*box);
    });
}

} // namespace

TEST(QtDialogs, TimedMessageClosesItself)
{
    zep::testing::testApp();
    QtDialogs d;
    EXPECT_EQ(d.message("Operacja zakończona, uruchom program ponownie...", "", 0, 50),
              Answer::TimedOut);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Waits out the time in which keys are dropped, so that it does not reach into the next test.
    QTest::qWait(QtDialogs::kKeysAfterTimeoutMs + 100); // keys reach the windows again
}

// The key pressed to close a box that has just closed itself does not press the focused
// button of the window below; a moment later keys work again.
TEST(QtDialogs, KeyAfterATimedMessageDoesNotReachTheWindowBelow)
{
    zep::testing::testApp();
    QWidget below;
    auto* save = new QPushButton(QStringLiteral("Zapisz"), &below);
    int pressed = 0;
    QObject::connect(save, &QPushButton::clicked, [&pressed] { ++pressed; });
    below.show();
    save->setFocus();
    QtDialogs d;
    // The box closes after 30 ms, and the key that follows falls well within the 800 ms in which
    // keys are dropped.
    EXPECT_EQ(d.message("Zapisano", "", 0, 30), Answer::TimedOut);
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_EQ(pressed, 0);
    QTest::qWait(QtDialogs::kKeysAfterTimeoutMs + 200);
    // The same key on the same button now counts, which shows that the earlier one was held back
    // by the dialogs and not lost for want of focus.
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
}

TEST(QtDialogs, ButtonsIconAndDefaultOfTheTypeNumber)
{
    zep::testing::testApp();
    using B = QMessageBox;
    // The type number is a sum of button set (0 to 5), icon (16, 32, 48 or 64) and default button
    // (256 for the second, 512 for the third). So 2 + 16 + 512 means Abort, Retry and Ignore with
    // the critical icon and Ignore as default; without the last part the first button is the
    // default.
    const struct {
        int type;
        QList<B::StandardButton> buttons;
        B::Icon icon;
        B::StandardButton byDefault;
        Answer answer; // pressing the default button
    } cases[] = {
        {0, {B::Ok}, B::NoIcon, B::Ok, Answer::Ok},
        {1 + 64, {B::Ok, B::Cancel}, B::Information, B::Ok, Answer::Ok},
        {2 + 16 + 512, {B::Abort, B::Retry, B::Ignore}, B::Critical, B::Ignore, Answer::Ignore},
        {3 + 32 + 256, {B::Yes, B::No, B::Cancel}, B::Question, B::No, Answer::No},
        {4 + 48, {B::Yes, B::No}, B::Warning, B::Yes, Answer::Yes},
        {4 + 256, {B::Yes, B::No}, B::NoIcon, B::No, Answer::No},
        {5 + 256, {B::Retry, B::Cancel}, B::NoIcon, B::Cancel, Answer::Cancel},
    };
    QtDialogs d;
    for (const auto& c : cases) {
        whenBoxShown([&](QMessageBox& box) {
            QList<B::StandardButton> got;
            for (QAbstractButton* b : box.buttons())
                got << box.standardButton(b);
            // The box lists its buttons in the order of the platform's layout, so both lists are
            // sorted and only the set is compared.
            std::sort(got.begin(), got.end());
            QList<B::StandardButton> want = c.buttons;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << c.type;
            EXPECT_EQ(box.icon(), c.icon) << c.type;
            EXPECT_EQ(box.windowTitle(), "Tytuł") << c.type;
            EXPECT_EQ(box.text(), "wiersz 1\nwiersz 2") << c.type;
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.standardButton(box.defaultButton()), c.byDefault) << c.type;
            box.defaultButton()->click();
        });
        // The carriage return in the text has to arrive in the box as a line feed, as checked
        // above.
        EXPECT_EQ(d.message("wiersz 1\rwiersz 2", "Tytuł", c.type, 0), c.answer) << c.type;
    }
}

TEST(QtDialogs, BoxWithoutTitleShowsTheDefaultOne)
{
    zep::testing::testApp();
    QtDialogs d;
    QString title;
    whenBoxShown([&](QMessageBox& box) {
        title = box.windowTitle();
        box.defaultButton()->click();
    });
    // A time-out of 0 sets no limit, so the box stays until the queued check clicks it.
    EXPECT_EQ(d.message("x", "", 0, 0), Answer::Ok);
    EXPECT_EQ(title, QtDialogs::defaultTitle());
}

TEST(QtDialogs, WaitWindowStaysUntilCleared)
{
    zep::testing::testApp();
    QtDialogs d;
    EXPECT_EQ(d.waitWindow(), nullptr);
    d.wait("C Z E K A J . . . trwa synchronizacja danych");
    auto* w = qobject_cast<QLabel*>(d.waitWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text(), "C Z E K A J . . . trwa synchronizacja danych");
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    d.wait("Nie mogę otworzyć tabeli: []");
    // A second call changes the text of the window already shown instead of opening another one.
    EXPECT_EQ(d.waitWindow(), w);
    EXPECT_EQ(w->text(), "Nie mogę otworzyć tabeli: []");
    d.waitClear();
    EXPECT_EQ(d.waitWindow(), nullptr);
}
