/*
 * Joins folder and file name into a path for restoreMem and saveMem, and turns a failed write into
 * a message box plus a false result.
 */
#include "payroll/ui/settings_file.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"

#include <QDir>
#include <QFileInfo>

namespace zep::payroll {

void restoreSettings(const QString& folder, const QString& file, const QString& pattern, PublicVars& vars)
{
    const QString path = QDir(folder).filePath(file);
    // A missing file is no error: the variables keep the values they had.
    if (QFileInfo::exists(path))
        restoreMem(path, pattern, vars);
}

bool saveSettings(const QString& folder, const QString& file, const QString& pattern, const PublicVars& vars)
{
    const QString path = QDir(folder).filePath(file);
    QString error;
    if (saveMem(path, pattern, vars, &error))
        return true;
    dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + path + QLatin1Char('\n') + error,
                      QStringLiteral("Błąd zapisu"), 48);
    return false;
}

} // namespace zep::payroll
