/*
 * Exercises CdxFile, CdxCursor and CdxKeyBatch on sample index files, on files the tests build
 * themselves and on files that are damaged or cut off in mid-write. Most tests follow one path:
 * create or open a file, add a tag from a key batch, change it with insert and remove, then walk a
 * cursor and compare the result with an expected order. That order comes from a text file or from
 * an in-memory model of (key, record number) pairs, which sorts as the index must. Further tests
 * put a second object, a child process or the index_dump tool on the same file, to show that what
 * is on disk stands without the writer's memory. The fault tests set a write budget on a wrapped
 * file system and then check what a later reader finds.
 */
#include "shared/store/cdx.h"
#include "shared/store/faulty_fs.h"
#include "shared/store/tests/test_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zep::store;
using zep::store::testing::TempDir;

namespace {


// ZEP_SAMPLES_DIR has to be defined by the build; the sample index files and the expected/ text
// files are both looked up below it.
const fs::path kSamples = fs::path(ZEP_SAMPLES_DIR);

// Record numbers of a whole tag, walked forwards.
std::vector<std::uint32_t> walkForward(CdxCursor& c) {
    // The walk ends on a failed status as well as on record number 0, which means past the end. A
    // read error therefore shows up as a list that is too short, so callers compare the whole list
    // or its size.
    std::vector<std::uint32_t> out;
    for (auto r = c.first(); r && *r; r = c.next()) out.push_back(*r);
    return out;
}
// Collects from last() by prev(), then reverses, so that the result can be compared with the same
// vector as a forward walk.
std::vector<std::uint32_t> walkBackward(CdxCursor& c) {
    std::vector<std::uint32_t> out;
    for (auto r = c.last(); r && *r; r = c.prev()) out.push_back(*r);
    std::reverse(out.begin(), out.end());
    return out;
}
// Like walkForward, but keeps the key with each record number. key() is read before next() moves
// the cursor on.
std::vector<std::pair<std::string, std::uint32_t>> entries(CdxCursor& c) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (auto r = c.first(); r && *r; r = c.next()) out.emplace_back(c.key(), *r);
    return out;
}

// "tag NAME: record numbers in key order: 1 2 3" lines of an expected/*.index.txt file.
std::map<std::string, std::vector<std::uint32_t>> expectedOrders(const fs::path& file) {
    // A name gets an entry only when at least one number follows it, because out[name] is first
    // touched inside the number loop.
    std::map<std::string, std::vector<std::uint32_t>> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("tag ", 0) != 0) continue;
        const auto colon = line.find(':');
        // The name lies between "tag " and the first colon. For "tag AB: record numbers in key
        // order: 3 1" the colon is at 6, so substr(4, 2) gives "AB"; the numbers start after the
        // second colon.
        std::string name = line.substr(4, colon - 4);
        std::istringstream nums(line.substr(line.find(':', colon + 1) + 1));
        std::uint32_t n;
        while (nums >> n) out[name].push_back(n);
    }
    return out;
}

} // namespace

TEST(CdxFile, SampleTagsReadInTheOrderOtherReadersFound) {
    const fs::path dir = kSamples / "dbfdatareader-foxprodb";
    // Each pair is the index file and the stem of its expected list: calls.CDX is checked against
    // dbfdatareader-foxprodb.calls.index.txt.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"calls.CDX", "calls"},   {"contacts.CDX", "contacts"}, {"setup.CDX", "setup"},
        {"types.CDX", "types"},   {"FOXPRO-DB-TEST.DCX", "FOXPRO-DB-TEST"}};
    for (const auto& [file, stem] : files) {
        SCOPED_TRACE(file);
        auto cdx = CdxFile::open((dir / file).string(), true);
        ASSERT_TRUE(cdx) << cdx.status().message();
        auto expected =
            expectedOrders(kSamples / "expected" / ("dbfdatareader-foxprodb." + stem + ".index.txt"));
        // An expected file that cannot be opened gives an empty map, so this also stops the test
        // when the list is missing.
        ASSERT_FALSE(expected.empty());
        auto tags = (*cdx)->tags();
        ASSERT_TRUE(tags);
        // The counts are compared before the loop because expected[tag.name] adds an empty entry
        // for a name it does not know, which would change the size.
        ASSERT_EQ(tags->size(), expected.size());
        for (const auto& tag : *tags) {
            SCOPED_TRACE(tag.name);
            EXPECT_FALSE(tag.expression.empty());
            auto c = (*cdx)->cursor(tag.name);
            ASSERT_TRUE(c);
            EXPECT_EQ(walkForward(*c), expected[tag.name]);
            EXPECT_EQ(walkBackward(*c), expected[tag.name]);
        }
        EXPECT_TRUE((*cdx)->verify()) << (*cdx)->verify().message();
    }
}

// Pins header values of one known sample. The vector counts from 0 but tag numbers count from 1,
// so the first element has number 1.
TEST(CdxFile, SampleHeaderFieldsAreRead) {
    auto cdx = CdxFile::open((kSamples / "dbfdatareader-foxprodb" / "FOXPRO-DB-TEST.DCX").string(), true);
    ASSERT_TRUE(cdx);
    auto tags = (*cdx)->tags();
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 2u);
    EXPECT_EQ((*tags)[0].name, "OBJECTNAME");
    EXPECT_EQ((*tags)[0].number, 1);
    EXPECT_EQ((*tags)[0].expression, "STR(parentid)+objecttype+LOWER(objectname)");
    EXPECT_EQ((*tags)[0].forExpression, ".NOT.DELETED()");
    EXPECT_EQ((*tags)[0].keyLength, 148);
    EXPECT_EQ((*tags)[1].name, "OBJECTTYPE");
    EXPECT_EQ((*tags)[1].keyLength, 20);
    EXPECT_FALSE((*tags)[1].descending);
}

