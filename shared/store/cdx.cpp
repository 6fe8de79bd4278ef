/*
 * Implements the public operations of a compound index file and the sorted key batch that tags are
 * built from. An operation takes the lock in the Impl object, finds the tag's state, alters or
 * reads its B-tree, and leaves through unlock(), which also carries the status back. A batch is
 * sorted before the lock is taken and then handed to build(). The tag directory is itself a tree,
 * mapping tag names to header offsets, so adding or deleting a tag changes two trees. In exclusive
 * use an inserted entry is first held beside its tree, and insert() and remove() must deal with it
 * before touching the tree.
 */
#include "shared/store/cdx_impl.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

namespace zep::store {

// ---- CdxKeyBatch ---------------------------------------------------------------------------

void CdxKeyBatch::reserve(std::size_t n) {
    m_keys.reserve(n * m_keyLength);
    m_recnos.reserve(n);
}

// Keys lie end to end in one string, so each must take exactly m_keyLength bytes. With length 10,
// "ABC" gets seven pad bytes, while a 12-byte key loses its last two without notice.
void CdxKeyBatch::add(std::string_view key, std::uint32_t recno, char pad) {
    const std::size_t n = std::min<std::size_t>(key.size(), m_keyLength);
    m_keys.append(key.data(), n);
    m_keys.append(m_keyLength - n, pad);
    m_recnos.push_back(recno);
}

// The view points into m_keys, so a later add() or sort() can leave it dangling.
std::string_view CdxKeyBatch::key(std::size_t i) const {
    return std::string_view(m_keys).substr(i * m_keyLength, m_keyLength);
}

bool CdxKeyBatch::sorted() const {
    for (std::size_t i = 1; i < size(); ++i) {
        // string_view compares chars as unsigned bytes, the same order sort() produces, so 0xE9
        // comes after 'z'. Equal pairs count as sorted; an empty batch does too.
        int c = key(i - 1).compare(key(i));
        if (c > 0 || (c == 0 && m_recnos[i - 1] > m_recnos[i])) return false;
    }
    return true;
}

void CdxKeyBatch::sort() {
    if (sorted()) return;
    // Each entry carries its key's first eight bytes as a big-endian number, so that most
    // comparisons look at no key at all.
    const std::size_t kl = m_keyLength;
    const auto* base = reinterpret_cast<const std::uint8_t*>(m_keys.data());
    struct Entry {
        std::uint64_t head;
        std::uint32_t index;
    };
    std::vector<Entry> order(size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint8_t* k = base + i * kl;
        std::uint64_t head = 0;
        // A key shorter than eight bytes is filled with zeros: "AB" at length 2 gives
        // 0x4142000000000000. All keys have the same length, so equal heads then mean equal keys.
        for (std::size_t b = 0; b < 8; ++b) head = (head << 8) | (b < kl ? k[b] : 0u);
        order[i] = {head, static_cast<std::uint32_t>(i)};
    }
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head) return a.head < b.head;
        // The heads are equal here, so the first eight bytes need no second look.
        if (kl > 8)
            if (int c = compareBytes(base + a.index * kl + 8, base + b.index * kl + 8, kl - 8))
                return c < 0;
        return m_recnos[a.index] < m_recnos[b.index];
    });
    // key() still reads the old buffer while the sorted copy grows, so the members are replaced
    // only after the loop.
    std::string keys;
    keys.reserve(m_keys.size());
    std::vector<std::uint32_t> recs;
    recs.reserve(size());
    for (const Entry& e : order) {
        keys.append(key(e.index));
        recs.push_back(m_recnos[e.index]);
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
// Accepts 1 to 10 characters, the first a letter or underscore. The casts matter because the ctype
// functions are undefined for negative char values.
bool validTagName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    if (!std::isalpha(static_cast<unsigned char>(n[0])) && n[0] != '_') return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}
} // namespace

