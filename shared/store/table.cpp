#include "shared/store/table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace zep::store
{
namespace
{

using namespace std::string_view_literals;

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void putLe32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}
void putLe16(char* p, std::uint16_t v)
{
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
}

bool isFoxProVersion(std::uint8_t v)
{
    return v == 0x30 || v == 0x31 || v == 0x32;
}
bool isKnownVersion(std::uint8_t v)
{
    return isFoxProVersion(v) || v == 0x03 || v == 0x83 || v == 0x8B || v == 0xF5 || v == 0x02 ||
           v == 0xFB;
}

std::string folderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string fileOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The memo file beside a table: .DCT for a container, .FPT for FoxPro, .DBT for dBase.
std::string memoName(const std::string& tablePath, bool foxpro)
{
    std::string name = fileOf(tablePath);
    auto dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : upper(name.substr(dot));
    if (ext == ".DBC")
        return stem + ".DCT";
    return stem + (foxpro ? ".FPT" : ".DBT");
}

// The date of the last update stamped into a header; the local calendar is asked at most
// once a minute, not at every append.
Date today()
{
    thread_local std::time_t asked = 0;
    thread_local Date day;
    std::time_t t = std::time(nullptr);
    if (t / 60 != asked / 60 || day.isEmpty()) {
        std::tm tm{};
        localtime_r(&t, &tm);
        day = Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
        asked = t;
    }
    return day;
}

Status corrupt(Code code, const std::string& path, const std::string& what)
{
    return Status(code, "table \"" + path + "\" is damaged: " + what);
}

bool isMemoType(const FieldDesc& f)
{
    return f.type == 'M' || f.type == 'G' || f.type == 'W' || (f.type == 'B' && f.length == 10);
}

// Beside a table held exclusively while changes of it wait in memory (see durability.h).
const std::string kChanging = ".changing";

// The names a pack writes beside the table (see Table::pack).
const std::string kPackWork = ".pack";   // the packed table or memo file being written
const std::string kPackDone = ".packed"; // the packed table, complete on the disk

// The date of the last update into header bytes 1..3.
Date stampDate(char* b, std::uint8_t version)
{
    Date d = today();
    b[0] = static_cast<char>(isFoxProVersion(version) ? d.year % 100 : d.year - 1900);
    b[1] = static_cast<char>(d.month);
    b[2] = static_cast<char>(d.day);
    return d;
}

} // namespace

Table::~Table()
{
    // A table that failed to open is left exactly as it was found.
    if (m_loaded)
        (void)flush();
    m_memo.reset();
    m_io.reset();
    m_locks.reset();
}

