/*
 * Keeps the tags of a table's index file in step with its records, turning records into keys and
 * handing the entries to CdxFile. load() compiles the tag expressions found in the file into
 * m_tags, and a tag's number is its place there plus one. A changed record goes through movesOf(),
 * which works out the entries to move into m_moves, and then applyMoves(), which carries them out
 * between beginChange() and endChange(). A numeric overflow is a warning throughout: the entry is
 * still kept and the overflow is reported at the end, while other failures take precedence over
 * it. Work on a whole table (rebuild, addTag) gathers sorted batches of keys first and touches the
 * file afterwards.
 */
#include "shared/store/cdx_index.h"

#include <cctype>
#include <filesystem>

#include "shared/store/table.h"

namespace zep::store {

namespace {

std::string upperAscii(std::string_view s) {
    std::string out(s);
    // The cast matters: std::toupper is undefined for negative values, which a plain char above
    // 127 can give.
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A tag walked through a CdxCursor; a descending tag walks the ascending tree backwards.
class CdxTagWalker final : public TagWalker {
public:
    // The index is kept by reference for locate(), so it must outlive the walker.
    CdxTagWalker(std::unique_ptr<CdxCursor> cursor, const CdxIndex& index, int tag, bool descending)
        : m_cursor(std::move(cursor)), m_index(index), m_tag(tag), m_descending(descending) {}

    Result<std::uint32_t> first() override { return m_descending ? m_cursor->last() : m_cursor->first(); }
    Result<std::uint32_t> last() override { return m_descending ? m_cursor->first() : m_cursor->last(); }
    Result<std::uint32_t> next() override { return m_descending ? m_cursor->prev() : m_cursor->next(); }
    Result<std::uint32_t> prev() override { return m_descending ? m_cursor->next() : m_cursor->prev(); }
    // Among entries with equal keys, a descending walk meets the last one in tree order first,
    // hence seekLast.
    Result<std::uint32_t> seek(std::string_view key, bool exact) override {
        return m_descending ? m_cursor->seekLast(key, exact) : m_cursor->seek(key, exact);
    }
    Status locate(const RecordView& rec) override {
        // A key that does not fit still has its (asterisk) entry: locate that one.
        std::string k;
        Status s = m_index.keyInto(m_tag, rec, k);
        if (!s && s.code() != Code::NumericOverflow) return s;
        // The record number is part of the search because several records may share a key. Only
        // the status is passed on, not the number found.
        auto r = m_cursor->locate(k, rec.recno);
        return r ? Status() : r.status();
    }
    std::string currentKey() const override { return m_cursor->key(); }

private:
    std::unique_ptr<CdxCursor> m_cursor;
    const CdxIndex& m_index;
    int m_tag;
    bool m_descending;
};

} // namespace

Result<std::unique_ptr<CdxIndex>> CdxIndex::open(const std::string& path, std::vector<FieldDesc> fields,
                                                 bool readOnly, bool exclusive,
                                                 std::shared_ptr<FileSystem> fs) {
    auto f = CdxFile::open(path, readOnly, fs);
    if (!f) {
        Status s = f.status();
        // Only a missing file gets the code IndexMissing; other failures keep their own code.
        if (s.code() == Code::FileNotFound)
            return Status{Code::IndexMissing, "Structural index file " + path + " not found"};
        return s;
    }
    std::unique_ptr<CdxIndex> idx(new CdxIndex);
    idx->m_file = std::move(*f);
    // Set before load(), so that the tags are already read under the rules of exclusive use.
    idx->m_file->setExclusiveUse(exclusive);
    idx->m_fs = std::move(fs);
    idx->m_readOnly = readOnly;
    idx->m_exclusive = exclusive;
    idx->m_fields = std::move(fields);
    // load() compiles against m_fields, so the fields must be in place by now.
    if (Status s = idx->load(); !s) return s;
    return idx;
}

Result<std::unique_ptr<CdxIndex>> CdxIndex::create(const std::string& path, std::vector<FieldDesc> fields,
                                                   std::shared_ptr<FileSystem> fs) {
    auto f = CdxFile::create(path, fs);
    if (!f) return f.status();
    // No load() is needed: m_tags starts empty, and addTag() loads after adding the first tag.
    std::unique_ptr<CdxIndex> idx(new CdxIndex);
    idx->m_file = std::move(*f);
    idx->m_fs = std::move(fs);
    idx->m_fields = std::move(fields);
    return idx;
}

// Fails only when the tag list cannot be read, and then the former lists stay as they were.
// Skipped tags get no number: with A, B and C in the file and B unusable, C is tag 2.
Status CdxIndex::load() {
    auto tags = m_file->tags();
    if (!tags) return tags.status();
    std::vector<Tag> out;
    std::vector<Status> unsupported;
    for (const auto& t : *tags) {
        // A tag this engine cannot keep is left out; the others stay usable.
        auto skip = [&](const std::string& why) {
            unsupported.push_back(Status{Code::Unsupported, "Index file " + m_file->path() + ": tag " + t.name +
                                                                " cannot be used here: " + why});
        };
        auto key = KeyExpr::compile(t.expression, m_fields);
        if (!key) {
            skip(key.status().message());
            continue;
        }
        // The file refuses keys of another length than the tag's, so such a tag could not be
        // maintained.
        if (key->keyLength() != t.keyLength) {
            skip("it has keys of " + std::to_string(t.keyLength) + " bytes, its expression gives " +
                 std::to_string(key->keyLength()));
            continue;
        }
        Tag tag{t.name, std::move(*key), nullptr, t.descending};
        if (!t.forExpression.empty()) {
            auto f = KeyExpr::compile(t.forExpression, m_fields);
            // The type is read only if the condition compiled; the message below makes the same
            // distinction.
            if (!f || f->type() != KeyType::Logical) {
                skip("its FOR condition (" + t.forExpression + ") " +
                     (f ? std::string("is not logical") : f.status().message()));
                continue;
            }
            tag.filter = std::make_unique<KeyExpr>(std::move(*f));
        }
        // Must come before the tag is moved into the list, and reads tag.key because the key
        // itself has already been moved from.
        m_file->setCharacterKey(t.name, tag.key.characterKey());
        out.push_back(std::move(tag));
    }
    // This ends the life of the old Tag objects that m_moves may still point to; movesOf() sets
    // these pointers anew before applyMoves() reads them.
    m_tags = std::move(out);
    m_unsupported = std::move(unsupported);
    return {};
}

std::string CdxIndex::tagName(int tag) const {
    if (tag < 1 || tag > tagCount()) return {};
    return m_tags[std::size_t(tag - 1)].name;
}

// Finds a tag whatever the case of the name asked for, as the stored names are in capitals (see
// addTag). Gives 0, which is no valid tag number, when there is none.
int CdxIndex::tagNumber(std::string_view name) const {
    const std::string up = upperAscii(name);
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i].name == up) return int(i) + 1;
    return 0;
}

