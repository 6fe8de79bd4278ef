#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/store/index_hooks.h"
#include "shared/store/status.h"
#include "shared/store/table.h"
#include "shared/store/value.h"

namespace zep::store
{

// A position in one table, in natural order or in the order of an index tag. Deleted
// records are passed over unless setShowDeleted(true); go(recno) reaches any record.
//
// End of file: after moving past the last record eof() is true, recno() is the record
// count plus one and fields read blank. Beginning of file: moving back before the first
// record leaves the cursor on the first record with bof() true. An empty table (or one
// whose records are all hidden) is at both.
//
// Shared tables: every positioning reads the record afresh (once: get() gives the fields of
// that reading, as xBase runtimes do), and refresh() reads it again, so a change written by
// another process is seen at the next move or refresh. replace(), deleteRecord() and recall()
// lock the record for the write unless this process holds its lock, and read it afresh under
// the lock before changing it; a record locked by another process gives Code::RecordLocked
// and the record is unchanged.
class Cursor
{
public:
    explicit Cursor(std::shared_ptr<Table> table);
    ~Cursor();

    Table& table() const { return *m_table; }
    const std::shared_ptr<Table>& sharedTable() const { return m_table; }

    Status goTop();
    Status goBottom();
    // Any record 1..count, deleted or not; another number gives Code::RecordOutOfRange and
    // leaves the position as it was.
    Status go(std::uint32_t recno);
    // Moves `n` visible records (back when negative), stopping at eof / bof.
    Status skip(std::int64_t n = 1);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    std::uint32_t recno() const { return m_recno; }
    Result<std::uint32_t> recordCount() { return m_table->recordCount(); }
    bool deleted() const { return !m_eof && !m_record.empty() && m_record[0] == '*'; }
    void setShowDeleted(bool show) { m_showDeleted = show; }
    bool showDeleted() const { return m_showDeleted; }

    // Field by name (any case) or by position from 0. No such field: Code::NoSuchField.
    // Text is padded to the field's width, as stored. A damaged memo: Code::MemoCorrupt.
    Result<Value> get(std::string_view field);
    Result<Value> get(int field);
    // At eof: Code::EndOfFile. Value errors as Table::encodeField says.
    Status replace(std::string_view field, const Value& value);
    Status replace(int field, const Value& value);
    // Several fields of the record in one locked read and write (field positions from 0);
    // the first refused value leaves the record unchanged.
    Status replace(const std::vector<std::pair<int, Value>>& changes);
    // Reads the current record again (a shared table another process may have changed).
    Status refresh();
    // Appends a blank record and stands on it (Code::FileLocked when the file is locked by
    // another process). replace, appendBlank, deleteRecord and recall return an error of the
    // index after the record has been written: the cursor then holds the record as written.
    Status appendBlank();
    Status deleteRecord() { return setDeleted(true); }
    Status recall() { return setDeleted(false); }
    Status flush() { return m_table->flush(); }

    // Order: 0 natural, else the tag number of the table's index (no index or no such tag:
    // Code::IndexMissing). The position stays on the same record.
    Status setOrder(int tag);
    int order() const { return m_order; }
    // In the current order (a tag needed: Code::IndexMissing), the first visible record
    // whose key begins with `key` (UTF-8; exact: the whole key equals it, blank-padded).
    // Found: true, standing there. Not found: false, at eof. A key the code page cannot
    // hold: Code::CodePage.
    Result<bool> seek(std::string_view key, bool exact = false);
    bool found() const { return m_found; }

    // Locks of the current record / the whole table, one attempt each: Code::RecordLocked /
    // Code::FileLocked when another process holds it. Several record locks may be held.
    Status lockRecord();
    Status lockFile() { return m_table->lockFile(); }
    Status unlockFile() { return m_table->unlockFile(); }
    Status unlockRecord() { return m_table->unlockRecord(m_recno); }
    Status unlockAll() { return m_table->unlockAll(); }

private:
    bool hidden() const { return !m_showDeleted && m_record[0] == '*'; }
    Status load(std::uint32_t recno);
    // Loads the record of an entry met in the current order: false when it is not to be shown
    // (hidden, or not the record's own entry).
    Result<bool> loadEntry(std::uint32_t recno);
    Status toEof();
    Result<std::uint32_t> step(bool forward);
    // The first (top) or last shown record in the current order; end of file when none.
    Status goEnd(bool top);
    Status ensureWalker();
    Status setDeleted(bool deleted);
    // Before a change: end of file refused; the record's lock taken (true) unless exclusive or
    // already held (false).
    Result<bool> lockForChange();

    std::shared_ptr<Table> m_table;
    std::string m_record;
    std::uint32_t m_recno = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_found = false;
    bool m_showDeleted = false;
    int m_order = 0;
    std::unique_ptr<TagWalker> m_walker;
    bool m_walkerOnRecord = false;
};

} // namespace zep::store
