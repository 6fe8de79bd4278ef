/*
 * Copies the live records of a damaged table into a new backup table, reads the backup through,
 * then empties the original and refills it from the backup. Both directions go through
 * copyRecords, which takes field bytes as they are but decodes and encodes memos anew, since a
 * memo reference is valid only within its own memo file. Each step opens its tables by path and
 * lets them go on return, so the steps hand work on through the files alone. The caller keeps the
 * order and checks each result: emptyTable does not look for a backup.
 */
#include "shared/lib/table_repair.h"

#include "shared/lib/table_access.h"
#include "shared/store/cdx_index.h"
#include "shared/store/table.h"

#include <vector>

namespace zep
{

namespace
{

using store::Status;
using store::Table;

// A 'B' field counts as a memo only at 10 bytes; an 8-byte 'B' is plain data and is copied byte
// for byte.
bool isMemoField(const store::FieldDesc& f)
{
    return f.type == 'M' || f.type == 'G' || f.type == 'W' || (f.type == 'B' && f.length == 10);
}

// Field names are not compared: copying raw bytes needs only the same type, offset and length. The
// field counts are compared first, so one index is valid for both lists.
bool sameLayout(const Table& a, const Table& b)
{
    if (a.recordLength() != b.recordLength() || a.fields().size() != b.fields().size())
        return false;
    for (std::size_t i = 0; i < a.fields().size(); ++i) {
        const store::FieldDesc& f = a.fields()[i];
        const store::FieldDesc& g = b.fields()[i];
        if (f.type != g.type || f.offset != g.offset || f.length != g.length)
            return false;
    }
    return true;
}

// Appends to `to` every record of `from` that is not deleted: the bytes of the fields as they
// are, the memos read from one memo file and written to the other. The number appended, or
// nullopt at the first failure.
std::optional<long long> copyRecords(Table& from, Table& to)
{
    if (!sameLayout(from, to))
        return std::nullopt;
    std::vector<int> memos;
    for (std::size_t i = 0; i < from.fields().size(); ++i)
        if (isMemoField(from.fields()[i]))
            memos.push_back(static_cast<int>(i));
    store::Result<std::uint32_t> count = from.recordCount();
    if (!count)
        return std::nullopt;
    const std::string blank = to.blankRecord();
    std::string rec;
    long long copied = 0;
    // Record numbers run from 1 to the count inclusive. An empty table gives 0, which is a success
    // and differs from nullopt.
    for (std::uint32_t r = 1; r <= *count; ++r) {
        if (!from.readRecord(r, rec))
            return std::nullopt;
        // Byte 0 of a record is the deletion flag, '*' for deleted; the copy below gets a blank
        // there whatever else the source held.
        if (rec[0] == '*')
            continue;
        std::string out = rec;
        out[0] = ' ';
        for (int f : memos) {
            const store::FieldDesc& d = from.fields()[f];
            // `out` still carries the source's memo reference, which means nothing in the target's
            // memo file, so blank bytes replace it before the field is encoded. The value is then
            // decoded from `rec`, which keeps the reference intact.
            std::copy(blank.begin() + d.offset, blank.begin() + d.offset + d.length,
                      out.begin() + d.offset);
            store::Result<store::Value> value = from.decodeField(rec, f);
            if (!value || !to.encodeField(out, f, *value))
                return std::nullopt;
        }
        store::Result<std::uint32_t> recno = to.appendBlank();
        if (!recno || !to.writeRecord(*recno, blank, out))
            return std::nullopt;
        ++copied;
    }
    // The number is given only once the flush has succeeded, so a write that fails this late still
    // counts as a failed copy.
    if (!to.flush())
        return std::nullopt;
    return copied;
}

std::string local8(const QString& path)
{
    return path.toStdString();
}

// The table opened exclusively with its structural index attached (when it has one and the
// index opens), as emptying and refilling it need.
store::Result<std::shared_ptr<Table>> openForRepair(const QString& table, bool headerCheck,
                                                    const std::shared_ptr<store::FileSystem>& fs)
{
    store::OpenOptions options;
    options.exclusive = true;
    options.trustFileSize = !headerCheck;
    store::Result<std::shared_ptr<Table>> t = Table::open(local8(table), options, fs);
    if (t)
        (void)store::attachStructuralIndex(**t, fs);
    return t;
}

} // namespace

StoreTableRepairer::StoreTableRepairer(std::shared_ptr<store::FileSystem> fs) : m_fs(std::move(fs))
{
}

// Work areas left open on the table would stand in the way of the exclusive opens in the steps
// that follow.
void StoreTableRepairer::closeAll()
{
    (void)workAreas().closeAll();
    databases().closeAll();
}

std::optional<long long> StoreTableRepairer::copyToBackup(const QString& table,
                                                          const QString& backup)
{
    store::OpenOptions damaged;
    damaged.exclusive = true;
    damaged.trustFileSize = true;
    store::Result<std::shared_ptr<Table>> src = Table::open(local8(table), damaged, m_fs);
    if (!src)
        return std::nullopt;
    store::TableSpec desc;
    desc.fields = (*src)->fields();
    const std::uint8_t v = (*src)->version();
    // Version bytes 0x30 to 0x32 give the FoxPro layout and others, such as 0x03, the DBase3 one.
    // The new table must come out with the same offsets, or copyRecords refuses it.
    desc.layout =
        v == 0x30 || v == 0x31 || v == 0x32 ? store::Layout::FoxPro : store::Layout::DBase3;
    desc.codePage = (*src)->codePage();
    const std::string path = local8(backup);
    // A part of a copy is no backup: it goes, so that no one takes it for one.
    auto removeCopy = [&] {
        (void)m_fs->remove(path);
        // The stem is the path without its last four characters: "x/B.DBF" has 7, so "x/B" is
        // left. The min keeps the subtraction from wrapping below zero on a shorter path.
        const std::string stem =
            path.substr(0, path.size() - std::min<std::size_t>(4, path.size()));
        for (const char* ext : {".FPT", ".DBT"})
            (void)m_fs->remove(stem + ext);
    };
    const Status created = Table::create(path, desc, m_fs);
    if (!created) {
        // FileExists means that the file was there before this call, so it must not be deleted.
        if (created.code() != store::Code::FileExists)
            removeCopy();
        return std::nullopt;
    }
    std::optional<long long> copied;
    {
        // The inner block closes the backup before removeCopy may delete it and before the caller
        // reads it again. If it does not open, `copied` stays empty and the new files are removed.
        store::Result<std::shared_ptr<Table>> dst = Table::open(path, {true, false}, m_fs);
        if (dst)
            copied = copyRecords(**src, **dst);
    }
    if (!copied)
        removeCopy();
    return copied;
}

// Records flagged as deleted would be counted too, but copyRecords writes each one with a blank
// flag, so for a finished backup this number can be compared with the one from copyToBackup.
std::optional<long long> StoreTableRepairer::countRecords(const QString& backup)
{
    store::Result<std::shared_ptr<Table>> t = Table::open(local8(backup), {false, true}, m_fs);
    if (!t)
        return std::nullopt;
    Table& table = **t;
    store::Result<std::uint32_t> count = table.recordCount();
    if (!count)
        return std::nullopt;
    std::string rec;
    for (std::uint32_t r = 1; r <= *count; ++r) {
        if (!table.readRecord(r, rec))
            return std::nullopt;
        for (std::size_t f = 0; f < table.fields().size(); ++f)
            if (isMemoField(table.fields()[f]) && !table.decodeField(rec, static_cast<int>(f)))
                return std::nullopt;
    }
    return *count;
}

bool StoreTableRepairer::emptyTable(const QString& table)
{
    store::Result<std::shared_ptr<Table>> t = openForRepair(table, m_headerCheck, m_fs);
    if (!t)
        return false;
    return (*t)->zap().isOk();
}

// Live records still in the table stay and the backup's are added after them, so emptyTable has to
// come first. A failure midway leaves the records appended so far, so the table must be emptied
// again before another try.
bool StoreTableRepairer::appendBack(const QString& table, const QString& backup)
{
    store::Result<std::shared_ptr<Table>> t = openForRepair(table, m_headerCheck, m_fs);
    if (!t)
        return false;
    if (!(*t)->pack())
        return false;
    store::Result<std::shared_ptr<Table>> from = Table::open(local8(backup), {false, true}, m_fs);
    if (!from)
        return false;
    return copyRecords(**from, **t).has_value();
}

} // namespace zep