TEST(CdxFile, SeekByPrefixAndExactOnASample) {
    auto cdx = CdxFile::open((kSamples / "dbfdatareader-foxprodb" / "FOXPRO-DB-TEST.DCX").string(), true);
    ASSERT_TRUE(cdx);
    // The tag is stored as OBJECTTYPE; asking in lower case shows that tag names are matched
    // without regard to case.
    auto c = (*cdx)->cursor("objecttype");
    ASSERT_TRUE(c);
    // One seek and its two results: the record number returned, and the one the cursor reports
    // afterwards. They differ on a miss, where the seek returns 0 but the cursor stands on the
    // next greater key, or on 0 when there is none.
    struct Case {
        std::string key;
        bool exact;
        std::uint32_t found; // 0: a miss
        std::uint32_t standsOn;
    };
    // Order: 1 2 3 4 5 (1Database), 6 9 12 42 (1Table), 7 8 49 (6Field...) ...
    const std::vector<Case> cases = {
        {"         1Table", false, 6, 6},
        {"         1Table", true, 6, 6},
        {"         1Tab", false, 6, 6},
        {"         1Tab", true, 0, 6},       // a miss stands on the next greater key
        {"         1Database", false, 1, 1},
        {"         1", false, 1, 1},
        {"         1Tablex", false, 0, 7},  // past the 1Table keys
        {"         1Table          x", false, 0, 7}, // longer than the key, not padding
        {"         1Table              ", true, 6, 6}, // longer, but only padding
        {"zzz", false, 0, 0},
        {"", false, 1, 1},
    };
    // The keys are 20 bytes wide and padded with blanks. "1Tab" sought exactly is compared as if
    // padded, and a blank sorts below "l", so it misses and lands on record 6. "1Tablex" sorts
    // after each "1Table" key because "x" is above a blank, so it lands on record 7. All seeks
    // share one cursor, so each must work from wherever the last one left it.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        auto r = c->seek(k.key, k.exact);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, k.found);
        EXPECT_EQ(c->recno(), k.standsOn);
    }
    // The last of a run of equal prefixes, for descending walks.
    auto r = c->seekLast("         1Table", false);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 42u);
    // The mirror image of the seek above: a missed seekLast stands on the last smaller key, here
    // the end of the 1Database run, and not on the next greater one.
    r = c->seekLast("         1Tab", true);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 0u);
    EXPECT_EQ(c->recno(), 5u); // the last smaller key
    // Walking on from a seek.
    ASSERT_TRUE(c->seek("         1Table", false));
    // The steps go from 6 to 9, back to 6 and then to 5, so the last one leaves the run of equal
    // 1Table keys and enters the 1Database run.
    EXPECT_EQ(*c->next(), 9u);
    EXPECT_EQ(*c->prev(), 6u);
    EXPECT_EQ(*c->prev(), 5u);
}

TEST(CdxFile, DamagedOrMissingFilesGiveErrorsNamingTheFile) {
    TempDir tmp;
    {
        auto r = CdxFile::open(tmp.file("none.cdx"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.status().code(), Code::FileNotFound);
        EXPECT_NE(r.status().message().find("none.cdx"), std::string::npos);
    }
    const auto sample = kSamples / "dbfdatareader-foxprodb" / "calls.CDX";
    // A single edit made to a fresh copy of the sample. Bytes are written over the file at the
    // offset, and an empty list means truncation there instead.
    struct Damage {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes; // empty: cut the file at offset
    };
    // The page pointers are little-endian, so {0, 0, 0, 0x40} reads as 0x40000000, a position
    // about 1 GiB into a file that is far smaller.
    const std::vector<Damage> damages = {
        {"truncated header", 700, {}},
        {"key length zero", 12, {0, 0}},
        {"root outside the file", 0, {0, 0, 0, 0x40}},
        {"directory leaf with impossible widths", 1024 + 23, {0x20}},
        {"tag root outside the file", 1536, {0, 0, 0, 0x7F}},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string path = tmp.file("bad.cdx");
        fs::copy_file(sample, path, fs::copy_options::overwrite_existing);
        // copy_file brings the sample's permissions along. If the samples are read-only, the edit
        // below and the overwrite in the next round would both fail without this.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        if (d.bytes.empty()) {
            fs::resize_file(path, d.offset);
        } else {
            // Opening for both in and out keeps the existing contents; out alone would empty the
            // file and each case would turn into a truncation.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(d.offset));
            f.write(reinterpret_cast<const char*>(d.bytes.data()),
                    static_cast<std::streamsize>(d.bytes.size()));
        }
        // Damage may come to light at open, in verify or only when the tag is read, so the first
        // failing status of the three is the one judged.
        auto r = CdxFile::open(path);
        Status s = r ? (*r)->verify() : r.status();
        if (s && r) {
            auto c = (*r)->cursor("CALL_ID");
            // A null cursor must not be dereferenced. Its own code, IndexTagNotFound, makes the
            // IndexMismatch check below fail, so a tag that has silently vanished does not count
            // as damage reported.
            s = c ? c->first().status() : Status(Code::IndexTagNotFound, "");
        }
        ASSERT_FALSE(s);
        EXPECT_EQ(s.code(), Code::IndexMismatch) << s.message();
        EXPECT_NE(s.message().find("bad.cdx"), std::string::npos) << s.message();
    }
}

