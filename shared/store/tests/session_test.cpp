/*
 * Checks how a session manages numbered work areas and how a table and its cursors use an attached
 * index. A session opens tables into areas under aliases and hands out cursors, through which the
 * tests move and edit. The index tests put a small in-memory index behind a temporary table: the
 * table reports appends and changes to it, and a cursor with an order set moves through the
 * index's walker. The index has to be attached before the records are added, because its counters
 * and entries are built from those reports.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "shared/store/cursor.h"
#include "shared/store/session.h"
#include "shared/store/tests/test_dir.h"

namespace zep::store
{
namespace
{

using testing::TempDir;

// The index further down depends on this layout: it takes its key from the second field and pads
// exact searches to that field's width of 10.
TableSpec smallSpec()
{
    TableSpec desc;
    desc.fields = {{"KOD", 'N', 0, 6, 0, 0}, {"NAZWISKO", 'C', 0, 10, 0, 0}};
    return desc;
}

// ---------------------------------------------------------------- work areas

class Areas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"PRAC", "DZIALY"})
            ASSERT_TRUE(Table::create(dir.file(std::string(name) + ".DBF"), smallSpec()));
    }
    // Members are destroyed in reverse order, so the session goes before the directory that holds
    // its tables. Keep the directory declared first.
    TempDir dir;
    Session session;
};

TEST_F(Areas, NewAreasAliasesAndSelection)
{
    Result<int> a = session.open(dir.file("PRAC.DBF"));
    ASSERT_TRUE(a) << a.status().message();
    // Opening takes a new area by default and selects it. The alias is stored in capitals, and
    // select() below finds PRAC by its lower-case name.
    Result<int> b = session.open(dir.file("DZIALY.DBF"), {false, "dz"});
    ASSERT_TRUE(b);
    EXPECT_EQ(*a, 1);
    EXPECT_EQ(*b, 2);
    EXPECT_EQ(session.selected(), 2);
    EXPECT_EQ(session.aliasOf(2), "DZ");
    ASSERT_TRUE(session.select("prac"));
    EXPECT_EQ(session.selected(), 1);
    EXPECT_EQ(session.select("NIEMA").code(), Code::NoSuchAlias);
    EXPECT_EQ(&session.current()->table(), &session.cursor("PRAC")->table());

    // Opening into the selected area closes what was there.
    Result<int> c = session.open(dir.file("DZIALY.DBF"), {false, "DZ2", kSelectedArea, true});
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, 1);
    EXPECT_FALSE(session.isOpen("PRAC"));

    ASSERT_TRUE(session.close("DZ2"));
    EXPECT_EQ(session.close("DZ2").code(), Code::NoSuchAlias);
    ASSERT_TRUE(session.closeAll());
    EXPECT_EQ(session.current(), nullptr);
}

TEST_F(Areas, AliasClashAndFileInUse)
{
    ASSERT_TRUE(session.open(dir.file("PRAC.DBF")));
    Result<int> clash = session.open(dir.file("DZIALY.DBF"), {false, "PRAC"});
    EXPECT_EQ(clash.status().code(), Code::AliasInUse);
    // A refused open must not move the selection or leave a half-opened area selected; this is
    // checked after the alias clash and again after the other two failures.
    EXPECT_EQ(session.selected(), 1);
    Result<int> twice = session.open(dir.file("PRAC.DBF"), {false, "P2"});
    EXPECT_EQ(twice.status().code(), Code::FileInUse);
    Result<int> missing = session.open(dir.file("NIEMA.DBF"));
    EXPECT_EQ(missing.status().code(), Code::FileNotFound);
    EXPECT_EQ(session.selected(), 1);
}

TEST_F(Areas, AgainSharesTheTableWithItsOwnPosition)
{
    ASSERT_TRUE(session.open(dir.file("PRAC.DBF")));
    ASSERT_TRUE(session.open(dir.file("PRAC.DBF"), {false, "P2", kNewArea, true}));
    Cursor* a = session.cursor("PRAC");
    Cursor* b = session.cursor("P2");
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(a->appendBlank());
        ASSERT_TRUE(a->replace("KOD", double(i)));
    }
    // The second cursor sees the records added through the first, since both stand on one table.
    // Moving it to record 1 leaves the first on record 2.
    ASSERT_TRUE(b->goTop());
    EXPECT_EQ(b->get("KOD")->number(), 1.0);
    EXPECT_EQ(a->recno(), 2u);
}

TEST_F(Areas, ExclusiveOpenExcludesAnotherOpenInTheSameProcess)
{
    ASSERT_TRUE(session.open(dir.file("PRAC.DBF"), {true, ""}));
    Session other;
    // The exclusion works in both directions: an exclusive open keeps out a shared one, and once
    // the second session holds the table shared, a third cannot get it exclusively.
    EXPECT_EQ(other.open(dir.file("PRAC.DBF")).status().code(), Code::FileInUse);
    ASSERT_TRUE(session.closeAll());
    EXPECT_TRUE(other.open(dir.file("PRAC.DBF")));
    Session third;
    EXPECT_EQ(third.open(dir.file("PRAC.DBF"), {true, ""}).status().code(), Code::FileInUse);
}

TEST_F(Areas, TemporaryCursorWorksLikeATable)
{
    TableSpec desc = smallSpec();
    Result<int> area = session.openTemporary("DZ_TMP", desc);
    ASSERT_TRUE(area);
    Cursor* c = session.current();
    ASSERT_TRUE(c->appendBlank());
    ASSERT_TRUE(c->replace("NAZWISKO", "Źrebięcki"));
    // Nine letters and one padding blank fill the width of 10. Two of the letters take two bytes
    // in UTF-8, so the value has 12 bytes and the substr of 14 covers all of it.
    EXPECT_EQ(c->get("NAZWISKO")->text().substr(0, 14), "Źrebięcki ");
    EXPECT_EQ(session.openTemporary("DZ_TMP", desc).status().code(), Code::AliasInUse);
    EXPECT_FALSE(std::filesystem::exists("DZ_TMP.DBF"));
}

// ---------------------------------------------------------------- the index seam

// An index of one tag on NAZWISKO held as a sorted vector: enough to prove that the table
// keeps it current and that cursors walk it.
class VectorIndex final : public IndexSet
{
public:
    using Entries = std::vector<std::pair<std::string, std::uint32_t>>;
    // The counters let the test tell how often the table called, which the entries alone would not
    // show. Entries are pairs of key and record number in ascending order, so equal keys follow
    // record order.
    int appends = 0, changes = 0, rebuilds = 0;
    Entries entries;

    int tagCount() const override { return 1; }
    std::string tagName(int) const override { return "NAZWISKO"; }
    // Tags are numbered from 1 and 0 means no such tag, matching setOrder(), where 0 is the
    // natural order.
    int tagNumber(std::string_view name) const override { return name == "NAZWISKO" ? 1 : 0; }
    bool descending(int) const override { return false; }
    Result<std::string> keyOf(int, const RecordView& rec) const override { return key(rec); }

    // The walker refers to the live entries rather than a copy, so it sees later changes at once
    // but must not outlive the index.
    std::unique_ptr<TagWalker> walker(int) override { return std::make_unique<Walker>(entries); }

    Status onAppend(const RecordView& rec) override
    {
        ++appends;
        insert(key(rec), rec.recno);
        return {};
    }
    Status onChange(const RecordView& before, const RecordView& after) override
    {
        ++changes;
        // The old entry is found by its old key and record number together, so the earlier image
        // must hold the bytes that were indexed. The new key goes in even when no old entry is
        // found.
        auto it =
            std::find(entries.begin(), entries.end(), std::make_pair(key(before), before.recno));
        if (it != entries.end())
            entries.erase(it);
        insert(key(after), after.recno);
        return {};
    }
    Status rebuild(std::uint32_t count,
                   const std::function<Result<RecordView>(std::uint32_t)>& record) override
    {
        ++rebuilds;
        entries.clear();
        // Record numbers start at 1, and a count of 0 just leaves the index empty. A record that
        // cannot be read ends the rebuild with the entries added so far.
        for (std::uint32_t r = 1; r <= count; ++r) {
            Result<RecordView> rec = record(r);
            if (!rec)
                return rec.status();
            insert(key(*rec), r);
        }
        return {};
    }
    Status flush() override { return {}; }

private:
    static std::string key(const RecordView& rec)
    {
        // The key is the field's raw stored bytes, padding included, so the order is by byte value
        // and not by any language's alphabet.
        const FieldDesc& f = (*rec.fields)[1];
        return std::string(rec.data + f.offset, f.length);
    }
    void insert(std::string k, std::uint32_t recno)
    {
        auto at = std::upper_bound(entries.begin(), entries.end(), std::make_pair(k, recno));
        entries.insert(at, {std::move(k), recno});
    }

    class Walker final : public TagWalker
    {
    public:
        explicit Walker(const Entries& e) : m_e(e) {}
        Result<std::uint32_t> first() override { return at(0); }
        Result<std::uint32_t> last() override { return at(static_cast<long>(m_e.size()) - 1); }
        Result<std::uint32_t> next() override { return at(m_pos + 1); }
        Result<std::uint32_t> prev() override { return at(m_pos - 1); }
        Result<std::uint32_t> seek(std::string_view key, bool exact) override
        {
            std::string k(key);
            // Padding to the full width makes an exact search for Kowalski pass over longer names
            // that begin with it; otherwise the key is matched as a prefix.
            if (exact)
                k.resize(10, ' ');
            // Record number 0 sorts before every real one, so the search lands on the first entry
            // of a run of equal keys. After a miss the position stays where the key would have
            // stood, and 0 is returned.
            auto it = std::lower_bound(m_e.begin(), m_e.end(), std::make_pair(k, 0u));
            m_pos = it - m_e.begin();
            if (it == m_e.end() || it->first.compare(0, k.size(), k) != 0)
                return 0u;
            return it->second;
        }
        Status locate(const RecordView& rec) override
        {
            // Looks for the record number alone, so the key in the view plays no part. A record
            // not in the index leaves the position unchanged.
            for (std::size_t i = 0; i < m_e.size(); ++i)
                if (m_e[i].second == rec.recno)
                    m_pos = static_cast<long>(i);
            return {};
        }
        std::string currentKey() const override
        {
            return m_pos >= 0 && m_pos < static_cast<long>(m_e.size()) ? m_e[m_pos].first
                                                                       : std::string();
        }

    private:
        Result<std::uint32_t> at(long i)
        {
            // The position is stored even when it lies outside the entries, so a step back from
            // just past the end reaches the last one. A result of 0 means no record; on an empty
            // index last() asks for -1 and gets it.
            m_pos = i;
            return i >= 0 && i < static_cast<long>(m_e.size()) ? m_e[i].second : 0u;
        }
        const Entries& m_e;
        long m_pos = -1;
    };
};

TEST(IndexSeam, TheTableKeepsTheIndexCurrentAndCursorsWalkIt)
{
    Result<std::shared_ptr<Table>> t = Table::createTemporary("PRAC", smallSpec());
    ASSERT_TRUE(t);
    auto owned = std::make_unique<VectorIndex>();
    // Ownership passes to the table below; this pointer stays usable only while the table keeps
    // the index.
    VectorIndex* index = owned.get();
    (*t)->setIndex(std::move(owned));
    Cursor c(*t);
    const char* names[] = {"Nowak", "Adamski", "Kowalski", "Zieliński", "Kowalczyk"};
    for (const char* n : names) {
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("NAZWISKO", n));
    }
    EXPECT_EQ(index->appends, 5);
    // Each name costs one append, which files the blank record, and one change, which moves it to
    // its real key.
    EXPECT_EQ(index->changes, 5);

    ASSERT_TRUE(c.setOrder(1));
    EXPECT_EQ(c.setOrder(2).code(), Code::IndexMissing);
    auto walk = [&] {
        std::vector<std::uint32_t> order;
        for (Status s = c.goTop(); !c.eof(); s = c.skip())
            order.push_back(c.recno());
        return order;
    };
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2, 5, 3, 1, 4}));
    ASSERT_TRUE(c.goBottom());
    EXPECT_EQ(c.recno(), 4u);
    ASSERT_TRUE(c.skip(-1));
    EXPECT_EQ(c.recno(), 1u);

    // Two names begin with Kow, and the search must stop at the first in key order, Kowalczyk in
    // record 5, from where a skip reaches Kowalski in record 3. Kz falls between Kowalski and
    // Nowak and matches neither.
    Result<bool> found = c.seek("Kow");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(c.recno(), 5u);
    ASSERT_TRUE(c.skip());
    EXPECT_EQ(c.recno(), 3u);
    found = c.seek("Kowalski", true);
    EXPECT_TRUE(*found);
    EXPECT_EQ(c.recno(), 3u);
    found = c.seek("Kz");
    EXPECT_FALSE(*found);
    EXPECT_TRUE(c.eof());

    // A deleted record leaves the order's walk; its key change went to the index too.
    ASSERT_TRUE(c.go(5));
    ASSERT_TRUE(c.deleteRecord());
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2, 3, 1, 4}));
    // This index still has an entry for record 5, as onChange puts back what it takes out, so it
    // is the cursor that must pass over the deleted record.
    found = c.seek("Kowalc");
    EXPECT_FALSE(*found);
    ASSERT_TRUE(c.go(2));
    ASSERT_TRUE(c.replace("NAZWISKO", "Żak"));
    // The first letter of the new name is stored as a byte above the ASCII letters, so record 2
    // moves from first place to last, after Zieliński.
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{3, 1, 4, 2}));

    // Natural order again, and pack rebuilds the index.
    ASSERT_TRUE(c.setOrder(0));
    ASSERT_TRUE((*t)->pack());
    EXPECT_EQ(index->rebuilds, 1);
    // Packing removes the one deleted record, leaving four of the five. The zap then rebuilds from
    // a count of 0, which clears the entries.
    EXPECT_EQ(index->entries.size(), 4u);
    ASSERT_TRUE((*t)->zap());
    EXPECT_EQ(index->rebuilds, 2);
    EXPECT_TRUE(index->entries.empty());
}

} // namespace
} // namespace zep::store

namespace zep::store
{

TEST(SessionFlush, EveryOpenTableIsWrittenOut)
{
    testing::TempDir dir;
    const std::string path = dir.file("FL.DBF");
    TableSpec desc;
    desc.fields = {{"NAZWA", 'C', 0, 10, 0, 0}};
    ASSERT_TRUE(Table::create(path, desc));
    Session session;
    AreaOptions exclusive;
    exclusive.exclusive = true;
    ASSERT_TRUE(session.open(path, exclusive));
    ASSERT_TRUE(session.current()->appendBlank());
    ASSERT_TRUE(session.current()->replace("NAZWA", Value("abc")));
    // An exclusive table writes through a cache: after the flush the file holds the record.
    ASSERT_TRUE(session.flushAll());
    // The file is read while the table is still open, so the bytes must have come from the flush
    // and not from closing it.
    EXPECT_NE(testing::readBytes(path).find("abc"), std::string::npos);
}

} // namespace zep::store
