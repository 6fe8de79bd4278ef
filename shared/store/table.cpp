/*
 * Creates, opens, reads and writes DBF tables, with their memo file, an optional index and the
 * locks that let processes share them. open() takes the lock, loads and checks the header, then
 * repairs what an interrupted writer left. The two modes differ throughout: an exclusive table
 * trusts its count in memory, buffers writes and puts the header off until flush(), while a shared
 * one rereads the count, locks around each write and updates the header at once. Index keys go in
 * before the data and come out after it in shared use. Errors travel as Status or Result values.
 */
#include "shared/store/table.h"
#include "shared/store/replace_set.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "shared/store/table_bytes.h"

namespace zep::store
{

using namespace table_detail;
using namespace std::string_view_literals;

// The memo goes before the buffered file and the locks go last, so the lock outlives both files.
// The function made by memoFirst() copes with a memo that is already gone.
Table::~Table()
{
    // A table that failed to open is left exactly as it was found.
    if (m_loaded)
        (void)flush();
    m_memo.reset();
    m_io.reset();
    m_locks.reset();
}

// Compares sizes first, then folds both sides letter by letter. Gives the position in m_fields, or
// -1 when no field has the name.
int Table::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const std::string& f = m_fields[i].name;
        if (f.size() != name.size())
            continue;
        // Field names are ASCII: letters fold to capitals without the locale's tables.
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        bool same = true;
        for (std::size_t k = 0; k < f.size() && same; ++k)
            same = upper(f[k]) == upper(name[k]);
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- create

Status Table::create(const std::string& path, const TableSpec& desc, std::shared_ptr<FileSystem> fs)
{
    const bool fox = desc.layout == Layout::FoxPro;
    if (desc.fields.empty() || desc.fields.size() > 255)
        return Status(Code::InvalidArgument, "a table needs 1 to 255 fields: \"" + path + "\"");
    std::vector<FieldDesc> fields = desc.fields;
    // Offset 0 of each record is the deletion mark (see setDeleted), so the first field starts at
    // 1. After the loop `offset` is the whole record length.
    std::uint32_t offset = 1;
    bool memo = false;
    for (FieldDesc& f : fields) {
        f.name = upper(f.name);
        auto bad = [&](const std::string& why) {
            return Status(Code::InvalidArgument,
                          "field " + f.name + " of \"" + path + "\": " + why);
        };
        if (f.name.empty() || f.name.size() > 10)
            return bad("a name has 1 to 10 characters");
        // Names later in the list are not in capitals yet, hence upper() on the other side. The
        // address comparison keeps a field from being matched with itself.
        for (const FieldDesc& g : fields)
            if (&g != &f && upper(g.name) == f.name)
                return bad("the name is used twice");
        switch (f.type) {
        case 'C':
            if (f.length < 1)
                return bad("a text field needs a width of 1 to 254");
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // Decimals must leave room for the point and one digit before it: a width of 10 takes
            // up to 8 decimals, and 9 is refused.
            if (f.length < 1 || f.length > 20 || (f.decimals > 0 && f.decimals > f.length - 2))
                return bad("invalid width or decimals");
            break;
        case 'D':
            f.length = 8;
            f.decimals = 0;
            break;
        case 'L':
            f.length = 1;
            f.decimals = 0;
            break;
        case 'M':
            // The FoxPro layout keeps the memo reference in 4 bytes, the dBase one in 10.
            // blankRecord() tells the two apart by this width.
            f.length = fox ? 4 : 10;
            f.decimals = 0;
            memo = true;
            break;
        case 'T':
        case 'B':
        case 'Y':
        case 'I':
            if (!fox)
                return bad("the dBase III layout has no field of this type");
            f.length = f.type == 'I' ? 4 : 8;
            // A 'Y' field has 4 decimals whatever was asked for, a 'B' field keeps the number
            // given, and 'T' and 'I' have none.
            f.decimals = f.type == 'Y' ? 4 : f.type == 'B' ? f.decimals : 0;
            break;
        default:
            return bad(std::string("type '") + f.type + "' cannot be written");
        }
        f.offset = offset;
        offset += f.length;
    }
    // The record length is stored in 16 bits at header offset 10, so a larger one could not be
    // written down.
    if (offset > 65535)
        return Status(Code::InvalidArgument, "the record of \"" + path + "\" is too long");
    if (desc.backlink.size() > 263)
        return Status(Code::InvalidArgument, "the container path of \"" + path + "\" is too long");
    if (!desc.overwrite && fs->exists(path))
        return Status(Code::FileExists, "the file \"" + path + "\" already exists");

    // The fixed part, 32 bytes for each field, the end mark and, for FoxPro, 263 bytes for the
    // container path. Three fields give 32 + 96 + 1 + 263 = 392, or 129 in the dBase layout.
    const std::uint32_t headerLength =
        32 + 32 * static_cast<std::uint32_t>(fields.size()) + 1 + (fox ? 263 : 0);
    // One byte more than the header, for the end-of-file mark that follows it while there are no
    // records. The zero fill also gives a record count of 0 and ends the names and the container
    // path.
    std::string h(headerLength + 1, '\0');
    std::uint8_t version = fox ? 0x30 : (memo ? 0x83 : 0x03);
    h[0] = static_cast<char>(version);
    Date d = today();
    // The year 2024 is stored as 24 for FoxPro and as 124 otherwise; load() turns both back into
    // 2024.
    h[1] = static_cast<char>(fox ? d.year % 100 : d.year - 1900);
    h[2] = static_cast<char>(d.month);
    h[3] = static_cast<char>(d.day);
    putLe16(&h[8], static_cast<std::uint16_t>(headerLength));
    putLe16(&h[10], static_cast<std::uint16_t>(offset));
    // Of the caller's flags only these two are taken. The memo flag follows from the fields, so it
    // cannot disagree with them.
    if (fox)
        h[28] = static_cast<char>((desc.flags & (kFlagStructuralIndex | kFlagContainer)) |
                                  (memo ? kFlagMemo : 0));
    h[29] = static_cast<char>(markOf(desc.codePage));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The name has 11 bytes here and at most 10 characters, so a zero byte always ends it.
        char* r = &h[32 + 32 * i];
        std::memcpy(r, fields[i].name.data(), fields[i].name.size());
        r[11] = fields[i].type;
        if (fox)
            putLe32(r + 12, fields[i].offset);
        r[16] = static_cast<char>(fields[i].length);
        r[17] = static_cast<char>(fields[i].decimals);
        if (fox)
            r[18] = static_cast<char>(fields[i].flags);
    }
    h[32 + 32 * fields.size()] = 0x0D;
    if (fox)
        std::memcpy(&h[33 + 32 * fields.size()], desc.backlink.data(), desc.backlink.size());
    h[headerLength] = 0x1A;

