#include "shared/store/cdx.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "shared/store/cdx_journal.h"
#include "shared/store/cdx_node.h"

namespace zep::store {

using namespace cdx;

namespace {
// In the file header's reserved bytes (zero in FoxPro's files): the number of a change whose
// pages are being written in place from the journal (cdx_journal.h); 0 when none is.
constexpr std::uint32_t kMarkOffset = 16;
constexpr std::size_t kCacheLimit = 8192; // decoded nodes kept per tag between operations
// In exclusive use, changed nodes wait in memory for flush(); past this many (in the whole file)
// they are written at the end of the change. A tag's cache is then trimmed to its changed nodes
// when it holds more than kCacheLimit besides them.
constexpr std::size_t kDirtyLimit = 16384;

} // namespace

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


    Status lock(bool exclusive) {
        if (lockDepth > 0) {
            if (exclusive && !lockExclusive)
                return {Code::InvalidArgument, "Index file " + path + ": change inside a read"};
            ++lockDepth;
            return {};
        }
        if (exclusive && readOnly)
            return {Code::ReadOnly, "Index file " + path + " is open read-only"};
        broken = false;
        if (exclusiveUse && loaded) {
            lockDepth = 1;
            lockExclusive = exclusive;
            return {};
        }
        if (Status s = lockRaw(exclusive); !s) return s;
        Status s = refresh();
        if (mark != 0 && !readOnly) {
            // The last writer died while writing a change in place: its pages go in again.
            unlockNow();
            if (s = finishCutChange(); !s) return s;
            if (s = lockRaw(exclusive); !s) return s;
            s = refresh();
        }
        if (!s) unlockNow();
        return s;
    }

    // Not 0, and unlike the numbers of other processes' changes.
    static std::uint32_t nextChangeNumber() {
        static std::atomic<std::uint32_t> next{std::random_device{}()};
        std::uint32_t n = 0;
        while (n == 0) n = next.fetch_add(1);
        return n;
    }

    CdxJournal& journalFile() {
        if (!journal) journal = std::make_unique<CdxJournal>(fs, path + ".journal");
        return *journal;
    }

    Status writeMark(std::uint32_t number) {
        std::uint8_t b[4];
        wr32(b, number);
        return writeAt(kMarkOffset, b, sizeof b);
    }

    // Under the file's lock taken here: writes the journal's pages of the change whose number
    // the header holds (a journal of another change is not used), then clears the mark.
    Status finishCutChange() {
        if (Status s = lockRaw(true); !s) return s;
        std::uint8_t h[kMarkOffset + 4];
        Status s = readAt(0, h, sizeof h);
        const std::uint32_t number = s ? rd32(h + kMarkOffset) : 0;
        if (s && number != 0) {
            auto writes = journalFile().read(number);
            if (!writes) s = ioError("cannot read its journal " + journalFile().path(), writes.status());
            if (s)
                for (const CdxWrite& w : *writes)
                    if (s = writeAt(w.offset, w.bytes.data(), w.bytes.size()); !s) break;
            if (s) s = writeMark(0);
            if (s) journalFile().discard();
        }
        dropAll();
        unlockNow();
        return s;
    }

    // Takes the lock byte without looking at the file (a file being created).
    Status lockRaw(bool exclusive) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(*lockTimeoutMs);
        auto pause = std::chrono::microseconds(200);
        while (true) {
            auto got = file->tryLock(CdxFile::kLockOffset, 1,
                                     exclusive ? LockKind::Exclusive : LockKind::Shared);
            if (!got) return ioError("cannot lock", got.status());
            if (*got) break;
            if (std::chrono::steady_clock::now() >= deadline)
                return {Code::FileLocked, "Index file " + path + " is in use by another user"};
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
        lockDepth = 1;
        lockExclusive = exclusive;
        lockTaken = true;
        return {};
    }

    void unlockNow() {
        lockDepth = 0;
        lockExclusive = false;
        sizeKnown = false;
        dir.bumped = dir.countersOut = false;
        for (auto& t : tags) t->bumped = t->countersOut = false;
        if (!lockTaken) return;
        lockTaken = false;
        (void)file->unlock(CdxFile::kLockOffset, 1);
    }

    // Ends one level of locking; the outermost end of a change writes what it changed. In
    // exclusive use the changes stay in memory until flush() (or until there are many of them).
    Status unlock(Status result) {
        if (lockDepth > 1) {
            --lockDepth;
            return result;
        }
        if (exclusiveUse && loaded) {
            if (!result) {
                // What was not written cannot be told apart from the failed operation's part:
                // all of it is forgotten.
                if (broken) dropAll();
            } else if (dirtyNodes.size() > kDirtyLimit) {
                result = writeOut();
                if (!result) dropAll();
            }
            if (loaded) trimCaches();
            unlockNow();
            return result;
        }
        if (lockExclusive) {
            // Not loaded: a write in the middle of the change failed, and what it held is gone.
            if (result && loaded) result = writeOut();
            if (!result) dropAll();
        }
        unlockNow();
        return result;
    }

    // A change learns the file's true size only when it adds pages at the end: another
    // writer's changes are told by the header counters, but its new pages only by the size.
    Status checkSize() {
        if (sizeKnown || exclusiveUse) return {};
        auto sz = file->size();
        if (!sz) return ioError("cannot read its size", sz.status());
        if (*sz < fileSize) return damaged("the file became shorter while in use");
        fileSize = *sz;
        sizeKnown = true;
        return {};
    }

    bool pending() const {
        if (heldCount || !dirtyNodes.empty() || !rawWrites.empty() || dir.changed) return true;
        for (const auto& t : tags)
            if (t->changed) return true;
        return false;
    }

    // Puts the held inserts into their trees; a failure forgets everything not yet written.
    Status settle() {
        if (heldCount == 0) return {};
        for (auto& t : tags) {
            if (!t->held) continue;
            t->held = false;
            --heldCount;
            Status s = insertKey(*t, reinterpret_cast<const std::uint8_t*>(t->heldKey.data()), t->heldRec);
            if (!s) {
                dropAll();
                return s;
            }
        }
        return {};
    }

    // Writes what exclusive use kept back; a failure forgets it (the file is read afresh).
    Status writePending() {
        if (!loaded) return {};
        if (Status s = settle(); !s) return s;
        if (!pending()) return {};
        Status s = writeOut();
        if (!s) dropAll();
        return s;
    }

    // Exclusive use never refreshes, so the caches are held in bounds here: nodes that match the
    // file are dropped from a tag holding too many (they are read again when needed).
    void trimCaches() {
        auto trim = [](TagState& t) {
            if (t.nodes.size() > kCacheLimit + kDirtyLimit) t.nodes.dropClean();
        };
        trim(dir);
        for (auto& t : tags) trim(*t);
    }

    // ---- reading the file -----------------------------------------------------------------

    Status readAt(std::uint64_t off, std::uint8_t* buf, std::size_t n) const {
        std::size_t got = 0;
        Status s = file->read(off, buf, n, &got);
        if (!s) return ioError("read failed", s);
        if (got < n) return damaged("short read at offset " + std::to_string(off));
        return {};
    }

    Status writeAt(std::uint64_t off, const std::uint8_t* buf, std::size_t n) {
        Status s = file->write(off, buf, n);
        return s ? s : ioError("write failed", s);
    }

    void dropAll() {
        loaded = false;
        heldCount = 0;
        rawWrites.clear();
        dirtyNodes.clear();
        dir.nodes.clear();
        tags.clear();
    }

    // Compares the file's counters with what this object last saw, and forgets what changed.
    // The counters alone tell of another writer's change: a node past the size known is checked
    // when met (node()), and a change that adds pages at the end learns the size (checkSize).
    Status refresh() {
        std::uint8_t h[kMarkOffset + 4];
        mark = 0;
        if (loaded) {
            if (Status s = readAt(0, h, sizeof h); !s) return s;
            mark = rd32(h + kMarkOffset);
            const std::uint32_t fl = rd32(h + 4) == kNone ? 0 : rd32(h + 4);
            if (rd32(h) != dir.root || fl != freeList || rd32(h + 8) != dir.version)
                loaded = false;
        }
        if (!loaded) {
            auto sz = file->size();
            if (!sz) return ioError("cannot read its size", sz.status());
            if (*sz < kHeaderSize + kPage) return damaged("the file is shorter than its header");
            sizeKnown = true;
            return reload(*sz);
        }
        for (auto& t : tags) t->checked = false;
        for (auto& t : tags)
            if (t->nodes.size() > kCacheLimit) t->nodes.clear(), t->generation = ++generationCounter;
        if (dir.nodes.size() > kCacheLimit) dir.nodes.clear();
        return {};
    }

