/*
 * Lays out four printouts as HTML and hands each to printHtml(): a contract with its bill, a list
 * of contracts, a payroll list and a person's earnings card. The three lists work alike: one pass
 * over the rows formats the cells and adds up the totals, and table() turns both into markup. Free
 * text is escaped once, by table() for its cells and headings, and by the painters or firm() for
 * what stands outside a table.
 */
#include "contracts/ui/printouts.h"

#include "contracts/ui/report_output.h"
#include "shared/lib/conv.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"

#include <QPrinter>

namespace zep::contracts {

namespace {

QString money(double v) { return decimalText(v, 2); }
QString day(const QDate& d) { return d.isValid() ? dtoc(d) : QString(); }

// The result is already escaped, so callers insert it as it is. A main_adr that is missing or not
// text gives an empty line.
QString firm()
{
    QStringList lines;
    for (const char* name : {"main_adr"}) {
        const PubValue* v = pub().find(QString::fromLatin1(name));
        if (v && std::holds_alternative<QString>(*v))
            lines << std::get<QString>(*v).trimmed();
    }
    return esc(lines.join(u' '));
}

// Cells and headings must arrive as plain text: one escaped beforehand would print its escape
// codes. The number of cells is not compared with the headings, so each row and the total need one
// for every column, blanks included. An empty total leaves out the bold last row.
QString table(const QStringList& heads, const std::vector<QStringList>& rows, const QStringList& total = {})
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    for (const QString& h : heads)
        html += QStringLiteral("<th>") + esc(h) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    auto row = [&](const QStringList& cells, bool bold) {
        html += QStringLiteral("<tr>");
        for (const QString& c : cells)
            html += (bold ? QStringLiteral("<td><b>") : QStringLiteral("<td>")) + esc(c) +
                    (bold ? QStringLiteral("</b></td>") : QStringLiteral("</td>"));
        html += QStringLiteral("</tr>");
    };
    for (const QStringList& r : rows)
        row(r, false);
    if (!total.isEmpty())
        row(total, true);
    return html + QStringLiteral("</table>");
}

} // namespace

// Number and date are taken from the first row alone, so the rows must all belong to one list;
// with no rows the title is empty.
QString listTitle(const std::vector<ContractRow>& rows)
{
    if (rows.empty())
        return QString();
    return strzero(rows.front().numer, 5) + QStringLiteral("   z dnia: ") + day(rows.front().dataLp);
}

void paint_um_zlec(QPrinter& printer, const Uone& one)
{
    const ContractData& d = one.data;
    // Only an exact "D" prints as "UMOWA O DZIEŁO"; any other type, an empty one too, prints as
    // "UMOWA ZLECENIE".
    const QString kind = d.typ == QStringLiteral("D") ? QStringLiteral("UMOWA O DZIEŁO")
                                                      : QStringLiteral("UMOWA ZLECENIE");
    const QString person = esc(one.imie.trimmed() + u' ' + one.nazwisko.trimmed());
    // The values go in through one arg() call, which fills the places in a single pass, so a "%1"
    // inside a text stays as typed.
    QString html = QStringLiteral("<p>%1</p><h2 align=\"center\">%2 nr %3</h2>"
                                  "<p align=\"center\">z dnia %4</p>")
                       .arg(firm(), kind, esc(one.umowa), day(d.zDnia));
    html += QStringLiteral("<p>Zleceniobiorca: <b>%1</b></p><p>Okres: od %2 do %3</p><p>%4</p>")
                .arg(person, day(d.dataOd), day(d.dataDo), esc(d.tresc));
    html += QStringLiteral("<p>Wynagrodzenie brutto: <b>%1 zł</b></p>").arg(money(d.calc.gross));
    // A missing or non-text um_osoba leaves the name blank, and the contract is printed all the
    // same.
    const PubValue* rep = pub().find(QStringLiteral("um_osoba"));
    html += QStringLiteral("<p>Zleceniodawca: %1</p><br/><br/>")
                .arg(rep && std::holds_alternative<QString>(*rep) ? esc(std::get<QString>(*rep)) : QString());

    html += QStringLiteral("<h2 align=\"center\">RACHUNEK do umowy nr %1</h2>").arg(esc(one.umowa));
    // Matched by position with the rates and amounts: index 2 pairs "ubezp. chorobowe" with
    // rates[2] and amounts[2]. A change in the order of the contributions has to be made here too.
    const char* names[kContributions] = {"ubezp. emerytalne", "ubezp. rentowe", "ubezp. chorobowe",
                                         "ubezp. zdrowotne (odliczane)", "ubezp. zdrowotne (nieodliczane)",
                                         "ubezp. emerytalne (zleceniodawca)", "ubezp. rentowe (zleceniodawca)",
                                         "ubezp. wypadkowe", "Fundusz Pracy", "FGŚP"};
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Wartość brutto"), QString(), money(d.calc.gross)});
    // Each contribution gets a line even when its amount is 0, so the bill keeps the same rows for
    // every contract.
    for (int c = 0; c < kContributions; ++c)
        rows.push_back({QString::fromUtf8(names[c]), money(d.calc.rates[c]) + u'%',
                        money(d.amounts.amounts[c])});
    rows.push_back({QStringLiteral("koszty uzyskania przychodu"), money(d.calc.costPercent) + u'%',
                    money(d.amounts.costs)});
    rows.push_back({QStringLiteral("podstawa opodatkowania"), QString(), money(one.podstawa)});
    rows.push_back({QStringLiteral("zaliczka na podatek"), money(d.calc.taxRate) + u'%',
                    money(d.amounts.taxAdvance)});
    // The payout is printed as held in the data, not added up from the lines above, since some of
    // those are bases and not deductions.
    html += table({QStringLiteral("Pozycja"), QStringLiteral("Stawka"), QStringLiteral("Kwota")}, rows,
                  {QStringLiteral("Do wypłaty"), QString(), money(d.amounts.payout)});
    html += QStringLiteral("<br/><p>%1 ....................</p>").arg(person);
    printHtml(printer, html);
}

