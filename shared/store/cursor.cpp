/*
 * Moves through one table, in record order or through a tag walker, and keeps a copy of the
 * current record that fields are read from and changes are applied to. A move gets a record number
 * from step or the walker, then loadEntry reads that record and decides whether it may be shown;
 * rejected ones are stepped past. m_recno, m_record and m_eof describe the position together.
 * m_walkerOnRecord tells whether the walker stands on that same record: plain loads and changes
 * clear it, and ensureWalker finds the place again before the next step in a tag order.
 */
#include "shared/store/cursor.h"

#include "shared/store/codepage.h"

namespace zep::store
{

// The blank record gives m_record its bytes before the first load, since hidden() looks at its
// first one. A failure of this first move is not reported by the constructor.
Cursor::Cursor(std::shared_ptr<Table> table) : m_table(std::move(table))
{
    m_record = m_table->blankRecord();
    (void)goTop();
}

Cursor::~Cursor() = default;

Status Cursor::load(std::uint32_t recno)
{
    // The read works on m_record itself, so a caller that must keep the old bytes after a failure
    // copies them first, as go does. The number and the flags change after a successful read.
    Status s = m_table->readRecord(recno, m_record);
    if (!s)
        return s;
    m_recno = recno;
    m_eof = false;
    m_walkerOnRecord = false;
    return {};
}

Result<bool> Cursor::loadEntry(std::uint32_t recno)
{
    // Stale entries can be met in shared use with a tag order; elsewhere the copy of the record
    // and the key comparison are spared.
    const bool check = m_order != 0 && !m_table->exclusive() && m_walker;
    std::string keep;
    if (check)
        keep = m_record;
    Status s = load(recno);
    // Set even when the load failed, because the walker does stand on this entry. Otherwise step
    // would locate the old record again and meet the same unusable entry once more.
    m_walkerOnRecord = m_order != 0;
    if (!s) {
        // An entry of an append cut short by a crash: no record behind it.
        if (check && s.code() == Code::RecordOutOfRange) {
            m_record = keep;
            return false;
        }
        return s;
    }
    // A hidden record has been loaded all the same, so m_recno has moved and the next step in
    // natural order goes on from it.
    if (hidden())
        return false;
    // Shared: an entry left by a change that another process had not finished (or that a
    // crash cut short) names a record that no longer holds its key.
    if (check && !m_table->index()->holds(m_order, m_table->view(m_record, m_recno),
                                          m_walker->currentKey()))
        return false;
    return true;
}

Status Cursor::toEof()
{
    // The count is asked for first, so that a failure here leaves the position untouched.
    Result<std::uint32_t> count = m_table->recordCount();
    if (!count)
        return count.status();
    m_recno = *count + 1;
    m_eof = true;
    m_record = m_table->blankRecord();
    m_walkerOnRecord = false;
    return {};
}

Status Cursor::refresh()
{
    // Nobody else can change a table opened exclusively, so the bytes in memory still hold; at end
    // of file there is no record to read.
    if (m_eof || m_table->exclusive())
        return {};
    m_table->dropReadAhead();
    return m_table->readRecord(m_recno, m_record);
}

Status Cursor::ensureWalker()
{
    if (m_order == 0)
        return {};
    if (!m_walker) {
        IndexSet* index = m_table->index();
        if (!index)
            return Status(Code::IndexMissing, "the table \"" + m_table->path() + "\" has no index");
        m_walker = index->walker(m_order);
        if (!m_walker)
            return Status(Code::IndexMissing, "no tag " + std::to_string(m_order));
    }
    // At end of file there is no record to locate. goEnd and seek place the walker themselves.
    if (!m_walkerOnRecord && !m_eof) {
        Status s = m_walker->locate(m_table->view(m_record, m_recno));
        if (!s)
            return s;
        m_walkerOnRecord = true;
    }
    return {};
}

// The next or previous record number in the current order (0 past the end).
Result<std::uint32_t> Cursor::step(bool forward)
{
    if (m_order == 0) {
        if (forward) {
            std::uint32_t r = m_recno + 1;
            // recordCount is asked only when the step goes past the count already known, which
            // lets the cursor reach records appended in the meantime.
            if (r > m_table->knownCount()) {
                Result<std::uint32_t> count = m_table->recordCount();
                if (!count)
                    return count.status();
                if (r > *count)
                    return 0u;
            }
            return r;
        }
        // From record 1 this gives 0, which skip takes as having passed the beginning of the file.
        return m_recno > 0 ? m_recno - 1 : 0u;
    }
    Status s = ensureWalker();
    if (!s)
        return s;
    Result<std::uint32_t> r = forward ? m_walker->next() : m_walker->prev();
    // The walker has gone ahead while m_record still holds the old record; loadEntry sets the mark
    // again once it takes up the new entry.
    m_walkerOnRecord = false;
    return r;
}

Status Cursor::goTop()
{
    return goEnd(true);
}

Status Cursor::goBottom()
{
    return goEnd(false);
}

Status Cursor::goEnd(bool top)
{
    m_bof = false;
    m_found = false;
    std::uint32_t r = 0;
    if (m_order == 0) {
        Result<std::uint32_t> count = m_table->recordCount();
        if (!count)
            return count.status();
        r = top ? (*count ? 1 : 0) : *count;
    } else {
        m_walker.reset();
        Status s = ensureWalker();
        if (!s)
            return s;
        Result<std::uint32_t> end = top ? m_walker->first() : m_walker->last();
        if (!end)
            return end.status();
        r = *end;
    }
    // With records 1 to 3 of which 1 is deleted, goTop loads 1, finds it hidden, steps to 2 and
    // stops there.
    while (r) {
        Result<bool> shown = loadEntry(r);
        if (!shown)
            return shown.status();
        if (*shown)
            return {};
        // Away from the end reached: forward from the top, backward from the bottom.
        Result<std::uint32_t> next = step(top);
        if (!next)
            return next.status();
        r = *next;
    }
    m_bof = true;
    return toEof();
}

Status Cursor::go(std::uint32_t recno)
{
    // load is used rather than loadEntry, so deletion is not tested, and the old bytes are put
    // back if the number cannot be read.
    std::string keep = m_record;
    Status s = load(recno);
    if (!s) {
        m_record = keep;
        return s;
    }
    m_bof = false;
    m_found = false;
    return {};
}

Status Cursor::skip(std::int64_t n)
{
    m_found = false;
    if (n > 0)
        m_bof = false;
    if (n < 0 && m_eof) {
        // Back from the end: the last visible record is the first step.
        Status s = goBottom();
        if (!s || m_eof)
            return s;
        // Reaching the last visible record counts as one step: skip(-3) from the end of file goes
        // on with n = -2.
        ++n;
    }
    while (n != 0) {
        bool forward = n > 0;
        if (forward && m_eof)
            return {};
        std::uint32_t r = 0;
        // Records that are not shown do not count towards n: one turn of the outer loop passes one
        // visible record.
        do {
            Result<std::uint32_t> next = step(forward);
            if (!next)
                return next.status();
            r = *next;
            if (r == 0)
                break;
            Result<bool> shown = loadEntry(r);
            if (!shown)
                return shown.status();
            if (*shown)
                break;
        } while (true);
        if (r == 0) {
            if (forward)
                return toEof();
            Status s = goTop();
            // goTop clears m_bof, so the mark has to be set after it.
            m_bof = true;
            return s;
        }
        n += forward ? -1 : 1;
    }
    return {};
}

Result<Value> Cursor::get(std::string_view field)
{
    int i = m_table->fieldIndex(field);
    if (i < 0)
        return Status(Code::NoSuchField,
                      "the table \"" + m_table->path() + "\" has no field " + std::string(field));
    return get(i);
}

Result<Value> Cursor::get(int field)
{
    return m_table->decodeField(m_record, field);
}

Status Cursor::replace(std::string_view field, const Value& value)
{
    int i = m_table->fieldIndex(field);
    if (i < 0)
        return Status(Code::NoSuchField,
                      "the table \"" + m_table->path() + "\" has no field " + std::string(field));
    return replace(i, value);
}

Result<bool> Cursor::lockForChange()
{
    if (m_eof)
        return Status(Code::EndOfFile, "end of file in \"" + m_table->path() + "\"");
    if (m_table->exclusive() || m_table->holdsRecordLock(m_recno))
        return false;
    Status s = m_table->lockRecord(m_recno);
    if (!s)
        return s;
    // True obliges the caller to unlock after the write; false keeps it from releasing a lock
    // taken earlier by the program itself.
    return true;
}

Status Cursor::replace(const std::vector<std::pair<int, Value>>& changes)
{
    Result<bool> locked = lockForChange();
    if (!locked)
        return locked.status();
    Status s = refresh();
    // Values are encoded into a copy, so a refused one leaves m_record whole, and writeRecord gets
    // both the old and the new bytes. If nothing differs, nothing is written.
    std::string after = m_record;
    for (std::size_t i = 0; s && i < changes.size(); ++i)
        s = m_table->encodeField(after, changes[i].first, changes[i].second);
    bool written = false;
    if (s && after != m_record)
        s = m_table->writeRecord(m_recno, m_record, after, &written);
    // Only the index failing: the record holds its new bytes all the same.
    if (written)
        m_record.swap(after);
    if (*locked)
        (void)m_table->unlockRecord(m_recno);
    // The change may have moved the record to another key, so the walker must look for it anew.
    m_walkerOnRecord = false;
    return s;
}

Status Cursor::replace(int field, const Value& value)
{
    // Keeping an index in step takes the old bytes as well as the new, which the list form holds
    // side by side.
    if (m_table->index())
        return replace({{field, value}});
    Result<bool> locked = lockForChange();
    if (!locked)
        return locked.status();
    // No index to tell of the old bytes: the field is put in place (encodeField leaves the
    // record as it was when it fails).
    Status s = refresh();
    if (s)
        s = m_table->encodeField(m_record, field, value);
    if (s)
        s = m_table->writeField(m_recno, m_record, field);
    if (*locked)
        (void)m_table->unlockRecord(m_recno);
    m_walkerOnRecord = false;
    return s;
}

Status Cursor::appendBlank()
{
    // Stays 0 unless a record was really added, which tells a failed append from an index error
    // that came after it.
    std::uint32_t appended = 0;
    Result<std::uint32_t> r = m_table->appendBlank(&appended);
    // Only the index failing: the record is there all the same, and the cursor stands on it.
    if (appended == 0)
        return r.status();
    m_record = m_table->blankRecord();
    m_recno = appended;
    m_eof = false;
    m_bof = false;
    m_walkerOnRecord = false;
    return r.status();
}

Status Cursor::setDeleted(bool deleted)
{
    if (m_eof)
        return Status(Code::EndOfFile, "end of file in \"" + m_table->path() + "\"");
    bool written = false;
    Status s = m_table->setDeleted(m_recno, deleted, &written);
    if (s || written) {
        // Read back also when only the index failed: the mark is in the record.
        std::string record;
        // A separate buffer keeps m_record whole when reading back fails, and an error already in
        // `s` is not replaced by this one.
        Status r = m_table->readRecord(m_recno, record);
        if (r)
            m_record.swap(record);
        else if (s)
            s = r;
    }
    m_walkerOnRecord = false;
    return s;
}

Status Cursor::setOrder(int tag)
{
    if (tag != 0) {
        IndexSet* index = m_table->index();
        if (!index || tag < 0 || tag > index->tagCount())
            return Status(Code::IndexMissing, "the table \"" + m_table->path() + "\" has no tag " +
                                                  std::to_string(tag));
    }
    m_order = tag;
    // The walker belongs to the old tag. The next step makes one for the new order and places it
    // on the current record.
    m_walker.reset();
    m_walkerOnRecord = false;
    return {};
}

Result<bool> Cursor::seek(std::string_view key, bool exact)
{
    m_found = false;
    m_bof = false;
    if (m_order == 0)
        return Status(Code::IndexMissing, "no order is set on \"" + m_table->path() + "\"");
    // The walker compares bytes in the table's code page, so the text is converted before the
    // search.
    Result<std::string> bytes = encode(m_table->codePage(), key);
    if (!bytes)
        return bytes.status();
    // The walker of the order is kept: its seek finds the key in the tree as it is now.
    m_walkerOnRecord = true;
    // The mark set just before keeps ensureWalker from locating the current record, a place the
    // seek would leave at once.
    Status s = ensureWalker();
    if (!s)
        return s;
    Result<std::uint32_t> r = m_walker->seek(*bytes, exact);
    if (!r)
        return r.status();
    std::uint32_t rec = *r;
    while (rec) {
        Result<bool> shown = loadEntry(rec);
        if (!shown)
            return shown.status();
        if (*shown)
            break;
        Result<std::uint32_t> next = m_walker->next();
        if (!next)
            return next.status();
        rec = *next;
        if (rec && m_walker->currentKey().compare(0, bytes->size(), *bytes) != 0)
            rec = 0;
    }
    if (!rec) {
        s = toEof();
        if (!s)
            return s;
        return false;
    }
    m_found = true;
    return true;
}

Status Cursor::lockRecord()
{
    if (m_eof)
        return Status(Code::EndOfFile, "end of file in \"" + m_table->path() + "\"");
    return m_table->lockRecord(m_recno);
}

} // namespace zep::store
