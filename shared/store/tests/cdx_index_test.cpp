/*
 * Runs the structural index against real table files and compares it with the records it is built
 * from. A helper creates a table with four tags and attaches the index; the tests then change
 * records through cursors, and the order each tag walks is checked against keys computed afresh
 * from the table and sorted. Other tests cover seeking, changes made during a walk or by another
 * process, unusable index files, and keys too narrow for their number. Each test declares its
 * temporary directory before its tables, so the tables are closed before the directory object is
 * destroyed.
 */
#include "shared/store/cdx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "shared/store/cursor.h"
#include "shared/store/table.h"
#include "shared/store/tests/test_dir.h"

namespace fs = std::filesystem;
using namespace zep::store;
using zep::store::testing::TempDir;

namespace {


using zep::store::testing::field;

// An absence-piece-like table with the kinds of keys the program's tags use.
const std::vector<IndexTagDef> kTags = {
    {"przerwy1", "str(rok,4)+str(miesiac,2)+str(kod,4)+dtoc(data_od)", "", false},
    {"nazwa", "upper(nazwa)", "", false},
    {"live", "str(kod,6)", ".NOT.DELETED()", false},
    {"latest", "dtoc(data_od)+str(kod,6)", "", true},
};

// Hands back the table opened as asked, with its index attached and no records in it. The checks
// are EXPECT because the ASSERT macros need a function that returns void.
std::shared_ptr<Table> makeTable(const TempDir& dir, bool exclusive = false) {
    const std::string path = dir.file("PRZERWY.DBF");
    TableSpec desc;
    desc.fields = {field("KOD", 'N', 6), field("ROK", 'N', 4), field("MIESIAC", 'N', 2),
                   field("DATA_OD", 'D', 8), field("NAZWA", 'C', 15)};
    desc.flags = kFlagStructuralIndex;
    EXPECT_TRUE(Table::create(path, desc));
    {
        // The inner scope closes this exclusive handle and the new index before the table is
        // opened a second time below.
        auto t = Table::open(path, {true, false});
        EXPECT_TRUE(t);
        auto idx = CdxIndex::create(structuralIndexPath(path), (*t)->fields());
        EXPECT_TRUE(idx);
        // With zero records there is nothing to read, so no record reader is passed.
        for (const auto& def : kTags) EXPECT_TRUE((*idx)->addTag(def, 0, nullptr));
    }
    auto t = Table::open(path, {exclusive, false});
    EXPECT_TRUE(t) << t.status().message();
    EXPECT_TRUE(attachStructuralIndex(**t));
    EXPECT_NE((*t)->index(), nullptr);
    return *t;
}

// Each tag's record numbers in walking order, and what brute force over the records says.
std::vector<std::uint32_t> walk(Table& t, int tag) {
    auto w = t.index()->walker(tag);
    std::vector<std::uint32_t> out;
    // The loop ends at record number 0 or at a failed step, so an error in the walk shows up as a
    // list that is too short.
    for (auto r = w->first(); r && *r; r = w->next()) out.push_back(*r);
    return out;
}
// Recomputes the order without the index. Pairs sort by key and then by record number, and
// reversing them for a descending tag turns equal keys round as well, so there the higher record
// number comes first. The tag number is looked up in kTags, so this suits only tables whose index
// holds those tags in that order.
std::vector<std::uint32_t> bruteForce(Table& t, int tag) {
    const IndexTagDef& def = kTags[std::size_t(tag - 1)];
    auto key = KeyExpr::compile(def.expression, t.fields());
    EXPECT_TRUE(key);
    std::vector<std::pair<std::string, std::uint32_t>> all;
    auto count = t.recordCount();
    std::string rec;
    for (std::uint32_t r = 1; r <= *count; ++r) {
        EXPECT_TRUE(t.readRecord(r, rec));
        // Stands in for evaluating the condition: the one condition in kTags is .NOT.DELETED(), so
        // any condition is taken to mean that deleted records are left out. A tag with another
        // condition would need real evaluation here.
        if (!def.forExpression.empty() && rec[0] == '*') continue;
        // The status of the evaluation below is dropped on purpose: a number too wide for its key
        // reports an overflow but still yields a key of asterisks, which the index holds too.
        std::string k;
        (void)key->evaluate(t.view(rec, r), k);
        all.emplace_back(k, r);
    }
    std::sort(all.begin(), all.end());
    if (def.descending) std::reverse(all.begin(), all.end());
    std::vector<std::uint32_t> out;
    for (auto& e : all) out.push_back(e.second);
    return out;
}

// Tag numbers start at 1. The trace puts the tag's name into a failure message, which would
// otherwise show only two lists of numbers.
void expectAllTagsCurrent(Table& t) {
    for (int tag = 1; tag <= t.index()->tagCount(); ++tag) {
        SCOPED_TRACE(t.index()->tagName(tag));
        EXPECT_EQ(walk(t, tag), bruteForce(t, tag));
    }
}

} // namespace

