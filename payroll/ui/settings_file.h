#pragma once

#include "shared/lib/pubvars.h"

#include <QString>

// The settings files that the declaration windows edit, in the data folder.

namespace zep::payroll {

// Restores `file` of `folder` over the variables of `pattern` when the file exists.
void restoreSettings(const QString& folder, const QString& file, const QString& pattern, PublicVars& vars);

// Saves the variables of `pattern` into `file` of `folder`; false after telling the user why
// it could not be written (the window then stays open with what was typed).
bool saveSettings(const QString& folder, const QString& file, const QString& pattern, const PublicVars& vars);

} // namespace zep::payroll