    Result<std::shared_ptr<File>> file = fs->open(path, {true, true, true});
    if (!file)
        return file.status();
    Status s = (*file)->write(0, h.data(), h.size());
    if (!s)
        return s;
    s = (*file)->flush();
    if (!s)
        return s;
    if (memo) {
        // Without a folder in the path the memo name stands alone, as putting "/" in front would
        // point at the root.
        std::string memoPath = folderOf(path).empty() ? memoName(path, fox)
                                                      : folderOf(path) + "/" + memoName(path, fox);
        // An old memo file of another case of the name would be found instead: replace it.
        std::string old = findIgnoringCase(*fs, folderOf(path), memoName(path, fox));
        if (!old.empty() && old != memoPath)
            (void)fs->remove(old);
        s = MemoFile::create(*fs, memoPath, fox ? MemoFile::Kind::Fpt : MemoFile::Kind::Dbt);
        if (!s)
            return s;
    }
    return {};
}

// Builds the table as a file in a memory file system and opens it exclusively, so the rest of the
// class treats it like a table on disk. The description is taken by value because layout and
// overwrite are set here.
Result<std::shared_ptr<Table>> Table::createTemporary(const std::string& name, TableSpec desc)
{
    desc.layout = Layout::FoxPro;
    desc.overwrite = true;
    std::shared_ptr<FileSystem> fs = memoryFileSystem();
    std::string path = name + ".DBF";
    Status s = create(path, desc, fs);
    if (!s)
        return s;
    return open(path, OpenOptions{true, false}, fs);
}

// ---------------------------------------------------------------- open

Result<std::shared_ptr<Table>> Table::open(const std::string& path, OpenOptions options,
                                           std::shared_ptr<FileSystem> fs)
{
    // A pack that was interrupted is dealt with before the table file is opened, since the handle
    // must be to the file that is left afterwards.
    Status pending = finishPack(*fs, path);
    if (!pending)
        return pending;
    std::shared_ptr<Table> t(new Table());
    t->m_fs = std::move(fs);
    t->m_path = path;
    t->m_options = options;
    Result<std::shared_ptr<File>> file = t->m_fs->open(path, {!options.readOnly, false, false});
    if (!file) {
        // A file we may only read still opens, read-only.
        if (file.status().code() == Code::FileAccessDenied && !options.readOnly) {
            // From here on the option, not the caller's wish, decides: the repairs below are
            // skipped and ensureWritable() refuses changes.
            t->m_options.readOnly = true;
            file = t->m_fs->open(path, {false, false, false});
        }
        if (!file)
            return file.status();
    }
    t->m_raw = *file;
    t->m_locks = std::make_unique<TableLocks>(t->m_raw);
    // Whether this process already has the file open serves two ends: it picks FileInUse over
    // FileAccessDenied when the lock is refused, and it holds back the repair of the tail further
    // down.
    bool inProcess = TableLocks::processHasOpen(*t->m_raw);
    Result<bool> locked = t->m_locks->lockOpen(options.exclusive);
    if (!locked)
        return locked.status();
    if (!*locked) {
        if (inProcess)
            return Status(Code::FileInUse, "the file \"" + path + "\" is in use");
        return Status(Code::FileAccessDenied, "the file \"" + path + "\" is held by another user");
    }
    // Held now, the table cannot be in the middle of another process's pack: what a pack
    // killed before it was done left behind is of no use.
    if (!t->m_options.readOnly)
        removePackWork(*t->m_fs, path);
    // Exclusive use can buffer, as no one else has to see the writes. Shared use writes through
    // the raw file, so that other processes find the bytes once the lock is released.
    t->m_io = options.exclusive ? bufferedFile(t->m_raw, t->memoFirst()) : t->m_raw;
    // A table held exclusively by a process that died before its last flush ended: its index
    // may lack that process's last changes (mendIndex rebuilds it).
    t->m_mend = t->m_fs->exists(path + kChanging);
    Status s = t->load(!t->m_options.readOnly);
    if (!s)
        return s;
    // Another table object of this process may be in the middle of its own write: the tail
    // is left to an open that is alone here.
    if (!t->m_options.readOnly && !t->m_options.trustFileSize && !inProcess) {
        s = t->dropUnreportedTail();
        if (!s)
            return s;
        // A replacement of rows cut short (replace_set.h) is finished or undone while no one
        // else holds the table; held elsewhere it is left to a later open.
        if (t->m_fs->exists(replacementMark(path))) {
            const bool held = options.exclusive || t->lockFile();
            if (held) {
                (void)settleReplacement(*t, *t->m_fs);
                if (!options.exclusive)
                    (void)t->unlockFile();
            }
        }
    }
    // Set last, so that a table dropped on one of the error returns above is not flushed by its
    // destructor.
    t->m_loaded = true;
    return t;
}