bool CdxIndex::descending(int tag) const {
    return tag >= 1 && tag <= tagCount() && m_tags[std::size_t(tag - 1)].descending;
}

// On an overflow only the status comes back, without the key. A caller that needs the asterisk key
// uses keyInto(), as CdxTagWalker::locate() does.
Result<std::string> CdxIndex::keyOf(int tag, const RecordView& rec) const {
    std::string key;
    if (Status s = keyInto(tag, rec, key); !s) return s;
    return key;
}

// Does not look at the tag's FOR condition: a key is given even for a record that has no entry in
// the tag.
Status CdxIndex::keyInto(int tag, const RecordView& rec, std::string& key) const {
    if (tag < 1 || tag > tagCount())
        return {Code::IndexTagNotFound, "Index file " + m_file->path() + " has no tag " + std::to_string(tag)};
    return m_tags[std::size_t(tag - 1)].key.evaluate(rec, key);
}

// Gives null for a number out of range and when the file has no cursor for the tag.
std::unique_ptr<TagWalker> CdxIndex::walker(int tag) {
    if (tag < 1 || tag > tagCount()) return nullptr;
    auto c = m_file->cursor(m_tags[std::size_t(tag - 1)].name);
    if (!c) return nullptr;
    return std::make_unique<CdxTagWalker>(std::move(c), *this, tag, m_tags[std::size_t(tag - 1)].descending);
}

// Callers check the status before they trust `included`, which stays true when the condition
// cannot be tested. For a record left out, the status is good and `key` keeps its former content.
Status CdxIndex::entryOf(const Tag& tag, const RecordView& rec, bool& included, std::string& key) const {
    included = true;
    if (tag.filter) {
        auto t = tag.filter->test(rec);
        if (!t) return t.status();
        included = *t;
    }
    if (!included) return {};
    return tag.key.evaluate(rec, key);
}

namespace {
// The first failure wins, but a key overflow gives way to a real index fault.
void keep(Status& first, const Status& s) {
    if (s) return;
    // An overflow followed by a write failure gives the write failure; in the opposite order the
    // write failure stays. Of two real faults the first is kept.
    if (first.isOk() || (first.code() == Code::NumericOverflow && s.code() != Code::NumericOverflow)) first = s;
}
} // namespace

