// make_data FOLDER N [YEAR]: a complete data folder, built by structure verification, with N
// synthetic employees in PRAC (codes 1..N, Polish letters in the names, PESEL numbers and bank
// accounts unique), for measuring and for trying the program on a realistic amount of data.
// Every employee carries one of the 400 tax offices, positions, occupations and
// municipalities of the dictionaries. With YEAR, the year's twelve payroll lists are closed:
// one closed list per month, 30 components (SKLADN 1..30) per employee and month in ARCH_SKL,
// whose list keys hold the employee in four digits (so N is then at most 9999).

#include "shared/lib/polish.h"
#include "shared/maintenance/maintenance.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <QDate>
#include <QString>

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using zep::store::Value;

constexpr std::array kSurnames = {
    "Wiśniewski", "Wójcik",     "Kowalczyk",  "Kamiński",   "Lewandowski", "Zieliński",
    "Szymański",  "Woźniak",    "Dąbrowski",  "Kozłowski",  "Jankowski",   "Mazur",
    "Kwiatkowski", "Krawczyk",  "Piotrowski", "Grabowski",  "Nowakowski",  "Pawłowski",
    "Michalski",  "Nowicki",    "Adamczyk",   "Dudek",      "Zając",       "Wieczorek",
    "Jabłoński",  "Król",       "Majewski",   "Olszewski",  "Jaworski",    "Wróbel",
    "Małecki",    "Stępień",    "Górski",     "Rutkowski",  "Sikora",      "Ostrowski",
    "Bąk",        "Chmielewski", "Włodarczyk", "Czarnecki", "Sokołowski",  "Urbański",
    "Kaźmierczak", "Cieślak",   "Głowacki",   "Kołodziej",  "Ziółkowski",  "Żak",
};
constexpr std::array kMen = {
    "Łukasz", "Paweł",  "Michał",    "Piotr",    "Krzysztof", "Tomasz", "Jakub",
    "Mateusz", "Józef", "Stanisław", "Wojciech", "Grzegorz",  "Zbigniew", "Jerzy",
};
constexpr std::array kWomen = {
    "Małgorzata", "Agnieszka", "Katarzyna", "Anna",    "Joanna",   "Grażyna", "Elżbieta",
    "Barbara",    "Żaneta",    "Bożena",    "Urszula", "Jadwiga",  "Łucja",   "Halina",
};

// The surname as a woman bears it: -ski, -cki and -dzki end in "a".
QString feminine(const QString& surname)
{
    if (surname.endsWith(QStringLiteral("ski")) || surname.endsWith(QStringLiteral("cki")) ||
        surname.endsWith(QStringLiteral("dzki")))
        return surname.left(surname.size() - 1) + QLatin1Char('a');
    return surname;
}

// A valid PESEL for the birth date and a serial of 0..999 on that day; `male` sets the sex
// digit. Birth date and serial together are unique, so the numbers are.
std::string pesel(const QDate& born, int serial, bool male)
{
    int month = born.month();
    if (born.year() >= 2000)
        month += 20;
    char digits[11];
    std::snprintf(digits, sizeof digits, "%02d%02d%02d%03d", born.year() % 100, month, born.day(),
                  serial);
    std::string s(digits);
    s += char('0' + (male ? 1 + 2 * (serial % 5) : 2 * (serial % 5)));
    static const int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += (s[std::size_t(i)] - '0') * weights[i];
    s += char('0' + (10 - sum % 10) % 10);
    return s;
}

// A Polish account number (NRB, 26 digits): check digits, a bank's routing number and the
// employee's own number, so that every employee has another one.
std::string account(int code)
{
    char bban[25];
    std::snprintf(bban, sizeof bban, "10205558%016d", code);
    // ISO 7064 mod 97 of the number followed by "PL00" as digits (P=25, L=21).
    const std::string all = std::string(bban) + "252100";
    int mod = 0;
    for (char c : all)
        mod = (mod * 10 + (c - '0')) % 97;
    char out[27];
    std::snprintf(out, sizeof out, "%02d%s", 98 - mod, bban);
    return out;
}

zep::store::Date date(const QDate& d) { return {d.year(), d.month(), d.day()}; }

constexpr int kDictEntries = 400;
constexpr int kComponents = 30;

// The dictionary code that employee index `i` carries (11 characters, as PRAC stores it).
std::string dictCode(const char* prefix, int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%04d", prefix, 1 + i % kDictEntries);
    return buf;
}

using Fields = std::vector<std::pair<const char*, Value>>;

// Opens a table of the folder held exclusively, with or without its structural index.
zep::store::Result<std::shared_ptr<zep::store::Table>> openTable(const char* folder, const char* name,
                                                                 bool indexed)
{
    const std::string path = (std::filesystem::path(folder) / name).string();
    auto table = zep::store::Table::open(path, {true, false});
    if (!table || !indexed)
        return table;
    if (auto s = zep::store::attachStructuralIndex(**table); !s)
        return s;
    return table;
}