// Cuts off bytes after the last counted record and puts the end mark back. Needs the header
// lengths and the count from load(). In exclusive use there is no lock to take, and the count just
// loaded is used as it is.
Status Table::dropUnreportedTail()
{
    // Under the header lock no other process is between writing a record and writing the
    // count that reports it (durability.h), so what lies past the count is what a writer that
    // died there left. A lock that cannot be had means a writer is at work: the tail is left
    // to a later open.
    Result<bool> locked = lockHeaderShared();
    if (!locked)
        return {};
    Status s = *locked ? readHeaderCount() : Status();
    // Where the counted records end. With a header of 129 bytes and 10 records of 20 this is 329.
    const std::uint64_t end = std::uint64_t(m_headerLength) + std::uint64_t(m_count) * m_recordLength;
    // A failed count read is passed on as a failed size, so the one check below covers both.
    Result<std::uint64_t> size = s ? m_io->size() : Result<std::uint64_t>(s);
    if (!size)
        s = size.status();
    bool cut = false;
    // One byte past the end is normal if it is the end mark: size 330 with 0x1A at 329 is left
    // alone. Size 350 is a record nobody counted; the file is cut to 329 and the mark makes it
    // 330.
    if (s && *size > end) {
        char mark = 0;
        std::size_t got = 0;
        s = m_io->read(end, &mark, 1, &got);
        cut = s && (*size > end + 1 || got != 1 || mark != '\x1A');
    }
    if (cut) {
        s = m_io->truncate(end);
        if (s)
            s = m_io->write(end, "\x1A", 1);
        if (s)
            s = m_io->flush();
    }
    // Reached after failures too, so the header lock does not outlive this call.
    if (*locked)
        (void)m_locks->unlockHeader();
    return s;
}

// Reads the header into the members and checks it against itself and the file size, then opens the
// memo file if a field needs one. It appends to m_fields, so it must run once on a new object.
Status Table::load(bool writeAllowed)
{
    unsigned char h[32];
    std::size_t got = 0;
    Status s = m_io->read(0, h, 32, &got);
    if (!s)
        return s;
    if (got < 32 || !isKnownVersion(h[0]))
        return Status(Code::NotATable, "\"" + m_path + "\" is not a table");
    m_version = h[0];
    int y = h[1];
    // Handles both ways a year is stored: 24 is below 80 and gives 2024, 95 gives 1995, and 124
    // gives 1900 + 124 = 2024.
    m_lastUpdate = Date{y < 80 ? 2000 + y : 1900 + y, h[2], h[3]};
    m_count = le32(h + 4);
    m_headerLength = std::uint32_t(h[8]) | (std::uint32_t(h[9]) << 8);
    m_recordLength = std::uint32_t(h[10]) | (std::uint32_t(h[11]) << 8);
    m_flags = h[28];
    m_codePage = codePageFromMark(h[29]);
    const bool fox = isFoxProVersion(m_version);
    // 33 is the fixed part plus an end mark. Refusing a record length of 0 here also keeps
    // countFromSize() from dividing by zero.
    if (m_headerLength < 33 || m_recordLength < 1)
        return corrupt(Code::TableCorrupt, m_path,
                       "header length " + std::to_string(m_headerLength) + ", record length " +
                           std::to_string(m_recordLength));
    std::string header(m_headerLength, '\0');
    s = m_io->read(0, header.data(), header.size(), &got);
    if (!s)
        return s;
    if (got < m_headerLength)
        return corrupt(Code::TableCorrupt, m_path, "the header is cut short");
    std::size_t pos = 32;
    std::uint32_t offset = 1;
    // Stops at the end mark, or when no full description fits in the header any more. The checks
    // after the loop tell the two apart.
    while (pos + 32 <= header.size() && header[pos] != 0x0D) {
        const auto* r = reinterpret_cast<const unsigned char*>(&header[pos]);
        FieldDesc f;
        std::size_t n = 0;
        // A name that fills all 11 bytes has no zero to end it, hence the limit.
        while (n < 11 && r[n])
            ++n;
        f.name.assign(reinterpret_cast<const char*>(r), n);
        f.type = static_cast<char>(r[11]);
        f.length = r[16];
        f.decimals = r[17];
        f.flags = fox ? r[18] : 0;
        // Offsets are computed: dBase III writers leave other numbers in that place.
        f.offset = offset;
        offset += f.length;
        m_fields.push_back(f);
        pos += 32;
    }
    if (m_fields.empty())
        return corrupt(Code::NotATable, m_path, "no field descriptions");
    // Version 0x03 may leave out the end mark: a header of 128 bytes with exactly three
    // descriptions is accepted. Other versions need a byte left for it.
    if (pos >= header.size() && !(pos == header.size() && m_version == 0x03))
        return corrupt(Code::TableCorrupt, m_path, "the field list runs past the header length");
    // The sum of the widths plus the deletion mark must equal the stored length, or the computed
    // field offsets would point at the wrong bytes.
    if (offset != m_recordLength)
        return corrupt(Code::TableCorrupt, m_path,
                       "record length " + std::to_string(m_recordLength) +
                           " disagrees with the fields (" + std::to_string(offset) + ")");
    // The container path sits right after the end mark and ends at its first zero byte. A header
    // with less than 263 bytes left gives what there is.
    if (fox && pos + 1 < header.size()) {
        std::size_t end = std::min(header.size(), pos + 1 + 263);
        std::string link = header.substr(pos + 1, end - pos - 1);
        link.erase(std::find(link.begin(), link.end(), '\0'), link.end());
        m_backlink = link;
    }
    if (m_options.trustFileSize) {
        Result<std::uint32_t> n = countFromSize();
        if (!n)
            return n.status();
        m_count = *n;
    }
    Result<std::uint64_t> size = m_io->size();
    if (!size)
        return size.status();
    // Calculated in 64 bits, because count times record length can exceed 32. A file longer than
    // this is accepted here; dropUnreportedTail() looks at the excess.
    std::uint64_t need = std::uint64_t(m_headerLength) + std::uint64_t(m_count) * m_recordLength;
    if (*size < need)
        return corrupt(Code::TableCorrupt, m_path,
                       "the header counts " + std::to_string(m_count) +
                           " records but the file is shorter");

    // Null flags: a varchar first gets its "short value" bit, a nullable field its null bit.
    m_nullBit.assign(m_fields.size(), -1);
    m_varBit.assign(m_fields.size(), -1);
    // Bits are numbered in field order over the whole record. A nullable 'V' followed by a
    // nullable 'C' gives the 'V' bit 0 for its length and bit 1 for null, and the 'C' bit 2.
    // Fields without a bit keep -1.
    int bit = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDesc& f = m_fields[i];
        // This field stores the bits themselves, so it gets none and its position is remembered
        // instead.
        if (f.type == '0') {
            m_nullFlagsField = static_cast<int>(i);
            continue;
        }
        if (f.type == 'V' || f.type == 'Q')
            m_varBit[i] = bit++;
        if (f.flags & 0x02)
            m_nullBit[i] = bit++;
    }

    bool memo = std::any_of(m_fields.begin(), m_fields.end(), isMemoType);
    if (memo) {
        std::string name = memoName(m_path, fox || m_version == 0xF5);
        std::string found = findIgnoringCase(*m_fs, folderOf(m_path), name);
        if (found.empty())
            return Status(Code::MemoCorrupt,
                          "memo file \"" + name + "\" of \"" + m_path + "\" is missing");
        // The format follows the extension of the file found, not the table's version.
        bool fpt = upper(found.substr(found.size() - 4)) != ".DBT";
        Result<std::unique_ptr<MemoFile>> mf =
            MemoFile::open(*m_fs, found, fpt ? MemoFile::Kind::Fpt : MemoFile::Kind::Dbt,
                           writeAllowed, m_options.exclusive);
        if (!mf)
            return mf.status();
        m_memo = std::move(*mf);
    }
    return {};
}

