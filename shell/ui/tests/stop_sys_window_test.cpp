/*
 * Checks the watcher that polls STOP.ZEP and, depending on its content, refuses the start, counts
 * down or quits. The tests write the file, call tick() in place of the timer and push m_now
 * forward, so a countdown of 20 minutes takes no time. What happened is read from the file, the
 * recorded dialogs, the timer and the exit code caught in m_quit.
 */
#include "shell/ui/stop_sys_window.h"

#include "shared/lib/dialog_port.h"
#include "testsupport/qt_app.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace zep {
namespace {

const QString kRefusal = QStringLiteral("Przepraszam ale spróbuj ponownie za kilka minut...");

class StopSysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        ASSERT_TRUE(m_tmp.isValid());
        m_file = m_tmp.filePath(QStringLiteral("STOP.ZEP"));
    }

    // Replaces the whole content. The file is closed when `f` goes out of scope, so the bytes are
    // there for the next tick().
    void put(const QByteArray& bytes)
    {
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QByteArray content() const
    {
        QFile f(m_file);
        // The marker keeps a missing file apart from an empty one, which has a meaning of its own
        // here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // The two callbacks take the place of the program's exit and of the clock. They hold `this`,
    // so a watcher must not outlive the fixture; each test keeps its own in a local variable.
    std::unique_ptr<stop_sys> watcher()
    {
        return std::make_unique<stop_sys>(
            QStringLiteral("ZEP"), m_tmp.path(), [this](int code) { m_quit = code; },
            [this] { return m_now; });
    }

    ScopedScriptedDialogs m_dialogs;
    QTemporaryDir m_tmp;
    QString m_file;
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0));
    // Empty until the watcher asks to quit. The exit code is 0, so a plain int could not tell "not
    // asked" from "asked with 0".
    std::optional<int> m_quit;
};

TEST_F(StopSysTest, StartRefusedWhileTheFileSaysTheStopIsOn)
{
    for (const QByteArray& value : {QByteArray("-1"), QByteArray("1"), QByteArray(" 1")}) {
        put(value);
        m_dialogs.shown.clear();
        m_quit.reset();
        auto w = watcher();
        EXPECT_FALSE(w->open()) << value.constData();
        ASSERT_EQ(m_dialogs.shown.size(), 1u);
        EXPECT_EQ(m_dialogs.shown[0].text, kRefusal);
        EXPECT_EQ(m_dialogs.shown[0].title, QStringLiteral("TRWA KRÓTKA PRZERWA TECHNICZNA (kod.1)"));
        EXPECT_EQ(m_dialogs.shown[0].timeoutMs, 5000);
        EXPECT_EQ(m_quit, 0);
        EXPECT_FALSE(w->timer()->isActive());
    }
}

TEST_F(StopSysTest, EmptyFileRunsTheWholeCountdownAndQuits)
{
    // The steps run at 9:00:00, 9:00:30, 9:00:35 and 9:20:35. The first writes "20", the second
    // starts the countdown and shortens the interval, the third still shows 20 minutes, and the
    // last comes 1205 seconds after the start, past the 1200 allowed.
    put("");
    auto w = watcher();
    ASSERT_TRUE(w->open());
    EXPECT_TRUE(w->timer()->isActive());
    EXPECT_EQ(w->timer()->interval(), 30000);

    w->tick();
    EXPECT_EQ(content(), "20");
    EXPECT_EQ(w->timer()->interval(), 30000);

    m_now = m_now.addSecs(30);
    w->tick(); // the 20 minutes begin
    EXPECT_EQ(w->timer()->interval(), 5000);

    m_now = m_now.addSecs(5);
    w->tick();
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().kind, Shown::Kind::Wait);
    EXPECT_TRUE(m_dialogs.shown.back().text.contains(QStringLiteral("(pozostało minut: 20)")));
    EXPECT_FALSE(m_quit);

    m_now = m_now.addSecs(20 * 60);
    w->tick();
    // This value makes the next open() refuse to start.
    EXPECT_EQ(content(), "-1");
    EXPECT_EQ(m_quit, 0);
    EXPECT_TRUE(m_dialogs.messages().isEmpty()); // the end comes without a message
    EXPECT_EQ(m_dialogs.shown.back().kind, Shown::Kind::WaitClear);
    EXPECT_FALSE(w->timer()->isActive());
}

TEST_F(StopSysTest, MinusOneDuringTheRunQuitsWithTheMessage)
{
    put("99");
    auto w = watcher();
    ASSERT_TRUE(w->open());
    w->tick();
    EXPECT_EQ(content(), "99"); // ignored
    EXPECT_FALSE(m_quit);

    put("-1");
    w->tick();
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages()[0], kRefusal);
    EXPECT_EQ(m_dialogs.shown.back().title, QStringLiteral("TRWA KRÓTKA PRZERWA TECHNICZNA (kod.3)"));
    EXPECT_EQ(m_dialogs.shown.back().timeoutMs, 5000);
    EXPECT_EQ(m_quit, 0);
}

TEST_F(StopSysTest, LongFileNeverStartsACountdown)
{
    // Only the first two characters are replaced, leaving "20" and 198 sevens. After four ticks
    // the interval is still 30000, where the empty file reached 5000 on the second.
    put(QByteArray(200, '7'));
    auto w = watcher();
    ASSERT_TRUE(w->open());
    for (int i = 0; i < 4; ++i) {
        w->tick();
        m_now = m_now.addSecs(30);
    }
    EXPECT_EQ(content().left(2), "20");
    EXPECT_EQ(content().size(), 200);
    EXPECT_EQ(w->timer()->interval(), 30000);
    EXPECT_FALSE(m_quit);
}

TEST_F(StopSysTest, DeletedFileTakesTheWaitWindowAway)
{
    put("10");
    auto w = watcher();
    ASSERT_TRUE(w->open());
    w->tick();
    m_now = m_now.addSecs(5);
    w->tick();
    ASSERT_EQ(m_dialogs.shown.back().kind, Shown::Kind::Wait);
    QFile::remove(m_file);
    w->tick();
    EXPECT_EQ(m_dialogs.shown.back().kind, Shown::Kind::WaitClear);
    EXPECT_EQ(w->timer()->interval(), 30000);
    EXPECT_FALSE(m_quit);
}

TEST_F(StopSysTest, TimerRunsThePoll)
{
    put("");
    auto w = watcher();
    ASSERT_TRUE(w->open());
    // The other tests call tick() directly; this one proves that the timer is connected to it.
    QMetaObject::invokeMethod(w->timer(), "timeout");
    EXPECT_EQ(content(), "20");
}

} // namespace
} // namespace zep
