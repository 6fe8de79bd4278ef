#pragma once

#include "shared/store/dbc.h"
#include "shared/store/session.h"
#include "shared/store/value.h"

#include <QString>
#include <QStringList>

// Opening tables and record access for the whole program. Every table is opened through
// open_dbc (a table of a database container) or open_dbf (a free table), into the one set of
// work areas that all windows share. Neither raises an error to its caller: a failure has
// already met the global error handler (P_ErrHandle) when they give false.
//
// Names of files and folders are the program's own (backslashes, any case, with or without a
// drive letter); the path layer (paths.h) turns them into local paths. Table names come
// without ".DBF", containers without ".DBC".
//
// Public variables used: glob_open ("SELECT": open in the selected work area after closing
// what is there; "NOSELECT": open in a new work area), glob_err (switched off around an
// attempt, so that the handler knows the failure is expected), glob_elp (alias clashes, set
// to 0 by a successful open_dbc), err_info (the alias asked for).

namespace zep {

// The program's work areas.
store::Session& workAreas();

// Gives the caller's selected work area back when it goes out of scope: a look-up that selects
// other tables leaves the caller where it was.
class KeepSelection {
public:
    KeepSelection();
    ~KeepSelection();
    KeepSelection(const KeepSelection&) = delete;
    KeepSelection& operator=(const KeepSelection&) = delete;

private:
    int m_area;
};
// The database containers the program has open; the last one opened is current.
store::Databases& databases();

// Opens table `file` of the container `container` (empty: none). Mode "S" shared, anything
// else exclusive; alias default: the file name without folder; area: a work area number, the
// alias of an open table (its work area is reused), "0", "000" or empty for a new work area, or
// "AGAIN" (a new work area, the table opened once more); again "AGAIN": open the table once
// more, shared, beside where it is open. `indexes` are not read, but when any is given the
// table is set to its tag 1.
// False without a message: the container's ".DBC" is missing or does not open. False after
// "Brak pliku: " + file (titled "Błąd wywołania...", 100 ms): the table file is missing.
// False after up to three attempts that the handler has seen. In mode "SELECT" the table of
// the selected work area is closed first, also when the open then fails; an alias already open
// in another work area counts as opened (that area is selected) only when that area holds the
// same table file in the mode asked for.
bool open_dbc(const QString& container, const QString& file, const QString& mode = QStringLiteral("S"),
              const QString& alias = QString(), const QString& area = QString(),
              const QString& again = QString(), const QStringList& indexes = QStringList());

// Opens the free table `file` once; mode and alias as for open_dbc. A missing file gives false
// after the handler has raised rep_this, without a message of its own. The first of the
// compound index files named becomes the table's index, with its tag 1 as the order. True:
// the opened table's work area is selected.
bool open_dbf(const QString& file, const QString& mode = QStringLiteral("S"), const QString& alias = QString(),
              const QStringList& indexes = QStringList());

// Appends a blank record to the table of the selected work area and stands on it. No table
// there, or the append fails (a file locked elsewhere): the handler reacts. `file` is ignored.
void app_bl(const QString& file = QString());

// One attempt to lock the current record / the whole table of the selected work area; true
// when obtained. Held by another workstation: false, silently. `file` is ignored.
bool rec_lock(const QString& file = QString());
bool FILE_LOCK(const QString& file = QString());

// Stores `value` in field `field` of the current record of the selected work area (or of the
// work area of `alias`). A record that another workstation holds locked: the change is not
// written and the user is told so; other failures (a number too wide for its field, no
// such field ...) go to the handler. True when the value was written.
bool replace(const QString& field, const store::Value& value, const QString& alias = QString());

// The folder without surrounding blanks and with a trailing "\"; blank: empty text.
QString fun_pth(const QString& folder);
// The file name of a path: the part of the trimmed text after its last "\".
QString ind_end(const QString& text);
// Erases the files of `folder` (through fun_pth; empty: the current folder) whose names match
// the mask ('*' and '?', any case). Only files directly inside the folder are erased: a mask
// that names another folder (a "\", "/", ":" or "..") erases nothing.
void del_files(const QString& folder, const QString& mask);

// The alias a file name gives: the last 12 characters of the name, trimmed, after the last
// "\" or ":".
QString derivedAlias(const QString& file);

} // namespace zep