int Table::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const std::string& f = m_fields[i].name;
        if (f.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < f.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(f[k])) ==
                   std::toupper(static_cast<unsigned char>(name[k]));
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
            f.decimals = f.type == 'Y' ? 4 : f.type == 'B' ? f.decimals : 0;
            break;
        default:
            return bad(std::string("type '") + f.type + "' cannot be written");
        }
        f.offset = offset;
        offset += f.length;
    }
    if (offset > 65535)
        return Status(Code::InvalidArgument, "the record of \"" + path + "\" is too long");
    if (desc.backlink.size() > 263)
        return Status(Code::InvalidArgument, "the container path of \"" + path + "\" is too long");
    if (!desc.overwrite && fs->exists(path))
        return Status(Code::FileExists, "the file \"" + path + "\" already exists");

    const std::uint32_t headerLength =
        32 + 32 * static_cast<std::uint32_t>(fields.size()) + 1 + (fox ? 263 : 0);
    std::string h(headerLength + 1, '\0');
    std::uint8_t version = fox ? 0x30 : (memo ? 0x83 : 0x03);
    h[0] = static_cast<char>(version);
    Date d = today();
    h[1] = static_cast<char>(fox ? d.year % 100 : d.year - 1900);
    h[2] = static_cast<char>(d.month);
    h[3] = static_cast<char>(d.day);
    putLe16(&h[8], static_cast<std::uint16_t>(headerLength));
    putLe16(&h[10], static_cast<std::uint16_t>(offset));
    if (fox)
        h[28] = static_cast<char>((desc.flags & (kFlagStructuralIndex | kFlagContainer)) |
                                  (memo ? kFlagMemo : 0));
    h[29] = static_cast<char>(markOf(desc.codePage));
    for (std::size_t i = 0; i < fields.size(); ++i) {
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
            t->m_options.readOnly = true;
            file = t->m_fs->open(path, {false, false, false});
        }
        if (!file)
            return file.status();
    }
    t->m_raw = *file;
    t->m_locks = std::make_unique<TableLocks>(t->m_raw);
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
    t->m_io = options.exclusive ? bufferedFile(t->m_raw, t->memoFirst()) : t->m_raw;
    // A table held exclusively by a process that died before its last flush ended: its index
    // may lack that process's last changes (mendIndex rebuilds it).
    t->m_mend = t->m_fs->exists(path + kChanging);
    Status s = t->load(!t->m_options.readOnly);
    if (!s)
        return s;
    t->m_loaded = true;
    return t;
}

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
    m_lastUpdate = Date{y < 80 ? 2000 + y : 1900 + y, h[2], h[3]};
    m_count = le32(h + 4);
    m_headerLength = std::uint32_t(h[8]) | (std::uint32_t(h[9]) << 8);
    m_recordLength = std::uint32_t(h[10]) | (std::uint32_t(h[11]) << 8);
    m_flags = h[28];
    m_codePage = codePageFromMark(h[29]);
    const bool fox = isFoxProVersion(m_version);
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
    while (pos + 32 <= header.size() && header[pos] != 0x0D) {
        const auto* r = reinterpret_cast<const unsigned char*>(&header[pos]);
        FieldDesc f;
        std::size_t n = 0;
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
    if (pos >= header.size() && !(pos == header.size() && m_version == 0x03))
        return corrupt(Code::TableCorrupt, m_path, "the field list runs past the header length");
    if (offset != m_recordLength)
        return corrupt(Code::TableCorrupt, m_path,
                       "record length " + std::to_string(m_recordLength) +
                           " disagrees with the fields (" + std::to_string(offset) + ")");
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
    std::uint64_t need = std::uint64_t(m_headerLength) + std::uint64_t(m_count) * m_recordLength;
    if (*size < need)
        return corrupt(Code::TableCorrupt, m_path,
                       "the header counts " + std::to_string(m_count) +
                           " records but the file is shorter");

    // Null flags: a varchar first gets its "short value" bit, a nullable field its null bit.
    m_nullBit.assign(m_fields.size(), -1);
    m_varBit.assign(m_fields.size(), -1);
    int bit = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDesc& f = m_fields[i];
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
    if (n > 0xFFFFFFFFull)
        return corrupt(Code::TableCorrupt, m_path, "the file is too long");
    return static_cast<std::uint32_t>(n);
}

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

Status Table::writeHeaderCount()
{
    char b[8];
    b[0] = static_cast<char>(m_version);
    Date d = stampDate(b + 1, m_version);
    putLe32(b + 4, m_count);
    m_lastUpdate = d;
    return m_io->write(0, b, 8);
}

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

