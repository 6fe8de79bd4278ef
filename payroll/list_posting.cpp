/*
 * Turns the archived rows of one closed payroll list into ledger postings and writes them to a
 * table file. detailedPostings walks the list's A_SKL rows, looks up employee, department and
 * component, and makes two postings of one amount on opposite sides, sorted by account and side.
 * aggregatedPostings depends on that order, because it merges neighbours only. writePostingFile
 * takes either result and builds a new table beside the target, so a failure before the final
 * rename leaves the earlier file as it was.
 */
#include "payroll/list_posting.h"

#include "payroll/list_records.h"
#include "shared/lib/conv.h"
#include "shared/lib/record_fields.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zep::payroll {

namespace {

int whole(store::Cursor& c, const char* field) { return int(numberOf(c, field)); }

// Pads but does not shorten: 3 gives "03", while 123 stays "123".
QString two(int n) { return QString::number(n).rightJustified(2, u'0'); }
QString four(int n) { return QString::number(n).rightJustified(4, u'0'); }

QString periodText(const ShownList& l)
{
    return QStringLiteral("Lista plac za: ") + two(l.open.month) + u'-' + QString::number(l.open.year).rightJustified(4, u'0');
}

// Positions count from 1, so (1, 3) tests the first three characters.
bool blankAt(const QString& s, int from, int length) { return s.mid(from - 1, length).trimmed().isEmpty(); }

store::TableSpec postingSpec()
{
    store::TableSpec spec;
    spec.layout = store::Layout::DBase3;
    spec.fields = {{"SYMBOL", 'C', 0, 2, 0, 0},   {"DOKUMENT", 'C', 0, 20, 0, 0}, {"Z_DNIA", 'D', 0, 8, 0, 0},
                   {"OPIS", 'C', 0, 50, 0, 0},    {"OPIS_2", 'C', 0, 50, 0, 0},   {"SYMBOL_K", 'C', 0, 2, 0, 0},
                   {"DOKUMENT_K", 'C', 0, 20, 0, 0}, {"Z_DNIA_K", 'D', 0, 8, 0, 0}, {"KWOTA", 'N', 0, 14, 2, 0},
                   {"STRONA", 'C', 0, 2, 0, 0},   {"KONTO", 'C', 0, 15, 0, 0}};
    spec.overwrite = true;
    return spec;
}

bool fail(const store::Status& s, QString* error)
{
    // The answer is the reverse of the status: true means failure, so callers leave with false on
    // it. On success the caller's error text is left untouched.
    if (s)
        return false;
    if (error)
        *error = QString::fromStdString(s.message());
    return true;
}

} // namespace

QDate postingDate(int year, int month)
{
    // Steps back one day from the first of the next month, which leaves month lengths and leap
    // years to QDate. For month 12 of 2024 the year grows by 12 / 12 = 1 and the month becomes 1,
    // so 1 January 2025 less a day gives 31 December 2024.
    return QDate(year + month / 12, month % 12 + 1, 1).addDays(-1);
}

QString postingFileName(int year, int month)
{
    // February 2024 gives LP240229.LUN. Lists of one month share this name, which is when the add
    // flag of writePostingFile matters.
    return QStringLiteral("LP") + dat6(postingDate(year, month)) + QStringLiteral(".LUN");
}

QString settlementAccount(const QString& stdPrac, int employee)
{
    const QString s = stdPrac.leftJustified(8, u' ', true);
    // For employee 57, "234-0000" takes the number in its middle part and gives "234-0057-000000",
    // while "234-0100" keeps its middle part and gives "234-0100-000057".
    if (s.mid(4, 4) == QLatin1String("0000"))
        return s.left(3) + u'-' + four(employee) + QStringLiteral("-000000");
    return s.left(8) + u'-' + QString::number(employee).rightJustified(6, u'0');
}

