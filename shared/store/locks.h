#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "shared/store/file.h"
#include "shared/store/status.h"

// Locks between processes on a table file: POSIX byte-range locks (fcntl) far beyond the
// data, so that they never stand in the way of reading.
//   record n      one byte at kLockBase - n (exclusive)
//   header/file   the header lock is the byte at kLockBase; the file lock covers every
//                 record byte and the header byte, so it conflicts with any record lock
//   open          the byte at kOpenByte: shared opens hold it shared, an exclusive open
//                 holds it exclusive, so an exclusive open and any other open of the file
//                 by another process exclude each other
//   key           one byte at kKeyLockBase + key (exclusive): a hold of something the table
//                 names (a payroll list, say) that no record stands for yet; it conflicts
//                 with no record, header or file lock
// Record bytes follow the FoxPro convention (record n at 0x7FFFFFFE - n). Two processes of
// this program exclude each other; the exclusive-open byte is this engine's own choice.
// POSIX locks belong to the process and are dropped when any descriptor of the file
// closes; the file layer therefore keeps one File per file and process, and the books
// below count what the process holds, so one table releasing a lock never releases a
// lock that another table object of the same process still holds.

namespace zep::store
{

constexpr std::uint64_t kLockBase = 0x7FFFFFFEull;
constexpr std::uint64_t kOpenByte = 0x7FFFFFFFull;
constexpr std::uint32_t kMaxLockRecord = 1000000000u;
constexpr std::uint64_t kKeyLockBase = 0x100000000ull;
constexpr std::uint64_t kMaxLockKey = 0x3FFFFFFFFFFFFFFFull;

// The locks one open table holds. Each acquire is one attempt that never waits (the header
// lock alone is retried for a short, bounded time, because its holders keep it only for the
// few writes of an append). Acquire results: true obtained, false held by another process.
class TableLocks
{
public:
    explicit TableLocks(std::shared_ptr<File> file);
    ~TableLocks();
    TableLocks(const TableLocks&) = delete;
    TableLocks& operator=(const TableLocks&) = delete;

    Result<bool> lockOpen(bool exclusive);
    Result<bool> lockRecord(std::uint32_t recno);
    Status unlockRecord(std::uint32_t recno);
    // The records first..first+count-1 that the process does not hold yet, locked with one
    // request for the run where it can be; `taken` gets those locked here (for
    // unlockRecords). False, with nothing taken, while another process holds any of them.
    Result<bool> lockRecords(std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t>& taken);
    Status unlockRecords(const std::vector<std::uint32_t>& taken);
    Result<bool> lockFile();
    Status unlockFile();
    Result<bool> lockHeader();
    Status unlockHeader();
    // A key is held by one holder at a time, also within the process: false while any other
    // table object of this process or another process holds it.
    Result<bool> lockKey(std::uint64_t key);
    Status unlockKey(std::uint64_t key);
    // Whether some holder (here or in another process) holds the key; nothing is taken.
    Result<bool> keyHeld(std::uint64_t key) const;
    // Releases the record, key and file locks (not the open lock).
    Status unlockAll();
    // Releases everything, the open lock included.
    void releaseAll();

    bool holdsRecord(std::uint32_t recno) const { return m_records.count(recno) != 0; }
    bool holdsFile() const { return m_file; }
    bool holdsKey(std::uint64_t key) const { return m_keys.count(key) != 0; }
    // Whether this process (any table object of it) holds the record or the file lock.
    bool processHoldsRecord(std::uint32_t recno) const;
    const std::set<std::uint32_t>& records() const { return m_records; }
    // Whether any table object of this process has `file` open.
    static bool processHasOpen(const File& file);

private:
    std::shared_ptr<File> m_fileHandle;
    std::set<std::uint32_t> m_records;
    std::set<std::uint64_t> m_keys;
    bool m_file = false;
    int m_header = 0;
    int m_open = 0; // 0 none, 1 shared, 2 exclusive
};

} // namespace zep::store