    static std::string headerText(const std::uint8_t* h, std::uint16_t pos, std::uint16_t len) {
        if (pos >= 512 || len == 0) return {};
        std::size_t n = std::min<std::size_t>(len, 512u - pos);
        std::string s(reinterpret_cast<const char*>(h + 512 + pos), n);
        if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
        return s;
    }

    Status parseHeader(std::uint32_t off, TagState& t) {
        std::vector<std::uint8_t> h(kHeaderSize);
        if (off + std::uint64_t(kHeaderSize) > fileSize)
            return damaged("tag header at offset " + std::to_string(off) + " is past the end");
        if (Status s = readAt(off, h.data(), h.size()); !s) return s;
        t.header = off;
        t.root = rd32(&h[0]);
        t.freeField = rd32(&h[4]);
        t.version = rd32(&h[8]);
        t.keyLength = rd16(&h[12]);
        t.options = h[14];
        t.descending = rd16(&h[0x1F6]) != 0;
        t.forExpression = headerText(h.data(), rd16(&h[0x1F8]), rd16(&h[0x1FA]));
        t.expression = headerText(h.data(), rd16(&h[0x1FC]), rd16(&h[0x1FE]));
        if (t.keyLength == 0 || t.keyLength > kMaxKey)
            return damaged("key length " + std::to_string(t.keyLength) + " at offset " +
                           std::to_string(off));
        if (!(t.options & 0x20))
            return damaged("header at offset " + std::to_string(off) + " is not a compact index");
        if (!validPage(t.root))
            return damaged("root node offset " + std::to_string(t.root) + " out of the file");
        return {};
    }

    bool validPage(std::uint32_t off) const { return cdx::validPage(off, fileSize); }

    Status reload(std::uint64_t size) {
        dropAll();
        fileSize = size;
        dir = TagState{};
        if (Status s = parseHeader(0, dir); !s) return s;
        std::uint8_t h[kMarkOffset + 4];
        if (Status s = readAt(0, h, sizeof h); !s) return s;
        freeList = rd32(h + 4) == kNone ? 0 : rd32(h + 4);
        mark = rd32(h + kMarkOffset);
        dir.generation = ++generationCounter;
        dir.checked = true;
        // The directory: tag names and the offsets of their headers.
        std::vector<std::pair<std::string, std::uint32_t>> entries;
        if (Status s = collect(dir, entries); !s) return s;
        for (auto& [name, off] : entries) {
            auto t = std::make_unique<TagState>();
            if (Status s = parseHeader(off, *t); !s) return s;
            std::string n = name;
            while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
            t->name = n;
            t->generation = ++generationCounter;
            t->checked = true;
            if (auto p = pads.find(n); p != pads.end()) t->pad = p->second;
            tags.push_back(std::move(t));
        }
        std::sort(tags.begin(), tags.end(),
                  [](const auto& a, const auto& b) { return a->header < b->header; });
        loaded = true;
        return {};
    }

    // Every entry of a tree in order (the directory is small).
    Status collect(TagState& t, std::vector<std::pair<std::string, std::uint32_t>>& out) {
        auto n = leftmost(t);
        if (!n) return n.status();
        Node* leaf = *n;
        std::size_t guard = 0;
        while (leaf) {
            for (std::size_t i = 0; i < leaf->count(); ++i)
                out.emplace_back(std::string(reinterpret_cast<const char*>(t.key(*leaf, i)),
                                             t.keyLength),
                                 leaf->recs[i]);
            if (leaf->right == kNone) break;
            if (++guard > fileSize / kPage) return damaged("sibling chain loops");
            auto r = node(t, leaf->right);
            if (!r) return r.status();
            leaf = *r;
        }
        return {};
    }

    TagState* findTag(std::string_view name) {
        // Names are kept in upper case, and callers mostly give them so.
        for (auto& t : tags)
            if (t->name == name) return t.get();
        auto same = [&](const std::string& n) {
            if (n.size() != name.size()) return false;
            for (std::size_t i = 0; i < n.size(); ++i)
                if (std::toupper(static_cast<unsigned char>(name[i])) !=
                    std::toupper(static_cast<unsigned char>(n[i])))
                    return false;
            return true;
        };
        for (auto& t : tags)
            if (same(t->name)) return t.get();
        return nullptr;
    }

    // Locks the file for a change of one entry of `name` and gives the tag; a key of another
    // length than the tag's is refused. On failure the file is unlocked again.
    Result<TagState*> tagForEntry(std::string_view name, std::size_t keySize) {
        if (Status s = lock(true); !s) return s;
        auto t = useTag(name);
        if (!t) return unlock(t.status());
        if (keySize != (*t)->keyLength)
            return unlock({Code::InvalidArgument, "Key of wrong length for tag " + (*t)->name});
        return *t;
    }

    // The tag, with its cached nodes dropped when its header shows another writer's change.
    Result<TagState*> useTag(std::string_view name) {
        TagState* t = findTag(name);
        if (!t)
            return Status{Code::IndexTagNotFound,
                          "Index tag " + std::string(name) + " is not found in " + path};
        if (!t->checked) {
            std::uint8_t h[12];
            if (Status s = readAt(t->header, h, sizeof h); !s) return s;
            if (rd32(h) != t->root || rd32(h + 8) != t->version) {
                t->root = rd32(h);
                t->version = rd32(h + 8);
                t->nodes.clear();
                t->generation = ++generationCounter;
                if (!validPage(t->root)) return damaged("root of tag " + t->name);
            }
            t->checked = true;
        }
        return t;
    }

    // ---- nodes ----------------------------------------------------------------------------

    Result<Node*> node(TagState& t, std::uint32_t off) {
        if (Node* cached = t.nodes.find(off)) return cached;
        if (!validPage(off) && off >= fileSize && !(lockExclusive && (sizeKnown || exclusiveUse))) {
            // Another writer may have grown the file without telling the file header.
            if (auto sz = file->size(); sz && *sz > fileSize) fileSize = *sz;
        }
        if (!validPage(off))
            return damaged("node offset " + std::to_string(off) + " in tag " + tagLabel(t));
        std::uint8_t p[kPage];
        if (Status s = readAt(off, p, kPage); !s) return s;
        auto n = std::make_unique<Node>();
        if (Status s = decode(t, off, p, *n); !s) return s;
        return t.nodes.put(off, std::move(n));
    }

    std::string tagLabel(const TagState& t) const {
        return t.header == 0 ? std::string("(directory)") : t.name;
    }

    Status decode(const TagState& t, std::uint32_t off, const std::uint8_t* p, Node& n) const {
        const std::string why = decodeNode(t, off, p, n, fileSize);
        if (why.empty()) return {};
        return damaged(why + " in node at offset " + std::to_string(off) + " of tag " + tagLabel(t));
    }

    // ---- pages ----------------------------------------------------------------------------

    Result<std::uint32_t> allocPage() {
        ++alterations;
        dir.changed = true;
        if (freeList != 0) {
            const std::uint32_t off = freeList;
            if (!validPage(off)) return damaged("free list points out of the file");
            // A damaged list may name a page of a tree or a tag header: handing it out again
            // would put two nodes on one page.
            if (pageInUse(off)) return damaged("free list names a page in use");
            std::uint8_t next[4];
            if (auto it = rawWrites.find(off); it != rawWrites.end()) {
                std::memcpy(next, it->second.data(), 4);
                rawWrites.erase(it);
            } else if (Status s = readAt(off, next, 4); !s) {
                return s;
            }
            freeList = rd32(next);
            if (freeList == kNone || freeList == off) freeList = 0;
            return off;
        }
        if (Status s = checkSize(); !s) return s;
        const auto off = static_cast<std::uint32_t>(fileSize);
        fileSize += kPage;
        return off;
    }

