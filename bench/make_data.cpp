// make_data FOLDER N: a complete data folder, built by structure verification, with N
// synthetic employees in PRAC (codes 1..N, Polish letters in the names, PESEL numbers and bank
// accounts unique), for measuring and for trying the program on a realistic amount of data.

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

int fail(const std::string& what)
{
    std::fprintf(stderr, "make_data: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: make_data FOLDER N");
    int count = 0;
    const std::string_view n(argv[2]);
    if (std::from_chars(n.data(), n.data() + n.size(), count).ec != std::errc() || count < 0 ||
        count > 999999)
        return fail("N must be a number from 0 to 999999 (employee codes have 6 digits)");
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
        };
        if (auto s = c.appendBlank(); !s)
            return fail(s.message());
        for (const auto& [name, value] : fields)
            if (auto s = c.replace(name, value); !s)
                return fail(std::string(name) + ": " + s.message());
    }
    if (auto s = (*table)->flush(); !s)
        return fail(s.message());

    std::printf("Folder danych: %s\n", folder.toLocal8Bit().constData());
    std::printf("ZEP.DBC: 52 tabele, 77 znaczników indeksu\n");
    std::printf("PRAC: %d pracowników (kody 1..%d)\n", count, count);
    return 0;
}
