#pragma once

#include <QString>

// Contractors taken from the files another system drops into the import folder `frst_pthi`:
// `.KOV` text files (one contractor, 21 TAB-separated fields on the first line) and XML files
// with five characters before `.XML`. Each contractor goes into the calling program's table
// `ODB` (tag 1: KOD as a six-character number), found by its code or appended. A file that
// was read gets a new extension (`.KO$`, `.XM$`) so it is not imported again.
//
// A file that cannot be read, is not well-formed XML, or holds a value far longer than any
// field (over 250 characters) changes nothing, keeps its name, and is reported; the import
// goes on with the next file. Values that a file leaves empty keep what is stored.

namespace zep {

// Imports every file of the folder; the names of the files refused, with the reason, one a
// line (empty when all were taken).
QString imp_kov();

// One file each; false (nothing changed) when the file is refused, `why` then says why.
bool czyt_kov(const QString& path, QString* why = nullptr);
bool czyt_kox(const QString& path, QString* why = nullptr);

} // namespace zep
