/*
 * Pins down how the stop file STOP.ZEP is read, counted down and rewritten, and when it bars a
 * program start. The fixture keeps the file in a temporary folder and holds a clock, m_now, which
 * the counting tests hand to StopFileWatch through a lambda, so minutes pass by assignment. Those
 * tests put bytes in the file, set the clock, call tick(), then look at the returned Tick, the
 * deadline, the interval and the file. State lives in both the watch and the file, so the order of
 * writes and ticks matters.
 */
#include "shell/stop_sys.h"

#include "shared/lib/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep {
namespace {

// Gives "<missing>" when the file can't be opened, so that a missing file and an empty one compare
// differently.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Returns void because ASSERT_TRUE leaves its function with a plain return. A failed open
// therefore ends only this helper, and the calling test runs on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Characters after the second have no say: "123" gives 12, and " -1" is cut to " -", which is no
// number and so gives 0.
TEST(StopValue, FirstTwoCharactersAsANumber)
{
    struct Case {
        QByteArray text;
        int value;
    } cases[] = {
        {"20", 20}, {" 9", 9}, {"-1", -1}, {"5", 5}, {"5\r\n", 5}, {"123", 12},
        {"+7", 7}, {"ab", 0}, {"  ", 0}, {"-", 0}, {" -1", 0}, {"7x", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stopValueOf(c.text), c.value) << c.text.constData();
}

class StopFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_data = m_tmp.filePath(QStringLiteral("dane"));
        ASSERT_TRUE(QDir().mkpath(m_data));
        m_file = m_data + QStringLiteral("/STOP.ZEP");
    }

    // Read by the watches at the time of each call, since the lambdas capture `this` and not the
    // value.
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0));
    QTemporaryDir m_tmp;
    QString m_data;
    QString m_file;
};

TEST_F(StopFileTest, FileSizeDecidesWhetherItIsRead)
{
    writeFile(m_file, "");
    EXPECT_EQ(readStopValue(m_file), 0);
    // 2 + 124 = 126 bytes is the largest size still read. One byte more gives 0, the same answer
    // as an empty file, whatever the leading digits say.
    writeFile(m_file, "12" + QByteArray(124, 'x')); // 126 bytes
    EXPECT_EQ(readStopValue(m_file), 12);
    writeFile(m_file, "12" + QByteArray(125, 'x')); // 127 bytes
    EXPECT_EQ(readStopValue(m_file), 0);
}

// Zero has to be let through because it is also the value of an empty or overlong file; a missing
// file allows the start too. The values refused are 1 and the negative ones.
TEST_F(StopFileTest, StartIsRefusedBelowTwoExceptZero)
{
    struct Case {
        QByteArray text;
        bool allowed;
    } cases[] = {
        {"", true}, {"0", true}, {" 1", false}, {"1", false}, {"-1", false}, {"-5", false},
        {" 2", true}, {"20", true}, {"99", true}, {QByteArray(200, ' '), true},
    };
    for (const Case& c : cases) {
        writeFile(m_file, c.text);
        StopFileWatch w(QStringLiteral("ZEP"), m_data);
        EXPECT_EQ(w.startAllowed(), c.allowed) << c.text.constData();
    }
    QFile::remove(m_file);
    EXPECT_TRUE(StopFileWatch(QStringLiteral("ZEP"), m_data).startAllowed());
}

// An empty file takes two ticks to start a countdown: the first only writes "20", the second reads
// it back and sets the deadline. The interval drops from 30 to 5 seconds once a deadline exists.
TEST_F(StopFileTest, EmptyFileCountsTwentyMinutesThenSendsEveryoneOut)
{
    writeFile(m_file, "");
    StopFileWatch w(QStringLiteral("ZEP"), m_data, [this] { return m_now; });

    StopFileWatch::Tick t = w.tick();
    EXPECT_EQ(readAll(m_file), "20");
    EXPECT_FALSE(w.deadline());
    EXPECT_EQ(w.intervalMs(), 30000);
    EXPECT_EQ(t.end, StopFileWatch::Tick::End::None);

    m_now = m_now.addSecs(30);
    w.tick();
    ASSERT_TRUE(w.deadline());
    EXPECT_EQ(*w.deadline(), m_now.addSecs(20 * 60));
    EXPECT_EQ(w.intervalMs(), 5000);
    const QDateTime end = *w.deadline();

    // 20 * 60 - 5 = 1195 seconds are left, shown both as seconds and as 1195 / 60 = 19.9, rounded
    // to 20 minutes.
    m_now = m_now.addSecs(5);
    t = w.tick();
    ASSERT_TRUE(t.waitText);
    EXPECT_EQ(*t.waitText, QStringLiteral("Krótka przerwa techniczna, wyjdź z programu...  "
                                          "(pozostało minut: 20)       1195"));
    EXPECT_EQ(readAll(m_file), "20"); // the minutes left have not changed

    // 550 seconds are 9.17 minutes, rounded to 9. The leading blank keeps the number two
    // characters wide, so it covers both digits of the old "20".
    m_now = end.addSecs(-(9 * 60 + 10)); // 9 min 10 s left
    t = w.tick();
    EXPECT_EQ(readAll(m_file), " 9");
    EXPECT_EQ(t.end, StopFileWatch::Tick::End::None);

    // The end leaves "-1" behind, a value that refuses later starts.
    m_now = end;
    t = w.tick();
    EXPECT_EQ(t.end, StopFileWatch::Tick::End::Silently);
    EXPECT_EQ(readAll(m_file), "-1");
}

