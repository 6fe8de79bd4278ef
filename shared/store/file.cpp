/*
 * Implements files and file systems over POSIX calls and over memory, plus a page cache that can
 * be laid over either kind of file. The POSIX open() returns the same object for a file that is
 * already open; the memory one gives a new handle on the same bytes. BufferedFile keeps 64 KB
 * pages in a map: reads and writes go through pageAt(), and writeBack() is the one way from the
 * cache to the inner file. A caller that needs its changes on the disk has to call flush(), which
 * writes back first and then syncs.
 */
#include "shared/store/file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zep::store
{
namespace
{

std::string sysError(const std::string& what, const std::string& path)
{
    return what + " \"" + path + "\": " + std::strerror(errno);
}

// ---------------------------------------------------------------- POSIX

class PosixFile final : public File
{
public:
    PosixFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    // With fcntl locks, closing any descriptor of a file drops every lock the process holds on it.
    // A second PosixFile on the same file would release this one's locks when it goes, so
    // PosixFileSystem::open() shares one object.
    ~PosixFile() override { ::close(m_fd); }

    const std::string& path() const override { return m_path; }

    Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override
    {
        std::size_t done = 0;
        auto* p = static_cast<char*>(buf);
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped.
        // Reaching the end is no error: asking for 100 bytes at offset 950 of a 1000-byte file
        // succeeds with *got = 50.
        while (done < n) {
            ssize_t r = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                *got = done;
                return Status(Code::TableCorrupt, sysError("cannot read", m_path));
            }
            if (r == 0)
                break;
            done += static_cast<std::size_t>(r);
        }
        *got = done;
        return {};
    }

    Status write(std::uint64_t offset, const void* buf, std::size_t n) override
    {
        std::size_t done = 0;
        const auto* p = static_cast<const char*>(buf);
        while (done < n) {
            ssize_t r = ::pwrite(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return Status(Code::WriteFailed, sysError("cannot write", m_path));
            }
            done += static_cast<std::size_t>(r);
        }
        // Set after the bytes are handed over, and cleared in flush() before the sync: a write
        // that ends while a sync is running leaves the flag set, so the next flush() syncs again.
        m_unsynced = true;
        return {};
    }

    // Only a file written since its last sync is synced again.
    Status flush() override
    {
        if (!m_unsynced.exchange(false))
            return {};
        // EINVAL means that the descriptor does not support syncing, which counts as done. After
        // another error the flag goes back up, so the next flush() tries again instead of
        // reporting success.
        if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
            m_unsynced = true;
            return Status(Code::WriteFailed, sysError("cannot flush", m_path));
        }
        return {};
    }

    Result<std::uint64_t> size() override
    {
        struct stat st {
        };
        if (::fstat(m_fd, &st) != 0)
            return Status(Code::TableCorrupt, sysError("cannot stat", m_path));
        return static_cast<std::uint64_t>(st.st_size);
    }

    Status truncate(std::uint64_t length) override
    {
        if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
            return Status(Code::WriteFailed, sysError("cannot truncate", m_path));
        m_unsynced = true;
        return {};
    }

    // Asks without waiting: false means that another process holds a conflicting lock, and the
    // caller decides whether to try again. fcntl locks belong to the process, so a second request
    // from it for a range it holds succeeds and sets the lock's kind anew. A length of 0 reaches
    // to the end of the file, however far it grows.
    Result<bool> tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override
    {
        struct flock fl {
        };
        fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        while (::fcntl(m_fd, F_SETLK, &fl) != 0) {
            if (errno == EINTR)
                continue;
            if (errno == EACCES || errno == EAGAIN)
                return false;
            // A descriptor opened read-only cannot take a write lock.
            if (errno == EBADF)
                return Status(Code::ReadOnly, sysError("cannot lock", m_path));
            return Status(Code::FileLocked, sysError("cannot lock", m_path));
        }
        return true;
    }

    Status unlock(std::uint64_t offset, std::uint64_t length) override
    {
        struct flock fl {
        };
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        if (::fcntl(m_fd, F_SETLK, &fl) != 0)
            return Status(Code::FileLocked, sysError("cannot unlock", m_path));
        return {};
    }

    void setPath(std::string path) { m_path = std::move(path); }

    // Set by open() from the flags of the first open. A later open that asks to write is refused
    // when it is false, because the shared descriptor cannot write.
    bool writable = false;

private:
    int m_fd;
    std::string m_path;
    std::atomic<bool> m_unsynced{false};
};

