#include "shared/maintenance/batched_sync.h"
#include "shared/maintenance/tests/counting_fs.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

// Many flushes of a file reach the disk as one, at syncAll(); what was written is in the file
// at once; a file opened again is the same object; a removed file is not synced.
TEST(BatchedSync, EachFileGoesToTheDiskOnceAtTheEnd)
{
    auto counting = std::make_shared<CountingFs>(store::memoryFileSystem(), true);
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
