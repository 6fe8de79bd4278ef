/*
 * Moves the shared employee cursor between its orders and records for opening, searching, sorting
 * and returning. Tags are looked up by name in the schema, and sortCycle reads the current one
 * back by name to pick the next. A caller about to move the cursor takes rememberPlace first and
 * hands the result to one of the two restore functions.
 */
#include "personnel/register.h"

#include "personnel/fields.h"
#include "shared/lib/conv.h"
#include "shared/lib/polish.h"
#include "shared/schema/tags.h"

#include <vector>

namespace zep::personnel {

namespace {

std::string keyText(const QString& text)
{
    return text.toStdString();
}

// A seek that the store refuses (a character of no code page 1250, no index) finds nothing.
bool seekFound(store::Cursor& cursor, const QString& key)
{
    store::Result<bool> found = cursor.seek(keyText(key));
    return found && *found;
}

QString currentTagName(const store::Cursor& prac)
{
    const store::IndexSet* index = prac.table().index();
    if (!index || prac.order() == 0)
        return QString();
    return QString::fromStdString(index->tagName(prac.order())).toLower();
}

} // namespace

int orderKod() { return schema::tagNumber("PRAC", "prac1"); }
int orderNazwa() { return schema::tagNumber("PRAC", "prac2"); }
int orderPesel() { return schema::tagNumber("PRAC", "prac5"); }
int orderKonto() { return schema::tagNumber("PRAC", "prac6"); }

void openRegister(store::Cursor& prac)
{
    (void)prac.setOrder(orderKod());
    (void)prac.goTop();
    // An empty table stands at its end after goTop, so the end is tested before the code is read.
    if (!prac.eof() && numberOf(prac, "KOD") == 0)
        (void)prac.deleteRecord();
    (void)prac.setOrder(orderNazwa());
    (void)prac.goTop();
}

void searchRegister(store::Cursor& prac, const QString& typed)
{
    const QString text = up_pl(typed.trimmed());
    const std::uint32_t remembered = prac.eof() ? 0 : prac.recno();

    (void)prac.setOrder(orderNazwa());
    if (seekFound(prac, text))
        return;
    const double number = val(text);
    if (number == 0)
        return;
    (void)prac.setOrder(orderKod());
    // The number is padded to the full six characters of the key, so 12 finds only employee 12 and
    // not 120.
    if (seekFound(prac, str(number, 6)))
        return;
    (void)prac.setOrder(orderPesel());
    if (seekFound(prac, text))
        return;
    if (remembered != 0)
        (void)prac.go(remembered);
}

void sortCycle(store::Cursor& prac)
{
    const QString tag = currentTagName(prac);
    if (tag == QLatin1String("prac1"))
        (void)prac.setOrder(orderNazwa());
    else if (tag == QLatin1String("prac2"))
        (void)prac.setOrder(orderPesel());
    else
        (void)prac.setOrder(orderKod());
}

RegisterPlace rememberPlace(const store::Cursor& prac)
{
    return RegisterPlace{prac.order(), prac.eof() ? 0u : prac.recno()};
}

void restoreOrder(store::Cursor& prac, const RegisterPlace& place)
{
    (void)prac.setOrder(place.order);
}

void restoreRecordAndOrder(store::Cursor& prac, const RegisterPlace& place)
{
    // Record 0 stands for no row, so the cursor then keeps the record it has and only the order
    // changes.
    if (place.recno != 0)
        (void)prac.go(place.recno);
    (void)prac.setOrder(place.order);
}

QString ownCalendarMonths(store::Cursor& day, int kod, int year)
{
    (void)day.setOrder(1);
    QString months;
    int count = 0;
    for (int month = 1; month <= 12; ++month) {
        // The key is year, month, kind and code at fixed widths: January 2017 for employee 5 gives
        // "2017", " 1", "P" and the 5 behind seven blanks.
        const QString key = str(year, 4) + str(month, 2) + QStringLiteral("P") + str(kod, 8);
        if (seekFound(day, key)) {
            months += strzero(month, 2) + QStringLiteral(", ");
            ++count;
        }
    }
    if (count == 12)
        return QStringLiteral("kalendarz indywidualny - cały rok");
    return months;
}

} // namespace zep::personnel
