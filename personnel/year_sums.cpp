/*
 * Sums pay components of one employee over a year from the open lists (LST with rows in LSS) and
 * the closed ones (A_LST with rows in A_SKL), and works out the period of a yearly statement. The
 * walks share one pattern: seek a key made of fixed-width parts, then skip on while the fields
 * still match. Overloads without a session take the public work areas. When a needed table is not
 * open, the sums come back as zero.
 */
#include "personnel/year_sums.h"

#include "personnel/fields.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"
#include "shared/lib/table_access.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace zep::personnel {

namespace {

int intOf(store::Cursor& cursor, std::string_view field)
{
    return static_cast<int>(numberOf(cursor, field));
}

// The first row of the employee's rows that `rows` stands on (while `same` holds) whose
// component is `component`: its value, or 0.
template <typename Same>
double firstValueOf(store::Cursor& rows, int component, Same same, const char* procedure)
{
    // The end of the table is tested before same(), which reads the row stood on. The walk ends at
    // the first match, so a second row with the same component is not added.
    for (bool more = !rows.eof(); more && same(); more = skipOn(rows, procedure)) {
        if (intOf(rows, "KOD_S") == component)
            return numberOf(rows, "WARTOSC");
    }
    return 0.0;
}

} // namespace

ListContext ListContext::fromPublic()
{
    const PublicVars& v = pub();
    ListContext c;
    c.year = static_cast<int>(v.number(QStringLiteral("akt_rok")));
    c.month = static_cast<int>(v.number(QStringLiteral("akt_mies")));
    c.list = v.text(QStringLiteral("akt_list"));
    c.employee = static_cast<int>(v.number(QStringLiteral("akt_prac")));
    return c;
}

// Adds the component over months 0 to 12, so lists stored under month 0 count too. Without a
// component, year, employee or list symbol the result is 0 and no cursor is moved.
double sum_rok(store::Session& areas, const ListContext& context, int component)
{
    static const char* const proc = "sum_rok";
    // Symbols are compared at a width of four: "A" is filled up with blanks and a longer text is
    // cut.
    const QString list = context.list.leftJustified(4, u' ', true);
    if (component == 0 || context.year == 0 || context.employee == 0 || list.trimmed().isEmpty())
        return 0.0;
    store::Cursor* lst = areaCursor(areas, "LST", proc);
    store::Cursor* lss = areaCursor(areas, "LSS", proc);
    store::Cursor* alst = areaCursor(areas, "A_LST", proc);
    store::Cursor* askl = areaCursor(areas, "A_SKL", proc);
    if (!lst || !lss || !alst || !askl)
        return 0.0;
    // LST and A_LST are put back where they stood at the end; LSS and A_SKL stay where the last
    // search left them.
    const Position lstAt = positionOf(*lst);
    const Position alstAt = positionOf(*alst);

    const int year = context.year;
    const int kod = context.employee;
    const QString person = str(kod, 4);
    double sum = 0.0;
    for (int month = 0; month <= 12; ++month) {
        const QString period = str(year, 4) + str(month, 2);
        auto sameList = [&](store::Cursor& c) {
            return intOf(c, "ROK") == year && intOf(c, "MIESIAC") == month;
        };
        // Open lists of the month, but the one being calculated.
        for (bool more = seekOn(*lst, 2, u'N' + period, proc);
             more && textOf(*lst, "STATUS") == QLatin1String("N") && sameList(*lst); more = skipOn(*lst, proc)) {
            const QString symbol = textOf(*lst, "SYMBOL");
            // The list in hand is left out of the sum by its symbol, year and month together, so
            // the same symbol in another month still counts.
            if (symbol == list && year == context.year && month == context.month)
                continue;
            if (!seekOn(*lss, 1, period + symbol + person, proc))
                continue;
            sum += firstValueOf(*lss, component, [&] {
                return sameList(*lss) && textOf(*lss, "SYMBOL") == symbol && intOf(*lss, "KOD_P") == kod;
            }, proc);
        }
        // Closed lists of the month, the month in hand included.
        for (bool more = seekOn(*alst, 2, u' ' + period, proc);
             more && textOf(*alst, "STATUS") == QLatin1String(" ") && sameList(*alst); more = skipOn(*alst, proc)) {
            const QDate closed = dateOf(*alst, "DATA");
            const QString time = textOf(*alst, "GODZ");
            const int number = intOf(*alst, "NUM_EWID");
            // Date, time and register number together identify a closed list, and the employee
            // completes the key to its rows.
            if (!seekOn(*askl, 1, dateKey(closed) + time + str(number, 6) + person, proc))
                continue;
            sum += firstValueOf(*askl, component, [&] {
                return dateOf(*askl, "DATA") == closed && textOf(*askl, "GODZ") == time &&
                       intOf(*askl, "NUM_EWID") == number && intOf(*askl, "KOD_P") == kod;
            }, proc);
        }
    }
    restorePosition(*lst, lstAt);
    restorePosition(*alst, alstAt);
    // Rounded once at the end, so that no rounding of single amounts adds up.
    return roundDecimal(sum, 2);
}

double sum_rok(int component)
{
    return sum_rok(workAreas(), ListContext::fromPublic(), component);
}

