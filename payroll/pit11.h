#pragma once

#include "personnel/year_sums.h"
#include "shared/lib/pubvars.h"
#include "shared/store/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <set>

// The annual PIT-11 tax information: the boxes of the form from the closed payroll values of
// the year (through the box definitions of P11_2.MEM) and the contracts that stand on a
// contract payroll list of the year, the period, the layout of the year, and the persons to
// be listed.

namespace zep::payroll {

// The 34 boxes that have a definition, in their fixed order.
const std::array<int, 34>& pit11Boxes();

// A box's number on the forms of versions 14, 15 and 17; 0 where that version has no such box.
struct Pit11BoxNumbers {
    int v14, v15, v17;
};
Pit11BoxNumbers pit11BoxNumbers(int box);
// "pole 34 / 36 / 36" ("--" for a version without the box).
QString pit11BoxLabel(int box);

// The five component numbers of a box (`pNN_1`..`pNN_5`).
std::array<int, 5> pit11Definition(int box, const PublicVars& vars = pub());

// The two page layouts of a year.
struct Pit11Layout {
    QString first, second;
    int version; // the form's version whose box numbers the layout prints: 14, 15 or 17
};
Pit11Layout pit11Layout(int year);

// Availability and the period shown for the employee whose PRAC record is current.
struct Pit11Availability {
    bool available = false;
    personnel::Pit11Period period;
};
Pit11Availability pit11Refresh(store::Session& session, int kod, int year);

// The printed period: from the start of employment or 1 January to the dismissal or
// 31 December, whatever the shown period's end.
personnel::Pit11Period pit11PrintPeriod(const personnel::Pit11Period& shown, const QDate& hired,
                                        const QDate& dismissed, int year);

// The box values of one person and year: every box from its definition over the closed
// values, then the contracts whose contract payroll list is dated in the year.
std::map<int, double> pit11BoxValues(store::Session& session, int kod, int year,
                                     const PublicVars& vars = pub());

// The tax office's four names trimmed and joined by blanks, and the municipality's two
// descriptions with blanks turned into "_" (empty when not found).
QString pit11TaxOffice(store::Session& session, int urzad);
QString pit11Municipality(store::Session& session, const QString& gmina);

// The persons with closed values in the year (their numbers). The shared PRAC record is put
// back where it stood.
std::set<int> pit11Marked(store::Session& session, int year);

// Everything one printed form shows.
struct Pit11Form {
    int year = 0;
    Pit11Layout layout;
    personnel::Pit11Period period;
    int koszt = 1; // costs of obtaining income, option 1..4
    int pitr = 2;  // PIT-R, 1 yes, 2 no
    std::map<int, double> boxes;
    QString pr_urz, pr_gm;
    // The person.
    QString nazwisko, imie, pesel, nip, dataUr, kraj, wojew, kodPoczt, miasto, adres, adresD, adresM;
    // The payer (p11_*).
    QString p_nip, p_nazwa, p_kraj, p_wojew, p_powiat, p_gmina, p_ulica, p_dom, p_lok, p_miasto,
        p_kodp, p_poczta, p_imie, p_nazwisko;
};

// Builds the form of the person whose PRAC record is current in `session`, and stores the
// box values (`p34`..`p78`), the period and the options in `vars` as the layouts read them.
Pit11Form pit11Prepare(store::Session& session, int year, const personnel::Pit11Period& shown,
                       int koszt, int pitr, PublicVars& vars = pub());

// The persons list's spreadsheet: IMIE, NAZWISKO, KOD_POCZT, MIASTO, ADRES, ADRES_D, ADRES_M
// of the listed persons (PRAC record numbers, in order) as the Excel 5 workbook LIST_PRC.xls in
// `folder` (created when missing). False with the reason when it cannot be written; an earlier
// file is replaced only by a whole new one.
bool pit11ExportList(store::Session& session, const std::vector<std::uint32_t>& records,
                     const QString& folder, QString* error = nullptr);

} // namespace zep::payroll
