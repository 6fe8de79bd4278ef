/*
 * Hands a report's painter to the sink that is set or, with none set, to a print preview, and
 * afterwards restores the folder that was current.
 */
#include "contracts/ui/report_output.h"

#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace zep::contracts {

ReportSink& reportSink()
{
    static ReportSink sink;
    return sink;
}

void printReport(const QString& layout, const ReportPainter& paint)
{
    const QString folder = QDir::currentPath();
    if (reportSink()) {
        reportSink()(layout, paint);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(layout);
        QPrintPreviewDialog preview(&printer);
        // The preview asks for the pages again when it is refreshed or printed, so a painter must
        // be able to run more than once.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* p) { paint(*p); });
        preview.exec();
    }
    QDir::setCurrent(folder);
}

void printHtml(QPrinter& printer, const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

QString esc(const QString& text) { return text.toHtmlEscaped(); }

} // namespace zep::contracts
