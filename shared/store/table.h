#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/codepage.h"
#include "shared/store/field.h"
#include "shared/store/file.h"
#include "shared/store/index_hooks.h"
#include "shared/store/locks.h"
#include "shared/store/memo.h"
#include "shared/store/status.h"
#include "shared/store/value.h"

namespace zep::store
{

enum class Layout { FoxPro, DBase3 };

// Table flags of the FoxPro header (byte 28).
constexpr std::uint8_t kFlagStructuralIndex = 0x01;
constexpr std::uint8_t kFlagMemo = 0x02;
constexpr std::uint8_t kFlagContainer = 0x04;

// What a new table looks like. Field offsets are computed; the widths of D, T, M (4, or 10
// in the dBase III layout), L and I are fixed and taken from the type.
struct TableSpec {
    std::vector<FieldDesc> fields;
    Layout layout = Layout::FoxPro;
    CodePage codePage = CodePage::Cp1250;
    std::string backlink;   // relative path of the container, FoxPro layout only (<= 263 bytes)
    std::uint8_t flags = 0; // kFlagStructuralIndex, kFlagContainer; kFlagMemo follows the fields
    bool overwrite = false; // replace an existing table (else Code::FileExists)
};

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;
    // For repairing a table whose header counts more (or fewer) records than its file holds:
    // every record count is taken from the file's size instead of the header (whole records
    // only; a partial record at the end is not counted). Opening writes nothing; the header
    // gets the count only when the table is changed and flushed.
    bool trustFileSize = false;
};

// One open table file with its memo file. Shared by the cursors (work areas) that have it
// open in this process; all record access goes through it.
//
// Shared tables: every record read goes to the file, so a change another process has written
// is seen by the next read; the record count is read afresh from the header when appending
// (under the header lock), when a cursor moves past the last record it knows, and by
// recordCount(). A write takes the record's lock for its duration unless the caller holds it;
// a record locked by another process gives Code::RecordLocked and nothing is written.
// Exclusive tables are read and written through a write-back cache; flush() writes it out.
class Table
{
public:
    // Opens `path` (the exact name; the memo file is found whatever the case of its
    // extension). Missing file: Code::FileNotFound. Held exclusively elsewhere, or held at
    // all when asking for exclusive use: Code::FileAccessDenied (another process) or
    // Code::FileInUse (this process). Damaged header, truncated file, record length that
    // disagrees with the fields: Code::NotATable / Code::TableCorrupt; missing or damaged
    // memo file: Code::MemoCorrupt. Every message names the file. Nothing is written to a
    // file that failed to open. A writable open that is the only one of its process mends
    // what a killed writer left (durability.h): bytes past the header's count are cut off and
    // the end-of-file mark put back, and a replacement of rows cut short (replace_set.h) is
    // finished or undone; while another process holds the table's locks both wait for a
    // later open.
    static Result<std::shared_ptr<Table>> open(const std::string& path, OpenOptions options = {},
                                               std::shared_ptr<FileSystem> fs = posixFileSystem());
    // Writes a new empty table (and its memo file when a field is M). Invalid field
    // descriptions: Code::InvalidArgument; an existing file without `overwrite`:
    // Code::FileExists; a failing disk: Code::WriteFailed.
    static Status create(const std::string& path, const TableSpec& desc,
                         std::shared_ptr<FileSystem> fs = posixFileSystem());
    // A new table in memory, held exclusively (temporary cursors, working tables).
    static Result<std::shared_ptr<Table>> createTemporary(const std::string& name, TableSpec desc);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& path() const { return m_path; }
    const std::vector<FieldDesc>& fields() const { return m_fields; }
    int fieldIndex(std::string_view name) const; // -1 when there is no such field
    std::uint8_t version() const { return m_version; }
    std::uint8_t tableFlags() const { return m_flags; }
    CodePage codePage() const { return m_codePage; }
    const std::string& backlink() const { return m_backlink; }
    Date lastUpdate() const { return m_lastUpdate; }
    std::uint32_t headerLength() const { return m_headerLength; }
    std::uint32_t recordLength() const { return m_recordLength; }
    bool exclusive() const { return m_options.exclusive; }
    bool readOnly() const { return m_options.readOnly; }

    // The number of records, deleted ones included (shared: read from the header now).
    Result<std::uint32_t> recordCount();
    std::uint32_t knownCount() const { return m_count; }

