/*
 * Writes the start and the end of an employment into an employee's record. Both operations find
 * the employee by code, replace the fields one at a time, flush, and report Failed if a single
 * write failed. registerStop marks the record "OLD" with a dismissal date, and registerStart marks
 * it "AKT" and empties that date, so a dismissed employee can be hired again in the same record.
 * The cursor is left in code order.
 */
#include "personnel/employment.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"

namespace zep::personnel {

namespace {

const QString kTitleNo = QStringLiteral("Nic z tego...");

// The employee `kod` in code order; false, after telling the user, when none has it.
bool findEmployee(store::Cursor& prac, int kod, bool tell)
{
    (void)prac.setOrder(orderKod());
    store::Result<bool> found = prac.seek(str(kod, 6).toStdString());
    if (found && *found)
        return true;
    // Silent for employeeDescription, which only looks up a name; the two operations that write
    // ask for the message.
    if (tell)
        dialogs().message(QStringLiteral("Nie ma pracownika o numerze ") + QString::number(kod) +
                              QStringLiteral(", nic nie zapisano..."),
                          kTitleNo, 0, 4000);
    return false;
}

} // namespace

QDate terminZat(const Hiring& hiring)
{
    if (!hiring.fixedTerm)
        return QDate();
    // A missing end, or one before the start, falls back to the start, so a fixed term does not
    // end before it begins. If the start is missing, a valid end is kept as it is.
    if (!hiring.end.isValid() || (hiring.start.isValid() && hiring.end < hiring.start))
        return hiring.start;
    return hiring.end;
}

std::optional<QString> employeeDescription(store::Cursor& prac, int kod)
{
    // Even this lookup moves the cursor and changes its order.
    if (!findEmployee(prac, kod, false))
        return std::nullopt;
    return trimmedOf(prac, "NAZWISKO") + u' ' + trimmedOf(prac, "IMIE");
}

EmploymentResult registerStart(store::Cursor& prac, int kod, const Hiring& hiring)
{
    if (!findEmployee(prac, kod, true))
        return EmploymentResult::NotFound;
    bool ok = written(prac.replace("STATUS", "AKT"), prac);
    // Each write is made before the earlier result is looked at, so a failure does not keep the
    // later fields from being written.
    ok = written(prac.replace("DZIAL", hiring.dzial.toStdString()), prac) && ok;
    ok = written(prac.replace("FORMA", hiring.fixedTerm ? "O" : "B"), prac) && ok;
    ok = written(prac.replace("DATA_ZAT", toStoreDate(hiring.start)), prac) && ok;
    // For an employment without a fixed term terminZat gives a null date, which replaces the end
    // date of an earlier contract.
    ok = written(prac.replace("TERMIN_ZAT", toStoreDate(terminZat(hiring))), prac) && ok;
    ok = written(prac.replace("ETAT_1", hiring.etat1.toStdString()), prac) && ok;
    ok = written(prac.replace("ETAT_2", hiring.etat2.toStdString()), prac) && ok;
    ok = written(prac.replace("STAWKA", hiring.hourly ? "G" : "M"), prac) && ok;
    ok = written(prac.replace("STANOWISKO", hiring.stanowisko.toStdString()), prac) && ok;
    ok = written(prac.replace("P_WAR_SZCZ", hiring.pWarSzcz.toStdString()), prac) && ok;
    // An empty date removes the dismissal left by an earlier registerStop.
    ok = written(prac.replace("DATA_ZWOL", store::Date{}), prac) && ok;
    ok = written(prac.flush(), prac) && ok;
    return ok ? EmploymentResult::Done : EmploymentResult::Failed;
}

EmploymentResult registerStop(store::Cursor& prac, int kod, const Dismissal& dismissal)
{
    if (!findEmployee(prac, kod, true))
        return EmploymentResult::NotFound;
    const QDate hired = dateOf(prac, "DATA_ZAT");
    // Checked before the first write, so a refusal leaves the record unchanged. Dismissal on the
    // day of hiring is accepted, and if either date is missing there is nothing to compare.
    if (hired.isValid() && dismissal.date.isValid() && dismissal.date < hired) {
        dialogs().message(QStringLiteral("Data zwolnienia nie może być wcześniejsza niż data "
                                         "zatrudnienia (") +
                              dtoc(hired) + QStringLiteral("), nic nie zapisano..."),
                          kTitleNo, 0, 4000);
        return EmploymentResult::BeforeHiring;
    }
    bool ok = written(prac.replace("STATUS", "OLD"), prac);
    ok = written(prac.replace("DATA_ZWOL", toStoreDate(dismissal.date)), prac) && ok;
    ok = written(prac.replace("POWOD", dismissal.powod.toStdString()), prac) && ok;
    ok = written(prac.replace("SPOSOB", dismissal.sposob.toStdString()), prac) && ok;
    ok = written(prac.flush(), prac) && ok;
    return ok ? EmploymentResult::Done : EmploymentResult::Failed;
}

} // namespace zep::personnel
