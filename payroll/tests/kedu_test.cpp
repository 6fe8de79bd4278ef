/*
 * Runs the monthly KEDU export against a temporary data folder and compares the written file, the
 * messages and the remembered settings with expected values. The fixture fills the payer's
 * settings and the calendar of March 2026, a test adds persons, lists, contracts and absences, and
 * run() calls kedu_run with them. The file is then read back as lines and examined by offset from
 * an element's tag, because each field stands on a line of its own. The calendar month has to
 * exist before a run, otherwise the run stops before writing.
 */
#include "payroll/kedu.h"

#include "payroll/tests/declaration_fixture.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::day;
using testing::DeclarationFolder;

// A file that cannot be opened gives the same empty array as an empty file, so a test that relies
// on the content checks for emptiness first.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expects CR LF after each line: "a\r\nb\r\n" splits into "a\r", "b\r" and an empty rest, which is
// dropped before the CRs go. The last byte of each line is cut without a look at what it is, so
// line endings themselves are verified by comparing whole files.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        l.chop(1); // the CR
    return lines;
}

// The settings of the fixture month: component 1 the gross pay (pension, disability,
// sickness and accident base), 2 the health base, 3..9 the contributions, 10 the sick pay,
// 11 the days worked, 12 and 13 the two funds.
void declarationSettings(PublicVars& v)
{
    // plt_er and plt_cw both point at component 1, so one amount serves two bases and must not be
    // added up twice.
    const std::pair<const char*, double> numbers[] = {
        {"plt_er", 1},  {"plt_cw", 1},  {"plt_uz", 2},   {"plt_keu", 3}, {"plt_kru", 4},
        {"plt_kuc", 5}, {"plt_kuz", 6}, {"plt_kep", 7},  {"plt_krp", 8}, {"plt_kuw", 9},
        {"plt_cho", 10}, {"plt_dni", 11}, {"plt_fpr", 12}, {"plt_fgs", 13}};
    // A failed ASSERT leaves this function but not its caller, so the test would go on with
    // incomplete settings and report further failures.
    for (const auto& [name, value] : numbers)
        ASSERT_TRUE(v.set(QString::fromLatin1(name), value));
    // The dashes are deliberate input: the payer element is expected to carry the ten digits
    // alone.
    v.set("plt_nip", QStringLiteral("123-456-78-90"));
    v.set("plt_regon", QStringLiteral("123456789"));
    v.set("plt_skrot", QStringLiteral("Firma Źródło"));
}

