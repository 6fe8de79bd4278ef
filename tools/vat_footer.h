#pragma once

#include <QStringList>

// The VAT summary of an invoice footer: net, VAT and gross per rate, in the fixed order of
// rates, at least five rates shown.
//
// Reads the public array `vat_tr` (rate, net, VAT; `vat_tr_lp` rows), `vat_tr_typ`, `glob_vat_a`
// and `glob_vat_b`; writes the array `vat_stopka` (10 rows: rate text, net, VAT) and
// `vat_sum_netto`, `vat_sum_vat`, `vat_sum_brutto`.

namespace zep {

// Rebuilds the footer. A rate outside the known ones is not dropped: it gets a row of its own
// after the known rates and counts in the totals. The totals are the sums of the rows shown: a
// rate beyond the tenth row has no row and counts in no total. The rates that are unknown or
// have no row are named in the result (and in a message) so the user can correct the invoice.
// Empty result: every rate was known and shown.
QStringList fill_stopka();

} // namespace zep
