#include "shared/lib/grid_routines.h"

#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/lib/timefun.h"
#include "shared/store/codepage.h"

#include <string>

namespace zep {

namespace {

using store::Code;
using store::Cursor;
using store::Status;

// The cursor of `alias`, or nullptr after telling the handler that the alias is not open.
Cursor* areaOf(const char* alias, const char* procedure)
{
    Cursor* cursor = workAreas().cursor(alias);
    if (!cursor)
        reportStatus(Status(Code::NoSuchAlias, std::string("Alias '") + alias + "' is not found"), QString(),
                     QStringLiteral("SELECT ") + QLatin1String(alias), QLatin1String(procedure));
    return cursor;
}

QString fileOf(const Cursor& cursor)
{
    return QString::fromStdString(cursor.table().path());
}

// Puts the cursor on tag 1 and looks `key` up; false when it is not there or the look-up
// failed (told to the handler).
bool seekTag1(Cursor& cursor, const QString& key, bool exact, const char* procedure)
{
    Status s = cursor.setOrder(1);
    if (!s) {
        reportStatus(s, fileOf(cursor), QStringLiteral("SET ORDER TO 1"), QLatin1String(procedure));
        return false;
    }
    store::Result<bool> found = cursor.seek(key.toStdString(), exact);
    if (!found) {
        reportStatus(found.status(), fileOf(cursor), QStringLiteral("SEEK ") + key, QLatin1String(procedure));
        return false;
    }
    return *found;
}

// A text field of the current record as stored; empty when it cannot be read (told to the
// handler).
QString textField(Cursor& cursor, const char* field, const char* procedure)
{
    store::Result<store::Value> v = cursor.get(field);
    if (!v) {
        reportStatus(v.status(), fileOf(cursor), QLatin1String(field), QLatin1String(procedure));
        return QString();
    }
    return v->kind() == store::Value::Kind::Text ? QString::fromStdString(v->text()) : QString();
}

double numberField(Cursor& cursor, const char* field, const char* procedure)
{
    store::Result<store::Value> v = cursor.get(field);
    if (!v) {
        reportStatus(v.status(), fileOf(cursor), QLatin1String(field), QLatin1String(procedure));
        return 0;
    }
    return v->kind() == store::Value::Kind::Number ? v->number() : 0;
}

// The tag-1 key of the record the cursor stands on, as the index stores it.
bool currentKey(Cursor& cursor, std::string& key)
{
    store::Table& table = cursor.table();
    store::IndexSet* index = table.index();
    if (!index || cursor.eof())
        return false;
    std::string record;
    if (!table.readRecord(cursor.recno(), record))
        return false;
    store::Result<std::string> k = index->keyOf(1, table.view(record, cursor.recno()));
    if (!k)
        return false;
    key = *k;
    return true;
}

} // namespace

QString prac_kale(double kod)
{
    Cursor* day = areaOf("DAY", "prac_kale");
    if (!day)
        return QString();
    const QString year = str(pub().number(QStringLiteral("mm_rok")), 4);
    const QString person = str(kod, 8);
    QString months;
    int count = 0;
    for (int month = 1; month <= 12; ++month) {
        if (seekTag1(*day, year + str(month, 2) + u'P' + person, false, "prac_kale")) {
            months += strzero(month, 2) + QStringLiteral(", ");
            ++count;
        }
    }
    return count == 12 ? QStringLiteral("kalendarz indywidualny - cały rok") : months;
}

QString rej_kli(const QString& /*kind*/, double kod, const QString& item)
{
    Cursor* prac = areaOf("PRAC", "rej_kli");
    if (!prac)
        return QString();
    const QString code = str(kod, 6);
    if (!seekTag1(*prac, code, false, "rej_kli"))
        return QString();
    if (item.startsWith(u'O'))
        return u'[' + code.trimmed() + QStringLiteral("] ") + textField(*prac, "NAZWISKO", "rej_kli").trimmed() +
               u' ' + textField(*prac, "IMIE", "rej_kli").trimmed();
    if (item.startsWith(u'T'))
        return textField(*prac, "TELEFON", "rej_kli");
    if (item.startsWith(u'K'))
        return textField(*prac, "KONTO", "rej_kli").trimmed();
    if (item.startsWith(u'P'))
        return textField(*prac, "PESEL", "rej_kli");
    return textField(*prac, "NIP", "rej_kli");
}

QString ops_dzial(const QString& kod)
{
    QString result = u'(' + kod + QStringLiteral(") - ");
    Cursor* dz = areaOf("DZ", "ops_dzial");
    if (!dz)
        return result;
    // The whole code: a look-up by its beginning would name department "10" for "1", and the
    // first department of all for an empty code.
    if (seekTag1(*dz, kod, true, "ops_dzial"))
        result += textField(*dz, "NAZWA_1", "ops_dzial").trimmed() + u' ' +
                  textField(*dz, "NAZWA_2", "ops_dzial").trimmed();
    return result;
}

double ask_krs(const QString& waluta)
{
    if (!waluta.isEmpty() && QStringLiteral("ZL | ZL|ZLP|PLN").contains(waluta))
        return 1;
    Cursor* rates = areaOf("tab_kurm", "ask_krs");
    if (!rates)
        return 0;
    // An empty code names no currency (a look-up by an empty beginning would take any rate):
    // it is looked up as a currency that has no entry.
    if (waluta.isEmpty()) {
        if (rates->setOrder(1) && rates->goBottom())
            (void)rates->skip(1);
        return 0;
    }
    if (!seekTag1(*rates, waluta, false, "ask_krs"))
        return 0;
    store::Result<std::string> prefix = store::encode(rates->table().codePage(), waluta.toStdString());
    if (!prefix)
        return 0;
    // The currency's last entry in the order of the tag: its first one walking backwards.
    std::uint32_t last = rates->recno();
    for (;;) {
        if (!rates->skip(1) || rates->eof())
            break;
        std::string key;
        if (!currentKey(*rates, key) || key.compare(0, prefix->size(), *prefix) != 0)
            break;
        last = rates->recno();
    }
    const Status s = rates->go(last);
    if (!s) {
        reportStatus(s, fileOf(*rates), QStringLiteral("GO"), QStringLiteral("ask_krs"));
        return 0;
    }
    return numberField(*rates, "KURS_SR", "ask_krs");
}

bool toggleFirmDay(const QDate& day)
{
    if (!day.isValid())
        return false;
    Cursor* days = areaOf("DAY", "shape_day.RightClick");
    if (!days)
        return false;
    if (!dod_kal_m(workAreas(), day.year(), day.month(), QStringLiteral("F"), 0))
        return false;
    if (!seekTag1(*days, calendarKey(day.year(), day.month(), QStringLiteral("F"), 0), false,
                  "shape_day.RightClick"))
        return false;
    const QString field = QStringLiteral("D_") + strzero(day.day(), 2);
    const QString kind = textField(*days, field.toLatin1().constData(), "shape_day.RightClick");
    return replace(field, store::Value(toggledDayKind(kind).toStdString()), QStringLiteral("DAY"));
}

} // namespace zep
