#pragma once

#include "shared/lib/fiscal.h"

#include <QByteArray>
#include <QString>

// Retail receipts and the two reports of a fiscal printer reached through a system printer:
// the receipt lines of the public table `tb_fisk` (`lp_fisk` rows; -1 the report without
// dates, -2 the report of a period) become the printer's escape-sequence commands, each
// line framed as [DC2] ESC "P" text checksum ESC "\", sent raw.

namespace zep {

// Where the raw command lines go: the system printer named `fisk_d_name`. The spooler one
// hands them to `lp` as a raw job (an argument list, no shell); tests install a recorder.
class FiscalDevice {
public:
    virtual ~FiscalDevice() = default;
    // True when the printer took the whole job.
    virtual bool send(const QString& printer, const QByteArray& data) = 0;
};
FiscalDevice& fiscalDevice();
void setFiscalDevice(FiscalDevice* device); // nullptr: the spooler

// Prints the receipt (or report) that `tb_fisk` and `lp_fisk` hold. `priceKind` "N" net
// prices, "M" net with the "M" rate letters, anything else gross; `advance` already received.
// `description`: the receipt's text, or the period's two dates (yyyy.mm.dd, the first in its
// first ten characters, the second in its last ten). False when fiscal printing is off, no
// printer is named, a line's rate has no letter, or the printer did not take the job; true
// when it was printed or there was nothing to print. While `fisk_ek` is true the lines are
// gathered in `glob_line` instead.
bool fisk_fak(const QString& description = QString(), const QString& priceKind = QStringLiteral("N"),
              double advance = 0);

// The second route: the receipt of the first `lp_fisk` rows of `tb_fisk` handed to the suite's
// communication program (fiscalise() of the shared library). `lp_fisk` 0 or below holds no
// receipt: nothing is run (unless the description is the command "3LINIE"). True when the
// receipt was fiscalised or there was nothing to fiscalise.
bool fisk_hd(const FiscalReceipt& receipt = {});

} // namespace zep
