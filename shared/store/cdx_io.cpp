// The compound index file under its lock: reading and checking its header, the caches, pages
// taken and given back, and writing a change (through the journal when it spans pages).

#include "shared/store/cdx_impl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace zep::store {

// Takes the lock, or nests inside one already held. A nested call only raises the depth: a shared
// request inside an exclusive hold passes, but an exclusive one inside a shared hold is refused,
// not upgraded. The outermost call also brings the caches up to date through refresh. Each
// successful call needs one matching unlock; a failed call adds no hold.
Status CdxFile::Impl::lock(bool exclusive) {
    if (lockDepth > 0) {
        if (exclusive && !lockExclusive)
            return {Code::InvalidArgument, "Index file " + path + ": change inside a read"};
        ++lockDepth;
        return {};
    }
    if (exclusive && readOnly)
        return {Code::ReadOnly, "Index file " + path + " is open read-only"};
    broken = false;
    // In exclusive use the loaded caches may be ahead of the file, so there is neither a file lock
    // nor a refresh. lockTaken stays false, which makes unlockNow leave the file alone.
    if (exclusiveUse && loaded) {
        lockDepth = 1;
        lockExclusive = exclusive;
        return {};
    }
    if (Status s = lockRaw(exclusive); !s) return s;
    Status s = refresh();
    // The lock held here may be shared and the replay needs an exclusive one, so it is released
    // and finishCutChange takes its own. The file can change in between, hence the second refresh.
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

// Gives the number that ties a journal to the mark in the header. Zero means no change under way
// and is skipped: after 4294967295 the counter yields 0, then 1. The random start makes it
// unlikely that a journal left by another process carries the same number.
std::uint32_t CdxFile::Impl::nextChangeNumber() {
    static std::atomic<std::uint32_t> next{std::random_device{}()};
    std::uint32_t n = 0;
    while (n == 0) n = next.fetch_add(1);
    return n;
}

// Nonzero while the pages of that change may be half written, zero once they are complete.
Status CdxFile::Impl::writeMark(std::uint32_t number) {
    std::uint8_t b[4];
    wr32(b, number);
    return writeAt(kMarkOffset, b, sizeof b);
}

// Replays the journal of an interrupted change. It takes and releases the file lock itself, so the
// caller must not hold it.
Status CdxFile::Impl::finishCutChange() {
    if (Status s = lockRaw(true); !s) return s;
    std::uint8_t h[kMarkOffset + 4];
    // Another process may have finished the change before this lock was granted. The mark is then
    // zero and nothing is replayed.
    Status s = readAt(0, h, sizeof h);
    const std::uint32_t number = s ? rd32(h + kMarkOffset) : 0;
    if (s && number != 0) {
        auto writes = journalFile().read(number);
        if (!writes) s = ioError("cannot read its journal " + journalFile().path(), writes.status());
        if (s)
            for (const CdxWrite& w : *writes)
                if (s = writeAt(w.offset, w.bytes.data(), w.bytes.size()); !s) break;
        // Cleared only after the last page is in. If the replay is cut short too, the mark remains
        // and the next lock writes the same bytes again, with the same result.
        if (s) s = writeMark(0);
        if (s) journalFile().discard();
    }
    dropAll();
    unlockNow();
    return s;
}

// Polls for the file lock with growing pauses: 200, 400, 800 microseconds and so on, capped at 20
// milliseconds. The deadline is tested after a failed try, so even a zero timeout makes one
// attempt.
Status CdxFile::Impl::lockRaw(bool exclusive) {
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

// Ends the hold whatever its depth and forgets what held only during it: the known file size, the
// version already raised and the counters already written.
void CdxFile::Impl::unlockNow() {
    lockDepth = 0;
    lockExclusive = false;
    sizeKnown = false;
    dir.bumped = dir.countersOut = false;
    for (auto& t : tags) t->bumped = t->countersOut = false;
    if (!lockTaken) return;
    lockTaken = false;
    (void)file->unlock(CdxFile::kLockOffset, 1);
}

// Takes the operation's status and returns it, or the error of writing the change. Inner levels
// only count down; the outermost one writes. After a failed change under an exclusive file lock
// the caches are dropped, so the next lock reloads what the file really holds.
Status CdxFile::Impl::unlock(Status result) {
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
            // In exclusive use changes gather in memory across operations and go out here only
            // once more than kDirtyLimit nodes wait. Otherwise they stay until a later write.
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

// Asks for the file size at most once per lock. Afterwards fileSize also counts pages allocated
// but not yet written, so asking again would make the file look too short. In exclusive use such
// pages can outlast a lock, so the check is skipped.
Status CdxFile::Impl::checkSize() {
    if (sizeKnown || exclusiveUse) return {};
    auto sz = file->size();
    if (!sz) return ioError("cannot read its size", sz.status());
    if (*sz < fileSize) return damaged("the file became shorter while in use");
    fileSize = *sz;
    sizeKnown = true;
    return {};
}

// Tells whether memory holds anything the file lacks, including held keys not yet put into their
// tree.
bool CdxFile::Impl::pending() const {
    if (heldCount || !dirtyNodes.empty() || !rawWrites.empty() || dir.changed) return true;
    for (const auto& t : tags)
        if (t->changed) return true;
    return false;
}

// Puts the keys held back in the tags into their trees, so that a following writeOut includes
// them.
Status CdxFile::Impl::settle() {
    if (heldCount == 0) return {};
    for (auto& t : tags) {
        if (!t->held) continue;
        t->held = false;
        --heldCount;
        Status s = insertKey(*t, reinterpret_cast<const std::uint8_t*>(t->heldKey.data()), t->heldRec);
        if (!s) {
            // The loop must end here: dropAll destroys the tags it is walking.
            dropAll();
            return s;
        }
    }
    return {};
}

// Writes what waits without ending the lock. Held keys go first because inserting them makes
// further nodes dirty.
Status CdxFile::Impl::writePending() {
    if (!loaded) return {};
    if (Status s = settle(); !s) return s;
    if (!pending()) return {};
    Status s = writeOut();
    if (!s) dropAll();
    return s;
}

// Lets go of clean nodes only, since dirty ones exist nowhere else. Node pointers must not be kept
// across this call.
void CdxFile::Impl::trimCaches() {
    auto trim = [](TagState& t) {
        if (t.nodes.size() > kCacheLimit + kDirtyLimit) t.nodes.dropClean();
    };
    trim(dir);
    for (auto& t : tags) trim(*t);
}

// Fills the whole buffer or fails: fewer bytes than asked for count as damage.
Status CdxFile::Impl::readAt(std::uint64_t off, std::uint8_t* buf, std::size_t n) const {
    std::size_t got = 0;
    Status s = file->read(off, buf, n, &got);
    if (!s) return ioError("read failed", s);
    if (got < n) return damaged("short read at offset " + std::to_string(off));
    return {};
}

// Discards unwritten changes with the caches and forces a reload at the next lock. TagState and
// Node pointers taken earlier are invalid afterwards. The lock itself is untouched and must still
// be released.
void CdxFile::Impl::dropAll() {
    loaded = false;
    heldCount = 0;
    rawWrites.clear();
    dirtyNodes.clear();
    dir.nodes.clear();
    tags.clear();
}

// Compares the root, free list and version in the file header with those in memory. If one
// differs, another writer changed the directory or the page list and everything is reloaded;
// otherwise the cached nodes stay usable.
Status CdxFile::Impl::refresh() {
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
    // The file header does not tell whether a single tag changed, so useTag must compare each
    // tag's own header on its first use under this lock.
    for (auto& t : tags) t->checked = false;
    for (auto& t : tags)
        if (t->nodes.size() > kCacheLimit) t->nodes.clear(), t->generation = ++generationCounter;
    if (dir.nodes.size() > kCacheLimit) dir.nodes.clear();
    return {};
}

// Reads an expression from the second 512 bytes of a header, clipped to that area and ended at the
// first zero byte. With pos 500 and len 40, only 12 bytes are taken.
std::string CdxFile::Impl::headerText(const std::uint8_t* h, std::uint16_t pos, std::uint16_t len) {
    if (pos >= 512 || len == 0) return {};
    std::size_t n = std::min<std::size_t>(len, 512u - pos);
    std::string s(reinterpret_cast<const char*>(h + 512 + pos), n);
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    return s;
}

// Serves the directory at offset 0 as well as the tags. fileSize must be set beforehand, because
// the bounds of the header and the root are checked against it.
Status CdxFile::Impl::parseHeader(std::uint32_t off, TagState& t) {
    std::vector<std::uint8_t> h(kHeaderSize);
    // Added in 64 bits, since an offset near 4 GiB would wrap round in 32 and pass the test.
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

// Rebuilds everything from the file. The directory is itself a tree whose keys are tag names and
// whose record numbers are header offsets, so its header is parsed first and collect then walks it
// like a tag.
Status CdxFile::Impl::reload(std::uint64_t size) {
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
        // Directory keys have a fixed length, so the padding is cut off before names are compared.
        std::string n = name;
        while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
        t->name = n;
        t->generation = ++generationCounter;
        t->checked = true;
        // pads is keyed by name and survives dropAll, so a tag gets its pad back after each
        // reload.
        if (auto p = pads.find(n); p != pads.end()) t->pad = p->second;
        tags.push_back(std::move(t));
    }
    // The directory yields tags by name; here they are put in the order of their headers in the
    // file.
    std::sort(tags.begin(), tags.end(),
              [](const auto& a, const auto& b) { return a->header < b->header; });
    // Set last: after an error on the way the next lock starts the reload again.
    loaded = true;
    return {};
}

// Gathers every key and record number of a tree by going to its leftmost leaf and following the
// right links.
Status CdxFile::Impl::collect(TagState& t, std::vector<std::pair<std::string, std::uint32_t>>& out) {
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
        // A chain cannot have more leaves than the file has pages, so a higher count proves a
        // loop.
        if (++guard > fileSize / kPage) return damaged("sibling chain loops");
        auto r = node(t, leaf->right);
        if (!r) return r.status();
        leaf = *r;
    }
    return {};
}

// Tries an exact match over all tags first and folds case only when that fails. Returns null for
// an unknown name.
TagState* CdxFile::Impl::findTag(std::string_view name) {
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

// On success the exclusive lock stays held and the caller must end it with unlock. On failure it
// has already been released.
Result<TagState*> CdxFile::Impl::tagForEntry(std::string_view name, std::size_t keySize) {
    if (Status s = lock(true); !s) return s;
    auto t = useTag(name);
    if (!t) return unlock(t.status());
    if (keySize != (*t)->keyLength)
        return unlock({Code::InvalidArgument, "Key of wrong length for tag " + (*t)->name});
    return *t;
}

// Finds a tag and makes sure its cached nodes match the file. The lock must be held, and the
// pointer is good until the next dropAll.
Result<TagState*> CdxFile::Impl::useTag(std::string_view name) {
    TagState* t = findTag(name);
    if (!t)
        return Status{Code::IndexTagNotFound,
                      "Index tag " + std::string(name) + " is not found in " + path};
    if (!t->checked) {
        std::uint8_t h[12];
        if (Status s = readAt(t->header, h, sizeof h); !s) return s;
        // The version is compared too, because a change inside the tree can leave the root where
        // it was.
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

// Returns the cached node or reads, checks and caches it. The cache owns the node.
Result<Node*> CdxFile::Impl::node(TagState& t, std::uint32_t off) {
    if (Node* cached = t.nodes.find(off)) return cached;
    // Not done while changing the file with a known size: fileSize then includes our own unwritten
    // pages and is the better figure.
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

// decodeNode gives its objection as text, and an empty text means the node is good.
Status CdxFile::Impl::decode(const TagState& t, std::uint32_t off, const std::uint8_t* p, Node& n) const {
    const std::string why = decodeNode(t, off, p, n, fileSize);
    if (why.empty()) return {};
    return damaged(why + " in node at offset " + std::to_string(off) + " of tag " + tagLabel(t));
}

// Hands out the first page of the free list, or a new one at the end of the file. Marking the
// directory changed gets the new list head written and makes writeOut treat the change as one of
// several pages.
Result<std::uint32_t> CdxFile::Impl::allocPage() {
    ++alterations;
    dir.changed = true;
    if (freeList != 0) {
        const std::uint32_t off = freeList;
        if (!validPage(off)) return damaged("free list points out of the file");
        // A damaged list may name a page of a tree or a tag header: handing it out again
        // would put two nodes on one page.
        if (pageInUse(off)) return damaged("free list names a page in use");
        std::uint8_t next[4];
        // A page freed in this same change has its link only in memory. Its entry must also go, or
        // writeOut would put the zeroed page over the new node.
        if (auto it = rawWrites.find(off); it != rawWrites.end()) {
            std::memcpy(next, it->second.data(), 4);
            rawWrites.erase(it);
        } else if (Status s = readAt(off, next, 4); !s) {
            return s;
        }
        freeList = rd32(next);
        // A page that links to itself ends the list, as kNone does.
        if (freeList == kNone || freeList == off) freeList = 0;
        return off;
    }
    if (Status s = checkSize(); !s) return s;
    // Only the planned size grows here; the file itself grows when writeOut writes the page.
    const auto off = static_cast<std::uint32_t>(fileSize);
    fileSize += kPage;
    return off;
}

// Looks only at what is in memory: the file header, cached nodes and both pages of each tag
// header.
bool CdxFile::Impl::pageInUse(std::uint32_t off) const {
    if (off < kHeaderSize || dir.nodes.find(off)) return true;
    for (const auto& t : tags)
        if (t->nodes.find(off) || off == t->header || off == t->header + kPage)
            return true;
    return false;
}

// Puts a page at the head of the free list, with the old head in its first four bytes. Freeing A
// and then B on an empty list leaves B pointing to A, so allocPage returns B first. The page's
// node must have left the cache already.
void CdxFile::Impl::freePage(std::uint32_t off) {
    ++alterations;
    std::vector<std::uint8_t> p(kPage, 0);
    wr32(p.data(), freeList);
    rawWrites[off] = std::move(p);
    freeList = off;
    dir.changed = true;
}

// The node starts empty and already listed as dirty; the caller fills it and links it into the
// tree.
Result<Node*> CdxFile::Impl::newNode(TagState& t, bool leaf) {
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

// The offset is copied first because erase destroys the node. Its entry in dirtyNodes may stay, as
// writeOut skips offsets no longer cached.
void CdxFile::Impl::dropNode(TagState& t, Node* n) {
    const std::uint32_t off = n->offset;
    t.nodes.erase(off);
    freePage(off);
    t.changed = true;
}

// Must accompany each change to a cached node, or writeOut will not write it. The dirty flag keeps
// the node from being listed twice.
void CdxFile::Impl::touch(TagState& t, Node* n) {
    ++alterations;
    if (!n->dirty) dirtyNodes.emplace_back(&t, n->offset);
    n->dirty = true;
    t.changed = true;
}

// Only the header at offset 0 carries the free list; in a tag's header the same four bytes go back
// as they were read.
void CdxFile::Impl::encodeCounters(const TagState& t, std::uint8_t* h) const {
    wr32(h, t.root);
    wr32(h + 4, t.header == 0 ? freeList : t.freeField);
    wr32(h + 8, t.version);
}

void CdxFile::Impl::writeHeaderCounters(TagState& t) {
    std::vector<std::uint8_t> h(12);
    encodeCounters(t, h.data());
    auto it = rawWrites.find(t.header);
    if (it == rawWrites.end() && t.countersOut && std::memcmp(t.counters, h.data(), 12) == 0)
        return; // already in the file during this lock
    auto& slot = rawWrites[t.header];
    // If a longer piece of this header is already waiting, its counters are replaced in place, so
    // the header is not written twice.
    if (slot.size() >= 12) {
        std::memcpy(slot.data(), h.data(), 12);
    } else {
        slot = std::move(h);
    }
}

// Turns the changes in memory into page writes, journaled where needed. On failure the dirty state
// is left as it was, and the callers answer with dropAll.
Status CdxFile::Impl::writeOut() {
    std::vector<TagState*> all;
    all.push_back(&dir);
    for (auto& t : tags) all.push_back(t.get());
    for (TagState* t : all) {
        if (!t->changed) continue;
        // Raised once per lock, however often writeOut runs during it. Other processes see the new
        // version and drop their cached nodes.
        if (!t->bumped) ++t->version;
        t->bumped = true;
        writeHeaderCounters(*t);
    }
    std::map<std::uint32_t, const std::uint8_t*> pages;
    std::vector<std::vector<std::uint8_t>> buffers;
    buffers.reserve(dirtyNodes.size());
    bool severalPages = dir.changed; // pages taken or given back, or the tag directory
    // Remembers the first dirty page of each tag. A second page in the same tag sets severalPages;
    // one page in each of two tags does not.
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
    // The map is sorted by offset, so neighbouring pages join into one write: pages at X and X +
    // kPage become a single piece of two pages.
    for (auto& [off, bytes] : pages) {
        if (writes.empty() || off != writes.back().offset + writes.back().bytes.size())
            writes.push_back(CdxWrite{off, {}});
        writes.back().bytes.insert(writes.back().bytes.end(), bytes, bytes + kPage);
    }
    // Headers written whole above already carry their counters.
    for (auto& [off, bytes] : counters) writes.push_back(CdxWrite{off, std::move(bytes)});
    const bool journaled = severalPages && !exclusiveUse;
    if (journaled) {
        // The order matters. Until the mark is set the file is untouched, and from then on the
        // complete journal can repeat the change. The mark is cleared after the last write, and
        // only then may the journal go.
        const std::uint32_t number = nextChangeNumber();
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
            // Kept so that a later writeOut under the same lock can skip counters that are already
            // in the file.
            encodeCounters(*t, t->counters);
            t->countersOut = true;
        }
        t->changed = false;
    }
    // Every page allocated at the end has been written, so the file is as long as planned.
    return {};
}

} // namespace zep::store
