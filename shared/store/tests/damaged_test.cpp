// Damaged, foreign and half-written files: each gives a clear error naming the file, or is
// mended, never a crash or a wrong record.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shared/store/cdx.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/dbc.h"
#include "shared/store/faulty_fs.h"
#include "shared/store/table.h"
#include "shared/store/tests/test_dir.h"

namespace zep::store
{
namespace
{

using testing::readBytes;
using testing::field;
using testing::TempDir;
using testing::writeBytes;

// Puts the low byte first, so 00 04 00 00 reads as 1024. Each byte is made unsigned before it is
// widened, because plain char may be signed and 0x80 would then set the higher bits too.
std::uint32_t le32At(const std::string& b, std::size_t at)
{
    return std::uint32_t(static_cast<unsigned char>(b[at])) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 3])) << 24);
}
void putLe32At(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<char>(v >> (8 * i));
}

// Zero padding makes text order equal number order: key10(42) is "K000000042". Callers can count
// upwards and the keys arrive sorted, ten characters each up to 999999999.
std::string key10(int n)
{
    char k[16];
    std::snprintf(k, sizeof k, "K%09d", n);
    return k;
}

// An index with one tag of `count` ten-byte keys (several levels when count is large).
std::string makeIndex(const TempDir& dir, int count)
{
    const std::string path = dir.file("T.CDX");
    auto f = CdxFile::create(path);
    EXPECT_TRUE(f);
    CdxTagSpec tableDef;
    tableDef.name = "KOD";
    tableDef.expression = "kod";
    tableDef.keyLength = 10;
    CdxKeyBatch batch(10);
    for (int i = 1; i <= count; ++i)
        batch.add(key10(i), std::uint32_t(i));
    EXPECT_TRUE((*f)->addTag(tableDef, std::move(batch)));
    return path;
}

// Asks the library for the tag's header offset, then reads the root's offset from the first four
// raw bytes there. The index must hold exactly one tag, as makeIndex leaves it.
std::uint32_t rootOf(const std::string& path)
{
    auto f = CdxFile::open(path);
    EXPECT_TRUE(f);
    auto tags = (*f)->tags();
    EXPECT_TRUE(tags && tags->size() == 1);
    return le32At(readBytes(path), tags->front().headerOffset);
}

TEST(DamagedIndex, AFreeListNamingAPageInUseIsReportedNotReused)
{
    TempDir dir;
    const std::string path = makeIndex(dir, 400);
    std::string bytes = readBytes(path);
    putLe32At(bytes, 4, rootOf(path)); // the file's free list now starts at the tag's root
    writeBytes(path, bytes);
    auto f = CdxFile::open(path);
    ASSERT_TRUE(f);
    Status s;
    // A new page is needed when a node splits, so a single insert may not touch the free list. The
    // loop runs until an insert fails; if none does, s stays good and the code check below fails.
    for (int i = 401; s && i < 2000; ++i)
        s = (*f)->insert("KOD", key10(i), std::uint32_t(i));
    EXPECT_EQ(s.code(), Code::IndexMismatch) << s.message();
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
}

// Changes bytes of the interior root node of makeIndex's file; `at` counts from the node.
void damageRoot(const std::string& path, std::size_t at, const std::string& with)
{
    std::string bytes = readBytes(path);
    const std::uint32_t root = rootOf(path);
    // Value 2 in the node's first byte marks a leaf, and the callers' offsets fit an interior node
    // only. That is why they build 400 keys: the root of a small index may itself be a leaf.
    ASSERT_EQ(bytes[root] & 2, 0) << "the root should be an interior node";
    bytes.replace(root + at, with.size(), with);
    writeBytes(path, bytes);
}

TEST(DamagedIndex, AnInteriorNodeWithoutEntriesFailsTheCheck)
{
    TempDir dir;
    const std::string path = makeIndex(dir, 400);
    // The string is built by length because a literal "\0" would convert to an empty string, and
    // damageRoot would then change nothing.
    damageRoot(path, 2, std::string(2, '\0')); // its key count
    auto f = CdxFile::open(path);
    ASSERT_TRUE(f);
    Status s = (*f)->verify();
    EXPECT_EQ(s.code(), Code::IndexMismatch);
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
}

