/*
 * Reads and writes the definitions that a payroll calculation works from: components, cells of an
 * algorithm set, templates and individual values. The functions work on cursors handed in by the
 * caller, and many change the order or the current record, so callers must not count on their
 * place being kept. A template is a header and its items, joined by a symbol in the form
 * symbolKey() gives it; templateItems() is the common way to the items, for listing, duplicate
 * checks and deletion. Store failures are mostly shown to the user by failed(), and the caller
 * gets just the outcome.
 */
#include "payroll/definitions.h"

#include "payroll/calc.h"
#include "payroll/formula.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/rounding.h"

#include <cmath>

namespace zep::payroll {

namespace {

using store::Cursor;
using store::Value;

// A failed read, a Null and a value of another kind all come back as empty text, so callers cannot
// tell an error from a blank field.
QString text(Cursor& c, const char* field)
{
    store::Result<Value> v = c.get(field);
    return v && v->kind() == Value::Kind::Text ? QString::fromStdString(v->text()) : QString();
}

// Zero stands for a failed read or a Null too; where the difference matters, the value itself must
// be asked.
double number(Cursor& c, const char* field)
{
    store::Result<Value> v = c.get(field);
    return v && v->kind() == Value::Kind::Number ? v->number() : 0.0;
}

Value txt(const QString& s) { return Value(s.toStdString()); }
// A cleared flag is stored as empty text, and readComponent() takes only T as set.
Value flag(bool on) { return Value(std::string(on ? "T" : "")); }

// A seek that fails counts as not found, without a message.
bool seekFound(Cursor& c, const QString& key, bool exact = false)
{
    store::Result<bool> r = c.seek(key.toStdString(), exact);
    return r && *r;
}

// Symbols are compared in this one form, four characters wide: ab becomes AB and two spaces, abcde
// is cut to ABCD. Symbols that agree in their first four characters are therefore the same
// template.
QString symbolKey(const QString& symbol) { return symbol.trimmed().toUpper().leftJustified(4, u' ', true); }

// True means failure, so steps joined with || stop at the first one that fails and only that one
// is reported.
bool failed(const store::Status& s, Cursor& c)
{
    if (s)
        return false;
    reportStatus(s, QString::fromStdString(c.table().path()));
    return true;
}

} // namespace

ComponentPanel readComponent(Cursor& skl)
{
    ComponentPanel p;
    p.pozycja = int(number(skl, "POZYCJA"));
    p.kod = text(skl, "KOD").trimmed();
    p.nazwa = text(skl, "NAZWA").trimmed();
    p.opis = text(skl, "OPIS").trimmed();
    const QString kind = text(skl, "RODZAJ");
    // A kind other than D or O, a blank one included, reads as Fixed.
    p.kind = kind == QLatin1String("D")   ? ComponentKind::Individual
             : kind == QLatin1String("O") ? ComponentKind::Computed
                                          : ComponentKind::Fixed;
    const QString typ = text(skl, "TYP_ALG");
    // Other letters are shown as no type; saving a computed component in that state stores A.
    p.typAlg = typ == QLatin1String("A") || typ == QLatin1String("P") ? typ : QString();
    p.nrAlg = int(number(skl, "NR_ALG"));
    p.kwota = number(skl, "KWOTA");
    p.zus = text(skl, "ZUS") == QLatin1String("T");
    p.podatek = text(skl, "PODATEK") == QLatin1String("T");
    p.wydruk = text(skl, "WYDRUK") == QLatin1String("T");
    p.wynik = text(skl, "WYNIK") == QLatin1String("T");
    p.wyplata = text(skl, "WYPLATA") == QLatin1String("T");
    p.zerowany = text(skl, "ZEROWANY") == QLatin1String("T");
    p.kodZus = text(skl, "KOD_ZUS").trimmed();
    p.jednostka = text(skl, "JEDNOSTKA").trimmed();
    // The two accounts are taken untrimmed, unlike the other texts, and saveComponent() stores
    // them without trimming or changing case.
    p.konto = text(skl, "KONTO");
    p.strona = text(skl, "STRONA").trimmed();
    p.znak = text(skl, "ZNAK").trimmed();
    p.konto2 = text(skl, "KONTO_2");
    return p;
}

SaveResult saveComponent(Cursor& skl, const ComponentPanel& p)
{
    // The cursor may have moved since the panel was filled. Without this test the panel's values
    // would be written over another component.
    if (skl.eof() || int(number(skl, "POZYCJA")) != p.pozycja)
        return SaveResult::Moved;
    store::Table& table = skl.table();
    RecordBytes row(table);
    // The record is read as a whole, changed field by field and committed once. After the first
    // failure `put` does nothing more, and commit() is reached only if the read and the fields
    // before it succeeded.
    store::Status s = row.read(skl.recno());
    auto put = [&](const char* field, const Value& v) {
        if (s)
            s = row.set(table.fieldIndex(field), v);
    };
    const bool fixed = p.kind == ComponentKind::Fixed;
    const bool computed = p.kind == ComponentKind::Computed;
    put("KOD", txt(p.kod.toUpper()));
    put("NAZWA", txt(p.nazwa.toUpper()));
    put("OPIS", txt(p.opis.toUpper()));
    put("RODZAJ", txt(fixed ? QStringLiteral("S") : computed ? QStringLiteral("O") : QStringLiteral("D")));
    // Values that do not belong to the chosen kind are cleared: a component changed from fixed to
    // computed loses its amount, and one changed the other way loses its algorithm type and
    // number.
    put("KWOTA", Value(fixed ? roundDecimal(p.kwota, 2) : 0.0));
    put("TYP_ALG", txt(computed ? (p.typAlg == QLatin1String("P") ? QStringLiteral("P") : QStringLiteral("A")) : QString()));
    put("NR_ALG", Value(computed ? double(p.nrAlg) : 0.0));
    put("ZUS", flag(p.zus));
    put("PODATEK", flag(p.podatek));
    put("WYDRUK", flag(p.wydruk));
    // WYNIK is stored only together with WYDRUK, so a panel with just the first ticked reads back
    // with neither.
    put("WYNIK", flag(p.wynik && p.wydruk));
    put("WYPLATA", flag(p.wyplata));
    put("ZEROWANY", flag(p.zerowany));
    put("KONTO", txt(p.konto));
    put("KONTO_2", txt(p.konto2));
    put("STRONA", txt(p.strona.toUpper()));
    put("ZNAK", txt(p.znak.toUpper()));
    put("JEDNOSTKA", txt(p.jednostka.toUpper()));
    put("KOD_ZUS", txt(p.kodZus.toUpper()));
    if (s)
        s = row.commit();
    if (s) {
        (void)skl.go(row.recno()); // the work area reads the record as stored
        return SaveResult::Saved;
    }
    dialogs().message(QStringLiteral("Nie udało się zapisać zmian składnika ") + QString::number(p.pozycja) +
                          QStringLiteral(" - spróbuj ponownie za kilka sekund..."),
                      QStringLiteral("Przykro mi..."), 48, 0);
    return SaveResult::Failed;
}

bool writeSetCell(Cursor& set, std::uint32_t recno, const QString& field, const QString& typed)
{
    // The cell is addressed by record number, since the set's cursor may stand elsewhere by the
    // time the edit is finished.
    if (failed(set.go(recno), set))
        return false;
    const std::string name = field.toUpper().toStdString();
    Value value;
    if (name == "KOD" || name == "WARTOSC") {
        // KOD is cut to a whole number, not rounded: 12.7 is stored as 12. WARTOSC keeps its
        // decimals.
        value = Value(name == "KOD" ? std::trunc(vals(typed)) : vals(typed));
    } else {
        if (name == "ALGORYTM") {
            // Formulas are stored as typed: Enter (Tak) keeps a faulty one too.
            if (std::optional<FormulaError> fault = checkFormula(typed)) {
                const Answer a = dialogs().message(
                    QStringLiteral("Błąd w formule: ") + describe(*fault) + QStringLiteral("\r\r") + typed +
                        QStringLiteral("\r\rCzy mimo to zapisać tę formułę?"),
                    QStringLiteral("Błąd w algorytmie..."), 4 + 48, 0);
                // An answer other than Yes leaves the cell as it was; the false result tells the
                // caller that nothing was stored.
                if (a != Answer::Yes)
                    return false;
            }
        }
        value = txt(typed);
    }
    store::Status s = set.replace(name, value);
    // Tested before failed(), so that a number too large for its field gets this message alone and
    // not a store error as well.
    if (s.code() == store::Code::NumericOverflow) {
        dialogs().message(QStringLiteral("Wartość ") + typed.trimmed() + QStringLiteral(" nie mieści się w polu ") + field,
                          QStringLiteral("Nic z tego..."), 48, 4000);
        return false;
    }
    return !failed(s, set);
}

// The two kinds of template live in separate pairs of tables, so the header and item cursors
// passed to the functions below must come from the same type.
const char* headerAlias(TemplateType type) { return type == TemplateType::Components ? "SZ_S" : "SZ_P"; }
const char* itemAlias(TemplateType type) { return type == TemplateType::Components ? "SZ_SL" : "SZ_PL"; }

// Order 1 is by symbol, which puts a blank symbol at the top, so looking at the first record is
// enough. One such header is removed per call, and the cursor ends at the top of the list.
void tidyHeaders(Cursor& headers)
{
    (void)headers.setOrder(1);
    (void)headers.goTop();
    if (!headers.eof() && text(headers, "SYMBOL").trimmed().isEmpty()) {
        (void)failed(headers.deleteRecord(), headers);
        (void)headers.goTop();
    }
}

bool addTemplate(Cursor& headers, const QString& symbol, const QString& name)
{
    // False covers a blank symbol, one already in use and a store failure; only the last has been
    // reported, so the caller has to explain the other two.
    const QString key = symbolKey(symbol);
    if (key.trimmed().isEmpty())
        return false;
    (void)headers.setOrder(1);
    if (seekFound(headers, key, true))
        return false;
    // The symbol goes in last: a header left half-made has an empty symbol, which the picker
    // removes when it next opens.
    if (failed(headers.appendBlank(), headers) || failed(headers.replace("NAZWA", txt(name.trimmed().toUpper())), headers) ||
        failed(headers.replace("ILOSC", Value(0)), headers) ||
        failed(headers.replace("SYMBOL", txt(key)), headers))
        return false;
    return true;
}

// The items are gathered before the caller acts on them, record numbers included. Callers can then
// delete records or seek with the same cursor without upsetting the walk. An unknown symbol gives
// an empty list.
std::vector<TemplateItem> templateItems(Cursor& items, const QString& symbol)
{
    std::vector<TemplateItem> out;
    const QString key = symbolKey(symbol);
    (void)items.setOrder(1);
    if (!seekFound(items, key))
        return out;
    // The comparison needs the symbol at its full four characters, which is why the field is not
    // trimmed here.
    for (; !items.eof() && text(items, "SYMBOL") == key; (void)items.skip())
        out.push_back(TemplateItem{int(number(items, "POZYCJA")), int(number(items, "KOD")), items.recno()});
    return out;
}

bool deleteTemplate(Cursor& headers, Cursor& items)
{
    if (headers.eof())
        return false;
    // Symbol and record number are noted before any deletion, and the header is sought out again
    // by number at the end.
    const QString symbol = text(headers, "SYMBOL");
    const std::uint32_t header = headers.recno();
    // The items first: a run cut short leaves the header, never items without one.
    for (const TemplateItem& item : templateItems(items, symbol))
        if (failed(items.go(item.recno), items) || failed(items.deleteRecord(), items))
            return false;
    return !failed(headers.go(header), headers) && !failed(headers.deleteRecord(), headers);
}

void storeItemCount(Cursor& headers, const QString& symbol, int count)
{
    (void)headers.setOrder(1);
    // The header is written only when the count differs, which spares a write each time an
    // unchanged template is closed. A symbol that is not found is passed over silently.
    if (seekFound(headers, symbolKey(symbol), true) && number(headers, "ILOSC") != count)
        (void)failed(headers.replace("ILOSC", Value(count)), headers);
}

AddItem addTemplateItem(Cursor& items, const QString& symbol, int kod)
{
    // Zero means that no code was given; it is neither stored nor reported.
    if (kod == 0)
        return AddItem::Ignored;
    for (const TemplateItem& item : templateItems(items, symbol))
        if (item.kod == kod)
            return AddItem::Duplicate;
    // The symbol is written last here too: an item cut short before that has no symbol and so does
    // not turn up in the template's list.
    if (failed(items.appendBlank(), items) || failed(items.replace("KOD", Value(kod)), items) ||
        failed(items.replace("POZYCJA", Value(0)), items) || failed(items.replace("SYMBOL", txt(symbolKey(symbol))), items))
        return AddItem::Failed;
    return AddItem::Added;
}

bool removeTemplateItem(Cursor& items, std::uint32_t recno)
{
    // Takes a record number from templateItems(); the count in the header is not touched and has
    // to be stored separately.
    return !failed(items.go(recno), items) && !failed(items.deleteRecord(), items);
}

std::vector<IndividualComponent> individualComponents(Cursor& szSl, Cursor& skl, const QString& symbol)
{
    std::vector<IndividualComponent> out;
    (void)skl.setOrder(1);
    for (const TemplateItem& item : templateItems(szSl, symbol)) {
        // Items whose component no longer exists, or is no longer of the individual kind, are left
        // out, so the result may be shorter than the template.
        if (!seekFound(skl, str(item.kod, 3)) || text(skl, "RODZAJ") != QLatin1String("D"))
            continue;
        out.push_back(IndividualComponent{item.kod, text(skl, "KOD").trimmed(), text(skl, "NAZWA").trimmed(),
                                          text(skl, "OPIS").trimmed()});
    }
    return out;
}

std::vector<IndividualEmployee> templateEmployees(Cursor& szPl, Cursor& prac, const QString& symbol)
{
    std::vector<IndividualEmployee> out;
    // The employee table's order and record are shared by the windows: put them back.
    const personnel::RegisterPlace place = personnel::rememberPlace(prac);
    (void)prac.setOrder(1);
    for (const TemplateItem& item : templateItems(szPl, symbol)) {
        IndividualEmployee e{item.kod, QString(), QString()};
        // An employee who is not found stays in the list with empty names, so the code remains
        // visible and its value can still be read.
        if (seekFound(prac, str(item.kod, 6))) {
            e.imie = text(prac, "IMIE").trimmed();
            e.nazwisko = text(prac, "NAZWISKO").trimmed();
        }
        out.push_back(e);
    }
    personnel::restoreRecordAndOrder(prac, place);
    return out;
}

// The result has one value per employee at the same index, the form that storeIndividualValues()
// takes back. A missing record gives 0.
std::vector<double> individualValues(Cursor& pskl, const std::vector<IndividualEmployee>& employees, int component)
{
    std::vector<double> out;
    (void)pskl.setOrder(1);
    for (const IndividualEmployee& e : employees)
        out.push_back(seekFound(pskl, str(e.kod, 4) + str(component, 3)) ? number(pskl, "WARTOSC") : 0.0);
    return out;
}

bool storeIndividualValues(Cursor& pskl, const std::vector<IndividualEmployee>& employees, int component,
                           const std::vector<double>& values)
{
    (void)pskl.setOrder(1);
    // Values are paired with employees by index, up to the end of the shorter list. Each is stored
    // on its own, so after a failure the earlier ones stay written.
    for (std::size_t i = 0; i < employees.size() && i < values.size(); ++i) {
        const int kod = employees[i].kod;
        // A missing record is created first, and the cursor stays on it, so the lines below treat
        // new and existing records alike.
        if (!seekFound(pskl, str(kod, 4) + str(component, 3))) {
            if (failed(pskl.appendBlank(), pskl) || failed(pskl.replace("RODZAJ", txt(QStringLiteral("S"))), pskl) ||
                failed(pskl.replace("SKLADNIK", Value(component)), pskl) || failed(pskl.replace("KOD", Value(kod)), pskl))
                return false;
        }
        const double v = roundDecimal(values[i], 2);
        // Unchanged amounts are not rewritten. A Null also reads as 0 through number(), so the
        // second test makes sure that a typed 0 replaces a blank.
        if (number(pskl, "WARTOSC") == v && !pskl.get("WARTOSC")->isNull())
            continue;
        if (failed(pskl.replace("WARTOSC", Value(v)), pskl))
            return false;
    }
    return true;
}

} // namespace zep::payroll
