#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Line-by-line printing on character printers, as the suite's sales programs print some of
// their documents. This program prints its own documents through Qt Print Support; these
// routines stay in the shared library for the suite's other programs.
//
// Output (`pri_prn`): "0" the text file RAPORT.TXT in the data folder (the current folder),
// shown afterwards; "W" the system printer chosen in the print dialog (the lines are gathered
// and handed to the printing hook at stop_druk); otherwise the number of a parallel port,
// which is the device /dev/lp<number - 1> here.

namespace zep {

// The control texts of one printer language (`pri_prt`: "P" PCL with scaling and
// orientation, "H" PCL without them, "E" Epson ESC/P, anything else none).
struct PrinterControls {
    QString scl1, scl0, land1, land0, nlq1, nlq0, n1, n0, und1, und0;
    QString p5, p10, p12, p15, p20, wysuw;
};
PrinterControls printerControlsFor(const QString& language, const QString& symbolSet);
// The texts that the last sprawdz_druk set.
const PrinterControls& printerControls();

struct LinePrinterHooks {
    // Prints the gathered lines of a "W" printout on the printer the user chooses; false
    // when the user cancelled or printing failed. Empty: "W" output cannot begin.
    std::function<bool(const QByteArray& text)> printText;
    // Shows a text file (RAPORT.TXT after a "0" printout) to the user.
    std::function<void(const QString& path)> showTextFile;
};
LinePrinterHooks& linePrinterHooks();

// Sets the control texts for `pri_prt` and directs the output by `pri_prn`; true when output
// may begin (for a port: whether the printer is ready). The argument is ignored.
bool sprawdz_druk(const QString& mode = QString());
// Ends the printout: a "W" printout goes to the printer, RAPORT.TXT is shown.
void stop_druk();
// One line: recoded from code page 1250 to `pd_tppl`; gathered in `glob_line` while
// `fisk_ek` is true, else written out.
void ldr(const QString& line = QString());
// `number` through `picture`, trimmed, so that its last character falls in column `column`
// (from 0) of the current line.
void dr_liczba(double number, const QString& picture, int column);
// The firm heading; adds the number of lines it printed to `ll`.
void firm_nagl(int& ll);

} // namespace zep
