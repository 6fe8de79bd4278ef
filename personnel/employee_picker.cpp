/*
 * Loads, saves, archives and searches employees for the picker's short card. Here a record is
 * saved by its employee code, not by its record number: saveShortCard seeks the code and appends a
 * record when none is found. A new card's code may come from proposedCode, but it is checked again
 * under the table lock. The functions share the caller's cursor, and those that change its order
 * leave it changed: code order after proposing or saving, sort-name order after a search.
 */
#include "personnel/employee_picker.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/polish.h"

namespace zep::personnel {

namespace {

const QString kTitleNo = QStringLiteral("Nic z tego...");

} // namespace

// Either letter is enough, at any place in the text, and only as a capital.
bool mayEditShortCard(const QString& hasStatus)
{
    return hasStatus.contains(u'A') || hasStatus.contains(u'D');
}

ShortCard loadShortCard(store::Cursor& prac)
{
    ShortCard c;
    // The empty card has code 0, which saveShortCard refuses.
    if (prac.eof())
        return c;
    auto t = [&](const char* field) { return rightTrimmedOf(prac, field); };
    c.kod = static_cast<int>(numberOf(prac, "KOD"));
    c.imie = t("IMIE");
    c.nazwisko = t("NAZWISKO");
    c.stanowisko = t("STANOWISKO");
    c.nazwa = t("NAZWA");
    c.grupa = t("GRUPA");
    c.dzial = t("DZIAL");
    // Only "T" counts as ticked; a blank and the "N" that archiving writes both load as false.
    c.plan = trimmedOf(prac, "PLAN") == QLatin1String("T");
    c.infDod = textOf(prac, "INF_DOD");
    c.telefon = t("TELEFON");
    c.komorka = t("KOMORKA");
    c.email = t("EMAIL");
    c.kodPoczt = t("KOD_POCZT");
    c.miasto = t("MIASTO");
    c.adres = t("ADRES");
    c.dataZat = dateOf(prac, "DATA_ZAT");
    c.dataZwol = dateOf(prac, "DATA_ZWOL");
    c.lastBad = dateOf(prac, "LAST_BAD");
    c.nextBad = dateOf(prac, "NEXT_BAD");
    c.dataUr = dateOf(prac, "DATA_UR");
    return c;
}

int proposedCode(store::Cursor& prac)
{
    (void)prac.setOrder(orderKod());
    (void)prac.goBottom();
    // No lock is held, so another workstation may take the code before the save. After 9999 the
    // proposal is 10000, which saveShortCard turns down.
    return prac.eof() ? 1 : static_cast<int>(numberOf(prac, "KOD")) + 1;
}

ShortSaveResult saveShortCard(store::Cursor& prac, CardMode mode, const ShortCard& card)
{
    if (mode == CardMode::View)
        return ShortSaveResult::Failed;
    DialogPort& port = dialogs();
    const bool adding = mode == CardMode::New;
    // Code 0 marks the blank record that the register removes; the other tables keep the
    // code in four characters.
    if (card.kod < 1 || (adding && card.kod > kMaxEmployeeCode)) {
        port.message(QStringLiteral("Numer ewidencyjny pracownika musi być z przedziału od 1 do 9999, "
                                    "nic nie zapisano..."),
                     kTitleNo, 0, 4000);
        return ShortSaveResult::BadCode;
    }
    // The lock comes before the seek, so that finding the code free and appending it form one step
    // for other workstations.
    if (adding && !lockTableBriefly(prac)) {
        port.message(QStringLiteral("Baza pracowników jest w tej chwili zajęta na innym stanowisku, "
                                    "spróbuj zapisać ponownie..."),
                     kTitleNo, 0, 4000);
        return ShortSaveResult::Busy;
    }
    // Does nothing in a correction, which takes no table lock, so the paths below can call it in
    // both modes.
    auto unlock = [&] {
        if (adding)
            (void)prac.unlockFile();
    };
    (void)prac.setOrder(orderKod());
    store::Result<bool> found = prac.seek(str(card.kod, 6).toStdString());
    const bool exists = found && *found;
    if (adding && exists) {
        unlock();
        // The cursor still stands on the employee found, so the names shown are those of the
        // code's present holder.
        port.message(QStringLiteral("Pracownik o numerze ") + QString::number(card.kod) +
                         QStringLiteral(" już istnieje (") + trimmedOf(prac, "NAZWISKO") + u' ' +
                         trimmedOf(prac, "IMIE") + QStringLiteral("), nowej karty nie zapisano..."),
                     kTitleNo, 0, 4000);
        return ShortSaveResult::CodeTaken;
    }
    bool ok = true;
    if (!exists) {
        if (!written(prac.appendBlank(), prac)) {
            unlock();
            return ShortSaveResult::Failed;
        }
        ok = written(prac.replace("KOD", card.kod), prac);
        // The code is on disk before the table is unlocked; another workstation adding the same
        // code then finds it taken. The remaining fields are written after the unlock.
        ok = written(prac.flush(), prac) && ok;
    }
    unlock();

    auto text = [&](const char* field, const QString& value) {
        // The write comes before "&& ok", so one failed field does not stop the others, and a
        // single failure is enough to make the result Failed.
        ok = written(prac.replace(field, value.toStdString()), prac) && ok;
    };
    auto date = [&](const char* field, const QDate& value) {
        ok = written(prac.replace(field, toStoreDate(value)), prac) && ok;
    };
    text("IMIE", card.imie);
    text("NAZWISKO", card.nazwisko);
    text("STANOWISKO", card.stanowisko);
    text("GRUPA", up_pl(card.grupa));
    text("DZIAL", card.dzial);
    text("NAZWA", up_pl(card.nazwa));
    text("PLAN", card.plan ? QStringLiteral("T") : QString());
    text("KOD_POCZT", card.kodPoczt);
    text("MIASTO", card.miasto);
    text("ADRES", card.adres);
    text("INF_DOD", card.infDod);
    text("TELEFON", card.telefon);
    text("KOMORKA", card.komorka);
    text("EMAIL", card.email);
    date("DATA_UR", card.dataUr);
    date("DATA_ZAT", card.dataZat);
    date("DATA_ZWOL", card.dataZwol);
    date("LAST_BAD", card.lastBad);
    date("NEXT_BAD", card.nextBad);
    ok = written(prac.flush(), prac) && ok;
    return ok ? ShortSaveResult::Saved : ShortSaveResult::Failed;
}

bool archiveOrDelete(store::Cursor& prac)
{
    // Both cases return false without a report through written, so the caller must tell the user
    // if that is wanted.
    if (prac.eof() || !prac.lockRecord())
        return false;
    bool ok = true;
    if (trimmedOf(prac, "IMIE").isEmpty() && trimmedOf(prac, "NAZWISKO").isEmpty()) {
        ok = written(prac.deleteRecord(), prac);
        (void)prac.unlockRecord();
        // Moves off the deleted record only when the deletion succeeded; otherwise the cursor
        // stays on it.
        if (ok)
            (void)prac.skip();
        return ok;
    }
    // Works as a switch: the first call sets "A" and PLAN "N", the next clears the mark. PLAN is
    // not brought back, so an employee who had "T" returns with "N".
    if (trimmedOf(prac, "STAT_ACC") == QLatin1String("A")) {
        ok = written(prac.replace("STAT_ACC", ""), prac);
    } else {
        ok = written(prac.replace("STAT_ACC", "A"), prac);
        ok = written(prac.replace("PLAN", "N"), prac) && ok;
    }
    ok = written(prac.flush(), prac) && ok;
    (void)prac.unlockRecord();
    return ok;
}

bool searchPicker(store::Cursor& prac, const QString& typed)
{
    // Taken before the seek, which moves the cursor. The end position is remembered separately
    // because it is no record that go could return to.
    const bool wasEof = prac.eof();
    const std::uint32_t was = prac.recno();
    (void)prac.setOrder(orderNazwa());
    store::Result<bool> found = prac.seek(up_pl(typed.trimmed()).toStdString());
    if (found && *found)
        return true;
    // Going to the last record and one step further restores the position after the end.
    if (wasEof)
        (void)prac.goBottom(), (void)prac.skip();
    else
        (void)prac.go(was);
    return false;
}

QString positionShown(const QString& stanowisko, const QString& plan)
{
    return plan.trimmed() == QLatin1String("T") ? up_pl(stanowisko) : stanowisko.toLower();
}

} // namespace zep::personnel
