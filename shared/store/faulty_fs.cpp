/*
 * Passes file operations to an inner file system and makes them fail on request, as a full disk, a
 * failed sync or a refused rename would. open() wraps the inner file in a FaultyFile that shares
 * the file system's one Faults object. The switches are read at each call, so changing one also
 * affects files already open. Faults counts the writes, truncates and renames that were passed on.
 */
#include "shared/store/faulty_fs.h"

#include <algorithm>

namespace zep::store
{
namespace
{

class FaultyFile final : public File
{
public:
    FaultyFile(std::shared_ptr<File> inner, std::shared_ptr<Faults> faults)
        : m_inner(std::move(inner)), m_faults(std::move(faults))
    {
    }

    const std::string& path() const override { return m_inner->path(); }
    Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override
    {
        return m_inner->read(offset, buf, n, got);
    }
    Status write(std::uint64_t offset, const void* buf, std::size_t n) override
    {
        Faults& f = *m_faults;
        // With a budget of 10, a write of 4 leaves 6; a following write of 8 puts down its first 6
        // bytes, sets the budget to 0 and fails. From then on a write of one byte or more fails
        // with nothing written.
        if (f.writeBudget >= 0 && static_cast<std::int64_t>(n) > f.writeBudget) {
            auto part = static_cast<std::size_t>(f.writeBudget);
            f.writeBudget = 0;
            if (part) {
                ++f.writes;
                (void)m_inner->write(offset, buf, part);
            }
            return Status(Code::WriteFailed,
                          "cannot write \"" + path() + "\": No space left on device");
        }
        if (f.writeBudget >= 0)
            f.writeBudget -= static_cast<std::int64_t>(n);
        ++f.writes;
        return m_inner->write(offset, buf, n);
    }
    Status flush() override
    {
        if (m_faults->failFlush)
            return Status(Code::WriteFailed, "cannot flush \"" + path() + "\"");
        return m_inner->flush();
    }
    Result<std::uint64_t> size() override { return m_inner->size(); }
    Status truncate(std::uint64_t length) override
    {
        if (m_faults->failTruncate)
            return Status(Code::WriteFailed, "cannot truncate \"" + path() + "\"");
        ++m_faults->writes;
        return m_inner->truncate(length);
    }
    Result<bool> tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override
    {
        return m_inner->tryLock(offset, length, kind);
    }
    Status unlock(std::uint64_t offset, std::uint64_t length) override
    {
        return m_inner->unlock(offset, length);
    }

private:
    std::shared_ptr<File> m_inner;
    std::shared_ptr<Faults> m_faults;
};

} // namespace

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner)
    : m_inner(std::move(inner)), m_faults(std::make_shared<Faults>())
{
}

Result<std::shared_ptr<File>> FaultyFileSystem::open(const std::string& path, OpenFlags flags)
{
    // Fails ahead of the inner open, so a create or truncate flag changes nothing on the disk.
    if (m_faults->failOpen)
        return Status(Code::FileAccessDenied, "cannot open \"" + path + "\"");
    Result<std::shared_ptr<File>> inner = m_inner->open(path, flags);
    if (!inner)
        return inner;
    return std::shared_ptr<File>(std::make_shared<FaultyFile>(*inner, m_faults));
}

Status FaultyFileSystem::rename(const std::string& from, const std::string& to)
{
    // Zero stays zero: with a budget of 2, two renames go through and each later one fails,
    // leaving both names as they were.
    if (m_faults->renameBudget == 0)
        return Status(Code::WriteFailed, "cannot rename \"" + from + "\" to \"" + to + "\"");
    if (m_faults->renameBudget > 0)
        --m_faults->renameBudget;
    ++m_faults->writes;
    return m_inner->rename(from, to);
}

} // namespace zep::store
