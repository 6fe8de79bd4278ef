/*
 * Takes a contract through its states in the contracts table: numbered and appended, filled with
 * data, read back, corrected, cancelled or marked as paid. Every step works on the caller's cursor
 * and writes field by field through writeAll, while the letter in STATUS decides what is allowed.
 * Numbering holds the table's lock and changes to an existing contract hold its record's lock,
 * each waited for through retryFor; stampCorrection alone leaves the locking to its caller.
 * Corrections and cancellations read the state again once the lock is held, because another
 * workstation can change it until then.
 */
#include "contracts/umz_records.h"

#include "personnel/fields.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/rounding.h"
#include "shared/lib/status_text.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace zep::contracts {

using personnel::dateOf;
using personnel::numberOf;
using personnel::textOf;
using personnel::toStoreDate;
using personnel::toStoreDateTime;

namespace {

// How long a save waits for a lock that another workstation holds for a few writes.
constexpr int kLockWaitMs = 5000;

QString statusOf(store::Cursor& umz) { return textOf(umz, "STATUS").trimmed(); }

// True once the lock is held. After false the caller must neither write nor unlock.
bool lockRecord(store::Cursor& umz)
{
    return retryFor(kLockWaitMs, [&] { return bool(umz.lockRecord()); });
}

// Writes the fields in order; stops at the first refusal and says why.
bool writeAll(store::Cursor& umz,
              std::initializer_list<std::pair<const char*, store::Value>> fields, QString* error)
{
    // Nothing here takes back the fields replaced before the refused one, so the order of the list
    // decides what a failed save leaves behind.
    for (const auto& [name, value] : fields) {
        const store::Status s = umz.replace(name, value);
        if (!s) {
            if (error)
                *error = QString::fromLatin1(name) + QStringLiteral(": ") + statusText(s);
            return false;
        }
    }
    return true;
}

// Drops the milliseconds: 10:15:30.789 becomes 10:15:30. The stamp returned in Numbered, the
// stored one and the one inside contractKey are all cut this way, so they can be compared.
QDateTime toSeconds(const QDateTime& t)
{
    QDateTime out = t;
    out.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return out;
}

store::Value dateValue(const QDate& d) { return store::Value(toStoreDate(d)); }
store::Value text(const QString& s) { return store::Value(s.toStdString()); }

} // namespace

// The state is compared exactly, so it has to come trimmed, as statusOf gives it.
bool mayCorrect(const QString& state, bool privileged) { return state == kNew || privileged; }
bool mayOfferCancel(const QString& state, bool privileged) { return state == kNew || privileged; }

bool privilegedOperator(const QString& rights)
{
    const QString r = rights.trimmed().toUpper();
    // The word BLOKADA contains both an A and a D, so it has to be ruled out before the letters
    // are looked for.
    if (r == QStringLiteral("BLOKADA"))
        return false;
    return r.contains(u'A') || r.contains(u'D');
}

// The attempt is made at least once, even when `ms` is 0, and the clock is looked at only after a
// failure. The wait can therefore run past `ms` by one pause and one more attempt.
bool retryFor(int ms, const std::function<bool()>& attempt)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (attempt())
            return true;
        if (clock.elapsed() >= ms)
            return false;
        QThread::msleep(20);
    }
}

QString contractNumber(double sequence, const QDate& day)
{
    // Characters three and four of the date text are the year's last two digits only while dtoc
    // puts a four-digit year first: a day in 2026 gives "26".
    return strzero(sequence, 5) + u'-' + dtoc(day).mid(2, 2);
}

double nextSequence(const QString& typed, const QString& lastNumber, int registration)
{
    // Five characters reach just up to the dash of a contract number, so a typed "00200-26" gives
    // 200. Text that reads as 0 leaves the choice to the last number.
    const double own = std::trunc(val(typed.left(5)));
    if (own != 0)
        return own;
    // After "00123-26" comes 124; the year part is not looked at, so the sequence runs on into a
    // new year. An empty last number gives 1.
    const double next = std::trunc(val(lastNumber.left(5))) + 1;
    return next != 0 ? next : registration;
}

