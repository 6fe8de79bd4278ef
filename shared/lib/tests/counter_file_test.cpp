/*
 * Checks that a counter kept in a .MEM file is read only when it is a whole number from 0 to the
 * field's limit, and that the next number stays within that limit. The fixture writes a memory
 * file into a temporary folder, and readCounter gets its path. A missing file or variable counts
 * as 0, while an unusable value gives nullopt and a refusal naming the file.
 */
#include "shared/lib/counter_file.h"

#include "shared/lib/memfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace zep;

namespace {

class CounterFile : public ::testing::Test {
protected:
    QString write(const PubValue& value)
    {
        return writeBytes(encodeMem({MemEntry{QStringLiteral("NUM_EWID"), value, 10, 0}}));
    }
    QString writeBytes(const QByteArray& bytes)
    {
        QFile f(path);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
    QTemporaryDir dir;
    // Built from `dir`, so it has to be declared after it: members are initialised in order of
    // declaration.
    QString path = dir.filePath(QStringLiteral("NUM_EWID.MEM"));
};

} // namespace

TEST_F(CounterFile, AWholeNumberWithinTheFieldIsTaken)
{
    EXPECT_EQ(readCounter(path, QStringLiteral("num_ewid"), 999999), 0); // no file yet
    for (double kept : {0.0, 41.0, 999999.0}) {
        write(kept);
        QString refusal;
        // The variable is stored as NUM_EWID and asked for in lower case, so the name is matched
        // without regard to case. 999999, the limit itself, is still accepted.
        EXPECT_EQ(readCounter(path, QStringLiteral("num_ewid"), 999999, &refusal), std::int64_t(kept)) << kept;
        EXPECT_TRUE(refusal.isEmpty());
    }
    // A file without the variable counts from 0.
    writeBytes(encodeMem({MemEntry{QStringLiteral("LPL_NUM"), 5.0, 10, 0}}));
    EXPECT_EQ(readCounter(path, QStringLiteral("NUM_EWID"), 999999), 0);
}

TEST_F(CounterFile, AValueOutOfTheFieldOrNotAWholeNumberIsRefusedNamingTheFile)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 1000000 is one above the limit, and the text "41" is refused for its type although it reads
    // as a number.
    const PubValue cases[] = {2147483647.0, 1000000.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                              1e300, -1.0, 12.5, QStringLiteral("41")};
    for (const PubValue& kept : cases) {
        write(kept);
        QString refusal;
        EXPECT_EQ(readCounter(path, QStringLiteral("NUM_EWID"), 999999, &refusal), std::nullopt);
        EXPECT_TRUE(refusal.contains(QStringLiteral("NUM_EWID.MEM"))) << refusal.toStdString();
    }
    // A damaged file is not taken for a missing one (that would count from 0 again).
    writeBytes(encodeMem({MemEntry{QStringLiteral("NUM_EWID"), 41.0, 10, 0}}).chopped(1));
    QString refusal;
    EXPECT_EQ(readCounter(path, QStringLiteral("NUM_EWID"), 999999, &refusal), std::nullopt);
    EXPECT_TRUE(refusal.contains(QStringLiteral("NUM_EWID.MEM")));
}

TEST(CounterNext, TheNextNumberMustFitTheField)
{
    EXPECT_EQ(nextCounter(0, 999999, QStringLiteral("/x/LPL.MEM")), 1);
    // 999998 + 1 just reaches the limit; from 999999 there is no next number, and the counter does
    // not start again.
    EXPECT_EQ(nextCounter(999998, 999999, QStringLiteral("/x/LPL.MEM")), 999999);
    QString refusal;
    EXPECT_EQ(nextCounter(999999, 999999, QStringLiteral("/x/LPL.MEM"), &refusal), std::nullopt);
    EXPECT_TRUE(refusal.contains(QStringLiteral("LPL.MEM")));
}
