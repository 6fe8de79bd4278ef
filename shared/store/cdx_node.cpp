/*
 * Translates index nodes between their 512-byte page and the Node struct, and counts the bytes
 * leaf entries take once compressed. A leaf page fills from both ends: fixed-width entries go up
 * from byte 24, while key bytes go down from the page's end, without the start shared with the
 * previous key and without trailing pads. The counting functions must agree with encodeNode, which
 * expects a node that fits its page.
 */
#include "shared/store/cdx_node.h"

namespace zep::store::cdx {

// Returns an empty text on success. After an error n may be half filled, and a leaf leaves kids
// and stored untouched, so n should start fresh.
std::string decodeNode(const TagState& t, std::uint32_t off, const std::uint8_t* p, Node& n,
                       std::uint64_t fileSize) {
    const std::uint16_t attr = rd16(p);
    const std::size_t count = rd16(p + 2);
    const std::uint16_t kl = t.keyLength;
    n.offset = off;
    n.left = rd32(p + 4);
    n.right = rd32(p + 8);
    n.leaf = (attr & 2) != 0;
    if (attr > 7) return std::string("unknown node attributes " + std::to_string(attr));
    n.keys.resize(count * kl);
    n.recs.resize(count);
    if (!n.leaf) {
        if (count * (kl + 8u) > std::size_t(kInteriorSpace)) return std::string("too many keys");
        n.kids.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = p + 12 + i * (kl + 8u);
            std::memcpy(&n.keys[i * kl], e, kl);
            n.recs[i] = rdBe32(e + kl);
            n.kids[i] = rdBe32(e + kl + 4);
            if (!validPage(n.kids[i], fileSize)) return std::string("child offset out of the file");
        }
        return {};
    }
    const std::uint32_t recMask = rd32(p + 14);
    const std::uint8_t dupMask = p[18], trailMask = p[19];
    const int recBits = p[20], dupBits = p[21];
    const int eb = p[23];
    if (eb < 1 || eb > 8 || recBits + dupBits + p[22] > eb * 8)
        return std::string("bad entry widths");
    if (count * eb > std::size_t(kLeafSpace)) return std::string("too many keys");
    std::size_t pos = kPage;
    const std::size_t floor = 24 + count * eb;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int b = eb - 1; b >= 0; --b) v = (v << 8) | p[24 + i * eb + b];
        // From the low bits up an entry holds the record number, the duplicate count and the trail
        // count: with widths of 16, 4 and 4 bits, 0x6203E8 is record 1000, 2 shared bytes and 6
        // trailing pads.
        const std::uint32_t rec = static_cast<std::uint32_t>(v & recMask);
        std::size_t dup = (v >> recBits) & dupMask;
        const std::size_t trail = (v >> (recBits + dupBits)) & trailMask;
        if (trail > kl) return std::string("trail count above the key length");
        dup = std::min<std::size_t>(dup, kl - trail);
        // The first key has no predecessor, and the copy below would read in front of n.keys.
        if (i == 0 && dup > 0) return std::string("first key shares bytes with none");
        const std::size_t stored = kl - dup - trail;
        if (pos < floor + stored) return std::string("keys overlap the entries");
        pos -= stored;
        std::uint8_t* k = &n.keys[i * kl];
        if (dup) std::memcpy(k, k - kl, dup);
        std::memcpy(k + dup, p + pos, stored);
        std::memset(k + dup + stored, t.pad, trail);
        n.recs[i] = rec;
    }
    return {};
}

// The entry at `from` counts as the first of its leaf, so its key is stored whole but for trailing
// pads; the highest record number in the range sets the width of every entry.
int leafBytes(const TagState& t, const Node& n, std::size_t from, std::size_t to) {
    std::uint32_t maxRec = 0;
    int stored = 0;
    const std::uint16_t kl = t.keyLength;
    for (std::size_t i = from; i < to; ++i) {
        maxRec = std::max(maxRec, n.recs[i]);
        const std::uint8_t* k = t.key(n, i);
        const int trail = trailCount(k, kl, t.pad);
        const int dup = i == from ? 0 : sharedPrefix(k - kl, k, kl - trail);
        stored += kl - dup - trail;
    }
    return int(to - from) * leafWidths(kl, maxRec).entryBytes + stored;
}