namespace {

// Builds a tag spec with just a name, expression and key length; the other fields keep their
// defaults. Tests pass lower-case names here and read them back in upper case.
CdxTagSpec desc(const std::string& name, std::uint16_t keyLength, std::string expr = "KEY") {
    CdxTagSpec s;
    s.name = name;
    s.expression = std::move(expr);
    s.keyLength = keyLength;
    return s;
}

// Also cuts: padTo("abcdef", 4) gives "abcd". Keys for insert and remove go through this so that
// they have the full key length of their tag.
std::string padTo(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A new index file at `path` with empty tags of the given names and key lengths.
::testing::AssertionResult createWithTags(const std::string& path,
                                          std::initializer_list<std::pair<const char*, std::uint16_t>> tags) {
    // The file object is local, so it is gone when the function returns and the caller opens the
    // file with no earlier object still alive.
    auto cdx = CdxFile::create(path);
    if (!cdx) return ::testing::AssertionFailure() << cdx.status().message();
    for (const auto& [name, length] : tags)
        if (Status s = (*cdx)->addTag(desc(name, length), CdxKeyBatch(length)); !s)
            return ::testing::AssertionFailure() << s.message();
    return ::testing::AssertionSuccess();
}

} // namespace

// The names are added out of alphabetical order on purpose of the check: zeta, alpha, mid must
// come back in just that order, which a list sorted by name would not give.
TEST(CdxFile, TagsAreNumberedInCreationOrderNotByName) {
    TempDir tmp;
    auto cdx = CdxFile::create(tmp.file("t.cdx"));
    ASSERT_TRUE(cdx) << cdx.status().message();
    for (const char* n : {"zeta", "alpha", "mid"})
        ASSERT_TRUE((*cdx)->addTag(desc(n, 4), CdxKeyBatch(4)));
    auto tags = (*cdx)->tags();
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 3u);
    EXPECT_EQ((*tags)[0].name, "ZETA");
    EXPECT_EQ((*tags)[1].name, "ALPHA");
    EXPECT_EQ((*tags)[2].name, "MID");
    EXPECT_EQ((*tags)[2].number, 3);
    EXPECT_EQ((*tags)[0].options, 0x60);
    // Deleting and creating again puts the new tag last; the others keep their numbers.
    ASSERT_TRUE((*cdx)->deleteTag("alpha"));
    ASSERT_TRUE((*cdx)->addTag(desc("alpha", 4), CdxKeyBatch(4)));
    tags = (*cdx)->tags();
    ASSERT_TRUE(tags);
    EXPECT_EQ((*tags)[0].name, "ZETA");
    EXPECT_EQ((*tags)[1].name, "MID");
    EXPECT_EQ((*tags)[2].name, "ALPHA");
    // The name is taken already, since "zeta" and the stored "ZETA" are the same tag; a second add
    // is refused and does not replace the first.
    EXPECT_EQ((*cdx)->addTag(desc("zeta", 4), CdxKeyBatch(4)).code(), Code::InvalidArgument);
    EXPECT_EQ((*cdx)->deleteTag("nosuch").code(), Code::IndexTagNotFound);
    // A fresh open sees the same.
    auto again = CdxFile::open(tmp.file("t.cdx"));
    ASSERT_TRUE(again);
    auto t2 = (*again)->tags();
    ASSERT_TRUE(t2);
    EXPECT_EQ((*t2)[2].name, "ALPHA");
    EXPECT_TRUE((*again)->verify());
}

namespace {

// Random inserts and removes against a model, in batches, for several key shapes.
struct ModelCase {
    const char* what;
    std::uint16_t keyLength;
    int distinctKeys; // small: many duplicates
    int maxRecno;
    // Rounds of 1500 steps each; the first half of them mostly inserts, the second half mostly
    // removes.
    int batches;
};

// The key depends on v alone, so there are at most distinctKeys different ones. With length 8, v =
// 7 gives five blanks, "7" and two padding blanks. v = 15 is divisible by 3 and by 5: four blanks,
// "15", the tail and a run of x, cut to 8 bytes, which leaves just the two UTF-8 bytes of "ą"
// after the number.
std::string modelKey(std::mt19937& rng, const ModelCase& c) {
    const int v = std::uniform_int_distribution<int>(0, c.distinctKeys - 1)(rng);
    std::string s = std::to_string(v);
    // Right-aligned numbers, with a varying tail so that trailing blanks vary.
    std::string k(std::max<int>(0, 6 - int(s.size())), ' ');
    k += s;
    if (v % 3 == 0) k += "ąbc";
    if (v % 5 == 0) k += std::string(c.keyLength, 'x');
    // The cut counts bytes, not characters, and may split a UTF-8 letter. That does no harm,
    // because index and model both treat keys as plain bytes.
    return padTo(k.substr(0, std::min<std::size_t>(k.size(), c.keyLength)), c.keyLength);
}

} // namespace

TEST(CdxFile, InsertsAndRemovesMatchAModel) {
    const std::vector<ModelCase> cases = {
        {"short keys, many duplicates", 8, 40, 5000, 12},
        {"medium keys", 22, 3000, 100000, 10},
        {"long keys, deep tree", 120, 5000, 70000, 8},
        {"big record numbers", 10, 100000, 16000000, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        auto cdx = CdxFile::create(tmp.file("m.cdx"));
        ASSERT_TRUE(cdx);
        ASSERT_TRUE((*cdx)->addTag(desc("t", c.keyLength), CdxKeyBatch(c.keyLength)));
        // The set orders pairs by key bytes, compared as unsigned, and then by record number,
        // which is the order the index must give. It holds a pair once, so inserting a pair that
        // is already there must leave the index unchanged too.
        std::set<std::pair<std::string, std::uint32_t>> model;
        // The fixed seed makes a failing batch come out the same on the next run.
        std::mt19937 rng(1234);
        // This one cursor is opened while the tag is empty and is used after every batch, so it
        // has to follow the splits, merges and freed pages made in between.
        auto cur = (*cdx)->cursor("t");
        ASSERT_TRUE(cur);
        for (int b = 0; b < c.batches; ++b) {
            // Grow in the first batches, shrink in the later ones, to empty at the end.
            const bool shrinking = b >= c.batches / 2;
            // Groups the 1500 steps into one change. The comparisons come after endChange, when
            // the change is complete and a second object can read it from the file.
            ASSERT_TRUE((*cdx)->beginChange());
            for (int i = 0; i < 1500; ++i) {
                // A draw from 0 to 9 below 3 removes in 30% of the growing steps, a net gain of
                // about 600 entries a batch; below 8 removes in 80% of the shrinking ones, a net
                // loss of about 900. An empty model always leads to an insert, as there is nothing
                // to pick.
                const bool removing = !model.empty() &&
                    std::uniform_int_distribution<int>(0, 9)(rng) < (shrinking ? 8 : 3);
                if (removing) {
                    auto it = model.begin();
                    std::advance(it, std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rng));
                    ASSERT_TRUE((*cdx)->remove("t", it->first, it->second));
                    model.erase(it);
                } else {
                    std::string k = modelKey(rng, c);
                    auto r = std::uniform_int_distribution<std::uint32_t>(1, c.maxRecno)(rng);
                    ASSERT_TRUE((*cdx)->insert("t", k, r));
                    model.emplace(k, r);
                }
            }
            ASSERT_TRUE((*cdx)->endChange());
            if (b == c.batches - 1) {
                // Whatever is left goes one entry at a time, outside beginChange and endChange, so
                // removes that are a change of their own are covered as well and the last
                // comparison runs on an empty tag.
                while (!model.empty()) {
                    ASSERT_TRUE((*cdx)->remove("t", model.begin()->first, model.begin()->second));
                    model.erase(model.begin());
                }
            }
            SCOPED_TRACE("batch " + std::to_string(b));
            Status v = (*cdx)->verify();
            ASSERT_TRUE(v) << v.message();
            std::vector<std::pair<std::string, std::uint32_t>> want(model.begin(), model.end());
            ASSERT_EQ(entries(*cur), want);
            std::vector<std::uint32_t> recs;
            // The backward walk yields record numbers only, so the keys are dropped from the model
            // for this comparison.
            for (auto& e : want) recs.push_back(e.second);
            ASSERT_EQ(walkBackward(*cur), recs);
            // The same through a second, freshly opened file object.
            auto other = CdxFile::open(tmp.file("m.cdx"), true);
            ASSERT_TRUE(other);
            auto oc = (*other)->cursor("t");
            ASSERT_TRUE(oc);
            ASSERT_EQ(entries(*oc), want);
        }
        // Emptied pages went to the free list: the file stops growing when filled again.
        const auto sizeAfter = fs::file_size(tmp.file("m.cdx"));
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE((*cdx)->insert("t", modelKey(rng, c), std::uint32_t(i + 1)));
        EXPECT_EQ(fs::file_size(tmp.file("m.cdx")), sizeAfter);
        // Removing what is not there reports the tag as out of date.
        EXPECT_EQ((*cdx)->remove("t", padTo("nope", c.keyLength), 1).code(), Code::IndexMismatch);
    }
}

