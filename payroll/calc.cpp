/*
 * Calculates an employee's pay for one month: the algorithms' formulas are evaluated in order,
 * their results feed the employee's standing component values, and those feed the rows of the
 * payroll list. The constructor loads algorithms, parameters, components and an index of the
 * standing rows once, after which one object can serve many employees; when loading fails,
 * policz_dla and ref_lst do nothing. Changed records gather in m_pending and reach the tables only
 * in flushWrites, so during a run the values in memory are the current ones. RecordBytes, at the
 * end, holds a record's bytes as read beside the changed ones.
 */
#include "payroll/calc.h"

#include "payroll/formula_functions.h"
#include "personnel/register.h"
#include "personnel/year_sums.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"
#include "shared/lib/table_access.h"
#include "shared/store/codepage.h"
#include "shared/store/index_hooks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zep::payroll {

namespace {

using store::Cursor;

// A failed read, a null and a value of another kind all count as 0, so a caller cannot tell them
// from a stored zero.
double number(Cursor& c, const char* field)
{
    store::Result<store::Value> v = c.get(field);
    return v && v->kind() == store::Value::Kind::Number ? v->number() : 0.0;
}

QString text(Cursor& c, const char* field)
{
    store::Result<store::Value> v = c.get(field);
    return v && v->kind() == store::Value::Kind::Text ? QString::fromStdString(v->text()) : QString();
}

store::Date date(Cursor& c, const char* field)
{
    store::Result<store::Value> v = c.get(field);
    return v && v->kind() == store::Value::Kind::Date ? v->date() : store::Date{};
}

// A failed search counts as not found.
bool seekFound(Cursor& c, const QString& key)
{
    store::Result<bool> r = c.seek(key.toStdString());
    return r && *r;
}

// A failure of the tables goes to the global handler, which tells the user.
bool reported(const store::Status& s, const store::Table& t)
{
    if (s)
        return false;
    reportStatus(s, QString::fromStdString(t.path()));
    return true;
}
bool reported(const store::Status& s, Cursor& c) { return reported(s, c.table()); }

void setText(const char* name, const QString& value)
{
    if (!pub().declared(QString::fromLatin1(name)))
        pub().declare(QString::fromLatin1(name), QString());
    pub().set(QString::fromLatin1(name), value);
}

// Cuts as well as pads: at width 4 "AB" gets two blanks and "ABCDE" becomes "ABCD". The list key
// depends on this fixed width.
QString padded(const QString& s, int width) { return s.leftJustified(width, u' ', true); }

// Whether a number fits a field of `width` characters with `decimals` decimals; most
// values are far below the bound and need no text made for them.
bool fits(double value, int width, int decimals)
{
    // Leaves a place for the sign and, with decimals, one for the point; the 1 taken off covers
    // rounding up. Width 10 with 2 decimals gives 999999, so smaller values pass at once, while
    // 1234567.5 is left to formatNumber.
    const double surely = std::pow(10.0, width - decimals - (decimals > 0 ? 2 : 1)) - 1;
    return std::fabs(value) < surely || bool(store::formatNumber(value, width, decimals));
}

} // namespace

MonthCounts monthCounts(store::Session& session, int year, int month)
{
    MonthCounts counts;
    counts.days = dni_mies(year, month);
    Cursor* day = session.cursor("DAY");
    // Without the calendar's row the number of days is still right, and only the working days stay
    // uncounted.
    if (!day || !day->setOrder(1) || !seekFound(*day, calendarKey(year, month, QStringLiteral("F"), 0)))
        return counts;
    for (int d = 1; d <= counts.days; ++d)
        if (text(*day, ("D_" + strzero(d, 2).toStdString()).c_str()) == QLatin1String("R"))
            ++counts.workingDays;
    return counts;
}

