/*
 * Answers small dictionary questions: fixed lists compiled in here, numbered settings, and records
 * sought in tables that the calling program may have open. The table look-ups restore the selected
 * area through a guard object and fall back to a fixed text when their table is not open. Postal
 * codes are matched against masks built once and also published as a public array. Account
 * patterns are found by seeking ever more general keys until one exists.
 */
#include "tools/categories.h"

#include "shared/lib/conv.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"

#include <utility>
#include <vector>

namespace zep {
namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// A missing cursor, an order that cannot be set and a failed seek all count as not found. With
// `tag` left at -1 the search runs in the order the cursor already has.
bool seekIn(store::Cursor* c, const QString& key, int tag = -1)
{
    if (!c)
        return false;
    if (tag >= 0 && !c->setOrder(tag))
        return false;
    store::Result<bool> found = c->seek(utf8(key));
    return found && *found;
}

// Masks of one province: single masks, and ranges of two-digit prefixes or of codes.
struct Province {
    const char* name;
    std::vector<QString> masks;
};

QStringList prefixRange(int from, int to)
{
    // Both ends are included and numbers are padded to two digits: 0 to 7 gives 00-*** up to
    // 07-***.
    QStringList out;
    for (int p = from; p <= to; ++p)
        out << QStringLiteral("%1-***").arg(p, 2, 10, QLatin1Char('0'));
    return out;
}

QStringList subRange(const char* prefix, int from, int to)
{
    // Here the range runs over the first digit after the dash: "26-" with 4 to 9 gives 26-4** up
    // to 26-9**.
    QStringList out;
    for (int d = from; d <= to; ++d)
        out << QString::fromLatin1(prefix) + QString::number(d) + QStringLiteral("**");
    return out;
}

QStringList buildMasks()
{
    const auto L = [](std::initializer_list<const char*> l) {
        QStringList out;
        for (const char* s : l)
            out << QString::fromLatin1(s);
        return out;
    };
    const std::vector<std::pair<QString, QStringList>> provinces{
        {QStringLiteral("dolnośląskie"), L({"5*-***", "67-2**"})},
        {QStringLiteral("kujawsko-pomorskie"), L({"85-***", "86-***", "87-***", "88-***", "89-1**", "89-2**", "89-4**", "89-5**"})},
        {QStringLiteral("lubelskie"), L({"08-5**", "20-***", "21-***", "22-***", "23-***", "24-***"})},
        {QStringLiteral("lubuskie"), L({"65-***", "66-***", "67-1**", "67-3**", "67-4**", "68-***", "69-***"})},
        {QStringLiteral("łódzkie"), L({"26-3**"}) + prefixRange(90, 95) + L({"96-1**", "96-2**", "97-***", "98-***", "99-***"})},
        {QStringLiteral("mazowieckie"), prefixRange(0, 7) + L({"08-1**", "08-2**", "08-3**", "08-4**", "09-***"})
             + subRange("26-", 4, 9) + L({"27-1**", "27-3**", "96-3**", "96-5**"})},
        {QStringLiteral("małopolskie"), L({"30-***", "31-***", "32-***", "33-***", "34-1**", "34-2**"}) + subRange("34-", 4, 7)
             + L({"38-245", "38-246", "38-247", "38-3**"})},
        {QStringLiteral("opolskie"), L({"45-***", "46-***", "47-1**", "47-2**", "47-3**", "48-***", "49-***"})},
        {QStringLiteral("podkarpackie"), L({"35-***", "36-***", "37-***", "38-1**", "38-20*", "38-21*", "38-22*", "38-23*",
                                           "38-241", "38-242", "38-243", "38-244"})
             + subRange("38-", 4, 7) + L({"39-***"})},
        {QStringLiteral("podlaskie"), L({"15-***", "16-***", "17-***", "18-***", "19-1**", "19-2**"})},
        {QStringLiteral("pomorskie"), L({"76-2**", "77-1**", "77-2**", "77-3**", "80-***", "81-***", "82-1**", "82-2**",
                                        "82-4**", "82-5**", "83-***", "84-***", "89-6**"})},
        {QStringLiteral("śląskie"), L({"34-3**"}) + prefixRange(40, 44) + L({"47-4**"})},
        {QStringLiteral("świętokrzyskie"), L({"25-***", "26-0**", "26-1**", "26-2**", "27-2**"}) + subRange("27-", 4, 6)
             + L({"28-***", "29-***"})},
        {QStringLiteral("warmińsko-mazurskie"), prefixRange(10, 14) + L({"19-3**", "19-4**", "19-5**", "82-3**"})},
        {QStringLiteral("wielkopolskie"), prefixRange(60, 64) + L({"77-4**", "89-3**"})},
        {QStringLiteral("zachodniopomorskie"), prefixRange(70, 75) + L({"76-0**", "76-1**", "78-***"})},
    };
    // Each entry is a mask of six characters, a colon and the province name. ask_kod cuts entries
    // at these fixed places, so a mask of another length would break it.
    QStringList out;
    for (const auto& [name, masks] : provinces)
        for (const QString& m : masks)
            out << m + u':' + name;
    return out;
}

QString firstByKey(const QString& prefix, int count, const QString& code)
{
    // The first three characters are the key, and the whole setting is returned with its key. The
    // lowest number wins when several settings share a key.
    const QString key = code.left(3);
    for (int i = 1; i <= count; ++i) {
        const QString t = textOr(prefix + QString::number(i));
        // Without the blank check, a code of three spaces would match a setting filled with
        // spaces.
        if (!t.trimmed().isEmpty() && t.left(3) == key)
            return t;
    }
    return QString();
}

} // namespace