TEST(CdxFile, WalkingSurvivesChangesUnderTheCursor) {
    TempDir tmp;
    auto cdx = CdxFile::create(tmp.file("w.cdx"));
    ASSERT_TRUE(cdx);
    CdxKeyBatch b(6);
    // Keys are added in numeric order, which is not byte order: "100" sorts before "20". The tag
    // can only be right if the batch gets sorted on the way in.
    for (std::uint32_t i = 1; i <= 3000; ++i) b.add(padTo(std::to_string(i * 10), 6), i);
    ASSERT_TRUE((*cdx)->addTag(desc("w", 6), std::move(b)));
    auto c = (*cdx)->cursor("w");
    // The dereferenced result is a record number, so the assertion demands a hit and not just a
    // seek without an error.
    ASSERT_TRUE(*c->seek("1000", true)); // record 100
    EXPECT_EQ(c->recno(), 100u);
    // The current entry disappears: next goes to the following one, prev to the one before.
    ASSERT_TRUE((*cdx)->remove("w", padTo("1000", 6), 100));
    EXPECT_EQ(*c->next(), 1000u); // "10000" sorts right after "1000"
    // The entry is put back so that the same removal can be repeated, this time stepping
    // backwards.
    ASSERT_TRUE((*cdx)->insert("w", padTo("1000", 6), 100));
    ASSERT_TRUE(*c->seek("1000", true));
    ASSERT_TRUE((*cdx)->remove("w", padTo("1000", 6), 100));
    EXPECT_EQ(*c->prev(), 10u); // "100" sorts right before "1000"
}

// Compares the batch's own sort with std::sort over the same entries, for key lengths below, at
// and above 8 bytes.
TEST(CdxKeyBatch, SortsByUnsignedBytesThenRecordNumberForShortAndLongKeys) {
    for (std::uint16_t length : {3, 8, 9, 20}) {
        SCOPED_TRACE(length);
        std::mt19937 rng(length);
        CdxKeyBatch b(length);
        std::vector<std::pair<std::string, std::uint32_t>> model;
        for (int i = 0; i < 3000; ++i) {
            // Few distinct bytes, so that keys share long prefixes and repeat.
            std::string k(length, ' ');
            // With length 3 there are only 64 possible keys for 3000 entries, about 47 entries
            // each, so the order by record number matters. The bytes 0x80 and 0xFF are negative as
            // signed chars and would sort before "A" if compared that way.
            for (auto& ch : k) ch = "A\x7F\x80\xFF"[rng() % 4];
            const std::uint32_t r = rng() % 100000;
            b.add(k, r);
            model.emplace_back(k, r);
        }
        b.sort();
        // memcmp compares bytes as unsigned. Entries equal in both key and record number cannot be
        // told apart, so it does not matter that std::sort is not stable.
        std::sort(model.begin(), model.end(), [](const auto& x, const auto& y) {
            const int c = std::memcmp(x.first.data(), y.first.data(), x.first.size());
            return c < 0 || (c == 0 && x.second < y.second);
        });
        ASSERT_TRUE(b.sorted());
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(b.key(i), model[i].first) << i;
            ASSERT_EQ(b.recno(i), model[i].second) << i;
        }
    }
}