    bool pageInUse(std::uint32_t off) const {
        if (off < kHeaderSize || dir.nodes.find(off)) return true;
        for (const auto& t : tags)
            if (t->nodes.find(off) || off == t->header || off == t->header + kPage)
                return true;
        return false;
    }

    void freePage(std::uint32_t off) {
        ++alterations;
        std::vector<std::uint8_t> p(kPage, 0);
        wr32(p.data(), freeList);
        rawWrites[off] = std::move(p);
        freeList = off;
        dir.changed = true;
    }

    Result<Node*> newNode(TagState& t, bool leaf) {
        auto off = allocPage();
        if (!off) return off.status();
        auto n = std::make_unique<Node>();
        n->offset = *off;
        n->leaf = leaf;
        n->dirty = true;
        dirtyNodes.emplace_back(&t, *off);
        Node* raw = t.nodes.put(*off, std::move(n));
        t.changed = true;
        return raw;
    }

    void dropNode(TagState& t, Node* n) {
        const std::uint32_t off = n->offset;
        t.nodes.erase(off);
        freePage(off);
        t.changed = true;
    }

    void touch(TagState& t, Node* n) {
        ++alterations;
        if (!n->dirty) dirtyNodes.emplace_back(&t, n->offset);
        n->dirty = true;
        t.changed = true;
    }

    void writeHeaderCounters(TagState& t) {
        std::vector<std::uint8_t> h(12);
        wr32(&h[0], t.root);
        wr32(&h[4], t.header == 0 ? freeList : t.freeField);
        wr32(&h[8], t.version);
        auto it = rawWrites.find(t.header);
        if (it == rawWrites.end() && t.countersOut && std::memcmp(t.counters, h.data(), 12) == 0)
            return; // already in the file during this lock
        auto& slot = rawWrites[t.header];
        if (slot.size() >= 12) {
            std::memcpy(slot.data(), h.data(), 12);
        } else {
            slot = std::move(h);
        }
    }

    // Writes dirty nodes (contiguous runs in one write), freed pages and new headers, then the
    // counters of every header whose tree changed. A change of several pages of one tree, or of
    // the file's pages, goes through the journal when other processes share the file: a write
    // cut short in the middle is finished by the next lock (finishCutChange).
    Status writeOut() {
        std::vector<TagState*> all;
        all.push_back(&dir);
        for (auto& t : tags) all.push_back(t.get());
        for (TagState* t : all) {
            if (!t->changed) continue;
            if (!t->bumped) ++t->version;
            t->bumped = true;
            writeHeaderCounters(*t);
        }
        std::map<std::uint32_t, const std::uint8_t*> pages;
        std::vector<std::vector<std::uint8_t>> buffers;
        buffers.reserve(dirtyNodes.size());
        bool severalPages = dir.changed; // pages taken or given back, or the tag directory
        std::unordered_map<const TagState*, std::uint32_t> pageOf;
        for (auto [t, off] : dirtyNodes) {
            const Node* found = t->nodes.find(off);
            if (!found || !found->dirty) continue; // freed since, or twice
            if (auto [it, fresh] = pageOf.emplace(t, off); !fresh && it->second != off)
                severalPages = true;
            const Node& n = *found;
            if (!n.leaf && n.kids.size() != n.count())
                return damaged("node at offset " + std::to_string(off) + " of tag " + tagLabel(*t) +
                               " lost its children");
            if (overfull(*t, n))
                return damaged("node at offset " + std::to_string(off) + " of tag " +
                               tagLabel(*t) + " cannot hold its keys");
            buffers.emplace_back(kPage);
            encodeNode(*t, n, buffers.back().data());
            pages[off] = buffers.back().data();
        }
        // Freed pages and whole headers go with the nodes; counters (12 bytes) last.
        std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> counters;
        for (auto& [off, bytes] : rawWrites) {
            if (bytes.size() == kPage || bytes.size() == kHeaderSize) {
                severalPages = true;
                for (std::size_t i = 0; i < bytes.size(); i += kPage)
                    pages[off + static_cast<std::uint32_t>(i)] = bytes.data() + i;
            } else {
                counters.emplace_back(off, bytes);
            }
        }
        std::vector<CdxWrite> writes;
        for (auto& [off, bytes] : pages) {
            if (writes.empty() || off != writes.back().offset + writes.back().bytes.size())
                writes.push_back(CdxWrite{off, {}});
            writes.back().bytes.insert(writes.back().bytes.end(), bytes, bytes + kPage);
        }
        // Headers written whole above already carry their counters.
        for (auto& [off, bytes] : counters) writes.push_back(CdxWrite{off, std::move(bytes)});
        const bool journaled = severalPages && !exclusiveUse;
        std::uint32_t number = 0;
        if (journaled) {
            number = nextChangeNumber();
            if (Status s = journalFile().write(number, writes); !s)
                return ioError("cannot write its journal " + journalFile().path(), s);
            if (Status s = writeMark(number); !s) return s;
        }
        for (const CdxWrite& w : writes)
            if (Status s = writeAt(w.offset, w.bytes.data(), w.bytes.size()); !s) return s;
        if (journaled) {
            if (Status s = writeMark(0); !s) return s;
            journalFile().discard();
        }
        rawWrites.clear();
        for (auto [t, off] : dirtyNodes)
            if (Node* n = t->nodes.find(off)) n->dirty = false;
        dirtyNodes.clear();
        for (TagState* t : all) {
            if (t->changed) {
                wr32(t->counters, t->root);
                wr32(t->counters + 4, t->header == 0 ? freeList : t->freeField);
                wr32(t->counters + 8, t->version);
                t->countersOut = true;
            }
            t->changed = false;
        }
        // Every page allocated at the end has been written, so the file is as long as planned.
        return {};
    }

    // ---- tree search -------------------------------------------------------------------------

    static int compareEntry(const TagState& t, const Node& n, std::size_t i,
                            const std::uint8_t* key, std::uint32_t rec) {
        if (int c = compareBytes(t.key(n, i), key, t.keyLength)) return c;
        return n.recs[i] < rec ? -1 : (n.recs[i] > rec ? 1 : 0);
    }