// The byte changed is the highest of the child's offset, which becomes 0x7F000000 or more, about 2
// GB and far past the end of this file. The rebuild has to draw its keys from the batch, not from
// the old tree.
TEST(DamagedIndex, ATagWhoseTreeCannotBeWalkedIsRebuiltAllTheSame)
{
    // A flush cut short wrote an interior node before the pages it points at.
    TempDir dir;
    const std::string path = makeIndex(dir, 400);
    // The first child's offset, big-endian after the ten-byte key and the record number.
    damageRoot(path, 12 + 10 + 4, "\x7F");
    auto f = CdxFile::open(path);
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)->verify().code(), Code::IndexMismatch);
    CdxKeyBatch batch(10);
    for (int i = 1; i <= 400; ++i)
        batch.add(key10(i), std::uint32_t(i));
    ASSERT_TRUE((*f)->rebuildTag("KOD", std::move(batch)));
    EXPECT_TRUE((*f)->verify());
    // The first handle is still open here, so the rebuilt tree must already be in the file and not
    // just in that handle's memory.
    auto again = CdxFile::open(path);
    ASSERT_TRUE(again);
    EXPECT_TRUE((*again)->verify());
    auto c = (*again)->cursor("KOD");
    EXPECT_EQ(*c->seek(key10(1), true), 1u);
    EXPECT_EQ(*c->seek(key10(400), true), 400u);
}

TEST(DamagedIndex, EveryTagListedOpensAlsoWhenTheFileSpellsItInLowerCase)
{
    TempDir dir;
    const std::string path = makeIndex(dir, 10);
    std::string bytes = readBytes(path);
    // The directory leaf (the file header's root) keeps the one name whole.
    const std::uint32_t dirRoot = le32At(bytes, 0);
    // find may run on to the end of the file, so the assert below holds the match to the 512-byte
    // directory page. No match gives npos, which fails the same assert.
    const std::size_t at = bytes.find("KOD", dirRoot);
    ASSERT_LT(at, std::size_t(dirRoot + 512));
    bytes.replace(at, 3, "kod");
    writeBytes(path, bytes);
    auto f = CdxFile::open(path);
    ASSERT_TRUE(f);
    auto tags = (*f)->tags();
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 1u);
    for (const CdxTagInfo& t : *tags) {
        SCOPED_TRACE(t.name);
        auto c = (*f)->cursor(t.name);
        ASSERT_NE(c, nullptr);
        Result<std::uint32_t> first = c->first();
        ASSERT_TRUE(first) << first.status().message();
        EXPECT_EQ(*first, 1u);
        EXPECT_NE((*f)->cursor("KOD"), nullptr);
    }
}

TEST(DamagedContainer, CatalogueFieldsOfAnotherTypeAreAnErrorAtOpen)
{
    TempDir dir;
    const std::string path = dir.file("KADRY.DBC");
    ASSERT_TRUE(Database::create(path));
    std::string bytes = readBytes(path);
    ASSERT_EQ(bytes.substr(32, 8), std::string("OBJECTID"));
    bytes[32 + 11] = 'C'; // OBJECTID I(4) becomes C(4): the record keeps its length
    writeBytes(path, bytes);
    auto db = Database::open(path, false);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.status().code(), Code::TableCorrupt);
    EXPECT_NE(db.status().message().find("KADRY.DBC"), std::string::npos) << db.status().message();
    EXPECT_NE(db.status().message().find("OBJECTID"), std::string::npos) << db.status().message();
    // A name field marked binary.
    bytes[32 + 11] = 'I';
    // The first field has its type back, so only the new damage can be reported. The fourth
    // descriptor starts at 32 + 3 * 32 = 128, and its flag byte is 18 further on, at 146.
    ASSERT_EQ(bytes.substr(32 + 3 * 32, 10), std::string("OBJECTNAME"));
    bytes[32 + 3 * 32 + 18] = 0x04;
    writeBytes(path, bytes);
    db = Database::open(path, false);
    ASSERT_FALSE(db);
    EXPECT_NE(db.status().message().find("OBJECTNAME"), std::string::npos) << db.status().message();
}