// Names come back in capitals and are found in either case; an unknown name gives 0, which is no
// tag's number.
TEST(CdxIndex, TagsAreNumberedInCreationOrder) {
    TempDir dir;
    auto t = makeTable(dir);
    IndexSet& idx = *t->index();
    ASSERT_EQ(idx.tagCount(), 4);
    EXPECT_EQ(idx.tagName(1), "PRZERWY1");
    EXPECT_EQ(idx.tagName(2), "NAZWA");
    EXPECT_EQ(idx.tagNumber("latest"), 4);
    EXPECT_EQ(idx.tagNumber("nosuch"), 0);
    EXPECT_TRUE(idx.descending(4));
    EXPECT_FALSE(idx.descending(1));
}

// Applies 900 random operations in six batches and compares all tags after each batch. The fixed
// seed makes a failure repeatable, and the table is exclusive because pack demands it.
TEST(CdxIndex, KeptCurrentThroughAppendReplaceDeleteRecallAndPack) {
    TempDir dir;
    auto t = makeTable(dir, true);
    Cursor c(t);
    std::mt19937 rng(7);
    const char* names[] = {"Nowak", "Kowalski", "Łukasz", "żółw", "abc"}; // UTF-8 at the cursor
    for (int batch = 0; batch < 6; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        for (int i = 0; i < 150; ++i) {
            // Of ten values, 0 to 3 append and fill a record, 4 to 6 refill an existing one, 7 and
            // 8 delete, and 9 recalls. While the table is empty each of them appends first, so
            // there is always a record to work on.
            const int op = int(rng() % 10);
            auto count = t->recordCount();
            if (op < 4 || *count == 0) {
                ASSERT_TRUE(c.appendBlank());
            } else {
                ASSERT_TRUE(c.go(1 + rng() % *count));
            }
            if (op < 7) {
                ASSERT_TRUE(c.replace("KOD", int(rng() % 200)));
                ASSERT_TRUE(c.replace("ROK", int(2015 + rng() % 4)));
                ASSERT_TRUE(c.replace("MIESIAC", int(1 + rng() % 12)));
                // About a quarter of the dates stay empty, which gives keys with no date in them.
                // Days stop at 28 so that every month has them.
                if (rng() % 4) ASSERT_TRUE(c.replace("DATA_OD", Date{2017, int(1 + rng() % 12), int(1 + rng() % 28)}));
                else ASSERT_TRUE(c.replace("DATA_OD", Date{}));
                ASSERT_TRUE(c.replace("NAZWA", std::string(names[rng() % 5])));
            } else if (op < 9) {
                c.setShowDeleted(true);
                ASSERT_TRUE(c.deleteRecord());
            } else {
                ASSERT_TRUE(c.recall());
            }
        }
        expectAllTagsCurrent(*t);
        EXPECT_TRUE(t->indexStatus());
    }
    // Packing drops the deleted records and renumbers the rest, so the index has to name the new
    // numbers.
    ASSERT_TRUE(t->pack());
    expectAllTagsCurrent(*t);
    auto* idx = dynamic_cast<CdxIndex*>(t->index());
    ASSERT_NE(idx, nullptr);
    EXPECT_TRUE(idx->file().verify());

    // Reindexing gives the very same order.
    std::vector<std::vector<std::uint32_t>> before;
    for (int tag = 1; tag <= 4; ++tag) before.push_back(walk(*t, tag));
    std::string buf;
    // The buffer lives outside the reader so that its bytes are still there when the returned view
    // is used.
    ASSERT_TRUE(idx->rebuild(*t->recordCount(), [&](std::uint32_t r) -> Result<RecordView> {
        if (Status s = t->readRecord(r, buf); !s) return s;
        return t->view(buf, r);
    }));
    for (int tag = 1; tag <= 4; ++tag) EXPECT_EQ(walk(*t, tag), before[std::size_t(tag - 1)]);
}

