#pragma once

#include "shared/store/file.h"

#include <map>
#include <memory>
#include <string>

namespace zep {

// Counts the flushes that reach the file system below, in all and by file.
class CountingFs final : public store::FileSystem {
public:
    class Counted final : public store::File {
    public:
        Counted(std::shared_ptr<store::File> inner, CountingFs* owner)
            : m_inner(std::move(inner)), m_owner(owner)
        {
        }
        const std::string& path() const override { return m_inner->path(); }
        store::Status read(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override
        {
            return m_inner->read(o, b, n, got);
        }
        store::Status write(std::uint64_t o, const void* b, std::size_t n) override
        {
            return m_inner->write(o, b, n);
        }
        store::Status flush() override
        {
            ++m_owner->flushes;
            ++m_owner->byFile[m_inner->path()];
            return m_inner->flush();
        }
        store::Result<std::uint64_t> size() override { return m_inner->size(); }
        store::Status truncate(std::uint64_t l) override { return m_inner->truncate(l); }
        store::Result<bool> tryLock(std::uint64_t o, std::uint64_t l, store::LockKind k) override
        {
            return m_inner->tryLock(o, l, k);
        }
        store::Status unlock(std::uint64_t o, std::uint64_t l) override { return m_inner->unlock(o, l); }

    private:
        std::shared_ptr<store::File> m_inner;
        CountingFs* m_owner;
    };

    // onePerPath: a file opened again by its name is the same object, as the real file system
    // gives it, over a system below that hands out a new object at each open (the memory one).
    explicit CountingFs(std::shared_ptr<store::FileSystem> inner, bool onePerPath = false)
        : m_mem(std::move(inner)), m_onePerPath(onePerPath)
    {
    }

    store::Result<std::shared_ptr<store::File>> open(const std::string& path, store::OpenFlags f) override
    {
        auto inner = m_mem->open(path, f);
        if (!inner)
            return inner.status();
        if (m_onePerPath) {
            auto& kept = m_byPath[path];
            if (!kept)
                kept = std::make_shared<Counted>(*inner, this);
            return std::shared_ptr<store::File>(kept);
        }
        // One wrapper for each file the system below hands out.
        auto& known = m_files[inner->get()];
        std::shared_ptr<Counted> counted = known.lock();
        if (!counted) {
            counted = std::make_shared<Counted>(*inner, this);
            known = counted;
        }
        return std::shared_ptr<store::File>(counted);
    }
    bool exists(const std::string& p) override { return m_mem->exists(p); }
    store::Status remove(const std::string& p) override
    {
        m_byPath.erase(p);
        return m_mem->remove(p);
    }
    store::Status rename(const std::string& a, const std::string& b) override { return m_mem->rename(a, b); }
    store::Result<std::vector<std::string>> list(const std::string& f) override { return m_mem->list(f); }

    int flushes = 0;
    std::map<std::string, int> byFile;

private:
    std::shared_ptr<store::FileSystem> m_mem;
    bool m_onePerPath;
    std::map<const store::File*, std::weak_ptr<Counted>> m_files;
    std::map<std::string, std::shared_ptr<Counted>> m_byPath;
};

} // namespace zep