ListCalculation::ListCalculation(store::Session& session, int year, int month, const QString& symbol,
                                 MonthCounts counts)
    : m_session(session), m_year(year), m_month(month), m_symbol(padded(symbol, 4)), m_counts(counts)
{
    // dayValue uses codes up to this limit as an index into 41 totals, 0 to 40, so a larger
    // setting must not get through.
    if (const PubValue* v = pub().find(QStringLiteral("max_typ")); v && typeOf(*v) == PubType::Number)
        m_maxType = std::min(40, int(std::get<double>(*v)));
    registerProgramFunctions();
    m_ready = load();
}

bool ListCalculation::fromTop(Cursor& c, const QString& failure)
{
    if (reported(c.setOrder(1), c) || reported(c.goTop(), c)) {
        m_error = failure;
        return false;
    }
    return true;
}

bool ListCalculation::load()
{
    // Checked first because the code below, and later the calculation itself, uses these work
    // areas without testing them again.
    for (const char* alias : {"ALG", "PAR", "SKL", "PSKL", "LSS"}) {
        if (!m_session.cursor(alias)) {
            m_error = QStringLiteral("Brak otwartej tabeli ") + QString::fromLatin1(alias);
            return false;
        }
    }
    Cursor& alg = *m_session.cursor("ALG");
    if (!fromTop(alg, QStringLiteral("Nie można odczytać zestawu algorytmów")))
        return false;
    // The order of this walk becomes the order of evaluation in policz_dla, and with it decides
    // which results a formula can already use.
    for (; !alg.eof(); (void)alg.skip()) {
        Algorithm a;
        a.kod = int(number(alg, "KOD"));
        a.recno = alg.recno();
        a.name = text(alg, "NAZWA");
        a.formula = text(alg, "ALGORYTM");
        // A formula that does not compile leaves `compiled` empty; evaluate then works from the
        // text, and the fault is reported there.
        if (!a.formula.trimmed().isEmpty())
            a.compiled = CompiledFormula::compile(a.formula);
        a.value = number(alg, "WARTOSC");
        m_algorithmIndex.emplace(a.kod, m_algorithms.size()); // the first of equal numbers counts
        m_algorithms.push_back(a);
    }
    Cursor& par = *m_session.cursor("PAR");
    if (!fromTop(par, QStringLiteral("Nie można odczytać zestawu parametrów")))
        return false;
    // As with the algorithms, emplace keeps the first of equal codes; an assignment would let the
    // last one win.
    for (; !par.eof(); (void)par.skip())
        m_parameters.emplace(int(number(par, "KOD")), number(par, "WARTOSC"));
    Cursor& skl = *m_session.cursor("SKL");
    if (!fromTop(skl, QStringLiteral("Nie można odczytać składników")))
        return false;
    for (; !skl.eof(); (void)skl.skip()) {
        Component c;
        c.kind = text(skl, "RODZAJ");
        c.byAlgorithm = text(skl, "TYP_ALG") == QLatin1String("A");
        c.number = int(number(skl, "NR_ALG"));
        c.amount = number(skl, "KWOTA");
        m_components.emplace(int(number(skl, "POZYCJA")), c);
    }
    // Failing here, before any employee is calculated, is better than finding rows missing later:
    // take_skl and writeList look theirs up by this order.
    for (const char* alias : {"PSKL", "LSS"}) {
        Cursor& c = *m_session.cursor(alias);
        if (reported(c.setOrder(1), c)) {
            m_error = QStringLiteral("Brak indeksu tabeli ") + QString::fromLatin1(alias);
            return false;
        }
    }
    if (!indexStanding()) {
        m_error = QStringLiteral("Nie można odczytać wartości stałych pracowników");
        return false;
    }
    return true;
}

// The value comes from memory: this run's result once the algorithm has been evaluated, until then
// the one loaded from the table or left by the employee before.
std::optional<double> ListCalculation::algorithmValue(int kod) const
{
    auto it = m_algorithmIndex.find(kod);
    if (it == m_algorithmIndex.end())
        return std::nullopt;
    return m_algorithms[it->second].value;
}