std::unique_ptr<CdxFile> CdxFile::make(const std::string& path, std::shared_ptr<FileSystem> fs,
                                       bool readOnly) {
    std::unique_ptr<CdxFile> f(new CdxFile);
    f->m_path = path;
    f->m_impl = std::make_unique<Impl>();
    Impl& m = *f->m_impl;
    m.path = path;
    m.fs = std::move(fs);
    m.readOnly = readOnly;
    // A pointer, not a copy, so that a later setLockTimeout() takes effect. It stays good because
    // the CdxFile lives on the heap and cannot be copied.
    m.lockTimeoutMs = &f->m_lockTimeoutMs;
    return f;
}

Result<std::unique_ptr<CdxFile>> CdxFile::create(const std::string& path,
                                                std::shared_ptr<FileSystem> fs) {
    std::unique_ptr<CdxFile> f = make(path, fs, false);
    Impl& m = *f->m_impl;
    OpenFlags flags;
    flags.create = true;
    auto file = fs->open(path, flags);
    if (!file) return m.ioError("cannot create", file.status());
    m.file = *file;
    // The lock comes before the truncation, so that a process working on an existing file under
    // its own lock does not have the pages cut away meanwhile.
    if (Status s = m.lockRaw(true); !s) return s;
    if (Status s = m.file->truncate(0); !s) {
        m.unlockNow();
        return m.ioError("cannot empty", s);
    }
    TagState& d = m.dir;
    // The directory is kept as a tag of its own: ten-byte keys, the longest name validTagName()
    // allows, and a root in the page right after the file header.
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
    // The header and the empty root leaf go out in a single write, so the file is a complete index
    // without tags before the lock is released.
    Status s = m.writeAt(0, buf.data(), buf.size());
    m.unlockNow();
    if (!s) return s;
    if (Status r = m.lock(false); !r) return r;
    m.unlock({});
    return f;
}

