#pragma once

#include "shared/store/cursor.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The reminder file `pr_info.txt`: the fixed-term contracts ending and the medical
// examinations due within the next `std_dni` days.

namespace zep::personnel {

// The lines of the reminder text for `today` and a horizon of `days`: the heading, an empty
// line, then one line per deadline in sort-name order (for one employee the contract end
// before the examination). A date is listed when it lies strictly between today and today
// plus `days`. The register is walked in sort-name order and put back on the employee that
// was current (none when it stood after its last row); it stays in sort-name order.
QStringList reminderLines(store::Cursor& prac, int days, const QDate& today);

// Writes `lines` to `path` in code page 1250, each ended by CR LF, replacing an earlier file.
// False when the file could not be written.
bool writeReminderFile(const QString& path, const QStringList& lines);

// The file's name in the data folder.
inline constexpr const char* kReminderFile = "pr_info.txt";

} // namespace zep::personnel
