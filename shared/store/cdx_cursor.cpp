// Cursors walking and seeking one tag of a compound index.

#include "shared/store/cdx_impl.h"

#include <algorithm>
#include <cstring>

namespace zep::store {

// Static helpers that move the cursor passed to them. run() supplies the lock and the tag state, a
// search yields a leaf and an index, and forwardFrom() or backwardFrom() turns these into a
// position through stand() or off(). Node pointers are used only inside the body given to run();
// between calls the cursor keeps offsets and copies.
struct CdxCursor::Impl {
    // Runs `body` with the tag under a shared lock.
    template <typename F> static Result<std::uint32_t> run(CdxCursor& c, F&& body) {
        CdxFile::Impl& m = *c.m_file->m_impl;
        if (Status s = m.lock(false); !s) return s;
        if (Status s = m.settle(); !s) return m.unlock(s);
        // Looked up by name on every call, because the tag states may have been replaced since the
        // last one.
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
        // Leaf and index mean something only together with this generation; next() and prev()
        // search by key again once it differs.
        c.m_generation = t.generation;
        c.m_key.assign(reinterpret_cast<const char*>(t.key(*leaf, i)), t.keyLength);
        c.m_recno = leaf->recs[i];
        c.m_pastEnd = c.m_beforeStart = false;
        return c.m_recno;
    }
    // Exactly one of the two flags is set, so next() past the end keeps giving 0 while prev() from
    // there returns to the last entry.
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
        // A loop and not a single step, since an empty leaf must be passed over too. In a tag
        // without entries it ends in off().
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
            // One past the last entry of the left sibling. If that leaf is empty, i is 0 again and
            // the walk goes on.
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
            // Child offsets in a damaged file can form a loop, which would otherwise never end.
            if (++depth > 64) return m.damaged("tree too deep in tag " + t.name);
            // An interior entry holds the highest key below it, so the first one that is not below
            // the prefix leads to the child with the wanted entry.
            std::size_t i = CdxFile::Impl::lowerPrefix(t, *n, prefix, len, strict);
            // No key in the tree reaches the bound. The position becomes the end of the rightmost
            // leaf, from which forwardFrom() goes off the end and backwardFrom() finds the last
            // entry.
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
            // The cursor has already moved, so a miss returns 0 but leaves it on the neighbouring
            // entry. A value with real excess cannot equal a stored key, whatever its first bytes
            // are.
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
        // locate() may pass a key of another length, while the comparison below reads t.keyLength
        // bytes.
        key.resize(t.keyLength, static_cast<char>(t.pad));
        const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
        if (Status s = m.descend(t, k, c.m_recno, steps, leaf, pos); !s) return s;
        // pos can equal the count when the entry would belong after the last one in this leaf, so
        // it is tested before the comparison.
        exact = pos < leaf->count() && CdxFile::Impl::compareEntry(t, *leaf, pos, k, c.m_recno) == 0;
        return {};
    }

    // With key length 10, "SMITH" stays five bytes and also finds "SMITHSON"; with `exact` it gets
    // five pad bytes and finds just the key "SMITH".
    static std::string padded(std::string_view prefix, const TagState& t, bool exact) {
        std::string p(prefix.substr(0, std::min<std::size_t>(prefix.size(), t.keyLength)));
        if (exact) p.resize(t.keyLength, static_cast<char>(t.pad));
        return p;
    }
    // With key length 3 and a blank pad, "ABC  " counts as "ABC", but "ABCD" does not.
    static bool extraIsPad(std::string_view prefix, const TagState& t) {
        for (std::size_t i = t.keyLength; i < prefix.size(); ++i)
            if (static_cast<std::uint8_t>(prefix[i]) != t.pad) return false;
        return true;
    }
};

// A new cursor has record number 0 and neither flag set, so next() starts at the first entry and
// prev() at the last.
CdxCursor::CdxCursor(CdxFile* file, std::string tag) : m_file(file), m_tag(std::move(tag)) {}
CdxCursor::~CdxCursor() = default;

Result<std::uint32_t> CdxCursor::first() {
    dropAhead();
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        auto l = m.leftmost(t);
        if (!l) return l.status();
        return Impl::forwardFrom(*this, m, t, *l, 0);
    });
}

Result<std::uint32_t> CdxCursor::last() {
    dropAhead();
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        auto l = m.rightmost(t);
        if (!l) return l.status();
        return Impl::backwardFrom(*this, m, t, *l, (*l)->count());
    });
}