Result<std::unique_ptr<CdxFile>> CdxFile::open(const std::string& path, bool readOnly,
                                              std::shared_ptr<FileSystem> fs) {
    std::unique_ptr<CdxFile> f = make(path, fs, readOnly);
    Impl& m = *f->m_impl;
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
    // Opening alone does not look at the contents. This first shared lock loads the header and
    // directory, so a file that is no compound index is refused here and not at the first use.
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
        // The number is simply the position in m.tags, which therefore has to stay in the order of
        // header offsets; addTag() appends for that reason.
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
    // Both texts plus two more bytes must fit in 512: a key expression of 300 bytes leaves at most
    // 210 for the filter.
    if (desc.expression.empty() || desc.expression.size() + desc.forExpression.size() + 2 > 512)
        return {Code::InvalidArgument, "Invalid key expression for tag " + name};
    // Sorting needs nothing from the file, so it is done before other processes are locked out.
    entries.sort();
    if (Status s = m.lock(true); !s) return s;
    if (Status s = m.settle(); !s) return m.unlock(s);
    // Checked under the lock, since another process may have added the same name until then.
    if (m.findTag(name))
        return m.unlock({Code::InvalidArgument, "Tag " + name + " already exists in " + m_path});
    auto t = std::make_unique<TagState>();
    t->name = name;
    t->keyLength = desc.keyLength;
    // A unique tag with a filter gets 0x69, a plain one 0x60.
    t->options = std::uint8_t(0x60 | (desc.unique ? 0x01 : 0) | (desc.forExpression.empty() ? 0 : 0x08));
    t->descending = desc.descending;
    t->expression = desc.expression;
    t->forExpression = desc.forExpression;
    t->pad = desc.characterKey ? ' ' : '\0';
    // Also remembered by name, because tag states made by a fresh read of the file take their pad
    // from this map.
    m.pads[name] = t->pad;
    t->checked = true;
    // The header goes at the end of the file, after every existing tag's header: the order of
    // header offsets stays the creation order.
    if (Status s = m.checkSize(); !s) return m.unlock(s);
    t->header = static_cast<std::uint32_t>(m.fileSize);
    m.fileSize += kHeaderSize;
    m.dir.changed = true;
    // The reference survives the move below: the vector takes over the pointer, and the state
    // itself stays where it is on the heap.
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
        // The directory entry comes last, once the tree has a root and the header is queued. Its
        // "record number" is the header offset.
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
    // Only damage is forgiven. Another failure, such as a read error, keeps its status and skips
    // the build.
    if (s.code() == Code::IndexMismatch) {
        // A tree left damaged by a crash cannot be walked: its pages stay out of use, and the
        // tag is built anew all the same (what a rebuild is for).
        ts.nodes.clear();
        // A new generation tells cursors that their remembered leaf and index no longer hold.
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
    // The tree is freed while the directory still names the tag; the header pages and the
    // in-memory state go only after both steps succeeded, because those steps still use ts.
    Status s = m.freeTree(ts);
    if (s) {
        bool found = false;
        auto key = m.dirKey(ts.name);
        s = m.removeKey(m.dir, key.data(), ts.header, found);
        if (s && !found) s = m.damaged("tag " + ts.name + " missing from the directory");
    }
    if (s) {
        // A tag header is 1024 bytes, two pages, and each is freed by itself.
        m.freePage(ts.header + kPage);
        m.freePage(ts.header);
        // These entries point at the tag state, so they must go before the erase below destroys
        // it.
        std::erase_if(m.dirtyNodes, [&](const auto& d) { return d.first == &ts; });
        m.tags.erase(std::find_if(m.tags.begin(), m.tags.end(),
                                  [&](const auto& p) { return p.get() == &ts; }));
    }
    if (!s) m.broken = true; // the tag directory or tree was being changed
    return m.unlock(s);
}

Status CdxFile::insert(std::string_view tag, std::string_view key, std::uint32_t recno) {
    Impl& m = *m_impl;
    // On success the lock is held from here on, so every later return passes through unlock(); the
    // failure return does not.
    auto t = m.tagForEntry(tag, key.size());
    if (!t) return t.status();
    TagState& ts = **t;
    if (m.exclusiveUse) {
        // The entry waits until the tag is next used, unless removed again before then (an
        // appended blank record getting its key). The earlier held one goes in first.
        if (ts.held) {
            // At most one entry per tag is held. After inserts for records 7 and 8, record 7 is in
            // the tree and 8 waits. A failure reported here therefore belongs to the earlier
            // entry, and the new one is not taken.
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
    // The count from before the call lets checked() tell a failure that left the tree alone from
    // one that came after altering it.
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
        // The entry never reached the tree, so forgetting it is the whole removal. A different
        // held entry is put into the tree first.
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
    // A shared lock does not count as a change, so both the depth and the kind of lock are tested.
    if (m.lockDepth == 0 || !m.lockExclusive) return {Code::InvalidArgument, "No change in progress"};
    if (m.exclusiveUse || !m.loaded) return {};
    Status s = m.writeOut();
    // What is in memory no longer matches the disk after a failed write. The lock stays held, and
    // the caller still has to call endChange().
    if (!s) m.dropAll();
    return s;
}

// Changes nest by lock depth. The outermost end writes the pages, so a write failure comes back
// from this call.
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

// Ignored while a lock is held. The result of the final write is not returned, so a caller who
// needs it calls flush() first.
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
            // A failed write drops the tag states, which would leave the old pointer dangling.
            t = m.findTag(up);
            if (!t) return;
        }
        t->pad = pad;
        // Cached nodes were read with the old pad byte standing for removed trailing bytes, so
        // they have to be read again.
        t->nodes.clear();
        t->generation = ++m.generationCounter;
    }
}

std::unique_ptr<CdxCursor> CdxFile::cursor(std::string_view tag) {
    if (!m_impl->lock(false)) return nullptr;
    // The name as the file spells it (a foreign file may keep it in lower case).
    const TagState* t = m_impl->findTag(tag);
    // The name is copied under the lock; after unlock() the pointer is only compared with null.
    // The cursor keeps a pointer to this file, which must outlive it.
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
    // The directory is checked first, then the tags in creation order, stopping at the first
    // failure.
    for (std::size_t i = 0; s && i < m.tags.size(); ++i) {
        auto t = m.useTag(m.tags[i]->name);
        s = t ? m.verifyTree(**t) : t.status();
    }
    return m.unlock(s);
}

} // namespace zep::store