// Gives each test its own data folder, captured dialogs and a ready request, so that a test states
// just what differs from a normal run for March 2026.
class KeduTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        declarationSettings(f.vars);
        ASSERT_TRUE(dod_kal_m(f.session(), 2026, 3, "F", 0)); // 22 working days
        // This merely names the folder. A test that needs something in it before the run creates
        // it itself.
        out = f.path() + "/kdu";
    }

    // Asks for the declaration of March 2026 with an identifier of April, the month after it. The
    // letter selects the payroll lists: "Z" reads closed ones and "O" open ones.
    KeduRunRequest request(const QString& lists = "W")
    {
        KeduRunRequest r;
        r.month = 3;
        r.year = 2026;
        r.lists = lists;
        r.idNumber = 1;
        r.idMonth = 4;
        r.idYear = 2026;
        r.reportDate = QDate(2026, 3, 31);
        r.fileName = "FIRMA000";
        r.folder = out;
        return r;
    }

    // The run works on the fixture's own variables and changes them, for example the remembered
    // file name, so tests can read f.vars afterwards.
    KeduRunResult run(const KeduRunRequest& r, const KeduRunHooks& hooks = {})
    {
        return kedu_run(f.session(), r, f.path(), f.vars, hooks);
    }
    KeduRunResult run() { return run(request()); }

    QString file() const { return out + "/FIRMA000.KDU"; }
    // Hidden files are included so that a leftover working file would be noticed. A folder that
    // does not exist lists nothing and counts as empty too.
    bool folderEmpty() const { return QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty(); }

    // The two persons of the hand-built file: an employee with list values, sick pay and
    // absences, and a former employee with a contract on a contract payroll list of the month.
    void twoPersons()
    {
        f.person(1, "Źrebiec-Świątek", "Jaś");
        f.personField(1, "PESEL", "80010112345");
        f.personField(1, "KOD_UBEZP", "011000");
        f.personField(1, "ETAT_1", "1");
        f.personField(1, "ETAT_2", "1");
        f.person(2, "Woźniak", "Anna", "OLD");
        f.personField(2, "PESEL", "90020254321");
        f.personField(2, "KOD_UBEZP", "041100");
        f.person(3, "Nowak", "Jan"); // active, nothing in the month: counted, not declared

        f.openList(2026, 3, "LP03");
        // Component 9, the accident contribution, is absent here and stands on the closed list
        // below with 81.00. This lets a test tell from that one field which kind of list was read.
        const std::pair<int, double> values[] = {{1, 5000},   {2, 4314.50}, {3, 488},   {4, 75},
                                                 {5, 122.50}, {6, 388.31},  {7, 488},   {8, 325},
                                                 {10, 100},   {11, 20},     {12, 122.50}, {13, 5}};
        for (const auto& [component, value] : values)
            f.openRow(2026, 3, "LP03", 1, component, value);
        // The amount 7777 would stand out in the bases if rows were taken without regard to their
        // month.
        f.openList(2026, 2, "LP02"); // another month
        f.openRow(2026, 2, "LP02", 1, 1, 7777);
        f.closedList(2026, 3, 1);
        f.closedRow(2026, 3, 1, 1, 9, 81);
        // Components 1 and 10 carry a code, while component 3 has a blank one, so both kinds occur
        // among the person's values.
        f.component(1, "01");
        f.component(10, "02");
        f.component(3, "  ");
        // Two separate absences share one code, three days and four days long, so one person has
        // more than one period to report.
        f.absence(1, 2026, 3, day(2026, 3, 3), day(2026, 3, 5), "313");
        f.absence(1, 2026, 3, day(2026, 3, 10), day(2026, 3, 13), "313");
        f.absence(1, 2026, 3, day(2026, 3, 20), day(2026, 3, 20), "   "); // no benefit

        // The contract is dated within March; its contributions are written through the returned
        // cursor before the two contracts that must stay out are added.
        store::Cursor& c = f.contract(2, day(2026, 3, 20), 1000);
        for (const auto& [field, value] :
             std::initializer_list<std::pair<const char*, double>>{{"UB_EME", 97.60}, {"UB_EME2", 97.60},
                                                                   {"UB_REN", 15},    {"UB_REN2", 65},
                                                                   {"UB_ZDRP", 65.68}, {"UB_ZDRN", 11.59},
                                                                   {"UB_WYP", 16.70}})
            ASSERT_TRUE(c.replace(field, value));
        f.contract(2, day(2026, 2, 27), 500); // a list of another month
        f.contract(2, store::Date{}, 300);    // on no list
    }

    DeclarationFolder f;
    // Collects the messages of a run in place of showing them. They pile up over several runs in a
    // test, so a loop has to clear shown before it counts them.
    ScopedScriptedDialogs dialogs;
    QString out;
};

TEST_F(KeduTest, TwoPersonMonthEqualsTheHandBuiltFile)
{
    twoPersons();
    int lastDone = 0, lastTotal = 0;
    KeduRunHooks hooks;
    // The lambda writes to local variables by reference, which is fine because the hooks are used
    // only within this test's run.
    hooks.progress = [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    };
    const KeduRunResult r = run(request(), hooks);
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    const QByteArray expected = readAll(QStringLiteral(ZEP_SOURCE_DIR "/payroll/tests/data/kedu_two_persons.kdu"));
    ASSERT_FALSE(expected.isEmpty());
    const QByteArray written = readAll(file());
    const QList<QByteArray> want = linesOf(expected), got = linesOf(written);
    // Comparing line by line first names the first line that differs. The comparison of the whole
    // arrays afterwards also covers the line endings, which linesOf has removed.
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(written, expected);

    // ś, ź, Ś, Ź and ą in their ISO 8859-2 codes.
    EXPECT_TRUE(written.contains("\xAC" "rebiec-\xA6" "wi\xB1tek"));
    EXPECT_TRUE(written.contains("Ja\xB6"));
    EXPECT_TRUE(written.contains("Wo\xBCniak"));

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Gotowe...");
    EXPECT_EQ(dialogs.shown[0].text, "Dane zapisano w folderze: " + out);
    EXPECT_EQ(lastDone, lastTotal);
    // Besides the finished file nothing may remain in the folder, not even a hidden one.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"FIRMA000.KDU"});

    // The name and folder are remembered in the data folder's settings.
    PublicVars again;
    // A fresh set of variables is declared and then filled from the file, so the values read below
    // cannot come from the memory of the run.
    declare_plt(again);
    restoreMem(f.path() + "/PLATNIK.MEM", "plt_*", again);
    EXPECT_EQ(again.text("plt_pth"), out);
    EXPECT_EQ(again.number("plt_cho"), 10);
}

