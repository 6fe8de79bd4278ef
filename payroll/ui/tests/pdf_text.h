#pragma once

#include <QProcess>
#include <QString>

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

} // namespace zep::payroll::testing