// Trailing pads are taken off first and the shared start is looked for only in the rest, so no
// byte is counted twice: with 10-byte space-padded keys, ABX after ABCD has 7 pads and 2 shared
// bytes and stores 1.
int storedBytes(const TagState& t, const std::uint8_t* prev, const std::uint8_t* k) {
    const std::uint16_t kl = t.keyLength;
    const int trail = trailCount(k, kl, t.pad);
    const int dup = prev ? sharedPrefix(prev, k, kl - trail) : 0;
    return kl - dup - trail;
}

// Counts afresh only when stored is negative. The result leaves out the 24-byte head, as
// kLeafSpace does.
int leafSize(const TagState& t, const Node& n) {
    if (n.stored < 0) {
        int stored = 0;
        std::uint32_t maxRec = 0;
        for (std::size_t i = 0; i < n.count(); ++i) {
            stored += storedBytes(t, i ? t.key(n, i - 1) : nullptr, t.key(n, i));
            maxRec = std::max(maxRec, n.recs[i]);
        }
        n.stored = stored;
        n.maxRec = maxRec;
    }
    if (n.count() == 0) return 0;
    return int(n.count()) * leafWidths(t.keyLength, n.maxRec).entryBytes + n.stored;
}

void encodeNode(const TagState& t, const Node& n, std::uint8_t* p) {
    std::memset(p, 0, kPage);
    const std::uint16_t kl = t.keyLength;
    // 0 interior, 1 root, 2 leaf. FoxPro also sets 4 on a tag's only leaf (observed, not
    // documented); readers go by bit 2, so the documented values are written.
    std::uint16_t attr = n.leaf ? 2 : 0;
    if (n.offset == t.root) attr |= 1;
    wr16(p, attr);
    wr16(p + 2, static_cast<std::uint32_t>(n.count()));
    wr32(p + 4, n.left);
    wr32(p + 8, n.right);
    if (!n.leaf) {
        for (std::size_t i = 0; i < n.count(); ++i) {
            std::uint8_t* e = p + 12 + i * (kl + 8u);
            std::memcpy(e, t.key(n, i), kl);
            wrBe32(e + kl, n.recs[i]);
            wrBe32(e + kl + 4, n.kids[i]);
        }
        return;
    }
    std::uint32_t maxRec = 0;
    for (auto r : n.recs) maxRec = std::max(maxRec, r);
    const LeafWidths w = leafWidths(kl, maxRec);
    const std::uint32_t dtMask = (1u << w.dupBits) - 1;
    std::size_t pos = kPage;
    for (std::size_t i = 0; i < n.count(); ++i) {
        const std::uint8_t* k = t.key(n, i);
        const int trail = trailCount(k, kl, t.pad);
        const int dup = i == 0 ? 0 : sharedPrefix(k - kl, k, kl - trail);
        const int stored = kl - dup - trail;
        pos -= stored;
        std::memcpy(p + pos, k + dup, stored);
        std::uint64_t v = std::uint64_t(n.recs[i]) | (std::uint64_t(dup) << w.recBits) |
                          (std::uint64_t(trail) << (w.recBits + w.dupBits));
        for (int b = 0; b < w.entryBytes; ++b) p[24 + i * w.entryBytes + b] = std::uint8_t(v >> (8 * b));
    }
    // Free bytes between the entries and the keys: two 3-byte entries with 5 key bytes leave 512 -
    // 5 - 24 - 6 = 477.
    wr16(p + 12, static_cast<std::uint32_t>(pos - 24 - n.count() * w.entryBytes));
    // Shifting a 32-bit 1 by 32 or more is undefined, and recBits does get there: 10-byte keys
    // with record 16777216 need 25 + 8 bits, so 5 bytes, of which 32 bits go to the record.
    wr32(p + 14, w.recBits >= 32 ? 0xFFFFFFFFu : (1u << w.recBits) - 1);
    p[18] = std::uint8_t(dtMask);
    p[19] = std::uint8_t(dtMask);
    p[20] = std::uint8_t(w.recBits);
    p[21] = std::uint8_t(w.dupBits);
    p[22] = std::uint8_t(w.dupBits);
    p[23] = std::uint8_t(w.entryBytes);
}

} // namespace zep::store::cdx