TEST(CdxFile, BulkBuildGivesTheSortedOrderAndOtherReadersAgree) {
    TempDir tmp;
    const std::string path = tmp.file("bulk.cdx"); // lower-case extension for index_dump
    auto cdx = CdxFile::create(path);
    ASSERT_TRUE(cdx);
    std::mt19937 rng(99);
    std::vector<std::pair<std::string, std::uint32_t>> model;
    CdxKeyBatch b(14);
    const char* words[] = {"KOWALSKI", "NOWAK", "WIŚNIEWSKI", "ZIELIŃSKA", "AB", ""};
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        // Six words and 500 numbers give up to 3000 keys for 20000 entries, so about seven records
        // share a key. The empty word leaves a key of digits only.
        std::string k = words[rng() % 6];
        k += std::to_string(rng() % 500);
        k = padTo(k.substr(0, 14), 14);
        // Entries arrive in record number order, so the sorting is left to the bulk build.
        b.add(k, r);
        model.emplace_back(k, r);
    }
    ASSERT_TRUE((*cdx)->addTag(desc("bulk", 14, "UPPER(NAZWA)"), std::move(b)));
    std::sort(model.begin(), model.end());
    auto c = (*cdx)->cursor("bulk");
    ASSERT_EQ(entries(*c), model);
    ASSERT_TRUE((*cdx)->verify());
    // Leaves are packed as FoxPro packs them: a 20000-key tag of 14-byte keys needs far fewer
    // than one page per 10 keys.
    EXPECT_LT(fs::file_size(path), 20000u / 10 * 512);

    // libdbd-xbase-perl's index_dump reads the file on its own.
    if (std::system("command -v index_dump >/dev/null 2>&1") != 0) GTEST_SKIP() << "no index_dump";
    const std::string out = tmp.file("dump.txt");
    // The tool's error output goes into the same file, so a warning line would reach the number
    // parsing below and not pass unnoticed.
    ASSERT_EQ(std::system(("index_dump --type char --tag BULK " + path + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream in(out);
    std::vector<std::uint32_t> dumped;
    std::string line;
    while (std::getline(in, line)) {
        // The record number is the text after the last blank. Searching from the front would go
        // wrong, because keys contain blanks of their own.
        auto sp = line.find_last_of(' ');
        dumped.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(sp + 1))));
    }
    std::vector<std::uint32_t> want;
    for (auto& e : model) want.push_back(e.second);
    EXPECT_EQ(dumped, want);
}

// The counterpart of the bulk test: here the tree grows by single inserts, so its pages come from
// splits and not from packing sorted keys. Without the tool there is nothing left to check, so the
// test skips at once.
TEST(CdxFile, InsertedTreeReadsBackInOtherReaders) {
    if (std::system("command -v index_dump >/dev/null 2>&1") != 0) GTEST_SKIP() << "no index_dump";
    TempDir tmp;
    const std::string path = tmp.file("ins.cdx");
    auto cdx = CdxFile::create(path);
    ASSERT_TRUE(cdx);
    ASSERT_TRUE((*cdx)->addTag(desc("ins", 10), CdxKeyBatch(10)));
    ASSERT_TRUE((*cdx)->addTag(desc("two", 4), CdxKeyBatch(4)));
    std::mt19937 rng(5);
    std::set<std::pair<std::string, std::uint32_t>> model;
    for (std::uint32_t r = 1; r <= 6000; ++r) {
        std::string k = padTo(std::to_string(rng() % 100000), 10);
        ASSERT_TRUE((*cdx)->insert("ins", k, r));
        // Changes to the second tag are interleaved with the first, so pages of both trees are
        // handed out in turn from the same file.
        ASSERT_TRUE((*cdx)->insert("two", padTo(std::to_string(r % 97), 4), r));
        model.emplace(k, r);
    }
    const std::string out = tmp.file("dump.txt");
    ASSERT_EQ(std::system(("index_dump --type char --tag INS " + path + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream in(out);
    std::vector<std::uint32_t> dumped;
    std::string line;
    while (std::getline(in, line))
        dumped.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(line.find_last_of(' ') + 1))));
    std::vector<std::uint32_t> want;
    for (auto& e : model) want.push_back(e.second);
    EXPECT_EQ(dumped, want);
}

TEST(CdxFile, RebuildAndDeleteReuseFreePages) {
    TempDir tmp;
    const std::string path = tmp.file("r.cdx");
    auto cdx = CdxFile::create(path);
    ASSERT_TRUE(cdx);
    // Makes a batch with keys out of order. 7919 shares no factor with 100000, so the keys for 1
    // to n stay distinct, and 5000 * 7919 is far below the 32-bit limit.
    auto batch = [](std::uint32_t n) {
        CdxKeyBatch b(8);
        for (std::uint32_t i = n; i > 0; --i) b.add(std::to_string(i * 7919 % 100000), i);
        return b;
    };
    ASSERT_TRUE((*cdx)->addTag(desc("a", 8), batch(5000)));
    ASSERT_TRUE((*cdx)->addTag(desc("b", 8), batch(5000)));
    // Taken once both trees are complete. An unchanged size later on means that a rebuilt tree
    // fitted into pages the file already had.
    const auto size = fs::file_size(path);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*cdx)->rebuildTag("a", batch(5000)));
    EXPECT_EQ(fs::file_size(path), size);
    // Deleting the tag must give its pages back, and the rebuild of the other tag must still not
    // make the file longer.
    ASSERT_TRUE((*cdx)->deleteTag("a"));
    ASSERT_TRUE((*cdx)->rebuildTag("b", batch(5000)));
    EXPECT_EQ(fs::file_size(path), size);
    auto c = (*cdx)->cursor("b");
    EXPECT_EQ(walkForward(*c).size(), 5000u);
    EXPECT_TRUE((*cdx)->verify());
    // A cursor for a tag that is not there is null, not an object in a failed state, so callers
    // test the pointer first.
    EXPECT_EQ((*cdx)->cursor("a"), nullptr);
}

