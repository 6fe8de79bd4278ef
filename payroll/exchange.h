#pragma once

#include "shared/lib/pubvars.h"
#include "shared/store/session.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Carrying the constant tables and settings files to another data folder through an exchange
// folder: the tables as dBase III tables ("urzad.dbf" ...), the settings as memory-variable
// files ("slp.mem" ...), one row of the exchange set per pair of check boxes.

namespace zep::payroll {

struct ExchangeTable {
    QString file;      // name in the exchange folder, without ".dbf"
    const char* alias; // the shared alias of the local table
};
struct ExchangeSettings {
    QString file;    // name in the exchange folder, without ".mem"
    QString pattern; // the variables of the family
    QString local;   // the local settings file
    bool typDayFolder = false; // the local file lives in the folder of path_tday
};
struct ExchangeRow {
    QString exportBox;
    QString importBox;
    QString caption;
    std::vector<ExchangeTable> tables;
    std::vector<ExchangeSettings> settings;
};

// The eleven rows, in their order.
const std::vector<ExchangeRow>& exchangeSet();

// What the export and the import need around them. `folder` is the text typed (a setting's
// path); `dataFolder` the local data folder; `checked` one flag per row of the exchange set.
struct ExchangeRequest {
    QString folder;
    QString dataFolder;
    std::vector<bool> checked;
};

// The export: writes the checked rows' tables (their undeleted rows) and settings families into
// the folder, creating it when missing, then shows "Dane zapisano w folderze: " + folder
// (timed "Gotowe..."). The folder may not be empty nor the data folder or a folder from which
// an exported table is read, so that no table of the program is ever written over. False after
// telling the user what failed; the files written up to then stay.
bool eksportuj(store::Session& areas, const ExchangeRequest& request, const PublicVars& vars = pub());

// Asked before the redirection folders (paths.mem) are taken from outside; true lets them in.
using ConfirmPaths = std::function<bool()>;

// The import of the checked rows: every file of them that the folder holds is first read whole
// and checked (a damaged or cut-off file stops the import before anything changes); the
// redirection folders come in only when `confirmPaths` agrees. The local tables are then held
// under their file locks and replaced together (fields matched by name, store/replace_set.h):
// a value that does not fit its field refuses the whole import before any table changes,
// and a failure or a crash at any later moment leaves all of them with their old rows or all
// with the new ones (an import cut short is settled by the next open of a table or the next
// import). Settings restore over the variables of `vars` and are saved into their local files
// just before the replacement is made final; when it does not go through they are put back,
// in memory and in their files. Ends with the timed "Dane zostały wczytane..."; false after
// telling the user what failed.
bool importuj(store::Session& areas, const ExchangeRequest& request, const ConfirmPaths& confirmPaths,
              PublicVars& vars = pub());

} // namespace zep::payroll
