#pragma once

// What the compound index keeps of an open file: its tags and cached trees, its locks and
// what waits to be written. Private to the compound index's own files: cdx_io.cpp (the file
// under its lock: reading, writing, the journal), cdx_tree.cpp (the trees' search and changes),
// cdx.cpp (CdxFile) and cdx_cursor.cpp (CdxCursor).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/store/cdx.h"
#include "shared/store/cdx_journal.h"
#include "shared/store/cdx_node.h"

namespace zep::store {

namespace cdx {
// In the file header's reserved bytes (zero in FoxPro's files): the number of a change whose
// pages are being written in place from the journal (cdx_journal.h); 0 when none is.
constexpr std::uint32_t kMarkOffset = 16;
constexpr std::size_t kCacheLimit = 8192; // decoded nodes kept per tag between operations
// In exclusive use, changed nodes wait in memory for flush(); past this many (in the whole file)
// they are written at the end of the change. A tag's cache is then trimmed to its changed nodes
// when it holds more than kCacheLimit besides them.
constexpr std::size_t kDirtyLimit = 16384;
} // namespace cdx

using namespace cdx;

struct CdxFile::Impl {
    struct Step {
        Node* node;
        std::size_t index;
    };

    std::string path;
    std::shared_ptr<File> file;
    std::shared_ptr<FileSystem> fs;
    std::unique_ptr<CdxJournal> journal;
    std::uint32_t mark = 0; // the file header's change mark, as last read
    bool readOnly = false;
    int* lockTimeoutMs = nullptr;
    int lockDepth = 0;
    bool lockExclusive = false;
    std::uint64_t fileSize = 0;
    std::uint32_t freeList = 0;
    std::uint64_t generationCounter = 0;
    bool loaded = false;
    TagState dir;
    std::vector<std::unique_ptr<TagState>> tags; // creation order
    std::map<std::uint32_t, std::vector<std::uint8_t>> rawWrites; // headers and freed pages
    std::vector<std::pair<TagState*, std::uint32_t>> dirtyNodes;
    bool exclusiveUse = false; // no other process has the file: no locks, no checks
    bool lockTaken = false;    // the lock byte is held (not so in exclusive use)
    bool sizeKnown = false;    // fileSize is the file's true size during this lock
    std::unordered_map<std::string, std::uint8_t> pads;
    // Bumped by every change to the tree in memory. A tree operation that fails after altering
    // anything leaves the trees `broken`; one that fails before (a missing entry) leaves them
    // whole, and in exclusive use the earlier changes waiting to be written are kept.
    std::uint64_t alterations = 0;
    bool broken = false;

    Status checked(Status s, std::uint64_t alterationsBefore) {
        if (!s && alterations != alterationsBefore) broken = true;
        return s;
    }
    std::vector<Step> descent; // the path of insertKey and removeKey, reused
    std::size_t heldCount = 0; // tags with an insert held back

    // ---- errors -------------------------------------------------------------------------

    Status damaged(const std::string& what) const {
        return {Code::IndexMismatch, "Index file " + path + " is damaged: " + what};
    }
    // A failure of the file layer, told in terms of this index file.
    Status ioError(const std::string& what, const Status& cause) const {
        return {cause.code() == Code::None ? Code::WriteFailed : cause.code(),
                "Index file " + path + ": " + what + " (" + cause.message() + ")"};
    }

    // ---- locking --------------------------------------------------------------------------

    Status lock(bool exclusive);

    // Not 0, and unlike the numbers of other processes' changes.
    static std::uint32_t nextChangeNumber();

    CdxJournal& journalFile() {
        if (!journal) journal = std::make_unique<CdxJournal>(fs, path + ".journal");
        return *journal;
    }

    Status writeMark(std::uint32_t number);

    // Under the file's lock taken here: writes the journal's pages of the change whose number
    // the header holds (a journal of another change is not used), then clears the mark.
    Status finishCutChange();

    // Takes the lock byte without looking at the file (a file being created).
    Status lockRaw(bool exclusive);

    void unlockNow();

    // Ends one level of locking; the outermost end of a change writes what it changed. In
    // exclusive use the changes stay in memory until flush() (or until there are many of them).
    Status unlock(Status result);

    // A change learns the file's true size only when it adds pages at the end: another
    // writer's changes are told by the header counters, but its new pages only by the size.
    Status checkSize();

    bool pending() const;

    // Puts the held inserts into their trees; a failure forgets everything not yet written.
    Status settle();

    // Writes what exclusive use kept back; a failure forgets it (the file is read afresh).
    Status writePending();

    // Exclusive use never refreshes, so the caches are held in bounds here: nodes that match the
    // file are dropped from a tag holding too many (they are read again when needed).
    void trimCaches();

    // ---- reading the file -----------------------------------------------------------------

    Status readAt(std::uint64_t off, std::uint8_t* buf, std::size_t n) const;

    Status writeAt(std::uint64_t off, const std::uint8_t* buf, std::size_t n) {
        Status s = file->write(off, buf, n);
        return s ? s : ioError("write failed", s);
    }

    void dropAll();

    // Compares the file's counters with what this object last saw, and forgets what changed.
    // The counters alone tell of another writer's change: a node past the size known is checked
    // when met (node()), and a change that adds pages at the end learns the size (checkSize).
    Status refresh();