Status CdxIndex::onAppend(const RecordView& rec) {
    if (Status s = m_file->beginChange(); !s) return s;
    Status result;
    // The member string is reused so that its room survives from one record to the next.
    std::string& key = m_key;
    for (const auto& tag : m_tags) {
        bool included = false;
        Status s = entryOf(tag, rec, included, key);
        // A tag whose key cannot be worked out is passed over, and the remaining tags still get
        // their entries.
        if (!s && s.code() != Code::NumericOverflow) {
            keep(result, s);
            continue;
        }
        keep(result, s);
        if (included) keep(result, m_file->insert(tag.name, key, rec.recno));
    }
    // Runs even after a failure, since each successful beginChange() needs its endChange().
    Status e = m_file->endChange();
    keep(result, e);
    return result;
}

// Compares the entries of both views tag by tag. Slots of m_moves past `count` hold leftovers of
// earlier calls and must not be read.
Status CdxIndex::movesOf(const RecordView& before, const RecordView& after, std::size_t& count) {
    // Keys first: a change that moves no entry (a field outside every key) leaves the file alone.
    // The moves are kept in m_moves[0, count), whose strings keep their room between calls.
    if (m_moves.size() < m_tags.size()) m_moves.resize(m_tags.size());
    count = 0;
    Status result;
    for (const auto& tag : m_tags) {
        // Neither the key nor the condition reads a changed byte: the entry stays as it is.
        if (tag.key.sameInputs(before, after) && (!tag.filter || tag.filter->sameInputs(before, after)))
            continue;
        // The slot is claimed only by the ++count below. A tag that turns out to need no move
        // leaves it to the next tag, so flags and keys are reset here.
        Move& m = m_moves[count];
        m.tag = &tag;
        m.wasIn = m.isIn = false;
        m.oldKey.clear();
        m.newKey.clear();
        Status so = entryOf(tag, before, m.wasIn, m.oldKey);
        Status sn = entryOf(tag, after, m.isIn, m.newKey);
        if ((!so && so.code() != Code::NumericOverflow) || (!sn && sn.code() != Code::NumericOverflow)) {
            keep(result, so);
            keep(result, sn);
            continue;
        }
        // Only the new key's overflow is reported; the old one concerns a value that was already
        // in the record.
        keep(result, sn);
        // No move when the record is outside the tag both times, or inside with the same key. Two
        // numbers that both overflow can give the same asterisk key: nothing moves, yet the
        // overflow is reported. A record entering the tag has wasIn false and isIn true, so it
        // only gets an insert.
        if (m.wasIn == m.isIn && (!m.isIn || m.oldKey == m.newKey)) continue;
        ++count;
    }
    return result;
}

// Carries out the first `count` moves, with `remove` and `insert` choosing the halves. Old and new
// entries share one `recno`, so both views given to movesOf() must be of the same record.
Status CdxIndex::applyMoves(std::size_t count, std::uint32_t recno, bool remove, bool insert) {
    Status result;
    if (count == 0) return result;
    // While holding, one extra level is opened and left open. Counted from no open change, the
    // first call goes to 1 here, to 2 below and back to 1 at its end; releaseChange() takes it to
    // 0. The lock thus lasts across both halves.
    if (m_holding && !m_held) {
        if (Status s = m_file->beginChange(); !s) return s;
        m_held = true;
    }
    if (Status s = m_file->beginChange(); !s) return s;
    for (std::size_t i = 0; i < count; ++i) {
        const Move& m = m_moves[i];
        // A failed removal does not stop the insert or the moves of other tags; the first fault is
        // returned at the end.
        if (remove && m.wasIn) keep(result, m_file->remove(m.tag->name, m.oldKey, recno));
        if (insert && m.isIn) keep(result, m_file->insert(m.tag->name, m.newKey, recno));
    }
    Status e = m_file->endChange();
    keep(result, e);
    return result;
}

Status CdxIndex::onChange(const RecordView& before, const RecordView& after) {
    std::size_t count = 0;
    Status result = movesOf(before, after, count);
    keep(result, applyMoves(count, after.recno, true, true));
    return result;
}

// First half of a change in two steps: adds the new entries and leaves the old ones, so the record
// has both until removeOld() runs.
Status CdxIndex::insertNew(const RecordView& before, const RecordView& after) {
    std::size_t count = 0;
    Status result = movesOf(before, after, count);
    keep(result, applyMoves(count, after.recno, false, true));
    // The new keys reach the file before the record does.
    if (m_held && count != 0) keep(result, m_file->writeChange());
    return result;
}

