#pragma once

#include <QDate>
#include <QString>

// The suite's exchange with its accounting program (the accounting package file ".cLUN") and
// small look-ups of the suite's shared data.

namespace zep {

// The date as yyyy-mm-dd; "0000-00-00" for the empty date.
QString dto_(const QDate& date);
// The date as yymmdd.
QString dt6(const QDate& date);

// Writes the accounting package of the source cursor `source` (one row a posting line, in
// document order) into `target` with its extension replaced by ".cLUN", whole, replacing an
// existing file, texts in code page 1250, lines ended by CR LF. `omit` leaves out the tags
// whose values are empty; `vat` (a cursor alias, empty for none) adds the VAT entries of each
// document. False, writing nothing, when `source` is not open or the file cannot be written
// whole.
bool gen_cLUN(const QString& source, const QString& target, bool omit = true, const QString& vat = QString());

// The code between two "#" marks: the 17 characters when a "#" stands 18 places after the
// first, else the 10 characters when one stands 11 places after it, else the empty text.
QString ko_gib(const QString& text);

// Whether `date` is on or after the minimum operation date `rtc_min_dat` (yyyymmdd; none:
// any date is). With `show`, a date before it is refused with a message.
bool is_dat_ok(const QDate& date, bool show);

// The payment arrears of the contractor with `nip` from the suite's shared data (`ODC`, tag
// 1), as one text; empty when the contractor is not there.
QString fun_zaleg(const QString& nip);
// The quantities of goods `code` held by the branches (`ODZ`, tag 1), the workstation's own
// branch (characters 26 and 27 of `std_param`) left out while `ownBranch` is "NIE".
QString info_odz(const QString& code, const QString& ownBranch = QStringLiteral("NIE"));

} // namespace zep
