/*
 * Tests how a payroll list becomes ledger postings and how these are written to a dBase file. The
 * fixture sets up a department, three employees, three components and the rows of one list.
 * detailedPostings turns the rows into pairs of postings, aggregatedPostings joins those with the
 * same account and side, and writePostingFile stores the result, either anew or added to an
 * existing file. A Python script reads the file back, so the format is checked by a reader that
 * shares no code with the writer.
 */
#include "payroll/list_posting.h"
#include "payroll/tests/payroll_fixture.h"

#include <QFile>
#include <QProcess>

#include <map>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

// The name holds the year, month and last day in two digits each, so February of the leap year
// 2016 ends in 29. An account whose second part is zeros takes the employee's number there,
// 230-0012-000000. If that part is a word, the number goes into a third part instead,
// 230-PRAC-000012.
TEST(PostingFile, NamedByTheLastDayOfTheMonthWithTheSettlementAccounts)
{
    EXPECT_EQ(postingFileName(2017, 3), "LP170331.LUN");
    EXPECT_EQ(postingFileName(2016, 2), "LP160229.LUN");
    EXPECT_EQ(postingFileName(2016, 12), "LP161231.LUN");
    EXPECT_EQ(settlementAccount(QStringLiteral("230-0000"), 12), "230-0012-000000");
    EXPECT_EQ(settlementAccount(QStringLiteral("230-PRAC"), 12), "230-PRAC-000012");
}

