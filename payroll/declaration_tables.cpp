/*
 * Gives declaration code filtered reads of the personnel and payroll tables. The constructor opens
 * one private cursor per table and sets its index order; the methods build a key in that order,
 * seek it and pass on the matching records through callbacks. The cursors live as long as the
 * object and are reused by each call, so a callback must not start another read that uses the
 * cursor being walked. A table that is not open makes its methods return nothing, which looks like
 * an absence of data, so isValid() has to be asked first.
 */
#include "payroll/declaration_tables.h"

#include "personnel/fields.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"

namespace zep::payroll {

using personnel::dateOf;
using personnel::numberOf;
using personnel::textOf;
using personnel::trimmedOf;

namespace {

std::string key(const QString& text)
{
    return text.toStdString();
}

int whole(store::Cursor& c, std::string_view field)
{
    return static_cast<int>(numberOf(c, field));
}

// Seeks `prefix` and calls `each` on every record while `same` holds.
void walk(store::Cursor& c, const QString& prefix, const std::function<bool()>& same,
          const std::function<void()>& each)
{
    // A failed seek is treated like an empty result: `each` is not called and the caller is not
    // told.
    store::Result<bool> found = c.seek(key(prefix));
    if (!found || !*found)
        return;
    // A read that fails ends the walk, so a damaged table never holds the run in a loop.
    while (!c.eof() && same()) {
        // The step to the next record starts from where `each` leaves the cursor, so the callback
        // may read the record but must not move the cursor or change its key fields.
        each();
        if (!c.skip())
            break;
    }
}

} // namespace

DeclarationTables::DeclarationTables(store::Session& session)
{
    // The numbers choose index orders. The search keys built in the methods below depend on them,
    // so an order and its key must be changed together.
    m_prac = own(session, "PRAC", 1);
    m_lst = own(session, "LST", 2);
    m_lss = own(session, "LSS", 1);
    m_alst = own(session, "A_LST", 2);
    m_askl = own(session, "A_SKL", 1);
    m_umz = own(session, "UMZ", 2);
    m_prw = own(session, "PRW", 2);
    m_skl = own(session, "SKL", 1);
    m_day = own(session, "DAY", 1);
}

DeclarationTables::~DeclarationTables() = default;

std::unique_ptr<store::Cursor> DeclarationTables::own(store::Session& session, const char* alias, int tag)
{
    store::Cursor* shared = session.cursor(alias);
    if (!shared) {
        // Only the first table that fails is kept for missing().
        if (m_missing.isEmpty())
            m_missing = QString::fromLatin1(alias);
        return nullptr;
    }
    auto cursor = std::make_unique<store::Cursor>(shared->sharedTable());
    // A cursor whose order could not be set is still returned, so a null test alone does not show
    // that its walks will work; m_missing does.
    if (!cursor->setOrder(tag) && m_missing.isEmpty())
        m_missing = QString::fromLatin1(alias);
    return cursor;
}

void DeclarationTables::persons(const std::function<bool(store::Cursor&)>& each)
{
    if (!m_prac)
        return;
    store::Cursor& c = *m_prac;
    // A failed move ends the loop just as the end of the table does.
    for (bool more = static_cast<bool>(c.goTop()); more && !c.eof(); more = static_cast<bool>(c.skip()))
        if (!each(c))
            break;
}

// Runs the same cursor as persons() to the end of the table, so it must not be called from inside
// a persons() callback.
int DeclarationTables::personCount()
{
    int n = 0;
    persons([&n](store::Cursor&) {
        ++n;
        return true;
    });
    return n;
}

void DeclarationTables::openListRows(int year, int month, int kod,
                                     const std::function<void(int, double)>& row)
{
    if (!m_lst || !m_lss)
        return;
    store::Cursor& h = *m_lst;
    store::Cursor& r = *m_lss;
    // The outer walk moves through list headers and the inner one through value rows. They use
    // different cursors, so the inner walk leaves the header's place as it was.
    walk(
        h, QStringLiteral("N") + str(year, 4) + str(month, 2),
        [&] {
            return trimmedOf(h, "STATUS") == QLatin1String("N") && whole(h, "ROK") == year &&
                   whole(h, "MIESIAC") == month;
        },
        [&] {
            // Kept untrimmed, because the person's number follows the symbol inside the row key
            // and the rows are compared with the same untrimmed text.
            const QString symbol = textOf(h, "SYMBOL");
            walk(
                r, str(year, 4) + str(month, 2) + symbol + str(kod, 4),
                [&] {
                    return whole(r, "ROK") == year && whole(r, "MIESIAC") == month &&
                           textOf(r, "SYMBOL") == symbol && whole(r, "KOD_P") == kod;
                },
                [&] { row(whole(r, "KOD_S"), numberOf(r, "WARTOSC")); });
        });
}

void DeclarationTables::closedListRows(int year, int month, int kod,
                                       const std::function<void(int, double)>& row)
{
    if (!m_alst || !m_askl)
        return;
    store::Cursor& h = *m_alst;
    store::Cursor& r = *m_askl;
    // Closed lists carry a blank status, so the key starts with a space where the open lists have
    // N.
    walk(
        h, QStringLiteral(" ") + str(year, 4) + str(month, 2),
        [&] {
            return trimmedOf(h, "STATUS").isEmpty() && whole(h, "ROK") == year &&
                   whole(h, "MIESIAC") == month;
        },
        [&] {
            // Closed rows are tied to their header by date, time and register number, not by
            // symbol. The three are copied once, before the inner walk uses them for its key and
            // its end test.
            const QDate data = dateOf(h, "DATA");
            const QString godz = textOf(h, "GODZ");
            const int numEwid = whole(h, "NUM_EWID");
            walk(
                r, dtoc(data) + godz + str(numEwid, 6) + str(kod, 4),
                [&] {
                    return dateOf(r, "DATA") == data && textOf(r, "GODZ") == godz &&
                           whole(r, "NUM_EWID") == numEwid && whole(r, "KOD_P") == kod;
                },
                [&] { row(whole(r, "KOD_S"), numberOf(r, "WARTOSC")); });
        });
}

void DeclarationTables::contracts(int kod, const std::function<void(store::Cursor&)>& each)
{
    if (!m_umz)
        return;
    store::Cursor& c = *m_umz;
    // The callback receives the cursor itself, placed on the contract, and reads from it the
    // fields it wants.
    walk(
        c, str(kod, 6), [&] { return whole(c, "KONTRAHENT") == kod; }, [&] { each(c); });
}

void DeclarationTables::absences(int kod, int year, int month,
                                 const std::function<void(store::Cursor&)>& each)
{
    if (!m_prw)
        return;
    store::Cursor& c = *m_prw;
    walk(
        c, str(kod, 4) + str(year, 4) + str(month, 2),
        [&] {
            return whole(c, "KOD") == kod && whole(c, "ROK") == year && whole(c, "MIESIAC") == month;
        },
        [&] { each(c); });
}

QString DeclarationTables::zusCode(int pozycja)
{
    if (!m_skl)
        return QString();
    // An exact match is asked for, so that a neighbouring component does not stand in for a
    // missing one. A failed seek and an unknown component both give an empty code.
    store::Result<bool> found = m_skl->seek(key(str(pozycja, 3)), true);
    if (!found || !*found)
        return QString();
    return textOf(*m_skl, "KOD_ZUS");
}

std::optional<int> DeclarationTables::workingDays(int year, int month)
{
    if (!m_day)
        return std::nullopt;
    store::Result<bool> found = m_day->seek(key(calendarKey(year, month, QStringLiteral("F"), 0)), true);
    if (!found || !*found)
        return std::nullopt;
    int days = 0;
    // The month is one record with a column for each day, D_01 to D_31; day 7 is read from D_07.
    // The 31 columns are counted whatever the month's length, so those past its end must not hold
    // R.
    for (int d = 1; d <= 31; ++d) {
        const std::string field = "D_" + QString::number(d).rightJustified(2, u'0').toStdString();
        if (trimmedOf(*m_day, field) == QLatin1String("R"))
            ++days;
    }
    return days;
}

} // namespace zep::payroll
