/*
 * Checks which contract and medical-examination deadlines become reminder lines, and how those
 * lines look on disk. Employees are added to a PRAC table, reminderLines runs for a fixed day, and
 * its list goes on to writeReminderFile, whose output is read back as raw bytes. The state in
 * which the call leaves the cursor is checked as well.
 */
#include "personnel/fields.h"
#include "personnel/register.h"
#include "personnel/reminders.h"
#include "personnel/tests/fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

store::Value day(int y, int m, int d) { return toStoreDate(QDate(y, m, d)); }

TEST(Reminders, DeadlinesWithinTheHorizonInSortNameOrder)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    addRecord(prac, {{"KOD", 1}, {"NAZWA", "NOWAK"}, {"NAZWISKO", "Nowak"}, {"IMIE", "Jan"},
                     {"TERMIN_ZAT", day(2017, 3, 23)}, {"NEXT_BAD", day(2017, 3, 11)}});
    // 10 March plus 14 days is 24 March. This date gets no line while Nowak's 23 March does, so
    // the horizon's end day is excluded.
    addRecord(prac, {{"KOD", 2}, {"NAZWA", "ADAMSKA"}, {"NAZWISKO", "Adamska"}, {"IMIE", "Ewa"},
                     {"TERMIN_ZAT", day(2017, 3, 24)}});
    addRecord(prac, {{"KOD", 3}, {"NAZWA", "ZIELIŃSKI"}, {"NAZWISKO", "Zieliński"}, {"IMIE", "Łukasz"},
                     {"TERMIN_ZAT", day(2017, 3, 10)}, {"STATUS", "OLD"}, {"NEXT_BAD", day(2017, 3, 20)}});
    addRecord(prac, {{"KOD", 4}, {"NAZWA", "BIAŁY"}, {"NAZWISKO", "Biały"}, {"IMIE", "Piotr"}});

    (void)prac.setOrder(orderKod());
    // The cursor starts on employee 2 under another order, so the checks after the call can tell
    // what is put back.
    ASSERT_TRUE(*prac.seek("     2"));
    const QStringList lines = reminderLines(prac, 14, QDate(2017, 3, 10));
    EXPECT_EQ(lines, QStringList({
                         QStringLiteral("Terminy przypadające w ciągu najbliższych: 14 dni"),
                         QString(),
                         QStringLiteral("Nowak Jan - termin zakończenia umowy: 2017.03.23"),
                         QStringLiteral("Nowak Jan - badania lekarskie: 2017.03.11"),
                         QStringLiteral("Zieliński Łukasz - badania lekarskie: 2017.03.20"),
                     }));
    // The record is restored but the order is not: callers find PRAC in the short-name order
    // afterwards.
    EXPECT_EQ(prac.order(), orderNazwa());
    EXPECT_EQ(numberOf(prac, "KOD"), 2);

    const QString path = data.path() + QStringLiteral("/pr_info.txt");
    ASSERT_TRUE(writeReminderFile(path, lines));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The bytes are Windows-1250. The literal is split after \xb9 because the letters "ce" would
    // otherwise be read as further hex digits.
    EXPECT_TRUE(bytes.startsWith("Terminy przypadaj\xb9" "ce w ci\xb9gu najbli\xbfszych: 14 dni\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("Zieli\xf1ski \xa3ukasz - badania lekarskie: 2017.03.20\r\n"));
    EXPECT_TRUE(bytes.endsWith("2017.03.20\r\n"));
    // Heading, blank line and three reminders: the last line is terminated too.
    EXPECT_EQ(bytes.count('\n'), 5);
}

TEST(Reminders, NothingDueGivesTheHeadingOnly)
{
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    (void)prac.goTop();
    // The heading and the blank line under it.
    EXPECT_EQ(reminderLines(prac, 14, QDate(2017, 3, 10)).size(), 2);
}

} // namespace