class PosixFileSystem final : public FileSystem
{
public:
    Result<std::shared_ptr<File>> open(const std::string& path, OpenFlags flags) override
    {
        // Held from the lookup until the entry is in m_open, so two threads opening one file
        // cannot both miss it and end up with two descriptors.
        std::lock_guard<std::mutex> guard(m_mutex);
        struct stat st {
        };
        if (::stat(path.c_str(), &st) == 0) {
            // Device and inode identify the file, so two spellings of a path, or a link to it,
            // lead to the same PosixFile. Its path() stays the one it was first opened with or
            // last renamed to.
            auto it = m_open.find({st.st_dev, st.st_ino});
            if (it != m_open.end()) {
                if (auto file = it->second.lock()) {
                    if (flags.write && !file->writable)
                        return Status(Code::ReadOnly, "\"" + path + "\" is open read-only");
                    if (flags.truncate) {
                        Status s = file->truncate(0);
                        if (!s)
                            return s;
                    }
                    return std::shared_ptr<File>(file);
                }
            }
        } else if (!flags.create) {
            return Status(errno == EACCES ? Code::FileAccessDenied : Code::FileNotFound,
                          sysError("cannot open", path));
        }
        int mode = flags.write ? O_RDWR : O_RDONLY;
        if (flags.create)
            mode |= O_CREAT;
        if (flags.truncate)
            mode |= O_TRUNC;
        int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
        if (fd < 0) {
            Code code = errno == ENOENT ? Code::FileNotFound : Code::FileAccessDenied;
            return Status(code, sysError("cannot open", path));
        }
        // Asked again from the descriptor: the stat above fails for a file that this open has just
        // created, and the key must be that of the file really opened.
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return Status(Code::FileAccessDenied, sysError("cannot open", path));
        }
        auto file = std::make_shared<PosixFile>(fd, path);
        file->writable = flags.write;
        // PosixFile does not take itself out of the map, so entries of closed files are swept out
        // here.
        for (auto it = m_open.begin(); it != m_open.end();)
            it = it->second.expired() ? m_open.erase(it) : std::next(it);
        m_open[{st.st_dev, st.st_ino}] = file;
        return std::shared_ptr<File>(file);
    }

    bool exists(const std::string& path) override
    {
        struct stat st {
        };
        return ::stat(path.c_str(), &st) == 0;
    }

    Status remove(const std::string& path) override
    {
        // A file that is already gone counts as removed, so a clean-up can be repeated. An open
        // PosixFile keeps working on the unlinked file until it is closed.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Status(Code::FileAccessDenied, sysError("cannot remove", path));
        return {};
    }

    Status rename(const std::string& from, const std::string& to) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        struct stat st {
        };
        // The identity is taken before the rename makes the old name vanish. The inode stays the
        // same, so the entry in m_open keeps its key and only the file's path is updated.
        bool known = ::stat(from.c_str(), &st) == 0;
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Status(Code::WriteFailed,
                          sysError("cannot rename", from) + " to \"" + to + "\"");
        if (known) {
            auto it = m_open.find({st.st_dev, st.st_ino});
            if (it != m_open.end())
                if (auto file = it->second.lock())
                    file->setPath(to);
        }
        // The new name reaches the disk with the folder.
        auto slash = to.find_last_of('/');
        // The folder of "data/a.dbf" is "data/"; a bare name lies in ".". If opening or syncing
        // the folder fails, an error is returned although the rename itself has taken place.
        std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Status(Code::WriteFailed, sysError("cannot open the folder", folder));
        int r = ::fsync(fd);
        ::close(fd);
        if (r != 0 && errno != EINVAL)
            return Status(Code::WriteFailed, sysError("cannot flush the folder", folder));
        return {};
    }

    Result<std::vector<std::string>> list(const std::string& folder) override
    {
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir)
            return Status(Code::FileNotFound, sysError("cannot list", folder));
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(dir);
        return names;
    }