Status Table::readRecord(std::uint32_t recno, std::string& out)
{
    if (recno == 0 || recno > m_count) {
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
        if (recno >= m_aheadFirst && recno < m_aheadFirst + m_aheadCount && now - m_aheadAt < kAheadAge) {
            std::memcpy(out.data(), m_ahead.data() + std::size_t(recno - m_aheadFirst) * m_recordLength,
                        m_recordLength);
            m_lastRead = recno;
            return {};
        }
        if (recno == m_lastRead + 1 && recno < m_count) {
            const std::uint32_t n = std::min<std::uint32_t>(
                m_count - recno + 1, std::max<std::uint32_t>(1, std::uint32_t(kAheadBytes / m_recordLength)));
            m_ahead.resize(std::size_t(n) * m_recordLength);
            std::size_t got = 0;
            Status s = m_io->read(std::uint64_t(m_headerLength) + std::uint64_t(recno - 1) * m_recordLength,
                                  m_ahead.data(), m_ahead.size(), &got);
            if (!s)
                return s;
            m_aheadFirst = recno;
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

bool Table::isBinaryField(int field) const
{
    const FieldDesc& f = m_fields[field];
    return (f.flags & 0x04) || f.type == 'G' || f.type == 'W' || f.type == 'Q' || f.type == 'B';
}

bool Table::memoPicture(int field) const
{
    return m_fields[field].type == 'G';
}

Result<std::uint32_t> Table::memoPointer(const std::string& record, int field) const
{
    const FieldDesc& f = m_fields[field];
    const char* p = record.data() + f.offset;
    if (f.length == 4)
        return le32(reinterpret_cast<const unsigned char*>(p));
    std::uint32_t block = 0;
    for (int i = 0; i < f.length; ++i) {
        if (p[i] == ' ' || p[i] == '\0')
            continue;
        if (p[i] < '0' || p[i] > '9')
            return corrupt(Code::TableCorrupt, m_path,
                           "field " + f.name + " holds no memo block number");
        block = block * 10 + static_cast<std::uint32_t>(p[i] - '0');
    }
    return block;
}

void Table::setMemoPointer(std::string& record, int field, std::uint32_t block) const
{
    const FieldDesc& f = m_fields[field];
    char* p = record.data() + f.offset;
    if (f.length == 4) {
        putLe32(p, block);
        return;
    }
    std::string digits = block ? std::to_string(block) : std::string();
    std::memset(p, ' ', f.length);
    if (digits.size() <= f.length)
        std::memcpy(p + f.length - digits.size(), digits.data(), digits.size());
}

Result<Value> Table::decodeField(const std::string& record, int field)
{
    if (field < 0 || static_cast<std::size_t>(field) >= m_fields.size())
        return Status(Code::NoSuchField, "no such field in \"" + m_path + "\"");
    const FieldDesc& f = m_fields[field];
    const char* p = record.data() + f.offset;
    std::string_view raw(p, f.length);
    auto flagBit = [&](int bit) {
        if (bit < 0 || m_nullFlagsField < 0)
            return false;
        const FieldDesc& nf = m_fields[m_nullFlagsField];
        if (bit / 8 >= nf.length)
            return false;
        return ((static_cast<unsigned char>(record[nf.offset + bit / 8]) >> (bit % 8)) & 1) != 0;
    };
    if (flagBit(m_nullBit[field]))
        return Value();
    // Binary types of a foreign header with a width other than theirs would read past the field.
    std::size_t need = f.type == 'T' || f.type == 'Y' || (f.type == 'B' && f.length != 10) ? 8
                       : f.type == 'I' || f.type == 'V' || f.type == 'Q'                   ? 1
                                                                                           : 0;
    if (f.type == 'I')
        need = 4;
    if ((f.type == 'M' || f.type == 'G' || f.type == 'W') && f.length != 4 && f.length != 10)
        need = 255;
    if (f.length < need || (need == 255))
        return corrupt(Code::TableCorrupt, m_path,
                       "field " + f.name + " has the width " + std::to_string(f.length));
    switch (f.type) {
    case 'C':
        if (f.flags & 0x04)
            return Value(Binary{std::string(raw)});
        return Value(decode(m_codePage, raw));
    case 'V':
    case 'Q': {
        std::string_view v = raw;
        if (flagBit(m_varBit[field]))
            v = raw.substr(
                0, std::min<std::size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1));
        if (f.type == 'Q' || (f.flags & 0x04))
            return Value(Binary{std::string(v)});
        return Value(decode(m_codePage, v));
    }
    case 'N':
    case 'F':
        return parseNumber(raw);
    case 'D': {
        if (raw.find_first_not_of(" \0"sv) == std::string_view::npos)
            return Value(Date{});
        int v[3] = {};
        const int len[3] = {4, 2, 2};
        std::size_t at = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < len[k]; ++i, ++at) {
                char c = raw[at];
                if (c == ' ')
                    c = '0';
                if (c < '0' || c > '9')
                    return Value(Date{});
                v[k] = v[k] * 10 + (c - '0');
            }
        }
        Date d{v[0], v[1], v[2]};
        return Value(d.isValid() ? d : Date{});
    }
    case 'T': {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        std::uint32_t jdn = le32(u);
        std::uint32_t ms = le32(u + 4);
        if (jdn == 0)
            return Value(DateTime{});
        return Value(DateTime{Date::fromJulianDay(jdn), static_cast<std::int32_t>(ms)});
    }
    case 'L': {
        char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return Value(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return Value(false);
        return Value();
    }
    case 'I': {
        auto v = static_cast<std::int32_t>(le32(reinterpret_cast<const unsigned char*>(p)));
        return Value(static_cast<double>(v));
    }
    case 'Y': {
        std::int64_t v = 0;
        std::memcpy(&v, p, 8);
        return Value(static_cast<double>(v) / 10000.0);
    }
    case 'B':
        if (f.length == 8) {
            double d = 0;
            std::memcpy(&d, p, 8);
            return Value(d);
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'W': {
        if (!m_memo)
            return Status(Code::MemoCorrupt, "the memo file of \"" + m_path + "\" is missing");
        Result<std::uint32_t> block = memoPointer(record, field);
        if (!block)
            return block.status();
        Result<std::string> data = m_memo->read(*block);
        if (!data)
            return data.status();
        if (isBinaryField(field))
            return Value(Binary{std::move(*data)});
        return Value(decode(m_codePage, *data));
    }
    case '0':
        return Value(Binary{std::string(raw)});
    default:
        return Status(Code::Unsupported, "field " + f.name + " of \"" + m_path +
                                             "\" has the unknown type '" + f.type + "'");
    }
}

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

Status Table::encodeField(std::string& record, int field, const Value& value)
{
    if (field < 0 || static_cast<std::size_t>(field) >= m_fields.size())
        return Status(Code::NoSuchField, "no such field in \"" + m_path + "\"");
    const FieldDesc& f = m_fields[field];
    char* p = record.data() + f.offset;
    auto mismatch = [&] {
        return Status(Code::TypeMismatch, "a value of another type cannot be stored in field " +
                                              f.name + " of \"" + m_path + "\"");
    };
    auto overflow = [&](const std::string& why) {
        return Status(Code::NumericOverflow, "field " + f.name + " of \"" + m_path + "\": " + why);
    };
    using K = Value::Kind;
    switch (f.type) {
    case 'C': {
        if (value.kind() == K::Text) {
            Status s = encodeInto(m_codePage, value.text(), p, f.length);
            if (!s)
                return Status(Code::CodePage,
                              s.message() + " (field " + f.name + " of \"" + m_path + "\")");
            return {};
        }
        if (value.kind() == K::Binary) {
            const std::string& b = value.binary().bytes;
            std::size_t n = std::min<std::size_t>(b.size(), f.length);
            std::memcpy(p, b.data(), n);
            std::memset(p + n, ' ', f.length - n);
            return {};
        }
        if (!value.isNull())
            return mismatch();
        std::memset(p, ' ', f.length);
        return {};
    }
    case 'N':
    case 'F': {
        if (value.isNull()) {
            std::memset(p, ' ', f.length);
            return {};
        }
        if (value.kind() != K::Number)
            return mismatch();
        Result<std::string> text = formatNumber(value.number(), f.length, f.decimals);
        if (!text)
            return Status(text.status().code(), text.status().message() + " (field " + f.name +
                                                    " of \"" + m_path + "\")");
        std::memcpy(p, text->data(), f.length);
        return {};
    }
    case 'D': {
        if (value.isNull()) {
            std::memset(p, ' ', 8);
            return {};
        }
        Date d;
        if (value.kind() == K::Date)
            d = value.date();
        else if (value.kind() == K::DateTime)
            d = value.dateTime().date;
        else
            return mismatch();
        if (d.isEmpty()) {
            std::memset(p, ' ', 8);
            return {};
        }
        if (!d.isValid())
            return Status(Code::InvalidArgument, "field " + f.name + ": not a date");
        const int parts[3] = {d.year, d.month, d.day};
        const int widths[3] = {4, 2, 2};
        char* q = p + 8;
        for (int k = 2; k >= 0; --k)
            for (int i = 0, v = parts[k]; i < widths[k]; ++i, v /= 10)
                *--q = static_cast<char>('0' + v % 10);
        return {};
    }
    case 'T': {
        DateTime dt;
        if (value.kind() == K::DateTime)
            dt = value.dateTime();
        else if (value.kind() == K::Date)
            dt.date = value.date();
        else if (!value.isNull())
            return mismatch();
        if (dt.isEmpty()) {
            std::memset(p, 0, 8);
            return {};
        }
        if (!dt.date.isValid() || dt.millis < 0 || dt.millis >= 86400000)
            return Status(Code::InvalidArgument, "field " + f.name + ": not a date and time");
        putLe32(p, static_cast<std::uint32_t>(dt.date.julianDay()));
        putLe32(p + 4, static_cast<std::uint32_t>(dt.millis));
        return {};
    }
    case 'L':
        if (value.isNull())
            *p = ' ';
        else if (value.kind() == K::Logical)
            *p = value.logical() ? 'T' : 'F';
        else
            return mismatch();
        return {};
    case 'I': {
        if (value.isNull()) {
            std::memset(p, 0, 4);
            return {};
        }
        if (value.kind() != K::Number)
            return mismatch();
        double r = std::round(value.number());
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            return overflow("the number is out of the integer range");
        putLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(r)));
        return {};
    }
    case 'B':
        if (f.length == 8) {
            double d = 0;
            if (value.kind() == K::Number)
                d = value.number();
            else if (!value.isNull())
                return mismatch();
            std::memcpy(p, &d, 8);
            return {};
        }
        break;
    case 'Y': {
        std::int64_t v = 0;
        if (value.kind() == K::Number) {
            Result<std::string> text = formatNumber(value.number(), 24, 4);
            if (!text)
                return overflow(text.status().message());
            std::string digits;
            for (char c : *text)
                if (c >= '0' && c <= '9')
                    digits += c;
            if (digits.size() > 19)
                return overflow("the amount is too large");
            v = std::stoll(digits);
            if (text->find('-') != std::string::npos)
                v = -v;
        } else if (!value.isNull()) {
            return mismatch();
        }
        std::memcpy(p, &v, 8);
        return {};
    }
    default:
        break;
    }
    if (!isMemoType(f))
        return Status(Code::Unsupported,
                      "field " + f.name + " of \"" + m_path + "\" cannot be written");
    if (!m_memo)
        return Status(Code::MemoCorrupt, "the memo file of \"" + m_path + "\" is missing");
    std::string bytes;
    if (value.kind() == K::Text) {
        if (isBinaryField(field)) {
            bytes = value.text();
        } else {
            Result<std::string> enc = encode(m_codePage, value.text());
            if (!enc)
                return Status(Code::CodePage, enc.status().message() + " (field " + f.name +
                                                  " of \"" + m_path + "\")");
            bytes = std::move(*enc);
        }
    } else if (value.kind() == K::Binary) {
        bytes = value.binary().bytes;
    } else if (!value.isNull()) {
        return mismatch();
    }
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    Result<std::uint32_t> old = memoPointer(record, field);
    if (!old)
        return old.status();
    Result<bool> locked = lockHeaderShared();
    if (!locked)
        return locked.status();
    Result<std::uint32_t> block = m_memo->write(*old, bytes, memoPicture(field));
    if (*locked)
        (void)m_locks->unlockHeader();
    if (!block)
        return block.status();
    setMemoPointer(record, field, *block);
    return {};
}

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