    // Raw record bytes (deletion byte first). Record numbers 1..count, else
    // Code::RecordOutOfRange. Shared: records read one after another come from one read of
    // the file made at most a few milliseconds before (the records this process writes
    // take their new bytes there; dropped by its other changes and locks, and by
    // dropReadAhead()).
    Status readRecord(std::uint32_t recno, std::string& out);
    void dropReadAhead() { m_aheadCount = 0; }
    // The value of field `field` of a record's bytes; a memo is read from the memo file.
    Result<Value> decodeField(const std::string& record, int field);
    // Puts `value` into field `field` of `record` (a memo value is written to the memo file
    // at once). Wrong kind of value: Code::TypeMismatch; number too wide: Code::NumericOverflow;
    // a character the code page cannot hold: Code::CodePage; text longer than the field is
    // cut to its width, as xBase does. On failure `record` is unchanged.
    Status encodeField(std::string& record, int field, const Value& value);
    // Writes a record's new bytes and keeps the index current (`before` is what it held).
    // An error of the index is returned after the record has been written: `*written` (when
    // given) tells whether the new bytes reached the table.
    Status writeRecord(std::uint32_t recno, const std::string& before, const std::string& after,
                       bool* written = nullptr);
    // Writes only field `field` of a record's bytes; for a table without an index, whose
    // other bytes are as the file holds them.
    Status writeField(std::uint32_t recno, const std::string& record, int field);
    // Appends a blank record and gives its number. Shared: under the header lock, after
    // reading the count afresh; a file locked by another process gives Code::FileLocked.
    // An error of the index is returned after the record has been appended: `*appended`
    // (when given) is then its number all the same, and 0 when nothing was appended.
    Result<std::uint32_t> appendBlank(std::uint32_t* appended = nullptr);
    // Appends a record holding `record` (the bytes of a whole record, deletion byte first,
    // made with blankRecord() and encodeField()) as appendBlank() appends a blank one: its
    // keys, then the record with its fields in one write, then the count, so that a crash
    // leaves either no record or the whole one, never a blank.
    Result<std::uint32_t> appendRecord(const std::string& record, std::uint32_t* appended = nullptr);
    // Appends the whole records that `records` holds one after another, as one change: the
    // keys of all of them reach the index first (one lock of it), then the records with one
    // write, then the count. Gives the number of the first; `*appended` as above.
    Result<std::uint32_t> appendRecords(const std::string& records, std::uint32_t* appended = nullptr);
    // Writes the new bytes of the records first, first+1, ... (`before` and `after` hold
    // them one after another) as writeRecord writes one, with one lock request for their
    // record locks, one hold of the index and one write of the table.
    Status writeRecords(std::uint32_t first, const std::string& before, const std::string& after);
    // Sets or clears the deletion mark; written as writeRecord writes (locked record:
    // Code::RecordLocked; read-only table: Code::ReadOnly).
    Status setDeleted(std::uint32_t recno, bool deleted, bool* written = nullptr);

    // Header changes of a table held exclusively (else Code::NotExclusive), written to the
    // file at once and handed to the disk; nothing but those header bytes is changed. FoxPro
    // layout only (else Code::Unsupported).
    // The table flags: kFlagStructuralIndex and kFlagContainer as `flags` has them; the
    // other bits (kFlagMemo follows the fields) stay as they are.
    Status setHeaderFlags(std::uint8_t flags);
    // The relative path of the container (empty: a free table); more than 263 bytes:
    // Code::InvalidArgument.
    Status setBacklink(const std::string& link);

    // Removes the deleted records and compacts the memo file. Needs exclusive use (else
    // Code::NotExclusive) and rebuilds the index. All or nothing: the packed table and memo
    // are written to new files beside them ("NAME.DBF.pack", "NAME.FPT.pack") and handed to
    // the disk; the table's file is then renamed "NAME.DBF.packed" (from here on the pack
    // counts as done), the memo file takes its name, and last the table. A pack interrupted
    // after that first rename (a crash) is finished by the next open of the table, so the
    // table and its memo file are always seen as the pair before or the pair after.
    // A failure before it (a failing disk: Code::WriteFailed, a damaged memo) leaves the
    // files as they were and the table open as before.
    Status pack();
    // Empties the table in place. Needs exclusive use and rebuilds the index. The header's
    // count goes to 0 and reaches the disk first, then the file and the memo file are cut
    // back; a failure at any step is returned, and the header never counts records the file
    // lacks (a crash in the middle leaves an empty table with unused bytes behind it).
    Status zap();
    // Writes what is cached (exclusive use) and hands the table, its memo file and its index
    // to the disk, in the order durability.h gives; a failing disk gives Code::WriteFailed.
    Status flush();
    // Whether the process that last held this table exclusively died with changes not yet
    // flushed (its index may then lack some of them).
    bool needsIndexMend() const { return m_mend; }
    // Rebuilds the index of such a table (under the file lock when shared) and clears the
    // mark; nothing to do otherwise, or while another user holds a lock of the table (the
    // next open mends it). Called when the index is attached.
    Status mendIndex();

    // One attempt each, never waiting. Not obtained because another process holds it:
    // Code::RecordLocked / Code::FileLocked. Several record locks may be held at once.
    Status lockRecord(std::uint32_t recno);
    Status unlockRecord(std::uint32_t recno);
    Status lockFile();
    Status unlockFile(); // keeps the record locks held on their own
    Status unlockAll();
    // The hold of a key that the table names (see locks.h): one holder at a time, within
    // the process as across processes, dropped with the process. Not obtained:
    // Code::RecordLocked. An exclusive table holds every key.
    Status lockKey(std::uint64_t key);
    Status unlockKey(std::uint64_t key);
    // Whether a holder other than this table object holds the key, taking nothing.
    Result<bool> keyHeldElsewhere(std::uint64_t key) const;
    bool holdsRecordLock(std::uint32_t recno) const
    {
        return m_locks && m_locks->holdsRecord(recno);
    }