private:
    std::mutex m_mutex;
    // Weak, so the map does not keep a file open: the descriptor closes when the last holder lets
    // go.
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<PosixFile>> m_open;
};

// ---------------------------------------------------------------- memory

struct MemData {
    std::string bytes;
};

class MemoryFile final : public File
{
public:
    MemoryFile(std::shared_ptr<MemData> data, std::string path)
        : m_data(std::move(data)), m_path(std::move(path))
    {
    }
    const std::string& path() const override { return m_path; }
    Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override
    {
        const std::string& b = m_data->bytes;
        std::size_t avail = offset >= b.size() ? 0 : std::min<std::size_t>(n, b.size() - offset);
        if (avail)
            std::memcpy(buf, b.data() + offset, avail);
        *got = avail;
        return {};
    }
    Status write(std::uint64_t offset, const void* buf, std::size_t n) override
    {
        std::string& b = m_data->bytes;
        // A write past the end fills the gap with zeros: 4 bytes at offset 10 of a 6-byte file
        // make it 14 long, with zeros at 6 to 9.
        if (b.size() < offset + n)
            b.resize(offset + n, '\0');
        std::memcpy(b.data() + offset, buf, n);
        return {};
    }
    Status flush() override { return {}; }
    Result<std::uint64_t> size() override
    {
        return static_cast<std::uint64_t>(m_data->bytes.size());
    }
    Status truncate(std::uint64_t length) override
    {
        m_data->bytes.resize(length, '\0');
        return {};
    }
    Result<bool> tryLock(std::uint64_t, std::uint64_t, LockKind) override { return true; }
    Status unlock(std::uint64_t, std::uint64_t) override { return {}; }

private:
    std::shared_ptr<MemData> m_data;
    std::string m_path;
};

class MemoryFileSystem final : public FileSystem
{
public:
    Result<std::shared_ptr<File>> open(const std::string& path, OpenFlags flags) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_files.find(path);
        if (it == m_files.end()) {
            if (!flags.create)
                return Status(Code::FileNotFound, "no file \"" + path + "\"");
            it = m_files.emplace(path, std::make_shared<MemData>()).first;
        }
        if (flags.truncate)
            it->second->bytes.clear();
        return std::shared_ptr<File>(std::make_shared<MemoryFile>(it->second, path));
    }
    bool exists(const std::string& path) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_files.count(path) != 0;
    }
    Status remove(const std::string& path) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_files.erase(path);
        return {};
    }
    Status rename(const std::string& from, const std::string& to) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_files.find(from);
        if (it == m_files.end())
            return Status(Code::WriteFailed, "cannot rename \"" + from + "\": no such file");
        std::shared_ptr<MemData> data = it->second;
        // Erasing before assigning lets a rename onto the same name keep the file, whose bytes the
        // local pointer holds meanwhile. A file already under the new name is replaced. Unlike in
        // the POSIX version, open handles go on reporting the old path.
        m_files.erase(it);
        m_files[to] = std::move(data);
        return {};
    }
    Result<std::vector<std::string>> list(const std::string& folder) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<std::string> names;
        // For the folder "data" the prefix is "data/": "data/a.dbf" gives "a.dbf", while
        // "data/old/a.dbf" has a further slash and is left out. Subfolders are not listed
        // themselves.
        std::string prefix = folder.empty() ? "" : folder + "/";
        for (auto& [p, d] : m_files)
            if (p.compare(0, prefix.size(), prefix) == 0 &&
                p.find('/', prefix.size()) == std::string::npos)
                names.push_back(p.substr(prefix.size()));
        return names;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<MemData>> m_files;
};

// ---------------------------------------------------------------- write-back cache

