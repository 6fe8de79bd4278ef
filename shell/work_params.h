#pragma once

#include "shared/lib/pubvars.h"

#include <QString>
#include <QStringList>

#include <array>

// The installation's working settings as the work parameters window keeps them: the active
// month (MIESIAC.MEM), the payroll printout and earnings card components and the limited day
// types (SLP.MEM), the reminder days, settlement account and postings folder (STD.MEM), the
// lending register's folder (VOR.MEM) and the multi-firm redirection (PATHS.MEM). All files
// live in the data folder; folders in them are written as the user typed them.

namespace zep
{

// The data folder's settings files over their public variables, in the order MIESIAC.MEM,
// STD.MEM, SLP.MEM, VOR.MEM, PATHS.MEM; a missing or damaged file is passed over.
void restoreWorkParameters(const QString& dataFolder, PublicVars& vars = pub());

// "ok" when VOR.DBC is in `folder` (the data folder when it is blank), else "brak".
QString lendingMarker(const QString& folder, const QString& dataFolder);
// "ok" when the folder exists, else "brak".
QString folderMarker(const QString& folder);

// One redirection folder: its variable, its label and the file that marks a folder holding
// what it should.
struct Redirection {
    const char* variable;
    const char* label;
    const char* file;
};
const std::array<Redirection, 9>& redirections();
// "ok" when `folder` is blank or holds `file`, else "error".
QString redirectionMarker(const QString& folder, const QString& file);

// Page 1 of the window: what its fields hold.
struct WorkParameters {
    int year = 0;
    int month = 0;
    std::array<int, 16> columns{}; // slp_1..slp_16
    int payout = 0;                // slp_dw
    std::array<int, 24> card{};    // slp_z1..slp_z24
    std::array<int, 12> limited{}; // slp_d1..slp_d12
    QString lendingFolder;         // vor_pth
    int reminderDays = 0;          // std_dni
    QString postingsFolder;        // std_deks
    QString account;               // std_prac
};
WorkParameters currentWorkParameters(const PublicVars& vars = pub());

// Sets the variables of page 1 and `glob_lim`, then writes MIESIAC.MEM, SLP.MEM, STD.MEM and
// VOR.MEM. False, with the file and the reason in `error`, at the first file that could not be
// written whole (the files before it are written).
bool saveWorkParameters(const WorkParameters& p, const QString& dataFolder,
                        QString* error = nullptr, PublicVars& vars = pub());

// Sets the nine `path_*` variables (in the order of redirections()) and writes PATHS.MEM.
bool saveRedirections(const QStringList& folders, const QString& dataFolder,
                      QString* error = nullptr, PublicVars& vars = pub());

} // namespace zep