Status Table::noteIndex(const Status& s)
{
    // Asterisks in a key: the index holds what it must, only that key does not sort.
    if (!s && s.code() != Code::NumericOverflow)
        m_indexStatus = s;
    return s;
}

Status Table::writeRecord(std::uint32_t recno, const std::string& before, const std::string& after,
                          bool* written)
{
    dropReadAhead();
    if (written)
        *written = false;
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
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
        auto unlock = [&] {
            if (autoLock)
                (void)m_locks->unlockRecord(recno);
        };
        s = noteIndex(m_index->insertNew(view(before, recno), view(after, recno)));
        if (!s && s.code() != Code::NumericOverflow) {
            unlock();
            return s;
        }
        Status keys = s;
        s = m_io->write(std::uint64_t(m_headerLength) + std::uint64_t(recno - 1) * m_recordLength,
                        after.data(), m_recordLength);
        if (!s) {
            unlock();
            return s;
        }
        if (written)
            *written = true;
        s = noteIndex(m_index->removeOld(view(before, recno), view(after, recno)));
        unlock();
        return s ? keys : s;
    }
    s = lockedWrite(recno, after.data(), 0, m_recordLength);
    if (!s)
        return s;
    if (written)
        *written = true;
    if (m_index)
        return noteIndex(m_index->onChange(view(before, recno), view(after, recno)));
    return {};
}

