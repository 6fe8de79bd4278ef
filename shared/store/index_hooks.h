#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/field.h"
#include "shared/store/status.h"

// The seam between a table and its compound index. The table engine (table, cursor) knows
// nothing of the index file's layout: it hands every record change to an IndexSet and asks
// it for TagWalkers when a cursor is ordered by a tag. The compound index implements both.

namespace zep::store {

// A record as stored: `data` points at `length` bytes, the deletion byte first, laid out
// as `fields` say. Record numbers count from 1.
struct RecordView {
    const std::vector<FieldDesc>* fields = nullptr;
    const char* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t recno = 0;
    bool deleted() const { return data && data[0] == '*'; }
};

// Walks one tag in key order. Positions are record numbers; 0 means "off the order" (before
// the first or after the last key). A walker reads the index file afresh when another
// process has changed it since the walker last looked.
class TagWalker {
public:
    virtual ~TagWalker() = default;
    virtual Result<std::uint32_t> first() = 0;
    virtual Result<std::uint32_t> last() = 0;
    // From the key and record number of the current position (set by first, last, seek or
    // locate), the next or previous record; 0 past the end.
    virtual Result<std::uint32_t> next() = 0;
    virtual Result<std::uint32_t> prev() = 0;
    // The first key that begins with `key` (exact: the whole key equals `key` padded with
    // blanks to the key length); 0 when there is none, the position then being the first
    // greater key (so that a cursor may stand "near" as xBase does).
    virtual Result<std::uint32_t> seek(std::string_view key, bool exact) = 0;
    // Put the position on `rec`'s own entry (after a cursor moved by record number).
    virtual Status locate(const RecordView& rec) = 0;
    // The key bytes of the current position (code-page bytes, padded).
    virtual std::string currentKey() const = 0;
};

// The index tags of one open table.
class IndexSet {
public:
    virtual ~IndexSet() = default;
    virtual int tagCount() const = 0;
    // Tags are numbered from 1 in creation order; 0 is the natural order and has no tag.
    virtual std::string tagName(int tag) const = 0;
    virtual int tagNumber(std::string_view name) const = 0; // 0 when there is no such tag
    virtual bool descending(int tag) const = 0;
    // The key a record would have in `tag` (for seeking a value the caller builds itself).
    virtual Result<std::string> keyOf(int tag, const RecordView& rec) const = 0;
    virtual std::unique_ptr<TagWalker> walker(int tag) = 0;

    // Keep every tag current. `onChange` is called for a replace, a delete and a recall
    // with the record's bytes before and after; the index moves the entry only where the
    // key changed. A failure is returned to the caller of the table operation: the record
    // itself has been written, and the index is then reported out of date.
    virtual Status onAppend(const RecordView& rec) = 0;
    virtual Status onChange(const RecordView& before, const RecordView& after) = 0;
    // The same change in two halves, for a table that other processes read while it is
    // written: the new entries go in before the record is written and the old ones come out
    // after it, so that the index never lacks a record's key (an entry whose record does not
    // hold its key is passed over by holds()).
    virtual Status insertNew(const RecordView& before, const RecordView& after) {
        (void)before;
        (void)after;
        return {};
    }
    virtual Status removeOld(const RecordView& before, const RecordView& after) {
        return onChange(before, after);
    }
    // Holds the index between insertNew and removeOld of one change: one lock and one look for
    // other writers' changes serve both halves, and each half is in the file when it returns.
    // Every holdChange is ended by releaseChange, which gives the outcome of the last write.
    virtual void holdChange() {}
    virtual Status releaseChange() { return {}; }
    // Several appends as one change of the index: beginAppends, onAppend for each record,
    // writeAppends (the keys are in the file when it returns, before the records are
    // written), endAppends. One lock and one look for other writers' changes serve them all.
    virtual Status beginAppends() { return {}; }
    virtual Status writeAppends() { return {}; }
    virtual Status endAppends() { return {}; }
    // Whether `rec` belongs in `tag` with the key `key` (an entry left by a change that was
    // cut short is not the record's own).
    virtual bool holds(int tag, const RecordView& rec, std::string_view key) const {
        (void)tag;
        (void)rec;
        (void)key;
        return true;
    }
    // Rebuild every tag from the records (reindex); `records` yields each record in turn.
    virtual Status rebuild(std::uint32_t count,
                           const std::function<Result<RecordView>(std::uint32_t recno)>& record) = 0;
    virtual Status flush() = 0;

    // Whether the table may be changed: not when the index holds tags that it cannot keep.
    virtual Status writable() const { return {}; }

    // For a pack, which must replace table, memo and index together: writes the index of the
    // packed records to a new file beside the index file and gives that file's name (empty:
    // this index cannot, and is rebuilt in place once the packed table is in place).
    virtual Result<std::string> writeRebuilt(
        std::uint32_t count, const std::function<Result<RecordView>(std::uint32_t recno)>& record) {
        (void)count;
        (void)record;
        return std::string();
    }
    // After the file of writeRebuilt took the index file's name: works on it from now on.
    virtual Status reopen() { return {}; }
};

} // namespace zep::store
