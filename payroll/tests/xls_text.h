#pragma once

#include <QProcess>
#include <QString>

#include <optional>

namespace zep::payroll::testing {

// The first sheet of an Excel file as python3-xlrd reads it, one line per row with the cells
// joined by "|"; nothing when xlrd is not there or could not read the file.
inline std::optional<QString> xlsSheetText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import xlrd,sys\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))\n"),
             path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace zep::payroll::testing
