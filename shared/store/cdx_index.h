#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/cdx.h"
#include "shared/store/index_hooks.h"
#include "shared/store/keyexpr.h"

// The compound index of one table as the table engine sees it: every tag's key expression
// compiled against the table's fields, kept current on every append and change, and walked in
// tag order by cursors.

namespace zep::store {

class Table;

struct IndexTagDef {
    std::string name;          // at most 10 characters
    std::string expression;    // e.g. "str(rok,4)+str(miesiac,2)+symbol"
    std::string forExpression; // empty: every record
    bool descending = false;
};

class CdxIndex final : public IndexSet {
public:
    using RecordSource = std::function<Result<RecordView>(std::uint32_t recno)>;

    // Opens an index file for a table with `fields`. A missing file gives Code::IndexMissing;
    // a damaged file gives Code::IndexMismatch; a tag whose stored expression does not compile
    // against the fields or gives another key length than the tag keeps is left out (see
    // unsupportedTags). The messages name
    // the file (and the tag).
    // `exclusive`: the table is held exclusively, so no other process changes the file.
    static Result<std::unique_ptr<CdxIndex>> open(const std::string& path,
                                                  std::vector<FieldDesc> fields,
                                                  bool readOnly = false, bool exclusive = false,
                                                  std::shared_ptr<FileSystem> fs = posixFileSystem());
    // A new index file without tags (an existing one is replaced).
    static Result<std::unique_ptr<CdxIndex>> create(const std::string& path,
                                                    std::vector<FieldDesc> fields,
                                                    std::shared_ptr<FileSystem> fs = posixFileSystem());

    // Builds a tag from the records 1..count (it gets the next tag number). A key expression
    // that does not compile gives its error; a tag of that name already present gives
    // Code::InvalidArgument. A number too wide for its STR width is stored as asterisks (as
    // FoxPro stores it) and reported as Code::NumericOverflow after the tag was built.
    Status addTag(const IndexTagDef& def, std::uint32_t count, const RecordSource& record);
    Status deleteTag(std::string_view name);
    CdxFile& file() { return *m_file; }

    int tagCount() const override { return static_cast<int>(m_tags.size()); }
    std::string tagName(int tag) const override;
    int tagNumber(std::string_view name) const override;
    bool descending(int tag) const override;
    // Code::NumericOverflow when a number of the record does not fit its key width.
    Result<std::string> keyOf(int tag, const RecordView& rec) const override;
    // The key as stored, also when it holds asterisks (the status then says so).
    Status keyInto(int tag, const RecordView& rec, std::string& key) const;
    std::unique_ptr<TagWalker> walker(int tag) override;

    // Every tag is updated; then the first failure is returned. Code::NumericOverflow means the
    // index is current but the record's key holds asterisks (it will not be found by a seek
    // for its number); Code::IndexMismatch means a tag had no entry for the record's old key
    // (the tag no longer matched the table; reindexing repairs it). A change leaves alone (and
    // does not evaluate) the tags whose expressions read none of the bytes that changed.
    Status onAppend(const RecordView& rec) override;
    Status onChange(const RecordView& before, const RecordView& after) override;
    Status insertNew(const RecordView& before, const RecordView& after) override;
    Status removeOld(const RecordView& before, const RecordView& after) override;
    void holdChange() override;
    Status releaseChange() override;
    Status beginAppends() override;
    Status writeAppends() override;
    Status endAppends() override;
    bool holds(int tag, const RecordView& rec, std::string_view key) const override;
    Status rebuild(std::uint32_t count, const RecordSource& record) override;
    Status flush() override;
    Status writable() const override;
    // The tags of the file that this engine cannot keep (an expression it does not evaluate, a
    // key length that the expression does not give): left out of the tag numbers, each with
    // its reason (Code::Unsupported). The table's records can then be read in the other
    // tags' orders but not changed.
    const std::vector<Status>& unsupportedTags() const { return m_unsupported; }
    Result<std::string> writeRebuilt(std::uint32_t count, const RecordSource& record) override;
    Status reopen() override;

private:
    struct Tag {
        std::string name;
        KeyExpr key;
        std::unique_ptr<KeyExpr> filter;
        bool descending = false;
    };
    CdxIndex() = default;
    Status load();
    // Whether `rec` belongs in `tag`, and its key there.
    Status entryOf(const Tag& tag, const RecordView& rec, bool& included, std::string& key) const;
    // The entries that a change moves, into m_moves[0, count); the status of the keys.
    Status movesOf(const RecordView& before, const RecordView& after, std::size_t& count);
    // Applies the removals and/or the inserts of m_moves[0, count).
    Status applyMoves(std::size_t count, std::uint32_t recno, bool remove, bool insert);

    // One tag's entry to move in onChange.
    struct Move {
        const Tag* tag = nullptr;
        bool wasIn = false, isIn = false;
        std::string oldKey, newKey;
    };

    std::unique_ptr<CdxFile> m_file;
    std::shared_ptr<FileSystem> m_fs;
    bool m_readOnly = false;
    bool m_exclusive = false;
    std::vector<FieldDesc> m_fields;
    std::vector<Tag> m_tags; // tag number - 1
    std::vector<Status> m_unsupported;
    // Reused by every append and change, so that keys are built without allocating.
    std::vector<Move> m_moves;
    std::string m_key;
    bool m_holding = false; // between holdChange and releaseChange
    bool m_held = false;    // and the file's change begun for it
};

// The structural index file of a table: the table's name with the extension .CDX, found
// whatever the case of the extension; the upper-case name when there is none yet.
std::string structuralIndexPath(const std::string& tablePath,
                                const std::shared_ptr<FileSystem>& fs = posixFileSystem());

// Opens the structural index of `table` when its header says it has one and hands it to the
// table. A missing index file: Code::IndexMissing; one that does not fit the table:
// Code::IndexMismatch (see CdxIndex::open). A table without the flag is left without index.
// `fs` must be the file system the table was opened on.
Status attachStructuralIndex(Table& table, const std::shared_ptr<FileSystem>& fs = posixFileSystem());

} // namespace zep::store
