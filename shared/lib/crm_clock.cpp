/*
 * Copies task records between open tables, drives the timers of the clock window, and lists and
 * registers the entries and exits of the day. The tables are reached through the shared session of
 * `workAreas`, so `ref_ob` and `rej_ob` set the order of `LOB` and move its current record for
 * whoever else uses that cursor. `ref_ob` walks the records of one day by tag 1, while `rej_ob`
 * walks those of one user and day by tag 2 before it decides whether to append.
 */
#include "shared/lib/crm_clock.h"

#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"

#include <QTimer>

namespace zep {
namespace {

// Each name is used both to read the source and to write the target, so a field listed here has to
// mean the same in both tables.
constexpr const char* kTaskFields[] = {
    "TIME_REJ",  "USER_REJ",  "KONTRAHENT", "KTR_OPIS",  "KONTR_LOK", "SYSTEM",    "STATUS",    "OSOBA",
    "TEL_OSOBA", "TRESC",     "TRESC_AKT",  "TRESC_KON", "TERMIN",    "TERMIN_G",  "PRZEZNACZ", "PRACOWNIK",
    "PRAC_OPIS", "KATEGORIA", "SUB_KAT",    "KAT_OPIS",  "PRIORYTET", "DOTYCZY",   "POZIOM",    "JAK_IN",
    "JAK_OUT",   "USER_UPD",  "TIME_UPD",   "CZAS",      "KLASA_1",   "KLASA_2",   "KLASA_3",   "KLASA_4",
    "KLASA_5",   "ZLECENIE",  "KONTR_KAT",  "TIME_PREV", "TIME_NEXT", "TIME_KON",
};

std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString timeOfDay(const QDateTime& dt)
{
    return dt.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

bool czyt_crm(const QString& source, const QString& target)
{
    store::Session& s = workAreas();
    store::Cursor* from = s.cursor(utf8(source));
    store::Cursor* to = s.cursor(utf8(target));
    if (!from || !to)
        return false;
    // Noted before the append, so that REKORD points to the record being copied.
    const std::uint32_t recno = from->recno();
    bool ok = static_cast<bool>(to->appendBlank());
    for (const char* field : kTaskFields) {
        if (!ok)
            break;
        // A field that cannot be read from the source is passed over, but a failed write to the
        // target ends the copying and makes the result false.
        store::Result<store::Value> v = from->get(field);
        if (v)
            ok = static_cast<bool>(to->replace(field, *v));
    }
    if (ok)
        ok = to->replace("REKORD", static_cast<double>(recno)) && to->replace("TYP_CRM", utf8(textOr(QStringLiteral("glob_tcrm"))));
    (void)s.select(utf8(source));
    return ok;
}

void ref_tim(const QString& mode, QTimer* first, QTimer* second, QTimer* third)
{
    const bool on = mode.trimmed().toUpper() == QStringLiteral("ON");
    const int periods[] = {250, 20000, 100000};
    QTimer* timers[] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        // A window may lack some of the timers; a null one is skipped and the others keep their
        // own periods.
        if (!timers[i])
            continue;
        if (on)
            timers[i]->start(periods[i]);
        else
            timers[i]->stop();
    }
}

std::vector<ClockRow> ref_ob(const QDate& today)
{
    std::vector<ClockRow> rows;
    store::Session& s = workAreas();
    store::Cursor* lob = s.cursor("LOB");
    // The loop below stops at the first record of another day, which is right only while tag 1
    // keeps the records of a day together.
    if (!lob || !lob->setOrder(1))
        return rows;
    // `KODY` only supplies names: when it is not open, or does not know the user, the row is still
    // listed with an empty `person`.
    store::Cursor* kody = s.cursor("KODY");
    if (kody)
        (void)kody->setOrder(1);
    const std::string key = utf8(today.toString(QStringLiteral("yyyy.MM.dd")));
    store::Result<bool> found = lob->seek(key);
    if (!found || !*found)
        return rows;
    for (; !lob->eof(); (void)lob->skip()) {
        // `seek` finds only the first record of the day, so the date is checked again on each
        // record to find the end.
        const QDateTime when = dateTimeOf(*lob, "TIME_REJ");
        if (when.date() != today)
            break;
        ClockRow row;
        const QString user = textOf(*lob, "USER");
        if (kody) {
            store::Result<bool> k = kody->seek(utf8(user));
            if (k && *k)
                row.person = trimmedOf(*kody, "IMIE") + QStringLiteral(" ") + trimmedOf(*kody, "NAZWISKO");
        }
        (trimmedOf(*lob, "DIR") == QStringLiteral("I") ? row.entry : row.exit) = timeOfDay(when);
        rows.push_back(row);
    }
    return rows;
}

QString rej_ob(const QString& direction, const QDateTime& now)
{
    // Trimmed only to test for emptiness. The key and the comparison with USER take the text as it
    // stands, so its padding has to match the field.
    const QString user = textOr(QStringLiteral("has_user"));
    if (user.trimmed().isEmpty())
        return QString();
    store::Cursor* lob = workAreas().cursor("LOB");
    if (!lob || !lob->setOrder(2))
        return QString();
    const QString dir = direction.trimmed().toUpper();
    const QString outFirst = QStringLiteral("Żeby WYJŚĆ należy najpierw WEJŚĆ");
    const QString inFirst = QStringLiteral("Żeby WEJŚĆ należy najpierw WYJŚĆ");

    // The user's registrations of today: the key is the user followed by the date.
    const QString prefix = user + now.date().toString(QStringLiteral("yyyy.MM.dd"));
    QString refusal;
    store::Result<bool> found = lob->seek(utf8(prefix));
    // Only today's records count: the first registration of a day has to be an entry, and an entry
    // made before midnight does not allow an exit after it.
    if (!found || !*found) {
        if (dir == QStringLiteral("O"))
            refusal = outFirst;
    } else {
        QDateTime lastWhen;
        QString lastDir;
        // Runs to the end of the user's records for today, so that `lastWhen` and `lastDir` hold
        // the last one in the order of tag 2.
        while (!lob->eof() && textOf(*lob, "USER") == user
               && dateTimeOf(*lob, "TIME_REJ").date() == now.date()) {
            lastWhen = dateTimeOf(*lob, "TIME_REJ");
            lastDir = trimmedOf(*lob, "DIR");
            (void)lob->skip();
        }
        // Stamps are wall-clock times held as UTC; compare them as such.
        const QDateTime nowStamp = fromStoreDateTime(toStoreDateTime(now));
        // The minute is checked before the direction, so it applies to an entry after an exit too.
        // After 08:00:00, 08:00:45 is refused and 08:01:00 passes; a last stamp later than now
        // gives a negative distance and is refused as well.
        if (lastWhen.secsTo(nowStamp) < 60)
            refusal = QStringLiteral("Pomiędzy zapisami tego samego użytkownika musi upłynąć co najmniej jedna minuta");
        else if (dir == QStringLiteral("I") && lastDir == QStringLiteral("I"))
            refusal = inFirst;
        else if (dir == QStringLiteral("O") && lastDir == QStringLiteral("O"))
            refusal = outFirst;
    }
    if (refusal.isEmpty()) {
        // Each step runs only if the one before it succeeded; the unlocking below follows in
        // either case.
        if (lob->appendBlank() && lob->replace("USER", utf8(user)) && lob->replace("TIME_REJ", toStoreDateTime(now)))
            (void)lob->replace("DIR", utf8(dir));
        (void)lob->unlockRecord();
    }
    (void)lob->flush();
    return refusal;
}

} // namespace zep