TEST(CdxIndex, CursorSeeksByPrefixAndWalksTheOrder) {
    TempDir dir;
    auto t = makeTable(dir);
    Cursor c(t);
    struct Row {
        int kod, rok, mies;
        Date od;
        const char* nazwa;
    };
    // These become records 1 to 4. By the first tag they stand in the order 3, 2, 1, 4: month
    // first, then KOD, then date.
    const std::vector<Row> rows = {{12, 2017, 3, {2017, 3, 6}, "Nowak"},
                                   {7, 2017, 3, {2017, 3, 1}, "Kowalski"},
                                   {12, 2017, 2, {2017, 2, 20}, "Nowak"},
                                   {12, 2017, 3, {2017, 3, 20}, "Nowak"}};
    for (const auto& r : rows) {
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KOD", r.kod));
        ASSERT_TRUE(c.replace("ROK", r.rok));
        ASSERT_TRUE(c.replace("MIESIAC", r.mies));
        ASSERT_TRUE(c.replace("DATA_OD", r.od));
        ASSERT_TRUE(c.replace("NAZWA", r.nazwa));
    }
    ASSERT_TRUE(c.setOrder(1));
    // The loops of the program: seek the leading fields, walk while they match.
    auto found = c.seek("2017 3  12");
    // The sought text is the year in four places, the month in two and KOD in four, without the
    // date. It fits records 1 and 4, and the seek stops at the earlier date, 6 March.
    ASSERT_TRUE(found);
    ASSERT_TRUE(*found);
    EXPECT_EQ(c.recno(), 1u);
    ASSERT_TRUE(c.skip());
    EXPECT_EQ(c.recno(), 4u);
    ASSERT_TRUE(c.skip());
    // Record 4 is last in the whole order, so the skip runs off the end.
    EXPECT_TRUE(c.eof());
    // The two literals join into one full key of 20 characters, date included.
    found = c.seek("2017 3   7" "2017.03.01", true);
    ASSERT_TRUE(found && *found);
    EXPECT_EQ(c.recno(), 2u);
    found = c.seek("2018");
    ASSERT_TRUE(found);
    // A miss is a successful result holding false; a failed result would mean the seek itself went
    // wrong.
    EXPECT_FALSE(*found);
    // The surname order in capitals, and a descending order.
    ASSERT_TRUE(c.setOrder(2));
    found = c.seek("NOWAK");
    ASSERT_TRUE(found && *found);
    ASSERT_TRUE(c.setOrder(4));
    ASSERT_TRUE(c.goTop());
    EXPECT_EQ(c.recno(), 4u); // the latest date first
    // Three dates begin with this prefix. In a descending order the first one met is the latest,
    // 20 March in record 4, followed by 6 March in record 1.
    found = c.seek("2017.03");
    ASSERT_TRUE(found && *found);
    EXPECT_EQ(c.recno(), 4u);
    ASSERT_TRUE(c.skip());
    EXPECT_EQ(c.recno(), 1u);
}

TEST(CdxIndex, AWalkSeesTheChangesItsOwnProcessMakesAheadOfIt) {
    // The walk takes the rest of a leaf at once; a change of the index meanwhile counts.
    TempDir dir;
    auto t = makeTable(dir);
    Cursor c(t);
    // Record n holds KOD 2n, so record 7, changed below, is the one with 14.
    for (int kod = 2; kod <= 40; kod += 2) {
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("KOD", kod));
        ASSERT_TRUE(c.replace("ROK", 2017));
        ASSERT_TRUE(c.replace("MIESIAC", 3));
    }
    Cursor walk(t);
    ASSERT_TRUE(walk.setOrder(1));
    ASSERT_TRUE(walk.goTop());
    std::vector<int> seen;
    for (; !walk.eof(); (void)walk.skip()) {
        const int kod = int(walk.get("KOD")->number());
        seen.push_back(kod);
        if (kod != 10)
            continue;
        // Made while the walk stands on 10: a new 11 lies just ahead of it, and 14 is moved from
        // ahead to the very end. Both changes fall on entries the walk may already have taken from
        // the leaf.
        Cursor other(t);
        ASSERT_TRUE(other.appendBlank());
        ASSERT_TRUE(other.replace("KOD", 11));
        ASSERT_TRUE(other.replace("ROK", 2017));
        ASSERT_TRUE(other.replace("MIESIAC", 3));
        ASSERT_TRUE(other.go(7)); // KOD 14 moves to the end
        ASSERT_TRUE(other.replace("KOD", 99));
    }
    // 11 appears, 14 is gone from its old place, and its record is met once, at the end, as 99.
    std::vector<int> expected = {2, 4, 6, 8, 10, 11, 12};
    for (int kod = 16; kod <= 40; kod += 2)
        expected.push_back(kod);
    expected.push_back(99);
    EXPECT_EQ(seen, expected);
}

