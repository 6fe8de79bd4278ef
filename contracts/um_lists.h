#pragma once

#include "shared/store/cursor.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// Contract payroll lists: the working sets of contracts that the list windows, the earnings
// card and the printouts show, the registration and deletion of a list (`UM_LISTY`, with its
// contracts in `UM_ZLEC`) and the export of monthly payouts for the invoicing program.

namespace zep::contracts {

inline constexpr std::string_view kUmlAlias = "UML";

// A copy of one contract, as the working sets hold it.
struct ContractRow {
    std::uint32_t recno = 0;
    int numEwid = 0;
    QDateTime timeRej;
    int kontrahent = 0;
    QString status;
    QString typ;
    QString umowa;
    QDate zDnia;
    QDate dataOd;
    QDate dataDo;
    QString tresc;
    double wartosc = 0;
    double koszt = 0;
    double podatek = 0;
    double wyplata = 0;
    double zaplacono = 0;
    QDate dnia;
    QString podstawa;
    QString rodzajZ;
    QString rodzajI;
    int numer = 0;
    QDate dataLp;
    QString klucz; // the sort key of the set
};

// The current contract copied.
ContractRow contractRow(store::Cursor& umz);

// A list number as shown: five digits, a dash and the list year less 2000 in two digits
// ("00012-17").
QString listNumberText(int numer, const QDate& dataLp);

// The person as the contract grids show it: "[" number "] " surname " " first name; empty
// when `PRAC` (read through `prac`, tag 1; its record is put back) has no such person.
QString personText(store::Cursor& prac, int kod);
// The person as the earnings card names it: first name, surname and the short name in
// parentheses, each trimmed; empty when there is no such person.
QString cardPerson(store::Cursor& prac, int kod);
// The short name of the person, empty when there is none.
QString shortName(store::Cursor& prac, int kod);

// The contracts a new list takes: paid ("Z") and paid in full (ZAPLACONO equal to WYPLATA),
// walked in `umz`'s current order, keyed and ordered by the person's short name (equal keys in
// the order met). `umz` is put back on its record.
std::vector<ContractRow> paidInFull(store::Cursor& umz, store::Cursor& prac);
// The contracts of the list of `dataLp` and `numer`, whatever their state, ordered likewise.
std::vector<ContractRow> contractsOfList(store::Cursor& umz, store::Cursor& prac,
                                         const QDate& dataLp, int numer);
// The unpaid contracts: "N" with nothing paid, in `umz`'s current order.
std::vector<ContractRow> unpaidContracts(store::Cursor& umz);
// The earnings card: person `kod`'s contracts on lists dated from `from` to `to` (both
// included), keyed by the list's year and month ("2017 1"), in that order.
std::vector<ContractRow> cardContracts(store::Cursor& umz, int kod, const QDate& from,
                                       const QDate& to);

// Whether a list dated `date` may be registered on `today`: from 60 days before to 3 after.
bool listDateAllowed(const QDate& date, const QDate& today);

enum class ListOutcome { Registered, BadDate, Declined, Failed };

struct RegisteredList {
    ListOutcome outcome = ListOutcome::Failed;
    int numer = 0;
    int numEwid = 0;
    int skipped = 0; // contracts that were no longer paid in full, or gone, at registration
};

// "Rejestruj": after the date check ("Data listy nie wydaje się być prawidłowa...") and the
// question ("Tak? Już możemy rejestrować?"), under the lock of `UM_LISTY` (so that two
// workstations never register at once): the list number is one above both `lpl_num` of
// LPL.MEM and every number `UM_LISTY` has held, LPL.MEM is rewritten with it, then each
// contract of `rows` is taken under its record's lock when it is still paid in full and gets
// the list's date and number and "L"; a contract that is not is left alone and dropped from
// `rows`. The rows taken get the list's date and number (their state stays as copied).
// Last, the `UM_LISTY` record is appended and the tables are written through.
RegisteredList registerList(store::Cursor& umz, store::Cursor& uml, std::vector<ContractRow>& rows,
                            const QDate& date, const QDate& today, const QDateTime& now);

// "Usuń listę" on the current `UM_LISTY` record: after the question titled with the list's
// date and number, every contract of the list becomes paid again without a list, and the
// list's record is deleted. True when the list was deleted.
bool deleteList(store::Cursor& umz, store::Cursor& uml);

struct PayoutLine {
    int month = 0;
    int kontrahent = 0;
    std::int64_t grosze = 0;
};

// The payout sums of the contracts whose list date lies in the period (an empty end leaves
// that side open), one per month of the year and person, in the order first met while
// walking `umz` in its current order (its record is put back). The invoicing program that
// reads the file knows no year: a period over a year's end adds the same month of both
// years into one line.
std::vector<PayoutLine> payoutSums(store::Cursor& umz, const QDate& from, const QDate& to);
// The line of the file: month, TAB, person, TAB, sum with two decimals, CR LF.
QByteArray payoutLine(const PayoutLine& line);

enum class ExportOutcome { Written, Nothing, Failed };
// "Eksport danych": YOL_DANE.TXT in `folder` (empty: the data folder), written whole or not
// at all, after the wait window "Generowanie danych, czekaj..."; nothing found: the message
// "Nie było nic do wygenerowania" and no file.
ExportOutcome exportPayouts(store::Cursor& umz, const QDate& from, const QDate& to,
                            const QString& folder, QString* written = nullptr);

} // namespace zep::contracts