// ---------------------------------------------------------------- header

Result<std::uint32_t> Table::countFromSize()
{
    Result<std::uint64_t> size = m_io->size();
    if (!size)
        return size.status();
    if (*size < m_headerLength)
        return corrupt(Code::TableCorrupt, m_path, "the header is cut short");
    std::uint64_t n = (*size - m_headerLength) / m_recordLength;
    // The count is kept in 32 bits; a larger one would wrap in the cast below.
    if (n > 0xFFFFFFFFull)
        return corrupt(Code::TableCorrupt, m_path, "the file is too long");
    return static_cast<std::uint32_t>(n);
}

// Refreshes m_count from bytes 4 to 7 of the header, or from the file's size under trustFileSize.
// Appending calls it under the header lock, so that the number cannot change before the new
// records are written.
Status Table::readHeaderCount()
{
    if (m_options.trustFileSize) {
        Result<std::uint32_t> n = countFromSize();
        if (!n)
            return n.status();
        m_count = *n;
        return {};
    }
    unsigned char b[4];
    std::size_t got = 0;
    Status s = m_io->read(4, b, 4, &got);
    if (!s)
        return s;
    if (got < 4)
        return corrupt(Code::TableCorrupt, m_path, "the header is cut short");
    m_count = le32(b);
    return {};
}

// Writes version, date and count as one block of 8 bytes. m_lastUpdate is set from the same stamp,
// so memory and file show the same date.
Status Table::writeHeaderCount()
{
    char b[8];
    b[0] = static_cast<char>(m_version);
    Date d = stampDate(b + 1, m_version);
    putLe32(b + 4, m_count);
    m_lastUpdate = d;
    return m_io->write(0, b, 8);
}

// In exclusive use the count in memory is the right one, and the header may lag behind it until
// flush(). In shared use another process may have appended, so the header is read each time.
Result<std::uint32_t> Table::recordCount()
{
    if (!m_options.exclusive) {
        Status s = readHeaderCount();
        if (!s)
            return s;
    }
    return m_count;
}

// ---------------------------------------------------------------- records

std::string Table::blankRecord() const
{
    std::string r(m_recordLength, ' ');
    for (const FieldDesc& f : m_fields) {
        bool zero = f.type == 'T' || f.type == 'I' || f.type == 'Y' || f.type == '0' ||
                    (f.type == 'B' && f.length == 8) || (isMemoType(f) && f.length == 4);
        if (zero)
            std::memset(&r[f.offset], 0, f.length);
    }
    return r;
}