std::optional<Numbered> numberNewContract(store::Cursor& umz, const QString& typedNumber,
                                          const QString& user, const QDateTime& now,
                                          QString* error)
{
    const int order = umz.order();
    // Every failure leaves through here, so that the table's lock is given up and the caller's
    // order is put back whatever step was reached.
    auto fail = [&](const QString& why) -> std::optional<Numbered> {
        if (error)
            *error = why;
        (void)umz.unlockFile();
        (void)umz.setOrder(order);
        return std::nullopt;
    };
    // The whole table stays locked from reading the last number to writing the new one.
    if (!retryFor(kLockWaitMs, [&] { return bool(umz.lockFile()); }))
        return fail(QStringLiteral("Tabela umów jest zablokowana przez inne stanowisko..."));
    // Order 0 is the record order, so the bottom is the contract appended last. Under a tag it
    // would be the one with the highest key, and the sequence would continue from the wrong
    // number.
    if (!umz.setOrder(0) || !umz.goBottom())
        return fail(QStringLiteral("Nie można odczytać tabeli umów"));
    QString lastNumber;
    int lastEwid = 0;
    // An empty table leaves both starting values, which gives registration number 1 and, unless a
    // number was typed, sequence 1.
    if (!umz.eof()) {
        lastNumber = textOf(umz, "UMOWA");
        lastEwid = int(numberOf(umz, "NUM_EWID"));
    }
    store::Result<std::uint32_t> count = umz.recordCount();
    if (!count)
        return fail(statusText(count.status()));

    Numbered n;
    // The larger of the two keeps a number from being given again when records at the end were
    // deleted: a last number of 40 in a table of 42 records gives 43.
    n.numEwid = std::max(lastEwid, int(*count)) + 1;
    n.timeRej = toSeconds(now);
    n.umowa = contractNumber(nextSequence(typedNumber, lastNumber, n.numEwid), now.date());

    const store::Status appended = umz.appendBlank();
    if (!appended)
        return fail(statusText(appended));
    QString why;
    if (!writeAll(umz,
                  {{"NUM_EWID", n.numEwid},
                   {"TIME_REJ", toStoreDateTime(n.timeRej)},
                   {"UMOWA", text(n.umowa)},
                   {"USER", text(user)},
                   {"STATUS", text(kNew)},
                   {"DATA_REJ", toStoreDateTime(QDateTime(now.date(), QTime(0, 0)))},
                   {"GODZINA", text(now.time().toString(QStringLiteral("hh:mm:ss")))}},
                  &why))
        return fail(why);
    (void)umz.flush();
    (void)umz.unlockFile();
    (void)umz.setOrder(order);
    return n;
}

ContractData readContract(store::Cursor& umz)
{
    ContractData d;
    d.data = dateOf(umz, "DATA");
    d.typ = textOf(umz, "TYP").trimmed();
    d.kontrahent = int(numberOf(umz, "KONTRAHENT"));
    d.zDnia = dateOf(umz, "Z_DNIA");
    d.dataOd = dateOf(umz, "DATA_OD");
    d.dataDo = dateOf(umz, "DATA_DO");
    // The two kind codes and KOD_NUMER keep the blanks they are stored with, unlike TYP and TRESC,
    // so a comparison with a trimmed code has to allow for them.
    d.rodzajZ = textOf(umz, "RODZAJ_Z");
    d.rodzajI = textOf(umz, "RODZAJ_I");
    d.tresc = textOf(umz, "TRESC").trimmed();
    d.kodNumer = textOf(umz, "KOD_NUMER");
    d.calc.gross = numberOf(umz, "WARTOSC");
    for (int c = 0; c < kContributions; ++c) {
        const auto item = Contribution(c);
        d.amounts.amounts[c] = numberOf(umz, amountField(item));
        d.calc.rates[c] = numberOf(umz, rateField(item));
        d.calc.due[c] = dueFromStored(d.amounts.amounts[c], d.calc.rates[c]);
    }
    d.calc.costPercent = numberOf(umz, "KOSZT_U_P");
    d.calc.taxRate = numberOf(umz, "PODATEK_P");
    d.amounts.costs = numberOf(umz, "KOSZT_U");
    d.amounts.taxAdvance = numberOf(umz, "PODATEK");
    d.amounts.payout = numberOf(umz, "WYPLATA");
    // The two bases are worked out again from the stored amounts. Gross 1000 less contributions of
    // 97.60, 15.00 and 24.50 and costs of 172.58 gives a printed base of 690.32 and a tax base of
    // 690.
    d.amounts.printedBase = roundDecimal(d.calc.gross - d.amounts.amounts[UbEme] -
                                             d.amounts.amounts[UbRen] - d.amounts.amounts[UbCho] -
                                             d.amounts.costs,
                                         2);
    d.amounts.taxBase = roundDecimal(d.amounts.printedBase, 0);
    return d;
}

