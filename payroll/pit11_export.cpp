#include "payroll/pit11.h"

#include "personnel/fields.h"
#include "shared/lib/paths.h"
#include "shared/lib/xls_writer.h"

#include <QDir>

// The persons list as an Excel 5 workbook, one text column per address field.

namespace zep::payroll {

bool pit11ExportList(store::Session& session, const std::vector<std::uint32_t>& records,
                     const QString& folder, QString* error)
{
    static const char* const fields[] = {"IMIE", "NAZWISKO", "KOD_POCZT", "MIASTO", "ADRES", "ADRES_D", "ADRES_M"};
    store::Cursor* shared = session.cursor("PRAC");
    if (!shared) {
        if (error)
            *error = QStringLiteral("Brak tabeli PRAC");
        return false;
    }
    store::Cursor c(shared->sharedTable());
    std::vector<XlsColumn> columns;
    for (const char* f : fields)
        columns.push_back({QString::fromLatin1(f)});
    std::vector<XlsRow> rows;
    for (std::uint32_t recno : records) {
        if (!c.go(recno))
            continue;
        XlsRow row;
        for (const char* f : fields) {
            const QString value = personnel::trimmedOf(c, f);
            row.push_back(value.isEmpty() ? XlsCell{} : XlsCell{value});
        }
        rows.push_back(row);
    }
    const QString local = localPath(folder);
    QDir().mkpath(local);
    return writeXls(QDir(local).filePath(QStringLiteral("LIST_PRC.xls")), columns, rows, error);
}

} // namespace zep::payroll