// A closed list of March 2017: employees 1 and 2 of department ADM (account 501-0000-000123),
// 3 of none; 2 has a ledger account of its own. Component 1 posts on 402-0001-?????? (the
// department completes it), 2 on 231-0000-000001 from the side "MA" with the sign "-" and a
// counter account, 3 has no account.
class Postings : public testing::PayrollFolder {
protected:
    void SetUp() override
    {
        // The base class has to prepare the payroll folder first, because the records below go
        // into its tables.
        PayrollFolder::SetUp();
        folder.add("DZIALY");
        addRecord(cursor("DZ"), {{"KOD", text("ADM")}, {"KONTO", text("501-0000-000123")}});
        addRecord(cursor("PRAC"), {{"KOD", 1}, {"NAZWISKO", text("Żak")}, {"IMIE", text("Jan")}, {"DZIAL", text("ADM")}});
        addRecord(cursor("PRAC"), {{"KOD", 2}, {"NAZWISKO", text("Nowak")}, {"IMIE", text("Ewa")},
                                   {"DZIAL", text("ADM")}, {"KONTO_LUN", text("234-0000-000777")}});
        addRecord(cursor("PRAC"), {{"KOD", 3}, {"NAZWISKO", text("Bąk")}, {"IMIE", text("Ola")}});
        addRecord(cursor("SKL"), {{"POZYCJA", 1}, {"NAZWA", text("Brutto")}, {"KONTO", text("402-0001-??????")},
                                  {"STRONA", text("WN")}, {"ZNAK", text("+")}});
        addRecord(cursor("SKL"), {{"POZYCJA", 2}, {"NAZWA", text("Potracenie")}, {"KONTO", text("231-0000-000001")},
                                  {"KONTO_2", text("240-0000-000002")}, {"STRONA", text("MA")}, {"ZNAK", text("-")}});
        addRecord(cursor("SKL"), {{"POZYCJA", 3}, {"NAZWA", text("Info")}});
        // Two rows must leave no posting: the 50.00 of component 3, which has no account, and the
        // zero of component 2 for employee 2. The other four give two postings each, eight
        // together.
        for (auto [kod, component, value] : {std::tuple{1, 1, 1000.0}, {1, 2, 100.0}, {1, 3, 50.0}, {2, 1, 2000.0},
                                             {2, 2, 0.0}, {3, 1, 500.0}})
            addRecord(cursor("A_SKL"), {{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", text("LP03")}, {"KOD_P", kod},
                                        {"KOD_S", component}, {"WARTOSC", value}, {"DATA", store::Date{2017, 3, 31}},
                                        {"GODZ", text("12:00:00")}, {"NUM_EWID", 1}});
    }
    // The date, hour and number repeat those of the rows added in SetUp, so the list and its rows
    // carry the same stamp.
    const ShownList list{true, {2017, 3, QStringLiteral("LP03")}, {QDate(2017, 3, 31), QStringLiteral("12:00:00"), 1}, {}};
};

TEST_F(Postings, AccountsSidesAndSignsAsTheComponentsAndEmployeesGiveThem)
{
    const std::vector<Posting> detailed = detailedPostings(session(), list, QStringLiteral("230-0000"));
    std::vector<std::tuple<QString, QString, double>> got;
    for (const Posting& p : detailed)
        got.emplace_back(p.konto, p.strona, p.kwota);
    // The postings come in order of account. Component 1 posts against the employee's settlement
    // account, or for employee 2 against the ledger account 234-0000-000777. Component 2 posts
    // against its own counter account, and its sign makes both amounts -100. Employee 3 has no
    // department, so the question marks turn into blanks.
    const std::vector<std::tuple<QString, QString, double>> expected = {
        {"230-0001-000000", "MA", 1000}, {"230-0003-000000", "MA", 500},   {"231-0000-000001", "MA", -100},
        {"234-0000-000777", "MA", 2000}, {"240-0000-000002", "WN", -100},  {"402-0001-      ", "WN", 500},
        {"402-0001-000123", "WN", 1000}, {"402-0001-000123", "WN", 2000}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(detailed.front().dokument, "03_0001/LP03");
    // The component's name is padded to ten characters before the employee's name.
    EXPECT_EQ(detailed.front().opis, "Brutto    Żak Jan");
    EXPECT_EQ(detailed.front().opis2, "Lista plac za: 03-2017");
    EXPECT_EQ(detailed.front().zDnia, QDate(2017, 3, 31));

    const std::vector<Posting> total = aggregatedPostings(detailed, list);
    // Of the eight postings just two share both account and side: 1000 and 2000 on 402-0001-000123
    // become 3000, which leaves seven. The joined posting no longer names an employee, neither in
    // the document nor in the description.
    ASSERT_EQ(total.size(), 7u);
    EXPECT_EQ(total.back().konto, "402-0001-000123");
    EXPECT_DOUBLE_EQ(total.back().kwota, 3000);
    EXPECT_EQ(total.back().dokument, "03_LP03");
    EXPECT_EQ(total.back().opis, "Lista plac za: 03-2017");
    EXPECT_EQ(total.back().opis2, "");
}

TEST_F(Postings, TheFileIsADBaseThreeTableThatAnotherProgramReads)
{
    const QString path = folder.path() + QStringLiteral("/") + postingFileName(2017, 3);
    const std::vector<Posting> total = aggregatedPostings(detailedPostings(session(), list, "230-0000"), list);
    ASSERT_TRUE(writePostingFile(path, total, false));
    ASSERT_TRUE(writePostingFile(path, total, true)); // a second list of the month is added
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 0x03 is the first byte of a dBase III table without a memo file.
    EXPECT_EQ(file.read(1).at(0), 0x03);
    file.close();

    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QProcess p;
    // The path is passed as an argument and not pasted into the script, so it needs no quoting.
    // The encoding is given explicitly for the Polish letters.
    p.start(python, {"-c",
                     "import dbfread,sys\n"
                     "t=dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
                     "print(','.join(t.field_names))\n"
                     "for r in t: print(r['DOKUMENT'], r['Z_DNIA'], r['KWOTA'], r['STRONA'], r['KONTO'], sep='|')\n",
                     path});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Without the dbfread module the script ends before it prints anything; the test is then
    // skipped, with the error output as the reason.
    if (out.isEmpty())
        GTEST_SKIP() << "python3-dbfread missing: " << p.readAllStandardError().toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // One line with the field names and seven records from each of the two writes.
    ASSERT_EQ(lines.size(), 1 + 14);
    EXPECT_EQ(lines[0], "SYMBOL,DOKUMENT,Z_DNIA,OPIS,OPIS_2,SYMBOL_K,DOKUMENT_K,Z_DNIA_K,KWOTA,STRONA,KONTO");
    EXPECT_EQ(lines[7], "03_LP03|2017-03-31|3000.0|WN|402-0001-000123");
    // The last record of the second write equals the last of the first, so adding neither changed
    // nor displaced the earlier records.
    EXPECT_EQ(lines[14], lines[7]);

    // With false the fourteen records give way to seven, which shows that the file was replaced
    // and not extended.
    ASSERT_TRUE(writePostingFile(path, total, false)); // replaced when asked to
    p.start(python, {"-c", "import dbfread,sys\nprint(len(dbfread.DBF(sys.argv[1]).records))", path});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "7");
}

} // namespace
} // namespace zep::payroll
