/*
 * Turns one employee record into a Card of typed boxes and saves such a card back under locks. Two
 * field lists drive the work: loadCard and newCard fill the boxes from cardTextFields and
 * sameTyped compares over it, while saveCard writes what storedFields names. A save runs in
 * stages: the account is checked first, then the record is found or appended and stamped on disk,
 * and last come the typed fields. The index order the cursor had on entry is put back on each way
 * out that follows a change of order.
 */
#include "personnel/employee_card.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/checksum.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/polish.h"

#include <optional>

namespace zep::personnel {

namespace {

const QString kTitleNo = QStringLiteral("Nic z tego...");

// This and isNumberField pick out the stored fields that live in their own Card members. Asked for
// either of them, box() would find no entry and give an empty string.
bool isDateField(const QString& field) { return field == QLatin1String("DATA_UR"); }
bool isNumberField(const QString& field) { return field == QLatin1String("URZAD"); }

// Holds the current record for the rest of the save, so that no field of it is written while
// another workstation changes the employee. A record held elsewhere: the user is told that
// nothing was saved (the card keeps what was typed, to be saved again) and Refused comes back;
// another failure has gone to the global handler: Failed.
std::optional<SaveResult> holdRecord(store::Cursor& prac, DialogPort& port)
{
    // An empty result means the lock is held and the save may go on; a value is the reason to
    // stop. The caller that gets an empty result must unlock the record itself.
    const store::Status s = prac.lockRecord();
    if (s)
        return std::nullopt;
    if (s.code() == store::Code::RecordLocked) {
        port.message(QStringLiteral("Dane tego pracownika są w tej chwili zmieniane na innym "
                                    "stanowisku - karta nie została zapisana. Spróbuj zapisać "
                                    "ponownie za chwilę..."),
                     kTitleNo);
        return SaveResult::Refused;
    }
    // The outcome is already known to be a failure, so written is called only to report it and its
    // result is dropped.
    written(s, prac);
    return SaveResult::Failed;
}

} // namespace

// View leaves the switch by break, so "S" is also what a value outside the enum would give.
QChar modeLetter(CardMode mode)
{
    switch (mode) {
    case CardMode::New: return u'N';
    case CardMode::Correction: return u'K';
    case CardMode::View: break;
    }
    return u'S';
}

// True when the boxes, the birth date and the tax office are all equal. The code, employment
// dates, stamps and record number take no part, so a saved card still equals the copy taken before
// the save. A box missing from one card counts as empty.
bool Card::sameTyped(const Card& other) const
{
    for (const QString& field : cardTextFields())
        if (box(field) != other.box(field))
            return false;
    return dataUr == other.dataUr && urzad == other.urzad;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. DATA_UR and URZAD are absent because they are not text and have their own members.
const QStringList& cardTextFields()
{
    static const QStringList fields = {
        QStringLiteral("NAZWA"),      QStringLiteral("IMIE"),       QStringLiteral("NAZWISKO"),
        QStringLiteral("IMIE_2"),     QStringLiteral("IMIE_O"),     QStringLiteral("IMIE_M"),
        QStringLiteral("STATUS"),     QStringLiteral("MIEJSCE_UR"), QStringLiteral("PESEL"),
        QStringLiteral("NIP"),        QStringLiteral("GRUPA"),      QStringLiteral("KATEGORIA"),
        QStringLiteral("TECZKA"),     QStringLiteral("KONTO"),      QStringLiteral("KOD_POCZT"),
        QStringLiteral("MIASTO"),     QStringLiteral("ADRES"),      QStringLiteral("ADRES_D"),
        QStringLiteral("ADRES_M"),    QStringLiteral("GMINA"),      QStringLiteral("WOJEWODZ"),
        QStringLiteral("KOD_POCZT2"), QStringLiteral("MIASTO2"),    QStringLiteral("ADRES2"),
        QStringLiteral("ADRES2_D"),   QStringLiteral("ADRES2_M"),   QStringLiteral("DZIAL"),
        QStringLiteral("KOD_ZAW"),    QStringLiteral("STANOWISKO"), QStringLiteral("ETAT_1"),
        QStringLiteral("ETAT_2"),     QStringLiteral("KONTO_LUN"),  QStringLiteral("KOD_UBEZP"),
    };
    return fields;
}

// Holds the text fields of cardTextFields without STATUS, plus DATA_UR and URZAD. The two lists
// must be changed together: a text field added only here would be stored empty, as no box carries
// it, and one added only there would be shown but not saved.
const QStringList& storedFields()
{
    static const QStringList fields = {
        QStringLiteral("NAZWA"),      QStringLiteral("IMIE"),       QStringLiteral("NAZWISKO"),
        QStringLiteral("IMIE_2"),     QStringLiteral("IMIE_O"),     QStringLiteral("IMIE_M"),
        QStringLiteral("MIEJSCE_UR"), QStringLiteral("DATA_UR"),    QStringLiteral("PESEL"),
        QStringLiteral("NIP"),        QStringLiteral("GRUPA"),      QStringLiteral("KATEGORIA"),
        QStringLiteral("TECZKA"),     QStringLiteral("KOD_POCZT"),  QStringLiteral("MIASTO"),
        QStringLiteral("ADRES"),      QStringLiteral("ADRES_D"),    QStringLiteral("ADRES_M"),
        QStringLiteral("GMINA"),      QStringLiteral("WOJEWODZ"),   QStringLiteral("URZAD"),
        QStringLiteral("KOD_POCZT2"), QStringLiteral("MIASTO2"),    QStringLiteral("ADRES2"),
        QStringLiteral("ADRES2_D"),   QStringLiteral("ADRES2_M"),   QStringLiteral("DZIAL"),
        QStringLiteral("KONTO"),      QStringLiteral("STANOWISKO"), QStringLiteral("KOD_ZAW"),
        QStringLiteral("ETAT_1"),     QStringLiteral("ETAT_2"),     QStringLiteral("KONTO_LUN"),
        QStringLiteral("KOD_UBEZP"),
    };
    return fields;
}

Card loadCard(store::Cursor& prac)
{
    Card card;
    // After the last row there is no record number to take, so the card gets the one an appended
    // record would have: with 12 records it is 13. A count that fails is taken as 0, which gives
    // 1.
    if (prac.eof()) {
        store::Result<std::uint32_t> count = prac.recordCount();
        card.recno = (count ? *count : 0) + 1;
    } else {
        card.recno = prac.recno();
    }
    for (const QString& field : cardTextFields())
        card.boxes.insert(field, trimmedOf(prac, field.toStdString()));
    // From here on the card holds the grouped form, and saveCard both seeks and stores the box as
    // it stands. An empty account becomes six blanks, not an empty string.
    card.boxes[QStringLiteral("KONTO")] = groupAccount(card.box(QStringLiteral("KONTO")));
    card.dataUr = dateOf(prac, "DATA_UR");
    card.urzad = static_cast<int>(numberOf(prac, "URZAD"));
    card.kod = static_cast<int>(numberOf(prac, "KOD"));
    card.dataZat = dateOf(prac, "DATA_ZAT");
    card.dataZwol = dateOf(prac, "DATA_ZWOL");
    card.timeRej = dateTimeOf(prac, "TIME_REJ");
    card.userRej = textOf(prac, "USER_REJ");
    card.timeUpd = dateTimeOf(prac, "TIME_UPD");
    card.userUpd = textOf(prac, "USER_UPD");
    return card;
}

Card newCard()
{
    Card card;
    // Each text field gets an entry, so a new card has the same set of boxes as a loaded one. The
    // record number keeps its default 0, by which stampsLine and the account check know the card
    // as new.
    for (const QString& field : cardTextFields())
        card.boxes.insert(field, QString());
    card.boxes[QStringLiteral("KOD_UBEZP")] = QStringLiteral("011000");
    return card;
}

QString stampsLine(const Card& card)
{
    // Only a record number of 0 suppresses the line; a card loaded after the last row has a number
    // and does get one.
    if (card.recno == 0)
        return QString();
    QString line = QStringLiteral("Zarejestr.") + dateTimeText(card.timeRej) + QStringLiteral(" (") +
                   card.userRej + QStringLiteral(") ");
    if (card.timeUpd.isValid())
        line += QStringLiteral("Ost.modyf.") + dateTimeText(card.timeUpd) + QStringLiteral(" (") +
                card.userUpd + QStringLiteral(")");
    return line;
}

// The result is only returned: saveCard does not call this and stores NAZWA as its box holds it.
QString sortName(const QString& surname)
{
    return up_pl(cnv_pl(surname, QStringLiteral("W"), QStringLiteral("N")));
}

// Regrouping an account that is already grouped gives the same text, since the blanks are dropped
// before the digits are cut. For example "12345678" gives "12 3456 78" followed by four blanks,
// one for each separator before an empty group.
QString groupAccount(const QString& account)
{
    const QString digits = only_dig(account);
    // Each start is the sum of the lengths before it, so the two tables must be changed together.
    // The last group ends at 22 + 4 = 26, and digits beyond the 26th are dropped.
    static const int starts[] = {0, 2, 6, 10, 14, 18, 22};
    static const int lengths[] = {2, 4, 4, 4, 4, 4, 4};
    QStringList groups;
    for (int i = 0; i < 7; ++i)
        groups << digits.mid(starts[i], lengths[i]);
    return groups.join(u' ');
}

QString describe(store::Session& session, Dictionary dictionary, const QString& code)
{
    const char* alias = "DZ";
    QString key = code;
    switch (dictionary) {
    case Dictionary::Department: alias = "DZ"; break;
    case Dictionary::Occupation: alias = "ZW"; break;
    case Dictionary::Position: alias = "ST"; break;
    case Dictionary::TaxOffice:
        alias = "URZ";
        // The tax office is sought by a number formatted to width 4, not by the typed text. Text
        // that is not a number converts to 0.
        key = str(code.toDouble(), 4);
        break;
    }
    const QString notFound = dictionary == Dictionary::Department ? QStringLiteral("błędny kod działu")
                                                                  : QStringLiteral("???");
    // A blank code names no entry; sought, it would match the first one as a beginning of
    // every key.
    if (key.trimmed().isEmpty() || key.trimmed() == QLatin1String("-"))
        return notFound;
    store::Cursor* dict = session.cursor(alias);
    if (!dict || !dict->setOrder(1))
        return notFound;
    // The seek moves the dictionary's own cursor, so code that shares it must not expect its old
    // position.
    store::Result<bool> found = dict->seek(key.toStdString());
    if (!found || !*found)
        return notFound;
    // A department's name is kept in two fields. The blank between them stays even when the second
    // is empty.
    if (dictionary == Dictionary::Department)
        return trimmedOf(*dict, "NAZWA_1") + u' ' + trimmedOf(*dict, "NAZWA_2");
    return textOf(*dict, "NAZWA");
}

int nextEmployeeCode(store::Cursor& prac)
{
    (void)prac.setOrder(orderKod());
    (void)prac.goBottom();
    double kod = 0;
    double recno = 0;
    // Still at the end after goBottom means that no record can be reached. With an empty table the
    // record number becomes 1.
    if (prac.eof()) {
        store::Result<std::uint32_t> count = prac.recordCount();
        recno = (count ? *count : 0) + 1.0;
    } else {
        kod = numberOf(prac, "KOD");
        recno = prac.recno();
    }
    // Taking the larger value keeps the new code above the highest one in use and above the last
    // record's number. Last code 40 in record 57 gives 58, last code 120 in record 57 gives 121,
    // and an empty table gives max(0, 1) + 1 = 2.
    return static_cast<int>(std::max(kod, recno)) + 1;
}

// The order of the steps matters: questions and refusals come before anything is written, the code
// or correction stamp reaches the disk next, and the boxes follow while the record is still
// locked. No table lock is held while a message about the code limit or a busy table is open.
SaveResult saveCard(store::Cursor& prac, CardMode mode, Card& card, const QString& user,
                    const QDateTime& now)
{
    if (mode == CardMode::View)
        return SaveResult::Refused;
    DialogPort& port = dialogs();

    // 1. An employee without a bank account only when the user says so.
    QString account = card.box(QStringLiteral("KONTO"));
    // Trimmed before the test because groupAccount turns an empty account into blanks.
    if (account.trimmed().isEmpty()) {
        Answer a = port.message(
            QStringLiteral("Czy rzeczywiście chcesz zapisać pracownika bez podania konta bankowego?!"),
            QStringLiteral("Jesteś pewien?"), 4 + 32);
        if (a != Answer::Yes)
            return SaveResult::AccountFocus;
    }

    // 2-3. No account of another employee.
    account = account.trimmed();
    // Remembered before the first change of order, since both the account search and
    // nextEmployeeCode switch it.
    const int order = prac.order();
    if (!account.isEmpty()) {
        (void)prac.setOrder(orderKonto());
        store::Result<bool> found = prac.seek(account.toStdString());
        // In a correction the employee's own record may be the one found, which is no clash. A new
        // card has record number 0, so whatever is found belongs to someone else.
        if (found && *found && prac.recno() != card.recno) {
            const QString other = QString::number(static_cast<long long>(numberOf(prac, "KOD")));
            (void)prac.setOrder(order);
            port.message(QStringLiteral("Konto (") + account + QStringLiteral(") ma już pracownik nr: ") +
                             other + QStringLiteral(", nie można go zapisać ponownie..."),
                         kTitleNo, 0, 4000);
            return SaveResult::AccountFocus;
        }
        (void)prac.setOrder(order);
    }

    // 4-5. The record with its code and stamps, on disk before the other fields.
    if (mode == CardMode::New) {
        // The code is taken under the table's lock: the highest code is read and the record
        // appended before another workstation may read it.
        if (!lockTableBriefly(prac)) {
            port.message(QStringLiteral("Baza pracowników jest w tej chwili zajęta na innym stanowisku, "
                                        "spróbuj zapisać ponownie..."),
                         kTitleNo, 0, 4000);
            (void)prac.setOrder(order);
            return SaveResult::Refused;
        }
        const int code = nextEmployeeCode(prac);
        // The limit is tested before the append, so a refusal leaves no blank record behind. The
        // table is unlocked before the message, so that other workstations need not wait for the
        // user to close it.
        if (code > kMaxEmployeeCode) {
            (void)prac.unlockFile();
            (void)prac.setOrder(order);
            port.message(QStringLiteral("Numer ewidencyjny pracownika nie może przekroczyć 9999, "
                                        "nie można dodać nowego pracownika..."),
                         kTitleNo, 0, 4000);
            return SaveResult::Refused;
        }
        store::Status s = prac.appendBlank();
        if (!s) {
            (void)prac.unlockFile();
            (void)prac.setOrder(order);
            written(s, prac);
            return SaveResult::Failed;
        }
        // Set as soon as the record exists, so that the card points at it even when a later step
        // fails. The code is copied to the card only after it has been flushed.
        card.recno = prac.recno();
        // Whatever the reason, this is Failed and not Refused, because a blank record has already
        // been added and Refused promises that nothing was written.
        if (holdRecord(prac, port)) {
            // The new record is in the table: the next save corrects it.
            (void)prac.unlockFile();
            (void)prac.setOrder(order);
            return SaveResult::Failed;
        }
        bool ok = written(prac.replace("KOD", code), prac);
        // The write stands before "&& ok" on purpose: the other way round, one failure would skip
        // the remaining writes and their error reports.
        ok = written(prac.replace("TIME_REJ", toStoreDateTime(now)), prac) && ok;
        ok = written(prac.replace("USER_REJ", user.toStdString()), prac) && ok;
        // Flushed before the table is unlocked, so that the next workstation to take a code reads
        // this one as used.
        ok = written(prac.flush(), prac) && ok;
        (void)prac.unlockFile();
        if (!ok) {
            (void)prac.unlockRecord();
            (void)prac.setOrder(order);
            return SaveResult::Failed;
        }
        card.kod = code;
    } else {
        store::Status s = prac.go(card.recno);
        // The record may have been deleted since the card was loaded. Moving to it can then still
        // succeed, so a status of its own is made up for the report.
        if (!s || prac.deleted()) {
            (void)prac.setOrder(order);
            written(s ? store::Status(store::Code::RecordOutOfRange, "the employee's record is gone") : s,
                    prac);
            return SaveResult::Failed;
        }
        // Nothing has been written yet in a correction, so the reason is passed on unchanged,
        // Refused included.
        if (std::optional<SaveResult> held = holdRecord(prac, port)) {
            (void)prac.setOrder(order);
            return *held;
        }
        bool ok = written(prac.replace("TIME_UPD", toStoreDateTime(now)), prac);
        ok = written(prac.replace("USER_UPD", user.toStdString()), prac) && ok;
        ok = written(prac.flush(), prac) && ok;
        // When the stamp cannot be stored the boxes are not tried, so no typed field changes
        // without its stamp.
        if (!ok) {
            (void)prac.unlockRecord();
            (void)prac.setOrder(order);
            return SaveResult::Failed;
        }
    }

    // 6. The boxes, in their order; the status and the employment dates are not written.
    bool ok = true;
    for (const QString& field : storedFields()) {
        const std::string name = field.toStdString();
        // The kind of value must suit the field: a date for DATA_UR, a number for URZAD and text
        // for the rest.
        store::Value value;
        if (isDateField(field))
            value = toStoreDate(card.dataUr);
        else if (isNumberField(field))
            value = card.urzad;
        else
            value = card.box(field).toStdString();
        ok = written(prac.replace(name, value), prac) && ok;
    }
    ok = written(prac.flush(), prac) && ok;
    (void)prac.unlockRecord();

    // 7. Back to the order, on the saved employee.
    (void)prac.setOrder(order);
    (void)prac.go(card.recno);
    // After a failure here some fields may already be stored; the cursor is still moved to the
    // employee, and the card can be saved again as a correction.
    return ok ? SaveResult::Saved : SaveResult::Failed;
}

} // namespace zep::personnel
