#pragma once

#include "payroll/list_rows.h"
#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <vector>

// The ledger posting file of a closed payroll list for the suite's accounting program: a
// dBase III table LPyymmdd.LUN of double-entry postings (each amount on "WN" and on "MA"),
// detailed (two postings per value) or aggregated (one per account and side).

namespace zep::payroll {

struct Posting {
    QString dokument;
    QDate zDnia;
    QString opis;
    QString opis2;
    double kwota = 0;
    QString strona;
    QString konto;
};

// The last day of the list's month, and the file name "LP" + that day as yymmdd + ".LUN".
QDate postingDate(int year, int month);
QString postingFileName(int year, int month);

// The second side's account built from the settlement account (`std_prac`) for an employee.
QString settlementAccount(const QString& stdPrac, int employee);

// The postings of the closed list, ordered by account and side (equal ones in the order made).
std::vector<Posting> detailedPostings(store::Session& session, const ShownList& list, const QString& stdPrac);
// One posting per account and side with the sum of its amounts, in the same order.
std::vector<Posting> aggregatedPostings(const std::vector<Posting>& detailed, const ShownList& list);

// Writes the postings to `path` whole or not at all (a new table renamed into place). With
// `add`, the rows the file holds already stay before the new ones. False with the reason.
bool writePostingFile(const QString& path, const std::vector<Posting>& postings, bool add, QString* error = nullptr);

} // namespace zep::payroll
