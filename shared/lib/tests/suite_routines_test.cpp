/*
 * Exercises many shared routines end to end: fiscal receipts, account patterns, colours, look-ups,
 * the accounting package, time registrations, printers, launchers and line printing. Most tests
 * use a fixture that gives them a temporary current folder, an empty variable registry and
 * scripted dialogs, because the routines read their settings from the registry and their tables
 * from open work areas. Tests declare the settings first, then call the routine and compare files,
 * messages or arguments. Hooks replace windows and outside programs and are reset by the tests
 * that set them.
 */
#include "shared/lib/account_patterns.h"
#include "shared/lib/accounting_package.h"
#include "shared/lib/crm_clock.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/fiscal.h"
#include "shared/lib/line_printer.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/program_runner.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/suite_colours.h"
#include "shared/lib/suite_launchers.h"
#include "shared/lib/table_access.h"
#include "shared/store/cdx_index.h"
#include "shared/store/table.h"
#include "testsupport/fiscal_program.h"
#include "testsupport/free_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace {

// A temporary current folder, a fresh registry and a scripted dialog port.
class SuiteRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        // Variables left by an earlier test would change results, since many routines behave
        // differently when a setting is undeclared.
        pub().releaseAll();
        setDrivesRoot(dir.filePath(QStringLiteral("drives")));
        pub().declare("glob_open", QStringLiteral("NOSELECT"));
    }
    void TearDown() override
    {
        (void)workAreas().closeAll();
        (void)workAreas().select(1);
        pub().releaseAll();
        QDir::setCurrent(saved);
    }
    // Gives empty bytes for a file that cannot be opened.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The table stays open under its alias, which is how the routines under test find it.
    void makeTable(const QString& alias, std::vector<store::FieldDesc> fields, std::vector<store::IndexTagDef> tags)
    {
        zep::testing::openFreeTable(dir.path(), alias, fields, tags);
    }
    static void add(const char* alias, std::initializer_list<std::pair<const char*, store::Value>> fields)
    {
        zep::testing::appendTo(alias, fields);
    }

    QTemporaryDir dir;
    QString saved;
    ScopedScriptedDialogs port;
};

TEST(FiscalChecksums, ControlTexts)
{
    // The two added characters are a checksum in hex: FF combined by exclusive or with the codes
    // 61, 62 and 63 gives 9F.
    EXPECT_EQ(cnv_fisk(QStringLiteral("abc")), QStringLiteral("abc9F"));
    EXPECT_EQ(btoh(255), QStringLiteral("FF"));
    EXPECT_EQ(btoh(0), QStringLiteral("00"));
    EXPECT_EQ(btoh(10), QStringLiteral("0A"));
    // Values outside 0 to 255 give two blanks, so the result is two characters wide either way.
    EXPECT_EQ(btoh(256), QStringLiteral("  "));
    EXPECT_EQ(btoh(-1), QStringLiteral("  "));
    // Binary 1100 and 1010 differ in the two middle bits, 0110.
    EXPECT_EQ(numxor(12, 10), 6);
    EXPECT_EQ(del_znak(QStringLiteral("a@b@c"), u'@'), QStringLiteral("abc"));
}

// Prices are net and amounts go out in hundredths with tax added: 2 x 10.00 x 1.23 = 24.60 is sent
// as 2460. The letter after VAT comes from the variable named after the rate, here fisk_ks23.
TEST_F(SuiteRoutines, ReceiptCommandText)
{
    pub().declare("fisk_ks23", QStringLiteral("A"));
    pub().declare("fisk_ks8", QStringLiteral("B"));
    pub().declare("glob_vat_a", 23.0);
    FiscalReceipt r;
    r.note2 = QStringLiteral("J.K");
    // Commands are delimited by @, so that sign must not survive in a product name. The quotes go
    // too, and Polish letters become plain ones.
    FiscalCommand c = fiscalCommand({{QStringLiteral("Kawa \"mała\"@"), 2, 10.00, 23}}, r);
    ASSERT_EQ(c.outcome, FiscalCommand::Outcome::Send);
    EXPECT_EQ(c.text, QStringLiteral("@BEG@OPSKawa mala x2.0@BRT2460@VATA@END@BEG@FRM6@END@BEG@UW2J.K@END"));

    // A protocol that sends the rate as a digit.
    pub().declare("fisk_tpd", QStringLiteral("P"));
    // The 8% rate has letter B and is sent here as the digit 1; 5.00 with tax is 5.40.
    c = fiscalCommand({{QStringLiteral("Chleb"), 1, 5.00, 8}}, {});
    EXPECT_TRUE(c.text.contains(QStringLiteral("@BRT540@VAT1@END"))) << c.text.toStdString();

    // A negative line is merged, the total is negative: nothing to print.
    EXPECT_EQ(fiscalCommand({{QStringLiteral("Zwrot"), 1, -5.00, 23}}, {}).outcome,
              FiscalCommand::Outcome::NothingToPrint);
    // An advance that covers the total: nothing to print.
    r = {};
    r.advance = 50;
    // With tax the line comes to 49.20, which is below the advance of 50.
    EXPECT_EQ(fiscalCommand({{QStringLiteral("A"), 1, 40.00, 23}}, r).outcome, FiscalCommand::Outcome::NothingToPrint);

    // A rate with no letter is refused, naming it.
    c = fiscalCommand({{QStringLiteral("X"), 1, 1.00, 5}}, {});
    EXPECT_EQ(c.outcome, FiscalCommand::Outcome::Refused);
    EXPECT_EQ(c.error, QStringLiteral("Niedopuszczalny kod stawki: ()"));
}

