/*
 * Gathers what one person's PIT-11 form prints and publishes the figures as variables for the page
 * layouts. pit11Prepare drives the work from the current PRAC record: it settles the period, looks
 * up the tax office and municipality, and has pit11BoxValues add the year's contracts to the sums
 * of closed payroll values. The PublicVars object is both input and output, supplying the box
 * definitions and payer details and receiving the results. The shared PRAC cursor must already
 * stand on the wanted person, while pit11Marked moves that same cursor through the whole table.
 */
#include "payroll/pit11.h"

#include "payroll/declaration_tables.h"
#include "personnel/fields.h"
#include "shared/lib/conv.h"
#include "shared/lib/rounding.h"
#include "shell/declare.h"

namespace zep::payroll {

using personnel::dateOf;
using personnel::numberOf;
using personnel::Pit11Period;
using personnel::textOf;
using personnel::trimmedOf;

namespace {

// `box` is the number on the version 14 form; the program identifies a box by it, and
// pit11BoxNumbers returns it as `v14`.
struct BoxRow {
    int box, v15, v17;
};

// The boxes with their numbers on the forms of versions 15 and 17 (0: none on version 17).
constexpr BoxRow kBoxes[] = {
    {34, 36, 36}, {35, 37, 37}, {37, 39, 40}, {38, 40, 41}, {39, 41, 42}, {40, 42, 43}, {42, 44, 45},
    {43, 45, 46}, {45, 47, 49}, {46, 48, 50}, {48, 50, 52}, {49, 51, 53}, {51, 53, 55}, {52, 54, 56},
    {53, 55, 57}, {55, 57, 59}, {56, 58, 60}, {57, 59, 61}, {59, 61, 63}, {60, 62, 0},  {61, 63, 0},
    {63, 65, 0},  {64, 66, 0},  {65, 67, 0},  {67, 69, 0},  {68, 70, 64}, {69, 71, 65}, {71, 73, 67},
    {72, 78, 72}, {74, 80, 75}, {75, 81, 76}, {76, 82, 78}, {77, 83, 80}, {78, 84, 81},
};

QString boxVar(int box)
{
    return QStringLiteral("p") + QString::number(box);
}

bool inYear(const QDate& d, int year)
{
    return d.isValid() && d.year() == year;
}

} // namespace

const std::array<int, 34>& pit11Boxes()
{
    return tab_skl_boxes();
}

Pit11BoxNumbers pit11BoxNumbers(int box)
{
    for (const BoxRow& r : kBoxes)
        if (r.box == box)
            return {r.box, r.v15, r.v17};
    return {0, 0, 0};
}

// Box 60 gives "pole 60 / 62 / --". A number not in the table gives "pole 0 / 0 / --", since only
// the version 17 part replaces a zero.
QString pit11BoxLabel(int box)
{
    const Pit11BoxNumbers n = pit11BoxNumbers(box);
    return QStringLiteral("pole %1 / %2 / %3")
        .arg(n.v14)
        .arg(n.v15)
        .arg(n.v17 ? QString::number(n.v17) : QStringLiteral("--"));
}

// Reads `p34_1` to `p34_5` for box 34; a variable that does not exist counts as 0, so a box may
// have fewer than five components.
std::array<int, 5> pit11Definition(int box, const PublicVars& vars)
{
    std::array<int, 5> c{};
    for (int i = 0; i < 5; ++i) {
        const QString name = boxVar(box) + QLatin1Char('_') + QString::number(i + 1);
        c[i] = vars.find(name) ? static_cast<int>(vars.number(name)) : 0;
    }
    return c;
}

// Years without a branch of their own, earlier or later, get the version 14 pages. 2007 and 2008
// share version 15 numbering but have separate pages.
Pit11Layout pit11Layout(int year)
{
    if (year == 2007)
        return {QStringLiteral("pit7_11a"), QStringLiteral("pit7_11b"), 15};
    if (year == 2008)
        return {QStringLiteral("pit8_11a"), QStringLiteral("pit8_11b"), 15};
    if (year == 2009 || year == 2010)
        return {QStringLiteral("pit9_11a"), QStringLiteral("pit9_11b"), 17};
    return {QStringLiteral("pit_11a"), QStringLiteral("pit_11b"), 14};
}

Pit11Availability pit11Refresh(store::Session& session, int kod, int year)
{
    Pit11Availability a;
    a.period = {QDate(year, 1, 1), QDate(year, 12, 31)};
    a.available = personnel::jest_ZEP(session, kod, year, a.period);
    return a;
}

// A date outside the year changes nothing: with a shown period of the whole of 2009, hiring on 15
// March 2009 moves the start to that day, while hiring in 2001 leaves 1 January.
Pit11Period pit11PrintPeriod(const Pit11Period& shown, const QDate& hired, const QDate& dismissed, int year)
{
    Pit11Period p = shown;
    if (inYear(hired, year))
        p.from = hired;
    if (inYear(dismissed, year))
        p.to = dismissed;
    return p;
}

std::map<int, double> pit11BoxValues(store::Session& session, int kod, int year, const PublicVars& vars)
{
    std::vector<std::array<int, 5>> definitions;
    for (int box : pit11Boxes())
        definitions.push_back(pit11Definition(box, vars));
    const std::vector<double> sums = personnel::get_skl_ZEP(session, kod, year, definitions);
    std::map<int, double> boxes;
    // Sums and boxes are matched by position alone, so the definitions above must be built in the
    // order of pit11Boxes().
    for (std::size_t i = 0; i < pit11Boxes().size(); ++i)
        boxes[pit11Boxes()[i]] = sums[i];

    DeclarationTables tables(session);
    tables.contracts(kod, [&](store::Cursor& umz) {
        if (!inYear(dateOf(umz, "DATA_LP"), year))
            return;
        // The rate is rounded before the comparison so that a tiny floating-point difference
        // cannot miss 50. Contracts at 50 go to boxes 68, 69 and 71, those at another rate to 52,
        // 53 and 55; the contributions below ignore the rate. Each amount is added to the payroll
        // sum already in its box.
        const bool half = roundDecimal(numberOf(umz, "KOSZT_U_P"), 2) == 50.0;
        boxes[half ? 68 : 52] += numberOf(umz, "WARTOSC");
        boxes[half ? 69 : 53] += numberOf(umz, "KOSZT_U");
        boxes[half ? 71 : 55] += numberOf(umz, "PODATEK");
        boxes[75] += numberOf(umz, "UB_EME") + numberOf(umz, "UB_REN") + numberOf(umz, "UB_CHO");
        boxes[76] += numberOf(umz, "UB_ZDRP");
    });
    // Rounding waits until all contracts are added: 10.004 twice gives 20.01, where rounding each
    // amount first would give 20.00.
    for (auto& [box, value] : boxes)
        value = roundDecimal(value, 2);
    return boxes;
}

// The four name slots are joined even when empty, so an office that is not found yields three
// blanks rather than an empty string. The look-up uses a cursor of its own and leaves the shared
// URZ position alone.
QString pit11TaxOffice(store::Session& session, int urzad)
{
    QStringList names{QString(), QString(), QString(), QString()};
    if (store::Cursor* shared = session.cursor("URZ")) {
        store::Cursor c(shared->sharedTable());
        if (c.setOrder(1)) {
            store::Result<bool> found = c.seek(str(urzad, 4).toStdString(), true);
            if (found && *found)
                for (int i = 0; i < 4; ++i)
                    names[i] = trimmedOf(c, "NAZWA_" + std::to_string(i + 1));
        }
    }
    return names.join(QLatin1Char(' '));
}

QString pit11Municipality(store::Session& session, const QString& gmina)
{
    store::Cursor* shared = session.cursor("GM");
    if (!shared)
        return QString();
    store::Cursor c(shared->sharedTable());
    if (!c.setOrder(1))
        return QString();
    // The code is padded or cut to 11 characters to fit the width of the key that the exact seek
    // expects.
    store::Result<bool> found = c.seek(gmina.leftJustified(11, u' ', true).toStdString(), true);
    if (!found || !*found)
        return QString();
    // Trimming after the join drops the blank left by an empty description before fill_space could
    // turn it into "_".
    const QString text = (trimmedOf(c, "OPIS_1") + QLatin1Char(' ') + trimmedOf(c, "OPIS_2")).trimmed();
    return fill_space(text);
}

std::set<int> pit11Marked(store::Session& session, int year)
{
    std::set<int> marked;
    store::Cursor* prac = session.cursor("PRAC");
    if (!prac)
        return marked;
    const std::uint32_t where = prac->recno();
    // At the end of the table there is no record to go back to, so the position is restored only
    // when the cursor stood on one.
    const bool atEnd = prac->eof();
    // A failing step ends the loop like the end of the table does, and the persons found so far
    // are returned.
    for (bool more = static_cast<bool>(prac->goTop()); more && !prac->eof(); more = static_cast<bool>(prac->skip())) {
        const int kod = static_cast<int>(numberOf(*prac, "KOD"));
        Pit11Period period{QDate(year, 1, 1), QDate(year, 12, 31)};
        if (personnel::jest_ZEP(session, kod, year, period))
            marked.insert(kod);
    }
    if (!atEnd)
        prac->go(where);
    return marked;
}

Pit11Form pit11Prepare(store::Session& session, int year, const Pit11Period& shown, int koszt, int pitr,
                       PublicVars& vars)
{
    Pit11Form f;
    f.year = year;
    f.layout = pit11Layout(year);
    f.koszt = koszt;
    f.pitr = pitr;
    store::Cursor* prac = session.cursor("PRAC");
    // Without a current person the form carries only the year, layout and options, and `vars`
    // stays untouched.
    if (!prac || prac->eof())
        return f;
    store::Cursor& p = *prac;
    const int kod = static_cast<int>(numberOf(p, "KOD"));
    f.period = pit11PrintPeriod(shown, dateOf(p, "DATA_ZAT"), dateOf(p, "DATA_ZWOL"), year);
    f.pr_urz = pit11TaxOffice(session, static_cast<int>(numberOf(p, "URZAD")));
    f.pr_gm = pit11Municipality(session, textOf(p, "GMINA"));
    // Texts are held in code page 1250 already: they are shown as they are.
    f.nazwisko = trimmedOf(p, "NAZWISKO");
    f.imie = trimmedOf(p, "IMIE");
    f.pesel = trimmedOf(p, "PESEL");
    f.nip = trimmedOf(p, "NIP");
    const QDate born = dateOf(p, "DATA_UR");
    f.dataUr = born.isValid() ? dtoc(born) : QString();
    f.wojew = trimmedOf(p, "WOJEWODZ");
    f.kodPoczt = trimmedOf(p, "KOD_POCZT");
    f.miasto = trimmedOf(p, "MIASTO");
    f.adres = trimmedOf(p, "ADRES");
    f.adresD = trimmedOf(p, "ADRES_D");
    f.adresM = trimmedOf(p, "ADRES_M");

    // This clears `p34` and its like, not the definitions `p34_1` to `p34_5`, which pit11BoxValues
    // still has to read from the same `vars`.
    for (int box : pit11Boxes())
        vars.set(boxVar(box), 0.0);
    f.boxes = pit11BoxValues(session, kod, year, vars);
    for (const auto& [box, value] : f.boxes)
        vars.set(boxVar(box), value);
    vars.set(QStringLiteral("p11_od"), f.period.from);
    vars.set(QStringLiteral("p11_do"), f.period.to);
    vars.set(QStringLiteral("p11_koszt"), static_cast<double>(koszt));
    vars.set(QStringLiteral("p11_pitr"), static_cast<double>(pitr));

    // A missing payer variable becomes an empty text on the form.
    auto t = [&vars](const char* name) {
        const QString n = QString::fromLatin1(name);
        return vars.find(n) ? vars.text(n).trimmed() : QString();
    };
    f.p_nip = t("p11_nip");
    f.p_kraj = t("p11_kraj");
    f.p_wojew = t("p11_wojew");
    f.p_powiat = t("p11_powiat");
    f.p_gmina = t("p11_gmina");
    f.p_ulica = t("p11_ulica");
    f.p_dom = t("p11_dom");
    f.p_lok = t("p11_lok");
    f.p_miasto = t("p11_miasto");
    f.p_kodp = t("p11_kodp");
    f.p_poczta = t("p11_poczta");
    f.p_imie = t("p11_imie");
    f.p_nazwisko = t("p11_nazwisko");
    // Unlike the other payer fields, the name comes from `line_adr1` and not from a `p11_`
    // variable.
    const QString firm = vars.find(QStringLiteral("line_adr1")) ? vars.text(QStringLiteral("line_adr1")).trimmed()
                                                                 : QString();
    f.p_nazwa = firm;
    return f;
}

} // namespace zep::payroll