// Queues the value for flushWrites instead of writing it. True means that the row needs no further
// care, either because the change is queued or because the value was there already; false means
// that the field refused it.
bool ListCalculation::store(const char* alias, RecordBytes& row, double value, int width, int decimals,
                            const std::function<QString()>& what)
{
    store::Table& table = row.table();
    auto pending = std::find_if(m_pending.begin(), m_pending.end(),
                                [&](const PendingTable& p) { return p.table == &table; });
    if (pending == m_pending.end())
        pending = m_pending.insert(m_pending.end(), PendingTable{alias, &table, table.fieldIndex("WARTOSC"), {}});
    const int field = pending->field;
    if (!fits(value, width, decimals)) {
        dialogs().message(QStringLiteral("Wartość ") + decimalText(value, decimals) +
                              QStringLiteral(" nie mieści się w polu WARTOSC ") + what() +
                              QStringLiteral(" - zapisano 0"),
                          QStringLiteral("Błąd naliczenia..."), 48, 0);
        value = 0;
    }
    // An unchanged value costs no write. Null is tested separately because number() reads it as 0,
    // and a computed 0 would otherwise never replace it.
    if (!row.isNull(field) && row.number(field) == value)
        return true;
    if (reported(row.set(field, store::Value(value)), table))
        return false;
    // Both images are kept, since writeRecords takes the bytes before and after. The row itself is
    // not committed, so its own bytes stay as they were read.
    pending->records.push_back({row.recno(), PendingWrite{row.bytes(), row.pending()}});
    return true;
}