class BufferedFile final : public File
{
public:
    explicit BufferedFile(std::shared_ptr<File> inner, std::function<Status()> before = {})
        : m_inner(std::move(inner)), m_before(std::move(before))
    {
    }
    // Writes back what is still dirty but does not sync, and has no caller to report a failure to;
    // calling flush() beforehand gives both.
    ~BufferedFile() override { (void)writeBack(); }

    const std::string& path() const override { return m_inner->path(); }

    Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override
    {
        Result<std::uint64_t> sz = size();
        if (!sz)
            return sz.status();
        std::size_t avail =
            offset >= *sz ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, *sz - offset));
        auto* out = static_cast<char*>(buf);
        std::size_t done = 0;
        while (done < avail) {
            std::uint64_t pos = offset + done;
            Result<Page*> page = pageAt(pos / kPage);
            if (!page)
                return page.status();
            // A range across a page border is taken in pieces: 10 bytes at offset 65530 are 6 from
            // the end of page 0 and 4 from the start of page 1.
            std::size_t in = static_cast<std::size_t>(pos % kPage);
            std::size_t take = std::min(avail - done, kPage - in);
            std::memcpy(out + done, (*page)->bytes.data() + in, take);
            done += take;
        }
        *got = avail;
        return {};
    }

    Status write(std::uint64_t offset, const void* buf, std::size_t n) override
    {
        Result<std::uint64_t> sz = size();
        if (!sz)
            return sz.status();
        const auto* in = static_cast<const char*>(buf);
        std::size_t done = 0;
        while (done < n) {
            std::uint64_t pos = offset + done;
            // The page is loaded even though it is about to be changed, because it is later
            // written out whole and the bytes around the change must be the file's own.
            Result<Page*> page = pageAt(pos / kPage);
            if (!page)
                return page.status();
            std::size_t at = static_cast<std::size_t>(pos % kPage);
            std::size_t take = std::min(n - done, kPage - at);
            std::memcpy((*page)->bytes.data() + at, in + done, take);
            (*page)->dirty = true;
            done += take;
        }
        m_size = std::max(*sz, offset + n);
        if (m_pages.size() > kMaxPages)
            return writeBack(true);
        return {};
    }

    Status flush() override
    {
        Status s = writeBack();
        if (!s)
            return s;
        return m_inner->flush();
    }

    Result<std::uint64_t> size() override
    {
        // The inner file is asked once. From then on write() and truncate() keep m_size, which may
        // be ahead of the inner file while pages wait; growth through another handle is not
        // noticed.
        if (!m_sizeKnown) {
            Result<std::uint64_t> sz = m_inner->size();
            if (!sz)
                return sz;
            m_size = *sz;
            m_sizeKnown = true;
        }
        return m_size;
    }

    Status truncate(std::uint64_t length) override
    {
        // Dirty pages below the new length have to be in the inner file before the cache is
        // dropped. The cache has to go because a page across the cut would still hold the old
        // bytes, which would show up again if the file later grew.
        Status s = writeBack();
        if (!s)
            return s;
        s = m_inner->truncate(length);
        if (!s)
            return s;
        m_pages.clear();
        m_last = nullptr;
        m_size = length;
        m_sizeKnown = true;
        return {};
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
    static constexpr std::size_t kPage = 64 * 1024;
    static constexpr std::size_t kMaxPages = 256; // 16 MB of table in memory at most

    struct Page {
        std::vector<char> bytes = std::vector<char>(kPage, '\0');
        bool dirty = false;
    };

    // Finds or loads a page. The pointer holds until a later pageAt(), writeBack(true) or
    // truncate() drops the page; adding other pages does not move it, since std::map keeps its
    // elements in place. That is also what lets m_last be a plain pointer.
    Result<Page*> pageAt(std::uint64_t number)
    {
        if (m_last && m_lastNumber == number)
            return m_last;
        auto it = m_pages.find(number);
        if (it != m_pages.end()) {
            m_last = &it->second;
            m_lastNumber = number;
            return m_last;
        }
        if (m_pages.size() >= kMaxPages) {
            // The cache stays bounded also when only read: pages that match the file go
            // first, and when all are changed they are written out.
            for (auto i = m_pages.begin(); i != m_pages.end();)
                i = i->second.dirty ? std::next(i) : m_pages.erase(i);
            m_last = nullptr;
            if (m_pages.size() >= kMaxPages) {
                Status s = writeBack(true);
                if (!s)
                    return s;
            }
        }
        Page& page = m_pages[number];
        std::size_t got = 0;
        // At the end of the file the read is short and the rest of the page keeps the zeros it was
        // created with, so got is not needed.
        Status s = m_inner->read(number * kPage, page.bytes.data(), kPage, &got);
        if (!s) {
            // Left in the map, the page would be found by the next call and taken for the file's
            // content.
            m_pages.erase(number);
            return s;
        }
        m_last = &page;
        m_lastNumber = number;
        return &page;
    }

    // Writes the dirty pages, in file order, up to the file's logical size; with `drop`
    // the cache is emptied afterwards.
    Status writeBack(bool drop = false)
    {
        // The hook runs only when there is a changed page to write, and before the first of them.
        // If it fails, nothing is written and the pages stay dirty for a later attempt.
        if (m_before && std::any_of(m_pages.begin(), m_pages.end(),
                                    [](const auto& p) { return p.second.dirty; })) {
            Status s = m_before();
            if (!s)
                return s;
        }
        for (auto& [number, page] : m_pages) {
            if (!page.dirty)
                continue;
            std::uint64_t start = number * kPage;
            // The last page is cut at the logical size, so its padding does not lengthen the file:
            // with a size of 70000, page 1 starts at 65536 and 4464 bytes are written. The inner
            // min keeps the unsigned subtraction from wrapping.
            std::size_t len = static_cast<std::size_t>(
                std::min<std::uint64_t>(kPage, m_size - std::min(m_size, start)));
            if (len) {
                Status s = m_inner->write(start, page.bytes.data(), len);
                if (!s)
                    return s;
            }
            // Cleared page by page, so after a failure the next call goes on with the page that
            // failed. The drop below is not reached then, and the unwritten pages stay in memory.
            page.dirty = false;
        }
        if (drop) {
            m_pages.clear();
            m_last = nullptr;
        }
        return {};
    }

    std::shared_ptr<File> m_inner;
    std::function<Status()> m_before;
    std::map<std::uint64_t, Page> m_pages;
    Page* m_last = nullptr; // the page used last: records are mostly read one after another
    std::uint64_t m_lastNumber = 0;
    std::uint64_t m_size = 0;
    bool m_sizeKnown = false;
};

} // namespace