// Gives the record's raw bytes, with the deletion mark at position 0. Shared tables use a
// short-lived block of records read ahead; exclusive ones go straight to m_io, which has its own
// buffer.
Status Table::readRecord(std::uint32_t recno, std::string& out)
{
    if (recno == 0 || recno > m_count) {
        // The number may belong to a record that another process appended since the last look, so
        // the header is read again before it is refused. Record 0 does not exist, so no read is
        // spent on it.
        if (!m_options.exclusive && recno != 0) {
            Status s = readHeaderCount();
            if (!s)
                return s;
        }
        if (recno == 0 || recno > m_count)
            return Status(Code::RecordOutOfRange, "record " + std::to_string(recno) +
                                                      " is out of range in \"" + m_path + "\"");
    }
    out.resize(m_recordLength);
    if (!m_options.exclusive) {
        // Read one after another, the records come from one read of the file made a moment
        // ago: as if the cursor had come to them then. Any change or lock of this process
        // drops it, and a record this process has locked cannot change under it meanwhile.
        const auto now = std::chrono::steady_clock::now();
        // Served from the block only while it is younger than kAheadAge, which limits how old
        // another process's data can look.
        if (recno >= m_aheadFirst && recno < m_aheadFirst + m_aheadCount && now - m_aheadAt < kAheadAge) {
            std::memcpy(out.data(), m_ahead.data() + std::size_t(recno - m_aheadFirst) * m_recordLength,
                        m_recordLength);
            m_lastRead = recno;
            return {};
        }
        // A step to the next record is taken as the start of a run. The last record is left out,
        // as there is nothing to read after it.
        if (recno == m_lastRead + 1 && recno < m_count) {
            // No more than the records left, and at least one even if a record is larger than
            // kAheadBytes. With 100 records, reading from 98 asks for at most 3.
            const std::uint32_t n = std::min<std::uint32_t>(
                m_count - recno + 1, std::max<std::uint32_t>(1, std::uint32_t(kAheadBytes / m_recordLength)));
            m_ahead.resize(std::size_t(n) * m_recordLength);
            std::size_t got = 0;
            Status s = m_io->read(std::uint64_t(m_headerLength) + std::uint64_t(recno - 1) * m_recordLength,
                                  m_ahead.data(), m_ahead.size(), &got);
            if (!s)
                return s;
            m_aheadFirst = recno;
            // Only whole records count; if the file ends early, the incomplete one at the end is
            // not served from the block.
            m_aheadCount = std::uint32_t(got / m_recordLength);
            m_aheadAt = now;
            m_lastRead = recno;
            if (m_aheadCount == 0)
                return corrupt(Code::TableCorrupt, m_path, "record " + std::to_string(recno) + " is cut short");
            std::memcpy(out.data(), m_ahead.data(), m_recordLength);
            return {};
        }
        m_lastRead = recno;
    }
    std::size_t got = 0;
    Status s = m_io->read(std::uint64_t(m_headerLength) + std::uint64_t(recno - 1) * m_recordLength,
                          out.data(), m_recordLength, &got);
    if (!s)
        return s;
    if (got < m_recordLength)
        return corrupt(Code::TableCorrupt, m_path,
                       "record " + std::to_string(recno) + " is cut short");
    return {};
}

// Besides the read-only option, an attached index has a say: if it cannot be written, the table
// must not change either, or the two would drift apart.
Status Table::ensureWritable() const
{
    if (m_options.readOnly)
        return Status(Code::ReadOnly, "the table \"" + m_path + "\" is read-only");
    if (m_index)
        return m_index->writable();
    return {};
}

Status Table::ensureExclusive() const
{
    Status s = ensureWritable();
    if (!s)
        return s;
    if (!m_options.exclusive)
        return Status(Code::NotExclusive,
                      "the table \"" + m_path + "\" must be opened exclusively");
    return {};
}

// True means the lock was taken here and the caller must release it; false means exclusive use,
// with nothing to release. A lock held by someone else comes back as the error FileLocked, not as
// false.
Result<bool> Table::lockHeaderShared()
{
    if (m_options.exclusive)
        return false;
    Result<bool> got = m_locks->lockHeader();
    if (!got)
        return got.status();
    if (!*got)
        return Status(Code::FileLocked, "the file \"" + m_path + "\" is in use by another user");
    return true;
}

Status Table::recordInUse(std::uint32_t recno) const
{
    return Status(Code::RecordLocked, "record " + std::to_string(recno) + " of \"" + m_path +
                                          "\" is in use by another user");
}

// Same convention as lockHeaderShared(): true asks the caller to unlock. A record this process has
// locked already gives false, so that a write does not end a lock taken earlier through
// lockRecord().
Result<bool> Table::lockForWrite(std::uint32_t recno)
{
    if (m_options.exclusive || m_locks->processHoldsRecord(recno))
        return false;
    Result<bool> got = m_locks->lockRecord(recno);
    if (!got)
        return got.status();
    if (!*got)
        return recordInUse(recno);
    return true;
}

// Writes part of a record, starting `offset` bytes into it, and holds the record's lock just for
// the write if it was not held before. The caller has checked number and range.
Status Table::lockedWrite(std::uint32_t recno, const char* bytes, std::uint32_t offset,
                          std::uint32_t length)
{
    Result<bool> locked = lockForWrite(recno);
    if (!locked)
        return locked.status();
    const bool autoLock = *locked;
    Status s = m_io->write(std::uint64_t(m_headerLength) +
                               std::uint64_t(recno - 1) * m_recordLength + offset,
                           bytes + offset, length);
    if (autoLock)
        (void)m_locks->unlockRecord(recno);
    return s;
}

// Remembers an index failure in m_indexStatus and hands the status back unchanged, so it can be
// wrapped around any index call.
Status Table::noteIndex(const Status& s)
{
    // Asterisks in a key: the index holds what it must, only that key does not sort.
    if (!s && s.code() != Code::NumericOverflow)
        m_indexStatus = s;
    return s;
}

// Copies just written records into the block read ahead where the two overlap. With 10 to 19 in
// the block and 18 to 21 written, `from` is 18 and `to` is 20, so 18 and 19 are copied. Without
// overlap the loop does not run.
void Table::keepAhead(std::uint32_t first, const std::string& bytes)
{
    const std::uint32_t n = std::uint32_t(bytes.size() / m_recordLength);
    const std::uint32_t from = std::max(first, m_aheadFirst);
    const std::uint32_t to = std::min(first + n, m_aheadFirst + m_aheadCount);
    for (std::uint32_t r = from; r < to; ++r)
        std::memcpy(m_ahead.data() + std::size_t(r - m_aheadFirst) * m_recordLength,
                    bytes.data() + std::size_t(r - first) * m_recordLength, m_recordLength);
}

// `written` tells whether the record's bytes went out, which an error alone does not: index work
// can still fail after the record is in the file. `before` must be the record's present content,
// as the index finds the old keys from it.
Status Table::writeRecord(std::uint32_t recno, const std::string& before, const std::string& after,
                          bool* written)
{
    // The records read ahead stay: this write's record takes its new bytes there (or all
    // of them go when the write fails).
    bool wrote = false;
    Status s = writeOne(recno, before, after, &wrote);
    if (written)
        *written = wrote;
    if (wrote)
        keepAhead(recno, after);
    else
        dropReadAhead();
    return s;
}