void ListCalculation::flushWrites()
{
    for (PendingTable& p : m_pending) {
        // In record order; a record written twice goes out once, from its first bytes to its last.
        std::stable_sort(p.records.begin(), p.records.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The stable sort left the writes of one record in the order they were stored, so the
        // latest bytes win. After an erase the index stays, because the next entry has moved into
        // its place.
        for (std::size_t i = 1; i < p.records.size();) {
            if (p.records[i].first != p.records[i - 1].first) {
                ++i;
                continue;
            }
            p.records[i - 1].second.after = std::move(p.records[i].second.after);
            p.records.erase(p.records.begin() + std::ptrdiff_t(i));
        }
        std::string before;
        std::string after;
        std::uint32_t first = 0;
        std::uint32_t next = 0;
        bool ok = true;
        auto write = [&] {
            // Record 0 does not exist and marks that no run has begun yet. After a failure the
            // remaining runs of this table are dropped, while the next table is still tried.
            if (ok && first != 0 && reported(p.table->writeRecords(first, before, after), *p.table))
                ok = false;
            before.clear();
            after.clear();
        };
        for (const auto& [recno, w] : p.records) {
            // Neighbouring records go out in one write: 7, 8, 9 and 12 make two, 7 to 9 and 12
            // alone. A run that has reached 256 KiB is closed as well, to bound the buffers.
            if (recno != next || after.size() >= 256 * 1024) {
                write();
                first = recno;
            }
            before += w.before;
            after += w.after;
            next = recno + 1;
        }
        // The last run has no successor to trigger its write.
        write();
        // The work area standing on a written record reads it afresh.
        Cursor& c = *m_session.cursor(p.alias);
        if (!c.eof() && std::binary_search(p.records.begin(), p.records.end(), std::make_pair(c.recno(), PendingWrite{}),
                                           [](const auto& a, const auto& b) { return a.first < b.first; }))
            (void)c.go(c.recno());
        p.records.clear();
    }
}

void ListCalculation::policz_dla(int employee)
{
    if (!m_ready)
        return;
    // Makes dayValue read the employee's day record afresh, even when the same employee is
    // calculated twice in a row.
    m_dayEmployee = -1;
    // Has to come before the formulas, whose S tokens read these values. They see them as stored,
    // since the rewriting follows only after the last algorithm.
    loadStanding(employee);
    for (Algorithm& a : m_algorithms) {
        double value = 0;
        if (!a.formula.trimmed().isEmpty())
            value = evaluate(a.kod, employee, a.formula, a.compiled ? &*a.compiled : nullptr).toDouble();
        RecordBytes row(m_session.cursor("ALG")->table());
        if (reported(row.read(a.recno), row.table()))
            continue;
        // Keeping the result in memory lets later formulas use it through their A tokens although
        // the table is not written yet. A faulty formula counts as 0 there too.
        if (store("ALG", row, value, 19, 5, [&] { return QStringLiteral("(algorytm ") + QString::number(a.kod) + u')'; }))
            a.value = value;
    }
    publishDescription();
    dialogs().waitClear();

    // The standing values of the employee: computed and fixed ones rewritten, individual kept.
    for (auto& [component, row] : m_standingRows) {
        const std::uint32_t recno = row.recno();
        auto it = m_components.find(component);
        // Kind D is the individual value and stays untouched. Kind O is computed and S takes the
        // fixed amount; any other kind, or a component that is not in the table, is written as 0.
        if (it != m_components.end() && it->second.kind == QLatin1String("D"))
            continue;
        double value = 0;
        if (it != m_components.end() && it->second.kind == QLatin1String("O"))
            value = computedValue(it->second);
        else if (it != m_components.end() && it->second.kind == QLatin1String("S"))
            value = it->second.amount;
        // Standing values keep four decimals and the list two: 123.456789 becomes 123.4568 here
        // and 123.46 in writeList.
        value = roundDecimal(value, 4);
        if (store("PSKL", row, value, 14, 4, [&] {
                return QStringLiteral("(pracownik ") + QString::number(employee) + QStringLiteral(", składnik ") +
                       QString::number(component) + u')';
            })) {
            // Only the row that stands for its component in m_standing may change the value there;
            // further rows of the same component are rewritten without touching it.
            if (Standing& first = m_standing[component]; first.recno == recno)
                first.value = value;
        }
    }
    // The list takes the standing values just updated in memory, so it must follow them; one flush
    // then writes all three tables.
    writeList(employee);
    flushWrites();
}

bool ListCalculation::indexStanding()
{
    // One pass over the table in record order (a walk of the tag for every employee costs far
    // more); each employee's rows are read afresh when the employee is calculated.
    store::Table& table = m_session.cursor("PSKL")->table();
    store::Result<std::uint32_t> count = table.recordCount();
    if (reported(count.status(), table))
        return false;
    const int kod = table.fieldIndex("KOD");
    const int skladnik = table.fieldIndex("SKLADNIK");
    RecordBytes row(table);
    for (std::uint32_t recno = 1; recno <= *count; ++recno) {
        if (reported(row.read(recno), table))
            return false;
        // Rows are added in record order, which is what lets loadStanding take the first one of a
        // component as the one that counts.
        if (!row.deleted())
            m_standingIndex[int(row.number(kod))].emplace_back(int(row.number(skladnik)), recno);
    }
    return true;
}

void ListCalculation::loadStanding(int employee)
{
    // Cleared and assigned to the new employee before anything can return early, so that an
    // employee without rows reads 0 and not the values of the one before.
    m_standing.clear();
    m_standingRows.clear();
    m_standingEmployee = employee;
    store::Table& table = m_session.cursor("PSKL")->table();
    const int kod = table.fieldIndex("KOD");
    const int skladnik = table.fieldIndex("SKLADNIK");
    const int wartosc = table.fieldIndex("WARTOSC");
    auto rows = m_standingIndex.find(employee);
    if (rows == m_standingIndex.end())
        return;
    for (const auto& [component, recno] : rows->second) {
        RecordBytes row(table);
        if (reported(row.read(recno), table))
            return;
        // A row changed by another workstation since the run began no longer counts here.
        if (row.deleted() || int(row.number(kod)) != employee || int(row.number(skladnik)) != component)
            continue;
        // The first row of a component counts, as a look-up on the tag finds it.
        m_standing.emplace(component, Standing{recno, row.number(wartosc)});
        // Repeated rows of a component are all kept here, so that policz_dla rewrites each of
        // them.
        m_standingRows.emplace_back(component, row);
    }
}

double ListCalculation::computedValue(const Component& c) const
{
    // The same number means an algorithm or a parameter depending on the component's type; when
    // neither exists the value is 0.
    if (c.byAlgorithm)
        return algorithmValue(c.number).value_or(0.0);
    auto it = m_parameters.find(c.number);
    return it == m_parameters.end() ? 0.0 : it->second;
}

// Brings the list up to date without evaluating a formula: standing values come from the table,
// and computed components use the algorithm results as they were loaded.
void ListCalculation::ref_lst(int employee)
{
    if (!m_ready)
        return;
    loadStanding(employee);
    writeList(employee);
    flushWrites();
}

void ListCalculation::writeList(int employee)
{
    Cursor& lss = *m_session.cursor("LSS");
    store::Table& table = lss.table();
    store::IndexSet* index = table.index();
    if (!index)
        return;
    // The employee's rows straight from the tag: their keys name the component (the last four
    // characters), so only the rows themselves are read, once, to be written.
    store::Result<std::string> encoded = store::encode(
        table.codePage(), (str(m_year, 4) + str(m_month, 2) + m_symbol + str(employee, 4)).toStdString());
    if (!encoded)
        return; // a symbol the code page cannot hold has no rows
    const std::string& prefix = *encoded;
    std::unique_ptr<store::TagWalker> walker = index->walker(1);
    std::vector<std::pair<std::uint32_t, int>> rows; // record, component
    store::Result<std::uint32_t> at = walker->seek(prefix, false);
    while (at && *at != 0) {
        const std::string key = walker->currentKey();
        // The prefix holds 14 characters: four for the year, two for the month, four for the
        // symbol and four for the employee. The walk ends at the first key outside it, or at one
        // too short for the eight characters that must follow.
        if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size() + 8)
            break;
        rows.emplace_back(*at, int(val(QString::fromLatin1(key.data() + prefix.size() + 4, 4))));
        at = walker->next();
    }
    if (reported(at.status(), table))
        return;
    const int kodS = table.fieldIndex("KOD_S");
    for (const auto& [recno, component] : rows) {
        RecordBytes row(table);
        if (reported(row.read(recno), table))
            return;
        // The component came from the key, and the row is read only now; if another workstation
        // changed it in between, it is left alone.
        if (row.deleted() || int(row.number(kodS)) != component)
            continue;
        double value = 0;
        // The employee's standing value goes before the component's own definition. Without a
        // standing row an S or O component falls back on its amount or computed value, and a D
        // component gives 0.
        if (auto standing = m_standing.find(component); standing != m_standing.end()) {
            value = standing->second.value;
        } else if (auto it = m_components.find(component); it != m_components.end()) {
            if (it->second.kind == QLatin1String("S"))
                value = it->second.amount;
            else if (it->second.kind == QLatin1String("O"))
                value = computedValue(it->second);
        }
        store("LSS", row, roundDecimal(value, 2), 10, 2, [&] {
            return QStringLiteral("listy (pracownik ") + QString::number(employee) + QStringLiteral(", składnik ") +
                   QString::number(component) + u')';
        });
    }
}