std::shared_ptr<FileSystem> posixFileSystem()
{
    // One instance for the process: the map of open files has to be common to all callers for the
    // sharing in open() to work.
    static std::shared_ptr<FileSystem> fs = std::make_shared<PosixFileSystem>();
    return fs;
}

std::shared_ptr<FileSystem> memoryFileSystem()
{
    return std::make_shared<MemoryFileSystem>();
}

// An exact match wins over other spellings. Otherwise the first name in the order of list() that
// differs only in case is returned, and an empty string when there is none or the folder cannot be
// listed.
std::string findIgnoringCase(FileSystem& fs, const std::string& folder, const std::string& name)
{
    std::string exact = folder.empty() ? name : folder + "/" + name;
    if (fs.exists(exact))
        return exact;
    Result<std::vector<std::string>> names = fs.list(folder);
    if (!names)
        return {};
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string want = lower(name);
    for (const std::string& n : *names)
        if (lower(n) == want)
            return folder.empty() ? n : folder + "/" + n;
    return {};
}

std::shared_ptr<File> bufferedFile(std::shared_ptr<File> inner)
{
    return std::make_shared<BufferedFile>(std::move(inner));
}

std::shared_ptr<File> bufferedFile(std::shared_ptr<File> inner, std::function<Status()> beforeWriteBack)
{
    return std::make_shared<BufferedFile>(std::move(inner), std::move(beforeWriteBack));
}

} // namespace zep::store