TEST_F(SuiteRoutines, AdvanceIsTakenOffEvenWithoutAMainRateLineAboveIt)
{
    pub().declare("fisk_ks23", QStringLiteral("A"));
    pub().declare("fisk_ks8", QStringLiteral("B"));
    pub().declare("glob_vat_a", 23.0);
    FiscalReceipt r;
    r.description = QStringLiteral("Zamówienie");
    r.advance = 30;
    // Main-rate line 10.00 (gross 12.30) does not exceed the advance; the 8% line does.
    const FiscalCommand c = fiscalCommand({{QStringLiteral("a"), 1, 10.00, 23}, {QStringLiteral("b"), 1, 100.00, 8}}, r);
    ASSERT_EQ(c.outcome, FiscalCommand::Outcome::Send);
    EXPECT_TRUE(c.text.contains(QStringLiteral("@BRT1230@VATA"))) << c.text.toStdString();
    EXPECT_TRUE(c.text.contains(QStringLiteral("-zalicz.@BRT7800@VATB"))) << c.text.toStdString();
}

// Follows one receipt from its lines to the command file and the program's answer. The runner
// records calls instead of starting a process, so an empty file is enough to stand for the
// program.
TEST_F(SuiteRoutines, ReceiptGoesThroughTheCommunicationProgram)
{
    const QString prg = dir.filePath(QStringLiteral("prg"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QDir().mkpath(prg);
    QDir().mkpath(user);
    pub().declare("fisk_ks23", QStringLiteral("A"));
    pub().declare("fisk_prg", prg);
    pub().declare("fisk_tpd", QStringLiteral("T"));
    pub().declare("fisk_com", 2.0);
    pub().declare("has_folder", user);
    pub().declare("has_prac", QStringLiteral("0012"));
    pub().declare("has_imie", QStringLiteral("Jan"));
    pub().declare("has_nazwisko", QStringLiteral("Kowalski"));
    const std::vector<ReceiptLine> lines{{QStringLiteral("Kawa"), 1, 10.00, 23}};

    ScopedRecordingRunner runner;
    // The program file is looked for before anything is run, so the user gets a message and no
    // call is recorded.
    EXPECT_FALSE(fiscalise(lines));
    EXPECT_EQ(port.messages().value(0), QStringLiteral("Brak programu komunikacyjnego FISK_WOX - fiskalizacja niemożliwa..."));
    EXPECT_TRUE(runner.calls.empty());

    QFile exe(prg + QStringLiteral("/fisk_wox.exe"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    QByteArray sent;
    // The command file is gone after the call, so its contents are kept in sent while the program
    // is supposed to be running.
    runner.onRun = zep::testing::fiscalProgramAnswering(sent);
    FiscalReceipt receipt;
    receipt.description = QStringLiteral("Paragon");
    EXPECT_TRUE(fiscalise(lines, receipt));
    ASSERT_EQ(runner.calls.size(), 1u);
    const QStringList& args = runner.calls[0].arguments;
    ASSERT_EQ(args.size(), 4);
    // The port number is declared as 2.0 and must reach the command line as a bare 2.
    EXPECT_EQ(args.mid(0, 3), (QStringList{QStringLiteral("T"), QStringLiteral("COM"), QStringLiteral("2")}));
    // The employee code 0012 is widened to six digits in the file name.
    EXPECT_TRUE(QFileInfo(args[3]).fileName().startsWith(QStringLiteral("PAR_000012"))) << args[3].toStdString();
    EXPECT_TRUE(args[3].endsWith(QStringLiteral(".FSK")));
    EXPECT_FALSE(QFile::exists(args[3])); // erased after the answer
    // No second note is set in the receipt, so the employee's initials, J.K, are used.
    EXPECT_TRUE(sent.endsWith("@BEG@UW1Paragon@END@BEG@UW2J.K@END")) << sent.toStdString();

    // The answer comes back in the same file that carried the commands. Text that reports an error
    // makes the receipt fail and is shown to the user.
    runner.onRun = [](const RecordingRunner::Call& call) {
        QFile f(call.arguments.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("BLAD 12");
    };
    EXPECT_FALSE(fiscalise(lines));
    EXPECT_EQ(port.messages().last(), QStringLiteral("Fiskalizacja nie powiodła się...\nBLAD 12"));
}

TEST(AccountPatterns, Matching)
{
    // The question marks are built by count because two of them before a dash form a trigraph in
    // language modes that still have trigraphs.
    const QString any = QString(3, u'?') + u'-' + QString(4, u'?') + u'-' + QString(6, u'?');
    const QString acc = QStringLiteral("201-0001-000003");
    const QString a = QStringLiteral("201-") + QString(4, u'?') + u'-' + QString(6, u'?');
    // The second and third arguments are patterns to include, the last two patterns to exclude. A
    // pattern of question marks alone counts as not set, so it neither lets an account in nor
    // keeps one out.
    EXPECT_TRUE(test_zgod4(acc, a, any, any, any));
    EXPECT_FALSE(test_zgod4(acc, a, any, QStringLiteral("201-0001-") + QString(6, u'?'), any));
    EXPECT_TRUE(test_zgod4(acc, QStringLiteral("301"), a, any, any)); // either include pattern
    // The other include pattern is all question marks and does not rescue the account.
    EXPECT_FALSE(test_zgod4(acc, QStringLiteral("301"), any, any, any));
    EXPECT_TRUE(comp_str(QStringLiteral("ABC"), QStringLiteral("A?C"), 3));
    EXPECT_FALSE(comp_str(QStringLiteral("ABD"), QStringLiteral("A?C"), 3));
    // Only the first two characters are compared.
    EXPECT_TRUE(por_kod(QStringLiteral("12345"), QStringLiteral("12"), 2));
    // Blanks become zeros and the text is filled up to 15 places, while the places after the third
    // and the seventh digit always become dashes. So the 1 starts the second group and the 3
    // starts the third.
    EXPECT_EQ(fill_knt(QStringLiteral("201 1    3")), QStringLiteral("201-1000-300000"));

    // Strict mode: the pattern's length names the level.
    EXPECT_TRUE(test_zgod(QStringLiteral("201-0000-000000"), QStringLiteral("201"), true));
    EXPECT_FALSE(test_zgod(acc, QStringLiteral("201"), true));
    EXPECT_TRUE(test_zgod(QStringLiteral("201-0001-000000"), QStringLiteral("201-0001"), true));
    EXPECT_FALSE(test_zgod(QStringLiteral("201-0000-000000"), QStringLiteral("201-0000"), true));
    EXPECT_TRUE(test_zgod(acc, QStringLiteral("201-0001-000003"), true));
    EXPECT_FALSE(test_zgod(QStringLiteral("201-0001-000000"), QStringLiteral("201-0001-000000"), true));
}

TEST_F(SuiteRoutines, ColoursFontsAndTaskColours)
{
    EXPECT_EQ(check_kolor(5), QStringLiteral("255,0,0"));
    EXPECT_EQ(check_kolor(16), QStringLiteral("128,0,128"));
    EXPECT_EQ(check_kolor(17), QStringLiteral("255,255,255"));

    // Has to run before the reads below, since reading an undeclared variable throws.
    INIT_KOLOR();
    EXPECT_EQ(pub().text("wyn_02"), QStringLiteral("0,0,0,255,255,0"));
    EXPECT_EQ(pub().text("wyn_06"), QStringLiteral("0,0,0,255,0,0"));
    // A colour is one number, red + 256 x green + 65536 x blue, so this is yellow.
    EXPECT_EQ(pub().number("col_back"), 255 + 256.0 * 255);
    EXPECT_EQ(pub().number("col_sort"), 206 + 256.0 * 204 + 65536.0 * 187);
    EXPECT_EQ(INIT_FONT(), QString());
    EXPECT_EQ(pub().text("men_akt_1"), QStringLiteral("\"Arial\",14"));
    EXPECT_EQ(pub().text("men_akt_2"), QStringLiteral("\"Arial\",18"));

    pub().declare("kol_3r", 300.0);
    pub().declare("kol_3g", 10.0);
    // The red part of 300 is cut to 255, and the undeclared blue part counts as 0.
    EXPECT_EQ(line_kol(QStringLiteral("3")), 255 + 256.0 * 10);
    // With no parts declared for a line, the answer is light grey.
    EXPECT_EQ(line_kol(QStringLiteral("x")), 240 + 256.0 * 240 + 65536.0 * 240);

    pub().declare("op_kat2", QStringLiteral("Serwis"));
    EXPECT_EQ(fun_crmk(2), QStringLiteral(" [ 2]  Serwis"));
    // A category without its variable gives a fixed word instead of an exception.
    EXPECT_EQ(fun_crmk(11), QStringLiteral("niezdefiniowana"));

    // The present moment is passed in, so the results do not depend on the day the test runs.
    const QDateTime now(QDate(2017, 3, 14), QTime(12, 0));
    const auto rgb = [](int r, int g, int b) { return r + 256.0 * g + 65536.0 * b; };
    // Against noon on 14 March, a new task turns red from an earlier day, brown from an earlier
    // hour of the same day, yellow later that day and green on a later day.
    EXPECT_EQ(fun_kol_stat("NEW", QDate(2017, 3, 13), "10:00", "ZEP", now), rgb(255, 0, 0));
    EXPECT_EQ(fun_kol_stat("NEW", QDate(2017, 3, 14), "10:00", "ZEP", now), rgb(192, 128, 0));
    EXPECT_EQ(fun_kol_stat("NEW", QDate(2017, 3, 14), "13:00", "ZEP", now), rgb(255, 255, 0));
    EXPECT_EQ(fun_kol_stat("NEW", QDate(2017, 3, 15), "10:00", "ZEP", now), rgb(0, 255, 0));
    EXPECT_EQ(fun_kol_stat("AKT", QDate(), "", "ZEP", now), rgb(0, 255, 255));
    // An unknown status falls back to a background that depends on the code given: white for TAZ,
    // grey for ZEP.
    EXPECT_EQ(fun_kol_stat("XXX", QDate(), "", "TAZ", now), rgb(255, 255, 255));
    EXPECT_EQ(fun_kol_stat("XXX", QDate(), "", "ZEP", now), rgb(240, 240, 240));
}

TEST_F(SuiteRoutines, SmallLookUps)
{
    const QString code17 = QStringLiteral("ABCDEFGHIJ1234567");
    // The code is the text between two # marks. The longer reading of 17 characters is tried
    // before the one of 10.
    EXPECT_EQ(ko_gib(QStringLiteral("x#") + code17 + QStringLiteral("#")), code17);
    // A "#" 11 places after the first does not cut a 17-character code short.
    EXPECT_EQ(ko_gib(QStringLiteral("#ABCDEFGHIJ#234567#")), QStringLiteral("ABCDEFGHIJ#234567"));
    EXPECT_EQ(ko_gib(QStringLiteral("#0123456789#")), QStringLiteral("0123456789"));
    EXPECT_EQ(ko_gib(QStringLiteral("no marks")), QString());
    EXPECT_EQ(dto_(QDate(2017, 3, 14)), QStringLiteral("2017-03-14"));
    // A null date gives a zero date of the same width, so columns stay aligned.
    EXPECT_EQ(dto_(QDate()), QStringLiteral("0000-00-00"));
    EXPECT_EQ(dt6(QDate(2017, 3, 14)), QStringLiteral("170314"));

    EXPECT_TRUE(is_dat_ok(QDate(2000, 1, 1), true)); // no minimum date set
    // The limit is kept as text in year, month, day order, and the limit day itself is allowed.
    pub().declare("rtc_min_dat", QStringLiteral("20170301"));
    EXPECT_TRUE(is_dat_ok(QDate(2017, 3, 1), true));
    EXPECT_FALSE(is_dat_ok(QDate(2017, 2, 28), true));
    // One message after three checks shows that accepted dates stay silent.
    EXPECT_EQ(port.messages(), QStringList{QStringLiteral("Minimalna data operacji to: 2017.03.01")});
}

// Both look-ups search an open table by its index and build a line from the columns that hold
// something. An unknown key gives an empty text, not an error.
TEST_F(SuiteRoutines, ArrearsAndBranchQuantities)
{
    makeTable(QStringLiteral("ODC"), {{"NIP", 'C', 0, 13}, {"NAZWA_1", 'C', 0, 20}, {"ZALEGA_0", 'N', 0, 10, 2},
                                      {"ZALEGA_1", 'N', 0, 10, 2}, {"ZALEGA_2", 'N', 0, 10, 2},
                                      {"ZALEGA_3", 'N', 0, 10, 2}, {"ZALEGA_4", 'N', 0, 10, 2}},
              {{"NIP", "NIP", "", false}});
    add("ODC", {{"NIP", "1234567890"}, {"NAZWA_1", "Hurtownia Łódź"}, {"ZALEGA_1", 100.0}, {"ZALEGA_3", -100.0}});
    // The dashes of the tax number are dropped before the search. Columns 0, 2 and 4 are empty and
    // left out, and as 100.00 and -100.00 cancel out the text ends by saying nothing is owed.
    EXPECT_EQ(fun_zaleg(QStringLiteral("123-456-78-90")),
              QStringLiteral("Centr.baz.dan.> Hurtownia Łódź   [1] 100.00 zł, [3] -100.00 zł,  - brak zaległości "
                             "płatniczych\r\n\r\n"));
    EXPECT_EQ(fun_zaleg(QStringLiteral("999")), QString());

    makeTable(QStringLiteral("ODZ"), {{"KOD", 'C', 0, 10}, {"ODZ_0_KS", 'N', 0, 10, 1}, {"ODZ_1_KS", 'N', 0, 10, 1},
                                      {"ODZ_2_KS", 'N', 0, 10, 1}, {"ODZ_3_KS", 'N', 0, 10, 1},
                                      {"ODZ_4_KS", 'N', 0, 10, 1}},
              {{"KOD", "KOD", "", false}});
    add("ODZ", {{"KOD", "T1"}, {"ODZ_0_KS", 5.0}, {"ODZ_2_KS", 2.5}, {"ODZ_3_KS", -1.0}});
    // The setting is read by position, so 25 blanks put the number in its place.
    pub().declare("std_param", QString(25, u' ') + QStringLiteral(" 2"));
    EXPECT_EQ(info_odz(QStringLiteral("T1")), QStringLiteral(" 5.0[0]"));
    // TAK adds the other branches to branch 0. The empty branch 1 and the negative branch 3 do not
    // appear.
    EXPECT_EQ(info_odz(QStringLiteral("T1"), QStringLiteral("TAK")), QStringLiteral(" 5.0[0] 2.5[2]"));
    EXPECT_EQ(info_odz(QStringLiteral("T9")), QString());
}

// Writes the rows of an open table as a tagged text package and checks it in both modes, with and
// without empty optional tags. The package goes beside the target file, with the same name and
// another extension.
TEST_F(SuiteRoutines, AccountingPackage)
{
    const std::vector<store::FieldDesc> fields{
        {"NR_DOK", 'N', 0, 6},      {"SYMBOL", 'C', 0, 4},      {"DOKUMENT", 'C', 0, 10},  {"Z_DNIA", 'D'},
        {"DATA_PLAT", 'D'},         {"FORMA_PLAT", 'C', 0, 10}, {"DOK_ID", 'C', 0, 8},     {"KURS", 'N', 0, 12, 6},
        {"WSKAZNIK", 'C', 0, 2},    {"KONTO", 'C', 0, 15},      {"STRONA", 'C', 0, 2},     {"KWOTA", 'N', 0, 12, 2},
        {"ILOSC", 'N', 0, 10, 2},   {"WALUTA", 'C', 0, 3},      {"OPIS", 'C', 0, 30},      {"OPIS_2", 'C', 0, 30},
        {"KAT_1", 'C', 0, 10},      {"KAT_2", 'C', 0, 10},      {"SYMBOL_K", 'C', 0, 4},   {"DOKUMENT_K", 'C', 0, 10},
        {"Z_DNIA_K", 'D'},          {"NAZWA", 'C', 0, 20},      {"NAZWA_1", 'C', 0, 20},   {"NAZWA_2", 'C', 0, 20},
        {"NAZWA_3", 'C', 0, 20},    {"NAZWA_4", 'C', 0, 20},    {"NIP", 'C', 0, 13},
    };
    makeTable(QStringLiteral("SRC"), fields, {});
    const QString target = dir.filePath(QStringLiteral("LP170331.DBF"));
    const QString package = dir.filePath(QStringLiteral("LP170331.cLUN"));
    ASSERT_TRUE(gen_cLUN(QStringLiteral("SRC"), target));
    // A table without rows still gives a complete wrapper. Its label is made from the file name:
    // LP170331 gives the symbol filled up to six places and the date 20170331.
    EXPECT_EQ(read(package), QByteArray("<#PAKIET-START\r\n<#oznaczenie=LP    20170331\r\n<#PAKIET-STOP\r\n"));
    // An alias that is not open is refused.
    EXPECT_FALSE(gen_cLUN(QStringLiteral("NOSUCH"), target));

    const store::Date day{2017, 3, 31};
    // The two rows are the two sides of one booking, debit and credit for the same amount, with
    // different row numbers and the same document.
    add("SRC", {{"NR_DOK", 7}, {"SYMBOL", "LP"}, {"DOKUMENT", "03/17"}, {"Z_DNIA", day}, {"KONTO", "231-0001-000001"},
                {"STRONA", "WN"}, {"KWOTA", 1234.5}, {"OPIS", "Płace marzec"}, {"NAZWA_1", "Jan Żak"}});
    add("SRC", {{"NR_DOK", 8}, {"SYMBOL", "LP"}, {"DOKUMENT", "03/17"}, {"Z_DNIA", day}, {"KONTO", "404"},
                {"STRONA", "MA"}, {"KWOTA", 1234.5}, {"OPIS", "Płace"}});
    makeTable(QStringLiteral("VATC"), {{"NR_DOK", 'N', 0, 6}, {"STAWKA", 'N', 0, 3}, {"NETTO", 'N', 0, 12, 2},
                                       {"VAT", 'N', 0, 12, 2}, {"NETTO_PLN", 'N', 0, 12, 2}, {"VAT_PLN", 'N', 0, 12, 2}},
              {});
    add("VATC", {{"NR_DOK", 7}, {"STAWKA", 8}, {"NETTO", 100.0}, {"VAT", 8.0}, {"NETTO_PLN", 100.0}, {"VAT_PLN", 8.0}});
    // This tax row belongs to number 8, the second row of the document, so it must not reach the
    // package.
    add("VATC", {{"NR_DOK", 8}, {"STAWKA", 23}, {"NETTO", 1.0}, {"VAT", 0.23}});
    ASSERT_TRUE(gen_cLUN(QStringLiteral("SRC"), target, true, QStringLiteral("VATC")));
    const QString text = cp1250Text(read(package));
    // Rows differing only in nr_dok stay one document, whose VAT rows are those of the first.
    EXPECT_EQ(text.count(QStringLiteral("<#DOKUMENT-START")), 1);
    EXPECT_EQ(text.count(QStringLiteral("<#DEKRET-START")), 2);
    EXPECT_EQ(text.count(QStringLiteral("<#VAT-START")), 1);
    // The exact blanks in these tags are part of the check, since the indent grows by three for
    // each open block.
    EXPECT_TRUE(text.contains(QStringLiteral("         <#kwota=1234.50\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("            <#nazwa_1=Jan Żak\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("         <#stawka= 8\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<#opis=Płace marzec\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("<#wskaznik=")));
    EXPECT_FALSE(text.contains(QStringLiteral("<#kurs=")));

    // Not omitting: the optional tags come with empty values and zero dates.
    ASSERT_TRUE(gen_cLUN(QStringLiteral("SRC"), target, false, QString()));
    const QString full = cp1250Text(read(package));
    EXPECT_TRUE(full.contains(QStringLiteral("      <#wskaznik=\r\n      <#data_plat=0000-00-00\r\n")));
    EXPECT_TRUE(full.contains(QStringLiteral("<#z_dnia_k=0000-00-00\r\n")));
    // An empty alias for the tax table leaves the tax blocks out.
    EXPECT_FALSE(full.contains(QStringLiteral("<#VAT-START")));

    // An independent reading of the file: every block closes in order, every line is one tag.
    QProcess py;
    // The script keeps a stack of open blocks. A START line must be indented by three blanks for
    // each block already open, and a STOP line must name the block opened last. Every line has to
    // end in CR and LF, and the file must decode as code page 1250.
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys
data = open(sys.argv[1], 'rb').read().decode('cp1250')
assert data.endswith('\r\n')
stack = []
for line in data.split('\r\n')[:-1]:
    indent = len(line) - len(line.lstrip(' '))
    body = line.lstrip(' ')
    assert body.startswith('<#'), line
    body = body[2:]
    if body.endswith('-START'):
        assert indent == 3 * len(stack), line
        stack.append(body[:-6])
    elif body.endswith('-STOP'):
        assert stack.pop() == body[:-5], line
        assert indent == 3 * len(stack), line
    else:
        assert '=' in body, line
assert not stack
print('ok')
)PY"),
                                          package});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray("ok")) << py.readAllStandardError().toStdString();
}

// The cases run in order on one table and build on each other: each accepted registration becomes
// the previous one for the next case. The refused ones must leave no row.
TEST_F(SuiteRoutines, TimeClockRegistrations)
{
    makeTable(QStringLiteral("KODY"), {{"KOD", 'C', 0, 4}, {"IMIE", 'C', 0, 15}, {"NAZWISKO", 'C', 0, 20}},
              {{"KODY1", "KOD", "", false}});
    add("KODY", {{"KOD", "JK01"}, {"IMIE", "Jan"}, {"NAZWISKO", "Kowalski"}});
    // The second index groups registrations by user, the first orders them by time alone.
    makeTable(QStringLiteral("LOB"), {{"USER", 'C', 0, 4}, {"TIME_REJ", 'T'}, {"DIR", 'C', 0, 1}},
              {{"LOB1", "TTOC(TIME_REJ)", "", false}, {"LOB2", "USER+TTOC(TIME_REJ)", "", false}});
    pub().declare("has_user", QStringLiteral("JK01"));
    const QDateTime t0(QDate(2017, 3, 14), QTime(8, 0, 0));
    const QString minute = QStringLiteral("Pomiędzy zapisami tego samego użytkownika musi upłynąć co najmniej jedna minuta");
    struct Case {
        const char* dir;
        int afterSeconds;
        QString refusal;
    } cases[] = {
        {"O", 0, QStringLiteral("Żeby WYJŚĆ należy najpierw WEJŚĆ")},
        {"I", 0, QString()},
        {"I", 30, minute},
        {"I", 120, QStringLiteral("Żeby WEJŚĆ należy najpierw WYJŚĆ")},
        {"O", 3600, QString()},
        {"O", 7200, QStringLiteral("Żeby WYJŚĆ należy najpierw WEJŚĆ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterSeconds);
        EXPECT_EQ(rej_ob(QString::fromLatin1(c.dir), t0.addSecs(c.afterSeconds)), c.refusal);
    }
    const std::vector<ClockRow> rows = ref_ob(QDate(2017, 3, 14));
    // Six attempts give two rows: the entry at 08:00 and the exit an hour later.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].person, QStringLiteral("Jan Kowalski"));
    EXPECT_EQ(rows[0].entry, QStringLiteral("08:00:00"));
    // Each registration has a row of its own, so an entry row has no exit time.
    EXPECT_EQ(rows[0].exit, QString());
    EXPECT_EQ(rows[1].exit, QStringLiteral("09:00:00"));
    EXPECT_TRUE(ref_ob(QDate(2017, 3, 15)).empty());
}

TEST_F(SuiteRoutines, PrinterListAndLabelProgram)
{
    const QString suite = suiteFolder();
    ASSERT_TRUE(QDir().mkpath(suite));
    // A name full of characters that a shell or a list reader could trip over; it has to come
    // through both unchanged.
    const QString quoted = QStringLiteral("HP \"Laser\" 1; rm -rf x");
    ASSERT_TRUE(writePrinterList(suite, {{"DUV", 7, quoted}, {"YOL", 2, QString()}, {"TAZ", 1, QStringLiteral("Epson")}}));
    // Fields are separated by tabs, and quotes inside a name are written as they are, not doubled.
    EXPECT_EQ(read(suite + QStringLiteral("/lista_drukarek.csv")).left(19), QByteArray("\"DUV\"\t7\t\"HP \"Laser\""));
    ASSERT_EQ(readPrinterList(suite).size(), 3u);
    pub().declare("has_fol_prt", QString());
    EXPECT_EQ(ask_druk(QStringLiteral("TAZ"), 1, true), QStringLiteral("Epson"));
    // Without the third argument the name comes wrapped as a clause to be put into a print
    // command.
    EXPECT_EQ(ask_druk(QStringLiteral("TAZ"), 1), QStringLiteral(" NAME \"Epson\""));
    EXPECT_EQ(ask_druk(QStringLiteral("YOL"), 2), QString()); // chosen at print time
    EXPECT_EQ(ask_druk(QStringLiteral("PUN"), 1), QString());
    EXPECT_EQ(ask_druk(QStringLiteral("taz"), 1), QString()); // codes match exactly

    // The first line for a slot answers; blanks around a name do not count; a file in the
    // user's printer folder is used alone.
    {
        QFile list(suite + QStringLiteral("/lista_drukarek.csv"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The list holds a blank line and ends with the 0x1A end mark, and neither may count as an
        // entry.
        list.write("\"TAZ\"\t1\t\"  Pierwsza  \"\r\n\r\n\"TAZ\"\t1\t\"Druga\"\r\n\x1a");
    }
    EXPECT_EQ(ask_druk(QStringLiteral("TAZ"), 1, true), QStringLiteral("Pierwsza"));
    const QString own = dir.filePath(QStringLiteral("own"));
    QDir().mkpath(own);
    ASSERT_TRUE(writePrinterList(own, {{"YOL", 1, QStringLiteral("Biurowa")}}));
    pub().set("has_fol_prt", own);
    EXPECT_EQ(ask_druk(QStringLiteral("YOL"), 1, true), QStringLiteral("Biurowa"));
    // The user's own list has no line for TAZ, and the suite's list is not asked instead.
    EXPECT_EQ(ask_druk(QStringLiteral("TAZ"), 1, true), QString());
    pub().set("has_fol_prt", QString());
    // The label program takes its printer from slot 7 of DUV, so the list is written anew with
    // that line.
    ASSERT_TRUE(writePrinterList(suite, {{"DUV", 7, quoted}}));

    // The label program gets the printer name as one argument, quotes and blanks and all.
    const QString labels = dir.filePath(QStringLiteral("labels"));
    QDir().mkpath(labels);
    const QString args = dir.filePath(QStringLiteral("args.txt"));
    QFile script(labels + QStringLiteral("/QX_LAB_PRINT.EXE"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes each argument on a line of its own, which shows where one ends and the
    // next begins. The system starts it by its first line, whatever the extension says.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + args.toUtf8() + "\"\n");
    // Must be closed before it is started: Linux refuses to run a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    pub().declare("std_lab_pth", labels);
    const QString label = dir.filePath(QStringLiteral("etykieta.lab"));
    QFile l(label);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.close();
    EXPECT_TRUE(dymo_lab_dr(QStringLiteral("A4"), label));
    // The arguments are read straight after the call, so the routine has to wait for the program
    // to finish.
    EXPECT_EQ(QString::fromUtf8(read(args)), QStringLiteral("A4\n") + label + QStringLiteral("\n") + quoted + QStringLiteral("\n"));
    // The label file is used up by printing and erased.
    EXPECT_FALSE(QFile::exists(label));
}

TEST_F(SuiteRoutines, PassPhraseAndLaunchers)
{
    // The stored text is the length of the phrase, a colon and the hash. Letter case does not
    // count, but a leading blank does.
    const QString stored = hashPassPhrase(QStringLiteral("Tajne1"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QStringLiteral("TAJNE1")));
    EXPECT_TRUE(checkPassPhrase(QStringLiteral("tajne1"), stored));
    EXPECT_FALSE(checkPassPhrase(QStringLiteral("tajne"), stored));
    EXPECT_TRUE(checkPassPhrase(QStringLiteral("TAJNE1 i więcej"), stored)); // what follows the phrase does not count
    EXPECT_FALSE(checkPassPhrase(QStringLiteral(" tajne1"), stored));
    // A bare hash, as stored before the length was kept beside it: the whole text counts.
    ASSERT_TRUE(stored.startsWith(QStringLiteral("6:")));
    // Skips the length and its colon, which leaves the bare hash.
    EXPECT_TRUE(checkPassPhrase(QStringLiteral("tajne1"), stored.mid(2)));
    EXPECT_FALSE(checkPassPhrase(QStringLiteral("tajne1x"), stored.mid(2)));
    EXPECT_FALSE(checkPassPhrase(QString(), stored));
    // With nothing stored, no phrase is accepted.
    EXPECT_FALSE(checkPassPhrase(QStringLiteral("x"), QString()));

    EXPECT_FALSE(tak_nie(QStringLiteral("Obsługa wiersza polecenia"), stored)); // no dialog: refused
    int windows = 0;
    suiteHooks().com_line = [&] {
        ++windows;
        // By the time the window opens, the open tables must already be closed.
        EXPECT_EQ(workAreas().current(), nullptr);
    };
    // Opened so that comm_line has a table to close.
    makeTable(QStringLiteral("ODC"), {{"NIP", 'C', 0, 13}}, {});
    comm_line();
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(workAreas().isOpen("ODC"));

    // The FTP deletion reports what the client said.
    pub().declare("con_fol", QStringLiteral("/in/"));
    // With no client set the deletion counts as failed.
    EXPECT_FALSE(del_ftp(QStringLiteral("a.txt")));
    QString asked;
    suiteHooks().FptDelete = [&](const QString&, const QString&, const QString&, const QString& remote) {
        asked = remote;
        return false;
    };
    EXPECT_FALSE(del_ftp(QStringLiteral("a.txt")));
    // The folder setting is put in front of the name as it stands, so it has to end with a slash.
    EXPECT_EQ(asked, QStringLiteral("/in/a.txt"));
    // The hooks hold references to local variables of this test and must be gone before it
    // returns.
    suiteHooks() = SuiteHooks();
}

// Prints a heading, a label and a number to the report file. The order matters: sprawdz_druk opens
// the printout and stop_druk closes it and hands the file to the viewer.
TEST_F(SuiteRoutines, LinePrintingToTheReportFile)
{
    pub().declare("pri_prn", QStringLiteral("0"));
    pub().declare("pri_prt", QStringLiteral("A"));
    pub().declare("pd_tppl", QStringLiteral("N"));
    pub().declare("line_adr1", QStringLiteral("Firma Łąka"));
    pub().declare("line_adr2", QStringLiteral("ul. Polna 1"));
    pub().declare("line_adr3", QStringLiteral("00-001 Gdańsk"));
    QString shown;
    linePrinterHooks().showTextFile = [&](const QString& path) { shown = path; };
    ASSERT_TRUE(sprawdz_druk());
    int ll = 0;
    firm_nagl(ll);
    // The line counter is passed by reference and grows by the three heading lines.
    EXPECT_EQ(ll, 3);
    ldr(QStringLiteral("Suma:"));
    // The label takes columns 0 to 4. The nine-character picture is placed so that its last digit
    // stands in column 15, counted from 0, which leaves three blanks after the colon.
    dr_liczba(1234.5, QStringLiteral("99,999.99"), 15);
    stop_druk();
    EXPECT_EQ(shown, QDir::current().filePath(QStringLiteral("RAPORT.TXT")));
    // Polish letters are written as plain ones with this setting.
    EXPECT_EQ(read(shown).toStdString(), std::string("Firma Laka\r\nul. Polna 1\r\n00-001 Gdansk\r\nSuma:   1,234.50\r\n"));
    // The hook writes to a local variable and must not outlive the test.
    linePrinterHooks() = LinePrinterHooks();

    // The control texts of the printer languages.
    const PrinterControls pcl = printerControlsFor(QStringLiteral("P"), QStringLiteral("19U"));
    EXPECT_EQ(pcl.p10, QStringLiteral("\x1b&k5W\x1b&k5W\x1b(19U\x1b(s0p10h12v0b3T"));
    EXPECT_EQ(printerControlsFor(QStringLiteral("H"), QString()).scl1, QString());
    const PrinterControls epson = printerControlsFor(QStringLiteral("E"), QString());
    EXPECT_EQ(epson.p20, QStringLiteral("\x12\x1bP\x1bW0\x1bM\x0f"));
    EXPECT_EQ(printerControlsFor(QStringLiteral("A"), QString()).wysuw, QString());
}

} // namespace