    // The first entry of a node not below (key, rec).
    static std::size_t lowerEntry(const TagState& t, const Node& n, const std::uint8_t* key,
                                  std::uint32_t rec) {
        std::size_t lo = 0, hi = n.count();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (compareEntry(t, n, mid, key, rec) < 0) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    // The first entry whose first `len` key bytes are not below `prefix` (strict: above it).
    static std::size_t lowerPrefix(const TagState& t, const Node& n, const std::uint8_t* prefix,
                                   std::size_t len, bool strict) {
        std::size_t lo = 0, hi = n.count();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            int c = compareBytes(t.key(n, mid), prefix, len);
            if (c < 0 || (strict && c == 0)) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    // Walks from the root to the leaf where (key, rec) is or would be.
    Status descend(TagState& t, const std::uint8_t* key, std::uint32_t rec,
                   std::vector<Step>& steps, Node*& leaf, std::size_t& pos) {
        steps.clear();
        auto r = node(t, t.root);
        if (!r) return r.status();
        Node* n = *r;
        while (!n->leaf) {
            if (n->count() == 0 || n->kids.size() != n->count())
                return damaged("empty interior node in tag " + tagLabel(t));
            if (steps.size() > 64) return damaged("tree too deep in tag " + tagLabel(t));
            std::size_t i = lowerEntry(t, *n, key, rec);
            if (i == n->count()) i = n->count() - 1;
            steps.push_back({n, i});
            auto c = node(t, n->kids[i]);
            if (!c) return c.status();
            n = *c;
            // A damaged tree whose child is a node of the path above: a change there would
            // alter the parent as its own child.
            for (const Step& up : steps)
                if (up.node == n) return damaged("tree of tag " + tagLabel(t) + " loops");
        }
        leaf = n;
        pos = lowerEntry(t, *n, key, rec);
        return {};
    }

    Result<Node*> leftmost(TagState& t) { return outermost(t, false); }
    Result<Node*> rightmost(TagState& t) { return outermost(t, true); }

    // The first (or, with `last`, the final) leaf of the tag, down its outer edge.
    Result<Node*> outermost(TagState& t, bool last) {
        auto r = node(t, t.root);
        if (!r) return r;
        Node* n = *r;
        int depth = 0;
        while (!n->leaf) {
            if (n->count() == 0 || n->kids.size() != n->count() || ++depth > 64)
                return damaged("bad interior node in tag " + tagLabel(t));
            r = node(t, last ? n->kids.back() : n->kids.front());
            if (!r) return r;
            n = *r;
        }
        return n;
    }

    // ---- tree changes ------------------------------------------------------------------------

    static void setEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                         std::uint32_t rec) {
        std::memcpy(&n.keys[i * t.keyLength], key, t.keyLength);
        n.recs[i] = rec;
    }
    static void insertEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                            std::uint32_t rec, std::uint32_t kid) {
        n.keys.insert(n.keys.begin() + i * t.keyLength, key, key + t.keyLength);
        n.recs.insert(n.recs.begin() + i, rec);
        if (!n.leaf) n.kids.insert(n.kids.begin() + i, kid);
    }
    static void eraseEntry(TagState& t, Node& n, std::size_t i) {
        n.keys.erase(n.keys.begin() + i * t.keyLength, n.keys.begin() + (i + 1) * t.keyLength);
        n.recs.erase(n.recs.begin() + i);
        if (!n.leaf) n.kids.erase(n.kids.begin() + i);
    }
    // The same for a leaf, keeping its running counts: only the neighbours' compression changes.
    static void insertLeafEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                                std::uint32_t rec) {
        insertEntry(t, n, i, key, rec, 0);
        if (n.stored < 0) return;
        const std::uint8_t* prev = i > 0 ? t.key(n, i - 1) : nullptr;
        const std::uint8_t* k = t.key(n, i);
        int d = storedBytes(t, prev, k);
        if (i + 1 < n.count()) {
            const std::uint8_t* next = t.key(n, i + 1);
            d += storedBytes(t, k, next) - storedBytes(t, prev, next);
        }
        n.stored += d;
        n.maxRec = std::max(n.maxRec, rec);
    }
    static void eraseLeafEntry(TagState& t, Node& n, std::size_t i) {
        const std::uint32_t rec = n.recs[i];
        if (n.stored >= 0) {
            const std::uint8_t* prev = i > 0 ? t.key(n, i - 1) : nullptr;
            const std::uint8_t* k = t.key(n, i);
            int d = -storedBytes(t, prev, k);
            if (i + 1 < n.count()) {
                const std::uint8_t* next = t.key(n, i + 1);
                d += storedBytes(t, prev, next) - storedBytes(t, k, next);
            }
            n.stored += d;
        }
        eraseEntry(t, n, i);
        if (n.stored >= 0 && rec == n.maxRec)
            n.maxRec = n.recs.empty() ? 0 : *std::max_element(n.recs.begin(), n.recs.end());
    }

    // After the highest entry of path level `level`'s child changed, carries it upwards.
    void fixMax(TagState& t, std::vector<Step>& steps, std::size_t level, const Node* child) {
        while (level-- > 0) {
            Step& s = steps[level];
            if (child->count() == 0) return;
            const std::size_t last = child->count() - 1;
            setEntry(t, *s.node, s.index, t.key(*child, last), child->recs[last]);
            touch(t, s.node);
            if (s.index + 1 != s.node->count()) return;
            child = s.node;
        }
    }

    Status linkRight(TagState& t, Node* l, Node* r) {
        r->left = l->offset;
        r->right = l->right;
        if (l->right != kNone) {
            auto rr = node(t, l->right);
            if (!rr) return rr.status();
            (*rr)->left = r->offset;
            touch(t, *rr);
        }
        l->right = r->offset;
        return {};
    }

    // Where to cut an overfull node: leaves by their encoded size, interior nodes by count.
    // Entries added at the very end of the order stay together in the left node, so that
    // records appended in key order fill their leaves.
    std::size_t cutPoint(const TagState& t, const Node& n, bool appendedAtEnd) const {
        const std::size_t cnt = n.count();
        if (!n.leaf) return appendedAtEnd ? cnt - 1 : cnt / 2;
        if (appendedAtEnd && cnt > 1 && leafBytes(t, n, 0, cnt - 1) <= kLeafSpace) return cnt - 1;
        // The cut nearest the middle that leaves both halves within a leaf.
        const std::size_t mid = cnt / 2;
        for (std::size_t d = 0; d <= mid; ++d) {
            for (std::size_t c : {mid - d, mid + d}) {
                if (c == 0 || c >= cnt) continue;
                if (leafBytes(t, n, 0, c) <= kLeafSpace && leafBytes(t, n, c, cnt) <= kLeafSpace)
                    return c;
            }
        }
        return mid;
    }

    bool overfull(const TagState& t, const Node& n) const {
        if (n.leaf) return leafSize(t, n) > kLeafSpace;
        return int(n.count()) > t.interiorCapacity();
    }

    Status split(TagState& t, std::vector<Step>& steps, Node* l, bool appendedAtEnd) {
        const std::size_t cnt = l->count();
        const std::size_t cut = cutPoint(t, *l, appendedAtEnd);
        auto rr = newNode(t, l->leaf);
        if (!rr) return rr.status();
        Node* r = *rr;
        const std::uint16_t kl = t.keyLength;
        r->keys.assign(l->keys.begin() + cut * kl, l->keys.end());
        r->recs.assign(l->recs.begin() + cut, l->recs.end());
        if (!l->leaf) r->kids.assign(l->kids.begin() + cut, l->kids.end());
        l->keys.resize(cut * kl);
        l->recs.resize(cut);
        if (!l->leaf) l->kids.resize(cut);
        l->stored = -1;
        touch(t, l);
        if (Status s = linkRight(t, l, r); !s) return s;
        (void)cnt;
        if (steps.empty()) {
            auto nr = newNode(t, false);
            if (!nr) return nr.status();
            Node* root = *nr;
            insertEntry(t, *root, 0, t.key(*l, l->count() - 1), l->recs.back(), l->offset);
            insertEntry(t, *root, 1, t.key(*r, r->count() - 1), r->recs.back(), r->offset);
            t.root = root->offset;
            return {};
        }
        Step s = steps.back();
        steps.pop_back();
        Node* p = s.node;
        setEntry(t, *p, s.index, t.key(*l, l->count() - 1), l->recs.back());
        insertEntry(t, *p, s.index + 1, t.key(*r, r->count() - 1), r->recs.back(), r->offset);
        touch(t, p);
        if (overfull(t, *p)) return split(t, steps, p, s.index + 2 == p->count());
        return {};
    }

    Status insertKey(TagState& t, const std::uint8_t* key, std::uint32_t rec) {
        std::vector<Step>& steps = descent;
        Node* leaf = nullptr;
        std::size_t pos = 0;
        if (Status s = descend(t, key, rec, steps, leaf, pos); !s) return s;
        if (pos < leaf->count() && compareEntry(t, *leaf, pos, key, rec) == 0) return {};
        insertLeafEntry(t, *leaf, pos, key, rec);
        touch(t, leaf);
        t.generation = ++generationCounter;
        const bool atEnd = pos + 1 == leaf->count();
        if (atEnd) fixMax(t, steps, steps.size(), leaf);
        if (overfull(t, *leaf)) return split(t, steps, leaf, atEnd && leaf->right == kNone);
        return {};
    }

    // Takes an emptied node out of the tree (its parent is steps.back()).
    Status unlinkEmpty(TagState& t, std::vector<Step>& steps, Node* n) {
        while (true) {
            if (steps.empty()) {
                // The root itself is empty: it becomes an empty leaf.
                n->leaf = true;
                n->kids.clear();
                n->stored = -1;
                touch(t, n);
                return {};
            }
            if (n->left != kNone) {
                auto l = node(t, n->left);
                if (!l) return l.status();
                (*l)->right = n->right;
                touch(t, *l);
            }
            if (n->right != kNone) {
                auto r = node(t, n->right);
                if (!r) return r.status();
                (*r)->left = n->left;
                touch(t, *r);
            }
            dropNode(t, n);
            Step s = steps.back();
            steps.pop_back();
            eraseEntry(t, *s.node, s.index);
            touch(t, s.node);
            if (s.node->count() > 0) {
                if (s.index == s.node->count()) fixMax(t, steps, steps.size(), s.node);
                return collapseRoot(t);
            }
            n = s.node;
        }
    }

    // A root with a single child hands the root over to that child.
    Status collapseRoot(TagState& t) {
        while (true) {
            auto r = node(t, t.root);
            if (!r) return r.status();
            Node* root = *r;
            if (root->leaf || root->count() != 1) return {};
            auto c = node(t, root->kids[0]);
            if (!c) return c.status();
            t.root = (*c)->offset;
            (*c)->left = kNone;
            (*c)->right = kNone;
            touch(t, *c);
            dropNode(t, root);
        }
    }

    Status removeKey(TagState& t, const std::uint8_t* key, std::uint32_t rec, bool& found) {
        std::vector<Step>& steps = descent;
        Node* leaf = nullptr;
        std::size_t pos = 0;
        found = false;
        if (Status s = descend(t, key, rec, steps, leaf, pos); !s) return s;
        if (pos >= leaf->count() || compareEntry(t, *leaf, pos, key, rec) != 0) return {};
        found = true;
        eraseLeafEntry(t, *leaf, pos);
        touch(t, leaf);
        t.generation = ++generationCounter;
        if (leaf->count() == 0) return unlinkEmpty(t, steps, leaf);
        if (pos == leaf->count()) fixMax(t, steps, steps.size(), leaf);
        // Taking a key out can make its neighbour share fewer bytes with the key before it, and
        // so the leaf a byte longer than before: a full leaf is then split.
        if (overfull(t, *leaf)) return split(t, steps, leaf, false);
        // A leaf left small joins its left neighbour under the same parent when both fit.
        if (!steps.empty() && steps.back().index > 0 &&
            leafSize(t, *leaf) < kLeafSpace / 3) {
            Step s = steps.back();
            auto lr = node(t, s.node->kids[s.index - 1]);
            if (!lr) return lr.status();
            Node* l = *lr;
            if (!l->leaf) return damaged("a leaf beside an interior node in tag " + tagLabel(t));
            Node joined;
            joined.leaf = true;
            joined.keys = l->keys;
            joined.keys.insert(joined.keys.end(), leaf->keys.begin(), leaf->keys.end());
            joined.recs = l->recs;
            joined.recs.insert(joined.recs.end(), leaf->recs.begin(), leaf->recs.end());
            if (leafBytes(t, joined, 0, joined.count()) <= kLeafSpace) {
                l->keys = std::move(joined.keys);
                l->recs = std::move(joined.recs);
                l->stored = -1;
                touch(t, l);
                setEntry(t, *s.node, s.index - 1, t.key(*l, l->count() - 1), l->recs.back());
                leaf->keys.clear();
                leaf->recs.clear();
                leaf->stored = -1;
                return unlinkEmpty(t, steps, leaf);
            }
        }
        return {};
    }

    // Builds a whole tree from sorted entries: leaves packed full, interior levels evenly.
    Result<std::uint32_t> build(TagState& t, const CdxKeyBatch& b) {
        const std::uint16_t kl = t.keyLength;
        std::vector<Node*> level;
        std::size_t i = 0;
        const std::size_t total = b.size();
        do {
            auto nr = newNode(t, true);
            if (!nr) return nr.status();
            Node* n = *nr;
            std::uint32_t maxRec = 0;
            int stored = 0;
            const std::uint8_t* prev = nullptr;
            while (i < total) {
                const auto* k = reinterpret_cast<const std::uint8_t*>(b.key(i).data());
                const int trail = trailCount(k, kl, t.pad);
                const int dup = prev ? sharedPrefix(prev, k, kl - trail) : 0;
                const std::uint32_t mr = std::max(maxRec, b.recno(i));
                const int bytes =
                    int(n->count() + 1) * leafWidths(kl, mr).entryBytes + stored + kl - dup - trail;
                if (bytes > kLeafSpace && n->count() > 0) break;
                n->keys.insert(n->keys.end(), k, k + kl);
                n->recs.push_back(b.recno(i));
                maxRec = mr;
                stored += kl - dup - trail;
                prev = k;
                ++i;
            }
            if (!level.empty()) {
                level.back()->right = n->offset;
                n->left = level.back()->offset;
            }
            level.push_back(n);
        } while (i < total);
        const std::size_t cap = static_cast<std::size_t>(t.interiorCapacity());
        while (level.size() > 1) {
            const std::size_t groups = (level.size() + cap - 1) / cap;
            std::vector<Node*> up;
            std::size_t at = 0;
            for (std::size_t g = 0; g < groups; ++g) {
                const std::size_t take = (level.size() - at) / (groups - g);
                auto nr = newNode(t, false);
                if (!nr) return nr.status();
                Node* n = *nr;
                for (std::size_t j = 0; j < take; ++j, ++at) {
                    Node* c = level[at];
                    insertEntry(t, *n, n->count(), t.key(*c, c->count() - 1), c->recs.back(),
                                c->offset);
                }
                if (!up.empty()) {
                    up.back()->right = n->offset;
                    n->left = up.back()->offset;
                }
                up.push_back(n);
            }
            level = std::move(up);
        }
        t.generation = ++generationCounter;
        return level.front()->offset;
    }

    // Gives every node of a tag's tree to the free list.
    Status freeTree(TagState& t) {
        std::vector<std::uint32_t> todo{t.root};
        std::vector<std::uint32_t> all;
        while (!todo.empty()) {
            std::uint32_t off = todo.back();
            todo.pop_back();
            auto n = node(t, off);
            if (!n) return n.status();
            all.push_back(off);
            if (all.size() > fileSize / kPage) return damaged("tree of tag " + tagLabel(t) + " loops");
            if (!(*n)->leaf) todo.insert(todo.end(), (*n)->kids.begin(), (*n)->kids.end());
        }
        for (std::uint32_t off : all) {
            t.nodes.erase(off);
            freePage(off);
        }
        t.changed = true;
        t.generation = ++generationCounter;
        return {};
    }

    std::vector<std::uint8_t> headerBytes(const TagState& t) const {
        std::vector<std::uint8_t> h(kHeaderSize, 0);
        wr32(&h[0], t.root);
        wr32(&h[4], 0);
        wr32(&h[8], t.version);
        wr16(&h[12], t.keyLength);
        h[14] = t.options;
        h[15] = 1;
        wr16(&h[0x1F6], t.descending ? 1 : 0);
        const std::size_t kLen = t.expression.size() + 1;
        const std::size_t fLen = t.forExpression.size() + 1;
        wr16(&h[0x1F8], static_cast<std::uint32_t>(kLen));
        wr16(&h[0x1FA], static_cast<std::uint32_t>(fLen));
        wr16(&h[0x1FC], 0);
        wr16(&h[0x1FE], static_cast<std::uint32_t>(kLen));
        std::memcpy(&h[512], t.expression.data(), t.expression.size());
        std::memcpy(&h[512 + kLen], t.forExpression.data(), t.forExpression.size());
        return h;
    }

    std::vector<std::uint8_t> dirKey(const std::string& name) const {
        std::vector<std::uint8_t> k(dir.keyLength, ' ');
        std::memcpy(k.data(), name.data(), std::min<std::size_t>(name.size(), k.size()));
        return k;
    }

    // ---- checking -------------------------------------------------------------------------

    Status verifyTree(TagState& t) {
        // Every level is walked along its sibling chain; each interior entry must equal the
        // highest entry of its child, and the leaves must be in order.
        auto r = node(t, t.root);
        if (!r) return r.status();
        Node* first = *r;
        if (first->left != kNone || first->right != kNone)
            return damaged("root of tag " + tagLabel(t) + " has siblings");
        const std::uint16_t kl = t.keyLength;
        while (true) {
            std::vector<std::uint8_t> prevKey;
            std::uint32_t prevRec = 0;
            std::uint32_t prevOff = kNone;
            Node* n = first;
            std::size_t guard = 0;
            while (n) {
                if (n->left != prevOff) return damaged("left link in tag " + tagLabel(t));
                if (n->count() == 0 && n->offset != t.root)
                    return damaged("empty node in tag " + tagLabel(t));
                if (n->leaf && n->stored >= 0 &&
                    leafSize(t, *n) != leafBytes(t, *n, 0, n->count()))
                    return damaged("size of a leaf miscounted in tag " + tagLabel(t));
                for (std::size_t i = 0; i < n->count(); ++i) {
                    if (!prevKey.empty()) {
                        int c = std::memcmp(prevKey.data(), t.key(*n, i), kl);
                        if (c > 0 || (c == 0 && prevRec >= n->recs[i]))
                            return damaged("keys out of order in tag " + tagLabel(t));
                    }
                    prevKey.assign(t.key(*n, i), t.key(*n, i) + kl);
                    prevRec = n->recs[i];
                    if (!n->leaf) {
                        auto c = node(t, n->kids[i]);
                        if (!c) return c.status();
                        Node* ch = *c;
                        if (ch->count() == 0 ||
                            std::memcmp(t.key(*ch, ch->count() - 1), t.key(*n, i), kl) != 0 ||
                            ch->recs.back() != n->recs[i])
                            return damaged("interior key differs from its child's highest in tag " +
                                           tagLabel(t));
                    }
                }
                prevOff = n->offset;
                if (n->right == kNone) break;
                if (++guard > fileSize / kPage) return damaged("sibling chain loops");
                auto nx = node(t, n->right);
                if (!nx) return nx.status();
                n = *nx;
            }
            if (first->leaf) return {};
            if (first->kids.empty()) return damaged("interior node without entries in tag " + tagLabel(t));
            auto c = node(t, first->kids.front());
            if (!c) return c.status();
            first = *c;
        }
    }
};

