#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/file.h"
#include "shared/store/status.h"

// The compound index file (.CDX): a 1024-byte file header, a tag directory (a B-tree whose keys
// are the tag names and whose "record numbers" are the offsets of the tag headers), and per tag
// a 1024-byte tag header and a B-tree of 512-byte nodes. Leaves hold compressed keys (duplicate
// prefix and trailing pad removed, bit widths stored in every leaf); interior entries hold the
// highest key of their child with its record number and the child's offset.
//
// Files written here use the widths FoxPro itself chooses, so that other xBase programs read
// them; nodes of foreign files are read with their own widths.
//
// Several processes may use one file. Every change runs under an exclusive byte-range lock
// (fcntl, through the file layer) on byte kLockOffset of the index file, every read under a
// shared lock on the same byte; the byte lies beyond any page of the file. A lock held
// elsewhere is waited for up to lockTimeoutMs and then reported as Code::FileLocked. Each lock
// held for a change bumps, once, the version counter of every tag header it touched (and of the
// file header when pages were allocated or freed or the tag directory changed); before every
// operation the cached nodes are dropped when those counters differ from what this object last
// saw. A change that adds pages at the end first reads the file's size, so that pages another
// writer added are never handed out again.
//
// A change is written when it ends (nodes first, then the header counters). A failing write
// (a full disk) gives Code::WriteFailed naming the file; what this object had in memory is then
// forgotten and the file read afresh, but a change cut short on the disk can leave the tag
// damaged: rebuild it.
//
// In exclusive use (setExclusiveUse) no other process reads the file, so changes stay in memory
// and are written by flush(), by the destructor, or at the end of a change once many nodes wait;
// the version counters are bumped once per write-out. A tag's last inserted entry even waits
// outside its tree until the tag is used again, so that removing it at once (a blank record
// appended and then given its key) costs nothing. A failed write-out, or a change that fails
// after altering the tree, forgets everything not yet written: rebuild the index then.

namespace zep::store {

// Key and record-number pairs for building a tag in one pass. Keys are fixed width.
class CdxKeyBatch {
public:
    explicit CdxKeyBatch(std::uint16_t keyLength) : m_keyLength(keyLength) {}
    std::uint16_t keyLength() const { return m_keyLength; }
    std::size_t size() const { return m_recnos.size(); }
    void reserve(std::size_t n);
    // `key` is cut or padded with `pad` to the key length.
    void add(std::string_view key, std::uint32_t recno, char pad = ' ');
    // Orders the pairs by key bytes, then by record number (the order of the tag).
    void sort();
    bool sorted() const;
    std::string_view key(std::size_t i) const;
    std::uint32_t recno(std::size_t i) const { return m_recnos[i]; }

private:
    std::uint16_t m_keyLength;
    std::string m_keys;
    std::vector<std::uint32_t> m_recnos;
};

struct CdxTagSpec {
    std::string name;          // at most 10 characters; stored in upper case
    std::string expression;    // the key expression text, as the tag header keeps it
    std::string forExpression; // empty when the tag has no filter
    std::uint16_t keyLength = 0; // 1..240
    bool unique = false;
    bool descending = false;
    bool characterKey = true;  // pad byte blank; numeric and date keys pad with NUL
};

struct CdxTagInfo {
    std::string name;          // upper case, without padding
    std::string expression;
    std::string forExpression;
    std::uint16_t keyLength = 0;
    std::uint8_t options = 0;  // 0x01 unique, 0x08 FOR clause, 0x20 compact, 0x40 compound
    bool descending = false;
    std::uint32_t headerOffset = 0;
    // 1..n in creation order. FoxPro allocates a tag header at the end of the file when it
    // creates the tag and never moves it, and this engine does the same, so the order of the
    // header offsets is the creation order (the directory itself is sorted by name).
    int number = 0;
};

class CdxFile;

// A position in one tag, in the tree's (ascending) order. Record number 0 means off the
// order. When the tag was changed since the cursor last looked, the cursor finds its key and
// record number again in the fresh tree before it moves.
class CdxCursor {
public:
    ~CdxCursor();
    CdxCursor(const CdxCursor&) = delete;
    CdxCursor& operator=(const CdxCursor&) = delete;

    Result<std::uint32_t> first();
    Result<std::uint32_t> last();
    Result<std::uint32_t> next();
    Result<std::uint32_t> prev();
    // The first entry whose key begins with `prefix` (exact: equals `prefix` padded to the key
    // length). On a miss the result is 0 and the cursor stands on the first greater entry (or
    // off the end).
    Result<std::uint32_t> seek(std::string_view prefix, bool exact);
    // The last entry whose key begins with `prefix` (for walking a descending order). On a miss
    // the result is 0 and the cursor stands on the last smaller entry (or off the start).
    Result<std::uint32_t> seekLast(std::string_view prefix, bool exact);
    // Stands on the entry (key, recno); 0 when it is not in the tag (the cursor then stands on
    // the first greater entry).
    Result<std::uint32_t> locate(std::string_view key, std::uint32_t recno);

