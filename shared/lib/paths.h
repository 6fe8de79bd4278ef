#pragma once

#include <QString>

namespace zep {

// The path layer: settings keep the paths users typed in them (`c:\dekrety`, `c:\belton`);
// this turns them into local paths. On Windows a path stays as it is. Elsewhere a drive
// letter maps to a folder of the drives root (`setDrivesRoot`, by default "drives" under the
// user's data folder): "c:\belton\logs" becomes <root>/c/belton/logs; backslashes become
// slashes; a relative path stays relative (to the current folder). Each component that
// exists on disk is spelt as on disk whatever the case written ("C:\BELTON\Logs" finds an
// existing <root>/c/belton/logs); from the first component that does not exist on, the rest
// stays as given.
QString localPath(const QString& settingPath);

// The file a path setting names, as the user finds it on this system: the local path made
// absolute, with the system's separators. For the messages that tell where a file was written.
QString shownPath(const QString& settingPath);

void setDrivesRoot(const QString& folder);
QString drivesRoot();

// The existing file or folder `name` inside `folder`, found whatever the case of its name
// (the folder itself is taken as given; `name` may hold several components, each looked up
// in turn); when none exists, `folder`/`name` as given.
QString findFile(const QString& folder, const QString& name);

// The root of the drive of `path` in the same layer ("c:\" for a path on drive c:, the
// drive's folder elsewhere, "<root>/c/"; "/" for a local absolute path with no drive). The
// result always ends with the separator, so a file name can be appended to it.
QString driveRoot(const QString& path);

// A data folder setting (`sys_dir`) as a local absolute path: its drive mapped as localPath
// maps it, a folder without a drive or root taken from `startFolder`. Empty for an empty
// setting.
QString resolveDataFolder(const QString& setting, const QString& startFolder);

// The data folder as a local absolute path, the one answer for every part of the program:
// `p_main` once the start-up has set it (the folder it made current); before that `sys_dir`
// resolved against the start folder `cur_dir`. Empty when neither is set.
QString dataFolder();
// A file of the data folder (found whatever the case of its name; the name as given when
// none exists); `name` alone when there is no data folder yet.
QString dataFolderPath(const QString& name);

} // namespace zep