Status Table::writeOne(std::uint32_t recno, const std::string& before, const std::string& after, bool* written)
{
    *written = false;
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    // The size of `after` is checked too, since a longer one would run into the next record.
    if (recno == 0 || recno > m_count || after.size() != m_recordLength)
        return Status(Code::RecordOutOfRange,
                      "record " + std::to_string(recno) + " is out of range in \"" + m_path + "\"");
    if (m_index && !m_options.exclusive) {
        // Other processes read the index while it changes: the record's lock is held from
        // the new keys going in until the old ones are out (see durability.h).
        Result<bool> locked = lockForWrite(recno);
        if (!locked)
            return locked.status();
        const bool autoLock = *locked;
        m_index->holdChange();
        // The index writes the old keys' removal when it is released.
        auto unlock = [&]() -> Status {
            // The index is released before the record, so the removal of old keys is done while
            // the lock still keeps others out.
            Status r = m_index->releaseChange();
            if (autoLock)
                (void)m_locks->unlockRecord(recno);
            return r;
        };
        s = noteIndex(m_index->insertNew(view(before, recno), view(after, recno)));
        // A real index failure stops here, with the record still unchanged in the file. An
        // overflowing key does not stop the write.
        if (!s && s.code() != Code::NumericOverflow) {
            (void)unlock();
            return s;
        }
        // An overflow from the key insertion is kept aside and returned at the end, after the
        // record has been written, unless a later step fails with an error of its own.
        Status keys = s;
        s = m_io->write(std::uint64_t(m_headerLength) + std::uint64_t(recno - 1) * m_recordLength,
                        after.data(), m_recordLength);
        if (!s) {
            (void)unlock();
            return s;
        }
        if (written)
            *written = true;
        s = noteIndex(m_index->removeOld(view(before, recno), view(after, recno)));
        Status released = noteIndex(unlock());
        if (s)
            s = released;
        return s ? keys : s;
    }
    // Without an index, or in exclusive use, no other process can follow a key to a half-changed
    // record, so the record goes first and the index follows.
    s = lockedWrite(recno, after.data(), 0, m_recordLength);
    if (!s)
        return s;
    if (written)
        *written = true;
    if (m_index)
        return noteIndex(m_index->onChange(view(before, recno), view(after, recno)));
    return {};
}

// Writes one field's bytes out of a full record, leaving the other fields in the file alone, so
// another process's changes to them survive.
Status Table::writeField(std::uint32_t recno, const std::string& record, int field)
{
    dropReadAhead();
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    // Index keys are worked out from the whole record before and after the change, and the old one
    // is not given here.
    if (m_index)
        return Status(Code::InvalidArgument, "a table with an index takes whole records");
    if (recno == 0 || recno > m_count || record.size() != m_recordLength || field < 0 ||
        static_cast<std::size_t>(field) >= m_fields.size())
        return Status(Code::RecordOutOfRange,
                      "record " + std::to_string(recno) + " is out of range in \"" + m_path + "\"");
    const FieldDesc& f = m_fields[field];
    return lockedWrite(recno, record.data(), f.offset, f.length);
}

Result<std::uint32_t> Table::appendBlank(std::uint32_t* appended)
{
    // The blank record depends only on the field list, so it is built on first use and kept.
    if (m_blank.empty())
        m_blank = blankRecord();
    return appendRecord(m_blank, appended);
}

Result<std::uint32_t> Table::appendRecord(const std::string& record, std::uint32_t* appended)
{
    return appendRecords(record, appended);
}

// Appends one or more records laid end to end and gives the number of the first. In shared use the
// header lock is held from reading the count to writing it back, so two processes cannot pick the
// same numbers.
Result<std::uint32_t> Table::appendRecords(const std::string& records, std::uint32_t* appended)
{
    dropReadAhead();
    if (appended)
        *appended = 0;
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    if (records.empty() || records.size() % m_recordLength != 0)
        return Status(Code::InvalidArgument, "records of the wrong length for \"" + m_path + "\"");
    const std::uint32_t n = std::uint32_t(records.size() / m_recordLength);
    Result<bool> locked = lockHeaderShared();
    if (!locked)
        return locked.status();
    if (*locked)
        s = readHeaderCount();
    // Taken after the count was refreshed under the lock. The keys below are stored with these
    // numbers before the records exist.
    const std::uint32_t first = m_count + 1;
    // The new records' keys go in first, under the header lock: no other process can change
    // a record before it has them, and a crash leaves keys without a record (passed over),
    // never a record without keys.
    Status keys;
    if (s && m_index) {
        // Several records are handed to the index as a batch, between beginAppends() and
        // endAppends(); a single one skips that.
        const bool batch = n > 1;
        if (batch)
            s = m_index->beginAppends();
        // A failed key does not stop the append. The first such failure is kept in `keys` and
        // returned once the records are in.
        for (std::uint32_t i = 0; s && i < n; ++i) {
            Status k = noteIndex(m_index->onAppend(
                RecordView{&m_fields, records.data() + std::size_t(i) * m_recordLength, m_recordLength, first + i}));
            if (!k && keys)
                keys = k;
        }
        if (batch && s) {
            if (Status w = noteIndex(m_index->writeAppends()); !w && keys)
                keys = w;
            if (Status e = noteIndex(m_index->endAppends()); !e && keys)
                keys = e;
        }
    }
    if (s) {
        // Records and the new end mark go out in one write that starts on the old mark. With a
        // header of 129, 10 records of 20 and 3 new ones, 61 bytes go to offset 329 and the file
        // ends at 390.
        std::string bytes;
        bytes.reserve(records.size() + 1);
        bytes = records;
        bytes += '\x1A';
        s = m_io->write(std::uint64_t(m_headerLength) + std::uint64_t(m_count) * m_recordLength, bytes.data(),
                        bytes.size());
    }
    if (s) {
        m_count += n;
        // Held exclusively, the header is written once by flush(); shared, at once, for the
        // other processes to see the new records.
        if (m_options.exclusive)
            m_headerDirty = true;
        else
            s = writeHeaderCount();
        // The header does not report the records, so the count in memory goes back too. Their
        // bytes then lie past the count, where the next append overwrites them.
        if (!s)
            m_count -= n;
    }
    if (*locked)
        (void)m_locks->unlockHeader();
    if (!s)
        return s;
    // Set before the key failure is returned: a caller that gets an error can see from a number
    // other than 0 that the records were appended all the same.
    if (appended)
        *appended = first;
    if (!keys)
        return keys;
    return first;
}

