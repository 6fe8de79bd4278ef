#pragma once

#include "shared/lib/pubvars.h"
#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

// An employee's earnings card: what the open and the closed payroll lists of one month, or of
// a whole year, gave them per salary component. Up to 24 components named in the settings
// (`slp_z1` .. `slp_z24`) are highlighted and come first in that order.

namespace zep::payroll {

// One month offered for the card.
struct CardMonth {
    int rok = 0;
    int miesiac = 0;
    QString opis_mies; // the month's name in capitals
};
// `count` months from the month of `today` backwards, the newest first.
std::vector<CardMonth> cardMonths(const QDate& today, int count);

// One row of the card.
struct CardRow {
    QString znak;      // "X" highlighted, " " otherwise
    int licz_porz = 0; // place among the highlighted (1..24), 999 when not highlighted
    int kod_s = 0;
    QString opis_skl;  // the component's description; empty when no such component exists
    double wartosc = 0;
};

using Highlighted = std::array<int, 24>; // component numbers, 0 for an empty place
Highlighted highlightedComponents(const PublicVars& vars = pub());

// The card of employee `kod` for `month` of `year` (month 0: the whole year), ordered by the
// highlighted place, the rest in the order their components were first met. Reads only the
// list headers of the year by status and period (LST, A_LST tag 2) and each list's rows of the
// employee (LSS, A_SKL tag 1), and the descriptions from SKL; the shared cursors' positions are
// put back. Zero values count nowhere; a component whose values sum to 0 is left out.
std::vector<CardRow> kart_zar_rows(store::Session& areas, int kod, int year, int month,
                                   const Highlighted& highlighted);

// The period as the card names it: "MARZEC - 2017", or "2017 - cały rok".
QString cardPeriod(int year, int month);

// The card's spreadsheet "kart_zar_000012.xls" in `folder` (a setting's text).
QString cardSpreadsheetPath(const QString& folder, int kod);
// Writes every row as the spreadsheet, one column per field of the card; false, with the
// reason in `error`, when it could not be written.
bool writeCardSpreadsheet(const QString& path, const std::vector<CardRow>& rows, QString* error = nullptr);

} // namespace zep::payroll
