#pragma once

#include "shared/lib/errhandle.h"
#include "shared/store/file.h"

#include <memory>

namespace zep
{

// The table engine's steps of the repair of a damaged table (`napraw`): the records the file
// really holds are copied to a backup table, read back from the disk, and only then put back
// into the emptied original. The start-up hands one to errHooks().repairer.
//
// With the header check off (setHeaderCheck(false)) the damaged table is opened taking its
// record count from the file size (store::OpenOptions::trustFileSize), which is the common
// damage of a header that counts more or fewer records than the file holds. copyToBackup
// always opens it so. Copying hides deleted records; memos are copied with their records.
// The table's structural index, when it opens, follows every change; when it does not, the
// data are repaired all the same and the index is left to be rebuilt.
class StoreTableRepairer final : public TableRepairer
{
public:
    explicit StoreTableRepairer(std::shared_ptr<store::FileSystem> fs = store::posixFileSystem());

    // Closes the program's work areas and database containers.
    void closeAll() override;
    void setHeaderCheck(bool on) override { m_headerCheck = on; }
    // Nothing is written to `table`. The backup is a new free table of the same fields (an
    // existing file of its name is not replaced); a copy that fails is removed again.
    std::optional<long long> copyToBackup(const QString& table, const QString& backup) override;
    // Every record and memo of `backup` is read; nullopt when any cannot be.
    std::optional<long long> countRecords(const QString& backup) override;
    bool emptyTable(const QString& table) override;
    bool appendBack(const QString& table, const QString& backup) override;

private:
    std::shared_ptr<store::FileSystem> m_fs;
    bool m_headerCheck = true;
};

} // namespace zep