TEST_F(KeduTest, ListSelectionPicksOpenOrClosedLists)
{
    twoPersons();
    // Closed lists only: person 1 keeps only the closed accident contribution of 81.00.
    ASSERT_TRUE(run(request("Z")).ok);
    QList<QByteArray> lines = linesOf(readAll(file()));
    // An offset counts lines after the element's tag, and amounts are in grosze padded with zeros:
    // 81.00 in a field of seven is 0008100, and 5000.00 in a field of eight is 00500000.
    qsizetype at = lines.indexOf("<DDORNA>");
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 8], "00000000");  // no gross pay
    EXPECT_EQ(lines[at + 17], "0008100"); // accident contribution
    // The absences do not depend on the choice of lists, so the benefit element stays, with a zero
    // amount.
    const qsizetype rsa = lines.indexOf("<DDORSA>"); // the sick pay stands on the open list
    ASSERT_GE(rsa, 0);
    EXPECT_EQ(lines[rsa + 11], "0000000");

    // The second run replaces the file of the first. Now the gross pay appears and the accident
    // contribution is gone, since it stands on the closed list alone.
    ASSERT_TRUE(run(request("O")).ok);
    lines = linesOf(readAll(file()));
    at = lines.indexOf("<DDORNA>");
    EXPECT_EQ(lines[at + 8], "00500000");
    EXPECT_EQ(lines[at + 17], "0000000");
}

// A folder typed with a drive letter: the message names the folder where the file really is.
TEST_F(KeduTest, TheMessageNamesTheFolderWhereTheFileIs)
{
    f.person(1, "Nowak", "Jan");
    // The root of the drives is shared by the whole program. It is put back right after the run
    // and before the first ASSERT, so a failure here does not carry over to other tests.
    const QString before = drivesRoot();
    setDrivesRoot(f.path() + "/drives");
    KeduRunRequest r = request();
    r.folder = QStringLiteral("c:\\pliki_kdu");
    const KeduRunResult result = run(r);
    setDrivesRoot(before);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // The drive letter becomes a folder below the root: c:\pliki_kdu turns into
    // drives/c/pliki_kdu.
    EXPECT_TRUE(QFile::exists(f.path() + "/drives/c/pliki_kdu/FIRMA000.KDU"));
    EXPECT_EQ(dialogs.shown.back().text,
              "Dane zapisano w folderze: " + QDir::toNativeSeparators(f.path() + "/drives/c/pliki_kdu"));
}

// A person with no list value, contract or absence in the month gets no element, yet the file is
// still written complete, with its page counts at zero and its closing tags.
TEST_F(KeduTest, EmptyMonthHasNoPersonElementAndZeroPages)
{
    f.person(1, "Nowak", "Jan");
    ASSERT_TRUE(run().ok);
    const QList<QByteArray> lines = linesOf(readAll(file()));
    EXPECT_EQ(lines.indexOf("<DDORNA>"), -1);
    EXPECT_EQ(lines.indexOf("<ZUSRSA>"), -1);
    const qsizetype inn7 = lines.indexOf("<INN7>");
    ASSERT_GE(inn7, 0);
    EXPECT_EQ(lines[inn7 + 1], "000000");
    const qsizetype opls = lines.indexOf("<OPLS>");
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(lines[opls + i], "00000") << i;
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QList<QByteArray>{"<stopka.KEDU>", "</stopka.KEDU>", "</KEDU>"}));
}

