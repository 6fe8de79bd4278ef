#include "shared/maintenance/batched_sync.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

// Counts the flushes that reach the file system below.
class CountingFs final : public store::FileSystem {
public:
    class Counted final : public store::File {
    public:
        Counted(std::shared_ptr<store::File> inner, int* flushes)
            : m_inner(std::move(inner)), m_flushes(flushes)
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
            ++*m_flushes;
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
        int* m_flushes;
    };

    store::Result<std::shared_ptr<store::File>> open(const std::string& path, store::OpenFlags f) override
    {
        auto inner = m_mem->open(path, f);
        if (!inner)
            return inner.status();
        auto& known = m_files[path];
        if (!known)
            known = std::make_shared<Counted>(*inner, &flushes);
        return std::shared_ptr<store::File>(known);
    }
    bool exists(const std::string& p) override { return m_mem->exists(p); }
    store::Status remove(const std::string& p) override
    {
        m_files.erase(p);
        return m_mem->remove(p);
    }
    store::Status rename(const std::string& a, const std::string& b) override { return m_mem->rename(a, b); }
    store::Result<std::vector<std::string>> list(const std::string& f) override { return m_mem->list(f); }

    int flushes = 0;

private:
    std::shared_ptr<store::FileSystem> m_mem = store::memoryFileSystem();
    std::map<std::string, std::shared_ptr<store::File>> m_files;
};

// Many flushes of a file reach the disk as one, at syncAll(); what was written is in the file
// at once; a file opened again is the same object; a removed file is not synced.
TEST(BatchedSync, EachFileGoesToTheDiskOnceAtTheEnd)
{
    auto counting = std::make_shared<CountingFs>();
    BatchedSyncFileSystem fs(counting);
    auto a = fs.open("A.DBF", {true, true, false});
    auto b = fs.open("B.DBF", {true, true, false});
    auto gone = fs.open("C.DBF", {true, true, false});
    ASSERT_TRUE(a && b && gone);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE((*a)->write(static_cast<std::uint64_t>(i), "x", 1));
        ASSERT_TRUE((*a)->flush());
        ASSERT_TRUE((*b)->flush());
    }
    ASSERT_TRUE((*gone)->flush());
    EXPECT_EQ(counting->flushes, 0);
    EXPECT_EQ(*(*a)->size(), 10u);
    EXPECT_EQ(fs.open("A.DBF", {true, false, false})->get(), a->get());
    ASSERT_TRUE(fs.remove("C.DBF"));
    EXPECT_EQ(fs.pending(), 2u);

    ASSERT_TRUE(fs.syncAll());
    EXPECT_EQ(counting->flushes, 2);
    EXPECT_EQ(fs.pending(), 0u);
    ASSERT_TRUE(fs.syncAll());
    EXPECT_EQ(counting->flushes, 2);
}

} // namespace
} // namespace zep