TEST(DamagedContainer, AContainerWorksOnTheFileSystemItIsGiven)
{
    auto fs = memoryFileSystem();
    ASSERT_TRUE(Database::create("KADRY.DBC", false, fs));
    auto db = Database::open("KADRY.DBC", false, fs);
    ASSERT_TRUE(db) << db.status().message();
    auto rows = (*db)->rows();
    ASSERT_TRUE(rows) << rows.status().message();
    EXPECT_FALSE(rows->empty());
    // The name is relative, so an index that went past the given file system would turn up in the
    // working directory.
    EXPECT_FALSE(posixFileSystem()->exists("KADRY.DCX"));
}

// Both 12345678901234567890 and 9999999999999999999 exceed 9223372036854775807, the largest signed
// 64-bit integer, so gathering the digits in one would overflow. A double cannot hold all these
// digits either, hence the comparison with a small tolerance.
TEST(DamagedTable, NumbersOfNineteenAndTwentyDigitsReadAsTheirValue)
{
    const std::pair<const char*, double> cases[] = {
        {"12345678901234567890", 12345678901234567890.0},
        {"-1234567890123456789", -1234567890123456789.0},
        {" 9999999999999999999", 9999999999999999999.0},
        {"      12345678901234", 12345678901234.0},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        Value v = parseNumber(text);
        ASSERT_EQ(v.kind(), Value::Kind::Number);
        EXPECT_DOUBLE_EQ(v.number(), want);
    }
}

// KOD 1..n with memos, every third deleted, a tag on KOD.
std::string makeIndexedTable(const TempDir& dir, int n)
{
    const std::string path = dir.file("PRAC.DBF");
    TableSpec desc;
    desc.fields = {field("KOD", 'N', 6), field("UWAGI", 'M', 4)};
    desc.flags = kFlagStructuralIndex;
    EXPECT_TRUE(Table::create(path, desc));
    auto t = Table::open(path, {true, false});
    EXPECT_TRUE(t);
    auto idx = CdxIndex::create(structuralIndexPath(path), (*t)->fields());
    // The table is still empty, so there are no records to count and no reader to pass. The index
    // is attached before the first append, and the keys enter it as the cursor writes.
    EXPECT_TRUE((*idx)->addTag({"KOD", "str(kod,6)", "", false}, 0, nullptr));
    (*t)->setIndex(std::move(*idx));
    Cursor c(*t);
    for (int k = 1; k <= n; ++k) {
        EXPECT_TRUE(c.appendBlank());
        EXPECT_TRUE(c.replace("KOD", k));
        EXPECT_TRUE(c.replace("UWAGI", "memo " + std::to_string(k)));
        if (k % 3 == 0) {
            EXPECT_TRUE(c.deleteRecord());
        }
    }
    return path;
}

// Each key seeks the record that holds it, with its own memo.
void expectSeeksRight(const std::string& path, int n)
{
    auto t = Table::open(path, {false, false});
    ASSERT_TRUE(t) << t.status().message();
    ASSERT_TRUE(attachStructuralIndex(**t));
    Cursor c(*t);
    ASSERT_TRUE(c.setOrder(1));
    for (int k = 1; k <= n; ++k) {
        // Deleted keys are gone after a finished pack but present after an undone one, so they are
        // passed over. The rest expose a stale index: packing 12 records moves KOD 4 from record 4
        // to record 3.
        if (k % 3 == 0)
            continue;
        SCOPED_TRACE(k);
        char key[8];
        // Matches str(kod,6), which is right-aligned in six places: 4 becomes five blanks and then
        // "4".
        std::snprintf(key, sizeof key, "%6d", k);
        Result<bool> found = c.seek(key, true);
        ASSERT_TRUE(found && *found);
        EXPECT_EQ(c.get("KOD")->number(), k);
        EXPECT_EQ(c.get("UWAGI")->text(), "memo " + std::to_string(k));
    }
}