std::vector<Posting> detailedPostings(store::Session& session, const ShownList& list, const QString& stdPrac)
{
    std::vector<Posting> out;
    auto rows = ownCursor(session, "A_SKL", 1);
    auto prac = ownCursor(session, "PRAC", 1);
    // Without the departments every department account reads blank.
    auto dz = session.cursor("DZ") ? ownCursor(session, "DZ", 1) : nullptr;
    // A_SKL and SKL are required. Without PRAC the names stay blank and no employee has an account
    // of their own, so the settlement account takes over.
    auto skl = ownCursor(session, "SKL", 1);
    if (!rows || !skl)
        return out;
    const QDate date = postingDate(list.open.year, list.open.month);
    const QString period = periodText(list);
    const QString symbol = list.open.symbol.leftJustified(4, u' ', true);
    // Brought to the full eight characters because the time stands in the middle of the key; a
    // shorter text would shift the registration number after it.
    const QString godz = list.stamp.godz.leftJustified(8, u' ', true);
    auto records = keyRange(*rows, dtoc(list.stamp.data) + godz + str(list.stamp.numEwid, 6), [&] {
        return dateOf(*rows, "DATA") == list.stamp.data && textOf(*rows, "GODZ") == godz &&
               whole(*rows, "NUM_EWID") == list.stamp.numEwid;
    });
    if (!records)
        return out;
    int employee = -1;
    QString names, ownAccount, deptAccount;
    for (std::uint32_t recno : *records) {
        if (!rows->go(recno))
            continue;
        const int kod = whole(*rows, "KOD_P");
        // The defaults are set before the lookup, so an employee not found in PRAC does not
        // inherit the name or accounts of the one before.
        if (kod != employee) {
            employee = kod;
            names = QStringLiteral(" ");
            ownAccount.clear();
            deptAccount = QString(15, u' ');
            store::Result<bool> found(false);
            if (prac)
                found = prac->seek(str(kod, 6).toStdString(), true);
            if (prac && found && *found) {
                names = trimmedOf(*prac, "NAZWISKO") + u' ' + trimmedOf(*prac, "IMIE");
                ownAccount = textOf(*prac, "KONTO_LUN");
                const QString dept = textOf(*prac, "DZIAL");
                store::Result<bool> hasDept(false);
                if (dz && !dept.trimmed().isEmpty())
                    hasDept = dz->seek(dept.toStdString(), true);
                if (dz && hasDept && *hasDept)
                    deptAccount = textOf(*dz, "KONTO").leftJustified(15, u' ', true);
            }
        }
        const double value = numberOf(*rows, "WARTOSC");
        if (value == 0)
            continue;
        store::Result<bool> found = skl->seek(str(whole(*rows, "KOD_S"), 3).toStdString(), true);
        if (!found || !*found)
            continue;
        const QString account = textOf(*skl, "KONTO").leftJustified(15, u' ', true);
        // A component without the first part of its account is left out of the ledger, counter
        // posting included.
        if (blankAt(account, 1, 3))
            continue;
        const QString side = textOf(*skl, "STRONA") == QLatin1String("MA") ? QStringLiteral("MA") : QStringLiteral("WN");
        // A minus in ZNAK turns the sign and not the side: 100.00 becomes -100.00 on both
        // postings.
        const double amount = textOf(*skl, "ZNAK").trimmed() == QLatin1String("-") ? -value : value;
        Posting p;
        p.dokument = two(list.open.month) + u'_' + four(kod) + u'/' + symbol;
        p.zDnia = date;
        p.opis = (textOf(*skl, "NAZWA").leftJustified(9, u' ', true) + u' ' + names).left(50);
        p.opis2 = period;
        p.kwota = amount;
        p.strona = side;
        p.konto = account.mid(9, 6) == QLatin1String("??????") ? account.left(8) + u'-' + deptAccount.mid(9, 6)
                                                                : account;
        out.push_back(p);

        const QString counter = textOf(*skl, "KONTO_2").leftJustified(15, u' ', true);
        // The second posting reuses p, so document, date, texts and amount agree and the pair
        // balances. Its account is the component's KONTO_2, else the employee's own account when
        // its first 15 characters hold no space, else the settlement account.
        p.strona = side == QLatin1String("WN") ? QStringLiteral("MA") : QStringLiteral("WN");
        if (!blankAt(counter, 1, 3))
            p.konto = counter;
        else if (ownAccount.size() >= 15 && !ownAccount.left(15).contains(u' '))
            p.konto = ownAccount.left(15);
        else
            p.konto = settlementAccount(stdPrac, kod);
        out.push_back(p);
    }
    // Padding to 15 keeps the side out of the account comparison; within an account "MA" comes
    // before "WN".
    std::stable_sort(out.begin(), out.end(), [](const Posting& a, const Posting& b) {
        return a.konto.leftJustified(15) + a.strona < b.konto.leftJustified(15) + b.strona;
    });
    return out;
}

