#pragma once

#include "payroll/ui/report_print.h"

#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zep::payroll::testing {

// The text of a PDF as pdftotext reads it, layout kept; empty when it could not be read.
inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// While it lives, printouts go to PDF files of a folder of its own; `text` is the last one's.
class PdfPrints {
public:
    PdfPrints() : m_saved(reportPrintRoute())
    {
        reportPrintRoute() = [this](const std::function<void(QPrinter&)>& draw) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString pdf = m_dir.filePath(QStringLiteral("print%1.pdf").arg(++printed));
            printer.setOutputFileName(pdf);
            draw(printer);
            text = pdfText(pdf);
        };
    }
    ~PdfPrints() { reportPrintRoute() = m_saved; }
    PdfPrints(const PdfPrints&) = delete;
    PdfPrints& operator=(const PdfPrints&) = delete;

    int printed = 0;
    QString text;

private:
    QTemporaryDir m_dir;
    PrintRoute m_saved;
};

} // namespace zep::payroll::testing