TEST(CdxIndex, MissingOrMismatchingIndexIsAnError) {
    TempDir dir;
    auto t = makeTable(dir);
    const std::string cdx = structuralIndexPath(t->path());
    EXPECT_EQ(fs::path(cdx).filename(), "PRZERWY.CDX");
    // Closes the table before its index file is replaced on the disk.
    t.reset();

    // An index whose tag reads a field the table lacks.
    const std::vector<FieldDesc> other = {field("KOD", 'N', 6), field("ZZZ", 'C', 5)};
    {
        // Built over a field list that does have ZZZ, so that the tag can be made at all; the
        // table it is then moved beside has no such field.
        auto idx = CdxIndex::create(dir.file("OTHER.CDX"), other);
        ASSERT_TRUE(idx);
        ASSERT_TRUE((*idx)->addTag({"zzz", "zzz+str(kod,4)", "", false}, 0, nullptr));
    }
    fs::rename(dir.file("OTHER.CDX"), cdx);
    auto t2 = Table::open(dir.file("PRZERWY.DBF"));
    ASSERT_TRUE(t2);
    // The tag is left out and named; the table reads but is not changed under it.
    Status s = attachStructuralIndex(**t2);
    ASSERT_TRUE(s) << s.message();
    auto* set = dynamic_cast<CdxIndex*>((*t2)->index());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->tagCount(), 0);
    ASSERT_EQ(set->unsupportedTags().size(), 1u);
    s = set->unsupportedTags().front();
    EXPECT_EQ(s.code(), Code::Unsupported);
    EXPECT_NE(s.message().find("PRZERWY.CDX"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("ZZZ"), std::string::npos) << s.message();
    // An append would leave the unusable tag out of date, so it is refused before the record count
    // changes.
    EXPECT_EQ((*t2)->appendBlank().status().code(), Code::Unsupported);
    EXPECT_EQ(*(*t2)->recordCount(), 0u);

    // A tag whose key width differs from what its expression gives.
    {
        auto idx = CdxIndex::create(cdx, other);
        ASSERT_TRUE(idx);
        ASSERT_TRUE((*idx)->addTag({"kod", "str(kod,4)", "", false}, 0, nullptr));
    }
    {
        // The tag is added at file level, where the key width is given by hand: 8, while
        // str(kod,6) yields 6 characters.
        auto f = CdxFile::open(cdx);
        ASSERT_TRUE(f);
        CdxTagSpec desc;
        desc.name = "wide";
        desc.expression = "str(kod,6)";
        desc.keyLength = 8;
        ASSERT_TRUE((*f)->addTag(desc, CdxKeyBatch(8)));
    }
    s = attachStructuralIndex(**t2);
    ASSERT_TRUE(s) << s.message();
    // Fetched again, because attaching anew may have replaced the index object the old pointer
    // referred to.
    set = dynamic_cast<CdxIndex*>((*t2)->index());
    // The sound tag stays usable next to the rejected one.
    EXPECT_EQ(set->tagCount(), 1);
    EXPECT_EQ(set->tagName(1), "KOD");
    ASSERT_EQ(set->unsupportedTags().size(), 1u);
    EXPECT_NE(set->unsupportedTags().front().message().find("WIDE"), std::string::npos);

    fs::remove(cdx);
    s = attachStructuralIndex(**t2);
    // Here attaching itself fails, unlike with an unusable tag, where it succeeds and lists the
    // tag.
    EXPECT_EQ(s.code(), Code::IndexMissing);
    EXPECT_NE(s.message().find("PRZERWY.CDX"), std::string::npos) << s.message();
}