double ListCalculation::take_skl(int employee, int component)
{
    // Answered from memory during a calculation, because new values may still be waiting to be
    // written. For another employee the table is searched, which moves its cursor.
    if (employee == m_standingEmployee) {
        auto it = m_standing.find(component);
        return it == m_standing.end() ? 0.0 : it->second.value;
    }
    Cursor* pskl = m_session.cursor("PSKL");
    if (!pskl || !pskl->setOrder(1) || !seekFound(*pskl, str(employee, 4) + str(component, 3)))
        return 0;
    return number(*pskl, "WARTOSC");
}

double ListCalculation::tokenValue(QChar kind, const QString& code, int employee)
{
    switch (kind.unicode()) {
    case u'P': {
        auto it = m_parameters.find(tokenCode(code));
        return it == m_parameters.end() ? 0.0 : it->second;
    }
    case u'A':
        return algorithmValue(tokenCode(code)).value_or(0.0);
    case u'S':
        return take_skl(employee, tokenCode(code));
    case u'D':
        // MMM and RRR give the month's days and its working days; they must be caught before the
        // code is read as a number.
        if (code == QLatin1String("MMM"))
            return m_counts.days;
        if (code == QLatin1String("RRR"))
            return m_counts.workingDays;
        return dayValue(tokenCode(code), employee);
    default:
        return 0;
    }
}

