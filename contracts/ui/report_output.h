#pragma once

#include <QString>

#include <functional>

class QPrinter;

// Where the contract printouts go: by default a print preview from which the user prints to
// the printer chosen in the printer dialog; tests send them to a PDF file instead. After a
// printout the folder that was current before (the data folder) is made current again.

namespace zep::contracts {

using ReportPainter = std::function<void(QPrinter&)>;
using ReportSink = std::function<void(const QString& layout, const ReportPainter& paint)>;

// The sink in force; an empty function means the print preview.
ReportSink& reportSink();

// Prints the layout `layout` ("um_zlec", "new_ums", "lista_plac", "lista_zar") through the
// sink in force.
void printReport(const QString& layout, const ReportPainter& paint);

// A report body as HTML laid on the printer's page.
void printHtml(QPrinter& printer, const QString& html);

// Text made safe for the HTML of a report.
QString esc(const QString& text);

} // namespace zep::contracts
