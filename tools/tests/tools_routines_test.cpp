/*
 * Checks the tools routines from text conversion to contractor import. Most of these routines take
 * their input from shared state: public variables reached by pub(), public arrays reached by
 * pubArrays(), and tables open in work areas. A test therefore declares that state first, calls
 * the routine, and reads the result from its return value, the same variables or the tables. The
 * Tools fixture gives a test its own folder and an emptied registry, and ContractorImport adds a
 * contractor table and an import folder on top. A recording printer device and a recording program
 * runner catch what would otherwise leave the process.
 */
#include "tools/barcodes.h"
#include "tools/categories.h"
#include "tools/contractor_import.h"
#include "tools/fiscal_printer.h"
#include "tools/product_sets.h"
#include "tools/text_functions.h"
#include "tools/vat_footer.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/fiscal.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/program_runner.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "shared/store/cdx_index.h"
#include "shared/store/table.h"
#include "testsupport/free_table.h"
#include "shell/declare.h"
#include "testsupport/fiscal_program.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace {

// The one application of the binary, for drawing bar images; never destroyed.
void guiApp()
{
    // Static, because QGuiApplication keeps a reference to argc and uses argv as long as it lives,
    // which here is until the process ends.
    static int argc = 1;
    static char name[] = "zep_tools_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object at a time, so a second test that draws images must reuse
    // the first one.
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

// A temporary current folder with free tables of the calling program, a fresh registry, and
// a scripted dialog port.
class Tools : public ::testing::Test {
protected:
    // The registry is emptied before the declarations, so that a variable left by a test without
    // this fixture cannot change the outcome.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Kept so that TearDown can lead the process out of the temporary folder, which is deleted
        // together with the fixture.
        saved = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        pub().releaseAll();
        pub().declare("glob_open", QStringLiteral("NOSELECT"));
        pub().declare("glob_bar", QString());
        setDrivesRoot(dir.filePath(QStringLiteral("drives")));
    }
    // Runs before the members are destroyed: the tables are closed and the old current folder is
    // restored while the temporary folder still exists.
    void TearDown() override
    {
        (void)workAreas().closeAll();
        (void)workAreas().select(1);
        pub().releaseAll();
        QDir::setCurrent(saved);
    }
    void makeTable(const QString& alias, std::vector<store::FieldDesc> fields, std::vector<store::IndexTagDef> tags)
    {
        // The position of a tag in the list is its order number: setOrder(1) later chooses the
        // first one, and setOrder(0) the plain record order.
        zep::testing::openFreeTable(dir.path(), alias, fields, tags);
    }
    static void add(const char* alias, std::initializer_list<std::pair<const char*, store::Value>> fields)
    {
        zep::testing::appendTo(alias, fields);
    }
    // The alias must be open already, because the cursor is dereferenced without a check.
    static store::Cursor& at(const char* alias) { return *workAreas().cursor(alias); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    QString saved;
    // Built before SetUp runs and destroyed before the folder, so dialogs are scripted for the
    // whole test; messages() lets a test read what the user would have been told.
    ScopedScriptedDialogs port;
};

// These routines work on their arguments alone, so no fixture and no tables are needed.
TEST(TextFunctions, Table)
{
    // One underscore for each character that is replaced: Ł, ó, ź and the space give four of them,
    // while d and 1 stay.
    EXPECT_EQ(only_asc(QStringLiteral("Łódź 1")), QStringLiteral("__d__1"));
    // The second argument lists further characters to keep, here the space.
    EXPECT_EQ(only_asc(QStringLiteral("a b"), QStringLiteral(" ")), QStringLiteral("a b"));
    // The leading NIE turns the list round. Read as a plain list of kept characters, "NIE " would
    // have let the space through.
    EXPECT_EQ(only_asc(QStringLiteral("a b"), QStringLiteral("NIE ")), QStringLiteral("a_b"));
    // After the punctuation is dropped, the count of digits decides: ten digits stay as they are,
    // while the nine of the next case get 48 in front.
    EXPECT_EQ(to_tel(QStringLiteral("(22) 123-45-67 8")), QStringLiteral("2212345678"));
    EXPECT_EQ(to_tel(QStringLiteral("601 202 303")), QStringLiteral("48601202303"));
    EXPECT_EQ(cnv_kom(QStringLiteral("+48 601 202 303")), QStringLiteral("601202303"));
    // Leading blanks become zeros and the width stays, but a wholly blank text is left blank
    // instead of turning into a number.
    EXPECT_EQ(add_zero(QStringLiteral("  12")), QStringLiteral("0012"));
    EXPECT_EQ(add_zero(QStringLiteral("   ")), QStringLiteral("   "));
    // The blank lines at the end go together with the last line feed, while the carriage return
    // after the text stays. Text of nothing but white space becomes empty.
    EXPECT_EQ(del_ch13(QStringLiteral("ala\r\n  \r\n\r\n")), QStringLiteral("ala\r"));
    EXPECT_EQ(del_ch13(QStringLiteral(" \n ")), QString());
    // Replacing a character by itself has to come to an end; a loop that ran until none was left
    // would not.
    EXPECT_EQ(rep_znak(QStringLiteral("a-b-c"), u'-', u'-'), QStringLiteral("a-b-c"));
    EXPECT_EQ(rep_znak(QStringLiteral("a-b-c"), u'-', u'+'), QStringLiteral("a+b+c"));
    EXPECT_EQ(del_space(QStringLiteral(" a b ")), QStringLiteral("ab"));
    // ą and ~ are dropped and the rest moves left, then blanks fill the text up to its old length
    // of seven, as a field of fixed width needs.
    EXPECT_EQ(check_letters(QStringLiteral("ą@b~c  ")), QStringLiteral("@bc    "));
    // The second argument is the least number of decimals, not the exact one: 2.5 is filled up to
    // 2.50, 0.125 keeps its three decimals despite the 1, and 1.23456 is rounded to four.
    EXPECT_EQ(round_spec(2.5, 2), QStringLiteral("2.50"));
    EXPECT_EQ(round_spec(1.23456, 0), QStringLiteral("1.2346"));
    EXPECT_EQ(round_spec(7, 0), QStringLiteral("7"));
    EXPECT_EQ(round_spec(0.125, 1), QStringLiteral("0.125"));
    EXPECT_EQ(dtogr(QDate(2017, 3, 14)), QStringLiteral("14.03.2017"));
    EXPECT_EQ(fk_dop(QString()), QString());
    EXPECT_EQ(fk_dop(QStringLiteral("K")), QStringLiteral("/K"));
    // In these calls one number differs from the other four, and the answer follows that one: the
    // fifth for X, the second for D.
    EXPECT_FALSE(check_rodzaj(QStringLiteral("X"), 1, 1, 1, 1, 0));
    EXPECT_TRUE(check_rodzaj(QStringLiteral("X"), 0, 0, 0, 0, 5));
    EXPECT_FALSE(check_rodzaj(QStringLiteral("D"), 1, 0, 1, 1, 1));
    const QDate day(2017, 3, 14);
    // With no dates there is no first contact to report; one date on the day gives true, and an
    // earlier date beside it gives false again.
    EXPECT_FALSE(test_first_c({}, {}, {}, day));
    EXPECT_TRUE(test_first_c(QDateTime(day, QTime(8, 0)), {}, {}, day));
    EXPECT_FALSE(test_first_c(QDateTime(day, QTime(8, 0)), QDateTime(day.addDays(-1), QTime(8, 0)), {}, day));
    // Polish letters, repeated letters and an empty text, each shorter than the width of 6.
    for (const QString& t : {QStringLiteral("Żółć"), QStringLiteral("aaa"), QStringLiteral("")}) {
        const QString s = szyfr_c(t, 6);
        // Four characters are written for each of the 6 positions, whatever the length of the
        // text.
        EXPECT_EQ(s.size(), 24);
        // The text comes back at full width, filled with NUL characters: "aaa" returns as three
        // letters and three NULs, so a caller has to cut them off.
        EXPECT_EQ(deszyfr_c(s, 6), t.leftJustified(6, QChar(0)).replace(QChar(0), QChar(0)));
    }
    // The same letter gives a different group of four at each of the two places, so the position
    // takes part in the coding.
    EXPECT_NE(szyfr_c(QStringLiteral("aa"), 2).left(4), szyfr_c(QStringLiteral("aa"), 2).mid(4));
    // Only serial devices: no other file or device, whatever its name.
    const QString notSerial = QStringLiteral("Error %1. ").arg(ENOTTY);
    // Error 2 means that no such device exists; the paths that do exist must fail as no terminal
    // line. The one that begins with /dev/ttyS0 but climbs out to another file shows that looking
    // at the start of a name is not enough. Just the beginning of each answer is compared, up to
    // the error number.
    for (const auto& [port, answer] : std::vector<std::pair<const char*, QString>>{
             {"COM99", QStringLiteral("Error 2. ")},
             {"COMx", QStringLiteral("Error 2. ")},
             {"/dev/ttyS99", QStringLiteral("Error 2. ")},
             {"/etc/hostname", notSerial},
             {"/dev/null", notSerial},
             {"/dev/tty", notSerial},
             {"/dev/pts/0", notSerial},
             {"/dev/ttyS0/../../etc/hostname", notSerial},
             {"hostname", notSerial}})
        EXPECT_TRUE(TestPort(QString::fromLatin1(port)).startsWith(answer)) << port << " " << TestPort(QString::fromLatin1(port)).toStdString();
    // Compared with the system's own text, so the check does not depend on the language of the
    // machine.
    EXPECT_EQ(GetErrorMessage(2), QString::fromLocal8Bit(std::strerror(2)));
}

// Works without the fixture, so it must declare glob_bar itself: the generators leave the full
// number there, check digit included.
TEST(Barcodes, ChecksAndPatterns)
{
    pub().releaseAll();
    pub().declare("glob_bar", QString());
    // Weights 1 and 3 alternate from the left: 17 + 3 * 22 = 83, and 7 is missing to 90.
    EXPECT_EQ(k_sum(QStringLiteral("590123412345")), QStringLiteral("7"));
    // With seven digits the weights begin with 3: 3 * 24 + 14 = 86, and 4 is missing to 90.
    EXPECT_EQ(k_sum(QStringLiteral("9638507")), QStringLiteral("4"));
    // A sum that is already a multiple of ten must give 0, not 10.
    EXPECT_EQ(k_sum(QStringLiteral("000000000000")), QStringLiteral("0"));
    // Neither 7 nor 12 digits: "!" marks the length as unusable, and since it is no digit it
    // cannot pass for a check digit.
    EXPECT_EQ(k_sum(QStringLiteral("1234567890")), QStringLiteral("!"));
    EXPECT_TRUE(check_ean(QStringLiteral("5901234123457")));
    EXPECT_TRUE(check_ean(QStringLiteral("96385074")));
    EXPECT_FALSE(check_ean(QStringLiteral("5901234123458")));
    EXPECT_FALSE(check_ean(QStringLiteral("1234567890")));
    EXPECT_EQ(gen_ean13(QStringLiteral("1234567890")), QString());

    const QString p13 = gen_ean13(QStringLiteral("590123412345"));
    EXPECT_EQ(pub().text("glob_bar"), QStringLiteral("5901234123457"));
    // Guard 3, six digits of 7 modules, middle 5, six digits of 7, guard 3: 3 + 42 + 5 + 42 + 3 =
    // 95. The middle guard therefore starts at 45.
    EXPECT_EQ(p13.size(), 95);
    EXPECT_TRUE(p13.startsWith(QStringLiteral("101")) && p13.endsWith(QStringLiteral("101")));
    EXPECT_EQ(p13.mid(45, 5), QStringLiteral("01010"));
    // 5 chooses LGGLLG for the digits 2 to 7: "9" in L is 0001011.
    EXPECT_EQ(p13.mid(3, 7), QStringLiteral("0001011"));
    // A wrong check digit is kept.
    gen_ean13(QStringLiteral("5901234123458"));
    // check_ean refuses this same number above, so a caller that wants a valid code has to ask
    // before it draws.
    EXPECT_EQ(pub().text("glob_bar"), QStringLiteral("5901234123458"));
    // A leading 0: the left half in the L set only.
    const QString zero = gen_ean13(QStringLiteral("001234567890"));
    EXPECT_EQ(zero.mid(3, 7), QStringLiteral("0001101")); // 0 in L
    EXPECT_EQ(zero.mid(10, 7), QStringLiteral("0011001")); // 1 in L
    const QString p8 = gen_ean8(QStringLiteral("9638507"));
    // Four digits on each side instead of six: 3 + 28 + 5 + 28 + 3 = 67.
    EXPECT_EQ(p8.size(), 67);
    EXPECT_EQ(pub().text("glob_bar"), QStringLiteral("96385074"));
    EXPECT_TRUE(p8.startsWith(QStringLiteral("101")) && p8.endsWith(QStringLiteral("101")));
    pub().releaseAll();
}

TEST(Barcodes, Image)
{
    guiApp();
    pub().releaseAll();
    pub().declare("glob_bar", QString());
    const QByteArray jpeg = draw_ean(gen_ean13(QStringLiteral("590123412345")), 2, 0.5);
    QImage image;
    ASSERT_TRUE(image.loadFromData(jpeg, "JPG"));
    // At 2 pixels a module this is 116 modules, 21 more than the 95 of the pattern.
    EXPECT_EQ(image.width(), 232);
    EXPECT_EQ(image.height(), 48); // 10 + 27.5 + 10, rounded
    // A guard bar (module 1) reaches lower than a data bar.
    const int guardX = (10 + 1) * 2;
    // Row 36 still lies on the bar and row 40 is past its end at 37.5. The limits 100 and 150
    // stand well apart from black and white, because JPEG does not keep exact tones.
    EXPECT_LT(qGray(image.pixel(guardX, 10 + 26)), 100);
    EXPECT_GT(qGray(image.pixel(guardX, 10 + 30)), 150);
    pub().releaseAll();
}

TEST_F(Tools, VatFooter)
{
    // Comes before the first invoice, because the test itself declares neither the footer array
    // nor the totals that it reads.
    declare_vat(QDate(2017, 3, 14), false);
    PublicArrays& a = pubArrays();
    // Sets up one invoice as fill_stopka expects it and returns the rates shown, joined by commas.
    // A row holds the rate, the net amount and the VAT amount.
    const auto invoice = [&](std::vector<std::array<double, 3>> rows, const char* kind) {
        // Declaring the array anew removes the rows of the previous invoice. An empty invoice
        // still gets one row, but vat_tr_lp says 0, so that row does not count.
        a.declare(QStringLiteral("vat_tr"), std::max<int>(1, static_cast<int>(rows.size())), {0.0, 0.0, 0.0});
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < 3; ++c)
                a.set(QStringLiteral("vat_tr"), static_cast<int>(i) + 1, c + 1, rows[i][static_cast<std::size_t>(c)]);
        pub().set(QStringLiteral("vat_tr_lp"), static_cast<double>(rows.size()));
        pub().set(QStringLiteral("vat_tr_typ"), QString::fromLatin1(kind));
        fill_stopka();
        QStringList shown;
        for (int r = 1; r <= 10; ++r)
            if (!std::get<QString>(a.value(QStringLiteral("vat_stopka"), r, 1)).isEmpty())
                shown << std::get<QString>(a.value(QStringLiteral("vat_stopka"), r, 1));
        return shown.join(u',');
    };
    // One used rate still gives five rows, the others filled with unused rates. 23 % of 100.01 is
    // 23.0023, rounded to 23.00, which makes 123.01 gross.
    EXPECT_EQ(invoice({{23, 100.01, 0}}, "N"), QStringLiteral("23,8,0,zw,np"));
    EXPECT_EQ(std::get<double>(a.value(QStringLiteral("vat_stopka"), 1, 3)), 23.00);
    EXPECT_EQ(pub().number("vat_sum_brutto"), 123.01);
    // Rate 5 is used and takes a row, so the unused np drops out and the footer stays at five
    // rows.
    EXPECT_EQ(invoice({{23, 10, 0}, {5, 10, 0}}, "N"), QStringLiteral("23,8,5,0,zw"));
    // Six rates in use: five rows is the least, not the limit. The codes -1 and -2 stand for the
    // rates without a number, zw and np.
    EXPECT_EQ(invoice({{23, 1, 0}, {8, 1, 0}, {5, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-2, 1, 0}}, "N"),
              QStringLiteral("23,8,5,0,zw,np"));
    EXPECT_EQ(invoice({}, "N"), QStringLiteral("23,8,0,zw,np"));
    EXPECT_EQ(pub().number("vat_sum_brutto"), 0.0);
    // For the kind "S" the VAT is taken from the third column: 22.99 stays, although 23 % of 100
    // would be 23.00.
    EXPECT_EQ(invoice({{23, 100, 22.99}}, "S"), QStringLiteral("23,8,0,zw,np"));
    EXPECT_EQ(pub().number("vat_sum_vat"), 22.99);
    // An unknown rate is shown after the known ones, counts, and is reported.
    EXPECT_EQ(invoice({{23, 100, 0}, {15, 100, 0}}, "N"), QStringLiteral("23,8,0,zw,np,15"));
    EXPECT_EQ(pub().number("vat_sum_netto"), 200.0);
    // 23.00 + 15.00: the unlisted rate is calculated from its own number.
    EXPECT_EQ(pub().number("vat_sum_vat"), 38.0);
    EXPECT_TRUE(port.messages().last().contains(QStringLiteral("15")));

    // Twelve rates of 1.00: ten rows, and the totals are their sums; the two rates without a
    // row are named. An unknown rate past the tenth row is named too and counts nowhere.
    std::vector<std::array<double, 3>> twelve;
    for (double r : {24, 23, 22, 19, 12, 9, 8, 7, 6, 5, 4, 3})
        twelve.push_back({r, 1, 0});
    EXPECT_EQ(invoice(twelve, "N"), QStringLiteral("24,23,22,19,12,9,8,7,6,5"));
    EXPECT_EQ(pub().number("vat_sum_netto"), 10.0);
    // The ten rates shown add up to 135, so on 1.00 each the VAT is 1.35; with 4 and 3 it would
    // have been 1.42.
    EXPECT_EQ(pub().number("vat_sum_vat"), 1.35);
    EXPECT_EQ(pub().number("vat_sum_brutto"), 11.35);
    // The lambda drops the return value, so the routine runs a second time on the same rows to get
    // the list of rates left out.
    EXPECT_EQ(fill_stopka(), (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
    EXPECT_TRUE(port.messages().last().contains(QStringLiteral("nie mieszczą się w stopce (10 wierszy) i nie weszły "
                                                               "do sum: 4, 3")))
        << port.messages().last().toStdString();
    // Ten listed rates fill the footer, and the unlisted 15 comes eleventh. Its 100.00 must not
    // reach the net total, which stays 10.00.
    twelve.resize(10);
    twelve.push_back({15, 100, 0});
    EXPECT_EQ(invoice(twelve, "N"), QStringLiteral("24,23,22,19,12,9,8,7,6,5"));
    EXPECT_EQ(pub().number("vat_sum_netto"), 10.0);
    EXPECT_EQ(fill_stopka(), QStringList{QStringLiteral("15")});
    EXPECT_TRUE(port.messages().last().contains(QStringLiteral("spoza listy stawek: 15")));
    EXPECT_TRUE(port.messages().last().contains(QStringLiteral("do sum: 15")));
}

TEST_F(Tools, CategoriesAndPostalRegions)
{
    // An unknown number is repeated in the answer, so the user sees which one lacks a definition;
    // kat_fun below returns an empty text instead.
    EXPECT_EQ(def_kat(13), QStringLiteral("brak definicji -     13"));
    EXPECT_EQ(def_kat(1), QStringLiteral("follow-up po sprzedaży"));
    EXPECT_EQ(def_skat(16), QStringLiteral("niezdefiniowany - 16"));
    EXPECT_EQ(def_skat(15), QStringLiteral("podzięk.za zakup"));
    EXPECT_EQ(kat_fun(QStringLiteral("06")), QStringLiteral("Opony"));
    EXPECT_EQ(kat_fun(QStringLiteral("10")), QString());
    EXPECT_EQ(fill_kod().size(), 157);
    // 38-245 and 38-241 lie in different provinces, so the first three digits do not settle it.
    // 08-600 is well formed but gets no province, and codes without the hyphen are refused.
    const std::pair<const char*, const char*> codes[] = {
        {"00-950", "mazowieckie"}, {"38-245", "malopolskie"}, {"38-241", "podkarpackie"}, {"08-600", ""},
        {"00950", ""},             {"00 950", ""},            {"90-001", "lodzkie"},      {"53-100", "dolnoslaskie"},
    };
    for (const auto& [code, province] : codes)
        EXPECT_EQ(ask_kod(QString::fromLatin1(code)), QString::fromLatin1(province)) << code;

    // The first three characters are the key, and the whole value comes back with the key still in
    // it. The empty kls_1 must not end the search.
    pub().declare("kls_2", QStringLiteral("ABCkod dwa"));
    pub().declare("kls_1", QString());
    EXPECT_EQ(cnv_kls(QStringLiteral("ABC")), QStringLiteral("ABCkod dwa"));
    EXPECT_EQ(cnv_nzw(QStringLiteral("ABC")), QString());
    EXPECT_EQ(fun_ktr_imp(1, 2, QStringLiteral("2017.03.14")), QStringLiteral("brak..."));

    makeTable(QStringLiteral("KATS"), {{"KAT", 'C', 0, 2}, {"WZOR", 'C', 0, 15}}, {{"KATS1", "KAT+WZOR", "", false}});
    // A single space, not an empty text, says that no pattern was found.
    EXPECT_EQ(test_kat(QStringLiteral("201-0001-000123"), QStringLiteral(" 1")), QStringLiteral(" "));
    add("KATS", {{"KAT", " 1"}, {"WZOR", "201-0001-??????"}});
    // Each ? matches one character, so the six of them cover 000123. The answer is the pattern,
    // not the account number.
    EXPECT_EQ(test_kat(QStringLiteral("201-0001-000123"), QStringLiteral(" 1")), QStringLiteral("201-0001-??????"));
    // Takes the category first and the account second, the reverse of test_kat.
    EXPECT_EQ(get_kat(QStringLiteral(" 2"), QStringLiteral("201-0001-000123")), QStringLiteral(" "));

    makeTable(QStringLiteral("KTRG"), {{"TYP", 'C', 0, 2}, {"KOD", 'N', 0, 6}, {"OPIS", 'C', 0, 20}},
              {{"KTRG1", "TYP+STR(KOD,6)", "", false}});
    add("KTRG", {{"TYP", "K1"}, {"KOD", 5}, {"OPIS", "Hurt"}});
    add("KTRG", {{"TYP", "K1"}, {"KOD", 7}, {"OPIS", "Detal"}});
    // The names follow the order of the arguments, not of the table. Code 9 has no record and is
    // skipped, and a comma and space follow each name, the last one too.
    EXPECT_EQ(fun_ktrg(QStringLiteral("K1"), 7, 9, 5), QStringLiteral("Detal, Hurt, "));
}

TEST_F(Tools, ProductSetsAndReplacements)
{
    makeTable(QStringLiteral("CNZ"), {{"INDEKS", 'N', 0, 8}, {"KOD_PROD", 'C', 0, 20}, {"NAZWA", 'C', 0, 30},
                                      {"JEDN_MIARY", 'C', 0, 4}, {"DOSTAWCA", 'C', 0, 10}},
              {{"CNZ1", "STR(INDEKS,8)", "", false}, {"CNZ2", "KOD_PROD", "", false}});
    add("CNZ", {{"INDEKS", 1234}, {"KOD_PROD", "A"}, {"NAZWA", "Opona A"}, {"JEDN_MIARY", "szt"}});
    add("CNZ", {{"INDEKS", 1235}, {"KOD_PROD", "B"}, {"NAZWA", "Opona B"}, {"DOSTAWCA", "D1"}});
    add("CNZ", {{"INDEKS", 1236}, {"KOD_PROD", "C"}, {"NAZWA", "Opona C"}});
    makeTable(QStringLiteral("ZS"), {{"INDEKS", 'N', 0, 8}, {"INDEKS_BIS", 'N', 0, 8}, {"ILOSC", 'N', 0, 8, 2}},
              {{"ZS1", "STR(INDEKS,8)", "", false}});
    // Set 900 has three members, in quantities 1, 2 and 3.
    for (int m : {1234, 1235, 1236})
        add("ZS", {{"INDEKS", 900}, {"INDEKS_BIS", m}, {"ILOSC", m - 1233}});
    makeTable(QStringLiteral("K_TCH"), {{"LICZ_PORZ", 'N', 0, 4}, {"INDEKS", 'N', 0, 8}, {"KOD_PROD", 'C', 0, 20},
                                        {"NAZWA", 'C', 0, 30}, {"JEDN_MIARY", 'C', 0, 4}, {"ILOSC_JEDN", 'N', 0, 8, 2},
                                        {"ILOSC", 'N', 0, 10, 2}, {"KOD", 'C', 0, 13}, {"BARS", 'C', 0, 95},
                                        {"PIC_NAME", 'C', 0, 200}},
              {});
    // Two sets of product 900 with "NO" as the last argument: the lines are written, but their
    // codes are still without a check digit, as the 12 digits below show.
    def_k_tch(900, 2, QStringLiteral("NO"));
    store::Cursor& k = at("K_TCH");
    ASSERT_EQ(*k.recordCount(), 3u);
    ASSERT_TRUE(k.goTop());
    EXPECT_EQ(numberOf(k, "LICZ_PORZ"), 1);
    // 9999 and the product index filled with zeros to eight digits: 1234 gives 9999 00001234.
    EXPECT_EQ(trimmedOf(k, "KOD"), QStringLiteral("999900001234"));
    EXPECT_EQ(trimmedOf(k, "NAZWA"), QStringLiteral("Opona A"));
    ASSERT_TRUE(k.goBottom());
    // The last member needs 3 for one set, so 6 for two.
    EXPECT_EQ(numberOf(k, "ILOSC"), 6);
    // Must come before the next call of def_k_tch, which draws the images.
    guiApp();
    // The images go to "doks" in the start folder, not among the data of the current folder.
    const QString start = dir.filePath(QStringLiteral("start"));
    ASSERT_TRUE(QDir().mkpath(start));
    pub().declare("cur_dir", start);
    def_k_tch(901, 1); // no members: images for the lines already there
    ASSERT_TRUE(k.goTop());
    // The check digit is now added: 22 + 3 * 24 = 94, so 6.
    EXPECT_EQ(trimmedOf(k, "KOD"), QStringLiteral("9999000012346"));
    EXPECT_EQ(trimmedOf(k, "BARS").size(), 95);
    const QString pic = trimmedOf(k, "PIC_NAME");
    EXPECT_EQ(barImageFolder(), start + QStringLiteral("/doks"));
    EXPECT_EQ(pic, start + QStringLiteral("/doks/tmp_9999000012346.jpg"));
    EXPECT_TRUE(QImage(pic).width() > 0);

    // A -> B -> C -> A: depths 1, 2 and 3, and the walk ends.
    makeTable(QStringLiteral("ZAMIEN"), {{"KOD_PROD", 'C', 0, 20}, {"KOD_PROD_Z", 'C', 0, 20}, {"DOSTAWCA", 'C', 0, 10},
                                         {"CENAZ", 'N', 0, 10, 2}},
              {{"ZAMIEN1", "KOD_PROD", "", false}});
    add("ZAMIEN", {{"KOD_PROD", "A"}, {"KOD_PROD_Z", "B"}, {"CENAZ", 5.0}});
    add("ZAMIEN", {{"KOD_PROD", "B"}, {"KOD_PROD_Z", "C"}, {"DOSTAWCA", "Z9"}});
    add("ZAMIEN", {{"KOD_PROD", "C"}, {"KOD_PROD_Z", "a"}});
    makeTable(QStringLiteral("ZMN_TMP"), {{"INDEKS", 'N', 0, 8}, {"NAZWA", 'C', 0, 30}, {"KOD_PROD", 'C', 0, 20},
                                          {"DOSTAWCA", 'C', 0, 10}, {"CENAZ", 'N', 0, 10, 2}, {"LEV", 'N', 0, 3},
                                          {"REKORD", 'N', 0, 8}},
              {{"ZMNT1", "KOD_PROD", "", false}});
    pub().declare("glob_level", 0.0);
    // Starts from A, and A itself is not written to ZMN_TMP, just what replaces it directly or
    // through others. CNZ has no product "a" in small letters, so the last entry gets "---" as its
    // name.
    get_in_z(QStringLiteral("A"));
    // The depth counter goes up on the way down and must be back at 0, or the next walk would
    // start too deep.
    EXPECT_EQ(pub().number("glob_level"), 0);
    store::Cursor& tree = at("ZMN_TMP");
    // Record order shows the entries as the walk added them; the ZMNT1 tag would sort them by
    // product code.
    ASSERT_TRUE(tree.setOrder(0));
    QStringList walk;
    for ((void)tree.goTop(); !tree.eof(); (void)tree.skip())
        walk << trimmedOf(tree, "KOD_PROD") + QString::number(numberOf(tree, "LEV")) + trimmedOf(tree, "NAZWA");
    EXPECT_EQ(walk, (QStringList{"B1Opona B", "C2Opona C", "a3---"}));

    // dod_zam ignores letter case, so the cycle ends at "a".
    makeTable(QStringLiteral("ZMN"), {{"KOD_PROD", 'C', 0, 20}, {"INDEKS", 'N', 0, 8}, {"NAZWA", 'C', 0, 30}},
              {{"ZMN1", "UPPER(KOD_PROD)", "", false}});
    pub().declare("glob_lp", 0.0);
    EXPECT_TRUE(dod_zam(QStringLiteral("a")));
    // One record for each of the three products in the cycle, none of them twice.
    EXPECT_EQ(*at("ZMN").recordCount(), 3u);
    EXPECT_EQ(pub().number("glob_lp"), 0);

    makeTable(QStringLiteral("CN"), {{"INDEKS", 'N', 0, 8}, {"KOD_PROD", 'C', 0, 20}, {"NAZWA", 'C', 0, 30}},
              {{"CN1", "STR(INDEKS,8)", "", false}, {"CN2", "KOD_PROD", "", false}});
    add("CN", {{"INDEKS", 7}, {"KOD_PROD", "X1"}, {"NAZWA", "Felga"}});
    // The index is tried when it is given, the product code when the index is 0; with neither
    // found the answer is empty.
    EXPECT_EQ(pok_zn(7, QString()).trimmed(), QStringLiteral("Felga"));
    EXPECT_EQ(pok_zn(0, QStringLiteral("X1")).trimmed(), QStringLiteral("Felga"));
    EXPECT_EQ(pok_zn(8, QStringLiteral("X9")), QString());

    // The type is stored as "ab" and asked for as "AB", so letter case must not matter in the
    // search for its mask.
    pub().declare("ind_u_t1", QStringLiteral("ab"));
    pub().declare("ind_u_u1", QStringLiteral("XXX-XXX"));
    pub().declare("ind_u_t2", QStringLiteral("CD"));
    pub().declare("ind_u_u2", QStringLiteral("XXX-XXX-"));
    EXPECT_EQ(cnv_prod(QStringLiteral("123456"), QStringLiteral("AB")), QStringLiteral("123-456"));
    // The mask ends with a hyphen, but the six characters are used up before it, so it is not
    // added.
    EXPECT_EQ(cnv_prod(QStringLiteral("123456"), QStringLiteral("CD")), QStringLiteral("123-456"));
    // Without a type the code is not divided, but filled to 20 characters, the width of KOD_PROD.
    EXPECT_EQ(cnv_prod(QStringLiteral("123456")).size(), 20);
    // The shape of the tyre mark decides. The marks of the next two checks differ by a width of
    // two digits or one before the point, and text of no known shape gives an empty answer.
    EXPECT_EQ(typ_ozn(QStringLiteral("205/55R16")), QStringLiteral("1"));
    EXPECT_EQ(typ_ozn(QStringLiteral("31x10.50R15")), QStringLiteral("2"));
    EXPECT_EQ(typ_ozn(QStringLiteral("30x9.50R15")), QStringLiteral("3"));
    EXPECT_EQ(typ_ozn(QStringLiteral("ABC")), QString());
}

// Records the raw jobs instead of printing them.
class RecordingDevice : public FiscalDevice {
public:
    // Registers itself for as long as it lives, so two of them must not overlap; the destructor
    // clears the pointer before the object is gone.
    RecordingDevice() { setFiscalDevice(this); }
    ~RecordingDevice() override { setFiscalDevice(nullptr); }
    // Notes the job before it answers, so a refused job is counted in jobs as well.
    bool send(const QString& printer, const QByteArray& data) override
    {
        printers << printer;
        jobs << data;
        return accept;
    }
    QStringList printers;
    QList<QByteArray> jobs;
    bool accept = true;
};

TEST_F(Tools, FiscalPrinterReceipts)
{
    // The test writes tb_fisk and lp_fisk without declaring them, so this has to come first.
    declare_lists();
    declare_vat(QDate(2017, 3, 14), false);
    pub().declare("pd_tppl", QStringLiteral("L"));
    pub().declare("fisk_ek", false);
    pub().declare("glob_line", QString());
    pub().declare("fisk_opc", QStringLiteral("N"));
    pub().declare("fisk_d_name", QStringLiteral("Kasa 1"));
    pub().declare("fisk_zbi", 0.0);
    pub().declare("fisk_il_zb", 10.0);
    pub().declare("fisk_ks23", QStringLiteral("A"));
    pub().declare("fisk_ks8", QStringLiteral("B"));
    pub().declare("has_imie", QString());
    pub().declare("has_nazwisko", QStringLiteral("Kowalski"));
    RecordingDevice device;
    // Puts lines into tb_fisk from row 1 and their number into lp_fisk. Rows of a longer receipt
    // stay in the array, and the number keeps them out.
    const auto receipt = [&](std::vector<ReceiptLine> lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            pubArrays().set("tb_fisk", r, 1, lines[i].description);
            pubArrays().set("tb_fisk", r, 2, lines[i].quantity);
            pubArrays().set("tb_fisk", r, 3, lines[i].unitAmount);
            pubArrays().set("tb_fisk", r, 4, static_cast<double>(lines[i].vatCode));
        }
        pub().set("lp_fisk", static_cast<double>(lines.size()));
    };
    receipt({{"Kawa", 1, 10, 23}, {"Chleb", 1, 5, 8}, {"Herbata", 2, 3, 23}});
    // With fisk_opc at "N" the routine answers false and sends nothing; "TAK" below switches
    // printing on.
    EXPECT_FALSE(fisk_fak(QStringLiteral("Paragon")));
    EXPECT_TRUE(device.jobs.isEmpty());

    pub().set("fisk_opc", QStringLiteral("TAK"));
    ASSERT_TRUE(fisk_fak(QStringLiteral("Sklep Łąka")));
    ASSERT_EQ(device.jobs.size(), 1);
    EXPECT_EQ(device.printers.value(0), QStringLiteral("Kasa 1"));
    // Latin-1 turns each byte into one character, so the control bytes can be compared as they
    // were sent.
    QString job = QString::fromLatin1(device.jobs[0]);
    EXPECT_EQ(job.count(QStringLiteral("$l")), 3);
    EXPECT_TRUE(job.startsWith(QStringLiteral("\x12\x1bP0$e8E\x1b\\\r\n")));
    // Polish letters lose their marks and the space becomes an underscore.
    EXPECT_TRUE(job.contains(QStringLiteral("Sklep_Laka"))) << job.toStdString();
    EXPECT_TRUE(job.contains(QStringLiteral("A/12.30/12.30/"))); // 10.00 net at 23 %
    // 5.00 net at 8 % is 5.40 gross, with the letter that fisk_ks8 gives this rate.
    EXPECT_TRUE(job.contains(QStringLiteral("B/5.40/5.40/")));
    EXPECT_TRUE(job.contains(QStringLiteral("1;0;3$e.K.\r"))); // no first name
    EXPECT_EQ(pub().text("pd_tppl"), QStringLiteral("N"));

    // Grouped: the 8 % group first, each named by the description.
    pub().set("fisk_zbi", 1.0);
    // Filled in again for each receipt, because grouping changes lp_fisk, as the check below
    // shows.
    receipt({{"Kawa", 1, 10, 23}, {"Chleb", 1, 5, 8}, {"Herbata", 2, 3, 23}});
    ASSERT_TRUE(fisk_fak(QStringLiteral("Sklep")));
    job = QString::fromLatin1(device.jobs.last());
    EXPECT_EQ(job.count(QStringLiteral("$l")), 2);
    // The 23 % group is 10.00 + 2 * 3.00 = 16.00 net, so 19.68 gross.
    EXPECT_LT(job.indexOf(QStringLiteral("B/5.40")), job.indexOf(QStringLiteral("A/19.68")));
    EXPECT_EQ(pub().number("lp_fisk"), 2);

    // Gross prices, and an advance that covers the total.
    pub().set("fisk_zbi", 0.0);
    receipt({{"Opona", 2, 10, 23}});
    // "B" says that the prices are gross already: 2 * 10.00 stays 20.00.
    ASSERT_TRUE(fisk_fak(QStringLiteral("x"), QStringLiteral("B")));
    EXPECT_TRUE(QString::fromLatin1(device.jobs.last()).contains(QStringLiteral("A/20.00/20.00/")));
    const auto before = device.jobs.size();
    receipt({{"Opona", 2, 10, 23}});
    // Nothing is left to pay, so no job is sent, yet the answer is true: true means no failure,
    // not that paper came out. The negative total below behaves the same.
    EXPECT_TRUE(fisk_fak(QStringLiteral("x"), QStringLiteral("B"), 20));
    EXPECT_EQ(device.jobs.size(), before);
    receipt({{"Zwrot", 1, -5, 23}});
    EXPECT_TRUE(fisk_fak(QStringLiteral("x")));
    EXPECT_EQ(device.jobs.size(), before);

    // Reports, grouping or not.
    pub().set("fisk_zbi", 1.0);
    // A negative lp_fisk asks for a report instead of a receipt. -2 takes its two dates from the
    // text and sends them with years of two digits; -1 needs no text.
    pub().set("lp_fisk", -2.0);
    ASSERT_TRUE(fisk_fak(QStringLiteral("2016.01.01 2016.01.31")));
    EXPECT_TRUE(QString::fromLatin1(device.jobs.last()).contains(QStringLiteral("16;01;01;16;01;31#o")));
    pub().set("lp_fisk", -1.0);
    ASSERT_TRUE(fisk_fak());
    EXPECT_TRUE(QString::fromLatin1(device.jobs.last()).contains(QStringLiteral("0#r")));

    // A printer that refuses the job: the receipt is not reported as printed.
    device.accept = false;
    receipt({{"Kawa", 1, 10, 23}});
    EXPECT_FALSE(fisk_fak(QStringLiteral("x")));

    // Collected in glob_line instead of printed.
    pub().set("fisk_ek", true);
    pub().set("lp_fisk", -1.0);
    // The device still refuses jobs here, so the true answer shows that its reply plays no part
    // once fisk_ek is set.
    ASSERT_TRUE(fisk_fak());
    EXPECT_TRUE(pub().text("glob_line").contains(QStringLiteral("0#r")));
}

TEST_F(Tools, FiscalReceiptThroughTheCommunicationProgramReadsTheReceiptTable)
{
    declare_lists();
    const QString prg = dir.filePath(QStringLiteral("prg"));
    QDir().mkpath(prg);
    // An empty file is enough: the recording runner below takes the call, so nothing is executed.
    QFile exe(prg + QStringLiteral("/fisk_wox.exe"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    pub().declare("fisk_ks23", QStringLiteral("A"));
    pub().declare("fisk_ks8", QStringLiteral("B"));
    pub().declare("fisk_prg", prg);
    pub().declare("has_folder", dir.path());
    pub().declare("has_prac", QStringLiteral("0012"));
    // The third row lies in the table, but no case counts it in lp_fisk; its text must not appear
    // in what is sent.
    const std::vector<ReceiptLine> rows{{QStringLiteral("Kawa"), 2, 10.00, 23},
                                        {QStringLiteral("Chleb"), 1, 5.00, 8},
                                        {QStringLiteral("Nie ma go na paragonie"), 1, 99.00, 23}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        pubArrays().set("tb_fisk", r, 1, rows[i].description);
        pubArrays().set("tb_fisk", r, 2, rows[i].quantity);
        pubArrays().set("tb_fisk", r, 3, rows[i].unitAmount);
        pubArrays().set("tb_fisk", r, 4, static_cast<double>(rows[i].vatCode));
    }
    ScopedRecordingRunner runner;
    QByteArray sent;
    // Fills sent with the command text at each run, so the buffer is declared before it and
    // emptied for each case.
    runner.onRun = zep::testing::fiscalProgramAnswering(sent);
    struct Case {
        double count;   // lp_fisk
        int items;      // item lines sent; -1: the program is not run
        // For two rows, Kawa is 2 * 10.00 net, so 24.60 gross at 23 %, sent without the point as
        // 2460.
        const char* has; // a part of the command text
    } cases[] = {{2, 2, "@BRT2460@VATA@END"}, {1, 1, "@OPSKawa x2.0@"}, {0, -1, ""}, {-1, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        pub().set("lp_fisk", c.count);
        sent.clear();
        const auto before = runner.calls.size();
        // True also for 0 and -1, where the program is not started; the number of calls tells
        // these cases apart.
        EXPECT_TRUE(fisk_hd());
        EXPECT_EQ(runner.calls.size(), before + (c.items < 0 ? 0 : 1));
        if (c.items < 0)
            continue;
        EXPECT_EQ(sent.count("@BEG@OPS"), c.items) << sent.toStdString();
        EXPECT_TRUE(sent.contains(c.has)) << sent.toStdString();
        EXPECT_FALSE(sent.contains("paragonie"));
    }
}

// The calling program's contractor table and its import folder.
class ContractorImport : public Tools {
protected:
    // The base part comes first, because makeTable needs the temporary folder and an emptied set
    // of work areas.
    void SetUp() override
    {
        Tools::SetUp();
        makeTable(QStringLiteral("ODB"), {{"KOD", 'N', 0, 6}, {"NAZWA", 'C', 0, 100}, {"NAZWA_1", 'C', 0, 50},
                                          {"NAZWA_2", 'C', 0, 50}, {"NAZWA_3", 'C', 0, 50}, {"NAZWA_4", 'C', 0, 50},
                                          {"NIP", 'C', 0, 15}, {"REGON", 'C', 0, 15}, {"PLATNIK", 'N', 0, 6},
                                          {"TEL_2", 'C', 0, 50}, {"FAX_2", 'C', 0, 50}, {"E_MAIL", 'C', 0, 50},
                                          {"TERMIN", 'N', 0, 5}},
                  {{"ODB1", "STR(KOD,6)", "", false}});
        in = dir.filePath(QStringLiteral("in"));
        QDir().mkpath(in);
        // imp_kov takes no arguments and finds its input folder through this variable.
        pub().declare("frst_pthi", in);
    }
    void file(const QString& name, const QByteArray& bytes)
    {
        QFile f(in + u'/' + name);
        // A failed ASSERT leaves just this helper; the test that called it goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A KOV file of the fields given (the rest empty), in code page 1250 unless told.
    void kov(const QString& name, QStringList fields, bool utf8 = false)
    {
        while (fields.size() < 21)
            fields << QString();
        // The second line must be passed over: a KOV file describes one contractor, in its first
        // line.
        const QString text = fields.join(u'\t') + QStringLiteral("\r\nsecond line\r\n");
        file(name, utf8 ? text.toUtf8() : cp1250Bytes(text));
    }
    bool exists(const QString& name) const { return QFile::exists(in + u'/' + name); }
    // The contractor of `code`: false when there is none.
    bool find(int code)
    {
        // Leaves the cursor on the record found, and field() reads from there, so a test calls
        // find() before it.
        store::Cursor& odb = at("ODB");
        EXPECT_TRUE(odb.setOrder(1));
        // The key is STR(KOD,6), so the code is set to the right in six characters: 12 is sought
        // as four blanks and "12".
        return *odb.seek(QString::number(code).rightJustified(6).toStdString());
    }
    QString field(const char* name) { return trimmedOf(at("ODB"), name); }
    std::uint32_t count() { return *at("ODB").recordCount(); }

    QString in;
};

TEST_F(ContractorImport, KovFilesTheirFieldsAndNewNames)
{
    // Without a folder the import does nothing and reports nothing.
    pub().set("frst_pthi", QString());
    EXPECT_EQ(imp_kov(), QString());
    pub().set("frst_pthi", in);

    // 80 characters, cut at 50 into NAZWA_1 and NAZWA_2; the last two name fields take the town
    // and the street.
    const QString name80 = QString(50, u'A') + QString(30, u'B');
    kov(QStringLiteral("K1.KOV"), {"12", name80, "PL", "00-950", "Warszawa", "ul. Łąkowa 1", "", "PL5260001246", "123",
                                   "", "0", "14", "", "", "601", "602", "", ""});
    kov(QStringLiteral("K0.KOV"), {"0", "Nikt"});
    // Left over from an earlier import, so the rename of K1.KOV must replace it. The first bytes
    // read further down show that the new content won.
    file(QStringLiteral("K1.KO$"), "old");
    EXPECT_EQ(imp_kov(), QString());
    ASSERT_TRUE(find(12));
    EXPECT_EQ(field("NAZWA_1"), QString(50, u'A'));
    EXPECT_EQ(field("NAZWA_2"), QString(30, u'B'));
    EXPECT_EQ(field("NAZWA_3"), QStringLiteral("00-950 Warszawa"));
    EXPECT_EQ(field("NAZWA_4"), QStringLiteral("ul. Łąkowa 1"));
    EXPECT_EQ(field("NIP"), QStringLiteral("PL5260001246")); // the EU number when the NIP is empty
    EXPECT_EQ(field("TEL_2"), QStringLiteral("601; 602"));
    // Two empty numbers are still joined by "; "; reading the field trimmed leaves the semicolon.
    EXPECT_EQ(field("FAX_2"), QStringLiteral(";"));
    EXPECT_EQ(numberOf(at("ODB"), "TERMIN"), 14);
    EXPECT_EQ(count(), 1u); // code 0 adds nothing
    EXPECT_TRUE(exists(QStringLiteral("K1.KO$")));
    // The renamed file no longer matches the import, so a second run does not take it again.
    EXPECT_FALSE(exists(QStringLiteral("K1.KOV")));
    EXPECT_TRUE(exists(QStringLiteral("K0.KO$")));
    QFile replaced(in + QStringLiteral("/K1.KO$"));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_TRUE(replaced.readAll().startsWith("12\t"));

    // A second file for the contractor: what it leaves empty is cleared, the telephones
    // joined as "; ".
    kov(QStringLiteral("K2.KOV"), {"12", "Firma 2", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                   "a@b.pl"});
    // Code 12 exists by now, so its record is updated and the count below stays at 1.
    EXPECT_EQ(imp_kov(), QString());
    ASSERT_TRUE(find(12));
    EXPECT_EQ(field("NAZWA_1"), QStringLiteral("Firma 2"));
    EXPECT_EQ(field("NAZWA_2"), QString());
    EXPECT_EQ(field("NAZWA_4"), QString());
    EXPECT_EQ(field("NIP"), QString());
    EXPECT_EQ(textOf(at("ODB"), "TEL_2").left(2), QStringLiteral("; "));
    EXPECT_EQ(field("E_MAIL"), QStringLiteral("a@b.pl"));
    EXPECT_EQ(numberOf(at("ODB"), "TERMIN"), 0);
    EXPECT_EQ(count(), 1u);
}

TEST_F(ContractorImport, KovTextInCodePage1250OrUtf8)
{
    const QString name = QStringLiteral("Łąka Żółć sp. z o.o.");
    // The same name in three encodings, of which the last starts with a UTF-8 byte order mark. Had
    // the mark stayed in the text, the code would not read as 23. The lines also end after two
    // fields, and the last has no line end.
    struct Case {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"A.KOV", cp1250Bytes(QStringLiteral("21\t") + name + QStringLiteral("\r\n"))},
        {"B.KOV", (QStringLiteral("22\t") + name + QStringLiteral("\n")).toUtf8()},
        {"C.KOV", QByteArray("\xEF\xBB\xBF") + (QStringLiteral("23\t") + name).toUtf8()},
    };
    for (const Case& c : cases)
        file(QString::fromLatin1(c.file), c.bytes);
    EXPECT_EQ(imp_kov(), QString());
    for (int code : {21, 22, 23}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(find(code));
        EXPECT_EQ(field("NAZWA"), name);
    }
}

TEST_F(ContractorImport, XmlFilesReadLineByLine)
{
    struct Case {
        const char* file;
        QByteArray bytes;
        // The number after the letter in AKRONIM, without its zeros: K00034 gives 34.
        int code;          // stored under this code; 0: nothing stored
        const char* name;  // NAZWA
        // True also for files that store nothing, because of another TYP or no code: they are done
        // with too. False where the name does not have five characters before the dot: X007 has
        // four and X000008 seven.
        bool renamed;
    } cases[] = {
        {"X0001.XML",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<K>\n<TYP>16</TYP>\n<AKRONIM>K00034</AKRONIM>\n"
         "<NAZWA1>Firma &quot;Łąka&quot;</NAZWA1>\n<NIPE>1234567890</NIPE>\n</K>\n",
         34, "Firma \"Łąka\"", true},
        // No root element, a raw "&", code page 1250 with no declaration.
        {"X0002.XML", "<TYP>24</TYP>\r\n<AKRONIM>K00035</AKRONIM>\r\n<NAZWA1>Kowalski & Syn \xb3\xb9</NAZWA1>\r\n",
         35, "Kowalski & Syn łą", true},
        // Only &quot; is decoded; a later line of the same element replaces the earlier one.
        {"X0003.XML", "<TYP>16</TYP>\n<AKRONIM>K00036</AKRONIM>\n<NAZWA1>a</NAZWA1>\n  <NAZWA1> B &amp; C </NAZWA1>\n",
         36, "B &amp; C", true},
        // A value whose closing tag stands on another line: the rest of its line.
        {"X0004.XML", "<TYP>16</TYP>\n<AKRONIM>K00037</AKRONIM>\n<NAZWA1>Otwarta\n</NAZWA1>\n", 37, "Otwarta", true},
        {"X0005.XML", "<TYP>10</TYP>\n<AKRONIM>K00038</AKRONIM>\n<NAZWA1>Inny typ</NAZWA1>\n", 0, "", true},
        {"X0006.XML", "<TYP>16</TYP>\n<NAZWA1>Bez kodu</NAZWA1>\n", 0, "", true},
        {"X007.XML", "<TYP>16</TYP>\n<AKRONIM>K00039</AKRONIM>\n", 0, "", false},
        {"X000008.XML", "<TYP>16</TYP>\n<AKRONIM>K00040</AKRONIM>\n", 0, "", false},
    };
    for (const Case& c : cases)
        file(QString::fromLatin1(c.file), c.bytes);
    EXPECT_EQ(imp_kov(), QString());
    std::uint32_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        // The last letter of the name becomes $: X0001.XML turns into X0001.XM$.
        EXPECT_EQ(exists(name.left(name.size() - 1) + u'$'), c.renamed);
        EXPECT_EQ(exists(name), !c.renamed);
        if (c.code == 0)
            continue;
        ++stored;
        ASSERT_TRUE(find(c.code));
        EXPECT_EQ(field("NAZWA"), QString::fromUtf8(c.name));
        EXPECT_EQ(field("NAZWA_1"), QString::fromUtf8(c.name));
    }
    // Compared with the number of cases that carry a code, so a record added by one of the others
    // would show.
    EXPECT_EQ(count(), stored);
    ASSERT_TRUE(find(34));
    // The file holds NIPE and no NIP, so the EU number goes into the NIP field.
    EXPECT_EQ(field("NIP"), QStringLiteral("1234567890"));
}

TEST_F(ContractorImport, NoInputCrashesItOrStoresWhatIsNoContractor)
{
    // 60,000 nested elements inside a value, on one line and one a line; a line of 2 MB.
    QByteArray nested = "<TYP>16</TYP>\n<AKRONIM>K00041</AKRONIM>\n<NAZWA1>";
    // None of these elements is closed. A reader that called itself for each level could run out
    // of stack here.
    for (int i = 0; i < 60000; ++i)
        nested += "<a>";
    nested += "x\n";
    for (int i = 0; i < 60000; ++i)
        nested += "<b>\n";
    file(QStringLiteral("N0001.XML"), nested);
    file(QStringLiteral("N0002.XML"), "<TYP>16</TYP>\n<AKRONIM>K00042</AKRONIM>\n<NAZWA1>" + QByteArray(2 << 20, 'y')
                                          + "</NAZWA1>\n");
    file(QStringLiteral("N0003.KOV"), "43\t" + QByteArray(2 << 20, 'z'));
    // A NUL byte and other controls inside the name.
    file(QStringLiteral("N0004.KOV"), QByteArray("44\tAla\0Ola\x01\x1b", 13) + "\r\n");
    // Codes that are no contractor codes: refused, reported, and not offered again.
    kov(QStringLiteral("B1.KOV"), {"-1234", "Ujemny"});
    kov(QStringLiteral("B2.KOV"), {"12a", "Litera"});
    // Seven digits, one more than KOD can hold.
    kov(QStringLiteral("B3.KOV"), {"1234567", "Za długi"});
    kov(QStringLiteral("B4.KOV"), {"45", "Płatnik", "", "", "", "", "", "", "", "", "-3"});
    kov(QStringLiteral("B6.KOV"), {"12.5", "Ułamek"});
    // The accepted counterpart: leading zeros are fine, and a payment term of 14.00 counts as 14.
    kov(QStringLiteral("N0005.KOV"), {"000047", "Zera", "", "", "", "", "", "", "", "", "12", "14.00"});
    file(QStringLiteral("B0005.XML"), "<TYP>16</TYP>\n<AKRONIM>K-0001</AKRONIM>\n<NAZWA1>Minus</NAZWA1>\n");

    // The answer names each refused file with its reason, and one bad file does not stop the
    // others.
    const QString refused = imp_kov();
    ASSERT_TRUE(find(41));
    // The tags are kept as plain text, because the rest of the line is taken as the value.
    EXPECT_TRUE(field("NAZWA").startsWith(QStringLiteral("<a><a>")));
    ASSERT_TRUE(find(42));
    // Cut to the 100 characters of NAZWA, while the KOV name below ends after 80.
    EXPECT_EQ(field("NAZWA"), QString(100, u'y'));
    ASSERT_TRUE(find(43));
    EXPECT_EQ(field("NAZWA"), QString(80, u'z'));
    ASSERT_TRUE(find(44));
    EXPECT_EQ(field("NAZWA"), QStringLiteral("AlaOla"));
    ASSERT_TRUE(find(47));
    EXPECT_EQ(numberOf(at("ODB"), "PLATNIK"), 12);
    EXPECT_EQ(numberOf(at("ODB"), "TERMIN"), 14);
    // Codes 41, 42, 43, 44 and 47; the refused files left no record behind, not even a partly
    // filled one.
    EXPECT_EQ(count(), 5u);
    for (const char* bad : {"B1.KOV", "B2.KOV", "B3.KOV", "B4.KOV", "B6.KOV", "B0005.XML"}) {
        SCOPED_TRACE(bad);
        const QString name = QString::fromLatin1(bad);
        EXPECT_TRUE(refused.contains(name + QStringLiteral(": "))) << refused.toStdString();
        EXPECT_TRUE(exists(name.left(name.size() - 1) + u'$'));
    }
    EXPECT_TRUE(refused.contains(QStringLiteral("kod kontrahenta \"-1234\" nie jest poprawny")));
    EXPECT_TRUE(refused.contains(QStringLiteral("kod płatnika \"-3\" nie jest poprawny")));
    EXPECT_TRUE(port.messages().last().startsWith(QStringLiteral("Nie zaimportowano plików:")));

    // A file that cannot be read keeps its name and is tried again.
    file(QStringLiteral("R.KOV"), "46\tNieczytelny\n");
    QFile::setPermissions(in + QStringLiteral("/R.KOV"), QFileDevice::Permissions());
    QFile probe(in + QStringLiteral("/R.KOV"));
    // An account with full rights can read the file despite the missing permissions; the rest is
    // then skipped, since the failure cannot be brought about.
    if (!probe.open(QIODevice::ReadOnly)) {
        EXPECT_TRUE(imp_kov().contains(QStringLiteral("R.KOV: nie można odczytać pliku")));
        EXPECT_TRUE(exists(QStringLiteral("R.KOV")));
    }
}

} // namespace