TEST_F(KeduTest, PayerElementOfANaturalPerson)
{
    f.vars.set("plt_rodz", QStringLiteral("2"));
    f.vars.set("plt_dow", QStringLiteral("ABC123456"));
    f.vars.set("plt_pesel", QStringLiteral("70050612345"));
    f.vars.set("plt_wnaz", QStringLiteral("Kościuszko"));
    f.vars.set("plt_wim", QStringLiteral("Tadeusz"));
    f.vars.set("plt_ur", QDate(1970, 5, 6));
    ASSERT_TRUE(run().ok);
    const QList<QByteArray> lines = linesOf(readAll(file()));
    const qsizetype dipl = lines.indexOf("<DIPL>");
    ASSERT_GE(dipl, 0);
    // The number loses its dashes, the nine digits are filled up to 14 characters with blanks, and
    // the date is written as day, month, year. Names are padded to 31 and 22 bytes after encoding,
    // where one letter is one byte. Literals such as "\xF3" "d" are split because d is a
    // hexadecimal digit and would otherwise join the escape.
    const QList<QByteArray> expected = {"<DIPL>", "1234567890", "123456789     ", "70050612345", "1",
                                        "ABC123456", QByteArray("Firma \xACr\xF3" "d\xB3o").leftJustified(31, ' '),
                                        QByteArray("Ko\xB6" "ciuszko").leftJustified(31, ' '),
                                        QByteArray("Tadeusz").leftJustified(22, ' '),
                                        "06051970", QByteArray(16, '0'), QByteArray(16, '0'), "00", "</DIPL>"};
    EXPECT_EQ(lines.mid(dipl, expected.size()), expected);
    EXPECT_EQ(lines.count("<DIPL>"), 2); // in each of the two documents
}

TEST_F(KeduTest, NamesAreEscapedAndWrittenInIso8859_2)
{
    twoPersons();
    f.vars.set("plt_skrot", QStringLiteral("X & Y <Z>"));
    f.personField(1, "NAZWISKO", "Ľuba & Šťastný");
    f.personField(1, "IMIE", "Żaneta");
    ASSERT_TRUE(run().ok);
    const QList<QByteArray> lines = linesOf(readAll(file()));
    // The widths of the fields are counted on the text as the person sees it.
    const QByteArray skrot = "X &amp; Y &lt;Z&gt;" + QByteArray(31 - 9, ' ');
    // This is one document more than in a month without sick pay, because person 1 has sick pay
    // and so a benefit report is written as well.
    EXPECT_EQ(lines.count(skrot), 3); // the payer element of each document
    const QByteArray surname = "\xA5uba &amp; \xA9\xBB" "astn\xFD" + QByteArray(31 - 14, ' ');
    const qsizetype at = lines.indexOf(surname);
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], "\xAF" "aneta" + QByteArray(22 - 6, ' '));
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.contains(" & ") || line.contains("<Z>")) << line.toStdString();
}

TEST_F(KeduTest, ALetterOutsideIso8859_2IsRefusedNamingThePerson)
{
    twoPersons();
    QDir().mkpath(out);
    struct Case {
        const char* skrot;
        const char* surname;
        const char* told;
    };
    // The first surname holds two such characters, and the message names the first of them. The
    // second case has a fault in the payer's data, so no person is blamed. The code 0xAE of the
    // second sign is another letter in ISO 8859-2, so it cannot simply be written as that byte.
    const Case cases[] = {
        {"Firma", "Nowak \u201EJunior\u201D",
         "Znaku \"\u201E\" nie można zapisać w stronie kodowej ISO 8859-2 (pracownik 1 Nowak "
         "\u201EJunior\u201D Jaś), plik nie został zapisany."},
        {"Firma \u00AEX", "Nowak",
         "Znaku \"\u00AE\" nie można zapisać w stronie kodowej ISO 8859-2 (dane płatnika), plik nie "
         "został zapisany."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surname);
        dialogs.shown.clear();
        f.vars.set("plt_skrot", QString::fromUtf8(c.skrot));
        f.personField(1, "NAZWISKO", c.surname);
        EXPECT_FALSE(run().ok);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_FALSE(QFile::exists(file()));
    }
}