// Replaces a run of neighbouring records. `before` and `after` hold the same records end to end; a
// single one takes the path of writeRecord().
Status Table::writeRecords(std::uint32_t first, const std::string& before, const std::string& after)
{
    if (after.size() == m_recordLength && before.size() == m_recordLength)
        return writeRecord(first, before, after);
    Status s = writeRun(first, before, after);
    if (s)
        keepAhead(first, after);
    else
        dropReadAhead();
    return s;
}

Status Table::writeRun(std::uint32_t first, const std::string& before, const std::string& after)
{
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    const std::uint32_t n = std::uint32_t(after.size() / m_recordLength);
    // The run must be whole records that all exist already; this call never extends the table.
    // Starting at 9 in a table of 10, two records pass (9 + 2 - 1 = 10) and three do not.
    if (n == 0 || after.size() % m_recordLength != 0 || before.size() != after.size() || first == 0 ||
        first + n - 1 > m_count)
        return Status(Code::RecordOutOfRange,
                      "record " + std::to_string(first) + " is out of range in \"" + m_path + "\"");
    auto at = [&](const std::string& bytes, std::uint32_t i) {
        return RecordView{&m_fields, bytes.data() + std::size_t(i) * m_recordLength, m_recordLength, first + i};
    };
    const std::uint64_t offset = std::uint64_t(m_headerLength) + std::uint64_t(first - 1) * m_recordLength;
    // With no other process looking on, the whole run is written first and the index then follows
    // record by record.
    if (m_options.exclusive) {
        s = m_io->write(offset, after.data(), after.size());
        for (std::uint32_t i = 0; s && m_index && i < n; ++i)
            s = noteIndex(m_index->onChange(at(before, i), at(after, i)));
        return s;
    }
    // Collects the records locked by this call, so that the release at the end leaves alone those
    // locked before it.
    std::vector<std::uint32_t> taken;
    Result<bool> got = m_locks->lockRecords(first, n, taken);
    if (!got)
        return got.status();
    // The error names the first record of the run, whichever one is held.
    if (!*got)
        return recordInUse(first);
    Status keys;
    if (m_index) {
        m_index->holdChange();
        // The new keys of the whole run go in before any record is written. An overflowing key is
        // only remembered, while another failure ends the loop and keeps the records from being
        // written.
        for (std::uint32_t i = 0; s && i < n; ++i) {
            Status k = noteIndex(m_index->insertNew(at(before, i), at(after, i)));
            if (!k && k.code() != Code::NumericOverflow)
                s = k;
            else if (!k && keys)
                keys = k;
        }
    }
    if (s)
        s = m_io->write(offset, after.data(), after.size());
    for (std::uint32_t i = 0; s && m_index && i < n; ++i)
        s = noteIndex(m_index->removeOld(at(before, i), at(after, i)));
    // Runs after a failure as well: the held change must be released and the locks given back on
    // every way out from here.
    if (m_index) {
        Status released = noteIndex(m_index->releaseChange());
        if (s)
            s = released;
    }
    (void)m_locks->unlockRecords(taken);
    return s ? keys : s;
}

// Changes only the mark in byte 0, but goes through writeRecord() with the full record so that
// locks and index are handled as for any change. A record already in the wanted state is not
// written, and `written` stays false.
Status Table::setDeleted(std::uint32_t recno, bool deleted, bool* written)
{
    dropReadAhead();
    if (written)
        *written = false;
    std::string before;
    Status s = readRecord(recno, before);
    if (!s)
        return s;
    std::string after = before;
    after[0] = deleted ? '*' : ' ';
    if (after == before)
        return {};
    return writeRecord(recno, before, after, written);
}

// ---------------------------------------------------------------- header changes

Status Table::writeHeaderBytes(std::uint32_t offset, const std::string& bytes)
{
    Status s = ensureExclusive();
    if (!s)
        return s;
    if (!isFoxProVersion(m_version))
        return Status(Code::Unsupported,
                      "the table \"" + m_path + "\" has no room for this in its header");
    s = m_io->write(offset, bytes.data(), bytes.size());
    if (s)
        s = m_io->flush();
    return s;
}

Status Table::setHeaderFlags(std::uint8_t flags)
{
    constexpr std::uint8_t settable = kFlagStructuralIndex | kFlagContainer;
    // Only the two settable bits are taken from the caller. The others, such as the memo flag,
    // keep their present value.
    const auto next = static_cast<std::uint8_t>((m_flags & ~settable) | (flags & settable));
    Status s = writeHeaderBytes(28, std::string(1, static_cast<char>(next)));
    if (s)
        m_flags = next;
    return s;
}

Status Table::setBacklink(const std::string& link)
{
    if (link.size() > 263)
        return Status(Code::InvalidArgument,
                      "the container path for \"" + m_path + "\" is too long");
    // load() ends the path at the first zero byte, so a path with one inside would come back
    // shortened.
    if (link.find('\0') != std::string::npos)
        return Status(Code::InvalidArgument,
                      "the container path for \"" + m_path + "\" holds a zero byte");
    // The 263 bytes after the end mark of the field descriptions.
    const std::uint32_t at = 32 + 32 * static_cast<std::uint32_t>(m_fields.size()) + 1;
    // With three fields the path starts at 32 + 96 + 1 = 129 and needs a header of at least 392
    // bytes; beyond that the write would run into the first record.
    if (isFoxProVersion(m_version) && at + 263 > m_headerLength)
        return Status(Code::Unsupported,
                      "the table \"" + m_path + "\" has no room for a container path");
    // Always the full 263 bytes, so that zeros cover what is left of a longer path.
    std::string bytes(263, '\0');
    std::copy(link.begin(), link.end(), bytes.begin());
    Status s = writeHeaderBytes(at, bytes);
    if (s)
        m_backlink = link;
    return s;
}

