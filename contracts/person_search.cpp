/*
 * Moves a cursor over the employee table to the person sought, by number, by short name or by text
 * found in ten joined fields, and copies the person into public variables. Both searches share
 * `first_s`: typing sets it, and the text search clears it and goes on from where the cursor
 * stands. The caller therefore has to keep the same PersonSearch and cursor between calls.
 */
#include "contracts/person_search.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/pubvars.h"

namespace zep::contracts {

using personnel::textOf;

namespace {

bool digitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A seek that fails and one that finds nothing both give false. The order stays set afterwards, so
// later skips follow it.
bool seekIn(store::Cursor& prac, int order, const QString& key)
{
    (void)prac.setOrder(order);
    store::Result<bool> found = prac.seek(key.toStdString());
    return found && *found;
}

bool seekNumber(store::Cursor& prac, double number)
{
    return seekIn(prac, personnel::orderKod(), str(number, 6));
}

// The searched fields joined as stored, each at its full width.
QString haystack(store::Cursor& prac)
{
    QString all;
    for (const char* f : {"NAZWA", "IMIE", "NAZWISKO", "KOD_POCZT", "KOD_POCZT2", "MIASTO",
                          "MIASTO2", "ADRES", "ADRES2", "INF_DOD"})
        all += textOf(prac, f);
    return all;
}

template <typename V> void put(const QString& name, const V& value)
{
    if (!pub().set(name, value))
        pub().declare(name, value);
}

} // namespace

void putVar(const QString& name, const QString& value) { put(name, value); }
void putVar(const QString& name, double value) { put(name, value); }

bool PersonSearch::typed(store::Cursor& prac, const QString& text)
{
    first_s = true;
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return false;
    if (digitsOnly(t) && seekNumber(prac, val(t)))
        return true;
    // Also reached by digits that match no person; they are then sought as a name.
    seekIn(prac, personnel::orderNazwa(), t);
    return false;
}

void PersonSearch::text(store::Cursor& prac, const QString& text)
{
    const QString t = text.trimmed();
    // "000012 Nowak" gives 000012 and seeks person 12; "12 Nowak" gives "12 Now", which is no
    // number, and is sought as text.
    const QString head = t.left(6).trimmed();
    if (digitsOnly(head) && val(head) != 0) {
        if (seekNumber(prac, val(head)))
            return;
        // After the failed seek the cursor no longer marks the last hit, so the text search begins
        // at the top.
        first_s = true;
    }
    if (t.isEmpty())
        return;
    if (first_s) {
        first_s = false;
        (void)prac.goTop();
    } else if (prac.eof()) {
        first_s = true;
        return;
    } else {
        (void)prac.skip();
    }
    for (; !prac.eof(); (void)prac.skip())
        if (haystack(prac).contains(t, Qt::CaseInsensitive))
            return;
}

void setPickedPerson(store::Cursor& prac)
{
    // Without a person the variables are still written, so no earlier pick remains in them.
    const bool on = !prac.eof();
    auto field = [&](const char* name) { return on ? textOf(prac, name) : QString(); };
    put(QStringLiteral("glob_odb"), on ? personnel::numberOf(prac, "KOD") : 0.0);
    put(QStringLiteral("glob_nazwa_1"), field("NAZWISKO"));
    put(QStringLiteral("glob_nazwa_2"), field("IMIE"));
    put(QStringLiteral("glob_nazwa_3"),
        on ? field("KOD_POCZT") + u' ' + field("MIASTO") : QString());
    put(QStringLiteral("glob_nazwa_4"), field("ADRES"));
    put(QStringLiteral("glob_pesel"), field("PESEL"));
    put(QStringLiteral("glob_akt"), field("STATUS"));
}

} // namespace zep::contracts
