#pragma once

#include "shared/lib/pubvars.h"

#include <QString>

namespace zep
{

// The shared tables: every table the windows use, each open under its fixed alias in the one
// set of work areas that all windows share.
//
// Aliases of the data folder's container: KODY, DZ, PRAC, DAY, LST, LSS, A_LST, A_SKL, PSKL
// (on tag 1), LUN, SZ_P, SZ_PL, SZ_L, SZ_LL, UDN, PRW, LIM, UMZ, UML (record order). The
// dictionaries SKL, SZ_S, SZ_SL, URZ, ST, ZW, GM and the sets ALG and PAR come from the
// container of the folder that their PATHS.MEM setting names (`path_skladn`, `path_szabls`,
// `path_urzad`, `path_stanow`, `path_zawod`, `path_gminy`, `path_alg`, `path_par`; empty: the
// data folder), on tag 1. WPL is the lending register's `wyp_lista`, opened only when VOR.DBC
// stands in the folder `vor_pth` (empty: the data folder).
class SharedTables
{
public:
    // Folder settings are read from `vars` at each call. Tables of the data folder are named
    // without a folder: the data folder is the current folder.
    explicit SharedTables(const PublicVars& vars = pub());

    // open_all: opens every alias above in order. False at the first table of the data
    // folder's own rows that does not open (failedTable() names it; the later aliases keep
    // whatever state they had). The redirected dictionaries, the sets and WPL do not count in
    // the result; a redirected table that does not open is listed in failedOptional().
    bool open_all();
    // open_file: `table` of the container ZEP of `folder` (a folder setting as typed; empty:
    // the data folder) under `alias`, on tag 1 and selected. False when the folder has no
    // container, the table is missing ("Brak pliku: "), or it cannot be opened; the alias is
    // closed then.
    bool open_file(const QString& table, const QString& alias, const QString& folder);
    // open_alg: ALG_nnnn from `path_alg` as ALG and PAR_nnnn from `path_par` as PAR. False as
    // soon as one fails; PAR is left as it was when ALG failed.
    bool open_alg(int algSet, int parSet);

    QString failedTable() const { return m_failed; }
    QStringList failedOptional() const { return m_failedOptional; }

private:
    const PublicVars& m_vars;
    QString m_failed;
    QStringList m_failedOptional;
};

// KODY for the login window and the user list: the alias when it is open, otherwise the user
// table of the data folder `sys_dir` (empty: the current folder) opened under it from its
// container, shared.
bool openUserTable();

// The main window's start: open_all, then open_alg(1, 1) once more. False, after a message
// naming the table, when a table of the data folder did not open: the main window must not
// open on a half-opened set.
bool open_shared_tables();

} // namespace zep
