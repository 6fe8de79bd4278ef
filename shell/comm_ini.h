#pragma once

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shell/identity.h"
#include "shell/shell_ui.h"

#include <QDate>
#include <QRect>
#include <QString>

namespace zep {

// The suite initialisation, run once by the start-up after the data folder (`p_main`) has
// become the current folder and FOA.MEM has been restored: it declares the shared library's
// public variables, places the application window from SCR.MEM, sets the VAT rates, reads
// the installation identity (from the start folder `cur_dir`; `identity` asks a fresh
// installation for it, nullptr asks nothing), restores KONTO.MEM, restores or writes
// TAB_KUR.MEM and builds the captions' address texts. `today` is the workstation's date.
// False when a settings file failed and the global error handler ended the work (the start-up
// must then stop); true otherwise.
bool comm_ini(ShellUi& ui, DialogPort& port, IdentityPrompt* identity,
              const QDate& today = QDate::currentDate());

// The application window's place and size from `scr_t`, `scr_l`, `scr_w`, `scr_h`: the top
// at least 100, the left at least 20.
QRect scr_geometry(const PublicVars& v = pub());

// `main_adr` and `bri_adr` from the firm lines (`line_adr1`..`line_adr3`, already in the
// program's letters), `line_biuro` and the served firm's `foa_adr1`..`foa_adr3`.
void build_addresses(PublicVars& v = pub());

// The suite initialisation's caption: "(" ap_name " " ap_ver [" biuro rachunkowe"] ") ("
// main_adr ")".
QString comm_ini_caption(const PublicVars& v = pub());
// The application window's caption once a user has logged in.
QString work_caption(const PublicVars& v = pub());

// Settings-file steps of the start-up: a damaged file, or a file that cannot be written, is
// a run-time error for the global error handler. Both give false when the handler ended the
// program's work, true otherwise (also when the handler let the work go on).
// `restoreSettings` sets `*missing` to whether the file was absent.
bool restoreSettings(const QString& path, const QString& pattern, bool* missing = nullptr);
bool saveSettings(const QString& path, const QString& pattern);

// The file `name` in `folder`, found whatever the case of its name.
QString settingsPath(const QString& folder, const QString& name);

// The folder of typ_day.MEM: `path_tday` (relative to the data folder `p_main`), or the data
// folder itself while `path_tday` is empty.
QString typ_day_folder(const PublicVars& v = pub());

} // namespace zep