// Tells whether A_SKL has a row of the employee in the year. `period` is read as well as written:
// a bound that nothing here sets keeps the value it came with. The dates come from the current
// PRAC record, so the caller must have it on the employee `kod`.
bool jest_ZEP(store::Session& areas, int kod, int year, Pit11Period& period)
{
    static const char* const proc = "jest_ZEP";
    store::Cursor* askl = areaCursor(areas, "A_SKL", proc);
    store::Cursor* prac = areaCursor(areas, "PRAC", proc);
    const bool found = askl && seekOn(*askl, 2, str(year, 4) + str(kod, 6), proc);

    if (prac && !prac->eof()) {
        const QDate hired = dateOf(*prac, "DATA_ZAT");
        const QDate dismissed = dateOf(*prac, "DATA_ZWOL");
        // Only a date within the year counts: for 2017 a hiring in 2015 leaves `from` as it was.
        if (hired.isValid() && hired.year() == year)
            period.from = hired;
        if (dismissed.isValid() && dismissed.year() == year)
            period.to = dismissed;
    }
    // Once the period ends in December no later month can move it: the walk stops there.
    auto open = [&] { return !period.to.isValid() || period.to.month() < 12; };
    for (bool more = found && open(); more && intOf(*askl, "ROK") == year && intOf(*askl, "KOD_P") == kod && open();
         more = skipOn(*askl, proc)) {
        const int month = intOf(*askl, "MIESIAC");
        // The end only moves forward, to the last day of a later paid month. With an end on 30
        // June, a row of July moves it to 31 July and a row of May changes nothing. A month
        // outside 1 to 12 is passed over.
        if (month >= 1 && month <= 12 && (!period.to.isValid() || month > period.to.month()))
            period.to = QDate(year, month, dni_mies(year, month));
    }
    return found;
}

bool jest_ZEP(int kod, int year)
{
    PublicVars& v = pub();
    Pit11Period period{v.date(QStringLiteral("p11_od")), v.date(QStringLiteral("p11_do"))};
    const bool result = jest_ZEP(workAreas(), kod, year, period);
    // Both bounds are written back whatever the result, since the dates of PRAC may have changed
    // them even when no row was found.
    v.set(QStringLiteral("p11_od"), period.from);
    v.set(QStringLiteral("p11_do"), period.to);
    return result;
}

// Gives one sum per definition, in the same order. The first four codes add and the fifth
// subtracts: with {1, 2, 0, 0, 3} and amounts 100, 50 and 30 the sum is 120. A code among the
// first four is added once and is not subtracted even if it is also the fifth.
std::vector<double> get_skl_ZEP(store::Session& areas, int kod, int year,
                                const std::vector<std::array<int, 5>>& definitions)
{
    static const char* const proc = "get_skl_ZEP";
    std::vector<double> sums(definitions.size(), 0.0);
    auto unused = [](const std::array<int, 5>& c) {
        return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0 && c[4] == 0;
    };
    if (std::all_of(definitions.begin(), definitions.end(), unused))
        return sums;
    store::Cursor* askl = areaCursor(areas, "A_SKL", proc);
    if (!askl)
        return sums;
    // The walk goes through a cursor of its own, so that the alias keeps its order.
    store::Cursor rows(askl->sharedTable());
    // The new cursor has to treat deleted rows as the alias does, or the two would see different
    // rows.
    rows.setShowDeleted(askl->showDeleted());
    for (bool more = seekOn(rows, 2, str(year, 4) + str(kod, 6), proc);
         more && intOf(rows, "ROK") == year && intOf(rows, "KOD_P") == kod; more = skipOn(rows, proc)) {
        const int component = intOf(rows, "KOD_S");
        // Zero marks an unused place in a definition, so a row with component 0 would match those
        // places and be added.
        if (component == 0)
            continue;
        const double value = numberOf(rows, "WARTOSC");
        for (std::size_t d = 0; d < definitions.size(); ++d) {
            const std::array<int, 5>& c = definitions[d];
            if (component == c[0] || component == c[1] || component == c[2] || component == c[3])
                sums[d] += value;
            else if (component == c[4])
                sums[d] -= value;
        }
    }
    for (std::size_t d = 0; d < definitions.size(); ++d)
        sums[d] = unused(definitions[d]) ? 0.0 : roundDecimal(sums[d], 2);
    // The alias itself ends past its last row. In an empty table goBottom already stands at the
    // end, and no skip follows.
    store::Status s = askl->goBottom();
    if (s && !askl->eof())
        s = askl->skip();
    if (!s)
        reportStatus(s, QString::fromStdString(askl->table().path()), QStringLiteral("GO BOTTOM"),
                     QLatin1String(proc));
    return sums;
}

double get_skl_ZEP(store::Session& areas, int kod, int year, const std::array<int, 5>& c)
{
    return get_skl_ZEP(areas, kod, year, std::vector<std::array<int, 5>>{c}).front();
}

double get_skl_ZEP(int kod, int year, int c1, int c2, int c3, int c4, int c5)
{
    return get_skl_ZEP(workAreas(), kod, year, {c1, c2, c3, c4, c5});
}

// Creates the file or empties an existing one, and returns a descriptor that the caller has to
// close, or -1 on failure. O_CLOEXEC keeps it from passing to programs started later.
int open_fd(const QString& file)
{
    const QByteArray path = QFile::encodeName(localPath(file));
    if (path.isEmpty())
        return -1;
    return ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

} // namespace zep::personnel