double ListCalculation::dayValue(int code, int employee)
{
    if (code < 0 || code > m_maxType)
        return 0;
    // The totals are kept for the employee last asked about, so many D tokens in the formulas cost
    // a single search and read.
    if (m_dayEmployee != employee) {
        m_dayEmployee = employee;
        m_dayTotals.reset();
        m_present.reset();
        if (Cursor* udn = m_session.cursor("UDN"); udn && udn->setOrder(1) &&
                                                    seekFound(*udn, str(employee, 4) + str(m_year, 4) + str(m_month, 2))) {
            // The record read once, its 41 fields found by their numbers.
            store::Table& table = udn->table();
            if (m_dayFields.empty())
                for (int i = 0; i <= 40; ++i)
                    m_dayFields.push_back(table.fieldIndex("DNI_" + strzero(i, 3).toStdString()));
            RecordBytes row(table);
            if (row.read(udn->recno())) {
                std::array<double, 41> totals{};
                // A table without one of the fields has a negative index for it, and that total
                // counts as 0.
                for (int i = 0; i <= 40; ++i)
                    totals[std::size_t(i)] = m_dayFields[std::size_t(i)] < 0 ? 0.0 : row.number(m_dayFields[std::size_t(i)]);
                m_dayTotals = totals;
            }
        }
    }
    if (m_dayTotals)
        return (*m_dayTotals)[std::size_t(code)];
    // Without a day record only code 0 has a value, the working days counted from the calendar.
    // That count is made when first asked for and then kept.
    if (code != 0)
        return 0;
    if (!m_present)
        m_present = workingDaysPresent(employee);
    return *m_present;
}

int ListCalculation::workingDaysPresent(int employee)
{
    Cursor* day = m_session.cursor("DAY");
    if (!day || !day->setOrder(1))
        return 0;
    // The employee's own calendar row goes before the common one. The second search runs only when
    // the first finds nothing, so the cursor stands on the row to be counted.
    if (!seekFound(*day, calendarKey(m_year, m_month, QStringLiteral("P"), employee)) &&
        !seekFound(*day, calendarKey(m_year, m_month, QStringLiteral("F"), 0)))
        return 0;
    int first = 1;
    int last = dni_mies(m_year, m_month);
    const int days = last;
    if (Cursor* prac = m_session.cursor("PRAC")) {
        // The employee table's order and record are shared by the windows: put them back.
        const personnel::RegisterPlace place = personnel::rememberPlace(*prac);
        if (prac->setOrder(1) && seekFound(*prac, str(employee, 6))) {
            const store::Date hired = date(*prac, "DATA_ZAT");
            const store::Date left = date(*prac, "DATA_ZWOL");
            // Hiring or leaving narrows the range only when it falls in this very month, and both
            // days count: hired on the 10th and gone on the 20th leaves the working days from 10
            // to 20.
            if (hired.year == m_year && hired.month == m_month)
                first = hired.day;
            if (left.year == m_year && left.month == m_month)
                last = left.day;
        }
        personnel::restoreRecordAndOrder(*prac, place);
    }
    int count = 0;
    for (int d = 1; d <= days; ++d)
        if (d >= first && d <= last && text(*day, ("D_" + strzero(d, 2).toStdString()).c_str()) == QLatin1String("R"))
            ++count;
    return count;
}

// Evaluates one formula from its text and stores nothing in the tables; the description is
// published whether or not the formula succeeded.
Decimal ListCalculation::oblicz(int algorithm, int employee, const QString& formula)
{
    const Decimal value = evaluate(algorithm, employee, formula);
    publishDescription();
    return value;
}