// ---- CdxKeyBatch ---------------------------------------------------------------------------

void CdxKeyBatch::reserve(std::size_t n) {
    m_keys.reserve(n * m_keyLength);
    m_recnos.reserve(n);
}

void CdxKeyBatch::add(std::string_view key, std::uint32_t recno, char pad) {
    const std::size_t n = std::min<std::size_t>(key.size(), m_keyLength);
    m_keys.append(key.data(), n);
    m_keys.append(m_keyLength - n, pad);
    m_recnos.push_back(recno);
}

std::string_view CdxKeyBatch::key(std::size_t i) const {
    return std::string_view(m_keys).substr(i * m_keyLength, m_keyLength);
}

bool CdxKeyBatch::sorted() const {
    for (std::size_t i = 1; i < size(); ++i) {
        int c = key(i - 1).compare(key(i));
        if (c > 0 || (c == 0 && m_recnos[i - 1] > m_recnos[i])) return false;
    }
    return true;
}

void CdxKeyBatch::sort() {
    if (sorted()) return;
    std::vector<std::uint32_t> order(size());
    std::iota(order.begin(), order.end(), 0u);
    // string_view compares bytes as unsigned char (char_traits<char>::compare).
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        int c = key(a).compare(key(b));
        return c < 0 || (c == 0 && m_recnos[a] < m_recnos[b]);
    });
    std::string keys;
    keys.reserve(m_keys.size());
    std::vector<std::uint32_t> recs;
    recs.reserve(size());
    for (auto i : order) {
        keys.append(key(i));
        recs.push_back(m_recnos[i]);
    }
    m_keys = std::move(keys);
    m_recnos = std::move(recs);
}

