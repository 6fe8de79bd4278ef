#pragma once

#include "contracts/umz_calc.h"
#include "shared/store/cursor.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The contract records of `UM_ZLEC`: numbering and stamps of a new contract, the stamps of a
// correction, the contract's data, its states with what each allows, cancellation and the
// registration of its payment. Every function works on the cursor it is given (the shared
// `UMZ` work area in the program) and leaves it on the contract it worked on.

namespace zep::contracts {

inline constexpr std::string_view kUmzAlias = "UMZ";

// The states.
inline const QString kNew = QStringLiteral("N");
inline const QString kPaid = QStringLiteral("Z");
inline const QString kListed = QStringLiteral("L");
inline const QString kCancelled = QStringLiteral("S");

// What the user may do with a contract of `state`; `privileged` is privilegedOperator().
bool mayCorrect(const QString& state, bool privileged);
bool mayOfferCancel(const QString& state, bool privileged);

// Whether the logged-in user (rights letters `has_status`) may correct contracts that are no
// longer new: the administrator's "A" or the manager's "D"; a blocked user never.
bool privilegedOperator(const QString& rights);

// Waits up to `ms` milliseconds for `attempt` to succeed (true: obtained).
bool retryFor(int ms, const std::function<bool()>& attempt);

// The contract number of sequence `sequence` saved on `day`: five digits, a dash and the
// year's last two digits ("00123-26").
QString contractNumber(double sequence, const QDate& day);

// Which sequence a new contract takes: the number that `typed` begins with, else the one that
// `lastNumber` (the last contract's) begins with plus one; the registration number when that
// gives 0.
double nextSequence(const QString& typed, const QString& lastNumber, int registration);

struct Numbered {
    int numEwid = 0;
    QString umowa;
    QDateTime timeRej;
};

// Numbers and stamps a new contract: appends it under the table's lock, so that two
// workstations saving at once never take one registration or contract number, and writes
// NUM_EWID, TIME_REJ, UMOWA, USER, STATUS "N", DATA_REJ and GODZINA. The cursor stands on the
// new record, in the order it had. nullopt (with the reason in `error`) when the table stayed
// locked elsewhere or the append failed.
std::optional<Numbered> numberNewContract(store::Cursor& umz, const QString& typedNumber,
                                          const QString& user, const QDateTime& now,
                                          QString* error = nullptr);

// A contract's own data, as the register enters it and stores it.
struct ContractData {
    QDate data;
    QString typ = QStringLiteral("Z");
    int kontrahent = 0;
    QDate zDnia;
    QDate dataOd;
    QDate dataDo;
    QString rodzajZ;
    QString rodzajI;
    QString tresc;
    QString kodNumer = QStringLiteral("000");
    UmzInput calc;      // gross, rates, boxes, cost percent
    UmzAmounts amounts; // as count_umz gave them
};

// The stored data of the current contract: the boxes are ticked where amount and rate are
// both non-zero; the amounts are the stored ones.
ContractData readContract(store::Cursor& umz);

// Writes the data into the current record (each amount 0 where its box is cleared), under
// the record's lock; false with the reason when the record stayed locked or a value was
// refused.
bool writeContractData(store::Cursor& umz, const ContractData& data, QString* error = nullptr);

// A correction saved under the record's lock: refused (false, with the reason) when the
// contract meanwhile reached a state that the user may not correct; else the stamps of
// stampCorrection and the data of writeContractData.
bool saveCorrection(store::Cursor& umz, const QString& typedNumber, const QString& user,
                    bool privileged, const QDateTime& now, const ContractData& data,
                    QString* error = nullptr);

// The stamps of a correction of the current record: TIME_UPD now, USER_UPD, UMOWA as typed.
bool stampCorrection(store::Cursor& umz, const QString& typedNumber, const QString& user,
                     const QDateTime& now, QString* error = nullptr);

enum class Outcome { Done, Refused, Declined, Failed };

// "Usuń umowę" on the current contract: a new contract, after the user's yes, becomes "S",
// and when it is the physically last record of the table it is also deleted (the cursor
// stays on it), so the next new contract takes its contract number. Any other state is
// refused with "Usuwać można tylko nowe umowy...". The state is read again under the
// record's lock.
Outcome cancelContract(store::Cursor& umz);

// The payment of the current contract (`rej_wypl`'s "Rejestruj"): ZAPLACONO its payout, DNIA
// the date (null: empty), PODSTAWA the first 10 characters of `basis`, DATA_REJ and GODZINA
// now, STATUS "Z", from any state (a cancelled contract too). The payout is read again under
// the record's lock.
Outcome registerPayment(store::Cursor& umz, const QDate& paid, const QString& basis,
                        const QDateTime& now);

// The tag 1 key of a contract: the registration number in six characters, then its time.
std::string contractKey(int numEwid, const QDateTime& timeRej);

} // namespace zep::contracts
