#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/store/file.h"
#include "shared/store/status.h"
#include "shared/store/table.h"
#include "shared/store/value.h"

// Replacing every row of several tables as one step (the exchange import): other users see,
// and a crash at any moment leaves, all tables with their old rows or all with their new
// ones. The order on the disk (durability.h):
//   1. beside each table a mark "NAME.DBF.replacing" naming the commit file and the record
//      counts before and after, written under a temporary name, synced and renamed;
//   2. the new rows appended to each table, each one written deleted (hidden), the tables
//      synced;
//   3. the caller's own step (`beforeCommit`); a failure there, or before, is undone: the
//      rows appended stay deleted and the marks are removed;
//   4. the commit file, listing the marks, written, synced and renamed into place: from here
//      on the replacement counts as done;
//   5. in each table the new rows recalled and the old ones deleted, the table synced and its
//      mark removed; last the commit file.
// A mark found later (a crash) is settled by the next writable open of its table that is
// alone in its process and gets the file lock, and by the next replacement: with its commit
// file step 5 is done for that table, without it the records the step-2 writer left live
// (a blank record appended and not yet written) are deleted and the mark removed. Either way
// no record appended by anyone else after the counts of the mark is touched.

namespace zep::store
{

struct RowReplacement {
    std::shared_ptr<Table> table; // writable; shared tables held under their file lock
    // The new rows: field positions and values (fields left out stay blank).
    std::vector<std::vector<std::pair<int, Value>>> rows;
};

// Every value is checked against its field before anything is written: the first that does
// not fit gives its error (naming the table, the row and the field) and nothing changes.
// A failure up to the commit leaves every table with its old rows; after it (a failing disk)
// the error is given and the marks stay for the next open to finish the step.
Status replaceRowsTogether(std::vector<RowReplacement>& tables, const std::function<Status()>& beforeCommit = {},
                           std::shared_ptr<FileSystem> fs = posixFileSystem());

// Settles a replacement of `table` (open writable, under its file lock when shared) that
// a crash cut short, as described above; nothing to do without a mark.
Status settleReplacement(Table& table, FileSystem& fs);

// The mark beside a table.
std::string replacementMark(const std::string& tablePath);

} // namespace zep::store