// ---- CdxFile ---------------------------------------------------------------------------------

CdxFile::~CdxFile() {
    // Changes kept back in exclusive use reach the file at the latest here.
    if (m_impl && !m_impl->readOnly) (void)m_impl->writePending();
}

namespace {
bool validTagName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    if (!std::isalpha(static_cast<unsigned char>(n[0])) && n[0] != '_') return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}
} // namespace

Result<std::unique_ptr<CdxFile>> CdxFile::create(const std::string& path,
                                                std::shared_ptr<FileSystem> fs) {
    std::unique_ptr<CdxFile> f(new CdxFile);
    f->m_path = path;
    f->m_impl = std::make_unique<Impl>();
    Impl& m = *f->m_impl;
    m.path = path;
    m.fs = fs;
    m.lockTimeoutMs = &f->m_lockTimeoutMs;
    OpenFlags flags;
    flags.create = true;
    auto file = fs->open(path, flags);
    if (!file) return m.ioError("cannot create", file.status());
    m.file = *file;
    if (Status s = m.lockRaw(true); !s) return s;
    if (Status s = m.file->truncate(0); !s) {
        m.unlockNow();
        return m.ioError("cannot empty", s);
    }
    TagState& d = m.dir;
    d = TagState{};
    d.keyLength = 10;
    d.options = 0xE0;
    d.root = kHeaderSize;
    m.fileSize = kHeaderSize + kPage;
    m.freeList = 0;
    std::vector<std::uint8_t> buf(kHeaderSize + kPage, 0);
    auto h = m.headerBytes(d);
    std::memcpy(buf.data(), h.data(), kHeaderSize);
    // The file header keeps an empty FOR expression after an empty key expression.
    wr16(&buf[0x1F8], 1);
    wr16(&buf[0x1FA], 1);
    wr16(&buf[0x1FE], 1);
    Node root;
    root.offset = kHeaderSize;
    encodeNode(d, root, buf.data() + kHeaderSize);
    Status s = m.writeAt(0, buf.data(), buf.size());
    m.unlockNow();
    if (!s) return s;
    if (Status r = m.lock(false); !r) return r;
    m.unlock({});
    return f;
}

Result<std::unique_ptr<CdxFile>> CdxFile::open(const std::string& path, bool readOnly,
                                              std::shared_ptr<FileSystem> fs) {
    std::unique_ptr<CdxFile> f(new CdxFile);
    f->m_path = path;
    f->m_impl = std::make_unique<Impl>();
    Impl& m = *f->m_impl;
    m.path = path;
    m.fs = fs;
    m.readOnly = readOnly;
    m.lockTimeoutMs = &f->m_lockTimeoutMs;
    OpenFlags flags;
    flags.write = !readOnly;
    auto file = fs->open(path, flags);
    if (!file) {
        const Code c = file.status().code();
        if (c == Code::FileNotFound) return Status{c, "Index file " + path + " not found"};
        if (c == Code::FileAccessDenied) return Status{c, "Index file " + path + ": access denied"};
        return m.ioError("cannot open", file.status());
    }
    m.file = *file;
    if (Status s = m.lock(false); !s) return s;
    m.unlock({});
    return f;
}

Result<std::vector<CdxTagInfo>> CdxFile::tags() {
    Impl& m = *m_impl;
    if (Status s = m.lock(false); !s) return s;
    std::vector<CdxTagInfo> out;
    int number = 0;
    for (auto& t : m.tags) {
        CdxTagInfo i;
        i.name = t->name;
        i.expression = t->expression;
        i.forExpression = t->forExpression;
        i.keyLength = t->keyLength;
        i.options = t->options;
        i.descending = t->descending;
        i.headerOffset = t->header;
        i.number = ++number;
        out.push_back(std::move(i));
    }
    m.unlock({});
    return out;
}

Status CdxFile::addTag(const CdxTagSpec& desc, CdxKeyBatch entries) {
    Impl& m = *m_impl;
    std::string name = desc.name;
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!validTagName(name))
        return {Code::InvalidArgument, "Invalid tag name \"" + desc.name + "\" for " + m_path};
    if (desc.keyLength == 0 || desc.keyLength > kMaxKey || entries.keyLength() != desc.keyLength)
        return {Code::InvalidArgument, "Invalid key length for tag " + name + " in " + m_path};
    if (desc.expression.empty() || desc.expression.size() + desc.forExpression.size() + 2 > 512)
        return {Code::InvalidArgument, "Invalid key expression for tag " + name};
    entries.sort();
    if (Status s = m.lock(true); !s) return s;
    if (Status s = m.settle(); !s) return m.unlock(s);
    if (m.findTag(name))
        return m.unlock({Code::InvalidArgument, "Tag " + name + " already exists in " + m_path});
    auto t = std::make_unique<TagState>();
    t->name = name;
    t->keyLength = desc.keyLength;
    t->options = std::uint8_t(0x60 | (desc.unique ? 0x01 : 0) | (desc.forExpression.empty() ? 0 : 0x08));
    t->descending = desc.descending;
    t->expression = desc.expression;
    t->forExpression = desc.forExpression;
    t->pad = desc.characterKey ? ' ' : '\0';
    m.pads[name] = t->pad;
    t->checked = true;
    // The header goes at the end of the file, after every existing tag's header: the order of
    // header offsets stays the creation order.
    if (Status s = m.checkSize(); !s) return m.unlock(s);
    t->header = static_cast<std::uint32_t>(m.fileSize);
    m.fileSize += kHeaderSize;
    m.dir.changed = true;
    TagState& ts = *t;
    m.tags.push_back(std::move(t));
    Status s;
    auto root = m.build(ts, entries);
    if (!root) {
        s = root.status();
    } else {
        ts.root = *root;
        m.rawWrites[ts.header] = m.headerBytes(ts);
        ts.changed = false; // the whole header is written with version 0
        auto key = m.dirKey(name);
        s = m.insertKey(m.dir, key.data(), ts.header);
    }
    if (!s) m.broken = true; // the tag directory or tree was being changed
    return m.unlock(s);
}