TEST(InterruptedPack, StoppedAfterItsFirstRenameTheIndexFollowsTheTable)
{
    // Each rename that is let through before the disk fails: 1 stops after the table's
    // "packed" name (the memo's failing rename undoes the pack), 2 after the memo's (the pack
    // is done, the next open finishes it), 3 after the index's.
    for (int renames : {1, 2, 3}) {
        SCOPED_TRACE(renames);
        TempDir dir;
        const std::string path = makeIndexedTable(dir, 12);
        auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
        {
            auto t = Table::open(path, {true, false}, fs);
            ASSERT_TRUE(t);
            ASSERT_TRUE(attachStructuralIndex(**t, fs));
            fs->faults().renameBudget = renames;
            // The call fails for each of the three budgets, also for 2 and 3, where the packed
            // table is the one that is kept.
            EXPECT_FALSE((*t)->pack());
            // Faults are cleared inside the block so that closing the table meets a working disk.
            // The block ends before the file is opened again.
            fs->faults() = Faults{};
        }
        expectSeeksRight(path, 12);
        auto t = Table::open(path);
        // Deleted records count too: an undone pack still has all 12, a finished one has lost 3,
        // 6, 9 and 12.
        EXPECT_EQ(*(*t)->recordCount(), renames == 1 ? 12u : 8u);
        EXPECT_FALSE(std::filesystem::exists(path + ".packed"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("PRAC.CDX.pack")));
    }
}

TEST(InterruptedPack, WorkFilesOfAPackStoppedBeforeItWasDoneAreRemoved)
{
    TempDir dir;
    const std::string path = makeIndexedTable(dir, 6);
    // The names end in ".pack", not ".packed", so no rename had happened yet and the old files
    // still hold the data. Taking up any of these would break the seeks, as their content is no
    // table, memo or index.
    for (const char* work : {"PRAC.DBF.pack", "PRAC.FPT.pack", "PRAC.CDX.pack"})
        writeBytes(dir.file(work), "half written");
    expectSeeksRight(path, 6);
    for (const char* work : {"PRAC.DBF.pack", "PRAC.FPT.pack", "PRAC.CDX.pack"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(work))) << work;
}