Status Table::writeField(std::uint32_t recno, const std::string& record, int field)
{
    dropReadAhead();
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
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
    dropReadAhead();
    if (appended)
        *appended = 0;
    Status s = ensureWritable();
    if (s)
        s = noteChanging();
    if (!s)
        return s;
    Result<bool> locked = lockHeaderShared();
    if (!locked)
        return locked.status();
    if (*locked)
        s = readHeaderCount();
    if (m_blank.empty()) {
        m_blank = blankRecord();
        m_blank += '\x1A';
    }
    std::uint32_t recno = m_count + 1;
    // The new record's keys go in first, under the header lock: no other process can change
    // the record before it has them, and a crash leaves keys without a record (passed over),
    // never a record without keys.
    Status keys;
    if (s && m_index) {
        keys = noteIndex(
            m_index->onAppend(RecordView{&m_fields, m_blank.data(), m_recordLength, recno}));
    }
    if (s)
        s = m_io->write(std::uint64_t(m_headerLength) + std::uint64_t(m_count) * m_recordLength,
                        m_blank.data(), m_blank.size());
    if (s) {
        ++m_count;
        // Held exclusively, the header is written once by flush(); shared, at once, for the
        // other processes to see the new record.
        if (m_options.exclusive)
            m_headerDirty = true;
        else
            s = writeHeaderCount();
        if (!s)
            --m_count;
    }
    if (*locked)
        (void)m_locks->unlockHeader();
    if (!s)
        return s;
    if (appended)
        *appended = recno;
    if (!keys)
        return keys;
    return recno;
}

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
    if (link.find('\0') != std::string::npos)
        return Status(Code::InvalidArgument,
                      "the container path for \"" + m_path + "\" holds a zero byte");
    // The 263 bytes after the end mark of the field descriptions.
    const std::uint32_t at = 32 + 32 * static_cast<std::uint32_t>(m_fields.size()) + 1;
    if (isFoxProVersion(m_version) && at + 263 > m_headerLength)
        return Status(Code::Unsupported,
                      "the table \"" + m_path + "\" has no room for a container path");
    std::string bytes(263, '\0');
    std::copy(link.begin(), link.end(), bytes.begin());
    Status s = writeHeaderBytes(at, bytes);
    if (s)
        m_backlink = link;
    return s;
}

