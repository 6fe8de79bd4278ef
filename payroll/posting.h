#pragma once

#include "shared/lib/pubvars.h"
#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QDate>
#include <QString>

#include <vector>

// The ledger posting file of a closed payroll list for the suite's accounting program: a
// dBase III table "LPyymmdd.LUN" (the last day of the list's month) of double-entry postings,
// each value of the list once on the debit side "WN" and once on the credit side "MA", either
// in detail or summed per account and side.

namespace zep::payroll {

// A closed list, named by its closing stamp.
struct ClosedListRef {
    int year = 0;
    int month = 0;
    QString symbol; // 4 characters as stored
    QDate data;
    QString godz;
    int numEwid = 0;
};

// The closed list of the current record of an ARCH_LST cursor.
ClosedListRef closedListOf(store::Cursor& alst);

struct Posting {
    QString dokument;
    QString opis;
    QString opis_2;
    double kwota = 0;
    QString strona; // "WN" or "MA"
    QString konto;  // 15 characters
};

// The last day of the list's month, and the file's name for it ("LP170331.LUN").
QDate postingDate(int year, int month);
QString postingFileName(int year, int month);

// The postings of every non-zero value of the list whose component has an account, two per
// value, in account and side order (postings of one account and side in the order made).
// Reads the aliases A_SKL, PRAC, DZ and SKL; `stdPrac` is the settlement account with
// employees ("230-0000"). A failing read has met the global error handler and ends the walk.
std::vector<Posting> detailedPostings(store::Session& areas, const ClosedListRef& list,
                                      const QString& stdPrac);
// One posting per account and side of `detailed` (in its order), with the sum of the run.
std::vector<Posting> aggregatedPostings(const std::vector<Posting>& detailed, const ClosedListRef& list);

// Writes `rows` as the posting file `path`, dated `date`, in place of a file of that name.
// False, with the reason in `error`, when the file could not be written (the old file is then
// left as it was).
bool writePostingFile(const QString& path, const QDate& date, const std::vector<Posting>& rows,
                      QString* error = nullptr);

// The whole request of the payroll lists window's "Dekretacja dla LUN" for the closed list
// `list` (its caption as the window shows it in `caption`): asks, builds the postings (summed
// when `aggregated`), and writes them into the folder `std_deks`, replacing the month's file
// without a question when it exists. Ends with the timed "Gotowe..." titled with the file's
// path; a failed write is told to the user. True when a file was written.
bool dekretacja_lun(store::Session& areas, const ClosedListRef& list, const QString& caption,
                    bool aggregated, const PublicVars& vars = pub());

} // namespace zep::payroll