void ListCalculation::publishDescription()
{
    // The text is put together only when somebody needs it. The flag keeps a description that a
    // fault has already published from being built again.
    if (!m_last.pending)
        return;
    m_last.pending = false;
    if (m_last.tokenValues) {
        std::size_t next = 0;
        const std::vector<double>& values = *m_last.tokenValues;
        // Replays the values used in the evaluation instead of asking tokenValue again, since an
        // algorithm may have a new value by now. This relies on both walks meeting the tokens in
        // the same order.
        m_last.substituted = substituteTokens(m_last.formula, [&](QChar, const QString&) {
                                 return next < values.size() ? values[next++] : 0.0;
                             }).text;
        m_last.tokenValues.reset();
    }
    QString name;
    if (auto it = m_algorithmIndex.find(m_last.algorithm); it != m_algorithmIndex.end())
        name = m_algorithms[it->second].name;
    const QString cr(u'\r');
    setText("glob_er_ops", QStringLiteral("BŁĄD ALGORYTMU") + cr + cr + QStringLiteral("Pracownik: ") +
                               str(m_last.employee, 4) + cr + QStringLiteral("Numer algorytmu: ") +
                               str(m_last.algorithm, 10) + cr + QStringLiteral("Nazwa algorytmu: ") +
                               padded(name, 40) + cr + cr + m_last.formula + cr + cr + m_last.substituted);
}

Decimal ListCalculation::evaluate(int algorithm, int employee, const QString& formula, const CompiledFormula* compiled)
{
    // The quick way shows no message: a token without a decimal value, a failed evaluation or a
    // result too wide all fall through to the text below, which finds the fault and reports it.
    if (compiled) {
        // The tokens' values into the parsed formula; any fault, and the text is examined.
        m_tokenValues.clear();
        m_slotValues.clear();
        bool whole = true;
        for (const CompiledFormula::Slot& t : compiled->tokens()) {
            const double v = tokenValue(t.kind, t.code, employee);
            const std::optional<Decimal> d = tokenDecimal(v);
            if (!d) {
                whole = false;
                break;
            }
            m_tokenValues.push_back(v);
            m_slotValues.push_back(*d);
        }
        if (whole) {
            std::optional<Decimal> value;
            {
                FormulaAreas areas(m_session);
                value = compiled->evaluate(m_slotValues);
            }
            const std::optional<Decimal> rounded = value ? value->round(5) : std::nullopt;
            // The fit is tested after rounding, because rounding can add a digit before the point.
            if (rounded && fits(rounded->toDouble(), 19, 5)) {
                m_last = LastFormula{true, algorithm, employee, formula, QString(), m_tokenValues};
                return *rounded;
            }
        }
    }
    Substituted s = substituteTokens(formula, [&](QChar kind, const QString& code) {
        return tokenValue(kind, code, employee);
    });
    // The description of the formula is made for the message of a fault, and for the last
    // formula evaluated, which `glob_er_ops` keeps.
    m_last = LastFormula{true, algorithm, employee, formula, s.text, std::nullopt};

    std::optional<FormulaError> fault = s.error;
    std::optional<Decimal> value;
    if (!fault) {
        // The areas last only as long as this block, so they are gone before a message is shown.
        FormulaAreas areas(m_session);
        FormulaResult r = evaluateFormula(s.text);
        fault = r.error;
        value = r.value;
    }
    if (!fault) {
        // The stored result has 5 decimals in a field of 19 characters.
        value = value->round(5);
        if (!value || !fits(value->toDouble(), 19, 5)) {
            fault = FormulaError{FormulaFault::Overflow, 1,
                                 QStringLiteral("Wynik nie mieści się w polu WARTOSC")};
            value.reset();
        }
    }
    if (!fault)
        return *value;
    // Must come first, as the message takes its text from the variable set here.
    publishDescription();
    const QString description = pub().text(QStringLiteral("glob_er_ops"));
    if (fault->fault == FormulaFault::MissingOperand) {
        // The global handler shows the description and marks the evaluation as failed.
        (void)handleError(ZepError(1231, QStringLiteral("Missing operand."), s.text,
                                   QStringLiteral("OBLICZ"), 0));
    } else {
        dialogs().message(QStringLiteral("Błąd formuły: ") + describe(*fault) + QStringLiteral(" > ") + description,
                          QString(), 0, 0);
    }
    // The caller goes on with 0, which is also what gets stored for the algorithm.
    return Decimal();
}

