/*
 * Reads one payroll list, open or closed, into plain structures for display, and writes an
 * employee's lines to a spreadsheet. walkListRows turns the shown list into a key and walks the
 * matching rows; listRowRecords gathers their record numbers, and listEmployees and employeeLines
 * go back to those records to build and sort their results. The cursor handed to the walk has to
 * stand on the table named by listRowsAlias, because the key and the compared fields differ
 * between open and closed lists.
 */
#include "payroll/list_rows.h"

#include "payroll/list_records.h"
#include "shared/lib/conv.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "shared/lib/xls_writer.h"

#include <algorithm>
#include <map>

namespace zep::payroll {

namespace {

int whole(store::Cursor& c, const char* field) { return int(numberOf(c, field)); }

} // namespace

bool walkListRows(store::Cursor& c, const ShownList& l, int employee, const std::function<void()>& each)
{
    // Padded or cut to exactly 4 characters ("LP" gains two blanks), because it serves both as a
    // fixed-width key part and in the comparison with the SYMBOL field.
    const QString symbol = l.open.symbol.leftJustified(4, u' ', true);
    const QString godz = l.stamp.godz.leftJustified(8, u' ', true);
    // An open list's key has parts of width 4, 2 and 4; an employee number adds 4 more, which
    // narrows the range to that person's rows. A closed list is found by its stamp instead.
    QString key = l.closed ? dtoc(l.stamp.data) + godz + str(l.stamp.numEwid, 6)
                           : str(l.open.year, 4) + str(l.open.month, 2) + symbol;
    if (employee)
        key += str(employee, 4);
    // The seek finds only the start of the range; these field comparisons find its end.
    auto same = [&] {
        if (employee && whole(c, "KOD_P") != employee)
            return false;
        if (l.closed)
            return dateOf(c, "DATA") == l.stamp.data && textOf(c, "GODZ") == godz &&
                   whole(c, "NUM_EWID") == l.stamp.numEwid;
        return whole(c, "ROK") == l.open.year && whole(c, "MIESIAC") == l.open.month && textOf(c, "SYMBOL") == symbol;
    };
    auto failed = [&c](const store::Status& s) {
        if (!s)
            reportStatus(s, QString::fromStdString(c.table().path()));
        return !s;
    };
    store::Result<bool> found = c.seek(key.toStdString());
    if (failed(found.status()))
        return false;
    // No match means a list without rows and counts as success; false is kept for failed reads.
    if (!*found)
        return true;
    // `each` must leave the cursor on its row, since the skip goes on from wherever the cursor
    // then stands.
    while (!c.eof() && same()) {
        each();
        if (failed(c.skip()))
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint32_t>> listRowRecords(store::Cursor& c, const ShownList& l, int employee)
{
    std::vector<std::uint32_t> out;
    if (!walkListRows(c, l, employee, [&] { out.push_back(c.recno()); }))
        return std::nullopt;
    return out;
}

const char* listRowsAlias(const ShownList& l) { return l.closed ? "A_SKL" : "LSS"; }

namespace {

QString source(const ShownList& l) { return l.closed ? QStringLiteral("OLD") : QStringLiteral("AKT"); }

} // namespace

std::vector<ListEmployee> listEmployees(store::Session& session, const ShownList& list, int payout)
{
    std::vector<ListEmployee> out;
    auto rows = ownCursor(session, listRowsAlias(list), 1);
    auto prac = ownCursor(session, "PRAC", 1);
    if (!rows)
        return out;
    // The walk is over before the first go(), so moving this cursor below cannot disturb it. A
    // failed look-up returns the same empty vector as a list without rows.
    auto records = listRowRecords(*rows, list, 0);
    if (!records)
        return out;
    for (std::uint32_t recno : *records) {
        if (!rows->go(recno))
            continue;
        const int kod = whole(*rows, "KOD_P");
        // Key order keeps an employee's rows together, so a changed KOD_P starts a new entry: rows
        // for 7, 7 and 12 give two entries.
        if (out.empty() || out.back().kodP != kod) {
            ListEmployee e;
            e.rok = list.open.year;
            e.miesiac = list.open.month;
            e.symbol = list.open.symbol;
            e.pozP = whole(*rows, "POZ_P");
            e.kodP = kod;
            e.zrodlo = source(list);
            QString surname, first;
            if (prac) {
                store::Result<bool> found = prac->seek(str(kod, 6).toStdString(), true);
                if (found && *found) {
                    surname = trimmedOf(*prac, "NAZWISKO");
                    first = trimmedOf(*prac, "IMIE");
                }
            }
            e.opisPrac = surname + u' ' + first;
            out.push_back(e);
        }
        // The back entry is this row's employee, thanks to the check above. A `payout` of 0 leaves
        // the values at 0.
        if (payout != 0 && whole(*rows, "KOD_S") == payout)
            out.back().wartosc = numberOf(*rows, "WARTOSC");
    }
    std::stable_sort(out.begin(), out.end(), [](const ListEmployee& a, const ListEmployee& b) {
        return a.opisPrac.toUpper() < b.opisPrac.toUpper();
    });
    return out;
}

std::vector<ListLine> employeeLines(store::Session& session, const ShownList& list, int employee)
{
    std::vector<ListLine> out;
    auto rows = ownCursor(session, listRowsAlias(list), 1);
    auto skl = ownCursor(session, "SKL", 1);
    // Employee 0 has to stop here, because listRowRecords takes 0 as no filter and would return
    // everybody's rows.
    if (!rows || employee == 0)
        return out;
    auto records = listRowRecords(*rows, list, employee);
    if (!records)
        return out;
    for (std::uint32_t recno : *records) {
        if (!rows->go(recno))
            continue;
        ListLine l;
        l.rok = list.open.year;
        l.miesiac = list.open.month;
        l.symbol = list.open.symbol;
        l.pozS = whole(*rows, "POZ_S");
        l.kodS = whole(*rows, "KOD_S");
        l.kwota = numberOf(*rows, "KWOTA");
        l.wartosc = numberOf(*rows, "WARTOSC");
        // Record numbers can repeat between the open and the closed table, so `rekord` identifies
        // a row only together with `zrodlo`.
        l.rekord = recno;
        l.zrodlo = source(list);
        if (skl) {
            store::Result<bool> found = skl->seek(str(l.kodS, 3).toStdString(), true);
            if (found && *found) {
                l.opisSkl = trimmedOf(*skl, "OPIS");
                if (trimmedOf(*skl, "RODZAJ") == QLatin1String("D"))
                    l.def = QStringLiteral("T");
            }
        }
        out.push_back(l);
    }
    std::stable_sort(out.begin(), out.end(), [](const ListLine& a, const ListLine& b) { return a.pozS < b.pozS; });
    return out;
}

QString listCaption(const ShownList& list)
{
    return str(list.open.year, 4) + u'-' + QString::number(list.open.month).rightJustified(2, u'0') +
           QStringLiteral(" [") + list.open.symbol.trimmed() + QStringLiteral("]  ") + list.name.trimmed();
}

QString exportBaseName(const ShownList& list)
{
    return str(list.open.year, 4) + u'-' + QString::number(list.open.month).rightJustified(2, u'0') + u'-' +
           list.open.symbol.trimmed();
}

QString exportPath(const QString& folder, const QString& baseName) { return fun_pth(folder) + baseName; }

// The cells of a row must follow the order of `columns`, as only their position ties a value to
// its heading.
bool exportLines(const QString& path, const std::vector<ListLine>& lines, QString* error)
{
    using K = XlsColumn::Kind;
    const std::vector<XlsColumn> columns = {
        {"rok", K::Number},     {"miesiac", K::Number}, {"symbol", K::Text},  {"poz_s", K::Number},
        {"kod_s", K::Number},   {"opis_skl", K::Text},  {"kwota", K::Number, 2}, {"wartosc", K::Number, 2},
        {"rekord", K::Number},  {"zrodlo", K::Text},    {"def", K::Text}};
    std::vector<XlsRow> rows;
    rows.reserve(lines.size());
    for (const ListLine& l : lines)
        rows.push_back({double(l.rok), double(l.miesiac), l.symbol, double(l.pozS), double(l.kodS), l.opisSkl,
                        l.kwota, l.wartosc, double(l.rekord), l.zrodlo, l.def});
    return writeXls(path, columns, rows, error);
}

} // namespace zep::payroll