TEST(ForeignIndex, DateTimeKeysAndForConditionsOpenWithEveryTag)
{
    TempDir dir;
    const std::string path = dir.file("SALE.DBF");
    TableSpec desc;
    desc.fields = {field("FACILITY", 'C', 10), field("ZAPIS", 'T', 8)};
    desc.flags = kFlagStructuralIndex;
    ASSERT_TRUE(Table::create(path, desc));
    // The spellings try out the conditions: mixed case, a trailing blank that TRIM removes, and a
    // leading blank that it keeps, which leaves record 5 out of the AUDIO tag.
    const char* facilities[] = {"audio", "Video", "AUDIO ", "hall", " audio"};
    {
        auto t = Table::open(path, {true, false});
        ASSERT_TRUE(t);
        Cursor c(*t);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("FACILITY", facilities[i]));
            // The time of day is in milliseconds and falls from 5 hours in record 1 to 1 hour in
            // record 5, so time order is record order reversed.
            ASSERT_TRUE(c.replace("ZAPIS", DateTime{{2024, 3, 1}, (5 - i) * 3600000}));
        }
        auto idx = CdxIndex::create(structuralIndexPath(path), (*t)->fields());
        ASSERT_TRUE(idx);
        std::string buf;
        // Lets addTag read the records that are already in the table. buf is declared outside so
        // that its bytes outlast the call that returns the view; the next call overwrites them.
        auto records = [&](std::uint32_t r) -> Result<RecordView> {
            Status s = (*t)->readRecord(r, buf);
            if (!s)
                return s;
            return (*t)->view(buf, r);
        };
        ASSERT_TRUE((*idx)->addTag({"ZAPIS", "zapis", "", false}, 5, records));
        ASSERT_TRUE((*idx)->addTag({"AUDIO", "facility", "TRIM(UPPER(facility))==\"AUDIO\"", false}, 5,
                                   records));
        ASSERT_TRUE((*idx)->addTag({"LIVE", "upper(facility)", "!DELETED() .AND. facility<>'hall'", false},
                                   5, records));
    }
    auto t = Table::open(path);
    ASSERT_TRUE(t);
    ASSERT_TRUE(attachStructuralIndex(**t));
    auto* index = dynamic_cast<CdxIndex*>((*t)->index());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->tagCount(), 3);
    EXPECT_TRUE(index->unsupportedTags().empty());
    Cursor c(*t);
    auto order = [&](int tag) {
        EXPECT_TRUE(c.setOrder(tag));
        std::vector<std::uint32_t> out;
        for (Status s = c.goTop(); !c.eof(); s = c.skip())
            out.push_back(c.recno());
        return out;
    };
    EXPECT_EQ(order(1), (std::vector<std::uint32_t>{5, 4, 3, 2, 1})); // by time
    EXPECT_EQ(order(2), (std::vector<std::uint32_t>{3, 1}));           // "AUDIO " and "audio"
    EXPECT_EQ(order(3).size(), 4u);
    // The condition follows a change.
    ASSERT_TRUE(c.setOrder(0));
    // Record 2 held "Video" and had no key in the AUDIO tag. As "Audio" it meets the condition and
    // sorts between "AUDIO" and "audio", capitals coming before small letters.
    ASSERT_TRUE(c.go(2));
    ASSERT_TRUE(c.replace("FACILITY", "Audio"));
    EXPECT_EQ(order(2), (std::vector<std::uint32_t>{3, 2, 1}));
}

} // namespace
} // namespace zep::store

namespace zep::store
{
namespace
{

// For the pair AA the keys are "AAA", "AAAB" and "AAAB      X", padded to 12. The third shares 10
// characters with the second but only 3 with the first, so without the second its own part grows
// from "X" to eight characters, while the removed key had just "B" of its own.
TEST(IndexChanges, TakingOutAKeyThatMakesItsLeafLongerSplitsTheLeaf)
{
    // Around each middle key the neighbours share little with each other but much with it:
    // taking it out makes the next key's stored part longer than the bytes freed.
    TempDir dir;
    const std::string path = dir.file("T.CDX");
    auto f = CdxFile::create(path);
    ASSERT_TRUE(f);
    CdxTagSpec tableDef;
    tableDef.name = "K";
    tableDef.expression = "k";
    tableDef.keyLength = 12;
    CdxKeyBatch batch(12);
    std::vector<std::string> middle;
    std::uint32_t rec = 0;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            const std::string x{a, b};
            batch.add(x + "A", ++rec);
            middle.push_back(x + "AB");
            batch.add(middle.back(), ++rec);
            batch.add(x + "AB      X", ++rec);
        }
    ASSERT_TRUE((*f)->addTag(tableDef, std::move(batch)));
    for (std::size_t i = 0; i < middle.size(); ++i) {
        std::string key = middle[i];
        // remove is given the key at full width, so it is padded with blanks to 12. Each pair
        // added three keys with the middle one second, hence record numbers 2, 5, 8 and so on.
        key.resize(12, ' ');
        Status s = (*f)->remove("K", key, std::uint32_t(3 * i + 2));
        ASSERT_TRUE(s) << i << ": " << s.message();
    }
    ASSERT_TRUE((*f)->verify());
    f->reset();
    auto again = CdxFile::open(path);
    ASSERT_TRUE(again);
    EXPECT_TRUE((*again)->verify());
}

} // namespace
} // namespace zep::store
