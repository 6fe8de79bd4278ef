/*
 * Checks the yearly PIT-11 figures, periods, marks, layouts and exported person list against small
 * data folders built for each test. Tests first enter people, closed lists and contracts through
 * the fixture, then put the shared PRAC record on a person, because preparing a form takes no
 * person number and works from that record. Box sums are checked twice: with hand-computed
 * amounts, and against a slow reference that walks the whole tables. The exported workbook is read
 * back by a small reader written here, so the test does not depend on the exporter's own code.
 */
#include "payroll/pit11.h"

#include "payroll/tests/declaration_fixture.h"
#include "shared/lib/polish.h"
#include "shared/lib/rounding.h"

#include <QFile>

#include <cmath>

#include <gtest/gtest.h>

namespace zep::payroll {
namespace {

using testing::day;
using testing::DeclarationFolder;

// Reads a little-endian number, lowest byte first: bytes 04 02 00 00 give 0x0204. The caller must
// keep at + 3 inside the array.
std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    // Each byte goes through uint8_t because char may be signed, and a byte from 0x80 up would
    // otherwise spread ones over the higher bits. The top byte is widened to 32 unsigned bits
    // before its shift, so it cannot run into the sign bit of an int.
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
unsigned le16(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

// The text cells of a workbook, read as a reader of compound documents and BIFF5 reads them:
// the directory from the header, the "Book" stream along its FAT chain, then its records.
QStringList workbookTexts(const QByteArray& file)
{
    // Sector 0 starts right after the 512-byte header, so sector n lies at 512 + n * 512.
    auto sector = [&](std::uint32_t n) { return file.mid(512 + qsizetype(n) * 512, 512); };
    QByteArray fat;
    // The header lists the sectors of the FAT from offset 76, at most 109 of them, which fills it
    // exactly to byte 512. The first unused slot ends the list. The pieces are joined so that
    // entry s of the whole FAT is at s * 4.
    for (int i = 0; i < 109 && le32(file, 76 + i * 4) != 0xFFFFFFFF; ++i)
        fat += sector(le32(file, 76 + i * 4));
    // Only the first directory sector is read. It holds four entries of 128 bytes, so the stream
    // must be among the first four.
    const QByteArray dir = sector(le32(file, 48));
    QByteArray book;
    for (int e = 0; e < 4; ++e) {
        const QByteArray entry = dir.mid(e * 128, 128);
        if (QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.constData()), 4) != "Book")
            continue;
        const std::uint32_t size = le32(entry, 120);
        // Each FAT entry names the next sector of the stream, and values from 0xFFFFFFF0 up are
        // end or special marks. The size limit also ends the walk if the chain loops.
        for (std::uint32_t s = le32(entry, 116); s < 0xFFFFFFF0 && book.size() < size; s = le32(fat, s * 4))
            book += sector(s);
        // The last sector is padded to 512 bytes, and the padding must not be read as records.
        book.truncate(size);
    }
    QStringList texts;
    // A record is a two-byte type, a two-byte length and then that many bytes. In a text cell the
    // row, column and format take six bytes, then come the text length and the text itself.
    for (qsizetype at = 0; at + 4 <= book.size();) {
        const unsigned type = le16(book, at), len = le16(book, at + 2);
        if (type == 0x0204)
            texts << cp1250Text(book.mid(at + 4 + 8, le16(book, at + 4 + 6)));
        at += 4 + len;
        // The workbook's general part ends with the same end record as a sheet, but holds no text
        // cells. An end met before any text is therefore passed over, and the first one after text
        // finishes the sheet.
        if (type == 0x000A && texts.size() > 0)
            break;
    }
    return texts;
}

// The test framework builds a new object of this class for each test, so records and variables set
// in one test do not reach another.
class Pit11Test : public ::testing::Test {
protected:
    // Stores a box's definition as the variables p34_1 to p34_5 for box 34. The first four name
    // components to add, the fifth one to subtract, and 0 means an unused place.
    void define(int box, std::array<int, 5> components)
    {
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(f.vars.set(QStringLiteral("p%1_%2").arg(box).arg(i + 1), double(components[i])));
    }
    // Every contract carries the same contributions: 9.76 + 1.50 + 2.45 = 13.71 for box 75 and
    // 7.00 for box 76. Expected values for those boxes are thus the number of counted contracts
    // times these amounts.
    void contract(int kod, store::Date listDate, double percent, double gross, double costs, double tax)
    {
        store::Cursor& c = f.contract(kod, listDate, gross);
        ASSERT_TRUE(c.replace("KOSZT_U_P", percent));
        ASSERT_TRUE(c.replace("KOSZT_U", costs));
        ASSERT_TRUE(c.replace("PODATEK", tax));
        ASSERT_TRUE(c.replace("UB_EME", 9.76));
        ASSERT_TRUE(c.replace("UB_REN", 1.50));
        ASSERT_TRUE(c.replace("UB_CHO", 2.45));
        ASSERT_TRUE(c.replace("UB_ZDRP", 7.00));
    }
    // Puts the shared PRAC record on person `kod`.
    void current(int kod)
    {
        // The loop returns without moving on, which leaves the cursor on the person found. A
        // missing person fails the test instead of leaving it at the end of the table.
        store::Cursor& p = *f.session().cursor("PRAC");
        for (p.goTop(); !p.eof(); p.skip())
            if (personnel::numberOf(p, "KOD") == kod)
                return;
        FAIL() << kod;
    }