Status CdxFile::rebuildTag(std::string_view name, CdxKeyBatch entries) {
    Impl& m = *m_impl;
    entries.sort();
    if (Status s = m.lock(true); !s) return s;
    if (Status s = m.settle(); !s) return m.unlock(s);
    auto t = m.useTag(name);
    if (!t) return m.unlock(t.status());
    TagState& ts = **t;
    if (entries.keyLength() != ts.keyLength)
        return m.unlock({Code::InvalidArgument, "Key length differs from tag " + ts.name});
    Status s = m.freeTree(ts);
    if (s.code() == Code::IndexMismatch) {
        // A tree left damaged by a crash cannot be walked: its pages stay out of use, and the
        // tag is built anew all the same (what a rebuild is for).
        ts.nodes.clear();
        ts.generation = ++m.generationCounter;
        ts.changed = true;
        s = {};
    }
    if (s) {
        auto root = m.build(ts, entries);
        if (!root) s = root.status();
        else ts.root = *root;
    }
    if (!s) m.broken = true; // the tag directory or tree was being changed
    return m.unlock(s);
}

Status CdxFile::deleteTag(std::string_view name) {
    Impl& m = *m_impl;
    if (Status s = m.lock(true); !s) return s;
    if (Status s = m.settle(); !s) return m.unlock(s);
    auto t = m.useTag(name);
    if (!t) return m.unlock(t.status());
    TagState& ts = **t;
    Status s = m.freeTree(ts);
    if (s) {
        bool found = false;
        auto key = m.dirKey(ts.name);
        s = m.removeKey(m.dir, key.data(), ts.header, found);
        if (s && !found) s = m.damaged("tag " + ts.name + " missing from the directory");
    }
    if (s) {
        m.freePage(ts.header + kPage);
        m.freePage(ts.header);
        std::erase_if(m.dirtyNodes, [&](const auto& d) { return d.first == &ts; });
        m.tags.erase(std::find_if(m.tags.begin(), m.tags.end(),
                                  [&](const auto& p) { return p.get() == &ts; }));
    }
    if (!s) m.broken = true; // the tag directory or tree was being changed
    return m.unlock(s);
}

Status CdxFile::insert(std::string_view tag, std::string_view key, std::uint32_t recno) {
    Impl& m = *m_impl;
    auto t = m.tagForEntry(tag, key.size());
    if (!t) return t.status();
    TagState& ts = **t;
    if (m.exclusiveUse) {
        // The entry waits until the tag is next used, unless removed again before then (an
        // appended blank record getting its key). The earlier held one goes in first.
        if (ts.held) {
            ts.held = false;
            --m.heldCount;
            const auto before = m.alterations;
            Status s = m.insertKey(ts, reinterpret_cast<const std::uint8_t*>(ts.heldKey.data()), ts.heldRec);
            if (!s) return m.unlock(m.checked(s, before));
        }
        ts.heldKey.assign(key);
        ts.heldRec = recno;
        ts.held = true;
        ++m.heldCount;
        return m.unlock({});
    }
    const auto before = m.alterations;
    return m.unlock(m.checked(m.insertKey(ts, reinterpret_cast<const std::uint8_t*>(key.data()), recno), before));
}

Status CdxFile::remove(std::string_view tag, std::string_view key, std::uint32_t recno) {
    Impl& m = *m_impl;
    auto t = m.tagForEntry(tag, key.size());
    if (!t) return t.status();
    TagState& ts = **t;
    if (ts.held) {
        ts.held = false;
        --m.heldCount;
        if (ts.heldRec == recno && ts.heldKey == key) return m.unlock({});
        const auto before = m.alterations;
        Status s = m.insertKey(ts, reinterpret_cast<const std::uint8_t*>(ts.heldKey.data()), ts.heldRec);
        if (!s) return m.unlock(m.checked(s, before));
    }
    bool found = false;
    const auto before = m.alterations;
    Status s = m.checked(m.removeKey(ts, reinterpret_cast<const std::uint8_t*>(key.data()), recno, found), before);
    if (s && !found)
        s = {Code::IndexMismatch, "Index tag " + (*t)->name + " of " + m_path +
                                      " has no entry for record " + std::to_string(recno)};
    return m.unlock(s);
}

Status CdxFile::beginChange() { return m_impl->lock(true); }

Status CdxFile::writeChange() {
    Impl& m = *m_impl;
    if (m.lockDepth == 0 || !m.lockExclusive) return {Code::InvalidArgument, "No change in progress"};
    if (m.exclusiveUse || !m.loaded) return {};
    Status s = m.writeOut();
    if (!s) m.dropAll();
    return s;
}

Status CdxFile::endChange() {
    if (m_impl->lockDepth == 0) return {Code::InvalidArgument, "No change in progress"};
    return m_impl->unlock({});
}

Status CdxFile::flush() {
    if (m_impl->readOnly) return {};
    // In shared use nothing waits outside a change; in exclusive use the tree is whole
    // between the single inserts and removes, so it may be written in the middle of a change.
    if (m_impl->exclusiveUse || m_impl->lockDepth == 0)
        if (Status s = m_impl->writePending(); !s) return s;
    Status s = m_impl->file->flush();
    return s ? s : m_impl->ioError("flush failed", s);
}

void CdxFile::setExclusiveUse(bool exclusive) {
    if (m_impl->lockDepth != 0) return;
    if (!exclusive) (void)m_impl->writePending();
    m_impl->exclusiveUse = exclusive;
}

void CdxFile::setCharacterKey(std::string_view tag, bool character) {
    Impl& m = *m_impl;
    std::string up(tag);
    for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::uint8_t pad = character ? ' ' : '\0';
    m.pads[up] = pad;
    if (TagState* t = m.findTag(up); t && t->pad != pad) {
        // The cached nodes go: what they hold unwritten is written first (a failure forgets
        // everything, and the file read afresh takes the pad from `pads`).
        if (m.lockDepth == 0 && m.pending()) {
            (void)m.writePending();
            t = m.findTag(up);
            if (!t) return;
        }
        t->pad = pad;
        t->nodes.clear();
        t->generation = ++m.generationCounter;
    }
}

std::unique_ptr<CdxCursor> CdxFile::cursor(std::string_view tag) {
    if (!m_impl->lock(false)) return nullptr;
    // The name as the file spells it (a foreign file may keep it in lower case).
    const TagState* t = m_impl->findTag(tag);
    const std::string name = t ? t->name : std::string();
    m_impl->unlock({});
    if (!t) return nullptr;
    return std::unique_ptr<CdxCursor>(new CdxCursor(this, name));
}

Status CdxFile::verify() {
    Impl& m = *m_impl;
    if (Status s = m.lock(false); !s) return s;
    if (Status s = m.settle(); !s) return m.unlock(s);
    Status s = m.verifyTree(m.dir);
    for (std::size_t i = 0; s && i < m.tags.size(); ++i) {
        auto t = m.useTag(m.tags[i]->name);
        s = t ? m.verifyTree(**t) : t.status();
    }
    return m.unlock(s);
}

// ---- CdxCursor -------------------------------------------------------------------------------

