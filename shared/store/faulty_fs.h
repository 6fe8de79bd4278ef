#pragma once

#include <cstdint>
#include <memory>

#include "shared/store/file.h"

namespace zep::store
{

// What a FaultyFileSystem does wrong; shared by every file it opened, changeable at any time.
struct Faults {
    // Bytes that may still be written in all; a write beyond it writes what fits (a short
    // write) and then fails as a full disk does. Negative: no limit.
    std::int64_t writeBudget = -1;
    bool failFlush = false;
    bool failTruncate = false;
    bool failOpen = false;
    // Renames that still succeed before every further one fails; negative: no limit.
    int renameBudget = -1;
    std::int64_t writes = 0; // write calls that reached the disk (for checks that none did)
};

// A file system that passes everything to `inner` except the faults set in faults().
class FaultyFileSystem final : public FileSystem
{
public:
    explicit FaultyFileSystem(std::shared_ptr<FileSystem> inner);
    Faults& faults() { return *m_faults; }

    Result<std::shared_ptr<File>> open(const std::string& path, OpenFlags flags) override;
    bool exists(const std::string& path) override { return m_inner->exists(path); }
    Status remove(const std::string& path) override { return m_inner->remove(path); }
    Status rename(const std::string& from, const std::string& to) override;
    Result<std::vector<std::string>> list(const std::string& folder) override
    {
        return m_inner->list(folder);
    }

private:
    std::shared_ptr<FileSystem> m_inner;
    std::shared_ptr<Faults> m_faults;
};

} // namespace zep::store