bool writeContractData(store::Cursor& umz, const ContractData& d, QString* error)
{
    if (umz.eof()) {
        if (error)
            *error = QStringLiteral("Brak umowy do zapisania");
        return false;
    }
    // saveCorrection comes here with the record already locked. Only a lock taken here is released
    // here; otherwise the caller would lose its lock before it has finished.
    const bool ownLock = !umz.table().holdsRecordLock(umz.recno());
    if (ownLock && !lockRecord(umz)) {
        if (error)
            *error = QStringLiteral("Umowa jest zablokowana przez inne stanowisko...");
        return false;
    }
    bool ok = writeAll(umz,
                       {{"DATA", dateValue(d.data)},
                        {"TYP", text(d.typ)},
                        {"KONTRAHENT", d.kontrahent},
                        {"Z_DNIA", dateValue(d.zDnia)},
                        {"RODZAJ_Z", text(d.rodzajZ)},
                        {"RODZAJ_I", text(d.rodzajI)},
                        {"DATA_OD", dateValue(d.dataOd)},
                        {"DATA_DO", dateValue(d.dataDo)},
                        {"WARTOSC", d.calc.gross},
                        {"WYPLATA", d.amounts.payout},
                        {"KOD_NUMER", text(d.kodNumer)}},
                       error);
    // A cleared box still stores its rate but an amount of 0, and that 0 is what makes
    // readContract show the box cleared again. The loop stops at the first refused contribution.
    for (int c = 0; ok && c < kContributions; ++c) {
        const auto item = Contribution(c);
        ok = writeAll(umz,
                      {{rateField(item), d.calc.rates[c]},
                       {amountField(item), d.calc.due[c] ? d.amounts.amounts[c] : 0.0}},
                      error);
    }
    ok = ok && writeAll(umz,
                        {{"KOSZT_U", d.amounts.costs},
                         {"KOSZT_U_P", d.calc.costPercent},
                         {"PODATEK", d.amounts.taxAdvance},
                         {"PODATEK_P", d.calc.taxRate},
                         {"TRESC", text(d.tresc.left(250))}},
                        error);
    (void)umz.flush();
    if (ownLock)
        (void)umz.unlockRecord();
    return ok;
}

// Neither locks nor flushes: saveCorrection does both around it. The typed number is stored as it
// stands, cut to 20 characters, without being put into the form that contractNumber makes.
bool stampCorrection(store::Cursor& umz, const QString& typedNumber, const QString& user,
                     const QDateTime& now, QString* error)
{
    return writeAll(umz,
                    {{"TIME_UPD", toStoreDateTime(toSeconds(now))},
                     {"USER_UPD", text(user)},
                     {"UMOWA", text(typedNumber.left(20))}},
                    error);
}

bool saveCorrection(store::Cursor& umz, const QString& typedNumber, const QString& user,
                    bool privileged, const QDateTime& now, const ContractData& data,
                    QString* error)
{
    if (umz.eof() || !lockRecord(umz)) {
        if (error)
            *error = QStringLiteral("Umowa jest zablokowana przez inne stanowisko...");
        return false;
    }
    // The state is judged only under the lock, since the contract may have been paid or cancelled
    // while the user was editing it.
    bool ok = mayCorrect(statusOf(umz), privileged);
    if (!ok && error)
        *error = QStringLiteral("Stan umowy zmienił się w międzyczasie - korekta niedostępna...");
    // The chain writes nothing when the state forbids it and leaves the data alone when the stamps
    // were refused. The flush and the unlock follow in every case.
    ok = ok && stampCorrection(umz, typedNumber, user, now, error) &&
         writeContractData(umz, data, error);
    (void)umz.flush();
    (void)umz.unlockRecord();
    return ok;
}

