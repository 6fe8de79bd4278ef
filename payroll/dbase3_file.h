#pragma once

#include "shared/store/field.h"
#include "shared/store/value.h"

#include <QString>

#include <optional>
#include <vector>

// Plain dBase III tables that other programs take from this one (the ledger posting file, the
// exchange folder's tables): written whole or not at all, read back field by field.

namespace zep::payroll {

using Dbase3Row = std::vector<store::Value>;

// Writes a dBase III table (no memo, no index) with `fields` (types C, N, D and L) and `rows`
// (one value per field, in field order; a Null value leaves the field blank) to `path`. The
// table is built under a temporary name beside it and renamed over `path` when it is whole, so
// that a failure or a crash leaves the old file as it was. False, with the reason naming the
// file in `error`: a field of another type, a value that does not fit its field, a folder that
// is missing or cannot be written.
bool writeDbase3(const QString& path, const std::vector<store::FieldDesc>& fields,
                 const std::vector<Dbase3Row>& rows, QString* error = nullptr);

// The fields and undeleted rows of the table `path` (any layout the store reads); nullopt,
// with the reason in `error`, when it does not open or a record cannot be read.
struct Dbase3Table {
    std::vector<store::FieldDesc> fields;
    std::vector<Dbase3Row> rows;
};
std::optional<Dbase3Table> readDbase3(const QString& path, QString* error = nullptr);

} // namespace zep::payroll
