#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPrinter;

// Tabular report layouts drawn in code: a title, heading lines, a row of column captions and
// the rows, on as many A4 pages as they take, each page headed again and numbered.

namespace zep::payroll {

struct ReportColumn {
    QString caption;
    double width = 1;     // share of the page's width
    bool right = false;   // numbers stand to the right
};
struct ReportLine {
    QStringList cells;
    bool bold = false;
    double pointSize = 9;
};
struct Report {
    QString title;
    QStringList heading;
    std::vector<ReportColumn> columns;
    std::vector<ReportLine> lines;
    bool landscape = false;
    double pointSize = 9; // of the headings and the column captions
};

// `cut`, when given, gets the number of texts that did not fit their cells even narrowed and
// were cut at the cells' edges.
bool printReport(QPrinter& printer, const Report& report, int* cut = nullptr);

// Where a printout goes: by default the print preview, from which the user picks the printer
// in the print dialog. Tests send it to a PDF file instead.
using PrintRoute = std::function<void(const std::function<void(QPrinter&)>& draw)>;
PrintRoute& reportPrintRoute();

// Prints `report` along the route and makes the current folder the one it was before, so that
// the printer dialog cannot leave another folder current.
void printAlongRoute(const Report& report);

// An amount as the reports show it: "1 234,50".
QString reportAmount(double value);

} // namespace zep::payroll