    // The compound index kept current by every append, replace, delete and recall.
    void setIndex(std::unique_ptr<IndexSet> index) { m_index = std::move(index); }
    IndexSet* index() const { return m_index.get(); }
    // Set when the index could not follow a change (the record was written all the same).
    // A key that holds asterisks (Code::NumericOverflow: a number too wide for the STR() of
    // its key) is reported to the caller of that change, but leaves the index current.
    const Status& indexStatus() const { return m_indexStatus; }

    // A blank record of this table (deletion byte ' ', fields blank or zero).
    std::string blankRecord() const;
    RecordView view(const std::string& record, std::uint32_t recno) const
    {
        return RecordView{&m_fields, record.data(), m_recordLength, recno};
    }

private:
    Table() = default;
    Status load(bool writeAllowed);
    Result<std::uint32_t> countFromSize();
    // A writable open: bytes past the header's count (a record a writer was killed before
    // counting, never reported written) are cut off and the end-of-file mark put back.
    Status dropUnreportedTail();
    static Status finishPack(FileSystem& fs, const std::string& path);
    static void removePackWork(FileSystem& fs, const std::string& path);
    Status readHeaderCount();
    Status writeOne(std::uint32_t recno, const std::string& before, const std::string& after, bool* written);
    Status writeRun(std::uint32_t first, const std::string& before, const std::string& after);
    // The records read ahead that a write of this process covered take its bytes.
    void keepAhead(std::uint32_t first, const std::string& bytes);
    Status writeHeaderCount();
    Status noteIndex(const Status& s);
    // Before the first change after a flush of an exclusive table: the mark of pending changes.
    Status noteChanging();
    std::function<Status()> memoFirst();
    Status ensureWritable() const;
    // Writable and opened exclusively.
    Status ensureExclusive() const;
    Status writeHeaderBytes(std::uint32_t offset, const std::string& bytes);
    // The header lock of a shared table: true when taken here (to be released), false for an
    // exclusive table, which needs none; Code::FileLocked while another user holds it.
    Result<bool> lockHeaderShared();
    // The record's lock for a write of a shared table: true when taken here (to be released),
    // false when exclusive or already held in this process; Code::RecordLocked when another
    // process holds it.
    Result<bool> lockForWrite(std::uint32_t recno);
    Status recordInUse(std::uint32_t recno) const; // Code::RecordLocked naming the record
    Status lockedWrite(std::uint32_t recno, const char* bytes, std::uint32_t offset,
                       std::uint32_t length);
    bool memoPicture(int field) const;
    bool isBinaryField(int field) const;
    Result<std::uint32_t> memoPointer(const std::string& record, int field) const;
    void setMemoPointer(std::string& record, int field, std::uint32_t block) const;

    std::shared_ptr<FileSystem> m_fs;
    std::string m_path;
    OpenOptions m_options;
    std::shared_ptr<File> m_raw; // the process's one descriptor, used for locks
    std::shared_ptr<File> m_io;  // the same, or a write-back cache over it
    std::unique_ptr<TableLocks> m_locks;
    std::unique_ptr<MemoFile> m_memo;
    std::unique_ptr<IndexSet> m_index;
    Status m_indexStatus;

    std::vector<FieldDesc> m_fields;
    std::uint8_t m_version = 0x30;
    std::uint8_t m_flags = 0;
    CodePage m_codePage = CodePage::Cp1250;
    std::string m_backlink;
    Date m_lastUpdate;
    std::uint32_t m_count = 0;
    std::uint32_t m_headerLength = 0;
    std::uint32_t m_recordLength = 0;
    bool m_loaded = false;
    bool m_headerDirty = false; // count not yet written (exclusive use)
    bool m_changing = false;    // the mark of pending changes is on the disk
    // Shared: the records m_aheadFirst.. read in one go at m_aheadAt (see readRecord).
    static constexpr std::size_t kAheadBytes = 32 * 1024;
    static constexpr std::chrono::milliseconds kAheadAge{2};
    std::string m_ahead;
    std::uint32_t m_aheadFirst = 0;
    std::uint32_t m_aheadCount = 0;
    std::uint32_t m_lastRead = 0;
    std::chrono::steady_clock::time_point m_aheadAt;
    bool m_mend = false;        // found the mark of a process that died: rebuild the index
    std::string m_blank;        // a blank record, for appends
    int m_nullFlagsField = -1;
    std::vector<int> m_nullBit; // per field: bit in _NullFlags of its null state, or -1
    std::vector<int> m_varBit;  // per field: bit of its "short value" state, or -1
};

} // namespace zep::store
