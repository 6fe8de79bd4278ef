#include "personnel/employee_card.h"
#include "personnel/fields.h"
#include "personnel/lendings.h"
#include "personnel/tests/fixture.h"

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

// The lending register's table as far as this program reads it: its third tag begins with
// the employee's code in six characters.
store::Cursor& lendingRegister(DataFolder& data)
{
    const std::string path = data.file("wyp_lista.dbf");
    store::TableSpec desc;
    // Byte 0 of a DBF record is the deletion mark, so the first field starts at 1.
    std::uint32_t offset = 1;
    // Moves the shared offset on by each field's length, so the calls must run in record order; a
    // braced list guarantees that. PRACOWNIK lands at 1, POZYCJA at 7, BAZA_OPIS at 13.
    auto field = [&](const char* name, char type, std::uint8_t length) {
        store::FieldDesc f{name, type, offset, length, 0, 0};
        offset += length;
        return f;
    };
    desc.fields = {field("PRACOWNIK", 'N', 6), field("POZYCJA", 'N', 6), field("BAZA_OPIS", 'C', 50),
                   field("DATA_WYD", 'D', 8),  field("TIME_WYD", 'T', 8), field("DATA_ZWR", 'D', 8),
                   field("TIME_ZWR", 'T', 8),  field("STATUS", 'C', 3)};
    desc.flags = store::kFlagStructuralIndex;
    EXPECT_TRUE(store::Table::create(path, desc));
    {
        // Table and index live only inside this block, so both are released before the session
        // opens the file.
        auto table = store::Table::open(path, {true, false});
        auto index = store::CdxIndex::create(store::structuralIndexPath(path), (*table)->fields());
        EXPECT_TRUE((*index)->addTag({"wpl1", "str(pozycja,6)", "", false}, 0, nullptr));
        EXPECT_TRUE((*index)->addTag({"wpl2", "baza_opis", "", false}, 0, nullptr));
        // Has to be the third tag added. A loan to employee 7 on 1 February 2017 has the key "
        // 720170201", so an employee's loans lie together, oldest first.
        EXPECT_TRUE((*index)->addTag({"wpl3", "str(pracownik,6)+dtos(data_wyd)", "", false}, 0, nullptr));
    }
    store::AreaOptions options;
    options.alias = "WPL";
    EXPECT_TRUE(data.session().open(path, options));
    store::Cursor* wpl = data.session().cursor("WPL");
    EXPECT_TRUE(store::attachStructuralIndex(wpl->table()));
    return *wpl;
}

TEST(Lendings, NewestFirstOfTheEmployeeOnly)
{
    DataFolder data;
    EXPECT_TRUE(lendingsOf(data.session(), 7).empty()); // no lending register

    store::Cursor& wpl = lendingRegister(data);
    auto on = [](int y, int m, int d) { return toStoreDate(QDate(y, m, d)); };
    // The loans are added out of date order and mixed with employee 8, so neither record order nor
    // position numbers give the expected list.
    addRecord(wpl, {{"PRACOWNIK", 7}, {"POZYCJA", 1}, {"BAZA_OPIS", "Laptop"},
                    {"DATA_WYD", on(2016, 5, 1)}, {"DATA_ZWR", on(2016, 9, 1)}});
    addRecord(wpl, {{"PRACOWNIK", 8}, {"POZYCJA", 2}, {"BAZA_OPIS", "Klucze"}, {"DATA_WYD", on(2017, 1, 1)}});
    addRecord(wpl, {{"PRACOWNIK", 7}, {"POZYCJA", 3}, {"BAZA_OPIS", "Telefon"}, {"DATA_WYD", on(2017, 2, 1)}});
    addRecord(wpl, {{"PRACOWNIK", 7}, {"POZYCJA", 4}, {"BAZA_OPIS", "Karta"},
                    {"DATA_WYD", on(2016, 11, 1)}, {"DATA_ZWR", on(2016, 12, 1)}, {"STATUS", "ZWR"}});

    const std::vector<Lending> got = lendingsOf(data.session(), 7);
    // By issue date, newest first, employee 7 has February 2017, November 2016 and May 2016:
    // positions 3, 4 and 1.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].pozycja, 3);
    // Position 3 has no return date.
    EXPECT_FALSE(got[0].returned());
    EXPECT_EQ(got[1].pozycja, 4);
    EXPECT_EQ(got[1].status, QStringLiteral("ZWR"));
    EXPECT_TRUE(got[1].returned());
    EXPECT_EQ(got[2].pozycja, 1);
    // 70 begins with the digit 7, yet must not pick up the loans of employee 7.
    EXPECT_TRUE(lendingsOf(data.session(), 70).empty());
}

TEST(CardDescriptions, FoundAndNotFound)
{
    DataFolder data;
    store::Cursor& dz = data.add("DZIALY");
    // The blanks after "Produkcja" must shrink to one when the two names are joined.
    addRecord(dz, {{"KOD", "001-002"}, {"NAZWA_1", "Produkcja  "}, {"NAZWA_2", "hala A"}});
    store::Cursor& urz = data.add("URZAD");
    addRecord(urz, {{"KOD", 12}, {"NAZWA", "US Kielce"}});
    struct Case {
        Dictionary dictionary;
        const char* code;
        const char* expected;
    };
    // Each dictionary has its own answer for an unknown code. The tax office is found by text
    // although its KOD is a number, and its name comes back padded to 15 characters.
    const Case cases[] = {
        {Dictionary::Department, "001-002", "Produkcja hala A"},
        {Dictionary::Department, "009-009", "błędny kod działu"},
        {Dictionary::Department, "", "błędny kod działu"}, // a card without a department
        {Dictionary::Department, "   -   ", "błędny kod działu"},
        {Dictionary::TaxOffice, "12", "US Kielce      "},
        {Dictionary::TaxOffice, "0", "???"},
        {Dictionary::Occupation, "X", "???"}, // the dictionary is not open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(describe(data.session(), c.dictionary, QString::fromUtf8(c.code)),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace
