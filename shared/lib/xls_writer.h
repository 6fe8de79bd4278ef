#pragma once

#include "shared/store/cursor.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <variant>
#include <vector>

// Excel 5 workbooks (BIFF5 records in the "Book" stream of a compound document), as the
// program's spreadsheet exports write them: a header row of column names, then one row per
// record; text in code page 1250, numbers as numbers, dates as dates (shown yyyy.mm.dd),
// logical values as booleans. A sheet holds at most 16,384 rows, so longer tables go on in
// further sheets ("Arkusz2", ...), each with its header row.

namespace zep {

struct XlsColumn {
    enum class Kind { Text, Number, Date, DateTime, Logical };
    QString name;
    Kind kind = Kind::Text;
    int decimals = 0; // numbers: shown with this many decimals (0: as they come)
};

// One cell: empty, text, number, date (a null QDate is empty), date and time, or logical.
using XlsCell = std::variant<std::monostate, QString, double, QDate, QDateTime, bool>;
using XlsRow = std::vector<XlsCell>;

// The workbook's bytes. A text that code page 1250 cannot hold gives an empty array and the
// reason in `error`; a text over 255 characters is cut there (the most a cell of this format
// holds). `sheet` names the first sheet (up to 31 characters).
QByteArray xlsWorkbook(const std::vector<XlsColumn>& columns, const std::vector<XlsRow>& rows,
                       const QString& sheet, QString* error = nullptr);

// Writes the workbook to `path` whole or not at all (a temporary file renamed into place);
// false, with the reason in `error`, when it could not be written. The first sheet is named
// after the file.
bool writeXls(const QString& path, const std::vector<XlsColumn>& columns, const std::vector<XlsRow>& rows,
              QString* error = nullptr);

// The columns of a cursor's table (field names as headers; C and M as text, N/F/I/Y/B as
// numbers, D dates, T date-times, L logical) and its visible records in its order from the
// top; the cursor is left at the end of the table. False when a record could not be read.
bool cursorRows(store::Cursor& cursor, std::vector<XlsColumn>& columns, std::vector<XlsRow>& rows,
                QString* error = nullptr);
bool writeXls(const QString& path, store::Cursor& cursor, QString* error = nullptr);

} // namespace zep