// ---------------------------------------------------------------- pack, zap, flush

Status Table::pack()
{
    Status s = ensureExclusive();
    if (!s)
        return s;
    std::vector<int> memoFields;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (isMemoType(m_fields[i]))
            memoFields.push_back(static_cast<int>(i));
    const std::string work = m_path + kPackWork;
    const std::string done = m_path + kPackDone;
    const std::string memoPath = m_memo ? m_memo->path() : std::string();
    const std::string memoWork = memoPath + kPackWork;
    const MemoFile::Kind memoKind = m_memo ? m_memo->kind() : MemoFile::Kind::Fpt;

    // Until the table is renamed `done`, nothing but the new files has changed: a failure
    // removes them and leaves the table as it was.
    std::shared_ptr<File> raw;
    std::shared_ptr<File> out;
    std::unique_ptr<MemoFile> memoOut;
    std::string indexWork;
    auto fail = [&](const Status& why) {
        memoOut.reset();
        out.reset();
        raw.reset();
        (void)m_fs->remove(work);
        if (m_memo)
            (void)m_fs->remove(memoWork);
        if (!indexWork.empty())
            (void)m_fs->remove(indexWork);
        return Status(why.code(), "the table \"" + m_path + "\" was not packed: " + why.message());
    };

    std::string header(m_headerLength, '\0');
    std::size_t got = 0;
    s = m_io->read(0, header.data(), header.size(), &got);
    if (!s)
        return s;
    if (got < m_headerLength)
        return corrupt(Code::TableCorrupt, m_path, "the header is cut short");
    Result<std::shared_ptr<File>> opened = m_fs->open(work, {true, true, true});
    if (!opened)
        return fail(opened.status());
    raw = *opened;
    out = bufferedFile(raw, memoFirst());
    if (m_memo) {
        Result<std::unique_ptr<MemoFile>> mf = m_memo->createEmptyCopy(*m_fs, memoWork);
        if (!mf)
            return fail(mf.status());
        memoOut = std::move(*mf);
    }
    std::uint32_t kept = 0;
    std::string rec;
    for (std::uint32_t r = 1; r <= m_count; ++r) {
        s = readRecord(r, rec);
        if (!s)
            return fail(s);
        if (rec[0] == '*')
            continue;
        for (int f : memoFields) {
            Result<std::uint32_t> block = memoPointer(rec, f);
            if (!block)
                return fail(block.status());
            Result<std::string> data = m_memo->read(*block);
            if (!data)
                return fail(data.status());
            Result<std::uint32_t> placed = memoOut->write(0, *data, memoPicture(f));
            if (!placed)
                return fail(placed.status());
            setMemoPointer(rec, f, *placed);
        }
        s = out->write(std::uint64_t(m_headerLength) + std::uint64_t(kept) * m_recordLength,
                       rec.data(), m_recordLength);
        if (!s)
            return fail(s);
        ++kept;
    }
    Date day = stampDate(&header[1], m_version);
    putLe32(&header[4], kept);
    s = out->write(0, header.data(), header.size());
    if (s)
        s = out->write(std::uint64_t(m_headerLength) + std::uint64_t(kept) * m_recordLength, "\x1A",
                       1);
    if (s)
        s = out->flush();
    if (s && memoOut)
        s = memoOut->flush();
    if (!s)
        return fail(s);
    memoOut.reset();
    // The index of the packed records goes to a file of its own, which takes the index's name
    // with the memo file's: a seek never meets the old index over the packed table.
    if (m_index) {
        std::string buf;
        Result<std::string> built = m_index->writeRebuilt(
            kept, [&](std::uint32_t r) -> Result<RecordView> {
                buf.resize(m_recordLength);
                std::size_t n = 0;
                Status rs = out->read(std::uint64_t(m_headerLength) + std::uint64_t(r - 1) * m_recordLength,
                                      buf.data(), m_recordLength, &n);
                if (!rs)
                    return rs;
                return view(buf, r);
            });
        if (!built)
            return fail(built.status());
        indexWork = *built;
    }
    // The packed file is held exclusively before it takes the table's name.
    auto locks = std::make_unique<TableLocks>(raw);
    Result<bool> exclusive = locks->lockOpen(true);
    if (!exclusive || !*exclusive) {
        locks.reset();
        return fail(exclusive ? Status(Code::FileAccessDenied, "\"" + work + "\" is in use")
                              : exclusive.status());
    }

    s = m_fs->rename(work, done);
    if (!s) {
        locks.reset();
        return fail(s);
    }
    if (m_memo) {
        s = m_fs->rename(memoWork, memoPath);
        if (!s) {
            locks.reset();
            Status undone = m_fs->remove(done);
            Status reported = fail(s);
            if (!undone)
                return Status(s.code(), reported.message() + "; the packed copy \"" + done +
                                            "\" could not be removed: " + undone.message());
            return reported;
        }
    }
    // From the first rename on, the pack counts as done: a failure of the others is finished
    // by the next open (see finishPack).
    Status indexNamed;
    if (!indexWork.empty())
        indexNamed = m_fs->rename(indexWork, indexWork.substr(0, indexWork.size() - kPackWork.size()));
    Status named = m_fs->rename(done, m_path);

    // From here on the table works on the packed files, whether or not the last rename
    // succeeded (if not, the next open gives the file its name). What the old cache still
    // holds goes to the replaced files, which no one reads again.
    m_memo.reset();
    m_io.reset();
    m_locks->releaseAll();
    m_locks = std::move(locks);
    m_raw = std::move(raw);
    m_io = std::move(out);
    m_count = kept;
    m_headerDirty = false;
    m_lastUpdate = day;
    if (!memoPath.empty()) {
        Result<std::unique_ptr<MemoFile>> mf =
            MemoFile::open(*m_fs, memoPath, memoKind, true, true);
        if (!mf)
            return mf.status();
        m_memo = std::move(*mf);
    }
    if (m_index && !indexWork.empty() && indexNamed) {
        Status reopened = m_index->reopen();
        if (!reopened)
            m_indexStatus = reopened;
        if (named && !reopened)
            return reopened;
    }
    if (!named || !indexNamed) {
        const Status& why = named ? indexNamed : named;
        if (m_index)
            m_indexStatus = why;
        return Status(why.code(), "the table \"" + m_path + "\" was packed into \"" + done +
                                      "\", which takes the table's name when it is opened "
                                      "again: " +
                                      why.message());
    }
    if (m_index && indexWork.empty()) {
        return noteIndex(m_index->rebuild(
            m_count, [this, buf = std::string()](std::uint32_t r) mutable -> Result<RecordView> {
                Status rs = readRecord(r, buf);
                if (!rs)
                    return rs;
                return view(buf, r);
            }));
    }
    return {};
}

