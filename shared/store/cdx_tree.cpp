// The trees of a compound index: search, inserts and removals with their splits and merges,
// building a tag from sorted keys, and the check of a whole tree.

#include "shared/store/cdx_impl.h"

#include <algorithm>
#include <cstring>

namespace zep::store {

// Orders entries by key bytes and then by record number, so equal keys of different records have a
// fixed order and a (key, record) pair can be looked up exactly.
int CdxFile::Impl::compareEntry(const TagState& t, const Node& n, std::size_t i,
                                const std::uint8_t* key, std::uint32_t rec) {
    if (int c = compareBytes(t.key(n, i), key, t.keyLength)) return c;
    return n.recs[i] < rec ? -1 : (n.recs[i] > rec ? 1 : 0);
}

std::size_t CdxFile::Impl::lowerEntry(const TagState& t, const Node& n, const std::uint8_t* key,
                                      std::uint32_t rec) {
    std::size_t lo = 0, hi = n.count();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (compareEntry(t, n, mid, key, rec) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Only the first len bytes are compared. Without strict the result is the first entry at or above
// the prefix, with strict the first one above it, so the two calls bracket the matches: in AA, AB,
// AB, B the prefix AB gives 1 and 3.
std::size_t CdxFile::Impl::lowerPrefix(const TagState& t, const Node& n, const std::uint8_t* prefix,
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

// Walks from the root to the leaf where (key, rec) is or would go. steps receives the interior
// nodes passed, root first, each with the index of the child taken; split, unlinkEmpty and fixMax
// climb back along it. leaf and pos are set on success only, and pos may equal the leaf's count.
Status CdxFile::Impl::descend(TagState& t, const std::uint8_t* key, std::uint32_t rec,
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
        // An interior entry holds its child's highest entry, so the first one not below the key
        // leads to the right child. A key above them all goes to the last child, where it would be
        // the new highest.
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

Result<Node*> CdxFile::Impl::outermost(TagState& t, bool last) {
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

// Replaces key and record number but not the child, and leaves a leaf's running counts as they
// are; it is used on interior entries.
void CdxFile::Impl::setEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                             std::uint32_t rec) {
    std::memcpy(&n.keys[i * t.keyLength], key, t.keyLength);
    n.recs[i] = rec;
}

// key must not point into n.keys, which may move during the insert. A leaf ignores kid, and its
// running counts are left to insertLeafEntry.
void CdxFile::Impl::insertEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
                                std::uint32_t rec, std::uint32_t kid) {
    n.keys.insert(n.keys.begin() + i * t.keyLength, key, key + t.keyLength);
    n.recs.insert(n.recs.begin() + i, rec);
    if (!n.leaf) n.kids.insert(n.kids.begin() + i, kid);
}

void CdxFile::Impl::eraseEntry(TagState& t, Node& n, std::size_t i) {
    n.keys.erase(n.keys.begin() + i * t.keyLength, n.keys.begin() + (i + 1) * t.keyLength);
    n.recs.erase(n.recs.begin() + i);
    if (!n.leaf) n.kids.erase(n.kids.begin() + i);
}

// Keeps stored current without recounting the leaf: only the new key and the one after it change
// their size. With 10-byte space-padded keys, putting ABX between ABCD and ABXY adds 1 byte for
// ABX, while ABXY falls from 2 bytes to 1, so d is 0.
void CdxFile::Impl::insertLeafEntry(TagState& t, Node& n, std::size_t i, const std::uint8_t* key,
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

// The reverse of insertLeafEntry. The difference is worked out before the erase, while the key is
// still there to be compared with its neighbours.
void CdxFile::Impl::eraseLeafEntry(TagState& t, Node& n, std::size_t i) {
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
    // Only the loss of the highest record number calls for a new search of the rest; a lower
    // maximum may make every entry narrower.
    if (n.stored >= 0 && rec == n.maxRec)
        n.maxRec = n.recs.empty() ? 0 : *std::max_element(n.recs.begin(), n.recs.end());
}

// Copies the child's highest entry into its parent, steps[level - 1], and goes on upwards only
// while the changed entry is the last of its node, since otherwise that node's own highest stays
// the same.
void CdxFile::Impl::fixMax(TagState& t, std::vector<Step>& steps, std::size_t level, const Node* child) {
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

Status CdxFile::Impl::linkRight(TagState& t, Node* l, Node* r) {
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

// Returns how many entries stay in the left node. For an append at the end that is all but the
// last if they fit, so rising keys leave full nodes behind instead of half-empty ones.
std::size_t CdxFile::Impl::cutPoint(const TagState& t, const Node& n, bool appendedAtEnd) const {
    const std::size_t cnt = n.count();
    if (!n.leaf) return appendedAtEnd ? cnt - 1 : cnt / 2;
    if (appendedAtEnd && cnt > 1 && leafBytes(t, n, 0, cnt - 1) <= kLeafSpace) return cnt - 1;
    // The cut nearest the middle that leaves both halves within a leaf.
    const std::size_t mid = cnt / 2;
    // With 5 entries the cuts are tried in the order 2, 1, 3, 4.
    for (std::size_t d = 0; d <= mid; ++d) {
        for (std::size_t c : {mid - d, mid + d}) {
            if (c == 0 || c >= cnt) continue;
            if (leafBytes(t, n, 0, c) <= kLeafSpace && leafBytes(t, n, c, cnt) <= kLeafSpace)
                return c;
        }
    }
    return mid;
}

// Moves the upper entries of l into a new right sibling and enters both in the parent, which may
// be split in turn. steps must end with the parent of l and is used up on the way. The highest
// entry passes to r unchanged, so nothing above the parent needs correcting if fixMax ran
// beforehand.
Status CdxFile::Impl::split(TagState& t, std::vector<Step>& steps, Node* l, bool appendedAtEnd) {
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
    // The old entry still holds the highest key of both halves; it is lowered to that of l, and r
    // is entered after it.
    setEntry(t, *p, s.index, t.key(*l, l->count() - 1), l->recs.back());
    insertEntry(t, *p, s.index + 1, t.key(*r, r->count() - 1), r->recs.back(), r->offset);
    touch(t, p);
    // The last argument is true when r's entry is the last in p, which carries the append pattern
    // up a level.
    if (overfull(t, *p)) return split(t, steps, p, s.index + 2 == p->count());
    return {};
}

// An entry already present is left alone and reported as success. A new highest entry is passed to
// the parents before any split, because split corrects only the direct parent and consumes the
// path.
Status CdxFile::Impl::insertKey(TagState& t, const std::uint8_t* key, std::uint32_t rec) {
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
    // Only an append to the last leaf of the tree is cut near its end; elsewhere a cut near the
    // middle leaves room on both sides.
    if (overfull(t, *leaf)) return split(t, steps, leaf, atEnd && leaf->right == kNone);
    return {};
}

// Removes the empty node n, whose parent is the last step. If the parent is emptied too, the loop
// takes it out in the same way, up to the root, which stays as an empty leaf.
Status CdxFile::Impl::unlinkEmpty(TagState& t, std::vector<Step>& steps, Node* n) {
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
            // The erased entry was the node's last, so its highest is now lower and the parents
            // have to follow.
            if (s.index == s.node->count()) fixMax(t, steps, steps.size(), s.node);
            return collapseRoot(t);
        }
        n = s.node;
    }
}

// While the root is an interior node with a single child, that child becomes the root and the old
// one is dropped, so the tree loses levels that no longer divide anything.
Status CdxFile::Impl::collapseRoot(TagState& t) {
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

Status CdxFile::Impl::removeKey(TagState& t, const std::uint8_t* key, std::uint32_t rec, bool& found) {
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
        // The two sizes cannot simply be added, as the joined leaf's highest record number sets
        // the width for both: with 10-byte keys, 100 entries with records up to 255 take 2 bytes
        // each, but 3 each once record 256 joins them.
        if (leafBytes(t, joined, 0, joined.count()) <= kLeafSpace) {
            l->keys = std::move(joined.keys);
            l->recs = std::move(joined.recs);
            l->stored = -1;
            touch(t, l);
            // Done before unlinkEmpty, which removes the entry of leaf and may then pass this one
            // up as the parent's highest.
            setEntry(t, *s.node, s.index - 1, t.key(*l, l->count() - 1), l->recs.back());
            leaf->keys.clear();
            leaf->recs.clear();
            leaf->stored = -1;
            return unlinkEmpty(t, steps, leaf);
        }
    }
    return {};
}

// Builds the tree from the leaves up and returns the root's offset without storing it in t. The
// batch must already be in key and record order, with keys of full length. An empty batch still
// gives one empty leaf, because the loop body runs before its test.
Result<std::uint32_t> CdxFile::Impl::build(TagState& t, const CdxKeyBatch& b) {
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
            // A higher record number can widen the entries already in the leaf, so the new size is
            // worked out for all of them before the key is accepted.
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
            // The children are spread evenly instead of filling each node to the limit: with
            // 10-byte keys the capacity is 500 / 18 = 27, and 55 children make 3 nodes of 18, 18
            // and 19.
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

// Gathers the offsets of the whole tree before freeing the first page, so a page that cannot be
// read ends the call with nothing freed. t.root is not changed.
Status CdxFile::Impl::freeTree(TagState& t) {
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

// The first 512 bytes hold the numbers, the second 512 the key expression and the FOR expression,
// each ended by a zero from the initial fill; together they have to fit there.
std::vector<std::uint8_t> CdxFile::Impl::headerBytes(const TagState& t) const {
    std::vector<std::uint8_t> h(kHeaderSize, 0);
    wr32(&h[0], t.root);
    wr32(&h[4], 0);
    wr32(&h[8], t.version);
    wr16(&h[12], t.keyLength);
    h[14] = t.options;
    h[15] = 1;
    wr16(&h[0x1F6], t.descending ? 1 : 0);
    // Lengths include the closing zero: a key NAME without a FOR text gives 5 and 1, and the FOR
    // text starts at 512 + 5.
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

std::vector<std::uint8_t> CdxFile::Impl::dirKey(const std::string& name) const {
    std::vector<std::uint8_t> k(dir.keyLength, ' ');
    std::memcpy(k.data(), name.data(), std::min<std::size_t>(name.size(), k.size()));
    return k;
}

Status CdxFile::Impl::verifyTree(TagState& t) {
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
            // Checks the running counts against a full recount, but only where they are in force;
            // leafSize would otherwise fill them in itself.
            if (n->leaf && n->stored >= 0 &&
                leafSize(t, *n) != leafBytes(t, *n, 0, n->count()))
                return damaged("size of a leaf miscounted in tag " + tagLabel(t));
            for (std::size_t i = 0; i < n->count(); ++i) {
                if (!prevKey.empty()) {
                    int c = std::memcmp(prevKey.data(), t.key(*n, i), kl);
                    // Equal keys are allowed only with rising record numbers, the order of
                    // compareEntry.
                    if (c > 0 || (c == 0 && prevRec >= n->recs[i]))
                        return damaged("keys out of order in tag " + tagLabel(t));
                }
                prevKey.assign(t.key(*n, i), t.key(*n, i) + kl);
                prevRec = n->recs[i];
                if (!n->leaf) {
                    auto c = node(t, n->kids[i]);
                    if (!c) return c.status();
                    Node* ch = *c;
                    // descend chooses a child by this equality: with an interior entry too low,
                    // the child's entries above it would not be found.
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

} // namespace zep::store