std::vector<Posting> aggregatedPostings(const std::vector<Posting>& detailed, const ShownList& list)
{
    std::vector<Posting> out;
    const QString dokument = two(list.open.month) + u'_' + list.open.symbol.leftJustified(4, u' ', true);
    for (const Posting& d : detailed) {
        // Only the last posting made is compared, so unsorted input would give several postings
        // for one account and side.
        if (!out.empty() && out.back().konto == d.konto && out.back().strona == d.strona) {
            out.back().kwota += d.kwota;
            continue;
        }
        Posting p;
        p.dokument = dokument;
        p.zDnia = postingDate(list.open.year, list.open.month);
        p.opis = periodText(list);
        p.kwota = d.kwota;
        p.strona = d.strona;
        p.konto = d.konto;
        out.push_back(p);
    }
    // Rounded once after summing, which removes binary residue: 0.1 + 0.2 is held as
    // 0.30000000000000004 and becomes 0.3.
    for (Posting& p : out)
        p.kwota = std::round(p.kwota * 100.0) / 100.0;
    return out;
}

bool writePostingFile(const QString& path, const std::vector<Posting>& postings, bool add, QString* error)
{
    const std::string target = path.toStdString();
    const std::string fresh = target + ".new";
    if (fail(store::Table::create(fresh, postingSpec()), error))
        return false;
    // A file left half-written goes; the one in place stays as it was.
    struct Leftover {
        QString path;
        bool keep = false;
        // Declared before the table and cursor, so on an early return it runs after they are
        // destroyed and removes a file they no longer use.
        ~Leftover()
        {
            if (!keep)
                QFile::remove(path);
        }
    } leftover{QString::fromStdString(fresh)};
    {
        auto table = store::Table::open(fresh, {true});
        if (fail(table.status(), error))
            return false;
        store::Cursor out(*table);
        auto put = [&](const FieldValues& values) {
            if (fail(out.appendBlank(), error))
                return false;
            for (const auto& [name, value] : values)
                if (fail(out.replace(name, value), error))
                    return false;
            return true;
        };
        // Earlier rows are copied by field name ahead of the new ones. With add set but no file
        // there, the result is simply a new file.
        if (add && QFile::exists(path)) {
            auto old = store::Table::open(target, {false, true});
            if (fail(old.status(), error))
                return false;
            store::Cursor in(*old);
            for ((void)in.goTop(); !in.eof(); (void)in.skip()) {
                FieldValues row;
                for (const store::FieldDesc& f : (*old)->fields()) {
                    store::Result<store::Value> v = in.get(f.name);
                    if (fail(v.status(), error))
                        return false;
                    row.emplace_back(f.name, *v);
                }
                if (!put(row))
                    return false;
            }
        }
        for (const Posting& p : postings) {
            const store::Value date = toStoreDate(p.zDnia);
            if (!put({{"SYMBOL", "LP"},
                      {"DOKUMENT", p.dokument.toStdString()},
                      {"Z_DNIA", date},
                      {"OPIS", p.opis.toStdString()},
                      {"OPIS_2", p.opis2.toStdString()},
                      {"SYMBOL_K", "LP"},
                      {"DOKUMENT_K", p.dokument.toStdString()},
                      {"Z_DNIA_K", date},
                      {"KWOTA", p.kwota},
                      {"STRONA", p.strona.toStdString()},
                      {"KONTO", p.konto.toStdString()}}))
                return false;
        }
        // Flushed before the rename, so a write error is still reported while the target is
        // untouched.
        if (fail(out.flush(), error))
            return false;
    }
    if (std::rename(fresh.c_str(), target.c_str()) != 0) {
        if (error)
            *error = QStringLiteral("nie można zapisać pliku ") + path;
        return false;
    }
    leftover.keep = true;
    return true;
}

} // namespace zep::payroll
