/*
 * Turns a closed payroll list into a dBase III table of double-entry postings. dekretacja_lun
 * drives the work: once the user agrees, detailedPostings walks the list's A_SKL records, looks up
 * employee, department and component, and makes two postings per value; aggregatedPostings may
 * then merge them, and writePostingFile stores the result. The merge compares neighbouring rows
 * only, so it depends on the sort that ends detailedPostings. Accounts are treated as fixed text
 * of 15 characters whose parts are cut out by position.
 */
#include "payroll/posting.h"

#include "payroll/dbase3_file.h"
#include "payroll/shared_cursors.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/rounding.h"
#include "shared/lib/table_access.h"


#include <algorithm>

namespace zep::payroll {

using personnel::seekOn;
using personnel::skipOn;

namespace {

const char* const kProc = "dekretacja_lun";

QString monthText(const ClosedListRef& list)
{
    return strzero(list.month, 2);
}

QString listTitle(const ClosedListRef& list)
{
    return QStringLiteral("Lista plac za: ") + monthText(list) + QLatin1Char('-') + strzero(list.year, 4);
}

// Pads and also cuts, so the result has exactly `width` characters. Seek keys and the account
// positions rely on that.
QString padded(const QString& text, int width)
{
    return text.leftJustified(width, u' ', true);
}

// The account of the second side, when the component has no counter account.
QString settlementAccount(const QString& ownAccount, const QString& stdPrac, int kod)
{
    // The caller pads the account to 15 characters, so a space means that it is missing or
    // incomplete.
    if (!ownAccount.contains(u' '))
        return ownAccount;
    // The employee's number goes into the part that is still open. For number 123, "230-0000"
    // gives "230-0123-000000", while "234-0001" gives "234-0001-000123".
    const QString settle = padded(stdPrac, 8);
    if (settle.mid(4, 4) == QLatin1String("0000"))
        return settle.left(3) + QLatin1Char('-') + strzero(kod, 4) + QStringLiteral("-000000");
    return settle.left(8) + QLatin1Char('-') + strzero(kod, 6);
}

// The order of these fields is also the order of the values in writePostingFile; they are matched
// by position, so both must be changed together.
std::vector<store::FieldDesc> postingFields()
{
    auto f = [](const char* name, char type, int length, int decimals = 0) {
        store::FieldDesc d;
        d.name = name;
        d.type = type;
        d.length = static_cast<std::uint8_t>(length);
        d.decimals = static_cast<std::uint8_t>(decimals);
        return d;
    };
    return {f("SYMBOL", 'C', 2),   f("DOKUMENT", 'C', 20), f("Z_DNIA", 'D', 8),    f("OPIS", 'C', 50),
            f("OPIS_2", 'C', 50),  f("SYMBOL_K", 'C', 2),  f("DOKUMENT_K", 'C', 20), f("Z_DNIA_K", 'D', 8),
            f("KWOTA", 'N', 14, 2), f("STRONA", 'C', 2),   f("KONTO", 'C', 15)};
}

} // namespace

ClosedListRef closedListOf(store::Cursor& alst)
{
    return {intOf(alst, "ROK"),        intOf(alst, "MIESIAC"),       textOf(alst, "SYMBOL"),
            dateOf(alst, "DATA"),      textOf(alst, "GODZ"),         intOf(alst, "NUM_EWID")};
}

// Going to the first of the next month and one day back gives the right end for every month
// length: February 2024 ends on the 29th, and December passes through January of the next year.
QDate postingDate(int year, int month)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

// The name depends on year and month alone, so all lists of one month share one file name.
QString postingFileName(int year, int month)
{
    return QStringLiteral("LP") + dat6(postingDate(year, month)) + QStringLiteral(".LUN");
}

std::vector<Posting> detailedPostings(store::Session& areas, const ClosedListRef& list, const QString& stdPrac)
{
    std::vector<Posting> out;
    store::Cursor* askl = personnel::areaCursor(areas, "A_SKL", kProc);
    store::Cursor* prac = personnel::areaCursor(areas, "PRAC", kProc);
    store::Cursor* dz = personnel::areaCursor(areas, "DZ", kProc);
    store::Cursor* skl = personnel::areaCursor(areas, "SKL", kProc);
    if (!askl || !prac || !dz || !skl)
        return out;
    // Each guard puts its cursor back when the function returns. They are made before the first
    // seek, while the cursors still stand where the windows left them.
    const KeepPlace keep[] = {KeepPlace(askl), KeepPlace(prac), KeepPlace(dz), KeepPlace(skl)};
    const QString symbol = padded(list.symbol, 4);
    // Used both inside the seek key and in the comparison of sameList, so it needs the full width
    // of 8.
    const QString godz = padded(list.godz, 8);
    const QString title = listTitle(list);
    auto sameList = [&] {
        return dateOf(*askl, "DATA") == list.data && textOf(*askl, "GODZ") == godz &&
               intOf(*askl, "NUM_EWID") == list.numEwid;
    };

    // No employee has been read yet, so the first record causes a lookup. Later records with the
    // same KOD_P reuse the values; if employees alternated, only more seeks would follow.
    int employee = -1;
    QString surname, firstName, ownAccount, deptAccount;
    for (bool more = seekOn(*askl, 1, personnel::dateKey(list.data) + godz + str(list.numEwid, 6), kProc);
         more && sameList(); more = skipOn(*askl, kProc)) {
        const int kod = intOf(*askl, "KOD_P");
        if (kod != employee) {
            employee = kod;
            // Everything is blanked before the seek, so an employee who is not found does not
            // inherit the previous one's name or accounts. Blank accounts still have 15
            // characters, which the position cuts below need.
            surname.clear();
            firstName.clear();
            ownAccount = padded(QString(), 15);
            deptAccount = padded(QString(), 15);
            if (seekOn(*prac, 1, str(kod, 6), kProc) && intOf(*prac, "KOD") == kod) {
                surname = trimmedOf(*prac, "NAZWISKO");
                firstName = trimmedOf(*prac, "IMIE");
                ownAccount = padded(textOf(*prac, "KONTO_LUN"), 15);
                const QString dept = padded(textOf(*prac, "DZIAL"), 7);
                if (seekOn(*dz, 1, dept, kProc) && padded(textOf(*dz, "KOD"), 7) == dept)
                    deptAccount = padded(textOf(*dz, "KONTO"), 15);
            }
        }
        const double value = numberOf(*askl, "WARTOSC");
        if (value == 0)
            continue;
        const int component = intOf(*askl, "KOD_S");
        if (!seekOn(*skl, 1, str(component, 3), kProc) || intOf(*skl, "POZYCJA") != component)
            continue;
        const QString account = padded(textOf(*skl, "KONTO"), 15);
        // The account counts as missing when its first three characters are blank, whatever
        // follows them. The same test decides on KONTO_2 below.
        if (account.left(3).trimmed().isEmpty())
            continue;
        const QString side = textOf(*skl, "STRONA");
        // Any value other than "MA", a blank one included, puts the first posting on the debit
        // side.
        const bool credit = side == QLatin1String("MA");
        // A minus sign on the component changes the amount and not the side: 100 becomes -100 in
        // both postings.
        const double amount = textOf(*skl, "ZNAK") == QLatin1String("-") ? -value : value;

        Posting first;
        first.dokument = monthText(list) + QLatin1Char('_') + strzero(kod, 4) + QLatin1Char('/') + symbol;
        first.opis = (padded(textOf(*skl, "NAZWA"), 9) + QLatin1Char(' ') + surname + QLatin1Char(' ') + firstName)
                         .left(50);
        first.opis_2 = title;
        first.kwota = amount;
        first.strona = credit ? QStringLiteral("MA") : QStringLiteral("WN");
        first.konto = account.mid(9, 6) == QLatin1String("??????")
                          ? account.left(8) + QLatin1Char('-') + deptAccount.mid(9, 6)
                          : account;

        // Copied before `first` is moved away below; only the side and the account differ, so the
        // pair carries the same amount.
        Posting second = first;
        second.strona = credit ? QStringLiteral("WN") : QStringLiteral("MA");
        const QString counter = padded(textOf(*skl, "KONTO_2"), 15);
        second.konto = !counter.left(3).trimmed().isEmpty() ? counter
                                                            : settlementAccount(ownAccount, stdPrac, kod);
        out.push_back(std::move(first));
        out.push_back(std::move(second));
    }
    // With accounts 15 characters wide, comparing the joined text orders by account first and by
    // side second, "MA" before "WN".
    std::stable_sort(out.begin(), out.end(), [](const Posting& a, const Posting& b) {
        return a.konto + a.strona < b.konto + b.strona;
    });
    return out;
}

// Expects the rows of one account and side to stand together, as detailedPostings leaves them;
// scattered rows would give several sums. An empty input gives an empty result, and opis_2 stays
// empty.
std::vector<Posting> aggregatedPostings(const std::vector<Posting>& detailed, const ClosedListRef& list)
{
    std::vector<Posting> out;
    double sum = 0;
    for (std::size_t i = 0; i < detailed.size(); ++i) {
        sum += detailed[i].kwota;
        // The end of the input is tested first, so the next row is read only when there is one.
        const bool last = i + 1 == detailed.size() || detailed[i + 1].konto != detailed[i].konto ||
                          detailed[i + 1].strona != detailed[i].strona;
        if (!last)
            continue;
        Posting p;
        p.dokument = monthText(list) + QLatin1Char('_') + padded(list.symbol, 4);
        p.opis = listTitle(list);
        // Rounded once per run, which removes the binary remainder of the additions: 100.10 and
        // 200.20 give 300.30.
        p.kwota = roundDecimal(sum, 2);
        p.strona = detailed[i].strona;
        p.konto = detailed[i].konto;
        out.push_back(std::move(p));
        sum = 0;
    }
    return out;
}

bool writePostingFile(const QString& path, const QDate& date, const std::vector<Posting>& rows,
                      QString* error)
{
    const std::vector<store::FieldDesc> fields = postingFields();
    std::vector<Dbase3Row> out;
    const store::Value day = toStoreDate(date);
    for (const Posting& p : rows) {
        // The document's symbol, number and date are written twice, into the plain columns and
        // into those ending in _K.
        const store::Value symbol("LP");
        const store::Value doc(p.dokument.toStdString());
        out.push_back({symbol, doc, day, store::Value(p.opis.toStdString()), store::Value(p.opis_2.toStdString()),
                       symbol, doc, day, store::Value(p.kwota), store::Value(p.strona.toStdString()),
                       store::Value(p.konto.toStdString())});
    }
    return writeDbase3(path, fields, out, error);
}

bool dekretacja_lun(store::Session& areas, const ClosedListRef& list, const QString& caption, bool aggregated,
                    const PublicVars& vars)
{
    // Any answer but Yes ends the request before a table is read, with the same false that a
    // failed write gives.
    if (dialogs().message(QStringLiteral("Wysłać dekrety dotyczące listy: ") + caption, QStringLiteral("?"), 4 + 32) !=
        Answer::Yes)
        return false;
    const QDate date = postingDate(list.year, list.month);
    // `shown` is the path in the user's notation, kept for the closing message; the file itself is
    // written through its local form.
    const QString shown = fun_pth(textOr(QStringLiteral("std_deks"), QStringLiteral("c:\\dekrety"), vars)) +
                          postingFileName(list.year, list.month);
    const QString path = localPath(shown);

    std::vector<Posting> rows = detailedPostings(areas, list, textOr(QStringLiteral("std_prac"), QStringLiteral("230-0000"), vars));
    if (aggregated)
        rows = aggregatedPostings(rows, list);

    // The month's file is replaced: the accounting program reads it whole, so postings of a
    // list posted again must not stand in it twice.
    QString error;
    if (!writePostingFile(path, date, rows, &error)) {
        dialogs().message(QStringLiteral("Nie zapisano pliku dekretów.\n") + error, QStringLiteral("Błąd..."), 16);
        return false;
    }
    dialogs().message(QStringLiteral("Gotowe..."), shown, 64, 4000);
    return true;
}

} // namespace zep::payroll