zep::store::Status append(zep::store::Cursor& c, const Fields& fields)
{
    if (auto s = c.appendBlank(); !s)
        return s;
    for (const auto& [name, value] : fields)
        if (auto s = c.replace(name, value); !s)
            return zep::store::Status(s.code(), std::string(name) + ": " + s.message());
    return {};
}

// The 400 entries of each dictionary that the employees carry.
zep::store::Status fillDictionaries(const char* folder)
{
    struct Dict {
        const char* table;
        const char* codeField;
        const char* prefix; // empty: the tax office's number
        const char* name;
    };
    const Dict dicts[] = {{"URZAD.DBF", "KOD", "", "URZĄD"},
                          {"STANOWIS.DBF", "KOD_STAN", "ST", "STANOWISKO"},
                          {"ZAWOD.DBF", "KOD_ZAW", "ZW", "ZAWÓD"},
                          {"GMINY.DBF", "KOD_GMIN", "GM", "GMINA"}};
    for (const Dict& d : dicts) {
        auto table = openTable(folder, d.table, true);
        if (!table)
            return table.status();
        zep::store::Cursor c(*table);
        for (int i = 0; i < kDictEntries; ++i) {
            const std::string name = std::string(d.name) + " " + std::to_string(i + 1);
            const Value code = *d.prefix ? Value(dictCode(d.prefix, i)) : Value(i + 1);
            const char* longName = *d.prefix ? "OPIS_1" : "NAZWA_1";
            if (auto s = append(c, {{d.codeField, code}, {"NAZWA", Value(name.substr(0, 15))},
                                    {longName, Value(name)}});
                !s)
                return s;
        }
        if (auto s = (*table)->flush(); !s)
            return s;
    }
    return {};
}

// Appends records to a table without its index, for the index to be built once at the end.
class BulkAppend {
public:
    explicit BulkAppend(zep::store::Table& table) : m_table(table) {}

    zep::store::Status add(const Fields& fields)
    {
        auto recno = m_table.appendBlank();
        if (!recno)
            return recno.status();
        std::string before;
        if (auto s = m_table.readRecord(*recno, before); !s)
            return s;
        std::string after = before;
        for (const auto& [name, value] : fields)
            if (auto s = m_table.encodeField(after, m_table.fieldIndex(name), value); !s)
                return zep::store::Status(s.code(), std::string(name) + ": " + s.message());
        return m_table.writeRecord(*recno, before, after);
    }

private:
    zep::store::Table& m_table;
};

// Builds every tag of the table's structural index from its records.
zep::store::Status reindex(zep::store::Table& table)
{
    if (auto s = zep::store::attachStructuralIndex(table); !s)
        return s;
    auto count = table.recordCount();
    if (!count)
        return count.status();
    std::string buf;
    auto s = table.index()->rebuild(*count, [&](std::uint32_t r) -> zep::store::Result<zep::store::RecordView> {
        if (auto rs = table.readRecord(r, buf); !rs)
            return rs;
        return zep::store::RecordView{&table.fields(), buf.data(), static_cast<std::uint32_t>(buf.size()), r};
    });
    if (!s)
        return s;
    return table.flush();
}

// The closed lists of the twelve months of `year`: a header each in ARCH_LST and 30 values per
// employee in ARCH_SKL, with the components in SKLADN.
zep::store::Status closeYear(const char* folder, int year, int employees)
{
    {
        auto skl = openTable(folder, "SKLADN.DBF", true);
        if (!skl)
            return skl.status();
        zep::store::Cursor c(*skl);
        for (int k = 1; k <= kComponents; ++k) {
            const std::string name = "Składnik " + std::to_string(k);
            if (auto s = append(c, {{"POZYCJA", Value(k)}, {"KOD", Value("S" + std::to_string(k))},
                                    {"OPIS", Value(name)}, {"NAZWA", Value("SKL" + std::to_string(k))},
                                    {"RODZAJ", Value("S")}, {"WYDRUK", Value("T")},
                                    {"WYNIK", Value(k == kComponents ? "T" : "N")}});
                !s)
                return s;
        }
        if (auto s = (*skl)->flush(); !s)
            return s;
    }
    auto lists = openTable(folder, "ARCH_LST.DBF", true);
    if (!lists)
        return lists.status();
    auto values = openTable(folder, "ARCH_SKL.DBF", false);
    if (!values)
        return values.status();
    zep::store::Cursor header(*lists);
    BulkAppend rows(**values);
    const Value godz("15:30:00");
    for (int month = 1; month <= 12; ++month) {
        const QDate closed(year, month, QDate(year, month, 1).daysInMonth());
        const Value data(date(closed));
        const std::string symbol = "L" + std::to_string(100 + month);
        const std::string name = "Lista płac " + std::to_string(month) + "/" + std::to_string(year);
        if (auto s = append(header, {{"SYMBOL", Value(symbol)}, {"NAZWA", Value(name)}, {"ILOSC", Value(employees)},
                                     {"STATUS", Value(" ")}, {"ROK", Value(year)}, {"MIESIAC", Value(month)},
                                     {"DATA", data}, {"GODZ", godz}, {"NUM_EWID", Value(month)},
                                     {"DATA_L", data}});
            !s)
            return s;
        for (int e = 1; e <= employees; ++e) {
            for (int k = 1; k <= kComponents; ++k) {
                const double value = ((e * 7919 + k * 104729 + month * 31) % 500000) / 100.0;
                if (auto s = rows.add({{"ROK", Value(year)}, {"MIESIAC", Value(month)}, {"SYMBOL", Value(symbol)},
                                       {"POZ_P", Value(e)}, {"KOD_P", Value(e)}, {"POZ_S", Value(k)},
                                       {"KOD_S", Value(k)}, {"KWOTA", Value(value)}, {"WARTOSC", Value(value)},
                                       {"DATA", data}, {"GODZ", godz}, {"NUM_EWID", Value(month)}});
                    !s)
                    return s;
            }
        }
    }
    if (auto s = (*lists)->flush(); !s)
        return s;
    if (auto s = (*values)->flush(); !s)
        return s;
    return reindex(**values);
}