TEST(CdxFile, AnotherProcessSeesChangesAndIsHeldOffByTheLock) {
    TempDir tmp;
    const std::string path = tmp.file("p.cdx");
    {
        // The creating object goes at the end of this block, so nothing of it is alive when the
        // two processes work on the file.
        auto cdx = CdxFile::create(path);
        ASSERT_TRUE(cdx);
        CdxKeyBatch b(6);
        for (std::uint32_t i = 1; i <= 2000; ++i) b.add(std::to_string(i), i);
        ASSERT_TRUE((*cdx)->addTag(desc("p", 6), std::move(b)));
    }
    auto mine = CdxFile::open(path);
    ASSERT_TRUE(mine);
    auto c = (*mine)->cursor("p");
    ASSERT_EQ(*c->seek("1999", true), 1999u); // the nodes are cached now
    EXPECT_EQ(*c->seek("ZZZ", false), 0u);

    // A child process adds a key; this process's cached tree must not hide it.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child opens the file for itself and does not use the parent's object. It leaves by
        // _exit so that destructors and buffered output copied from the parent do not run twice;
        // the exit code carries the result.
        auto other = CdxFile::open(path);
        bool ok = other && (*other)->insert("p", padTo("ZZZ", 6), 4242);
        ::_exit(ok ? 0 : 1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(*c->seek("ZZZ", false), 4242u);

    // While this process holds a change open, the child's change waits and gives up.
    int toChild[2], toParent[2];
    // Two pipes put the steps in order. The child opens the file, sends a byte and blocks; the
    // parent reads it, begins its change and answers; only then does the child try its insert.
    // Without the answer the child could insert before the lock is taken.
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid = ::fork();
    if (pid == 0) {
        auto other = CdxFile::open(path);
        char x = 'o';
        // Exit code 2 tells a broken handshake or a failed open apart from 1, an insert that ended
        // in something other than FileLocked.
        if (::write(toParent[1], &x, 1) != 1 || ::read(toChild[0], &x, 1) != 1 || !other) ::_exit(2);
        (*other)->setLockTimeout(200);
        Status s = (*other)->insert("p", padTo("YYY", 6), 1);
        ::_exit(s.code() == Code::FileLocked ? 0 : 1);
    }
    char x = 0;
    ASSERT_EQ(::read(toParent[0], &x, 1), 1);
    ASSERT_TRUE((*mine)->beginChange());
    ASSERT_EQ(::write(toChild[1], &x, 1), 1);
    ::waitpid(pid, &st, 0);
    // The change ends only after the child has exited. Ending it sooner could let the waiting
    // insert succeed within its timeout.
    ASSERT_TRUE((*mine)->endChange());
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_EQ(*c->seek("YYY", false), 0u);
}

// Two objects in one process take turns on one file, each with its own cached nodes, so either
// one's idea of the next unused page is out of date after the other has written.
TEST(CdxFile, WritersTakingTurnsNeverHandOutOnePageTwice) {
    TempDir tmp;
    const std::string path = tmp.file("turns.cdx");
    ASSERT_TRUE(createWithTags(path, {{"a", 8}, {"b", 8}}));
    auto one = CdxFile::open(path);
    auto two = CdxFile::open(path);
    ASSERT_TRUE(one && two);
    ASSERT_TRUE((*one)->insert("a", padTo("0", 8), 1)); // both have the file's nodes cached
    ASSERT_TRUE((*two)->insert("b", padTo("0", 8), 1));
    // A writer that died after adding a page and before its counters: nothing tells of the page
    // but the file's size.
    const auto orphan = fs::file_size(path);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << std::string(512, '\xEE');
    }
    for (std::uint32_t i = 1; i <= 3000; ++i) {
        // Odd steps go to the first writer and even ones to the second, while every third step
        // goes to tag b. Step 3 is the first writer in b, step 6 the second, so both writers
        // change both trees.
        CdxFile& w = i % 2 ? **one : **two;
        ASSERT_TRUE(w.insert(i % 3 ? "a" : "b", padTo(std::to_string(i), 8), i + 1)) << i;
    }
    auto check = CdxFile::open(path, true);
    ASSERT_TRUE(check);
    EXPECT_TRUE((*check)->verify());
    auto a = (*check)->cursor("a");
    auto b = (*check)->cursor("b");
    // Of the 3000 steps, 1000 are multiples of 3 and go to b, and 2000 go to a; each tag also has
    // the one entry inserted before the loop.
    EXPECT_EQ(walkForward(*a).size(), 2001u);
    EXPECT_EQ(walkForward(*b).size(), 1001u);
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(orphan));
    std::string page(512, '\0');
    in.read(page.data(), 512);
    // If a writer had been given this page, its node would have replaced the filler bytes.
    EXPECT_EQ(page, std::string(512, '\xEE'));
}

TEST(CdxFile, AFullDiskIsReportedAndNothingHalfWrittenIsBelieved) {
    TempDir tmp;
    // Inside this test fs names the fault-injecting file system, which passes calls on to the
    // POSIX one until a fault is set.
    auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
    const std::string path = tmp.file("full.cdx");
    auto cdx = CdxFile::create(path, fs);
    ASSERT_TRUE(cdx);
    CdxKeyBatch b(6);
    for (std::uint32_t i = 1; i <= 500; ++i) b.add(std::to_string(i), i);
    ASSERT_TRUE((*cdx)->addTag(desc("f", 6), std::move(b)));
    // A budget of 0 makes the next write fail; -1, set further down, lifts the limit again.
    fs->faults().writeBudget = 0;
    Status s = (*cdx)->insert("f", padTo("new", 6), 501);
    EXPECT_EQ(s.code(), Code::WriteFailed);
    EXPECT_NE(s.message().find("full.cdx"), std::string::npos) << s.message();
    fs->faults().writeBudget = -1;
    // The file is read afresh: the entry that was not written is not there.
    auto c = (*cdx)->cursor("f");
    EXPECT_EQ(*c->seek("new", false), 0u);
    EXPECT_EQ(walkForward(*c).size(), 500u);
    EXPECT_TRUE((*cdx)->verify());
    // The same object must be usable after the failure, without being opened again.
    ASSERT_TRUE((*cdx)->insert("f", padTo("new", 6), 501));
    EXPECT_EQ(*c->seek("new", false), 501u);
    fs->faults().failFlush = true;
    EXPECT_FALSE((*cdx)->flush());
}

