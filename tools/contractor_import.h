#pragma once

#include <QString>

// Contractors taken from the files another system drops into the import folder `frst_pthi`:
// `.KOV` text files (one contractor, 21 TAB-separated fields on the first line) and XML files
// with five characters before `.XML`. Each contractor goes into the calling program's table
// `ODB` (tag 1: KOD as a six-character number), found by its code or appended. A file that
// was read gets a new extension (`.KO$`, `.XM$`) so it is not imported again.
//
// Both kinds are read line by line as plain text (an XML file is not parsed as XML: the lines
// of the elements used are picked out, whatever stands around them), in UTF-8 when the file
// starts with its byte-order mark or is valid UTF-8, else in code page 1250. Memory stays
// bounded by a line's kept part whatever the file holds. A value is cut to its field; control
// characters (NUL among them) are dropped; a character that code page 1250 cannot hold is
// stored as "?". A KOV file writes every field, empty ones too.
//
// A contractor code (or the payer's code, the payment term) that is not a whole number of its
// digits, such as "-1234", changes nothing: the file is read all the same (it gets its new
// extension) and is reported. A file that cannot be read, or whose contractor cannot be
// written, keeps its name and is reported; the import goes on with the next file.

namespace zep {

// Imports every file of the folder; what was refused, one file a line with the reason (empty
// when everything was taken). Anything refused is also shown in one message.
QString imp_kov();

// One file each. False: the file could not be read or its contractor not written; nothing
// changed and the file is to keep its name. True: the file was read; `why` is then empty, or
// says what in it was refused (nothing was changed for it).
bool czyt_kov(const QString& path, QString* why = nullptr);
bool czyt_kox(const QString& path, QString* why = nullptr);

} // namespace zep