    std::uint32_t recno() const { return m_recno; }
    const std::string& key() const { return m_key; } // empty when off the order

private:
    friend class CdxFile;
    CdxCursor(CdxFile* file, std::string tag);
    struct Impl;
    CdxFile* m_file;
    std::string m_tag;
    std::string m_key;
    std::uint32_t m_recno = 0;
    // Where the position was found, valid while the tag's version stays the same.
    std::uint32_t m_leaf = 0;
    std::size_t m_index = 0;
    std::uint64_t m_generation = 0;
    bool m_pastEnd = false;   // off the order after the last entry
    bool m_beforeStart = false;
    // The entries after the position to the end of its leaf, read with it under one lock by
    // next(): the following calls take them without the lock while the index is as it was
    // in this process and a moment has not passed (as the table's read-ahead of records).
    struct Ahead {
        std::string key;
        std::uint32_t recno = 0;
        std::uint32_t leaf = 0;
        std::size_t index = 0;
    };
    std::vector<Ahead> m_ahead;
    std::size_t m_aheadNext = 0;
    std::uint64_t m_aheadCounter = 0;
    std::chrono::steady_clock::time_point m_aheadAt;
    void dropAhead() { m_ahead.clear(); m_aheadNext = 0; }
};

class CdxFile {
public:
    static constexpr std::uint64_t kLockOffset = 0x7FFFFFFE;

    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    // A new, empty index file (no tags). An existing file is replaced.
    static Result<std::unique_ptr<CdxFile>> create(const std::string& path,
                                                   std::shared_ptr<FileSystem> fs = posixFileSystem());
    // Opens an existing file. A missing file gives Code::FileNotFound, a file whose header or
    // tag directory is not a compound index gives Code::IndexMismatch; the message names the
    // file.
    static Result<std::unique_ptr<CdxFile>> open(const std::string& path, bool readOnly = false,
                                                 std::shared_ptr<FileSystem> fs = posixFileSystem());

    const std::string& path() const { return m_path; }
    void setLockTimeout(int milliseconds) { m_lockTimeoutMs = milliseconds; }

    // The tags in creation order.
    Result<std::vector<CdxTagInfo>> tags();

    // Adds a tag holding `entries` (sorted here when they are not). A tag of that name already
    // present gives Code::InvalidArgument. Keys of another length than keyLength are refused.
    Status addTag(const CdxTagSpec& desc, CdxKeyBatch entries);
    // Replaces the entries of an existing tag; its header (expression, number) stays.
    Status rebuildTag(std::string_view name, CdxKeyBatch entries);
    // Removes the tag and gives its pages to the free list. Code::IndexTagNotFound when absent.
    Status deleteTag(std::string_view name);

    // One entry of a tag. `key` must have the tag's key length. Inserting an entry that is
    // already there is a no-op; removing one that is not there gives Code::IndexMismatch (the
    // tag no longer matches the table).
    Status insert(std::string_view tag, std::string_view key, std::uint32_t recno);
    Status remove(std::string_view tag, std::string_view key, std::uint32_t recno);

    // Several changes under one lock; pages are written when the outermost change ends.
    Status beginChange();
    Status endChange();
    // Writes what the change in progress has altered so far and keeps its lock (a record's new
    // keys are in the file before the record itself). Nothing in exclusive use.
    Status writeChange();

    // For a file no other process can have open (its table is held exclusively): operations
    // then take no lock, do not look for other writers' changes and write at flush() (see
    // above). Ending exclusive use writes what waits.
    void setExclusiveUse(bool exclusive);

    // Writes what exclusive use kept back, then forces written pages to the disk.
    Status flush();

    // The pad byte of a tag's keys when it is not a character key (default: blank). Needed only
    // for foreign files with numeric or date tags, whose trailing NULs are compressed.
    void setCharacterKey(std::string_view tag, bool character);

    // Null when there is no such tag.
    std::unique_ptr<CdxCursor> cursor(std::string_view tag);

    // Checks every tag's tree: order of keys, interior keys equal to the highest key below,
    // sibling links, node bounds. For tests and for the repair of a damaged file.
    Status verify();

    struct Impl;

private:
    friend class CdxCursor;
    CdxFile() = default;
    static std::unique_ptr<CdxFile> make(const std::string& path, std::shared_ptr<FileSystem> fs,
                                         bool readOnly);
    std::string m_path;
    int m_lockTimeoutMs = 5000;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zep::store
