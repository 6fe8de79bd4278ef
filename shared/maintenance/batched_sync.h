#pragma once

#include "shared/store/file.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zep {

// A file system over another that hands each file to the disk once, at syncAll(), instead of
// at every flush: for building a data folder from nothing, where thousands of small steps
// would each wait for the disk. Writes reach the files at once (a killed process loses
// nothing that was written); only the wait for the disk is gathered. Until syncAll() the
// files are not known to be on the disk, so nothing may count on them before it (the
// version file that opens the folder to the work is written after it).
//
// A file opened again is the same File object, as the real file system gives it (POSIX locks
// belong to the process and the file).
class BatchedSyncFileSystem final : public store::FileSystem {
public:
    explicit BatchedSyncFileSystem(std::shared_ptr<store::FileSystem> inner);
    ~BatchedSyncFileSystem() override;

    store::Result<std::shared_ptr<store::File>> open(const std::string& path,
                                                     store::OpenFlags flags) override;
    bool exists(const std::string& path) override { return m_inner->exists(path); }
    store::Status remove(const std::string& path) override;
    store::Status rename(const std::string& from, const std::string& to) override;
    store::Result<std::vector<std::string>> list(const std::string& folder) override
    {
        return m_inner->list(folder);
    }

    // Hands every file flushed since the last call to the disk, once each; the first failure
    // is returned (the other files are handed all the same).
    store::Status syncAll();
    // The files waiting for syncAll().
    std::size_t pending() const { return m_dirty.size(); }

private:
    class Deferred;
    friend class Deferred;
    void noteDirty(const std::shared_ptr<store::File>& inner);

    std::shared_ptr<store::FileSystem> m_inner;
    std::map<const store::File*, std::weak_ptr<Deferred>> m_open;
    // Files flushed and not yet synced, kept open until then.
    std::map<const store::File*, std::shared_ptr<store::File>> m_dirty;
};

} // namespace zep