void Table::removePackWork(FileSystem& fs, const std::string& path)
{
    const std::string name = upper(fileOf(path));
    auto dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    Result<std::vector<std::string>> names = fs.list(folderOf(path));
    if (!names)
        return;
    const std::string folder = folderOf(path);
    for (const std::string& n : *names) {
        const std::string u = upper(n);
        if (u.size() <= kPackWork.size() || u.compare(u.size() - kPackWork.size(), kPackWork.size(), ".PACK") != 0)
            continue;
        const std::string base = u.substr(0, u.size() - kPackWork.size());
        if (base == name || base == stem + ".FPT" || base == stem + ".DBT" || base == stem + ".DCT" ||
            base == stem + ".CDX")
            (void)fs.remove(folder.empty() ? n : folder + "/" + n);
    }
}

Status Table::finishPack(FileSystem& fs, const std::string& path)
{
    const std::string done = path + kPackDone;
    if (!fs.exists(done))
        return {};
    const std::string folder = folderOf(path);
    const std::string name = fileOf(path);
    auto dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    auto unfinished = [&](const Status& why) {
        return Status(Code::TableCorrupt, "table \"" + path +
                                              "\" is damaged: an interrupted "
                                              "pack could not be finished: " +
                                              why.message());
    };
    for (const char* ext : {".FPT", ".DBT", ".DCT", ".CDX"}) {
        std::string memo = findIgnoringCase(fs, folder, stem + ext + kPackWork);
        if (memo.empty())
            continue;
        Status s = fs.rename(memo, memo.substr(0, memo.size() - kPackWork.size()));
        if (!s && fs.exists(memo))
            return unfinished(s);
    }
    Status s = fs.rename(done, path);
    // Another process may have finished it first.
    if (!s && fs.exists(done))
        return unfinished(s);
    return {};
}

