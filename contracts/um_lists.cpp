/*
 * Gathers contracts into in-memory sets by scanning the contract table, puts contracts on payroll
 * lists or frees them, and sums payouts for export. The set builders share one scan that returns
 * the cursor to its record, and money is compared and added in whole grosze. A contract belongs to
 * a list through its list date and number together, so both are written along with the status.
 * Registration settles the numbers and saves the counter before it marks contracts, and appends
 * the list record last. Deletion goes the other way: contracts are freed first, and the list
 * record goes only when all of them were.
 */
#include "contracts/um_lists.h"

#include "contracts/umz_params.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/counter_file.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/rounding.h"
#include "shared/lib/table_access.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace zep::contracts {

using personnel::dateOf;
using personnel::dateTimeOf;
using personnel::numberOf;
using personnel::textOf;
using personnel::toStoreDate;
using personnel::toStoreDateTime;
using personnel::trimmedOf;

namespace {

// Applied to the table lock and again to every record lock, so a run that meets several busy
// contracts can wait this long for each.
constexpr int kLockWaitMs = 5000;
// The widest list number NUMER (N6) and registration number NUM_EWID (N6) of UM_LISTY hold.
constexpr std::int64_t kMaxListNumber = 999999;

// Doubles that differ only by binary noise become the same integer: 0.1 + 0.2 and 0.3 both give
// 30, so amounts can be tested with ==.
std::int64_t grosze(double amount) { return std::llround(roundDecimal(amount, 2) * 100.0); }

// Walks `c` from the top in its current order, then puts it back on the record it stood on.
void walk(store::Cursor& c, const std::function<void()>& each)
{
    // Position is noted before the scan moves it. The callback must leave `c` on the record it was
    // given, because skip goes on from there.
    const bool atEnd = c.eof();
    const std::uint32_t recno = c.recno();
    (void)c.goTop();
    for (; !c.eof(); (void)c.skip())
        each();
    // A cursor that began past the end needs no move, since the loop has just left it there.
    if (!atEnd)
        (void)c.go(recno);
}

// The person's record read through `prac` on tag 1; its order and record put back.
template <typename F> auto withPerson(store::Cursor& prac, int kod, F read)
{
    // The same cursor may be serving a caller in another order, so order, end state and record are
    // all noted before the seek disturbs them.
    const int order = prac.order();
    const bool atEnd = prac.eof();
    const std::uint32_t recno = prac.recno();
    (void)prac.setOrder(personnel::orderKod());
    store::Result<bool> found = prac.seek(str(kod, 6).toStdString());
    // A failed seek and an absent key both reach `read` as false. `read` runs while the person is
    // still current, so it must return copied values, not something that depends on the cursor's
    // position.
    auto result = read(found && *found);
    // Past the end there is no record to go back to, so that state is rebuilt by stepping beyond
    // the last record.
    if (!atEnd)
        (void)prac.go(recno);
    else
        (void)prac.goBottom(), (void)prac.skip();
    (void)prac.setOrder(order);
    return result;
}

void sortByKey(std::vector<ContractRow>& rows)
{
    // Stability keeps contracts with equal keys in the order walked. QString compares by character
    // code, so a name starting with Ł comes after one starting with Z.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ContractRow& a, const ContractRow& b) { return a.klucz < b.klucz; });
}

void keyByShortName(std::vector<ContractRow>& rows, store::Cursor& prac)
{
    // Each person is looked up once, however many contracts they have. A person not found gets an
    // empty key, which sorts first.
    std::map<int, QString> names;
    for (ContractRow& r : rows) {
        auto it = names.find(r.kontrahent);
        if (it == names.end())
            it = names.emplace(r.kontrahent, shortName(prac, r.kontrahent)).first;
        r.klucz = it->second;
    }
    sortByKey(rows);
}

bool paidInFullNow(store::Cursor& umz)
{
    // Registration changes the status to "L", so a contract already on a list fails this test and
    // cannot be taken by a second one.
    return trimmedOf(umz, "STATUS") == kPaid &&
           grosze(numberOf(umz, "WYPLATA")) == grosze(numberOf(umz, "ZAPLACONO"));
}

bool lockRecordFor(store::Cursor& c)
{
    return retryFor(kLockWaitMs, [&] { return bool(c.lockRecord()); });
}

QString moneyText(std::int64_t g)
{
    // The sign is split off because whole-number division would lose it for small sums: -5 has 0
    // whole złoty and must still give "-0.05".
    const std::int64_t a = g < 0 ? -g : g;
    return (g < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + u'.' +
           QStringLiteral("%1").arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

} // namespace

ContractRow contractRow(store::Cursor& umz)
{
    // The sort key stays empty here; the set builders that sort fill it in afterwards.
    ContractRow r;
    r.recno = umz.recno();
    r.numEwid = int(numberOf(umz, "NUM_EWID"));
    r.timeRej = dateTimeOf(umz, "TIME_REJ");
    r.kontrahent = int(numberOf(umz, "KONTRAHENT"));
    r.status = trimmedOf(umz, "STATUS");
    r.typ = trimmedOf(umz, "TYP");
    r.umowa = trimmedOf(umz, "UMOWA");
    r.zDnia = dateOf(umz, "Z_DNIA");
    r.dataOd = dateOf(umz, "DATA_OD");
    r.dataDo = dateOf(umz, "DATA_DO");
    r.tresc = trimmedOf(umz, "TRESC");
    r.wartosc = numberOf(umz, "WARTOSC");
    r.koszt = numberOf(umz, "KOSZT_U");
    r.podatek = numberOf(umz, "PODATEK");
    r.wyplata = numberOf(umz, "WYPLATA");
    r.zaplacono = numberOf(umz, "ZAPLACONO");
    r.dnia = dateOf(umz, "DNIA");
    r.podstawa = trimmedOf(umz, "PODSTAWA");
    r.rodzajZ = trimmedOf(umz, "RODZAJ_Z");
    r.rodzajI = trimmedOf(umz, "RODZAJ_I");
    r.numer = int(numberOf(umz, "NUMER"));
    r.dataLp = dateOf(umz, "DATA_LP");
    return r;
}

QString listNumberText(int numer, const QDate& dataLp)
{
    // A contract with no list date shows the year as 00.
    const int year = dataLp.isValid() ? dataLp.year() - 2000 : 0;
    return strzero(numer, 5) + u'-' + strzero(year, 2);
}

QString personText(store::Cursor& prac, int kod)
{
    return withPerson(prac, kod, [&](bool found) {
        if (!found)
            return QString();
        return u'[' + QString::number(kod) + QStringLiteral("] ") + trimmedOf(prac, "NAZWISKO") +
               u' ' + trimmedOf(prac, "IMIE");
    });
}

QString cardPerson(store::Cursor& prac, int kod)
{
    return withPerson(prac, kod, [&](bool found) {
        if (!found)
            return QString();
        return trimmedOf(prac, "IMIE") + u' ' + trimmedOf(prac, "NAZWISKO") + QStringLiteral(" (") +
               trimmedOf(prac, "NAZWA") + u')';
    });
}

QString shortName(store::Cursor& prac, int kod)
{
    return withPerson(prac, kod,
                      [&](bool found) { return found ? textOf(prac, "NAZWA") : QString(); });
}

std::vector<ContractRow> paidInFull(store::Cursor& umz, store::Cursor& prac)
{
    std::vector<ContractRow> rows;
    walk(umz, [&] {
        if (paidInFullNow(umz))
            rows.push_back(contractRow(umz));
    });
    keyByShortName(rows, prac);
    return rows;
}

std::vector<ContractRow> contractsOfList(store::Cursor& umz, store::Cursor& prac,
                                         const QDate& dataLp, int numer)
{
    std::vector<ContractRow> rows;
    walk(umz, [&] {
        // Number and date must both match. Status is not looked at, unlike in the set for a new
        // list.
        if (int(numberOf(umz, "NUMER")) == numer && dateOf(umz, "DATA_LP") == dataLp)
            rows.push_back(contractRow(umz));
    });
    keyByShortName(rows, prac);
    return rows;
}

std::vector<ContractRow> unpaidContracts(store::Cursor& umz)
{
    std::vector<ContractRow> rows;
    walk(umz, [&] {
        // A contract still marked "N" but with part of its payout recorded is left out.
        if (trimmedOf(umz, "STATUS") == kNew && grosze(numberOf(umz, "ZAPLACONO")) == 0)
            rows.push_back(contractRow(umz));
    });
    return rows;
}

std::vector<ContractRow> cardContracts(store::Cursor& umz, int kod, const QDate& from,
                                       const QDate& to)
{
    std::vector<ContractRow> rows;
    walk(umz, [&] {
        if (int(numberOf(umz, "KONTRAHENT")) != kod)
            return;
        const QDate lp = dateOf(umz, "DATA_LP");
        // A contract without a list date is on no list and is skipped even when both ends of the
        // period are open.
        if (!lp.isValid() || (from.isValid() && lp < from) || (to.isValid() && lp > to))
            return;
        ContractRow r = contractRow(umz);
        // The month is padded with a space, which sorts below the digits, so "2017 2" comes before
        // "201710". Unpadded, "20172" would come after it.
        r.klucz = QString::number(lp.year()).rightJustified(4, u'0') +
                  QString::number(lp.month()).rightJustified(2, u' ');
        rows.push_back(r);
    });
    sortByKey(rows);
    return rows;
}

bool listDateAllowed(const QDate& date, const QDate& today)
{
    // Both limits are included: on 10 March 2017 the dates from 9 January to 13 March pass.
    return date.isValid() && date >= today.addDays(-60) && date <= today.addDays(3);
}

RegisteredList registerList(store::Cursor& umz, store::Cursor& uml, std::vector<ContractRow>& rows,
                            const QDate& date, const QDate& today, const QDateTime& now)
{
    RegisteredList out;
    if (!listDateAllowed(date, today)) {
        dialogs().message(QStringLiteral("Data listy nie wydaje się być prawidłowa..."),
                          QStringLiteral("Popraw datę"), 0);
        out.outcome = ListOutcome::BadDate;
        return out;
    }
    // Asked before the lists table is locked, so a question left open on the screen does not hold
    // up other workstations.
    if (dialogs().message(QStringLiteral("Tak? Już możemy rejestrować?"),
                          QStringLiteral("Jesteś pewien?"), 4 + 32) != Answer::Yes) {
        out.outcome = ListOutcome::Declined;
        return out;
    }
    // Unlocks before showing the message, so the table is not held while the user reads it. It
    // also serves the case where the lock was not obtained.
    auto fail = [&](const QString& why) {
        (void)uml.unlockFile();
        dialogs().message(why, QStringLiteral("Nie da rady"), 48);
        out.outcome = ListOutcome::Failed;
        return out;
    };
    // One registration at a time across workstations: the lists table stays locked from
    // taking the number to appending the list.
    if (!retryFor(kLockWaitMs, [&] { return bool(uml.lockFile()); }))
        return fail(QStringLiteral("Listy płac rejestruje właśnie inne stanowisko, spróbuj za chwilę..."));
    const QString lplPath = dataFolderPath(QStringLiteral("LPL.MEM"));
    QString refusal;
    // Read only once the lock is held; a number read earlier could be used by another workstation
    // in the meantime.
    const std::optional<std::int64_t> kept = readCounter(lplPath, QStringLiteral("lpl_num"), kMaxListNumber, &refusal);
    if (!kept)
        return fail(refusal);
    std::int64_t last = *kept;
    std::int64_t lastEwid = 0;
    (void)uml.setOrder(0);
    // Deleted lists are included so that their numbers are not given out again. With 7 in the file
    // and 9 as the highest in the table, counting goes on from 9.
    uml.setShowDeleted(true);
    walk(uml, [&] { last = std::max(last, std::int64_t(numberOf(uml, "NUMER"))); });
    uml.setShowDeleted(false);
    (void)uml.goBottom();
    // With no record to read, counting starts from 0.
    if (!uml.eof())
        lastEwid = std::int64_t(numberOf(uml, "NUM_EWID"));
    // Both numbers are settled before the first write, so a refusal here leaves the counter file
    // and the tables as they were.
    const std::optional<std::int64_t> numer = nextCounter(last, kMaxListNumber, lplPath, &refusal);
    if (!numer)
        return fail(refusal);
    const std::optional<std::int64_t> numEwid = nextCounter(lastEwid, kMaxListNumber, QString::fromStdString(uml.table().path()), &refusal);
    if (!numEwid)
        return fail(refusal);
    out.numer = int(*numer);
    out.numEwid = int(*numEwid);
    QString error;
    // Saved before any contract is marked: a failure further on leaves a gap in the numbering, not
    // a number that could be handed out twice.
    if (!saveLplNum(out.numer, &error))
        return fail(QStringLiteral("Nie udało się zapisać pliku LPL.MEM\n") + error);

    const int order = umz.order();
    (void)umz.setOrder(1);
    std::vector<ContractRow> taken;
    for (ContractRow& r : rows) {
        // The contract is sought by registration number and time, the key of the order just set,
        // and not by the record number kept in the row.
        store::Result<bool> found = umz.seek(contractKey(r.numEwid, r.timeRej));
        bool ok = found && *found && lockRecordFor(umz);
        if (ok) {
            // The state is read again under the lock: another workstation may have listed,
            // paid again or changed the contract since the set was made.
            ok = paidInFullNow(umz) &&
                 umz.replace("DATA_LP", store::Value(toStoreDate(date))) &&
                 umz.replace("NUMER", out.numer) && umz.replace("STATUS", store::Value("L"));
            (void)umz.unlockRecord();
        }
        // Counts every reason alike: contract not found, record lock not obtained, no longer paid
        // in full, or a failed write.
        if (!ok) {
            ++out.skipped;
            continue;
        }
        r.dataLp = date;
        r.numer = out.numer;
        taken.push_back(r);
    }
    // Failures before the loop leave the caller's set untouched; from here it holds just the
    // contracts that were marked.
    rows = std::move(taken);
    (void)umz.setOrder(order);

    // The chain stops at the first step that fails. Both tables are flushed before the unlock, so
    // the next workstation to get the lock finds this list's number.
    const bool appended =
        uml.appendBlank() && uml.replace("NUM_EWID", out.numEwid) &&
        uml.replace("DATA_LP", store::Value(toStoreDate(date))) &&
        uml.replace("TIME_REJ", store::Value(toStoreDateTime(now))) &&
        uml.replace("NUMER", out.numer);
    (void)umz.flush();
    (void)uml.flush();
    (void)uml.unlockFile();
    if (!appended)
        return fail(QStringLiteral("Nie udało się zapisać listy płac"));
    out.outcome = ListOutcome::Registered;
    return out;
}

bool deleteList(store::Cursor& umz, store::Cursor& uml)
{
    if (uml.eof())
        return false;
    // Kept as copies, since they both title the question and pick out the contracts to free.
    const QDate date = dateOf(uml, "DATA_LP");
    const int numer = int(numberOf(uml, "NUMER"));
    if (dialogs().message(QStringLiteral("Czy aby na pewno usunąć tę listę?"),
                          dtoc(date) + QStringLiteral("  ") + str(numer, 10), 4 + 32) !=
        Answer::Yes)
        return false;
    bool ok = true;
    walk(umz, [&] {
        if (int(numberOf(umz, "NUMER")) != numer || dateOf(umz, "DATA_LP") != date)
            return;
        if (!lockRecordFor(umz)) {
            ok = false;
            return;
        }
        // `ok` stands last on purpose: placed first, one earlier failure would short-circuit the
        // writes for all remaining contracts. This way the rest are still freed and the failure is
        // remembered.
        ok = umz.replace("DATA_LP", store::Value(store::Date{})) && umz.replace("NUMER", 0) &&
             umz.replace("STATUS", store::Value("Z")) && ok;
        (void)umz.unlockRecord();
    });
    (void)umz.flush();
    if (!ok) {
        // The list stays, so that the contracts still on it can be freed by a second try.
        dialogs().message(QStringLiteral("Nie wszystkie umowy listy udało się zwolnić - lista pozostaje..."),
                          QStringLiteral("Nie da rady"), 48);
        return false;
    }
    (void)uml.deleteRecord();
    (void)uml.flush();
    return true;
}

std::vector<PayoutLine> payoutSums(store::Cursor& umz, const QDate& from, const QDate& to)
{
    std::vector<PayoutLine> lines;
    // Maps month and person to a position in `lines`. Positions stay valid when the vector grows,
    // and the vector keeps the order first met, which the map alone would lose.
    std::map<std::pair<int, int>, std::size_t> where;
    walk(umz, [&] {
        const QDate lp = dateOf(umz, "DATA_LP");
        if (!lp.isValid() || (from.isValid() && lp < from) || (to.isValid() && lp > to))
            return;
        const int kod = int(numberOf(umz, "KONTRAHENT"));
        const auto key = std::make_pair(lp.month(), kod);
        auto it = where.find(key);
        if (it == where.end()) {
            // The size before the push is the index the new line will get.
            it = where.emplace(key, lines.size()).first;
            lines.push_back({lp.month(), kod, 0});
        }
        // Each payout is rounded to grosze before adding: 100.10 and 200.25 in one month give
        // 10010 + 20025 = 30035, written as 300.35.
        lines[it->second].grosze += grosze(numberOf(umz, "WYPLATA"));
    });
    return lines;
}

QByteArray payoutLine(const PayoutLine& line)
{
    // Holds only digits, tabs, a point, a possible minus and the line end, so Latin-1 loses
    // nothing.
    return (QString::number(line.month) + u'\t' + QString::number(line.kontrahent) + u'\t' +
            moneyText(line.grosze) + QStringLiteral("\r\n"))
        .toLatin1();
}

ExportOutcome exportPayouts(store::Cursor& umz, const QDate& from, const QDate& to,
                            const QString& folder, QString* written)
{
    dialogs().wait(QStringLiteral("Generowanie danych, czekaj..."));
    const std::vector<PayoutLine> lines = payoutSums(umz, from, to);
    if (lines.empty()) {
        dialogs().waitClear();
        dialogs().message(QStringLiteral("Nie było nic do wygenerowania"),
                          QStringLiteral("Przykro mi..."), 0);
        return ExportOutcome::Nothing;
    }
    const QString name = QStringLiteral("YOL_DANE.TXT");
    const QString path = folder.trimmed().isEmpty() ? dataFolderPath(name)
                                                    : localPath(fun_pth(folder) + name);
    // The folder proposed (c:\dane) need not exist yet: it is made when first needed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes go to a temporary file that replaces the target only on commit, so a failed export
    // keeps an earlier file. A folder that could not be made shows up here as a failed open.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    for (const PayoutLine& l : lines)
        ok = ok && file.write(payoutLine(l)) >= 0;
    ok = ok && file.commit();
    dialogs().waitClear();
    if (!ok) {
        dialogs().message(QStringLiteral("Nie da rady zapisać pliku ") + QDir::toNativeSeparators(path) +
                              QStringLiteral(": ") + file.errorString(),
                          QStringLiteral("Nic z tego..."), 16);
        return ExportOutcome::Failed;
    }
    // Set on success alone; callers that do not need the path pass null.
    if (written)
        *written = path;
    return ExportOutcome::Written;
}

} // namespace zep::contracts