namespace {
ListCalculation calculationOf(int year, int month, const QString& symbol, MonthCounts counts)
{
    return ListCalculation(workAreas(), year, month, symbol, counts);
}
} // namespace

// Loads all the tables again on each call; for a run over many employees one ListCalculation
// spares that.
void policz_dla(int year, int month, const QString& symbol, int employee, MonthCounts counts)
{
    calculationOf(year, month, symbol, counts).policz_dla(employee);
}

double oblicz(int algorithm, int employee, int year, int month, const QString& formula, MonthCounts counts)
{
    // The symbol can stay empty because it is used only to find list rows, which a single formula
    // does not touch.
    return calculationOf(year, month, QString(), counts).oblicz(algorithm, employee, formula).toDouble();
}

double take_skl(int employee, int component)
{
    // Reads the table directly, so it sees a calculation's new values only after flushWrites.
    Cursor* pskl = workAreas().cursor("PSKL");
    if (!pskl || !pskl->setOrder(1) || !seekFound(*pskl, str(employee, 4) + str(component, 3)))
        return 0;
    return number(*pskl, "WARTOSC");
}

void ref_lst(int year, int month, const QString& symbol, int employee)
{
    // Empty month counts are enough, since no formula is evaluated.
    calculationOf(year, month, symbol, MonthCounts{}).ref_lst(employee);
}

} // namespace zep::payroll

namespace zep::payroll {

// Reading drops any change not yet committed, so one object can be used for record after record.
store::Status RecordBytes::read(std::uint32_t recno)
{
    m_recno = recno;
    m_pending.clear();
    return m_table->readRecord(recno, m_bytes);
}

double RecordBytes::number(int field) const
{
    store::Result<store::Value> v = m_table->decodeField(m_bytes, field);
    return v && v->kind() == store::Value::Kind::Number ? v->number() : 0.0;
}

// The first byte of a DBF record is its deletion mark, an asterisk when deleted.
bool RecordBytes::deleted() const { return !m_bytes.empty() && m_bytes[0] == '*'; }

bool RecordBytes::isNull(int field) const
{
    store::Result<store::Value> v = m_table->decodeField(m_bytes, field);
    // A field that cannot be decoded counts as null, so `store` does not take its 0 for an
    // unchanged value.
    return !v || v->isNull();
}

QString RecordBytes::text(int field) const
{
    store::Result<store::Value> v = m_table->decodeField(m_bytes, field);
    return v && v->kind() == store::Value::Kind::Text ? QString::fromStdString(v->text()) : QString();
}

store::Status RecordBytes::write(int field, double value)
{
    store::Status s = set(field, store::Value(value));
    return s ? commit() : s;
}

store::Status RecordBytes::set(int field, const store::Value& value)
{
    if (m_pending.empty())
        m_pending = m_bytes;
    // The value is encoded into a copy, so a refused one leaves earlier changes as they were.
    // Several fields can be set in turn before one commit.
    std::string after = m_pending;
    store::Status s = m_table->encodeField(after, field, value);
    if (s)
        m_pending = std::move(after);
    return s;
}

store::Status RecordBytes::commit()
{
    if (m_pending.empty())
        return {};
    store::Status s = m_table->writeRecord(m_recno, m_bytes, m_pending);
    // After a successful write the new bytes become the starting point of the next change. After a
    // failure the old ones stay, and the pending change is dropped either way.
    if (s)
        m_bytes = std::move(m_pending);
    m_pending.clear();
    return s;
}

} // namespace zep::payroll