// The limit follows from rounding to the nearest minute: 90 s is 1.5 and gives " 2", still
// allowed, while 89 s is 1.48 and gives " 1", which startAllowed() refuses.
TEST_F(StopFileTest, FromNinetySecondsBeforeTheEndNewStartsAreKeptOut)
{
    // A number already in the file sets the deadline on the first tick, unlike an empty file.
    writeFile(m_file, "5");
    StopFileWatch w(QStringLiteral("ZEP"), m_data, [this] { return m_now; });
    w.tick();
    ASSERT_TRUE(w.deadline());
    const QDateTime end = *w.deadline();

    m_now = end.addSecs(-90);
    w.tick();
    EXPECT_EQ(readAll(m_file), " 2");
    EXPECT_TRUE(StopFileWatch(QStringLiteral("ZEP"), m_data).startAllowed());

    m_now = end.addSecs(-89);
    w.tick();
    EXPECT_EQ(readAll(m_file), " 1");
    EXPECT_FALSE(StopFileWatch(QStringLiteral("ZEP"), m_data).startAllowed());
}

// At 200 bytes the file reads as 0 on each tick, so "20" is put over its first two bytes again and
// is never read back as a start value.
TEST_F(StopFileTest, LongFileIsRewrittenWithTwentyAndNeverCounts)
{
    QByteArray bytes(200, 'z');
    bytes[0] = '3';
    bytes[1] = '0';
    writeFile(m_file, bytes);
    StopFileWatch w(QStringLiteral("ZEP"), m_data, [this] { return m_now; });
    for (int i = 0; i < 3; ++i) {
        w.tick();
        m_now = m_now.addSecs(30);
    }
    const QByteArray after = readAll(m_file);
    EXPECT_EQ(after.size(), 200);
    EXPECT_EQ(after.left(2), "20");
    EXPECT_EQ(after.mid(2), bytes.mid(2)); // the rest of the file stays
    EXPECT_FALSE(w.deadline());
    EXPECT_EQ(w.intervalMs(), 30000);
}

// 99 neither starts a countdown nor stops or moves one that is running.
TEST_F(StopFileTest, NinetyNineIsIgnoredButACountdownGoesOn)
{
    writeFile(m_file, "99");
    StopFileWatch idle(QStringLiteral("ZEP"), m_data, [this] { return m_now; });
    idle.tick();
    EXPECT_FALSE(idle.deadline());
    EXPECT_EQ(readAll(m_file), "99");

    writeFile(m_file, " 3");
    StopFileWatch counting(QStringLiteral("ZEP"), m_data, [this] { return m_now; });
    counting.tick();
    const auto end = counting.deadline();
    ASSERT_TRUE(end);
    writeFile(m_file, "99");
    m_now = m_now.addSecs(5);
    const StopFileWatch::Tick t = counting.tick();
    EXPECT_TRUE(t.waitText);
    EXPECT_EQ(counting.deadline(), end);
}

// Removing the file is the way to call a countdown off: the wait text is to be cleared and the
// slow interval returns.
TEST_F(StopFileTest, DeletedFileEndsTheCountdown)
{
    writeFile(m_file, "10");
    StopFileWatch w(QStringLiteral("ZEP"), m_data, [this] { return m_now; });
    w.tick();
    ASSERT_TRUE(w.deadline());
    QFile::remove(m_file);
    const StopFileWatch::Tick t = w.tick();
    EXPECT_TRUE(t.clearWait);
    EXPECT_FALSE(w.deadline());
    EXPECT_EQ(w.intervalMs(), 30000);
}

// A negative value written from outside ends with a message, whereas a deadline that runs out ends
// silently.
TEST_F(StopFileTest, NegativeValueWhileCountingEndsWithTheMessage)
{
    writeFile(m_file, "10");
    StopFileWatch w(QStringLiteral("ZEP"), m_data, [this] { return m_now; });
    w.tick();
    writeFile(m_file, "-1");
    EXPECT_EQ(w.tick().end, StopFileWatch::Tick::End::WithMessage);
}

// With the data in drives/c/zep/dane, the root searched is drives/c. Only the file found there is
// written; no second one appears in the data folder.
TEST_F(StopFileTest, FileInTheRootOfTheDrivesFolderIsFoundAndWritten)
{
    const QString drives = m_tmp.filePath(QStringLiteral("drives"));
    const QString data = drives + QStringLiteral("/c/zep/dane");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString previous = drivesRoot();
    setDrivesRoot(drives);
    const QString rootFile = drives + QStringLiteral("/c/STOP.ZEP");
    writeFile(rootFile, "");

    StopFileWatch w(QStringLiteral("ZEP"), data, [this] { return m_now; });
    w.tick();
    EXPECT_EQ(readAll(rootFile), "20");
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/STOP.ZEP")));

    // One in the data folder wins.
    writeFile(data + QStringLiteral("/stop.zep"), "-1");
    EXPECT_FALSE(w.startAllowed());
    // The drives root outlives the test, so it must be put back. The checks since it was set are
    // EXPECTs, which don't return early, so this line is reached even when one fails.
    setDrivesRoot(previous);
}

// Writing needs an existing file; otherwise a late tick could bring back a stop file that someone
// has just deleted.
TEST_F(StopFileTest, WriteNeverCreatesTheFile)
{
    EXPECT_FALSE(writeStopMinutes(m_file, 20));
    EXPECT_FALSE(QFile::exists(m_file));
}

} // namespace
} // namespace zep