// The lock is taken by the first half that moves an entry: a change outside every key takes none.
void CdxIndex::holdChange() { m_holding = true; }

Status CdxIndex::releaseChange() {
    m_holding = false;
    // Nothing was held if no half moved an entry. The flag is cleared before endChange(), so a
    // failed end is not tried a second time.
    if (!m_held) return {};
    m_held = false;
    return m_file->endChange();
}

// Puts a run of onAppend() calls inside one outer change, their own begin and end becoming inner
// levels. After success, endAppends() must follow.
Status CdxIndex::beginAppends() { return m_file->beginChange(); }

Status CdxIndex::writeAppends() { return m_file->writeChange(); }

Status CdxIndex::endAppends() { return m_file->endChange(); }

// Second half, after insertNew(). The moves are worked out afresh, so it needs the same two views
// for the halves to match.
Status CdxIndex::removeOld(const RecordView& before, const RecordView& after) {
    std::size_t count = 0;
    Status result = movesOf(before, after, count);
    // An entry of the old key that the new one replaced is the record's own again.
    for (std::size_t i = 0; i < count; ++i) m_moves[i].isIn = false;
    keep(result, applyMoves(count, after.recno, true, false));
    return result;
}

// Tells whether `key` is exactly the entry this record should have in the tag. An asterisk key
// counts as its entry; a record whose key cannot be worked out holds none.
bool CdxIndex::holds(int tag, const RecordView& rec, std::string_view key) const {
    if (tag < 1 || tag > tagCount()) return false;
    bool included = false;
    std::string k;
    Status s = entryOf(m_tags[std::size_t(tag - 1)], rec, included, k);
    if (!s && s.code() != Code::NumericOverflow) return false;
    return included && k == key;
}

Status CdxIndex::rebuild(std::uint32_t count, const RecordSource& record) {
    // One batch per tag, in the order of m_tags; the loops below rely on equal positions.
    std::vector<CdxKeyBatch> batches;
    for (const auto& tag : m_tags) {
        batches.emplace_back(tag.key.keyLength());
        batches.back().reserve(count);
    }
    Status result;
    std::string key;
    for (std::uint32_t r = 1; r <= count; ++r) {
        auto rec = record(r);
        // Returning here is harmless to the index, as the file is not changed until all keys are
        // gathered.
        if (!rec) return rec.status();
        for (std::size_t i = 0; i < m_tags.size(); ++i) {
            bool included = false;
            Status s = entryOf(m_tags[i], *rec, included, key);
            if (!s && s.code() != Code::NumericOverflow) return s;
            keep(result, s);
            if (included) batches[i].add(key, r);
        }
    }
    if (Status s = m_file->beginChange(); !s) return s;
    Status s;
    // Stops at the first tag that fails; endChange() still runs, and the tag's failure is reported
    // ahead of its own.
    for (std::size_t i = 0; s && i < m_tags.size(); ++i) s = m_file->rebuildTag(m_tags[i].name, std::move(batches[i]));
    Status e = m_file->endChange();
    if (!s) return s;
    if (!e) return e;
    // May be an overflow although all trees were rebuilt, so NumericOverflow does not mean that
    // the rebuild failed.
    return result;
}

Status CdxIndex::addTag(const IndexTagDef& def, std::uint32_t count, const RecordSource& record) {
    auto key = KeyExpr::compile(def.expression, m_fields);
    if (!key) return key.status();
    std::unique_ptr<KeyExpr> filter;
    if (!def.forExpression.empty()) {
        auto f = KeyExpr::compile(def.forExpression, m_fields);
        if (!f) return f.status();
        if (f->type() != KeyType::Logical)
            return {Code::TypeMismatch, "FOR condition \"" + def.forExpression + "\" is not logical"};
        filter = std::make_unique<KeyExpr>(std::move(*f));
    }
    // This tag serves only to work out the keys; the one kept in m_tags comes from load(), which
    // compiles the expression again from the file.
    Tag tag{upperAscii(def.name), std::move(*key), std::move(filter), def.descending};
    CdxKeyBatch batch(tag.key.keyLength());
    batch.reserve(count);
    Status result;
    std::string k;
    for (std::uint32_t r = 1; r <= count; ++r) {
        auto rec = record(r);
        if (!rec) return rec.status();
        bool included = false;
        Status s = entryOf(tag, *rec, included, k);
        if (!s && s.code() != Code::NumericOverflow) return s;
        keep(result, s);
        if (included) batch.add(k, r);
    }
    CdxTagSpec desc;
    desc.name = tag.name;
    desc.expression = def.expression;
    desc.forExpression = def.forExpression;
    // Taken from the compiled key, the same length that load() later compares with the file's.
    desc.keyLength = tag.key.keyLength();
    desc.descending = def.descending;
    desc.characterKey = tag.key.characterKey();
    if (Status s = m_file->addTag(desc, std::move(batch)); !s) return s;
    // Numbers follow the file (creation order), which puts the new tag last.
    if (Status s = load(); !s) return s;
    // An overflow is returned only now, with the tag already in the file and usable.
    return result;
}