QString def_kat(int number)
{
    static const char* names[] = {"follow-up po sprzedaży", "kontakt", "oferta", "umowa", "reklamacja", "jazda testowa",
                                  "wizyta w serwisie", "sprzedaż", "wydanie pojazdu", "stracona sprzedaż", "inne",
                                  "wpłata zaliczki"};
    // Numbers start at 1 while the array starts at 0; anything outside the list gets a text that
    // carries the number.
    if (number >= 1 && number <= 12)
        return QString::fromUtf8(names[number - 1]);
    return QStringLiteral("brak definicji - ") + str(number, 6);
}

QString def_skat(int number)
{
    static const char* names[] = {"rozmowa handlowa",    "wizyta u klienta", "wizyta u nas",      "kont.po jeździe próbn.",
                                  "kontakt po ofercie",  "kontakt po zdarzeniu", "akcja serwis.info.", "mailing",
                                  "korespondencja",      "ankieta",          "impreza (zaproszenie)", "dni otwarte",
                                  "monit",               "podzięk.za zamów.", "podzięk.za zakup"};
    if (number >= 1 && number <= 15)
        return QString::fromUtf8(names[number - 1]);
    return QStringLiteral("niezdefiniowany - ") + QString::number(number);
}

QString kat_fun(const QString& code)
{
    static const std::pair<const char*, const char*> names[] = {
        {"01", "Części przeglądowe"}, {"02", "Części eksploatacyjne"}, {"03", "Części mechaniczne"},
        {"04", "Części blacharskie"}, {"05", "Akcesoria"},             {"06", "Opony"},
        {"07", "Oleje"},              {"08", "Produkty warsztatowe"},  {"09", "Inne marki"},
        {"00", "Inne"},
    };
    // The code must match exactly, leading zero included: "1" finds nothing, "01" does.
    for (const auto& [c, n] : names)
        if (code == QString::fromLatin1(c))
            return QString::fromUtf8(n);
    return QString();
}

const QStringList& fill_kod()
{
    // The list is built on the first call and kept, so the returned reference stays valid for
    // later callers.
    static const QStringList masks = buildMasks();
    PublicArrays& arrays = pubArrays();
    // An array that is missing or too short is declared again with a row for each mask; a longer
    // one keeps its size and its extra rows.
    if (!arrays.declared(QStringLiteral("ko_po")) || arrays.rows(QStringLiteral("ko_po")) < masks.size())
        arrays.declare(QStringLiteral("ko_po"), static_cast<int>(masks.size()), {QString()});
    // Rows of the public array count from 1. They are rewritten on each call, so changes made to
    // them elsewhere do not last past the next look-up.
    for (int i = 0; i < masks.size(); ++i)
        arrays.set(QStringLiteral("ko_po"), i + 1, 1, masks[i]);
    return masks;
}

