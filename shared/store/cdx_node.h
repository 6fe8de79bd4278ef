#pragma once

// The in-memory form of a compound index's trees: a tag's header fields, its decoded nodes and
// the layout of a node on its 512-byte page (the file format is described in cdx.h). Used by
// the compound index file alone.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zep::store::cdx {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kHeaderSize = 1024;
constexpr int kLeafSpace = 488;     // a leaf's bytes after its 24-byte head
constexpr int kInteriorSpace = 500; // an interior node's bytes after its 12-byte head
constexpr std::uint16_t kMaxKey = 240;

inline std::uint16_t rd16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint32_t rdBe32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
           (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline void wr16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void wr32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void wrBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}

inline int bitLength(std::uint64_t v) { return static_cast<int>(std::bit_width(v)); }

// memcmp's order for the short keys of a tree search, eight bytes at a time.
inline int compareBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// "None" in a sibling or free-list pointer: FoxPro writes -1 for siblings and 0 for an empty
// free list; both are read as none.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Node {
    std::uint32_t offset = 0;
    bool leaf = true;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::vector<std::uint8_t> keys; // count() keys of the tag's key length, back to back
    std::vector<std::uint32_t> recs;
    std::vector<std::uint32_t> kids; // interior only
    bool dirty = false;
    // Leaf only: the key bytes the leaf keeps after compression and its highest record number,
    // kept current by the leaf changes below; stored < 0 when they are to be counted afresh.
    mutable int stored = -1;
    mutable std::uint32_t maxRec = 0;

    std::size_t count() const { return recs.size(); }
};

// The decoded nodes of one tree by page number: a lookup on every step of every descent, so a
// plain table rather than a hash (a file of n pages costs n pointers per tag).
class NodeCache {
public:
    Node* find(std::uint32_t off) const {
        const std::size_t i = off / kPage;
        return i < m_slots.size() ? m_slots[i].get() : nullptr;
    }
    Node* put(std::uint32_t off, std::unique_ptr<Node> n) {
        const std::size_t i = off / kPage;
        if (i >= m_slots.size()) m_slots.resize(i + 1);
        if (!m_slots[i]) ++m_count;
        m_slots[i] = std::move(n);
        return m_slots[i].get();
    }
    void erase(std::uint32_t off) {
        const std::size_t i = off / kPage;
        if (i < m_slots.size() && m_slots[i]) {
            m_slots[i].reset();
            --m_count;
        }
    }
    void clear() {
        m_slots.clear();
        m_count = 0;
    }
    std::size_t size() const { return m_count; }
    // Drops the nodes that no longer differ from the file.
    void dropClean() {
        for (auto& n : m_slots)
            if (n && !n->dirty) {
                n.reset();
                --m_count;
            }
    }

private:
    std::vector<std::unique_ptr<Node>> m_slots;
    std::size_t m_count = 0;
};

// Leaf entry widths as FoxPro chooses them: duplicate and trail counts take the bit length of
// the key length each; the entry is the smallest number of bytes that also holds the largest
// record number of the node.
struct LeafWidths {
    int dupBits;
    int recBits;
    int entryBytes;
};
inline LeafWidths leafWidths(std::uint16_t keyLength, std::uint32_t maxRec) {
    const int dt = bitLength(keyLength);
    const int need = std::max(1, bitLength(maxRec)) + 2 * dt;
    const int bytes = (need + 7) / 8;
    return {dt, bytes * 8 - 2 * dt, bytes};
}

inline int trailCount(const std::uint8_t* key, std::uint16_t kl, std::uint8_t pad) {
    int t = 0;
    while (t < kl && key[kl - 1 - t] == pad) ++t;
    return t;
}
inline int sharedPrefix(const std::uint8_t* a, const std::uint8_t* b, int limit) {
    int i = 0;
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

inline bool validPage(std::uint32_t off, std::uint64_t fileSize) {
    return off >= kHeaderSize && off % kPage == 0 && off + std::uint64_t(kPage) <= fileSize;
}

struct TagState {
    std::string name;
    std::uint32_t header = 0; // 0: the tag directory, kept in the file header
    std::uint32_t root = 0;
    std::uint32_t freeField = 0;
    std::uint32_t version = 0;
    std::uint16_t keyLength = 0;
    std::uint8_t options = 0;
    bool descending = false;
    std::string expression;
    std::string forExpression;
    std::uint8_t pad = ' ';
    bool checked = false; // header counters compared with the file during this lock
    bool changed = false; // written during this change: bump the version at its end
    // Within one lock the version is bumped once: no other process can look in between, and
    // the counters already in the file are not written again.
    bool bumped = false;
    bool countersOut = false;
    std::uint8_t counters[12] = {};
    // In exclusive use the last entry inserted waits here, not yet in the tree: a record
    // appended and then given its key removes it again at once (see CdxFile::insert).
    bool held = false;
    std::string heldKey;
    std::uint32_t heldRec = 0;
    std::uint64_t generation = 0;
    NodeCache nodes;

    const std::uint8_t* key(const Node& n, std::size_t i) const { return &n.keys[i * keyLength]; }
    int interiorCapacity() const { return kInteriorSpace / (keyLength + 8); }
};

// A node read from page `off`; an empty text, or what is wrong with the page. Children must lie
// within the first `fileSize` bytes.
std::string decodeNode(const TagState& t, std::uint32_t off, const std::uint8_t* p, Node& n,
                       std::uint64_t fileSize);
void encodeNode(const TagState& t, const Node& n, std::uint8_t* p);

// Bytes that the entries of [from, to) of `n` take in a leaf of their own.
int leafBytes(const TagState& t, const Node& n, std::size_t from, std::size_t to);
// Key bytes that `k` keeps in a leaf after `prev` (null: first in its leaf).
int storedBytes(const TagState& t, const std::uint8_t* prev, const std::uint8_t* k);
// Bytes the whole leaf takes, from its running counts.
int leafSize(const TagState& t, const Node& n);

} // namespace zep::store::cdx
