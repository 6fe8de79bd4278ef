// Pack and zap: a table rewritten without its deleted records, or emptied, as durability.h
// says (all or nothing for table, memo and index).
#include "shared/store/table.h"

#include <cstring>

#include "shared/store/table_bytes.h"

namespace zep::store
{

using namespace table_detail;
using namespace std::string_view_literals;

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

} // namespace zep::store