// ---------------------------------------------------------------- flush

Status Table::flush()
{
    if (!m_io || m_options.readOnly)
        return {};
    // Memo blocks, then records, then the header's count, then the index (durability.h).
    Status s;
    if (m_memo)
        s = m_memo->flush();
    if (s)
        s = m_io->flush();
    // The count is flushed on its own, after the records. If that fails the flag stays set, and
    // the next flush() tries again.
    if (s && m_headerDirty) {
        s = writeHeaderCount();
        if (s)
            s = m_io->flush();
        if (s)
            m_headerDirty = false;
    }
    if (s && m_index)
        s = m_index->flush();
    // The mark goes last, when the index is on disk too. After any earlier failure it stays, and
    // the next open() sees that the index may need a rebuild.
    if (s && m_changing) {
        s = m_fs->remove(m_path + kChanging);
        if (s)
            m_changing = false;
    }
    return s;
}

// Looks up m_memo when it is called, not when it is made: open() creates the buffered file before
// load() has opened the memo.
std::function<Status()> Table::memoFirst()
{
    return [this]() -> Status { return m_memo ? m_memo->flush() : Status(); };
}

// Puts a mark file beside the table before the first change in exclusive use, and flushes it so
// that it is on disk ahead of the change. Writers stop if this fails. Later calls return at once
// until flush() has removed the mark.
Status Table::noteChanging()
{
    if (!m_options.exclusive || m_changing)
        return {};
    Result<std::shared_ptr<File>> f = m_fs->open(m_path + kChanging, {true, true, false});
    if (!f)
        return f.status();
    Status s = (*f)->flush();
    if (s)
        m_changing = true;
    return s;
}

// Rebuilds the index from the records if open() found a mark left behind. It needs the index
// attached; without one, or with nothing to mend, it reports success and does nothing.
Status Table::mendIndex()
{
    if (!m_mend || !m_index || m_options.readOnly)
        return {};
    bool locked = false;
    if (!m_options.exclusive) {
        Status s = lockFile();
        // Another user at work on the table: the mark stays for the next open to mend.
        if (s.code() == Code::FileLocked)
            return {};
        if (!s)
            return s;
        locked = true;
    }
    Result<std::uint32_t> count = recordCount();
    Status s = count.status();
    if (s) {
        // Lives outside the callback because the view handed to the index points into this buffer.
        // Each view is good until the next record is read.
        std::string buf;
        s = m_index->rebuild(*count, [&](std::uint32_t r) -> Result<RecordView> {
            Status rs = readRecord(r, buf);
            if (!rs)
                return rs;
            return view(buf, r);
        });
        // A key that overflows is no reason to call the rebuild failed, in line with noteIndex().
        if (s.code() == Code::NumericOverflow)
            s = Status();
    }
    if (s)
        s = m_index->flush();
    // If this table has made changes of its own, the mark now stands for them too and is left for
    // flush() to remove.
    if (s && !m_changing)
        s = m_fs->remove(m_path + kChanging);
    if (locked)
        (void)unlockFile();
    // Cleared only on success, so a failed attempt can be repeated on the same object.
    if (s)
        m_mend = false;
    return s;
}

// ---------------------------------------------------------------- locks

Status Table::lockRecord(std::uint32_t recno)
{
    dropReadAhead();
    // A record appended by another process may lie past the known count, so the count is refreshed
    // before the number is refused.
    if (recno == 0 || recno > m_count) {
        Status s = recordCount().status();
        if (!s)
            return s;
        if (recno == 0 || recno > m_count)
            return Status(Code::RecordOutOfRange, "record " + std::to_string(recno) +
                                                      " is out of range in \"" + m_path + "\"");
    }
    if (m_options.exclusive)
        return {};
    Result<bool> got = m_locks->lockRecord(recno);
    if (!got)
        return got.status();
    if (!*got)
        return recordInUse(recno);
    return {};
}

Status Table::unlockRecord(std::uint32_t recno)
{
    return m_locks->unlockRecord(recno);
}

// Drops the block read ahead for the same reason as lockRecord(). In exclusive use success is
// reported without a lock, as the whole file is already held.
Status Table::lockFile()
{
    dropReadAhead();
    if (m_options.exclusive)
        return {};
    Result<bool> got = m_locks->lockFile();
    if (!got)
        return got.status();
    if (!*got)
        return Status(Code::FileLocked, "the file \"" + m_path + "\" is in use by another user");
    return {};
}

Status Table::unlockFile()
{
    return m_locks->unlockFile();
}

Status Table::unlockAll()
{
    return m_locks->unlockAll();
}

// Locks a number that stands for a key, not a record. A key held by someone else gives
// RecordLocked, which callers can treat like a busy record.
Status Table::lockKey(std::uint64_t key)
{
    if (m_options.exclusive)
        return {};
    Result<bool> got = m_locks->lockKey(key);
    if (!got)
        return got.status();
    if (!*got)
        return Status(Code::RecordLocked, "a key of \"" + m_path + "\" is in use by another user");
    return {};
}

Status Table::unlockKey(std::uint64_t key)
{
    if (m_options.exclusive)
        return {};
    return m_locks->unlockKey(key);
}

// Tells whether someone other than this table's locks holds the key. Its own hold is ruled out
// first, so that it is not reported as a conflict.
Result<bool> Table::keyHeldElsewhere(std::uint64_t key) const
{
    if (m_options.exclusive)
        return false;
    if (m_locks->holdsKey(key))
        return false;
    return m_locks->keyHeld(key);
}

} // namespace zep::store
