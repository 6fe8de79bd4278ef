#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/store/status.h"

// All file access of the engine goes through these two interfaces, so that tests can put a
// failing disk under a table and temporary cursors can live in memory.

namespace zep::store
{

enum class LockKind { Shared, Exclusive };

class File
{
public:
    virtual ~File() = default;
    virtual const std::string& path() const = 0;
    // Reads up to `n` bytes at `offset`; `*got` is less than `n` only at the end of the file.
    virtual Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) = 0;
    // Writes all `n` bytes or fails with Code::WriteFailed (a short write is a failure).
    virtual Status write(std::uint64_t offset, const void* buf, std::size_t n) = 0;
    // Hands what was written to the disk (fdatasync for real files).
    virtual Status flush() = 0;
    virtual Result<std::uint64_t> size() = 0;
    virtual Status truncate(std::uint64_t length) = 0;
    // One attempt at a byte-range lock, never waiting: true when obtained, false when
    // another process holds a conflicting lock. Locks of one process on one file are one
    // set (POSIX semantics): callers keep their own books (see locks.h).
    virtual Result<bool> tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) = 0;
    virtual Status unlock(std::uint64_t offset, std::uint64_t length) = 0;
};

struct OpenFlags {
    bool write = true;     // open for reading and writing (else read-only)
    bool create = false;   // create the file when missing
    bool truncate = false; // empty it after opening
};

class FileSystem
{
public:
    virtual ~FileSystem() = default;
    // A missing file (without `create`) gives Code::FileNotFound, a file that may not be
    // opened Code::FileAccessDenied. Opening one file again in the same process gives the
    // same File object back, because a POSIX lock is dropped when any descriptor of the
    // file closes; a file opened again with `truncate` is emptied all the same.
    virtual Result<std::shared_ptr<File>> open(const std::string& path, OpenFlags flags) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual Status remove(const std::string& path) = 0;
    // Gives the file `from` the name `to` in one step, replacing a file of that name
    // (within one folder: atomic, and made durable before it returns). A File open under
    // `from` stays open and is then known by `to`. Failure: Code::WriteFailed.
    virtual Status rename(const std::string& from, const std::string& to) = 0;
    // Names of the entries of a folder (without the folder).
    virtual Result<std::vector<std::string>> list(const std::string& folder) = 0;
};

// The real file system. The one instance is shared by everything in the process.
std::shared_ptr<FileSystem> posixFileSystem();
// A file system held in memory (temporary cursors, tests); locks are always granted.
std::shared_ptr<FileSystem> memoryFileSystem();

// The existing file of `folder` whose name equals `name` ignoring case; the exact name is
// preferred. Empty when there is none.
std::string findIgnoringCase(FileSystem& fs, const std::string& folder, const std::string& name);

// A write-back cache over a file for a table held exclusively: reads and writes go to
// memory pages and reach the file on flush() (or when the cache grows past its limit).
// Errors of deferred writes are reported by the flush that performs them.
std::shared_ptr<File> bufferedFile(std::shared_ptr<File> inner);
// The same, calling `beforeWriteBack` before any cached page goes to the file (a table
// writes its memo file first, so that no record on the disk points at a memo not yet there).
std::shared_ptr<File> bufferedFile(std::shared_ptr<File> inner, std::function<Status()> beforeWriteBack);

} // namespace zep::store