struct CdxCursor::Impl {
    // Runs `body` with the tag under a shared lock.
    template <typename F> static Result<std::uint32_t> run(CdxCursor& c, F&& body) {
        CdxFile::Impl& m = *c.m_file->m_impl;
        if (Status s = m.lock(false); !s) return s;
        if (Status s = m.settle(); !s) return m.unlock(s);
        auto t = m.useTag(c.m_tag);
        if (!t) {
            Status s = t.status();
            m.unlock({});
            return s;
        }
        Result<std::uint32_t> r = body(m, **t);
        m.unlock({});
        return r;
    }

    static std::uint32_t stand(CdxCursor& c, const TagState& t, Node* leaf, std::size_t i) {
        c.m_leaf = leaf->offset;
        c.m_index = i;
        c.m_generation = t.generation;
        c.m_key.assign(reinterpret_cast<const char*>(t.key(*leaf, i)), t.keyLength);
        c.m_recno = leaf->recs[i];
        c.m_pastEnd = c.m_beforeStart = false;
        return c.m_recno;
    }
    static std::uint32_t off(CdxCursor& c, bool atEnd) {
        c.m_key.clear();
        c.m_recno = 0;
        c.m_pastEnd = atEnd;
        c.m_beforeStart = !atEnd;
        return 0;
    }

    // From (leaf, i) forward to the first real entry, crossing to right siblings.
    static Result<std::uint32_t> forwardFrom(CdxCursor& c, CdxFile::Impl& m, TagState& t,
                                             Node* leaf, std::size_t i) {
        while (i >= leaf->count()) {
            if (leaf->right == kNone) return off(c, true);
            auto r = m.node(t, leaf->right);
            if (!r) return r.status();
            leaf = *r;
            i = 0;
        }
        return stand(c, t, leaf, i);
    }
    // From (leaf, i) backward; i == count means "before the end of this leaf".
    static Result<std::uint32_t> backwardFrom(CdxCursor& c, CdxFile::Impl& m, TagState& t,
                                              Node* leaf, std::size_t i) {
        // i is one past the wanted entry.
        while (i == 0) {
            if (leaf->left == kNone) return off(c, false);
            auto r = m.node(t, leaf->left);
            if (!r) return r.status();
            leaf = *r;
            i = leaf->count();
        }
        return stand(c, t, leaf, i - 1);
    }

    // The leaf and index of the first entry whose first `len` bytes are not below `prefix`
    // (strict: above); leaf is null past the end.
    static Status bound(CdxFile::Impl& m, TagState& t, const std::uint8_t* prefix, std::size_t len,
                        bool strict, Node*& leaf, std::size_t& pos) {
        auto r = m.node(t, t.root);
        if (!r) return r.status();
        Node* n = *r;
        int depth = 0;
        while (!n->leaf) {
            if (++depth > 64) return m.damaged("tree too deep in tag " + t.name);
            std::size_t i = CdxFile::Impl::lowerPrefix(t, *n, prefix, len, strict);
            if (i == n->count()) {
                auto rm = m.rightmost(t);
                if (!rm) return rm.status();
                leaf = *rm;
                pos = leaf->count();
                return {};
            }
            auto c = m.node(t, n->kids[i]);
            if (!c) return c.status();
            n = *c;
        }
        leaf = n;
        pos = CdxFile::Impl::lowerPrefix(t, *n, prefix, len, strict);
        return {};
    }

    // The first entry that begins with `prefix`, or with `last` the last one; 0 when none.
    static Result<std::uint32_t> seekPrefix(CdxCursor& c, std::string_view prefix, bool exact,
                                            bool last) {
        return run(c, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
            const std::string p = padded(prefix, t, exact);
            // A value longer than the key matches only when the excess is padding.
            const bool longer = !extraIsPad(prefix, t);
            const auto* pb = reinterpret_cast<const std::uint8_t*>(p.data());
            Node* leaf = nullptr;
            std::size_t pos = 0;
            // One before the first entry above the prefix is the last one that can begin
            // with it.
            if (Status s = bound(m, t, pb, p.size(), last || longer, leaf, pos); !s) return s;
            auto r = last ? backwardFrom(c, m, t, leaf, pos) : forwardFrom(c, m, t, leaf, pos);
            if (!r || *r == 0) return r;
            if (longer || c.m_key.compare(0, p.size(), p) != 0) return std::uint32_t(0);
            return r;
        });
    }

    // Finds the cursor's own entry again after the tree changed. `exact` tells whether the
    // entry is still there; otherwise (leaf, pos) is the first greater entry.
    static Status relocate(CdxCursor& c, CdxFile::Impl& m, TagState& t, Node*& leaf,
                           std::size_t& pos, bool& exact) {
        std::vector<CdxFile::Impl::Step> steps;
        std::string key = c.m_key;
        key.resize(t.keyLength, static_cast<char>(t.pad));
        const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
        if (Status s = m.descend(t, k, c.m_recno, steps, leaf, pos); !s) return s;
        exact = pos < leaf->count() && CdxFile::Impl::compareEntry(t, *leaf, pos, k, c.m_recno) == 0;
        return {};
    }

    static std::string padded(std::string_view prefix, const TagState& t, bool exact) {
        std::string p(prefix.substr(0, std::min<std::size_t>(prefix.size(), t.keyLength)));
        if (exact) p.resize(t.keyLength, static_cast<char>(t.pad));
        return p;
    }
    static bool extraIsPad(std::string_view prefix, const TagState& t) {
        for (std::size_t i = t.keyLength; i < prefix.size(); ++i)
            if (static_cast<std::uint8_t>(prefix[i]) != t.pad) return false;
        return true;
    }
};

CdxCursor::CdxCursor(CdxFile* file, std::string tag) : m_file(file), m_tag(std::move(tag)) {}
CdxCursor::~CdxCursor() = default;

Result<std::uint32_t> CdxCursor::first() {
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        auto l = m.leftmost(t);
        if (!l) return l.status();
        return Impl::forwardFrom(*this, m, t, *l, 0);
    });
}

Result<std::uint32_t> CdxCursor::last() {
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        auto l = m.rightmost(t);
        if (!l) return l.status();
        return Impl::backwardFrom(*this, m, t, *l, (*l)->count());
    });
}

Result<std::uint32_t> CdxCursor::next() {
    if (m_recno == 0 && m_pastEnd) return std::uint32_t(0);
    if (m_recno == 0) return first();
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        if (m_generation == t.generation) {
            auto l = m.node(t, m_leaf);
            if (!l) return l.status();
            return Impl::forwardFrom(*this, m, t, *l, m_index + 1);
        }
        Node* leaf = nullptr;
        std::size_t pos = 0;
        bool exact = false;
        if (Status s = Impl::relocate(*this, m, t, leaf, pos, exact); !s) return s;
        return Impl::forwardFrom(*this, m, t, leaf, exact ? pos + 1 : pos);
    });
}

Result<std::uint32_t> CdxCursor::prev() {
    if (m_recno == 0 && m_beforeStart) return std::uint32_t(0);
    if (m_recno == 0) return last();
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        if (m_generation == t.generation) {
            auto l = m.node(t, m_leaf);
            if (!l) return l.status();
            return Impl::backwardFrom(*this, m, t, *l, m_index);
        }
        Node* leaf = nullptr;
        std::size_t pos = 0;
        bool exact = false;
        if (Status s = Impl::relocate(*this, m, t, leaf, pos, exact); !s) return s;
        return Impl::backwardFrom(*this, m, t, leaf, pos);
    });
}

Result<std::uint32_t> CdxCursor::seek(std::string_view prefix, bool exact) {
    return Impl::seekPrefix(*this, prefix, exact, false);
}

Result<std::uint32_t> CdxCursor::seekLast(std::string_view prefix, bool exact) {
    return Impl::seekPrefix(*this, prefix, exact, true);
}

Result<std::uint32_t> CdxCursor::locate(std::string_view key, std::uint32_t recno) {
    m_key.assign(key);
    m_recno = recno;
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        Node* leaf = nullptr;
        std::size_t pos = 0;
        bool exact = false;
        if (Status s = Impl::relocate(*this, m, t, leaf, pos, exact); !s) return s;
        auto r = Impl::forwardFrom(*this, m, t, leaf, pos);
        if (!r) return r;
        return exact ? r : Result<std::uint32_t>(std::uint32_t(0));
    });
}

} // namespace zep::store
