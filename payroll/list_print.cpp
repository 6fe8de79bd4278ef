/*
 * Turns the stored rows of one payroll list into tables in memory for its printouts. A single pass
 * over the rows joins each with its employee from PRAC and its component from SKL, looking these
 * up only when the number changes or is new. The lines are then ordered by name, and from that
 * order come the component sums and either the total rows of the detailed list or one row per
 * employee of the horizontal one. The order of these steps matters: the later ones rely on sorted
 * lines and on total rows not being there yet.
 */
#include "payroll/list_print.h"

#include "payroll/list_records.h"
#include "shared/lib/conv.h"
#include "shared/lib/record_fields.h"

#include <algorithm>

namespace zep::payroll {

namespace {

int whole(store::Cursor& c, const char* field) { return int(numberOf(c, field)); }

struct Person {
    QString name;
    QString sortKey; // the name in capitals, as the lines are ordered
    QString konto;
    QString dzial;
    QString employment;
};

// A component's texts as the printed lines carry them, read once per component.
struct ComponentText {
    QString opis, druk, wynik;
};

} // namespace

bool everyDepartment(const QString& filter)
{
    return filter.trimmed() == QLatin1String("\?\?\?-\?\?\?");
}

QString employmentWithin(const QDate& hired, const QDate& termEnd, int year, int month)
{
    const QDate first(year, month, 1);
    const QDate last(year, month, dni_mies(year, month));
    const bool fromStart = !hired.isValid() || hired <= first;
    // An end date equal to the month's last day still counts as the whole month. Hired on
    // 2024-03-11 with no end date, for March 2024: fromStart is false, so the result is
    // "2024.03.11 - 2024.03.31".
    if (fromStart && (!termEnd.isValid() || termEnd >= last))
        return QString();
    const QDate start = fromStart ? first : hired;
    const QDate end = termEnd.isValid() && termEnd <= last ? termEnd : last;
    const QString format = QStringLiteral("yyyy.MM.dd");
    return start.toString(format) + QStringLiteral(" - ") + end.toString(format);
}

// Only the list's own rows are indispensable: without PRAC or SKL the printout is still built,
// with the texts from that table blank. After false, `out` may hold unsorted lines and is not for
// use.
bool buildListPrintout(store::Session& session, const ShownList& list, const ListPrintOptions& options,
                       ListPrintout& out)
{
    out = ListPrintout();
    auto rows = ownCursor(session, listRowsAlias(list), 1);
    if (!rows)
        return false;
    auto prac = ownCursor(session, "PRAC", 1);
    auto skl = ownCursor(session, "SKL", 1);

    const QString filter = options.department.trimmed().toUpper();
    const bool everyone = everyDepartment(filter);
    const int year = list.open.year;
    const int month = list.open.month;

    int employee = -1;
    bool taken = false;
    Person person;
    std::map<int, ComponentText> components;
    // The empty entry goes into the map before the search, so a component that is not found stays
    // blank and is not searched for again on later lines.
    auto componentText = [&](int kodS) -> const ComponentText& {
        auto [at, fresh] = components.try_emplace(kodS);
        if (fresh && skl) {
            store::Result<bool> hit = skl->seek(str(kodS, 3).toStdString(), true);
            if (hit && *hit)
                at->second = {trimmedOf(*skl, "OPIS"), trimmedOf(*skl, "WYDRUK"), trimmedOf(*skl, "WYNIK")};
        }
        return at->second;
    };
    std::vector<QString> sortKeys; // beside out.lines
    // `person` and `taken` carry over from row to row and change only with KOD_P, so an employee's
    // rows that follow one another cost one search in PRAC.
    const bool read = walkListRows(*rows, list, 0, [&] {
        const int kodP = whole(*rows, "KOD_P");
        if (kodP != employee) {
            employee = kodP;
            person = Person();
            bool found = false;
            if (prac) {
                store::Result<bool> hit = prac->seek(str(kodP, 6).toStdString(), true);
                found = hit && *hit;
            }
            if (found) {
                person.name = trimmedOf(*prac, "NAZWISKO") + u' ' + trimmedOf(*prac, "IMIE");
                person.konto = textOf(*prac, "KONTO").left(40).trimmed();
                person.dzial = trimmedOf(*prac, "DZIAL");
                person.employment = employmentWithin(dateOf(*prac, "DATA_ZAT"), dateOf(*prac, "TERMIN_ZAT"), year, month);
            } else {
                // An employee missing from PRAC still gets lines; the single space sorts them
                // ahead of names that begin with a letter.
                person.name = QStringLiteral(" ");
            }
            person.sortKey = person.name.left(60).toUpper();
            // An employee not found has no department to compare, so is printed only when every
            // department is asked for.
            taken = everyone || (found && person.dzial == filter);
        }
        if (!taken)
            return;
        PrintLine l;
        l.rok = year;
        l.miesiac = month;
        l.symbol = list.open.symbol;
        l.pozP = whole(*rows, "POZ_P");
        l.kodP = kodP;
        l.opisPrac = person.name.left(60);
        l.konto = person.konto;
        l.pozS = whole(*rows, "POZ_S");
        l.kodS = whole(*rows, "KOD_S");
        l.wartosc = numberOf(*rows, "WARTOSC");
        l.opisZatr = person.employment;
        l.dzial = person.dzial;
        const ComponentText& text = componentText(l.kodS);
        l.opisSklad = text.opis;
        l.druk = text.druk;
        l.wynik = text.wynik;
        out.lines.push_back(l);
        // Index i here belongs to out.lines[i], so the two must grow together.
        sortKeys.push_back(person.sortKey);
    });
    if (!read)
        return false;

    // The employees by name; an employee's lines keep their key order.
    std::vector<std::size_t> order(out.lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort moves indexes, as the keys lie outside the lines: keys NOWAK, NOWAK, ADAM give the
    // order 2, 0, 1. Being stable, it also keeps two employees of the same name from mixing their
    // lines.
    std::stable_sort(order.begin(), order.end(),
                     [&sortKeys](std::size_t a, std::size_t b) { return sortKeys[a] < sortKeys[b]; });
    std::vector<PrintLine> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(out.lines[i]));
    out.lines = std::move(sorted);

    // The sums have to be taken before the total rows join out.lines, or those would be counted
    // again.
    for (const PrintLine& l : out.lines) {
        auto [at, fresh] = out.sums.try_emplace(l.kodS);
        ComponentSum& s = at->second;
        if (fresh) {
            s.kodS = l.kodS;
            s.opisSklad = l.opisSklad;
            s.druk = l.druk;
            s.wynik = l.wynik;
        }
        s.wartosc += l.wartosc;
    }

    if (options.detailed) {
        for (const auto& [kod, s] : out.sums) {
            PrintLine t;
            t.suma = QStringLiteral("X");
            t.rok = year;
            t.miesiac = month;
            t.symbol = list.open.symbol;
            t.opisPrac = QStringLiteral("SUMA");
            t.kodS = kod;
            t.opisSklad = s.opisSklad;
            t.wartosc = s.wartosc;
            t.druk = s.druk;
            t.wynik = s.wynik;
            out.lines.push_back(t);
        }
    }

    out.titles.reserve(16);
    // An empty or unknown column still adds a blank title, so title i stays with column i.
    for (int column : options.columns) {
        QString title;
        if (column != 0 && skl) {
            store::Result<bool> hit = skl->seek(str(column, 3).toStdString(), true);
            if (hit && *hit)
                title = trimmedOf(*skl, "NAZWA");
        }
        out.titles << title;
    }

    if (!options.detailed) {
        for (const PrintLine& l : out.lines) {
            // Comparing with the last employee alone is enough because an employee's lines stand
            // together after the sort.
            if (out.employees.empty() || out.employees.back().kodP != l.kodP) {
                PrintEmployee e;
                e.rok = l.rok;
                e.miesiac = l.miesiac;
                e.symbol = l.symbol;
                e.kodP = l.kodP;
                e.opisPrac = l.opisPrac;
                e.konto = l.konto;
                e.dzial = l.dzial;
                out.employees.push_back(e);
            }
            PrintEmployee& e = out.employees.back();
            for (std::size_t i = 0; i < options.columns.size(); ++i) {
                if (options.columns[i] != 0 && options.columns[i] == l.kodS) {
                    e.kw[i] = l.wartosc;
                    // A component fills the first column that names it: with columns 10, 20, 10 a
                    // line of component 10 goes to kw[0] only.
                    break;
                }
            }
            if (options.payout != 0 && options.payout == l.kodS)
                e.kwDw = l.wartosc;
        }
        // Stable again, so the order by name survives within each department.
        std::stable_sort(out.employees.begin(), out.employees.end(),
                         [](const PrintEmployee& a, const PrintEmployee& b) { return a.dzial < b.dzial; });
    }
    return true;
}

} // namespace zep::payroll
