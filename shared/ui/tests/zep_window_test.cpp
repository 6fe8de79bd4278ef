/*
 * Drives real ZepWindow objects through showing, key presses, timer signals and closing, then
 * looks at their visibility, geometry and entry in the global handle registry. Most tests show a
 * window first, because placement, the timer start and registration happen in its show event.
 * Timeouts are emitted by hand, so no test waits for seconds. The registry outlives each test, so
 * a window must leave it by closing or being destroyed.
 */
#include "shared/ui/zep_window.h"

#include "testsupport/qt_app.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zep {
namespace {

class ZepWindowTest : public ::testing::Test {
protected:
    void SetUp() override { zep::testing::testApp(); }
};

// A window with one text box, so that the focus can sit on a control or on the window.
std::unique_ptr<ZepWindow> windowWithField()
{
    auto w = std::make_unique<ZepWindow>();
    auto* field = new QLineEdit(w.get());
    field->setObjectName(QStringLiteral("pole"));
    return w;
}

// Each row gives a mode, where the focus sits and whether Esc must close the window. Only
// WindowFocused depends on the focus: Esc typed in the field leaves the window open, while Esc
// with no focused control closes it.
TEST_F(ZepWindowTest, EscClosesAsTheWindowAsks)
{
    struct Case {
        ZepWindow::EscClose mode;
        bool focusOnField;
        bool closes;
    } cases[] = {
        {ZepWindow::EscClose::Never, false, false},
        {ZepWindow::EscClose::Always, true, true},
        {ZepWindow::EscClose::Always, false, true},
        {ZepWindow::EscClose::WindowFocused, true, false},
        {ZepWindow::EscClose::WindowFocused, false, true},
    };
    for (const Case& c : cases) {
        auto w = windowWithField();
        w->setEscClose(c.mode);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        auto* field = w->findChild<QLineEdit*>(QStringLiteral("pole"));
        if (c.focusOnField) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            // A dialog may give its first control the focus when shown. Clearing it makes
            // focusWidget() null, which WindowFocused treats as focus on the window.
            field->clearFocus();
            QTest::keyClick(w.get(), Qt::Key_Escape);
        }
        EXPECT_EQ(!w->isVisible(), c.closes) << int(c.mode) << " field " << c.focusOnField;
    }
}

TEST_F(ZepWindowTest, ClosesItselfWhenItsTimerRunsOut)
{
    ZepWindow w;
    w.setAutoClose(7000);
    EXPECT_FALSE(w.autoCloseTimer()->isActive()); // counts from the showing
    w.show();
    ASSERT_TRUE(w.autoCloseTimer()->isActive());
    EXPECT_EQ(w.autoCloseTimer()->interval(), 7000);
    // Emits the signal directly, which runs closeNow() at once instead of after 7 seconds.
    QMetaObject::invokeMethod(w.autoCloseTimer(), "timeout");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ZepWindowTest, TimerClosesAWindowThatTheUserCannotClose)
{
    ZepWindow w;
    w.setUserClosable(false);
    w.setEscClose(ZepWindow::EscClose::Always);
    w.setAutoClose(5000);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // closeEvent() ignores the request, so close() returns false. The Esc below is refused
    // separately, in keyPressEvent(), even though the mode is Always.
    EXPECT_FALSE(w.close());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    QMetaObject::invokeMethod(w.autoCloseTimer(), "timeout");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ZepWindowTest, AlwaysOnTopAndCentred)
{
    ZepWindow w;
    w.setAlwaysOnTop(true);
    w.resize(200, 100);
    w.show();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // Integer halving shifts the centres slightly. On an 800 x 600 area starting at 0,0, a
    // borderless 200-wide window goes to x = 399 - 100 = 299; its own centre is then 398, one
    // pixel off.
    EXPECT_LE(std::abs(w.frameGeometry().center().x() - screenCentre.x()), 2);
    EXPECT_LE(std::abs(w.frameGeometry().center().y() - screenCentre.y()), 2);
}

// A window placed beside a button near the screen's edge comes back onto the screen whole.
TEST_F(ZepWindowTest, AWindowPlacedOffTheScreenOpensOnIt)
{
    ZepWindow w;
    w.setCentred(false);
    w.resize(300, 200);
    const QRect area = w.screen()->availableGeometry();
    // Leaves only 51 columns and 41 rows of the window inside the area.
    w.move(area.right() - 50, area.bottom() - 40);
    w.show();
    // Lets the zero-delay timer set in showEvent() run, which places the window a second time once
    // its frame is known.
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x" << w.frameGeometry().height() << " in " << area.width() << "x" << area.height();
}

TEST_F(ZepWindowTest, HandleHoldsTheWindowWhileItIsOpen)
{
    auto w = windowWithField();
    w->setHandle(QStringLiteral("list_obj"));
    w->show();
    // The handle was set in lower case; the lookup ignores case.
    EXPECT_TRUE(handles().isWindow(QStringLiteral("LIST_OBJ")));
    EXPECT_EQ(handles().window(QStringLiteral("list_obj")), w.get());
    EXPECT_FALSE(handles().isWindow(QStringLiteral("rejd_obj")));

    w->close();
    EXPECT_FALSE(handles().isWindow(QStringLiteral("list_obj")));

    // Opened again under the same handle, then destroyed without closing.
    w->show();
    // Closing emptied the registry entry but the window kept its handle name, so showing it
    // registers it again.
    EXPECT_TRUE(handles().isWindow(QStringLiteral("list_obj")));
    // done() does not run on this path; the destructor has to release the handle.
    w.reset();
    EXPECT_FALSE(handles().isWindow(QStringLiteral("list_obj")));
}

TEST_F(ZepWindowTest, ClosingAnOldInstanceLeavesTheNewOneInItsHandle)
{
    ZepWindow first;
    ZepWindow second;
    first.setHandle(QStringLiteral("umz_obj"));
    first.show();
    second.setHandle(QStringLiteral("umz_obj"));
    second.show();
    // `second` has already replaced `first` under the shared name, so this close must not erase
    // the entry.
    first.close();
    EXPECT_EQ(handles().window(QStringLiteral("umz_obj")), &second);
    second.close();
}

TEST_F(ZepWindowTest, FocusGivesTheFocusToTheNamedControl)
{
    auto w = windowWithField();
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), w.get());
    end->setObjectName(QStringLiteral("bt_end"));
    end->move(0, 40);
    w->setHandle(QStringLiteral("rejd_obj"));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->findChild<QLineEdit*>(QStringLiteral("pole"))->setFocus();

    EXPECT_TRUE(handles().focus(QStringLiteral("rejd_obj"), QStringLiteral("bt_end")));
    // focusWidget() is the window's own record of its focused child, so this holds even if the
    // desktop does not activate the window.
    EXPECT_EQ(w->focusWidget(), end);
    EXPECT_FALSE(handles().focus(QStringLiteral("skl_obj"), QStringLiteral("bt_end")));
    w->close();
}

} // namespace
} // namespace zep
