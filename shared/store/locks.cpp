/*
 * Keeps locks on single bytes and byte ranges of a table file, and counts in one book per File
 * object what the tables of this process hold together. A lock request looks in the book first and
 * goes to the File when the book does not already answer it; a release gives bytes back once the
 * last holder in the process is gone. Each TableLocks also remembers its own share, so it cannot
 * release what another table holds. Record bytes lie just below the header byte, and the file lock
 * spans both, so record, header and file releases check each other's counts before unlocking. One
 * mutex guards all the books.
 */
#include "shared/store/locks.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace zep::store
{
namespace
{

// What the whole process holds on one file.
struct ProcessBook {
    // Maps a record number to how many tables hold it. Entries that reach zero are erased before
    // the mutex is released, because other code takes the mere presence of an entry as a held
    // byte.
    std::map<std::uint32_t, int> records;
    // A set and not a count, because a key has one holder at a time even within the process.
    std::set<std::uint64_t> keys;
    int file = 0;
    int header = 0;
    int openShared = 0;
    int openExclusive = 0;
};

// The books of every file the process has open, with their mutex. Made once and never
// destroyed: a table still open when the program ends (one held by a static) releases its
// locks from its destructor, which may run after every other static is gone.
struct Registry {
    std::mutex mutex;
    std::map<const File*, ProcessBook> books;
};

Registry& registry()
{
    static Registry* const r = new Registry;
    return *r;
}

std::mutex& bookMutex()
{
    return registry().mutex;
}

// The caller must hold bookMutex() while it uses the map or a book taken from it. Indexing with a
// File that has no book yet creates an empty one.
std::map<const File*, ProcessBook>& books()
{
    return registry().books;
}

// The range starts at the byte of the highest lockable record and ends with kLockBase itself, the
// header byte; the extra 1 in the length takes that byte in.
constexpr std::uint64_t kFileLockStart = kLockBase - kMaxLockRecord;
constexpr std::uint64_t kFileLockLength = kMaxLockRecord + 1;

// Valid for 1 to kMaxLockRecord. Record 0 would land on kLockBase, which is the header's byte.
std::uint64_t recordByte(std::uint32_t recno)
{
    return kLockBase - recno;
}

// Unlocks the file-lock range except the bytes the process still holds by themselves.
Status unlockRangeKeeping(File& file, const ProcessBook& book)
{
    // Start of the stretch not yet dealt with. With records 7 and 3 held, the stretches freed are
    // [start, kLockBase-7), [kLockBase-6, kLockBase-3) and then from kLockBase-2 up to the header
    // byte, which is included when no one holds the header.
    std::uint64_t from = kFileLockStart;
    auto release = [&](std::uint64_t to) -> Status { // [from, to)
        // Neighbouring held records leave an empty stretch between them: after record 7, from is
        // kLockBase-6, which is also the byte of record 6, so there is nothing to unlock.
        if (to > from)
            return file.unlock(from, to - from);
        return {};
    };
    // Record bytes descend as record numbers rise: walk them from the highest number.
    for (auto it = book.records.rbegin(); it != book.records.rend(); ++it) {
        std::uint64_t b = recordByte(it->first);
        Status s = release(b);
        if (!s)
            return s;
        from = b + 1;
    }
    if (book.header > 0)
        return release(kLockBase);
    return release(kLockBase + 1);
}

} // namespace

TableLocks::TableLocks(std::shared_ptr<File> file) : m_fileHandle(std::move(file)) {}

TableLocks::~TableLocks()
{
    releaseAll();
}

// Returns false, not an error, when the file is in use in a conflicting way. A table that is
// already open gets true at once and keeps the mode it has.
Result<bool> TableLocks::lockOpen(bool exclusive)
{
    std::lock_guard<std::mutex> guard(bookMutex());
    ProcessBook& book = books()[m_fileHandle.get()];
    if (m_open)
        return true;
    // Within the process: an exclusive open excludes any other open, as across processes.
    if (book.openExclusive > 0 || (exclusive && book.openShared > 0))
        return false;
    Result<bool> got =
        m_fileHandle->tryLock(kOpenByte, 1, exclusive ? LockKind::Exclusive : LockKind::Shared);
    if (!got || !*got)
        return got;
    if (exclusive)
        ++book.openExclusive;
    else
        ++book.openShared;
    // 1 stands for shared and 2 for exclusive; releaseAll uses it to lower the matching count.
    m_open = exclusive ? 2 : 1;
    return true;
}

Result<bool> TableLocks::lockRecord(std::uint32_t recno)
{
    if (recno == 0 || recno > kMaxLockRecord)
        return Status(Code::RecordOutOfRange,
                      "record " + std::to_string(recno) + " cannot be locked");
    std::lock_guard<std::mutex> guard(bookMutex());
    // A table holds a record once however often it asks, so a single unlockRecord undoes repeated
    // calls.
    if (m_records.count(recno))
        return true;
    ProcessBook& book = books()[m_fileHandle.get()];
    int& count = book.records[recno];
    // The byte is requested just for the first holder, and not at all under a file lock, whose
    // range already covers it.
    if (count == 0 && book.file == 0) {
        Result<bool> got = m_fileHandle->tryLock(recordByte(recno), 1, LockKind::Exclusive);
        if (!got || !*got) {
            // The lookup above created an entry with count zero. Left in place, it would make
            // processHoldsRecord and unlockRangeKeeping treat the record as held.
            book.records.erase(recno);
            return got;
        }
    }
    ++count;
    m_records.insert(recno);
    return true;
}

Status TableLocks::unlockRecord(std::uint32_t recno)
{
    std::lock_guard<std::mutex> guard(bookMutex());
    if (!m_records.erase(recno))
        return {};
    ProcessBook& book = books()[m_fileHandle.get()];
    auto it = book.records.find(recno);
    if (it == book.records.end())
        return {};
    if (--it->second > 0)
        return {};
    book.records.erase(it);
    // Under a file lock the byte has to stay locked as part of the range. With its entry gone from
    // the book, unlockFile will free it later.
    if (book.file == 0)
        return m_fileHandle->unlock(recordByte(recno), 1);
    return {};
}

// Locks the whole run or nothing. On success taken lists the records this call locked itself,
// which is what unlockRecords expects back; it stays empty when a file lock already covers them.
Result<bool> TableLocks::lockRecords(std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t>& taken)
{
    taken.clear();
    if (count == 0)
        return true;
    const std::uint32_t last = first + count - 1;
    // The sum is unsigned and wraps, so an overflowing run shows up as last < first: first 5 with
    // count 4294967295 gives last 3.
    if (first == 0 || last < first || last > kMaxLockRecord)
        return Status(Code::RecordOutOfRange, "record " + std::to_string(last) + " cannot be locked");
    std::lock_guard<std::mutex> guard(bookMutex());
    ProcessBook& book = books()[m_fileHandle.get()];
    if (book.file > 0)
        return true;
    // The first held record at or after first; if it lies beyond last, nothing in the run is held.
    // For records 10 to 12 the single request then starts at kLockBase-12 and covers 3 bytes, up
    // to kLockBase-10.
    auto held = book.records.lower_bound(first);
    const bool noneHeld = held == book.records.end() || held->first > last;
    if (noneHeld) {
        // Record bytes descend as numbers rise: the run's bytes are one range.
        Result<bool> got = m_fileHandle->tryLock(recordByte(last), count, LockKind::Exclusive);
        if (!got || !*got)
            return got;
        for (std::uint32_t r = first; r <= last; ++r) {
            book.records[r] = 1;
            m_records.insert(r);
            taken.push_back(r);
        }
        return true;
    }
    for (std::uint32_t r = first; r <= last; ++r) {
        // Records the process already holds are passed over with their count unchanged and are
        // left out of taken, so the rollback below does not touch them.
        if (book.records.count(r))
            continue;
        Result<bool> got = m_fileHandle->tryLock(recordByte(r), 1, LockKind::Exclusive);
        if (!got || !*got) {
            for (std::uint32_t t : taken) {
                book.records.erase(t);
                m_records.erase(t);
                (void)m_fileHandle->unlock(recordByte(t), 1);
            }
            taken.clear();
            return got;
        }
        book.records[r] = 1;
        m_records.insert(r);
        taken.push_back(r);
    }
    return true;
}

Status TableLocks::unlockRecords(const std::vector<std::uint32_t>& taken)
{
    if (taken.empty())
        return {};
    std::lock_guard<std::mutex> guard(bookMutex());
    ProcessBook& book = books()[m_fileHandle.get()];
    std::vector<std::uint32_t> freed;
    for (std::uint32_t r : taken) {
        // Skips records this table no longer holds, and also a number that appears twice in the
        // list.
        if (!m_records.erase(r))
            continue;
        auto it = book.records.find(r);
        if (it == book.records.end() || --it->second > 0)
            continue;
        book.records.erase(it);
        freed.push_back(r);
    }
    if (book.file > 0 || freed.empty())
        return {};
    // Consecutive records are freed in one call: 5, 6, 7 gives 7 - 5 + 1 = 3, equal to the size,
    // so 3 bytes go from the byte of record 7 upwards. With a gap the sizes differ and each byte
    // is unlocked separately.
    const bool run = freed.back() >= freed.front() && freed.back() - freed.front() + 1 == freed.size();
    if (run)
        return m_fileHandle->unlock(recordByte(freed.back()), freed.size());
    Status first;
    for (std::uint32_t r : freed) {
        Status s = m_fileHandle->unlock(recordByte(r), 1);
        if (!s && first)
            first = s;
    }
    return first;
}

Result<bool> TableLocks::lockFile()
{
    std::lock_guard<std::mutex> guard(bookMutex());
    if (m_file)
        return true;
    ProcessBook& book = books()[m_fileHandle.get()];
    if (book.file == 0) {
        Result<bool> got =
            m_fileHandle->tryLock(kFileLockStart, kFileLockLength, LockKind::Exclusive);
        if (!got || !*got)
            return got;
    }
    ++book.file;
    m_file = true;
    return true;
}

Status TableLocks::unlockFile()
{
    std::lock_guard<std::mutex> guard(bookMutex());
    if (!m_file)
        return {};
    m_file = false;
    ProcessBook& book = books()[m_fileHandle.get()];
    if (--book.file > 0)
        return {};
    // The range cannot be dropped as a whole, since records or the header may have been locked by
    // themselves before or during the file lock.
    return unlockRangeKeeping(*m_fileHandle, book);
}

// Calls nest: each success needs its own unlockHeader. The header byte is part of the file lock's
// range, so either lock held in the process is enough to grant it without asking the File.
Result<bool> TableLocks::lockHeader()
{
    using namespace std::chrono_literals;
    for (int attempt = 0;; ++attempt) {
        {
            // The guard ends with this block, so the mutex is free during the sleep and other
            // threads can release what this one waits for. There are up to 51 tries with 50 pauses
            // of 5 ms between them.
            std::lock_guard<std::mutex> guard(bookMutex());
            ProcessBook& book = books()[m_fileHandle.get()];
            if (book.header > 0 || book.file > 0) {
                ++book.header;
                ++m_header;
                return true;
            }
            Result<bool> got = m_fileHandle->tryLock(kLockBase, 1, LockKind::Exclusive);
            if (!got)
                return got;
            if (*got) {
                ++book.header;
                ++m_header;
                return true;
            }
        }
        // About a quarter of a second in all, then the caller hears that the file is busy.
        if (attempt >= 50)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

Status TableLocks::unlockHeader()
{
    std::lock_guard<std::mutex> guard(bookMutex());
    if (m_header == 0)
        return {};
    --m_header;
    ProcessBook& book = books()[m_fileHandle.get()];
    // The byte stays locked while another holder remains or the file lock covers it; in the latter
    // case unlockFile releases it.
    if (--book.header > 0 || book.file > 0)
        return {};
    return m_fileHandle->unlock(kLockBase, 1);
}

// Unlike a record, a key already held in the process is refused with false, even to the table that
// holds it.
Result<bool> TableLocks::lockKey(std::uint64_t key)
{
    if (key > kMaxLockKey)
        return Status(Code::InvalidArgument, "key " + std::to_string(key) + " cannot be locked");
    std::lock_guard<std::mutex> guard(bookMutex());
    ProcessBook& book = books()[m_fileHandle.get()];
    if (book.keys.count(key))
        return false;
    Result<bool> got = m_fileHandle->tryLock(kKeyLockBase + key, 1, LockKind::Exclusive);
    if (!got || !*got)
        return got;
    book.keys.insert(key);
    m_keys.insert(key);
    return true;
}

Status TableLocks::unlockKey(std::uint64_t key)
{
    std::lock_guard<std::mutex> guard(bookMutex());
    if (!m_keys.erase(key))
        return {};
    books()[m_fileHandle.get()].keys.erase(key);
    return m_fileHandle->unlock(kKeyLockBase + key, 1);
}

Result<bool> TableLocks::keyHeld(std::uint64_t key) const
{
    if (key > kMaxLockKey)
        return Status(Code::InvalidArgument, "key " + std::to_string(key) + " cannot be locked");
    std::lock_guard<std::mutex> guard(bookMutex());
    ProcessBook& book = books()[m_fileHandle.get()];
    if (book.keys.count(key))
        return true;
    // The book knows just this process, so other holders are found by trying the lock: a refusal
    // means held, and a success is undone at once.
    Result<bool> got = m_fileHandle->tryLock(kKeyLockBase + key, 1, LockKind::Exclusive);
    if (!got)
        return got;
    if (!*got)
        return true;
    Status s = m_fileHandle->unlock(kKeyLockBase + key, 1);
    if (!s)
        return s;
    return false;
}

// Uses find so that asking about a file does not create a book for it.
bool TableLocks::processHasOpen(const File& file)
{
    std::lock_guard<std::mutex> guard(bookMutex());
    auto it = books().find(&file);
    return it != books().end() && (it->second.openShared > 0 || it->second.openExclusive > 0);
}

// Answers for every table sharing this File object, not just this one, and counts a file lock as
// holding each record.
bool TableLocks::processHoldsRecord(std::uint32_t recno) const
{
    std::lock_guard<std::mutex> guard(bookMutex());
    const ProcessBook& book = books()[m_fileHandle.get()];
    return book.file > 0 || book.records.count(recno) != 0;
}

// Releases keys, records and the file lock but leaves header and open locks alone. It carries on
// after a failure and returns the first one; the loops still end, because each unlock call removes
// its entry from the table's set before it can fail.
Status TableLocks::unlockAll()
{
    Status first;
    while (!m_keys.empty()) {
        Status s = unlockKey(*m_keys.begin());
        if (!s && first)
            first = s;
    }
    while (!m_records.empty()) {
        Status s = unlockRecord(*m_records.begin());
        if (!s && first)
            first = s;
    }
    Status s = unlockFile();
    if (!s && first)
        first = s;
    return first;
}

void TableLocks::releaseAll()
{
    (void)unlockAll();
    while (m_header > 0)
        (void)unlockHeader();
    // Taken only now because the unlock calls above lock the same mutex, which is not recursive.
    std::lock_guard<std::mutex> guard(bookMutex());
    if (m_open) {
        ProcessBook& book = books()[m_fileHandle.get()];
        if (m_open == 2)
            --book.openExclusive;
        else
            --book.openShared;
        // The open byte is shared by the tables on this File, so it is unlocked when the last of
        // them closes.
        if (book.openExclusive == 0 && book.openShared == 0)
            (void)m_fileHandle->unlock(kOpenByte, 1);
        m_open = 0;
        // The book is keyed by address, so an empty one is removed before a later File can be
        // created at the same place.
        if (book.openExclusive == 0 && book.openShared == 0 && book.records.empty() &&
            book.keys.empty() && book.file == 0 && book.header == 0)
            books().erase(m_fileHandle.get());
    }
}

} // namespace zep::store