Result<std::uint32_t> CdxCursor::next() {
    if (m_recno == 0 && m_pastEnd) return std::uint32_t(0);
    if (m_recno == 0) return first();
    constexpr auto kAheadAge = std::chrono::milliseconds(2);
    const auto now = std::chrono::steady_clock::now();
    // The counter shows changes this object knows of. Those of other processes are noticed only
    // under the lock, so the age limit bounds how long they can be missed.
    if (m_aheadNext < m_ahead.size() && m_aheadCounter == m_file->m_impl->generationCounter &&
        now - m_aheadAt < kAheadAge) {
        const Ahead& a = m_ahead[m_aheadNext++];
        m_key = a.key;
        m_recno = a.recno;
        m_leaf = a.leaf;
        m_index = a.index;
        return m_recno;
    }
    dropAhead();
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        Result<std::uint32_t> r(std::uint32_t(0));
        if (m_generation == t.generation) {
            auto l = m.node(t, m_leaf);
            if (!l) return l.status();
            // The tree is unchanged, so the remembered place is used without a search.
            r = Impl::forwardFrom(*this, m, t, *l, m_index + 1);
        } else {
            Node* leaf = nullptr;
            std::size_t pos = 0;
            bool exact = false;
            if (Status s = Impl::relocate(*this, m, t, leaf, pos, exact); !s) return s;
            // If the cursor's entry is gone, pos is already on the next greater one, and adding 1
            // would skip it.
            r = Impl::forwardFrom(*this, m, t, leaf, exact ? pos + 1 : pos);
        }
        if (!r || *r == 0) return r;
        // The rest of the leaf comes along.
        auto l = m.node(t, m_leaf);
        // The move itself has succeeded, so a failure here costs just the read-ahead.
        if (!l) return r;
        const Node& leaf = **l;
        for (std::size_t i = m_index + 1; i < leaf.count(); ++i)
            m_ahead.push_back({std::string(reinterpret_cast<const char*>(t.key(leaf, i)), t.keyLength),
                               leaf.recs[i], m_leaf, i});
        m_aheadCounter = m.generationCounter;
        // Taken before the lock, so time spent waiting for it counts towards the age.
        m_aheadAt = now;
        return r;
    });
}

Result<std::uint32_t> CdxCursor::prev() {
    dropAhead();
    if (m_recno == 0 && m_beforeStart) return std::uint32_t(0);
    if (m_recno == 0) return last();
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        if (m_generation == t.generation) {
            auto l = m.node(t, m_leaf);
            if (!l) return l.status();
            // backwardFrom() takes an index one past the wanted entry, so the cursor's own index
            // gives the one before it.
            return Impl::backwardFrom(*this, m, t, *l, m_index);
        }
        Node* leaf = nullptr;
        std::size_t pos = 0;
        bool exact = false;
        if (Status s = Impl::relocate(*this, m, t, leaf, pos, exact); !s) return s;
        // Right in both cases: pos is the cursor's entry or the first greater one, and the entry
        // before it is the previous one.
        return Impl::backwardFrom(*this, m, t, leaf, pos);
    });
}

Result<std::uint32_t> CdxCursor::seek(std::string_view prefix, bool exact) {
    dropAhead();
    return Impl::seekPrefix(*this, prefix, exact, false);
}

Result<std::uint32_t> CdxCursor::seekLast(std::string_view prefix, bool exact) {
    dropAhead();
    return Impl::seekPrefix(*this, prefix, exact, true);
}

Result<std::uint32_t> CdxCursor::locate(std::string_view key, std::uint32_t recno) {
    dropAhead();
    // relocate() searches for the cursor's own key and record number, so the target is stored
    // there first.
    m_key.assign(key);
    m_recno = recno;
    return Impl::run(*this, [&](CdxFile::Impl& m, TagState& t) -> Result<std::uint32_t> {
        Node* leaf = nullptr;
        std::size_t pos = 0;
        bool exact = false;
        if (Status s = Impl::relocate(*this, m, t, leaf, pos, exact); !s) return s;
        // On a miss this still moves the cursor to the first greater entry, so recno() may be
        // nonzero although the result is 0.
        auto r = Impl::forwardFrom(*this, m, t, leaf, pos);
        if (!r) return r;
        return exact ? r : Result<std::uint32_t>(std::uint32_t(0));
    });
}

} // namespace zep::store
