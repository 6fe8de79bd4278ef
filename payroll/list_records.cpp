/*
 * Reads, appends, copies, changes and deletes table records for the payroll code, and holds the
 * locks that keep two workstations from working on one list. Record numbers link the record
 * functions: a key range is collected as numbers, copying takes such numbers and gives back those
 * of the copies, and deleting takes them again. Store errors in these functions are reported where
 * they arise and come back as false, 0, null or an empty optional, so a caller only has to stop. A
 * list is locked through number keys on the LST table, made from its year, month and symbol, while
 * a small note file beside the table names the holder.
 */
#include "payroll/list_records.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/store/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

namespace zep::payroll {

namespace {

// True means failure, already reported, so a caller can test a store call and leave in one step.
bool failed(const store::Status& s, const store::Table& t)
{
    if (s)
        return false;
    reportStatus(s, QString::fromStdString(t.path()));
    return true;
}

} // namespace

// The new cursor works on the same table as the shared one but has its own position and order, so
// walking it does not move the cursor other code is using. Null, after a report, when the alias is
// not open or the order cannot be set.
std::unique_ptr<store::Cursor> ownCursor(store::Session& session, const char* alias, int tag)
{
    store::Cursor* shared = session.cursor(alias);
    if (!shared) {
        reportStatus(store::Status(store::Code::NoSuchAlias, std::string("alias ") + alias + " is not open"));
        return nullptr;
    }
    auto own = std::make_unique<store::Cursor>(shared->sharedTable());
    if (failed(own->setOrder(tag), own->table()))
        return nullptr;
    return own;
}

// `same` is asked with the cursor standing on each record in turn and ends the walk at its first
// false, so it should test fields of this very cursor. An empty vector means that nothing matched;
// nullopt means that reading failed. Having the numbers first lets a caller change or delete the
// records afterwards without disturbing the walk.
std::optional<std::vector<std::uint32_t>> keyRange(store::Cursor& cursor, const QString& prefix,
                                                   const std::function<bool()>& same)
{
    std::vector<std::uint32_t> out;
    store::Result<bool> found = cursor.seek(prefix.toStdString());
    if (!found) {
        failed(found.status(), cursor.table());
        return std::nullopt;
    }
    if (!*found)
        return out;
    while (!cursor.eof() && same()) {
        out.push_back(cursor.recno());
        if (failed(cursor.skip(), cursor.table()))
            return std::nullopt;
    }
    return out;
}

namespace {

// Appends the records, one after another in `bytes`; the first's number, or 0 (reported;
// records appended when only the index failed are deleted again, as no reader may rely on
// their keys).
std::uint32_t appendBytes(store::Table& to, const std::string& bytes)
{
    std::uint32_t appended = 0;
    store::Result<std::uint32_t> recno = to.appendRecords(bytes, &appended);
    if (!recno) {
        failed(recno.status(), to);
        // `appended` stays 0 when no record got in, and then nothing is deleted. Otherwise the
        // count comes from the byte length: 150 bytes of 50-byte records appended from 201 on
        // means deleting 201, 202 and 203.
        for (std::uint32_t i = 0; appended && i < bytes.size() / to.recordLength(); ++i)
            (void)to.setDeleted(appended + i, true);
        return 0;
    }
    return *recno;
}

// Names the table does not have are passed over. On false the record may be partly filled, and the
// callers drop it.
bool encodeInto(store::Table& to, std::string& record, const FieldValues& values)
{
    for (const auto& [name, value] : values) {
        const int field = to.fieldIndex(name);
        if (field >= 0 && failed(to.encodeField(record, field, value), to))
            return false;
    }
    return true;
}

} // namespace

// Fields not named in `values` stay blank. 0 can stand for failure because record numbers start at
// 1.
std::uint32_t appendRecord(store::Table& to, const FieldValues& values)
{
    std::string record = to.blankRecord();
    if (!encodeInto(to, record, values))
        return 0;
    return appendBytes(to, record);
}

// Every record is encoded before the single append, so a value that cannot be encoded leaves the
// table untouched. An empty list counts as success.
bool appendRecords(store::Table& to, const std::vector<FieldValues>& records)
{
    if (records.empty())
        return true;
    std::string bytes;
    bytes.reserve(records.size() * to.recordLength());
    for (const FieldValues& values : records) {
        std::string record = to.blankRecord();
        if (!encodeInto(to, record, values))
            return false;
        bytes += record;
    }
    return appendBytes(to, bytes) != 0;
}

std::uint32_t copyRecord(store::Table& from, std::uint32_t recno, store::Table& to,
                         const std::vector<std::string>& fields, const FieldValues& extra)
{
    std::string source;
    if (failed(from.readRecord(recno, source), from))
        return 0;
    FieldValues values;
    values.reserve(fields.size() + extra.size());
    for (const std::string& name : fields) {
        const int field = from.fieldIndex(name);
        if (field < 0)
            continue;
        store::Result<store::Value> v = from.decodeField(source, field);
        if (!v) {
            failed(v.status(), from);
            return 0;
        }
        values.emplace_back(name, *v);
    }
    // The extra values come last, so for a field named in both lists the extra value is encoded
    // over the copied one.
    values.insert(values.end(), extra.begin(), extra.end());
    return appendRecord(to, values);
}

namespace {

// Records go to the table in batches of at most this many.
constexpr std::size_t kBatch = 1024;

// How a field of one table is carried into the field of the same name of another: bytes as
// they are when both fields are alike, else through its value.
struct FieldMove {
    int from = -1;
    int to = -1;
    bool bytes = false;
};

// The field pairs are worked out once per copy, not per record; a field missing from either table
// is left out.
std::vector<FieldMove> fieldMoves(const store::Table& from, const store::Table& to,
                                  const std::vector<std::string>& fields)
{
    std::vector<FieldMove> moves;
    for (const std::string& name : fields) {
        const int f = from.fieldIndex(name);
        const int t = to.fieldIndex(name);
        if (f < 0 || t < 0)
            continue;
        const store::FieldDesc& a = from.fields()[std::size_t(f)];
        const store::FieldDesc& b = to.fields()[std::size_t(t)];
        // Raw bytes may be carried only when they mean the same in both tables, hence the equal
        // code pages. Types outside C, N, D and L go through their value, as a memo field, for
        // one, holds just a reference into its own table's memo file. A C field of 10 copied into
        // one of 12 also goes through its value.
        const bool alike = a.type == b.type && a.length == b.length && a.decimals == b.decimals &&
                           a.flags == b.flags && from.codePage() == to.codePage() &&
                           std::string("CNDL").find(a.type) != std::string::npos;
        moves.push_back({f, t, alike});
    }
    return moves;
}

} // namespace

// All or nothing: on any failure the copies made so far are marked deleted. On success the numbers
// come in the order of `records`, so element i is the copy of records[i].
std::optional<std::vector<std::uint32_t>> copyRecords(store::Table& from, const std::vector<std::uint32_t>& records,
                                                      store::Table& to, const std::vector<std::string>& fields,
                                                      const FieldValues& extra)
{
    const std::vector<FieldMove> moves = fieldMoves(from, to, fields);
    // The extra values are the same in every copy: encoded once into a template record.
    std::string base = to.blankRecord();
    std::vector<int> extraFields;
    for (const auto& [name, value] : extra) {
        const int field = to.fieldIndex(name);
        if (field < 0)
            continue;
        if (failed(to.encodeField(base, field, value), to))
            return std::nullopt;
        extraFields.push_back(field);
    }
    std::vector<std::uint32_t> copies;
    copies.reserve(records.size());
    // Gives back the empty optional itself, so each failing step can return it directly. The error
    // that led here is already reported, so the result of the deletion is not looked at.
    auto undo = [&]() -> std::optional<std::vector<std::uint32_t>> {
        (void)deleteRecords(to, copies);
        return std::nullopt;
    };
    std::string source;
    std::string batch;
    // 2500 records go in three batches: 1024, 1024 and 452.
    for (std::size_t at = 0; at < records.size(); at += kBatch) {
        const std::size_t n = std::min(kBatch, records.size() - at);
        batch.clear();
        batch.reserve(n * to.recordLength());
        for (std::size_t i = at; i < at + n; ++i) {
            if (failed(from.readRecord(records[i], source), from))
                return undo();
            std::string record = base;
            for (const FieldMove& m : moves) {
                const store::FieldDesc& a = from.fields()[std::size_t(m.from)];
                const store::FieldDesc& b = to.fields()[std::size_t(m.to)];
                if (m.bytes) {
                    // Both lengths are equal here, so the record keeps its size and the later
                    // offsets stay right. The offsets may differ between the tables: a is the
                    // place in the source, b in the target.
                    record.replace(b.offset, b.length, source, a.offset, a.length);
                    continue;
                }
                store::Result<store::Value> v = from.decodeField(source, m.from);
                if (!v) {
                    failed(v.status(), from);
                    return undo();
                }
                if (failed(to.encodeField(record, m.to, *v), to))
                    return undo();
            }
            // The extra values win over the carried ones, as they come after them.
            for (int field : extraFields) {
                const store::FieldDesc& b = to.fields()[std::size_t(field)];
                record.replace(b.offset, b.length, base, b.offset, b.length);
            }
            batch += record;
        }
        std::uint32_t appended = 0;
        store::Result<std::uint32_t> first = to.appendRecords(batch, &appended);
        // The new numbers are noted before the result is checked, because records can be in the
        // table although the append failed, and undo() must reach those too.
        if (appended)
            for (std::uint32_t k = 0; k < n; ++k)
                copies.push_back(appended + k);
        if (!first) {
            failed(first.status(), to);
            return undo();
        }
    }
    return copies;
}

// Starts from the record as it stands, so fields not named keep their bytes. An encoding failure
// returns before anything is written.
bool writeFields(store::Table& table, std::uint32_t recno, const FieldValues& values)
{
    std::string before;
    if (failed(table.readRecord(recno, before), table))
        return false;
    std::string after = before;
    for (const auto& [name, value] : values) {
        const int field = table.fieldIndex(name);
        if (field < 0)
            continue;
        if (failed(table.encodeField(after, field, value), table))
            return false;
    }
    // Values equal to those already stored cause no write at all.
    if (after == before)
        return true;
    return !failed(table.writeRecord(recno, before, after), table);
}

// The records keep their place and number and only get the deletion mark. Numbers 5, 6, 7, 9 make
// two writes, 5 to 7 and then 9; an unsorted list works too, in shorter runs. A failure part way
// leaves the earlier runs deleted.
bool deleteRecords(store::Table& table, const std::vector<std::uint32_t>& records)
{
    std::string before;
    std::string record;
    for (std::size_t at = 0; at < records.size();) {
        // A run of records that follow one another, at most a batch long.
        std::size_t n = 1;
        while (at + n < records.size() && n < kBatch && records[at + n] == records[at + n - 1] + 1)
            ++n;
        before.clear();
        for (std::size_t i = at; i < at + n; ++i) {
            if (failed(table.readRecord(records[i], record), table))
                return false;
            before += record;
        }
        std::string after = before;
        // The first byte of a DBF record is its deletion flag, and '*' means deleted. Where all of
        // a run was deleted before, nothing differs and the write is skipped.
        for (std::size_t i = 0; i < n; ++i)
            after[i * table.recordLength()] = '*';
        if (after != before && failed(table.writeRecords(records[at], before, after), table))
            return false;
        at += n;
    }
    return true;
}

// The hold keeps a plain pointer, so the cursor must live until release(). A refused table does
// not give back those taken before it; the caller releases them.
bool FileHold::take(store::Cursor& cursor)
{
    if (!lockTableBriefly(cursor))
        return false;
    m_held.push_back(&cursor);
    return true;
}

void FileHold::release()
{
    // Unlocked in the reverse of the order taken. The emptied list makes a second call do nothing.
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        (void)(*it)->unlockFile();
    m_held.clear();
}

namespace {

const QString kHoldTitle = QStringLiteral("Nic z tego...");

// Beside the list table, the holder of a list's hold leaves who it is (the user's login and
// the computer's name), so that a workstation refused the list can tell the user who holds
// it. The note is only read while the hold is held elsewhere; a note left by a holder that
// died is written over by the next holder.
QString holderNotePath(const store::Table& table, std::uint64_t key)
{
    // The shift drops the calculation bit, so both keys of a list lead to the same note. For March
    // 2024 and the symbol LP03 the name is LST007E834C503033.KTO.
    return QFileInfo(QString::fromStdString(table.path())).absolutePath() + QStringLiteral("/LST") +
           QString::number(key >> 1, 16).toUpper().rightJustified(14, u'0') + QStringLiteral(".KTO");
}

void writeHolderNote(const store::Table& table, std::uint64_t key)
{
    const PubValue* user = pub().find(QStringLiteral("has_user"));
    const QString login = user && typeOf(*user) == PubType::Text ? std::get<QString>(*user).trimmed() : QString();
    QSaveFile note(holderNotePath(table, key));
    // QSaveFile writes a temporary file and renames it, so a reader does not meet a half-written
    // note. The fallback writes straight into the note where the folder does not allow a temporary
    // file.
    note.setDirectWriteFallback(true);
    if (!note.open(QIODevice::WriteOnly))
        return; // only a courtesy to the others: the hold stands without it
    note.write((login + u'\n' + QSysInfo::machineHostName() + u'\n').toUtf8());
    (void)note.commit();
}

// "(użytkownik KOWA, komputer biuro-2)", or empty when no note tells it.
QString holderOf(const store::Table& table, std::uint64_t key)
{
    QFile note(holderNotePath(table, key));
    if (!note.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(note.read(512)).split(u'\n');
    // The text comes from a file and goes into a message, so unprintable characters are dropped
    // and each part is kept to 40 characters. A missing line gives an empty part, which is left
    // out.
    auto clean = [](QString text) {
        text.removeIf([](QChar c) { return !c.isPrint(); });
        return text.trimmed().left(40);
    };
    const QString login = clean(lines.value(0));
    const QString host = clean(lines.value(1));
    QStringList parts;
    if (!login.isEmpty())
        parts << QStringLiteral("użytkownik ") + login;
    if (!host.isEmpty())
        parts << QStringLiteral("komputer ") + host;
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace

std::uint64_t ListHold::key(int year, int month, const QString& symbol, bool calculation)
{
    // Year and month, then the symbol's four bytes as the table stores them: every list has
    // a key of its own, and its run's mark is the byte after it.
    std::uint64_t bytes = 0;
    // Padding and cutting to four characters gives "LP" and "LP" with two blanks the same key.
    // Should the encoding fail, the Latin-1 bytes are used and the loop below fills up with blanks
    // (0x20).
    store::Result<std::string> encoded =
        store::encode(store::CodePage::Cp1250, symbol.leftJustified(4, u' ', true).toStdString());
    const std::string stored = encoded ? *encoded : symbol.toLatin1().toStdString();
    for (int i = 0; i < 4; ++i)
        bytes = (bytes << 8) | (i < int(stored.size()) ? static_cast<unsigned char>(stored[std::size_t(i)]) : 0x20);
    // Sixteen numbers per year leave the low four bits to the month, and the limits keep one part
    // from running into the other: 2024 and 3 give 2024 * 16 + 3 = 32387, or 0x7E83.
    const std::uint64_t period = std::uint64_t(std::clamp(year, 0, 9999)) * 16 + std::uint64_t(std::clamp(month, 0, 15));
    // From the top: the period, the symbol's 32 bits, then the lowest bit, which is 1 only for the
    // calculation key.
    return ((period << 32 | bytes) << 1) | (calculation ? 1 : 0);
}

// Takes all the keys the work needs or none. The list's own key comes first for either kind of
// work, so a change and a calculation shut each other out; a calculation adds the second key to
// show others what is going on. A hold this object already has is given up first, even if the new
// one is then refused.
bool ListHold::take(int year, int month, const QString& symbol, Work work)
{
    release();
    store::Cursor* lst = m_session.cursor("LST");
    if (!lst) {
        reportStatus(store::Status(store::Code::NoSuchAlias, "alias LST is not open"));
        return false;
    }
    // Kept so that release() unlocks on the very table that was locked, whatever becomes of the
    // alias meanwhile.
    m_table = lst->sharedTable();
    std::vector<std::uint64_t> keys = {key(year, month, symbol, false)};
    if (work == Work::Calculation)
        keys.push_back(key(year, month, symbol, true));
    for (std::uint64_t k : keys) {
        store::Status s = m_table->lockKey(k);
        if (s) {
            m_keys.push_back(k);
            continue;
        }
        // The keys already taken are given back before the message, so they are not held while the
        // user reads it.
        release();
        // A key held by somebody else is an ordinary answer and gets a message to the user; other
        // codes are real errors and go to the error report.
        if (s.code() != store::Code::RecordLocked) {
            reportStatus(s, QString::fromStdString(lst->table().path()));
            return false;
        }
        // This only chooses the wording: if the question itself fails, the message says that the
        // list is being changed.
        store::Result<bool> calculating = lst->table().keyHeldElsewhere(key(year, month, symbol, true));
        const QString who = holderOf(lst->table(), keys.front());
        if (calculating && *calculating)
            dialogs().message(QStringLiteral("Ta lista płac jest właśnie naliczana na innym stanowisku") + who +
                                  QStringLiteral(" - spróbuj ponownie później..."),
                              kHoldTitle, 0, 4000);
        else
            dialogs().message(QStringLiteral("Ta lista płac jest właśnie zmieniana na innym stanowisku") + who +
                                  QStringLiteral(" - spróbuj ponownie za chwilę..."),
                              kHoldTitle, 0, 4000);
        return false;
    }
    // Written only once every key is held, so a workstation that was refused does not put its name
    // over the real holder's.
    writeHolderNote(*m_table, m_keys.front());
    return true;
}

void ListHold::release()
{
    // The note goes while the list is still locked. After unlocking, the next holder may have
    // written its own, and this would remove that one.
    if (m_table && !m_keys.empty())
        QFile::remove(holderNotePath(*m_table, m_keys.front()));
    if (m_table)
        for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it)
            (void)m_table->unlockKey(*it);
    m_keys.clear();
    m_table.reset();
}

// Asking for the list's own key is enough, as a calculation holds it too. Without LST, or when the
// question fails, the answer is false with no report, so false does not prove that the list is
// free; take() settles that.
bool ListHold::heldElsewhere(store::Session& session, int year, int month, const QString& symbol)
{
    store::Cursor* lst = session.cursor("LST");
    if (!lst)
        return false;
    store::Result<bool> held = lst->table().keyHeldElsewhere(key(year, month, symbol, false));
    return held && *held;
}

// Upper and lower case count as the same letter, both in the rights and in the letter asked for.
bool hasRight(const QString& rights, QChar letter) { return rights.toUpper().contains(letter.toUpper()); }

} // namespace zep::payroll