// Finds an insert that changes several pages, then repeats it with ever larger write budgets, so
// that it is cut off at a different point each time. After each cut, a new object on the plain
// file system must find a complete tree.
TEST(CdxFile, AChangeOfSeveralPagesCutShortIsFinishedByTheNextLock) {
    TempDir tmp;
    const std::string base = tmp.file("base.cdx");
    // The multiplier scatters the keys, and each number up to the loop limit gets its own, so a
    // seek for key(i) can only find record i.
    auto key = [](std::uint32_t i) { return padTo("k" + std::to_string(i * 7919 % 100000), 12); };
    // Keys go in until one splits a leaf: that insert writes through the journal.
    std::uint32_t splitting = 0;
    ASSERT_TRUE(createWithTags(base, {{"t", 12}}));
    {
        auto cdx = CdxFile::open(base);
        ASSERT_TRUE(cdx);
        for (std::uint32_t i = 1; i < 2000 && !splitting; ++i) {
            const auto before = fs::file_size(base);
            ASSERT_TRUE((*cdx)->insert("t", key(i), i));
            // The inserts before it fit into existing pages, so the first growth of the file marks
            // the insert that needed a new one.
            if (fs::file_size(base) != before) splitting = i;
        }
    }
    ASSERT_GT(splitting, 1u);
    // The file as it was before that insert.
    const std::string copy = tmp.file("copy.cdx");
    ASSERT_TRUE(createWithTags(copy, {{"t", 12}}));
    {
        auto cdx = CdxFile::open(copy);
        ASSERT_TRUE(cdx);
        // The same keys in the same order, stopping one short, give the state just before the
        // split. Each round copies this file and so starts from the same point.
        for (std::uint32_t i = 1; i < splitting; ++i) ASSERT_TRUE((*cdx)->insert("t", key(i), i));
    }
    bool cut = false;
    // The budgets run 0, 97, 194 and so on, and the loop ends at the first one that is enough for
    // the whole insert.
    for (std::int64_t budget = 0; budget < 6000; budget += 97) {
        SCOPED_TRACE(budget);
        const std::string path = tmp.file("cut" + std::to_string(budget) + ".cdx");
        fs::copy_file(copy, path);
        auto faulty = std::make_shared<FaultyFileSystem>(posixFileSystem());
        bool done = false;
        {
            // The block destroys the failed object before the next one opens the file, so the
            // second has only the disk to go by: the index file and perhaps a journal.
            auto cdx = CdxFile::open(path, false, faulty);
            ASSERT_TRUE(cdx);
            faulty->faults().writeBudget = budget;
            Status s = (*cdx)->insert("t", key(splitting), splitting);
            done = bool(s);
            if (!done) {
                ASSERT_EQ(s.code(), Code::WriteFailed) << s.message();
                // Remembers whether any round left a journal behind. Otherwise each cut might have
                // come before the journal counted, and finishing a change would never have been
                // tried.
                cut = cut || fs::exists(path + ".journal");
            }
        }
        // Another user's next look at the file.
        auto other = CdxFile::open(path);
        ASSERT_TRUE(other) << other.status().message();
        EXPECT_TRUE((*other)->verify());
        auto c = (*other)->cursor("t");
        const auto all = entries(*c);
        // Both outcomes are allowed for a failed insert: it is absent, or it was completed from
        // the journal. Losing an older entry is not, which is why every earlier key is also sought
        // below.
        ASSERT_GE(all.size(), std::size_t(splitting - 1));
        EXPECT_LE(all.size(), std::size_t(splitting));
        if (done) {
            EXPECT_EQ(all.size(), std::size_t(splitting));
        }
        for (std::uint32_t i = 1; i < splitting; ++i) EXPECT_EQ(*c->seek(key(i), true), i) << i;
        if (done) break;
    }
    EXPECT_TRUE(cut); // some budget ran out while the pages were written in place
}

// Runs the ordinary create, insert and read path on a file system held in memory, so the plain
// file name needs no temporary directory.
TEST(CdxFile, WorksInMemoryForTemporaryTables) {
    auto mem = memoryFileSystem();
    auto cdx = CdxFile::create("tmp_cursor.cdx", mem);
    ASSERT_TRUE(cdx) << cdx.status().message();
    ASSERT_TRUE((*cdx)->addTag(desc("m", 4), CdxKeyBatch(4)));
    for (std::uint32_t i = 1; i <= 3000; ++i)
        ASSERT_TRUE((*cdx)->insert("m", padTo(std::to_string(i % 1000), 4), i));
    auto c = (*cdx)->cursor("m");
    // The key 999 belongs to records 999, 1999 and 2999; a seek must stop on the lowest of them.
    EXPECT_EQ(*c->seek("999", true), 999u);
    EXPECT_EQ(walkForward(*c).size(), 3000u);
    EXPECT_TRUE((*cdx)->verify());
}

