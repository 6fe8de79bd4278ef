/*
 * Checks how a closed payroll list is turned into accounting entries and how these reach a dBase
 * file on disk. The fixture puts one closed list for March 2017 into a test data folder. Tests add
 * components and employee values to it, then ask for the detailed rows, for the aggregated rows
 * summed from them, or for the whole export with its dialogs. Component and value records are tied
 * by the component number, and value records repeat the list's key. Written files are read back
 * with the program's own reader or with Python's dbfread, which knows nothing of the writer.
 */
#include "payroll/posting.h"

#include "payroll/dbase3_file.h"
#include "payroll/tests/declaration_fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::day;
using testing::addRecord;

// The rows of a dBase table as python3-dbfread reads them, one line per row, "|" between fields.
QString readByDbfread(const QString& path)
{
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QProcess p;
    p.start(python, {"-c",
                     "import dbfread,sys\n"
                     "t=dbfread.DBF(sys.argv[1],encoding='cp1250')\n"
                     "print(hex(t.header.dbversion), ','.join(f.name+':'+f.type+str(f.length) for f in t.fields))\n"
                     "for r in t: print('|'.join(str(v) for v in r.values()))\n",
                     path});
    // On a timeout of 20 seconds or a non-zero exit the reader's error text comes back in place of
    // the rows, so the caller's comparison fails and shows the cause.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("<no reader: ") + QString::fromUtf8(p.readAllStandardError()) + ">";
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PostingTest : public ::testing::Test {
protected:
    PostingTest()
    {
        folder.add("DZIALY");
        folder.person(12, "Kowalska", "Żaneta");
        // Employee 12 gets a department whose account ends in 000123, while employee 7 stays
        // without one, so both ways of filling an account can be tested.
        folder.personField(12, "DZIAL", "PRD-001");
        folder.person(7, "Nowak", "Jan");
        addRecord(*folder.session().cursor("DZ"), {{"KOD", "PRD-001"}, {"KONTO", "501-0000-000123"}});
        store::Cursor& alst = *folder.session().cursor("A_LST");
        addRecord(alst, {{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", "LP"}, {"DATA", day(2017, 4, 2)},
                         {"GODZ", "10:00:00"}, {"NUM_EWID", 5}});
        list = closedListOf(alst);
        // The symbol keeps the blanks of its four-character field, and they return in document
        // numbers such as "03_0012/LP  ". A gtest ASSERT cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_EQ(list.symbol, "LP  ");
        EXPECT_EQ(list.data, QDate(2017, 4, 2));
    }
    // pozycja is the number that value() later takes as its component. With konto2 left empty, the
    // second side has to come from the employee's own account or from std_prac.
    void component(int pozycja, const char* nazwa, const char* konto, const char* strona, const char* znak,
                   const char* konto2 = "")
    {
        addRecord(*folder.session().cursor("SKL"), {{"POZYCJA", pozycja}, {"NAZWA", nazwa}, {"KONTO", konto},
                                                     {"STRONA", strona}, {"ZNAK", znak}, {"KONTO_2", konto2}});
    }
    void value(int kod, int component, double v)
    {
        // The first six fields repeat the A_LST record from the constructor. Change the list there
        // and these must follow, or the values no longer carry its key.
        addRecord(*folder.session().cursor("A_SKL"), {{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", "LP"},
                                                       {"DATA", day(2017, 4, 2)}, {"GODZ", "10:00:00"},
                                                       {"NUM_EWID", 5}, {"KOD_P", kod}, {"KOD_S", component},
                                                       {"WARTOSC", v}});
    }
    std::vector<Posting> detailed(const QString& stdPrac = "230-0000")
    {
        return detailedPostings(folder.session(), list, stdPrac);
    }

    testing::DeclarationFolder folder;
    ClosedListRef list;
};

TEST(PostingFile, NamedByTheLastDayOfTheMonth)
{
    EXPECT_EQ(postingFileName(2017, 3), "LP170331.LUN");
    // A leap year, so the name must end in 29 and not 28.
    EXPECT_EQ(postingFileName(2016, 2), "LP160229.LUN");
    EXPECT_EQ(postingFileName(2016, 12), "LP161231.LUN");
    EXPECT_EQ(postingDate(2016, 12), QDate(2016, 12, 31));
}

TEST_F(PostingTest, AccountsOfBothSides)
{
    // The account has 15 characters. The question marks stand at positions 10 to 15, where the
    // department's 501-0000-000123 holds 000123, which gives 402-0001-000123.
    component(10, "Zasadnicz", "402-0001-??????", "", "+");
    component(20, "Potracen", "234-0000-000001", "MA", "-");
    component(30, "Premia", "403-0000-000000", "XX", "+", "231-0000-000009");
    // An account made only of blanks and dashes counts as no account, although the field is not
    // empty.
    component(40, "Bez konta", "   -    -      ", "WN", "+");
    value(12, 10, 1000);
    value(12, 20, 100);
    value(12, 30, 50);
    value(12, 40, 70);   // no account: left out
    value(12, 10, 0);    // zero: left out
    value(7, 10, 500);   // no department account; settled by std_prac
    value(99, 10, 1);    // no PRAC record

    const std::vector<Posting> rows = detailed();
    // Seven values are entered, two are left out, and the other five give one row for each side: 5
    // * 2 = 10.
    ASSERT_EQ(rows.size(), 10u);
    // Finds a row by employee, account and side. The employee is recognised by the four-digit
    // number in the document, such as "_0012/" in "03_0012/LP  "; the result is null when no row
    // fits.
    auto find = [&](int kod, const QString& konto, const QString& strona) -> const Posting* {
        for (const Posting& p : rows)
            if (p.dokument.contains(QStringLiteral("_%1/").arg(kod, 4, 10, QChar('0'))) && p.konto == konto &&
                p.strona == strona)
                return &p;
        return nullptr;
    };
    struct Case {
        int kod;
        const char* konto;
        const char* strona;
        double kwota;
    } cases[] = {
        {12, "402-0001-000123", "WN", 1000}, // department's positions 10-15 fill the "??????"
        {12, "230-0012-000000", "MA", 1000}, // std_prac with "0000"
        {12, "234-0000-000001", "MA", -100}, // side MA first, sign "-"
        {12, "230-0012-000000", "WN", -100},
        {12, "403-0000-000000", "WN", 50},   // an unknown side posts first on WN
        {12, "231-0000-009", "MA", 0},       // placeholder, replaced below
        {7, "402-0001-      ", "WN", 500},   // a department without an account
        {99, "230-0099-000000", "MA", 1},
    };
    // Index 5 is the sixth entry of the table above. A case inserted before the placeholder would
    // shift it, and this line would then overwrite the wrong one.
    cases[5] = {12, "231-0000-000009", "MA", 50}; // the counter account
    for (const Case& c : cases) {
        const Posting* p = find(c.kod, c.konto, c.strona);
        // Must be fatal, since the next line dereferences the pointer.
        ASSERT_NE(p, nullptr) << c.kod << " " << c.konto << " " << c.strona;
        EXPECT_DOUBLE_EQ(p->kwota, c.kwota) << c.konto;
    }
    const Posting* first = find(12, "402-0001-000123", "WN");
    EXPECT_EQ(first->dokument, "03_0012/LP  ");
    EXPECT_EQ(first->opis, "Zasadnicz Kowalska Żaneta");
    EXPECT_EQ(first->opis_2, "Lista plac za: 03-2017");
    // Without a personal record the surname and name are empty, and only the two blanks that
    // separate them from the component's name remain.
    EXPECT_EQ(find(99, "230-0099-000000", "MA")->opis, "Zasadnicz  ");
    // Ordered by account and side.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1].konto + rows[i - 1].strona, rows[i].konto + rows[i].strona);
}

TEST_F(PostingTest, SecondSideFromTheEmployeeOrTheSettlementAccount)
{
    component(10, "Zasadnicz", "402-0001-000001", "WN", "+");
    folder.personField(12, "KONTO_LUN", "240-ABCD-000777");
    folder.personField(7, "KONTO_LUN", "240-ABCD-00077 "); // a blank: not used
    value(12, 10, 10);
    value(7, 10, 20);
    // This std_prac has no "0000" to take the employee number, so the number follows as six
    // digits: 230-PRAC and employee 7 give 230-PRAC-000007. In the test above 230-0000 and
    // employee 12 gave 230-0012-000000.
    std::vector<Posting> rows = detailed("230-PRAC");
    ASSERT_EQ(rows.size(), 4u);
    QStringList seconds;
    for (const Posting& p : rows)
        if (p.strona == "MA")
            seconds << p.konto;
    // Employee 12 was entered first but comes second here, because rows are ordered by account and
    // not by entry.
    EXPECT_EQ(seconds, QStringList({"230-PRAC-000007", "240-ABCD-000777"}));
}

TEST_F(PostingTest, AggregatedFileSumsEachAccountAndSide)
{
    component(10, "Zasadnicz", "402-0001-000001", "WN", "+", "231-0000-000001");
    component(20, "Zwrot", "403-0000-000001", "WN", "-", "231-0000-000001");
    component(21, "Dopłata", "403-0000-000001", "WN", "+", "231-0000-000001");
    // Ten employees with 100.10 each bring 1001.00 to both accounts of component 10.
    for (int kod = 1; kod <= 10; ++kod) {
        folder.person(100 + kod, "Osoba", "X");
        value(100 + kod, 10, 100.10);
    }
    // The sign "-" of component 20 makes this -50, and component 21 adds 50 on the same two
    // accounts. 403-0000-000001 ends at 0, and 231-0000-000001 stays at 1001.00.
    value(101, 20, 50);
    value(101, 21, 50);
    const std::vector<Posting> rows = aggregatedPostings(detailed(), list);
    ASSERT_EQ(rows.size(), 3u);
    struct Case {
        const char* konto;
        const char* strona;
        double kwota;
    } cases[] = {{"231-0000-000001", "MA", 1001.00}, {"402-0001-000001", "WN", 1001.00},
                 {"403-0000-000001", "WN", 0.0}}; // a sum of 0 still posts
    // Rows are compared by position, so this also fixes their order by account.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].konto, cases[i].konto);
        EXPECT_EQ(rows[i].strona, cases[i].strona);
        EXPECT_DOUBLE_EQ(rows[i].kwota, cases[i].kwota);
        // The document no longer names an employee, since a row sums many of them, and the list's
        // title moves from opis_2 to opis.
        EXPECT_EQ(rows[i].dokument, "03_LP  ");
        EXPECT_EQ(rows[i].opis, "Lista plac za: 03-2017");
        EXPECT_TRUE(rows[i].opis_2.isEmpty());
    }
}

TEST_F(PostingTest, WrittenFileReadsAsDbaseThree)
{
    component(10, "Płaca", "402-0001-000001", "WN", "+");
    value(12, 10, 1234.56);
    QTemporaryDir out;
    PublicVars vars;
    vars.declare("std_deks", out.path());
    vars.declare("std_prac", QStringLiteral("230-0000"));
    ScopedScriptedDialogs dialogs;
    // One answer is enough for two dialogs: the question takes it, and the closing note needs
    // none.
    dialogs.answers = {Answer::Yes};
    ASSERT_TRUE(dekretacja_lun(folder.session(), list, "03/2017 LP", true, vars));
    const QString path = out.filePath("LP170331.LUN");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Wysłać dekrety dotyczące listy: 03/2017 LP");
    EXPECT_EQ(dialogs.shown[1].text, "Gotowe...");
    EXPECT_EQ(dialogs.shown[1].timeoutMs, 4000);

    const QString text = readByDbfread(path);
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // One header line and the two sides of the single posting.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0].toStdString(), "0x3 SYMBOL:C2,DOKUMENT:C20,Z_DNIA:D8,OPIS:C50,OPIS_2:C50,SYMBOL_K:C2,DOKUMENT_K:C20,"
                        "Z_DNIA_K:D8,KWOTA:N14,STRONA:C2,KONTO:C15");
    // The dates are the last day of the month, not the list's own 2 April. The trailing blanks of
    // "03_LP  " are gone because dbfread strips the padding of character fields, and the empty
    // OPIS_2 shows as "||".
    EXPECT_EQ(lines[1].toStdString(), "LP|03_LP|2017-03-31|Lista plac za: 03-2017||LP|03_LP|2017-03-31|1234.56|MA|230-0012-000000");
    EXPECT_EQ(lines[2].toStdString(), "LP|03_LP|2017-03-31|Lista plac za: 03-2017||LP|03_LP|2017-03-31|1234.56|WN|402-0001-000001");
}

TEST_F(PostingTest, ListPostedAgainReplacesTheMonthsFileUnasked)
{
    component(10, "Płaca", "402-0001-000001", "WN", "+");
    value(12, 10, 100);
    QTemporaryDir out;
    const QString path = out.filePath("LP170331.LUN");
    PublicVars vars;
    vars.declare("std_deks", out.path());
    vars.declare("std_prac", QStringLiteral("230-0000"));
    ScopedScriptedDialogs dialogs;
    // Reads the file afresh at each call and gives -1 when it cannot be read, so a missing file is
    // not mistaken for an empty one.
    auto count = [&] {
        auto t = readDbase3(path);
        return t ? int(t->rows.size()) : -1;
    };
    dialogs.answers = {Answer::Yes};
    ASSERT_TRUE(dekretacja_lun(folder.session(), list, "a", false, vars));
    EXPECT_EQ(count(), 2);
    dialogs.answers = {Answer::Yes}; // only the question whether to send
    ASSERT_TRUE(dekretacja_lun(folder.session(), list, "a", false, vars));
    EXPECT_EQ(count(), 2);
    // The dialogs of both runs add up, two for each. A question about overwriting would make it
    // five.
    ASSERT_EQ(dialogs.shown.size(), 4u);
    EXPECT_EQ(dialogs.shown[3].text, "Gotowe...");
    dialogs.answers = {Answer::No}; // not asked to send
    EXPECT_FALSE(dekretacja_lun(folder.session(), list, "e", false, vars));
    EXPECT_EQ(count(), 2);
}

TEST(PostingFile, AFailedWriteIsToldInPolishAndLeavesTheOldFile)
{
    QTemporaryDir out;
    const QString path = out.filePath("LP170331.LUN");
    ASSERT_TRUE(writePostingFile(path, QDate(2017, 3, 31), {Posting{"03_LP", "Lista", "", 1, "WN", "402"}}));
    QString error;
    // 1e15 needs 16 digits and KWOTA is 14 wide, so the write must fail.
    EXPECT_FALSE(writePostingFile(path, QDate(2017, 3, 31), {Posting{"03_LP", "Lista", "", 1e15, "WN", "402"}},
                                  &error));
    EXPECT_TRUE(error.startsWith(path + ": liczba nie mieści się w polu (pole KWOTA")) << error.toStdString();
    auto kept = readDbase3(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->rows.size(), 1u);
}

TEST_F(PostingTest, MissingFolderIsToldAndWritesNothing)
{
    component(10, "Płaca", "402-0001-000001", "WN", "+");
    value(12, 10, 100);
    QTemporaryDir out;
    PublicVars vars;
    // The folder "brak" is never created, so the export fails only after the question has been
    // answered.
    vars.declare("std_deks", out.filePath("brak"));
    vars.declare("std_prac", QStringLiteral("230-0000"));
    ScopedScriptedDialogs dialogs;
    dialogs.answers = {Answer::Yes};
    EXPECT_FALSE(dekretacja_lun(folder.session(), list, "a", false, vars));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(dialogs.shown[1].text.startsWith("Nie zapisano pliku dekretów.")) << dialogs.shown[1].text.toStdString();
    // Hidden files are listed too, so a temporary file left behind under a dotted name would be
    // noticed.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace zep::payroll