QString ask_kod(const QString& postalCode)
{
    // A dash in third place is required and a space anywhere is refused, but the code may be
    // shorter than six characters.
    if (postalCode.isEmpty() || postalCode.size() < 3 || postalCode[2] != u'-' || postalCode.contains(u' '))
        return QString();
    // The first matching entry decides, so the order of the masks counts.
    for (const QString& entry : fill_kod()) {
        const QString mask = entry.left(6);
        bool match = true;
        // A star also accepts a character that is absent, so "90-" is enough for 90-***, while a
        // fixed digit needs its character. For 34-300 the mask 34-1** fails at the fourth
        // character and 34-3** matches. Characters after the sixth are ignored.
        for (int i = 0; i < 6 && match; ++i)
            match = mask[i] == u'*' || (i < postalCode.size() && postalCode[i] == mask[i]);
        // Position 7 is the first character after the colon.
        if (match)
            return cnv_pl(entry.mid(7), QStringLiteral("W"), QStringLiteral("N"));
    }
    return QString();
}

QString test_kat(const QString& account, const QString& category)
{
    KeepSelection keep;
    store::Cursor* kats = workAreas().cursor("KATS");
    if (!kats)
        return QStringLiteral(" ");
    // The key has a fixed width: longer accounts are cut to 15 characters and shorter ones are
    // filled with blanks.
    QString pattern = account.left(15).leftJustified(15, u' ');
    // An exact entry wins over any pattern and gives back the account as it was passed, neither
    // cut nor padded.
    if (seekIn(kats, category + pattern))
        return account;
    for (int i = 14; i >= 0; --i) {
        if (i == 3 || i == 8)
            continue;
        pattern[i] = u'?';
        if (seekIn(kats, category + pattern))
            return pattern;
    }
    return QStringLiteral(" ");
}

QString get_kat(const QString& category, const QString& account)
{
    // The same search with the arguments in the opposite order.
    return test_kat(account, category);
}

QString cnv_kls(const QString& code)
{
    return firstByKey(QStringLiteral("kls_"), 50, code);
}

QString cnv_nzw(const QString& code)
{
    return firstByKey(QStringLiteral("nzw_"), 11, code);
}

QString fun_ktrg(const QString& type, double code1, double code2, double code3, double code4, double code5)
{
    KeepSelection keep;
    store::Cursor* ktrg = workAreas().cursor("KTRG");
    QString out;
    if (!ktrg)
        return out;
    // Arguments left at their default of 0 are sought like the others, so a record with code 0 for
    // this type adds its text too. Codes without a record add nothing, and a repeated code repeats
    // its description.
    for (double code : {code1, code2, code3, code4, code5})
        if (seekIn(ktrg, type + str(code, 6), 1))
            out += trimmedOf(*ktrg, "OPIS") + QStringLiteral(", ");
    return out;
}

QString fun_ktr_imp(double registerNumber, double documentNumber, const QString& date)
{
    KeepSelection keep;
    store::Cursor* adr = workAreas().cursor("TMP_ADR");
    if (!adr)
        return QStringLiteral("brak...");
    // The key joins the register in two places, the document in six and the date exactly as given,
    // so the caller must supply the date in the form the index holds. A table that is open but has
    // no such record gives empty text, unlike a table that is not open.
    if (!seekIn(adr, str(registerNumber, 2) + str(documentNumber, 6) + date, 1))
        return QString();
    // The four name fields become two lines parted by a carriage return; the blank between fields
    // stays even when one of them is empty.
    return trimmedOf(*adr, "NAZWA_1") + u' ' + trimmedOf(*adr, "NAZWA_2") + u'\r' + trimmedOf(*adr, "NAZWA_3") + u' '
        + trimmedOf(*adr, "NAZWA_4");
}

} // namespace zep
