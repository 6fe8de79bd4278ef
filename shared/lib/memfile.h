#pragma once

#include "shared/lib/pubvars.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace zep {

// Settings files: xBase memory-variable files (.MEM). A file holds the variables of one name
// pattern ("slp_*", "std_*" ...); saving writes every declared variable of the pattern,
// restoring sets only variables that are declared and match the pattern, so that a settings
// file can never set another variable. Values of another type than the declared one are
// skipped. Existing installations' files restore as they are.

struct MemEntry {
    QString name;    // as stored (the layout keeps names in upper case)
    PubValue value;
    int length = 0;   // text: characters stored; number: the width it was saved with
    int decimals = 0;
};

// The file's bytes from entries, and back; `decodeMem` gives nullopt for a damaged file and
// says why in `error`. Text is code page 1250 in the file; `encodeMem` gives an empty array
// (and the reason in `error`) when a name or a text cannot be written: a character that the
// code page cannot hold, a text over 65534 characters. A name over 10 characters is written
// in the later layout's long form (empty name field, the type letter in lower case, a u16
// length and the name after the header); both forms are read. A file without its end mark
// counts as damaged, so that a cut-off file is never taken for a shorter one.
QByteArray encodeMem(const std::vector<MemEntry>& entries, QString* error = nullptr);
std::optional<std::vector<MemEntry>> decodeMem(const QByteArray& bytes, QString* error = nullptr);

enum class MemOutcome { Restored, Missing, Damaged };
struct MemRestoreResult {
    MemOutcome outcome = MemOutcome::Missing;
    QString message;        // why a damaged file was not restored
    QStringList restored;   // the names that were set, lower case
};

// Restores `path` over the current values of the declared variables matching `pattern`.
// A missing or damaged file leaves every variable as it was. Paths go through localPath()
// (paths.h), so a setting's path and a file name of another case are found.
MemRestoreResult restoreMem(const QString& path, const QString& pattern,
                            PublicVars& vars = pub());

// Saves every declared variable matching `pattern`; false (with the reason in `error`) when
// the file could not be written whole. The file is written to a temporary name and renamed,
// so that a failed write never leaves a half file behind.
bool saveMem(const QString& path, const QString& pattern, const PublicVars& vars = pub(),
             QString* error = nullptr);

} // namespace zep