Status Table::zap()
{
    Status s = ensureExclusive();
    if (!s)
        return s;
    // The header first: from then on the table is empty whatever is left behind it.
    const std::uint32_t count = m_count;
    m_count = 0;
    s = writeHeaderCount();
    if (s)
        s = m_io->flush();
    if (!s) {
        m_count = count;
        m_headerDirty = true; // the cache still holds the old count: write it back
        return s;
    }
    m_headerDirty = false;
    s = m_io->truncate(m_headerLength);
    if (s)
        s = m_io->write(m_headerLength, "\x1A", 1);
    if (s && m_memo)
        s = m_memo->reset();
    if (s)
        s = flush();
    if (!s)
        return s;
    if (m_index)
        return noteIndex(m_index->rebuild(0, [](std::uint32_t) -> Result<RecordView> {
            return Status(Code::RecordOutOfRange, "no records");
        }));
    return {};
}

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
    if (s && m_headerDirty) {
        s = writeHeaderCount();
        if (s)
            s = m_io->flush();
        if (s)
            m_headerDirty = false;
    }
    if (s && m_index)
        s = m_index->flush();
    if (s && m_changing) {
        s = m_fs->remove(m_path + kChanging);
        if (s)
            m_changing = false;
    }
    return s;
}

std::function<Status()> Table::memoFirst()
{
    return [this]() -> Status { return m_memo ? m_memo->flush() : Status(); };
}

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

Status Table::mendIndex()
{
    if (!m_mend || !m_index || m_options.readOnly)
        return {};
    bool locked = false;
    if (!m_options.exclusive) {
        Status s = lockFile();
        if (!s)
            return s;
        locked = true;
    }
    Result<std::uint32_t> count = recordCount();
    Status s = count.status();
    if (s) {
        std::string buf;
        s = m_index->rebuild(*count, [&](std::uint32_t r) -> Result<RecordView> {
            Status rs = readRecord(r, buf);
            if (!rs)
                return rs;
            return view(buf, r);
        });
        if (s.code() == Code::NumericOverflow)
            s = Status();
    }
    if (s)
        s = m_index->flush();
    if (s && !m_changing)
        s = m_fs->remove(m_path + kChanging);
    if (locked)
        (void)unlockFile();
    if (s)
        m_mend = false;
    return s;
}

// ---------------------------------------------------------------- locks

Status Table::lockRecord(std::uint32_t recno)
{
    dropReadAhead();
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

} // namespace zep::store