void paint_new_ums(QPrinter& printer, const std::vector<ContractRow>& rows, const QString& op_um)
{
    std::vector<QStringList> cells;
    // The totals add the values as held and are formatted once, at the end. In the total row,
    // blank cells under the columns that are not summed keep the two sums in their places.
    double gross = 0, payout = 0;
    for (const ContractRow& r : rows) {
        cells.push_back({day(r.zDnia), r.umowa, QString::number(r.kontrahent), money(r.wartosc),
                         money(r.wyplata), r.rodzajZ, r.rodzajI});
        gross += r.wartosc;
        payout += r.wyplata;
    }
    const QString html = QStringLiteral("<p>%1</p><h3>%2</h3>").arg(firm(), esc(op_um)) +
                         table({QStringLiteral("Data"), QStringLiteral("Umowa"), QStringLiteral("Prc.ID"),
                                QStringLiteral("Wartość"), QStringLiteral("Do wypłaty"),
                                QStringLiteral("Rdz.1"), QStringLiteral("Rdz.2")},
                               cells,
                               {QStringLiteral("Razem"), QString(), QString(), money(gross),
                                money(payout), QString(), QString()});
    printHtml(printer, html);
}

void paint_lista_plac(QPrinter& printer, const std::vector<ContractRow>& rows,
                      const QStringList& persons, const QString& op_um)
{
    std::vector<QStringList> cells;
    double gross = 0, tax = 0, payout = 0;
    // The index serves twice: for the running number, which starts at 1, and for the person,
    // matched by position. A list of persons shorter than the rows leaves the name empty.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ContractRow& r = rows[i];
        cells.push_back({QString::number(i + 1), r.umowa, i < std::size_t(persons.size()) ? persons[int(i)] : QString(),
                         money(r.wartosc), money(r.podatek), money(r.wyplata), day(r.dnia), r.podstawa});
        gross += r.wartosc;
        tax += r.podatek;
        payout += r.wyplata;
    }
    // Only the heading goes through arg(); the table is appended afterwards, so a percent sign in
    // a cell is not taken for a place to fill.
    const QString html =
        QStringLiteral("<p>%1</p><h3>Lista płac umów zleceń nr %2</h3>").arg(firm(), esc(op_um)) +
        table({QStringLiteral("Lp."), QStringLiteral("Umowa"), QStringLiteral("Zleceniobiorca"),
               QStringLiteral("Wartość"), QStringLiteral("Podatek"), QStringLiteral("Do wypłaty"),
               QStringLiteral("Data wypl."), QStringLiteral("Podst.zapl.")},
              cells,
              {QString(), QStringLiteral("Razem"), QString(), money(gross), money(tax), money(payout),
               QString(), QString()});
    printHtml(printer, html);
}

void paint_lista_zar(QPrinter& printer, const std::vector<ContractRow>& rows, int kdp,
                     const QString& ops, const QDate& odd, const QDate& dod)
{
    std::vector<QStringList> cells;
    double gross = 0, costs = 0, tax = 0, payout = 0;
    for (const ContractRow& r : rows) {
        // The month is that of the payroll list, not of the contract: a list dated 2026-03-14
        // gives "2026.03", and a row with no list date gets an empty month.
        cells.push_back({r.dataLp.isValid() ? r.dataLp.toString(QStringLiteral("yyyy.MM")) : QString(),
                         listNumberText(r.numer, r.dataLp), r.umowa, money(r.wartosc), money(r.koszt),
                         money(r.podatek), money(r.wyplata)});
        gross += r.wartosc;
        costs += r.koszt;
        tax += r.podatek;
        payout += r.wyplata;
    }
    const QString html =
        QStringLiteral("<p>%1</p><h3>Karta zarobkowa - umowy cywilnoprawne</h3>"
                       "<p>Pracownik: %2 (%3)</p><p>Okres od: %4 do: %5</p>")
            .arg(firm(), esc(ops), QString::number(kdp), day(odd), day(dod)) +
        table({QStringLiteral("Miesiąc"), QStringLiteral("Lista"), QStringLiteral("Umowa"),
               QStringLiteral("Wartość"), QStringLiteral("Koszty"), QStringLiteral("Podatek"),
               QStringLiteral("Do wypłaty")},
              cells,
              {QStringLiteral("Razem"), QString(), QString(), money(gross), money(costs), money(tax),
               money(payout)});
    printHtml(printer, html);
}

} // namespace zep::contracts