    static std::string headerText(const std::uint8_t* h, std::uint16_t pos, std::uint16_t len);

    Status parseHeader(std::uint32_t off, TagState& t);

    bool validPage(std::uint32_t off) const { return cdx::validPage(off, fileSize); }

    Status reload(std::uint64_t size);

    // Every entry of a tree in order (the directory is small).
    Status collect(TagState& t, std::vector<std::pair<std::string, std::uint32_t>>& out);

    TagState* findTag(std::string_view name);

    // Locks the file for a change of one entry of `name` and gives the tag; a key of another
    // length than the tag's is refused. On failure the file is unlocked again.
    Result<TagState*> tagForEntry(std::string_view name, std::size_t keySize);

    // The tag, with its cached nodes dropped when its header shows another writer's change.
    Result<TagState*> useTag(std::string_view name);

    // ---- nodes ----------------------------------------------------------------------------

    Result<Node*> node(TagState& t, std::uint32_t off);

    std::string tagLabel(const TagState& t) const {
        return t.header == 0 ? std::string("(directory)") : t.name;
    }

    Status decode(const TagState& t, std::uint32_t off, const std::uint8_t* p, Node& n) const;

    // ---- pages ----------------------------------------------------------------------------

    Result<std::uint32_t> allocPage();

    bool pageInUse(std::uint32_t off) const;

    void freePage(std::uint32_t off);

    Result<Node*> newNode(TagState& t, bool leaf);

    void dropNode(TagState& t, Node* n);

    void touch(TagState& t, Node* n);

    // Root, free list and version, as the first 12 bytes of a header hold them.
    void encodeCounters(const TagState& t, std::uint8_t* h) const;
    void writeHeaderCounters(TagState& t);

    // Writes dirty nodes (contiguous runs in one write), freed pages and new headers, then the
    // counters of every header whose tree changed. A change of several pages of one tree, or of
    // the file's pages, goes through the journal when other processes share the file: a write
    // cut short in the middle is finished by the next lock (finishCutChange).
    Status writeOut();

    // ---- tree search -------------------------------------------------------------------------

    static int compareEntry(const TagState& t, const Node& n, std::size_t i,
                            const std::uint8_t* key, std::uint32_t rec);

    // The first entry of a node not below (key, rec).
    static std::size_t lowerEntry(const TagState& t, const Node& n, const std::uint8_t* key,
                                  std::uint32_t rec);

    // The first entry whose first `len` key bytes are not below `prefix` (strict: above it).
    static std::size_t lowerPrefix(const TagState& t, const Node& n, const std::uint8_t* prefix,
                                   std::size_t len, bool strict);

    // Walks from the root to the leaf where (key, rec) is or would be.
    Status descend(TagState& t, const std::uint8_t* key, std::uint32_t rec,
                   std::vector<Step>& steps, Node*& leaf, std::size_t& pos);

    Result<Node*> leftmost(TagState& t) { return outermost(t, false); }
    Result<Node*> rightmost(TagState& t) { return outermost(t, true); }

    // The first (or, with `last`, the final) leaf of the tag, down its outer edge.
    Result<Node*> outermost(TagState& t, bool last);

    // ---- tree changes ------------------------------------------------------------------------

    static void setEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                         std::uint32_t rec);
    static void insertEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                            std::uint32_t rec, std::uint32_t kid);
    static void eraseEntry(TagState& t, Node& n, std::size_t i);
    // The same for a leaf, keeping its running counts: only the neighbours' compression changes.
    static void insertLeafEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                                std::uint32_t rec);
    static void eraseLeafEntry(TagState& t, Node& n, std::size_t i);

    // After the highest entry of path level `level`'s child changed, carries it upwards.
    void fixMax(TagState& t, std::vector<Step>& steps, std::size_t level, const Node* child);

    Status linkRight(TagState& t, Node* l, Node* r);

    // Where to cut an overfull node: leaves by their encoded size, interior nodes by count.
    // Entries added at the very end of the order stay together in the left node, so that
    // records appended in key order fill their leaves.
    std::size_t cutPoint(const TagState& t, const Node& n, bool appendedAtEnd) const;

    bool overfull(const TagState& t, const Node& n) const {
        if (n.leaf) return leafSize(t, n) > kLeafSpace;
        return int(n.count()) > t.interiorCapacity();
    }

    Status split(TagState& t, std::vector<Step>& steps, Node* l, bool appendedAtEnd);

    Status insertKey(TagState& t, const std::uint8_t* key, std::uint32_t rec);

    // Takes an emptied node out of the tree (its parent is steps.back()).
    Status unlinkEmpty(TagState& t, std::vector<Step>& steps, Node* n);

    // A root with a single child hands the root over to that child.
    Status collapseRoot(TagState& t);

    Status removeKey(TagState& t, const std::uint8_t* key, std::uint32_t rec, bool& found);

    // Builds a whole tree from sorted entries: leaves packed full, interior levels evenly.
    Result<std::uint32_t> build(TagState& t, const CdxKeyBatch& b);

    // Gives every node of a tag's tree to the free list.
    Status freeTree(TagState& t);

    std::vector<std::uint8_t> headerBytes(const TagState& t) const;

    std::vector<std::uint8_t> dirKey(const std::string& name) const;

    // ---- checking -------------------------------------------------------------------------

    Status verifyTree(TagState& t);
};

} // namespace zep::store