TEST_F(KeduTest, PersonsThresholdAndPageCounts)
{
    // persons with a list value, persons with sick pay, the report expected, its pages and
    // the benefit report's pages.
    struct Case {
        int persons, sick;
        const char* report;
        const char* rcaPages;
        const char* rnaPages;
        const char* rsaPages;
    };
    // The two cases stand on either side of the limit: 11 persons still give the report ZUSRNA, 12
    // give ZUSRCA. The pages are rounded up, as 11 persons at two to a page make 6. The report
    // that is not written has zero pages.
    for (const Case& c : {Case{11, 3, "<ZUSRNA>", "00000", "00006", "00001"},
                          Case{12, 9, "<ZUSRCA>", "00003", "00000", "00002"}}) {
        SCOPED_TRACE(c.persons);
        // Each case needs a data folder of its own, since persons of the first would be counted in
        // the second. It therefore repeats the settings and the calendar that SetUp gives to f.
        DeclarationFolder g;
        declarationSettings(g.vars);
        ASSERT_TRUE(dod_kal_m(g.session(), 2026, 3, "F", 0));
        g.openList(2026, 3, "LP03");
        for (int k = 1; k <= c.persons; ++k) {
            g.person(k, "Osoba", QString::number(k));
            g.openRow(2026, 3, "LP03", k, 1, 1000);
            if (k <= c.sick) {
                g.openRow(2026, 3, "LP03", k, 10, 50);
                g.absence(k, 2026, 3, day(2026, 3, 2), day(2026, 3, 2), "313");
            }
        }
        KeduRunRequest r = request();
        // request() points at the folder of the fixture, so the target has to be changed to this
        // case's own folder.
        r.folder = g.path();
        ASSERT_TRUE(kedu_run(g.session(), r, g.path(), g.vars).ok);
        const QList<QByteArray> lines = linesOf(readAll(g.path() + "/FIRMA000.KDU"));
        EXPECT_GE(lines.indexOf(c.report), 0);
        // The conversion to std::string compares the characters; two plain pointers would be
        // compared by address.
        EXPECT_EQ(lines.count(c.report == std::string("<ZUSRNA>") ? "<DDORNA>" : "<DDORCA>"), c.persons);
        EXPECT_EQ(lines.count("<DDORSA>"), c.sick);
        const qsizetype opls = lines.indexOf("<OPLS>");
        EXPECT_EQ(lines[opls + 1], c.rcaPages);
        EXPECT_EQ(lines[opls + 2], c.rnaPages);
        EXPECT_EQ(lines[opls + 4], c.rsaPages);
    }
}

TEST_F(KeduTest, OwnerAccidentContributionsLeaveTheTotalsOnce)
{
    // Component 20 now marks an owner, and the row with component 20 and value 1 makes person 1
    // one. Person 2 has no such row and serves as the ordinary employee.
    f.vars.set("plt_wlc", 20.0);
    f.person(1, "Właściciel", "Jan");
    f.person(2, "Pracownik", "Ewa");
    f.openList(2026, 3, "LP03");
    for (const auto& [kod, component, value] : std::initializer_list<std::tuple<int, int, double>>{
             {1, 20, 1}, {1, 7, 100}, {1, 8, 50}, {1, 9, 30}, {2, 7, 10}, {2, 8, 5}, {2, 9, 3}})
        f.openRow(2026, 3, "LP03", kod, component, value);
    f.contract(1, day(2026, 3, 15), 0).replace("UB_WYP", 2.0);

    ASSERT_TRUE(run().ok);
    const QList<QByteArray> lines = linesOf(readAll(file()));
    const qsizetype owner = lines.indexOf("<DDORNA>");
    EXPECT_EQ(lines[owner + 15], "0000000"); // payer's pension
    EXPECT_EQ(lines[owner + 16], "0000000"); // payer's disability
    EXPECT_EQ(lines[owner + 17], "0003000"); // the list accident contributions
    // The owner's 30.00 from the list is shown in its own field but left out of this total, which
    // keeps the 2.00 of the contract.
    EXPECT_EQ(lines[owner + 19], "00000200"); // total: what the contract left under accident
    EXPECT_EQ(lines[owner + 26], "00");
    EXPECT_EQ(lines[owner + 27], "00");
    EXPECT_EQ(lines[owner + 28], "  ");
    EXPECT_EQ(lines[owner + 68], "000000000");

    const qsizetype zsdrai = lines.indexOf("<ZSDRAI>");
    EXPECT_EQ(lines[zsdrai + 7], "0000001000");  // payer's pension without the owner
    EXPECT_EQ(lines[zsdrai + 8], "0000000500");
    // Here the owner's amounts do count: 100 + 50 + 10 + 5 = 165.00. The two fields before it hold
    // just the employee's 10.00 and 5.00.
    EXPECT_EQ(lines[zsdrai + 9], "0000016500");  // owners included
    EXPECT_EQ(lines[zsdrai + 20], "0000000500"); // 3.00 + 2.00: owner's list 30.00 gone
    EXPECT_EQ(lines[zsdrai + 23], "0000003000");
    // Taking the owner's 30.00 off a second time would no longer give 5.00, so this field guards
    // against a repeated subtraction.
    EXPECT_EQ(lines[zsdrai + 25], "0000000500"); // taken off once only
    EXPECT_EQ(lines[zsdrai + 26], "0000000500");
}