// With exclusive use on, inserts and removes are kept in memory. The same object must see them at
// once, while the file must not change until flush or the end of the object.
TEST(CdxFile, ExclusiveUseKeepsChangesInMemoryUntilFlush) {
    TempDir tmp;
    const std::string path = tmp.file("ex.cdx");
    ASSERT_TRUE(createWithTags(path, {{"ex", 12}, {"two", 6}}));
    // The size with two empty tags, used below to show that thousands of changes have not made the
    // file grow.
    const auto emptySize = fs::file_size(path);
    auto cdx = CdxFile::open(path);
    ASSERT_TRUE(cdx);
    (*cdx)->setExclusiveUse(true);
    std::set<std::pair<std::string, std::uint32_t>> model;
    std::mt19937 rng(31);
    auto cur = (*cdx)->cursor("ex");
    ASSERT_TRUE(cur);
    for (std::uint32_t r = 1; r <= 8000; ++r) {
        // As a table appends a blank record and then gives it its key.
        const std::string blank(12, ' ');
        ASSERT_TRUE((*cdx)->insert("ex", blank, r));
        ASSERT_TRUE((*cdx)->insert("two", padTo(std::to_string(r % 50), 6), r));
        // Every seventh record keeps its blank key, which builds a long run of equal keys. The
        // continue also skips the removal below, so record 35 deletes nothing although it is a
        // multiple of 5.
        if (r % 7 == 0) {
            model.emplace(blank, r); // left blank
            continue;
        }
        ASSERT_TRUE((*cdx)->remove("ex", blank, r));
        std::string k = padTo(std::to_string(rng() % 100000), 12);
        ASSERT_TRUE((*cdx)->insert("ex", k, r));
        model.emplace(k, r);
        if (r % 5 == 0) {
            // An older entry goes.
            auto it = model.begin();
            std::advance(it, std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rng));
            ASSERT_TRUE((*cdx)->remove("ex", it->first, it->second));
            model.erase(it);
        }
    }
    const std::vector<std::pair<std::string, std::uint32_t>> want(model.begin(), model.end());
    ASSERT_EQ(entries(*cur), want);
    Status v = (*cdx)->verify();
    ASSERT_TRUE(v) << v.message();
    // Nothing has reached the file yet: another reader still finds the empty tags.
    EXPECT_EQ(fs::file_size(path), emptySize);
    {
        auto other = CdxFile::open(path, true);
        ASSERT_TRUE(other);
        auto oc = (*other)->cursor("ex");
        // A record number of 0 from first() is an empty tag, not an error.
        EXPECT_EQ(*oc->first(), 0u);
    }
    ASSERT_TRUE((*cdx)->flush());
    {
        auto other = CdxFile::open(path, true);
        ASSERT_TRUE(other);
        auto oc = (*other)->cursor("ex");
        EXPECT_EQ(entries(*oc), want);
        // Nothing is ever removed from the second tag, so it must hold all 8000 records.
        EXPECT_EQ(walkForward(*(*other)->cursor("two")).size(), 8000u);
        EXPECT_TRUE((*other)->verify());
    }
    // A plain condition and not a skip, because the checks after this block must run whether or
    // not the tool is installed.
    if (std::system("command -v index_dump >/dev/null 2>&1") == 0) {
        const std::string out = tmp.file("dump.txt");
        ASSERT_EQ(std::system(("index_dump --type char --tag EX " + path + " > " + out + " 2>&1").c_str()), 0);
        std::ifstream in(out);
        std::vector<std::uint32_t> dumped;
        std::string line;
        while (std::getline(in, line))
            dumped.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(line.find_last_of(' ') + 1))));
        std::vector<std::uint32_t> recs;
        for (auto& e : want) recs.push_back(e.second);
        EXPECT_EQ(dumped, recs);
    }
    // What is changed after the flush reaches the file when the object goes.
    ASSERT_TRUE((*cdx)->insert("ex", padTo("late", 12), 9001));
    // The cursor is released before the file object it came from, and the object must be gone
    // before the file is opened again, since its end is what writes the late entry.
    cur.reset();
    cdx->reset();
    auto again = CdxFile::open(path, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(*(*again)->cursor("ex")->seek("late", true), 9001u);
}

// Checks that entries still held in memory behave like written ones: a cursor finds them, a
// repeated insert adds no duplicate, and a failed remove leaves the earlier changes in place.
TEST(CdxFile, ExclusiveUseHeldEntryIsSeenAndAFailedRemoveLosesNothing) {
    TempDir tmp;
    const std::string path = tmp.file("held.cdx");
    auto cdx = CdxFile::create(path);
    ASSERT_TRUE(cdx);
    ASSERT_TRUE((*cdx)->addTag(desc("h", 6), CdxKeyBatch(6)));
    (*cdx)->setExclusiveUse(true);
    for (std::uint32_t r = 1; r <= 300; ++r) ASSERT_TRUE((*cdx)->insert("h", padTo(std::to_string(r), 6), r));
    // The last insert is found by a cursor, and inserting it again changes nothing.
    auto c = (*cdx)->cursor("h");
    EXPECT_EQ(*c->seek("300", true), 300u);
    ASSERT_TRUE((*cdx)->insert("h", padTo("300", 6), 300));
    EXPECT_EQ(walkForward(*c).size(), 300u);
    // Removing what is not there is reported; the changes before it stay.
    ASSERT_TRUE((*cdx)->insert("h", padTo("x", 6), 301));
    EXPECT_EQ((*cdx)->remove("h", padTo("nope", 6), 1).code(), Code::IndexMismatch);
    // The key exists here, but with record 301. Key and record number must both match for a
    // remove, so this fails like the unknown key above.
    EXPECT_EQ((*cdx)->remove("h", padTo("x", 6), 302).code(), Code::IndexMismatch);
    // The 300 numbered entries and "x" make 301; neither failed remove may take anything away.
    EXPECT_EQ(walkForward(*c).size(), 301u);
    ASSERT_TRUE((*cdx)->flush());
    auto other = CdxFile::open(path, true);
    ASSERT_TRUE(other);
    EXPECT_EQ(walkForward(*(*other)->cursor("h")).size(), 301u);
    EXPECT_TRUE((*other)->verify());
}

// Because inserts stay in memory under exclusive use, a full disk cannot show up in them. It has
// to be reported by flush.
TEST(CdxFile, ExclusiveUseReportsAFullDiskAtFlush) {
    TempDir tmp;
    auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
    const std::string path = tmp.file("exfull.cdx");
    auto cdx = CdxFile::create(path, fs);
    ASSERT_TRUE(cdx);
    CdxKeyBatch b(6);
    for (std::uint32_t i = 1; i <= 500; ++i) b.add(std::to_string(i), i);
    ASSERT_TRUE((*cdx)->addTag(desc("f", 6), std::move(b)));
    (*cdx)->setExclusiveUse(true);
    fs->faults().writeBudget = 0;
    // These succeed although the budget is already 0, which shows that none of them writes to the
    // file.
    for (std::uint32_t i = 501; i <= 600; ++i) ASSERT_TRUE((*cdx)->insert("f", padTo(std::to_string(i), 6), i));
    Status s = (*cdx)->flush();
    EXPECT_EQ(s.code(), Code::WriteFailed);
    EXPECT_NE(s.message().find("exfull.cdx"), std::string::npos) << s.message();
    fs->faults().writeBudget = -1;
    // The file is read afresh: it has what was written before.
    auto c = (*cdx)->cursor("f");
    // The count is 500 and not 600: after the failed flush the held inserts 501 to 600 are
    // dropped, and the object goes back to what the file contains.
    EXPECT_EQ(walkForward(*c).size(), 500u);
    EXPECT_TRUE((*cdx)->verify());
}
