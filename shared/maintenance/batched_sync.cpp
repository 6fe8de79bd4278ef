/*
 * Gathers flush requests so that a file flushed many times is synced once. open() wraps the inner
 * file in a Deferred, whose reads, writes and locks pass straight through, while flush() only
 * enters the inner file in `m_dirty`; syncAll() then flushes what was gathered and empties the
 * map. remove() and rename() take out entries whose file is about to vanish. Both maps are keyed
 * by the address of the inner File.
 */
#include "shared/maintenance/batched_sync.h"

namespace zep {

class BatchedSyncFileSystem::Deferred final : public store::File {
public:
    Deferred(BatchedSyncFileSystem* owner, std::shared_ptr<store::File> inner)
        : m_owner(owner), m_inner(std::move(inner))
    {
    }
    const std::string& path() const override { return m_inner->path(); }
    store::Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override
    {
        return m_inner->read(offset, buf, n, got);
    }
    store::Status write(std::uint64_t offset, const void* buf, std::size_t n) override
    {
        return m_inner->write(offset, buf, n);
    }
    // The bytes are in the file already; the wait for the disk comes at syncAll().
    store::Status flush() override
    {
        // Success here means only that the file is noted; a disk error shows first in the result
        // of syncAll().
        m_owner->noteDirty(m_inner);
        return {};
    }
    store::Result<std::uint64_t> size() override { return m_inner->size(); }
    store::Status truncate(std::uint64_t length) override { return m_inner->truncate(length); }
    store::Result<bool> tryLock(std::uint64_t offset, std::uint64_t length,
                                store::LockKind kind) override
    {
        return m_inner->tryLock(offset, length, kind);
    }
    store::Status unlock(std::uint64_t offset, std::uint64_t length) override
    {
        return m_inner->unlock(offset, length);
    }

private:
    // A plain pointer: a handle must not be flushed after its file system is gone.
    BatchedSyncFileSystem* m_owner;
    std::shared_ptr<store::File> m_inner;
};

BatchedSyncFileSystem::BatchedSyncFileSystem(std::shared_ptr<store::FileSystem> inner)
    : m_inner(std::move(inner))
{
}

// Syncs what still waits, but the result is lost; a caller that must know of a failure calls
// syncAll() first.
BatchedSyncFileSystem::~BatchedSyncFileSystem()
{
    (void)syncAll();
}

store::Result<std::shared_ptr<store::File>> BatchedSyncFileSystem::open(const std::string& path,
                                                                        store::OpenFlags flags)
{
    store::Result<std::shared_ptr<store::File>> inner = m_inner->open(path, flags);
    if (!inner)
        return inner.status();
    const store::File* key = inner->get();
    // The weak pointer keeps no file open, and an expired entry is replaced below. A live wrapper
    // owns its inner file, so no other file can take that address meanwhile.
    if (auto it = m_open.find(key); it != m_open.end())
        if (std::shared_ptr<Deferred> known = it->second.lock())
            return std::shared_ptr<store::File>(known);
    auto made = std::make_shared<Deferred>(this, *inner);
    m_open[key] = made;
    return std::shared_ptr<store::File>(made);
}

store::Status BatchedSyncFileSystem::remove(const std::string& path)
{
    // A removed file needs no sync.
    for (auto it = m_dirty.begin(); it != m_dirty.end();) {
        if (it->second->path() == path)
            it = m_dirty.erase(it);
        else
            ++it;
    }
    return m_inner->remove(path);
}

store::Status BatchedSyncFileSystem::rename(const std::string& from, const std::string& to)
{
    // The file replaced by the new name needs no sync.
    std::vector<std::shared_ptr<store::File>> replaced;
    for (auto it = m_dirty.begin(); it != m_dirty.end();) {
        if (it->second->path() == to) {
            replaced.push_back(it->second);
            it = m_dirty.erase(it);
        } else {
            ++it;
        }
    }
    store::Status s = m_inner->rename(from, to);
    // After a failed rename the old file may still be in place, so its sync is owed again.
    if (!s)
        for (auto& file : replaced)
            m_dirty.emplace(file.get(), file);
    return s;
}

void BatchedSyncFileSystem::noteDirty(const std::shared_ptr<store::File>& inner)
{
    // A file already noted stays as it is. The shared pointer keeps it open even when the caller
    // has dropped its handle.
    m_dirty.emplace(inner.get(), inner);
}

store::Status BatchedSyncFileSystem::syncAll()
{
    store::Status first;
    for (auto& [key, file] : m_dirty) {
        const store::Status s = file->flush();
        if (!s && first)
            first = s;
    }
    // Failed files are dropped too; they wait again only after another flush.
    m_dirty.clear();
    return first;
}

} // namespace zep