    DeclarationFolder f;
};

TEST_F(Pit11Test, BoxesSumTheirDefinitionsAndTheContractsOfTheYear)
{
    f.person(1, "Nowak", "Jan");
    f.closedList(2025, 3, 1);
    f.closedList(2024, 3, 2);
    for (const auto& [component, value] : std::initializer_list<std::pair<int, double>>{
             {1, 100}, {2, 50}, {3, 30}, {4, 40}, {5, 7}})
        f.closedRow(2025, 3, 1, 1, component, value);
    f.closedRow(2025, 4, 1, 1, 1, 11);   // another month of the year counts too
    f.closedRow(2024, 3, 2, 1, 1, 1000); // another year does not

    define(34, {1, 2, 0, 0, 3}); // added, added, subtracted: 111 + 50 - 30
    define(35, {4, 0, 0, 0, 4}); // the fifth equal to one of the first four adds
    define(37, {5, 5, 0, 0, 0}); // given twice among the first four: once per row
    define(38, {0, 0, 0, 0, 0}); // nothing defined

    // Costs of 50 percent to 68, 69, 71; 20 or 0 percent to 52, 53, 55; a list of another
    // year or no list adds nothing.
    contract(1, day(2025, 6, 30), 50, 1000, 500, 90);
    // Together these two give 200 + 300 = 500 in box 52, 40 + 0 = 40 in box 53 and 29 + 54 = 83 in
    // box 55.
    contract(1, day(2025, 7, 31), 20, 200, 40, 29);
    contract(1, day(2025, 8, 31), 0, 300, 0, 54);
    contract(1, day(2024, 12, 31), 20, 7000, 1400, 1000);
    contract(1, store::Date{}, 50, 9000, 4500, 800);

    const std::map<int, double> boxes = pit11BoxValues(f.session(), 1, 2025, f.vars);
    const std::pair<int, double> expected[] = {
        {34, 131}, {35, 40}, {37, 7}, {38, 0},
        {68, 1000}, {69, 500}, {71, 90}, {52, 500}, {53, 40}, {55, 83},
        {75, 3 * 13.71}, {76, 21}, {39, 0}};
    for (const auto& [box, value] : expected)
        EXPECT_DOUBLE_EQ(boxes.at(box), value) << "box " << box;
    // Boxes with nothing to show are present with 0 as well, as box 39 is above, so callers can
    // look up a box without testing for it.
    EXPECT_EQ(boxes.size(), 34u);

    // Printing puts them into the box variables the layouts read.
    current(1);
    const Pit11Form form = pit11Prepare(f.session(), 2025, {QDate(2025, 1, 1), QDate(2025, 12, 31)}, 2, 1, f.vars);
    EXPECT_DOUBLE_EQ(f.vars.number("p34"), 131);
    EXPECT_DOUBLE_EQ(f.vars.number("p68"), 1000);
    EXPECT_EQ(f.vars.number("p11_koszt"), 2);
    EXPECT_EQ(form.nazwisko, "Nowak");
}

// A person with contracts but no closed list rows still gets box values, yet is neither available
// nor marked. Only person 2, who has a closed row, is marked.
TEST_F(Pit11Test, ContractsAloneLeaveThePersonUnmarked)
{
    f.person(1, "Nowak", "Jan");
    f.person(2, "Kowalski", "Adam");
    f.closedList(2025, 3, 1);
    f.closedRow(2025, 3, 1, 2, 1, 100);
    contract(1, day(2025, 6, 30), 20, 1000, 200, 90);

    current(1);
    EXPECT_FALSE(pit11Refresh(f.session(), 1, 2025).available);
    EXPECT_DOUBLE_EQ(pit11BoxValues(f.session(), 1, 2025, f.vars).at(52), 1000);
    EXPECT_EQ(pit11Marked(f.session(), 2025), std::set<int>{2});
    // The shared record stays where it stood.
    EXPECT_EQ(personnel::numberOf(*f.session().cursor("PRAC"), "KOD"), 1);
}

TEST_F(Pit11Test, PeriodOfThePersonsEmployment)
{
    f.person(1, "Zwolniony", "Jan");
    f.personField(1, "DATA_ZAT", day(2020, 2, 1));
    f.personField(1, "DATA_ZWOL", day(2025, 5, 15));
    f.person(2, "Nowy", "Adam");
    f.personField(2, "DATA_ZAT", day(2025, 3, 10));
    f.person(3, "Stały", "Ewa");
    f.personField(3, "DATA_ZAT", day(2019, 1, 1));
    f.closedList(2025, 6, 1);
    f.closedRow(2025, 6, 1, 1, 1, 100); // closed after the dismissal month

    struct Case {
        int kod;
        QDate shownFrom, shownTo, printFrom, printTo;
    };
    // Person 1 left on 15 May but has a June list, so the period shown runs to 30 June while the
    // printed one is cut to 15 May. Person 2 starts on the hiring day, and person 3, hired years
    // earlier, gets the whole year.
    for (const Case& c : {Case{1, {2025, 1, 1}, {2025, 6, 30}, {2025, 1, 1}, {2025, 5, 15}},
                          Case{2, {2025, 3, 10}, {2025, 12, 31}, {2025, 3, 10}, {2025, 12, 31}},
                          Case{3, {2025, 1, 1}, {2025, 12, 31}, {2025, 1, 1}, {2025, 12, 31}}}) {
        SCOPED_TRACE(c.kod);
        current(c.kod);
        const Pit11Availability a = pit11Refresh(f.session(), c.kod, 2025);
        EXPECT_EQ(a.period.from, c.shownFrom);
        EXPECT_EQ(a.period.to, c.shownTo);
        const Pit11Form form = pit11Prepare(f.session(), 2025, a.period, 1, 2, f.vars);
        EXPECT_EQ(form.period.from, c.printFrom);
        EXPECT_EQ(form.period.to, c.printTo);
        EXPECT_EQ(f.vars.date("p11_do"), c.printTo);
    }
}

// The boxes as their definition reads: every row of the closed values walked from the first
// to the last in record order, each box on its own, then every contract of the table.
std::map<int, double> boxesByDefinition(store::Session& session, int kod, int year, const PublicVars& vars)
{
    std::map<int, double> boxes;
    // A cursor of its own on the shared table keeps this walk from moving the session's cursor,
    // whose place and order the test checks.
    store::Cursor rows(session.cursor("A_SKL")->sharedTable());
    for (int box : pit11Boxes()) {
        const std::array<int, 5> c = pit11Definition(box, vars);
        double sum = 0;
        if (c != std::array<int, 5>{}) {
            for (rows.goTop(); !rows.eof(); rows.skip()) {
                const int component = int(personnel::numberOf(rows, "KOD_S"));
                // Rows with component 0 must be skipped here, since unused places in a definition
                // are 0 too and would match them.
                if (personnel::numberOf(rows, "KOD_P") != kod || personnel::numberOf(rows, "ROK") != year ||
                    component == 0)
                    continue;
                // One condition for the first four adds a row once even if its component is named
                // twice. The else lets adding win when the fifth place repeats one of them.
                if (component == c[0] || component == c[1] || component == c[2] || component == c[3])
                    sum += personnel::numberOf(rows, "WARTOSC");
                else if (component == c[4])
                    sum -= personnel::numberOf(rows, "WARTOSC");
            }
        }
        boxes[box] = roundDecimal(sum, 2);
    }
    store::Cursor umz(session.cursor("UMZ")->sharedTable());
    for (umz.goTop(); !umz.eof(); umz.skip()) {
        const QDate list = personnel::dateOf(umz, "DATA_LP");
        if (personnel::numberOf(umz, "KONTRAHENT") != kod || !list.isValid() || list.year() != year)
            continue;
        // The percentage is rounded before the comparison, so a tiny binary difference cannot move
        // a contract to the other group. Any rate other than 50, 0 included, goes to boxes 52, 53
        // and 55.
        const bool half = roundDecimal(personnel::numberOf(umz, "KOSZT_U_P"), 2) == 50.0;
        boxes[half ? 68 : 52] += personnel::numberOf(umz, "WARTOSC");
        boxes[half ? 69 : 53] += personnel::numberOf(umz, "KOSZT_U");
        boxes[half ? 71 : 55] += personnel::numberOf(umz, "PODATEK");
        boxes[75] += personnel::numberOf(umz, "UB_EME") + personnel::numberOf(umz, "UB_REN") +
                     personnel::numberOf(umz, "UB_CHO");
        boxes[76] += personnel::numberOf(umz, "UB_ZDRP");
    }
    // Contract amounts were added after the first rounding, so the totals are rounded once more.
    for (auto& [box, value] : boxes)
        value = roundDecimal(value, 2);
    return boxes;
}

TEST_F(Pit11Test, OnePassGivesTheBoxesOfTheDefinitionToTheGrosz)
{
    // Persons whose numbers share digits (1, 10, 11, 101), three years of closed lists whose
    // rows lie mixed in the table, open lists, rows without a component, a deleted row and
    // contracts of several years.
    const int persons[] = {1, 10, 11, 101};
    for (int kod : persons)
        f.person(kod, "Osoba", QString::number(kod));
    int number = 0;
    unsigned seed = 7;
    // A fixed seed gives the same amounts on every run. The unsigned arithmetic wraps by rule, and
    // the result, 0 to 99999, becomes an amount from -300.00 to 699.99.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 100000; };
    for (int month = 1; month <= 12; ++month) {
        // Years change inside the month loop so that rows of one year are never in a single block
        // of the table.
        for (int year : {2024, 2025, 2026}) {
            f.closedList(year, month, ++number);
            f.openList(year, month, QStringLiteral("O%1").arg(month, 2, 10, QLatin1Char('0')));
            for (int kod : persons) {
                for (int component = 0; component <= 12; ++component) {
                    f.closedRow(year, month, number, kod, component, double(next()) / 100.0 - 300.0);
                    // Open rows all hold 55.55 and must not count; one that slipped in would shift
                    // a sum.
                    f.openRow(year, month, QStringLiteral("O%1").arg(month, 2, 10, QLatin1Char('0')), kod,
                              component, 55.55);
                }
            }
        }
    }
    store::Cursor& askl = *f.session().cursor("A_SKL");
    ASSERT_TRUE(askl.go(40));
    ASSERT_TRUE(askl.deleteRecord());
    int box = 0;
    for (int b : pit11Boxes()) {
        // Among them: all five 0, the fifth equal to one of the first four, a component twice.
        const std::array<int, 5> c = {int(box % 13), int((box * 5) % 13), box % 4 ? 0 : box % 13,
                                      box % 7 == 0 ? int(box % 13) : 0, int((box * 3 + 1) % 13)};
        // Here box is a running position and b the real box number. Position 7 gives {7, 9, 0, 7,
        // 9}: component 7 is named twice, and the fifth place repeats the second, so 9 is added.
        define(b, box == 5 ? std::array<int, 5>{} : c);
        ++box;
    }
    for (int kod : persons) {
        contract(kod, day(2025, 6, 30), 50, 1000.01 * kod, 500.5, 90.01);
        contract(kod, day(2025, 7, 31), 20, 200.07, 40.03, 29.99);
        contract(kod, day(2024, 12, 31), 20, 7000, 1400, 1000);
        contract(kod, store::Date{}, 50, 9000, 4500, 800);
    }
    // An index order is chosen beforehand so that the check below can tell whether the calculation
    // puts it back.
    ASSERT_TRUE(askl.setOrder(1));
    for (int kod : persons) {
        // 2023 has neither lists nor contracts, so it covers a year in which every box is 0.
        for (int year : {2023, 2024, 2025, 2026}) {
            SCOPED_TRACE(::testing::Message() << "person " << kod << ", year " << year);
            const std::map<int, double> expected = boxesByDefinition(f.session(), kod, year, f.vars);
            const std::map<int, double> boxes = pit11BoxValues(f.session(), kod, year, f.vars);
            ASSERT_EQ(boxes.size(), expected.size());
            for (const auto& [b, value] : expected)
                EXPECT_EQ(std::llround(boxes.at(b) * 100), std::llround(value * 100)) << "box " << b;
            // The closed values are left at their end, in the order they had.
            EXPECT_TRUE(askl.eof());
            EXPECT_EQ(askl.order(), 1);
        }
    }
}

TEST(Pit11Layouts, ChosenByYear)
{
    const std::pair<int, const char*> cases[] = {{2006, "pit_11"}, {2007, "pit7_11"}, {2008, "pit8_11"},
                                                 {2009, "pit9_11"}, {2010, "pit9_11"}, {2011, "pit_11"}};
    // Each layout is a pair of pages, a and b, on one stem. 2009 and 2010 share a stem, and 2011
    // has the same one as 2006.
    for (const auto& [year, stem] : cases) {
        EXPECT_EQ(pit11Layout(year).first, QString::fromLatin1(stem) + "a") << year;
        EXPECT_EQ(pit11Layout(year).second, QString::fromLatin1(stem) + "b") << year;
    }
    EXPECT_EQ(pit11BoxLabel(34), "pole 34 / 36 / 36");
    EXPECT_EQ(pit11BoxLabel(60), "pole 60 / 62 / --");
    EXPECT_EQ(pit11BoxLabel(78), "pole 78 / 84 / 81");
}

TEST_F(Pit11Test, TaxOfficeAndMunicipalityTexts)
{
    personnel::testing::addRecord(*f.session().cursor("URZ"),
                                  {{"KOD", 12}, {"NAZWA_1", "Urząd Skarbowy"}, {"NAZWA_2", " w Łodzi "}});
    personnel::testing::addRecord(*f.session().cursor("GM"),
                                  {{"KOD_GMIN", "1061011"}, {"OPIS_1", "Łódź Śródmieście"}, {"OPIS_2", "miasto"}});
    EXPECT_EQ(pit11TaxOffice(f.session(), 12), "Urząd Skarbowy w Łodzi  ");
    // The expected texts fit four trimmed parts joined by single spaces: two empty parts leave two
    // spaces at the end above, and an unknown office leaves just the three separators.
    EXPECT_EQ(pit11TaxOffice(f.session(), 13), "   ");
    // Spaces inside a part turn into underscores as well as the one between parts.
    EXPECT_EQ(pit11Municipality(f.session(), "1061011"), "Łódź_Śródmieście_miasto");
    EXPECT_EQ(pit11Municipality(f.session(), "999"), "");
}

TEST_F(Pit11Test, PersonsListSpreadsheet)
{
    f.person(1, "Świątek", "Łucja");
    f.personField(1, "MIASTO", "Łódź");
    const QString folder = f.path() + "/raporty";
    QString error;
    ASSERT_TRUE(pit11ExportList(f.session(), {1}, folder, &error)) << error.toStdString();
    QFile xls(folder + "/LIST_PRC.xls");
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QByteArray bytes = xls.readAll();
    EXPECT_TRUE(bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    // The header and each sector take 512 bytes, so a complete file is a whole number of them.
    EXPECT_EQ(bytes.size() % 512, 0);
    const QStringList texts = workbookTexts(bytes);
    // The seven headings come first, then only the three fields filled in for this person: an
    // empty field yields no text cell. The Polish letters also prove the code page.
    EXPECT_EQ(texts, (QStringList{"IMIE", "NAZWISKO", "KOD_POCZT", "MIASTO", "ADRES", "ADRES_D", "ADRES_M",
                                  "Łucja", "Świątek", "Łódź"}));
}

} // namespace
} // namespace zep::payroll
