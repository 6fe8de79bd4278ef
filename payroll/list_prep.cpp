/*
 * Calculates an open payroll list, new or existing, from the form the user filled in.
 * calculateList checks the form, takes the lock, marks the LST header as running, fits each
 * employee's LSS rows to the component template, has ListCalculation compute that employee, and
 * clears the mark at the end. finishInterruptedRuns looks for headers that still carry the mark
 * and sends them through the same path. The form comes from proposeNewList for a new list or from
 * a stored header, and zeroTemporary separately resets standing values of components flagged for
 * it.
 */
#include "payroll/list_prep.h"

#include "payroll/calc.h"
#include "payroll/calc_lock.h"
#include "payroll/definitions.h"
#include "payroll/list_records.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"

#include <algorithm>
#include <map>

namespace zep::payroll {

namespace {

const QString kTitleNo = QStringLiteral("Nic z tego...");

int whole(store::Cursor& c, const char* field) { return int(numberOf(c, field)); }

// Cuts as well as pads, so the result has exactly the given width: at 4, "LP3" gains a space and
// "LP2024" becomes "LP20".
QString padded(const QString& s, int width) { return s.leftJustified(width, u' ', true); }

// The symbol must already be four characters wide, because calculateList appends the employee's
// code to this key to find rows in LSS.
QString listKey(int year, int month, const QString& symbol) { return str(year, 4) + str(month, 2) + symbol; }

void setContext(const char* name, const PubValue& value)
{
    // A variable that is not declared is passed over silently.
    const QString n = QString::fromLatin1(name);
    if (pub().declared(n))
        pub().set(n, value);
}

// The first record of the cursor's order, or nothing.
QString firstSymbol(store::Cursor& c)
{
    // An empty table gives an empty symbol, which leaves the template in the proposed form blank.
    if (!c.goTop() || c.eof())
        return {};
    return trimmedOf(c, "SYMBOL");
}

// One line of a template: the position and the code of an employee or of a component, depending on
// the table it was read from.
struct ItemRef {
    int pozycja = 0;
    int kod = 0;
};

std::vector<ItemRef> itemsOf(store::Session& session, const char* alias, const QString& symbol)
{
    // A blank symbol, a table that cannot be had and a template without lines all give the same
    // empty result.
    std::vector<ItemRef> out;
    if (symbol.isEmpty())
        return out;
    auto items = ownCursor(session, alias, 1);
    if (!items)
        return out;
    const QString key = padded(symbol, 4);
    auto records = keyRange(*items, key, [&] { return textOf(*items, "SYMBOL") == key; });
    if (!records)
        return out;
    for (std::uint32_t recno : *records) {
        if (!items->go(recno))
            continue;
        out.push_back({whole(*items, "POZYCJA"), whole(*items, "KOD")});
    }
    return out;
}

// The value rows an employee has on the list, with their position and component.
struct ListRow {
    std::uint32_t recno = 0;
    int pozP = 0;
    int pozS = 0;
    int kodS = 0;
    QDate dataRej;
    QString godzina;
    // Set once a template component has taken the row, so that one row does not serve two
    // components.
    bool claimed = false;
};

} // namespace

// The stored form of a symbol: " lp3 " becomes "LP3" and one space. Keys and field comparisons
// need this width.
QString listSymbol(const QString& typed) { return padded(typed.trimmed().toUpper(), 4); }

namespace {

// The form of the header the cursor stands on.
ListForm formOfHeader(store::Cursor& lst)
{
    ListForm f;
    f.month = whole(lst, "MIESIAC");
    f.year = whole(lst, "ROK");
    // Trimmed for display; calculateList brings the symbol back to four characters through
    // listSymbol.
    f.symbol = trimmedOf(lst, "SYMBOL");
    f.name = trimmedOf(lst, "NAZWA");
    f.componentTemplate = trimmedOf(lst, "SZABL_S");
    f.employeeTemplate = trimmedOf(lst, "SZABL_P");
    f.algorithmSet = whole(lst, "ALGORYTM");
    f.parameterSet = whole(lst, "PARAMETR");
    f.listDate = dateOf(lst, "DATA_L");
    return f;
}

} // namespace

ListForm formOfCurrentList(store::Session& session)
{
    // Reads the session's shared cursor, so the answer is the list the user stands on. Past the
    // end or on a deleted header the form comes back with its defaults.
    store::Cursor* lst = session.cursor("LST");
    if (!lst || lst->eof() || lst->deleted())
        return {};
    return formOfHeader(*lst);
}

ListForm proposeNewList(store::Session& session, const QDate& today)
{
    ListForm f;
    f.month = today.month();
    f.year = today.year();
    // In March 2024 the symbol proposed is "LP03". It may already be taken; calculateList checks
    // that.
    f.symbol = QStringLiteral("LP") + QString::number(f.month).rightJustified(2, u'0');
    f.name = QStringLiteral("Lista za ") + mies(f.month) + u' ' + QString::number(f.year);
    if (store::Cursor* szS = session.cursor("SZ_S")) {
        // A separate cursor on the same table finds the first template without moving the
        // session's own.
        store::Cursor own(szS->sharedTable());
        if (own.setOrder(1))
            f.componentTemplate = firstSymbol(own);
    }
    if (store::Cursor* szP = session.cursor("SZ_P")) {
        store::Cursor own(szP->sharedTable());
        // The employee template follows the order the session's cursor has at the moment, while
        // the component template above is taken by order 1.
        if (own.setOrder(szP->order()))
            f.employeeTemplate = firstSymbol(own);
    }
    f.algorithmSet = 1;
    f.parameterSet = 1;
    f.listDate = today;
    return f;
}

RunOutcome calculateList(store::Session& session, const ListForm& form, bool newList, int activeYear,
                         const QDateTime& now, const RunHooks& hooks)
{
    const QString symbol = listSymbol(form.symbol);
    const QString key = listKey(form.year, form.month, symbol);
    auto lst = ownCursor(session, "LST", 1);
    if (!lst)
        return RunOutcome::Refused;

    // 1. A new list takes a symbol that no open list of the month has.
    if (newList) {
        // An early check that spares the user the slower steps. It is repeated under the lock,
        // because another workstation can add the same list in between.
        store::Result<bool> found = lst->seek(key.toStdString(), true);
        if (found && *found) {
            dialogs().message(QStringLiteral("Lista o takim symbolu już w tym miesiącu istnieje..."), kTitleNo, 0,
                              4000);
            return RunOutcome::Refused;
        }
    }
    // 2. The sets of the form.
    if (hooks.openSets && !hooks.openSets(form.algorithmSet, form.parameterSet))
        return RunOutcome::Refused;
    // 3. Day totals, also of the list's own year when it is an earlier one.
    if (hooks.rebuildDays && !hooks.rebuildDays(std::min(activeYear, form.year)))
        return RunOutcome::Refused;
    // 4. The firm calendar month.
    {
        auto day = ownCursor(session, "DAY", 1);
        store::Result<bool> found(false);
        if (day)
            found = day->seek(calendarKey(form.year, form.month, QStringLiteral("F"), 0).toStdString());
        // A failed search is treated like a missing calendar, and the caller gets an outcome of
        // its own for it.
        if (!day || !found || !*found) {
            dialogs().message(QStringLiteral("Niezdefiniowano kalendarza za miesiac: ") + mies(form.month) +
                                  QStringLiteral(" - ") + str(form.year, 4),
                              kTitleNo, 0, 4000);
            return RunOutcome::NoCalendar;
        }
    }
    const MonthCounts counts = monthCounts(session, form.year, form.month);

    // The run holds the list (from before its header exists) and the algorithm set against a
    // second workstation's run and every other change of the list.
    CalculationLock hold(session);
    // The hold is a local object and must outlive the employee loop and the last header write, so
    // it belongs at this level and not in an inner block.
    if (!hold.acquire(form.year, form.month, symbol))
        return RunOutcome::Refused;
    auto lss = ownCursor(session, "LSS", 1);
    auto prac = ownCursor(session, "PRAC", 1);
    ListCalculation calc(session, form.year, form.month, symbol, counts);
    if (!lss || !calc.isReady()) {
        if (!calc.isReady())
            dialogs().message(calc.error(), kTitleNo);
        return RunOutcome::Refused;
    }

    // 5. The header, marked as being calculated until the run ends: a run cut short leaves a
    // list that says so, finished by finishInterruptedRuns. A new header is appended whole.
    store::Table& header = lst->table();
    std::uint32_t headerRecno = 0;
    QDate dataRej;
    QString godzina;
    store::Result<bool> seekHeader = lst->seek(key.toStdString(), true);
    // A search that failed is not the same as a list not found: going on would append a second
    // header for a list that may exist.
    if (!seekHeader)
        return RunOutcome::Refused;
    const bool headerFound = *seekHeader;
    if (headerFound && newList) {
        dialogs().message(QStringLiteral("Lista o takim symbolu już w tym miesiącu istnieje..."), kTitleNo, 0, 4000);
        return RunOutcome::Refused;
    }
    // The running mark is accepted here because the lock is already held, so a header carrying it
    // was left by a run that did not finish. Any other status than "N" refuses.
    if (headerFound && trimmedOf(*lst, "STATUS") != QLatin1String("N") && trimmedOf(*lst, "STATUS") != QLatin1String(kRunStatus)) {
        dialogs().message(QStringLiteral("Ta lista płac jest właśnie zmieniana na innym stanowisku - spróbuj ponownie "
                                         "za chwilę..."),
                          kTitleNo, 0, 4000);
        return RunOutcome::Refused;
    }
    // Copied from the component template into the header; stays 0 when the template is blank or
    // not found.
    int strona = 0;
    if (auto szS = ownCursor(session, "SZ_S", 1); szS && !form.componentTemplate.isEmpty()) {
        store::Result<bool> template_ = szS->seek(padded(form.componentTemplate, 4).toStdString(), true);
        if (template_ && *template_)
            strona = whole(*szS, "STRONA");
    }
    FieldValues formValues = {{"SZABL_S", form.componentTemplate.toStdString()},
                              {"SZABL_P", form.employeeTemplate.toStdString()},
                              {"NAZWA", form.name.toStdString()},
                              {"ALGORYTM", form.algorithmSet},
                              {"PARAMETR", form.parameterSet},
                              {"DATA_L", toStoreDate(form.listDate)},
                              {"STRONA", strona},
                              {"STATUS", kRunStatus}};
    // An existing list keeps its registration date and time and only a new one is stamped with
    // now. The rows below are given the same stamp, so header and rows agree.
    if (headerFound) {
        headerRecno = lst->recno();
        dataRej = dateOf(*lst, "DATA_REJ");
        godzina = textOf(*lst, "GODZINA");
        if (!writeFields(header, headerRecno, formValues))
            return RunOutcome::Refused;
    } else {
        dataRej = now.date();
        godzina = now.time().toString(QStringLiteral("HH:mm:ss"));
        FieldValues values = {{"ROK", form.year},
                              {"MIESIAC", form.month},
                              {"SYMBOL", symbol.toStdString()},
                              {"DATA_REJ", toStoreDate(dataRej)},
                              {"GODZINA", godzina.toStdString()}};
        values.insert(values.end(), formValues.begin(), formValues.end());
        headerRecno = appendRecord(header, values);
        // Record number 0 means the append failed.
        if (!headerRecno)
            return RunOutcome::Refused;
    }

    // 6. and 7. Employee by employee, in the template's order.
    const std::vector<ItemRef> employees = itemsOf(session, "SZ_PL", form.employeeTemplate);
    const std::vector<ItemRef> components = itemsOf(session, "SZ_SL", form.componentTemplate);
    store::Table& rows = lss->table();
    // Counts the template's lines, so an employee missing from PRAC is included; such a one is
    // still calculated, only the name in the progress display is blank.
    const int total = int(employees.size());
    int done = 0;
    for (const ItemRef& person : employees) {
        ++done;
        QString names;
        if (prac) {
            store::Result<bool> found = prac->seek(str(person.kod, 6).toStdString(), true);
            if (found && *found)
                names = trimmedOf(*prac, "IMIE") + u' ' + trimmedOf(*prac, "NAZWISKO");
        }
        if (hooks.progress)
            hooks.progress(done, total, names);

        // The employee's rows as they stand, then one row per template component: the row of
        // that position and component, else the employee's row of that component at another
        // position (moved to the new one), else a new row.
        const QString personKey = key + str(person.kod, 4);
        std::vector<ListRow> existing;
        // The employee's code is four wide in this key but six wide in the PRAC search above; each
        // must match its own index.
        if (auto recs = keyRange(*lss, personKey, [&] {
                return whole(*lss, "ROK") == form.year && whole(*lss, "MIESIAC") == form.month &&
                       textOf(*lss, "SYMBOL") == symbol && whole(*lss, "KOD_P") == person.kod;
            })) {
            for (std::uint32_t recno : *recs) {
                if (!lss->go(recno))
                    continue;
                existing.push_back({recno, whole(*lss, "POZ_P"), whole(*lss, "POZ_S"), whole(*lss, "KOD_S"),
                                    dateOf(*lss, "DATA_REJ"), textOf(*lss, "GODZINA")});
            }
        }
        // Only finds a row; the caller marks it as claimed. The pointer stays valid because no row
        // is added to existing after this point.
        auto claim = [&](int pozS, int kodS, bool anyPosition) -> ListRow* {
            for (ListRow& r : existing)
                if (!r.claimed && r.kodS == kodS && (anyPosition || r.pozS == pozS))
                    return &r;
            return nullptr;
        };
        std::vector<const ItemRef*> unplaced;
        // Exact matches are settled first for the whole template. Say component 10 stands at
        // positions 3 and 5 and only the row at 5 exists: in a single pass position 3 would take
        // that row away, while here it stays at 5 and position 3 gets a new one.
        for (const ItemRef& c : components) {
            ListRow* row = claim(c.pozycja, c.kod, false);
            if (!row) {
                unplaced.push_back(&c);
                continue;
            }
            row->claimed = true;
            // Position and component already match, so only the employee's position and the stamp
            // can differ. Calculating an unchanged list again writes nothing here.
            if (row->pozP != person.pozycja || row->dataRej != dataRej || row->godzina != godzina)
                writeFields(rows, row->recno,
                            {{"POZ_P", person.pozycja},
                             {"DATA_REJ", toStoreDate(dataRej)},
                             {"GODZINA", godzina.toStdString()}});
        }
        std::vector<FieldValues> added;
        for (const ItemRef* c : unplaced) {
            const FieldValues values = {{"ROK", form.year},
                                        {"MIESIAC", form.month},
                                        {"SYMBOL", symbol.toStdString()},
                                        {"KOD_P", person.kod},
                                        {"POZ_P", person.pozycja},
                                        {"POZ_S", c->pozycja},
                                        {"KOD_S", c->kod},
                                        {"DATA_REJ", toStoreDate(dataRej)},
                                        {"GODZINA", godzina.toStdString()}};
            // A moved row gets its new position through values; fields not listed there keep what
            // they hold.
            if (ListRow* moved = claim(c->pozycja, c->kod, true)) {
                moved->claimed = true;
                writeFields(rows, moved->recno, values);
            } else {
                added.push_back(values);
            }
        }
        // The employee's new rows go in with one write.
        appendRecords(rows, added);

        // The context must name this employee, and the rows must be in place, before policz_dla is
        // called.
        setContext("akt_rok", double(form.year));
        setContext("akt_mies", double(form.month));
        setContext("akt_prac", double(person.kod));
        setContext("akt_list", symbol);
        dialogs().wait(QStringLiteral("czekaj..."));
        calc.policz_dla(person.kod);
    }

    // 8. The number of employees walked, and the run's end.
    if (!writeFields(header, headerRecno, {{"ILOSC", total}, {"STATUS", "N"}}))
        return RunOutcome::Refused;
    dialogs().waitClear();
    (void)session.flushAll();
    return RunOutcome::Done;
}

int finishInterruptedRuns(store::Session& session, int activeYear, const QDateTime& now, const RunHooks& hooks)
{
    // The forms are collected first and calculated afterwards, because each run rewrites STATUS,
    // the very field this search goes by.
    std::vector<ListForm> cutShort;
    {
        auto lst = ownCursor(session, "LST", 2);
        if (!lst)
            return 0;
        const QString mark = QLatin1String(kRunStatus);
        auto headers = keyRange(*lst, mark, [&] { return trimmedOf(*lst, "STATUS") == mark; });
        for (std::uint32_t recno : headers ? *headers : std::vector<std::uint32_t>{}) {
            if (!lst->go(recno))
                continue;
            // A run that another workstation is making now is not cut short.
            if (ListHold::heldElsewhere(session, whole(*lst, "ROK"), whole(*lst, "MIESIAC"), textOf(*lst, "SYMBOL")))
                continue;
            // Kept as plain values, so the calculation does not depend on where this cursor
            // stands.
            cutShort.push_back(formOfHeader(*lst));
        }
    }
    int finished = 0;
    for (const ListForm& f : cutShort) {
        // Gives for example "Naliczanie listy LP03 za 2024.03".
        const QString which = QStringLiteral("Naliczanie listy ") + listSymbol(f.symbol).trimmed() + QStringLiteral(" za ") +
                              str(f.year, 4) + u'.' + strzero(f.month, 2);
        // Passed as an existing list, so the header is found and its stamp kept. One list that
        // cannot be finished does not stop the others; refused before its header is rewritten, for
        // instance for want of a calendar, it stays marked for the next call.
        if (calculateList(session, f, false, activeYear, now, hooks) == RunOutcome::Done) {
            ++finished;
            dialogs().message(which + QStringLiteral(" zostało przerwane - lista została naliczona ponownie."),
                              QStringLiteral("Uwaga!"), 0, 0);
        } else {
            dialogs().message(which + QStringLiteral(" zostało przerwane i nie dało się go dokończyć - przelicz listę "
                                                     "ponownie."),
                              QStringLiteral("Uwaga!"), 0, 0);
        }
    }
    return finished;
}

bool zeroTemporary(store::Session& session)
{
    // Order 0 walks the components in record order, since the flags are not searched by key.
    auto skl = ownCursor(session, "SKL", 0);
    auto pskl = ownCursor(session, "PSKL", 2);
    if (!skl || !pskl)
        return false;
    std::vector<int> flagged;
    for ((void)skl->goTop(); !skl->eof(); (void)skl->skip())
        if (trimmedOf(*skl, "RODZAJ") == QLatin1String("D") && trimmedOf(*skl, "ZEROWANY") == QLatin1String("T"))
            flagged.push_back(whole(*skl, "POZYCJA"));
    for (int component : flagged) {
        auto recs = keyRange(*pskl, str(component, 3), [&] { return whole(*pskl, "SKLADNIK") == component; });
        if (!recs)
            return false;
        // Value and both dates are cleared together. The first failed write ends the work with
        // false, and rows already zeroed stay so; a repeated call writes the same values to them
        // again.
        for (std::uint32_t recno : *recs)
            if (!writeFields(pskl->table(), recno,
                             {{"WARTOSC", 0.0}, {"DATA_OD", store::Date{}}, {"DATA_DO", store::Date{}}}))
                return false;
    }
    (void)session.flushAll();
    return true;
}

} // namespace zep::payroll