Outcome cancelContract(store::Cursor& umz)
{
    if (umz.eof())
        return Outcome::Failed;
    auto refuse = [] {
        dialogs().message(QStringLiteral("Usuwać można tylko nowe umowy..."),
                          QStringLiteral("Nie da rady"), 0);
        return Outcome::Refused;
    };
    // This early look spares the user a pointless question; the one under the lock decides.
    if (statusOf(umz) != kNew)
        return refuse();
    const QString number = textOf(umz, "UMOWA").trimmed();
    // The question comes before the record is locked, so a dialog left open does not hold up the
    // other workstations.
    if (dialogs().message(
            QStringLiteral("Operacja jest nieodwracalna, jesteś przekonany o słuszności tego kroku?!"),
            QStringLiteral("USUWANIE UMOWY nr.") + number, 4 + 32) != Answer::Yes)
        return Outcome::Declined;
    if (!lockRecord(umz)) {
        dialogs().message(QStringLiteral("Umowa jest zablokowana przez inne stanowisko..."),
                          QStringLiteral("Nie da rady"), 0);
        return Outcome::Failed;
    }
    // Another workstation may have paid it meanwhile.
    Outcome result = Outcome::Done;
    if (statusOf(umz) != kNew) {
        (void)umz.unlockRecord();
        return refuse();
    }
    if (!umz.replace("STATUS", text(kCancelled)))
        result = Outcome::Failed;
    // The last record of the table goes altogether: the next contract takes its sequence,
    // while the record count keeps its registration number from being given again. The
    // table's lock, which the numbering holds, keeps another workstation from appending
    // between the count and the deletion; while it stays held elsewhere the contract is only
    // marked.
    const std::uint32_t recno = umz.recno();
    if (result == Outcome::Done && retryFor(kLockWaitMs, [&] { return bool(umz.lockFile()); })) {
        store::Result<std::uint32_t> count = umz.recordCount();
        // In a table of 42 records, record 42 is deleted while record 41 just keeps its mark. When
        // the count or the deletion fails the outcome is Failed, although STATUS already holds
        // "S".
        if (!count || (recno == *count && !umz.deleteRecord()))
            result = Outcome::Failed;
        (void)umz.flush();
        (void)umz.unlockFile();
    }
    (void)umz.flush();
    (void)umz.unlockRecord();
    return result;
}

Outcome registerPayment(store::Cursor& umz, const QDate& paid, const QString& basis,
                        const QDateTime& now)
{
    if (umz.eof())
        return Outcome::Failed;
    if (!lockRecord(umz)) {
        dialogs().message(QStringLiteral("Umowa jest zablokowana przez inne stanowisko..."),
                          QStringLiteral("Nie da rady"), 0);
        return Outcome::Failed;
    }
    QString why;
    // STATUS comes last, so a refusal of any earlier field leaves the contract in the state it
    // had.
    const bool ok = writeAll(umz,
                             {{"ZAPLACONO", numberOf(umz, "WYPLATA")},
                              {"DNIA", dateValue(paid)},
                              {"PODSTAWA", text(basis.left(10))},
                              {"DATA_REJ", toStoreDateTime(toSeconds(now))},
                              {"GODZINA", text(now.time().toString(QStringLiteral("hh:mm:ss")))},
                              {"STATUS", text(kPaid)}},
                             &why);
    (void)umz.flush();
    (void)umz.unlockRecord();
    // The message waits until the record is unlocked, so that the user's reading time does not
    // block other workstations.
    if (!ok) {
        dialogs().message(QStringLiteral("Nie udało się zapisać wypłaty\n") + why,
                          QStringLiteral("Błąd zapisu"), 48);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

std::string contractKey(int numEwid, const QDateTime& timeRej)
{
    // The fixed width of six lines the numbers up in the key, so that number 42 sorts before
    // number 123 although both are compared as text.
    return (str(numEwid, 6) + personnel::dateTimeText(toSeconds(timeRej))).toStdString();
}

} // namespace zep::contracts