TEST(CdxIndex, ANumberTooWideForItsKeyIsReported) {
    TempDir dir;
    auto t = makeTable(dir);
    Cursor c(t);
    ASSERT_TRUE(c.appendBlank());
    Status s = c.replace("KOD", 12345); // fits the field (6) and tag 3, not tags 1 (4 wide)
    // The error does not undo the change: the field holds 12345 afterwards, as the last check of
    // this test shows.
    EXPECT_EQ(s.code(), Code::NumericOverflow) << s.message();
    // The entry is there, with asterisks, and every tag still matches the table.
    ASSERT_TRUE(c.go(1));
    expectAllTagsCurrent(*t);
    std::string rec;
    ASSERT_TRUE(t->readRecord(1, rec));
    EXPECT_EQ(t->index()->keyOf(1, t->view(rec, 1)).status().code(), Code::NumericOverflow);
    auto fits = t->index()->keyOf(3, t->view(rec, 1));
    ASSERT_TRUE(fits);
    // Six places hold the five digits with one space in front.
    EXPECT_EQ(*fits, " 12345");
}

TEST(CdxIndex, AnotherProcessSeesTheNewKey) {
    TempDir dir;
    {
        auto t = makeTable(dir);
        Cursor c(t);
        // With 300 records here, the one the child process appends is number 301.
        for (int i = 1; i <= 300; ++i) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("KOD", i));
            ASSERT_TRUE(c.replace("ROK", 2017));
            ASSERT_TRUE(c.replace("MIESIAC", 1));
        }
    }
    auto t = Table::open(dir.file("PRZERWY.DBF"));
    ASSERT_TRUE(t);
    ASSERT_TRUE(attachStructuralIndex(**t));
    Cursor c(*t);
    ASSERT_TRUE(c.setOrder(1));
    auto found = c.seek("2017 1 150");
    ASSERT_TRUE(found && *found); // the tree is in this process's cache now
    found = c.seek("2017 2");
    // No key of month 2 exists yet, so a stale cache would give this same answer after the child's
    // change.
    ASSERT_TRUE(found && !*found);

    pid_t pid = ::fork();
    // The child opens the table anew instead of using the parent's handles, and reports through
    // its exit code, since a failed check there would not reach the parent's test run. It leaves
    // by _exit, which runs no destructors, hence the explicit flush.
    if (pid == 0) {
        auto other = Table::open(dir.file("PRZERWY.DBF"));
        bool ok = other && attachStructuralIndex(**other).isOk();
        if (ok) {
            Cursor oc(*other);
            ok = oc.appendBlank().isOk() && oc.replace("KOD", 999).isOk() && oc.replace("ROK", 2017).isOk() &&
                 oc.replace("MIESIAC", 2).isOk() && oc.flush().isOk();
        }
        ::_exit(ok ? 0 : 1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Makes sure that the child did write; otherwise the seek below could fail for a reason that
    // has nothing to do with the cache.
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    found = c.seek("2017 2 999");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(c.recno(), 301u);
}

TEST(CdxIndex, AnExclusiveTableWritesItsIndexWhenClosed) {
    TempDir dir;
    {
        auto t = makeTable(dir, true);
        Cursor c(t);
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(c.appendBlank());
            // KOD falls from 400 to 1, so within a year each new key goes in front of the earlier
            // ones.
            ASSERT_TRUE(c.replace("KOD", 400 - i));
            ASSERT_TRUE(c.replace("ROK", 2017 + i % 3));
            // Every third record keeps a blank name, which gives the second tag a long run of
            // equal keys ordered by record number alone.
            if (i % 3) {
                ASSERT_TRUE(c.replace("NAZWA", std::string(i % 2 ? "Nowak" : "Kowalski")));
            }
            // Deletes 37 of the 400 records, which must then be absent from the third tag.
            if (i % 11 == 0) {
                c.setShowDeleted(true);
                ASSERT_TRUE(c.deleteRecord());
            }
        }
        EXPECT_TRUE(t->indexStatus());
        // Checked while the table is still open; leaving the scope then closes it, and the checks
        // after that read what was written.
        expectAllTagsCurrent(*t);
    }
    // Opened again (shared, so nothing is kept back), the index matches the table.
    auto t = Table::open(dir.file("PRZERWY.DBF"), {false, false});
    ASSERT_TRUE(t);
    ASSERT_TRUE(attachStructuralIndex(**t));
    // Deleted records still count, as nothing was packed.
    EXPECT_EQ(*(*t)->recordCount(), 400u);
    expectAllTagsCurrent(**t);
    auto* idx = dynamic_cast<CdxIndex*>((*t)->index());
    ASSERT_NE(idx, nullptr);
    EXPECT_TRUE(idx->file().verify());
}