TEST_F(KeduTest, ContractBaseCountsOnceAndComponent999IsNotCarried)
{
    f.vars.set("plt_cho", 999.0);
    f.person(1, "Nowak", "Jan");
    // Both bases must show the contract's 1000.00. Since they share component 1, adding it once
    // for each setting would give 2000.00.
    f.contract(1, day(2026, 3, 20), 1000);
    f.openList(2026, 3, "LP03");
    f.openRow(2026, 3, "LP03", 1, 999, 70);
    f.absence(1, 2026, 3, day(2026, 3, 2), day(2026, 3, 8), "313");
    ASSERT_TRUE(run().ok);
    const QList<QByteArray> lines = linesOf(readAll(file()));
    const qsizetype p = lines.indexOf("<DDORNA>");
    EXPECT_EQ(lines[p + 8], "00100000");  // pension base, one setting with the sickness base
    EXPECT_EQ(lines[p + 9], "00100000");
    EXPECT_EQ(lines[p + 68], "000000000"); // no component with a ZUS code
    const qsizetype rsa = lines.indexOf("<DDORSA>");
    ASSERT_GE(rsa, 0);
    // The absence from 2 to 8 March runs from Monday to Sunday, so the days are calendar days;
    // working days would give 05.
    EXPECT_EQ(lines[rsa + 9], "07");
    EXPECT_EQ(lines[rsa + 11], "0007000"); // 999 counts as sick pay
}

TEST_F(KeduTest, TenCodeRowsAndATotalOverAllComponents)
{
    f.person(1, "Nowak", "Jan");
    f.openList(2026, 3, "LP03");
    // Twelve components with codes 01 to 12 are two more than the person's element has rows for.
    // Each amount equals the component's number, so a misplaced row is easy to recognise.
    for (int c = 21; c <= 32; ++c) {
        f.component(c, QString::number(c - 20).rightJustified(2, u'0'));
        f.openRow(2026, 3, "LP03", 1, c, c); // 21.00 .. 32.00
    }
    ASSERT_TRUE(run().ok);
    const QList<QByteArray> lines = linesOf(readAll(file()));
    const qsizetype p = lines.indexOf("<DDORNA>");
    EXPECT_EQ(lines[p + 28], "01");
    EXPECT_EQ(lines[p + 29], "01032026");
    EXPECT_EQ(lines[p + 30], "31032026");
    EXPECT_EQ(lines[p + 31], "00002100");
    // A row takes four lines: code, first day, last day, amount. The tenth starts 9 * 4 = 36 lines
    // after the first and ends right before the total at offset 68.
    EXPECT_EQ(lines[p + 28 + 36], "10"); // the tenth row: component 30
    EXPECT_EQ(lines[p + 31 + 36], "00003000");
    // The sum is 12 * (21 + 32) / 2 = 318.00, while the ten rows shown would add up to 255.00.
    EXPECT_EQ(lines[p + 68], "000031800"); // 21 + ... + 32, the eleventh and twelfth included
}