Status CdxIndex::deleteTag(std::string_view name) {
    if (Status s = m_file->deleteTag(name); !s) return s;
    // Later tags move down: after deleting the first of three, the former 2 and 3 are 1 and 2.
    // Numbers kept from before, also those in walkers, no longer apply.
    return load();
}

Status CdxIndex::flush() { return m_file->flush(); }

// The methods that change entries do not ask this themselves; a caller asks before it changes the
// table.
Status CdxIndex::writable() const {
    // A change would leave the tags this engine cannot keep out of date for the programs that use them.
    if (!m_unsupported.empty())
        return {Code::Unsupported, m_unsupported.front().message() + "; the table is not changed"};
    return {};
}

// Builds the new index in a copy beside the file and returns the copy's path; putting it in place
// is left to the caller. Copying first carries the tag definitions over, and rebuild() then
// replaces the trees.
Result<std::string> CdxIndex::writeRebuilt(std::uint32_t count, const RecordSource& record) {
    // In exclusive use changes may still wait in memory, and the copy below is read from the file.
    if (Status s = m_file->flush(); !s) return s;
    const std::string work = m_file->path() + ".pack";
    {
        auto from = m_fs->open(m_file->path(), {false, false, false});
        if (!from) return from.status();
        auto to = m_fs->open(work, {true, true, true});
        if (!to) return to.status();
        std::vector<char> chunk(1 << 20);
        // Steps by full chunks, which is right because a short read ends the loop. A file of 2.5
        // MiB takes reads of 1, 1 and 0.5 MiB; one of exactly 2 MiB ends on a third read of 0
        // bytes.
        for (std::uint64_t at = 0;; at += chunk.size()) {
            std::size_t got = 0;
            if (Status s = (*from)->read(at, chunk.data(), chunk.size(), &got); !s) return s;
            if (got == 0) break;
            if (Status s = (*to)->write(at, chunk.data(), got); !s) return s;
            if (got < chunk.size()) break;
        }
        if (Status s = (*to)->flush(); !s) return s;
    }
    // The block above has let go of both its handles by now. Opened for exclusive use, the copy
    // may keep its changes in memory, so the flush() below must succeed before the path is
    // returned.
    auto copy = open(work, m_fields, false, true, m_fs);
    if (!copy) return copy.status();
    // An overflow is dropped here and not told to the caller: the entries exist with their
    // asterisk keys.
    if (Status s = (*copy)->rebuild(count, record); !s && s.code() != Code::NumericOverflow) return s;
    if (Status s = (*copy)->flush(); !s) return s;
    return work;
}

Status CdxIndex::reopen() {
    const std::string path = m_file->path();
    auto f = CdxFile::open(path, m_readOnly, m_fs);
    // If opening fails, the former m_file and tags stay in place.
    if (!f) return f.status();
    m_file = std::move(*f);
    // The setting belongs to the CdxFile object, so the new one must be told again.
    m_file->setExclusiveUse(m_exclusive);
    return load();
}

// For data/Orders.dbf this looks in data for Orders.CDX in any case of letters, and falls back to
// data/Orders.CDX when there is none. A table path without a folder is searched for in the current
// one.
std::string structuralIndexPath(const std::string& tablePath, const std::shared_ptr<FileSystem>& fs) {
    const std::filesystem::path p(tablePath);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    const std::string name = p.stem().string() + ".CDX";
    std::string found = findIgnoringCase(*fs, folder, name);
    if (!found.empty()) return found;
    return (p.parent_path() / name).string();
}

Status attachStructuralIndex(Table& table, const std::shared_ptr<FileSystem>& fs) {
    // A table without the flag has no structural index, which is no error. With the flag set, a
    // missing file is one.
    if (!(table.tableFlags() & kFlagStructuralIndex)) return {};
    auto idx = CdxIndex::open(structuralIndexPath(table.path(), fs), table.fields(), table.readOnly(),
                              table.exclusive(), fs);
    if (!idx) return idx.status();
    table.setIndex(std::move(*idx));
    // Comes after setIndex(), as it works on the attached index; its status decides the result.
    return table.mendIndex();
}

} // namespace zep::store
