#pragma once

#include <QString>

namespace zep {

// The path layer: settings keep the paths users typed in them (`c:\dekrety`, `c:\belton`);
// this turns them into local paths. On Windows a path stays as it is. Elsewhere a drive
// letter maps to a folder of the drives root (`setDrivesRoot`, by default "drives" under the
// user's data folder): "c:\belton\logs" becomes <root>/c/belton/logs; backslashes become
// slashes; a relative path stays relative (to the current folder).
QString localPath(const QString& settingPath);

void setDrivesRoot(const QString& folder);
QString drivesRoot();

// The existing file or folder `name` inside `folder`, found whatever the case of its name
// (the folder itself is taken as given); when none exists, `folder`/`name` as given.
QString findFile(const QString& folder, const QString& name);

// The root of the drive of `path` in the same layer ("c:\" for a path on drive c:, the
// drive's folder elsewhere; "/" for a local absolute path with no drive).
QString driveRoot(const QString& path);

} // namespace zep