TEST_F(KeduTest, EmptyFolderWritesIntoTheDataFolderUnderTheTrimmedName)
{
    KeduRunRequest r = request();
    // A folder of blanks counts as not given, and the file goes to the data folder.
    r.folder = "  ";
    r.fileName = " MARZEC  ";
    ASSERT_TRUE(run(r).ok);
    EXPECT_TRUE(QFile::exists(f.path() + "/MARZEC.KDU"));
    EXPECT_EQ(dialogs.messages(), QStringList{"Dane zapisano w folderze: " + f.path()});
    // The blanks are removed for the file's name alone; the setting keeps the text as it was
    // entered.
    EXPECT_EQ(f.vars.text("plt_plk"), " MARZEC  ");
    // A second run overwrites the first file without a question.
    ASSERT_TRUE(run(r).ok);
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST_F(KeduTest, MissingCalendarStopsBeforeAnyFile)
{
    KeduRunRequest r = request();
    r.month = 4; // April has no firm calendar month
    r.fileName = "  MARZEC ";
    const KeduRunResult res = run(r);
    EXPECT_FALSE(res.ok);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Zdefiniuj kalendarz za miesiąc KWIECIEŃ");
    EXPECT_EQ(dialogs.shown[0].title, "Nic z tego...");
    EXPECT_EQ(dialogs.shown[0].timeoutMs, 4000);
    EXPECT_TRUE(folderEmpty());
    // The settings are stored before the calendar is checked, so what the user entered survives a
    // run that is refused.
    PublicVars again;
    declare_plt(again);
    restoreMem(f.path() + "/PLATNIK.MEM", "plt_*", again);
    EXPECT_EQ(again.text("plt_plk"), "  MARZEC "); // remembered as typed
}

TEST_F(KeduTest, FailedLinesAndTooWideValuesLeaveNoFile)
{
    twoPersons();
    // An earlier file of that name is left as it was.
    QDir().mkpath(out);
    {
        QFile old(file());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    struct Case {
        int failLine; // 0: none
        const char* ending;
    };
    // The positions belong to the file that twoPersons() produces: two headers, a line among the
    // persons and the footer. A change to those persons or their absences can move them, above all
    // the 371.
    for (const Case& c : {Case{3, "Coś się...   powtórz zapis !  (error-header-MAIN)"},
                          Case{20, "Coś się...   powtórz zapis !  (error-header-RSA)"},
                          Case{100, "Coś się...   powtórz zapis !  (error - linia 100)"},
                          Case{371, "Coś się...   powtórz zapis !  (error-footer-MAIN)"}}) {
        SCOPED_TRACE(c.failLine);
        dialogs.shown.clear();
        int line = 0;
        KeduRunHooks hooks;
        hooks.lineWrite = [&](const QByteArray& bytes, const std::function<qint64(const QByteArray&)>& write) {
            // The failure is simulated by writing one byte less and returning the smaller count,
            // so the run has to compare the count with the length of the line.
            return ++line == c.failLine ? write(bytes.left(bytes.size() - 1)) : write(bytes);
        };
        const KeduRunResult r = run(request(), hooks);
        EXPECT_FALSE(r.ok);
        const QStringList shown = dialogs.messages();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0], "Błąd zapisu... (error - linia)");
        EXPECT_EQ(shown[1], QString::fromUtf8(c.ending));
        // The old content proves that a failed run does not touch the target, and the count of one
        // file that it clears away what it had begun to write.
        EXPECT_EQ(readAll(file()), "old");
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    dialogs.shown.clear();
    // The amount needs eight digits. It must be refused with the name of the field and the person,
    // since cutting it to seven would give a wrong declaration.
    f.openRow(2026, 3, "LP03", 1, 4, 100000); // 10,000,000 grosze in a field of 7
    const KeduRunResult r = run();
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString text = dialogs.messages()[0];
    EXPECT_TRUE(text.contains("rentowe ubezpieczonego")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 Źrebiec-Świątek Jaś")) << text.toStdString();
    EXPECT_EQ(readAll(file()), "old");
}

TEST(KeduDefaults, DecemberProposesJanuaryOfTheNextYear)
{
    PublicVars v;
    // The variables are declared but not restored from a file, so the file name and folder below
    // are the built-in defaults.
    declare_plt(v);
    const KeduRunRequest r = keduDefaults(QDate(2026, 12, 5), v);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.year, 2026);
    EXPECT_EQ(r.idNumber, 1);
    EXPECT_EQ(r.idMonth, 1);
    // The identifier's month is the one after the month of the date, and the step past December
    // has to raise the year as well.
    EXPECT_EQ(r.idYear, 2027);
    EXPECT_EQ(r.fileName, "FIRMA000");
    EXPECT_EQ(r.folder, "c:\\pliki_kdu");
}

} // namespace
} // namespace zep::payroll