int fail(const std::string& what)
{
    std::fprintf(stderr, "make_data: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return fail("usage: make_data FOLDER N [YEAR]");
    int count = 0;
    const std::string_view n(argv[2]);
    if (std::from_chars(n.data(), n.data() + n.size(), count).ec != std::errc() || count < 0 ||
        count > 999999)
        return fail("N must be a number from 0 to 999999 (employee codes have 6 digits)");
    int year = 0;
    if (argc == 4) {
        const std::string_view y(argv[3]);
        if (std::from_chars(y.data(), y.data() + y.size(), year).ec != std::errc() || year < 1900 || year > 2999)
            return fail("YEAR must be a year from 1900 to 2999");
        if (count > 9999)
            return fail("with YEAR, N is at most 9999 (the list keys hold the employee in 4 digits)");
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    if (!zep::buildDataFolder(folder))
        return fail("structure verification of " + folder.toStdString() + " did not end clean");

    const std::string prac = (std::filesystem::path(argv[1]) / "PRAC.DBF").string();
    auto table = zep::store::Table::open(prac, {true, false});
    if (!table)
        return fail(table.status().message());
    if (auto s = zep::store::attachStructuralIndex(**table); !s)
        return fail(s.message());
    zep::store::Cursor c(*table);

    const QDate firstBirth(1960, 1, 1);
    for (int code = 1; code <= count; ++code) {
        const int i = code - 1;
        const bool male = i % 2 == 0;
        const QString surname0 = QString::fromUtf8(kSurnames[std::size_t(i) % kSurnames.size()]);
        const QString surname = male ? surname0 : feminine(surname0);
        const QString first =
            QString::fromUtf8(male ? kMen[std::size_t(i / 2) % kMen.size()]
                                   : kWomen[std::size_t(i / 2) % kWomen.size()]);
        const QDate born = firstBirth.addDays(i / 1000);
        const QString search = zep::cnv_pl(zep::up_pl(surname), QStringLiteral("W"),
                                           QStringLiteral("N")).left(15);
        const std::pair<const char*, Value> fields[] = {
            {"KOD", Value(code)},
            {"NAZWA", Value(search.toStdString())},
            {"NAZWISKO", Value(surname.toStdString())},
            {"IMIE", Value(first.toStdString())},
            {"DATA_UR", Value(date(born))},
            {"PESEL", Value(pesel(born, i % 1000, male))},
            {"KONTO", Value(account(code))},
            {"STATUS", Value("AKT")},
            {"DATA_ZAT", Value(date(QDate(2015, 1, 1).addDays(i % 700)))},
            {"MIASTO", Value(i % 3 == 0 ? "Łódź" : i % 3 == 1 ? "Kraków" : "Gdańsk")},
            {"URZAD", Value(1 + i % kDictEntries)},
            {"STANOWISKO", Value(dictCode("ST", i))},
            {"KOD_ZAW", Value(dictCode("ZW", i))},
            {"GMINA", Value(dictCode("GM", i))},
        };
        if (auto s = c.appendBlank(); !s)
            return fail(s.message());
        for (const auto& [name, value] : fields)
            if (auto s = c.replace(name, value); !s)
                return fail(std::string(name) + ": " + s.message());
    }
    if (auto s = (*table)->flush(); !s)
        return fail(s.message());
    if (auto s = fillDictionaries(argv[1]); !s)
        return fail(s.message());
    if (year != 0)
        if (auto s = closeYear(argv[1], year, count); !s)
            return fail(s.message());

    std::printf("Folder danych: %s\n", folder.toLocal8Bit().constData());
    std::printf("ZEP.DBC: 52 tabele, 77 znaczników indeksu\n");
    std::printf("PRAC: %d pracowników (kody 1..%d)\n", count, count);
    if (year != 0)
        std::printf("ARCH_SKL: 12 zamkniętych list %d roku, %d wartości\n", year, count * 12 * kComponents);
    return 0;
}
