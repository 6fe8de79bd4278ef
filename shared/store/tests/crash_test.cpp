// Writers killed at random moments and several processes writing at once: after each, the
// table opens, nothing reported written is lost or swapped, and every key of every tag seeks
// to its own record.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/faulty_fs.h"
#include "shared/store/replace_set.h"
#include "shared/store/table.h"
#include "shared/store/tests/test_dir.h"

namespace zep::store
{
namespace
{

using testing::field;
using testing::TempDir;

const std::vector<IndexTagDef> kTags = {{"KOD", "str(kod,8)", "", false},
                                        {"NAZWA", "upper(nazwa)", "", false}};

// An empty table KRASH.DBF with a memo field and two tags.
std::string makeTable(const TempDir& dir)
{
    const std::string path = dir.file("KRASH.DBF");
    TableSpec desc;
    desc.fields = {field("KOD", 'N', 8), field("NAZWA", 'C', 20), field("UWAGI", 'M', 4)};
    desc.flags = kFlagStructuralIndex;
    EXPECT_TRUE(Table::create(path, desc));
    auto t = Table::open(path, {true, false});
    EXPECT_TRUE(t);
    auto idx = CdxIndex::create(structuralIndexPath(path), (*t)->fields());
    EXPECT_TRUE(idx);
    for (const auto& def : kTags)
        EXPECT_TRUE((*idx)->addTag(def, 0, nullptr));
    return path;
}

std::shared_ptr<Table> openIndexed(const std::string& path, bool exclusive)
{
    auto t = Table::open(path, {exclusive, false});
    if (!t)
        return nullptr;
    if (!attachStructuralIndex(**t))
        return nullptr;
    return *t;
}

std::string name(int kod, bool renamed)
{
    return (renamed ? "X" : "N") + std::to_string(kod);
}
std::string memo(int kod)
{
    return "memo of " + std::to_string(kod) + std::string(std::size_t(kod % 7) * 30, '.');
}

// Retries what another process holds for a moment.
Status retry(const std::function<Status()>& op)
{
    for (int i = 0;; ++i) {
        Status s = op();
        if (s || i > 2000 ||
            (s.code() != Code::FileLocked && s.code() != Code::RecordLocked))
            return s;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// One record: appended, given its number, name and memo; the lock is held for the replaces.
Status writeRecord(Cursor& c, int kod)
{
    Status s = retry([&] { return c.appendBlank(); });
    if (!s)
        return s;
    if (!c.table().exclusive()) {
        s = retry([&] { return c.lockRecord(); });
        if (!s)
            return s;
    }
    s = c.replace("KOD", kod);
    if (s)
        s = c.replace("NAZWA", name(kod, false));
    if (s)
        s = c.replace("UWAGI", memo(kod));
    if (!c.table().exclusive())
        (void)c.unlockRecord();
    return s;
}

// Bytes past the header's count beyond the end-of-file mark; empty when there are none.
std::string tailPastCount(const std::string& path, Table& t)
{
    Result<std::uint32_t> count = t.recordCount();
    if (!count)
        return count.status().message();
    const std::uintmax_t end = t.headerLength() + std::uintmax_t(*count) * t.recordLength();
    const std::uintmax_t size = std::filesystem::file_size(path);
    if (size > end + 1)
        return std::to_string(size - end) + " bytes past the count of " + std::to_string(*count);
    return {};
}

// What a check found wrong; empty when the table is sound.
std::string check(const std::string& path, const std::set<int>& reported, bool mayHaveMore)
{
    auto t = openIndexed(path, false);
    if (!t)
        return "the table does not open";
    if (const std::string tail = tailPastCount(path, *t); !tail.empty())
        return tail;
    Cursor c(t);
    c.setShowDeleted(true);
    std::map<int, std::uint32_t> recnoOf;
    std::map<int, std::string> nameOf;
    Result<std::uint32_t> count = t->recordCount();
    if (!count)
        return count.status().message();
    for (std::uint32_t r = 1; r <= *count; ++r) {
        if (!c.go(r))
            return "record " + std::to_string(r) + " does not read";
        Result<Value> kod = c.get("KOD");
        Result<Value> nazwa = c.get("NAZWA");
        Result<Value> uwagi = c.get("UWAGI");
        if (!kod || !nazwa || !uwagi)
            return "a field of record " + std::to_string(r) + " does not read";
        if (kod->isNull())
            continue; // an append cut short before its number
        const int k = int(kod->number());
        if (recnoOf.count(k))
            return "number " + std::to_string(k) + " twice";
        recnoOf[k] = r;
        std::string n = nazwa->text();
        n.erase(n.find_last_not_of(' ') + 1);
        nameOf[k] = n;
        if (n != name(k, false) && n != name(k, true) && !(n.empty() && !reported.count(k)))
            return "record " + std::to_string(r) + " has the name " + n;
        if (reported.count(k) && uwagi->text() != memo(k))
            return "record " + std::to_string(r) + " has another memo";
    }
    for (int k : reported)
        if (!recnoOf.count(k))
            return "record " + std::to_string(k) + " reported written is lost";
    if (!mayHaveMore && recnoOf.size() != reported.size())
        return "records that were never written";
    // Every key seeks to its own record, and each tag walks every record once.
    for (int tag = 1; tag <= 2; ++tag) {
        if (!c.setOrder(tag))
            return "no tag";
        for (const auto& [k, r] : recnoOf) {
            char key[16];
            std::snprintf(key, sizeof key, "%8d", k);
            std::string upperName = nameOf[k];
            std::transform(upperName.begin(), upperName.end(), upperName.begin(), ::toupper);
            const std::string want = tag == 1 ? key : upperName;
            if (want.empty())
                continue;
            Result<bool> found = c.seek(want, true);
            if (!found || !*found || c.recno() != r)
                return "tag " + std::to_string(tag) + ": key \"" + want + "\" does not seek record " +
                       std::to_string(r);
        }
        std::multiset<std::uint32_t> walked;
        for (Status s = c.goTop(); !c.eof(); s = c.skip())
            walked.insert(c.recno());
        if (walked.size() != *count || std::set<std::uint32_t>(walked.begin(), walked.end()).size() != *count)
            return "tag " + std::to_string(tag) + " walks " + std::to_string(walked.size()) + " of " +
                   std::to_string(*count) + " records";
    }
    return {};
}

// Runs `work` in a child that reports each finished step's number on a pipe, kills it after
// `delay`, and gives the numbers reported.
std::set<int> runAndKill(const std::function<void(const std::function<void(int)>&)>& work,
                         std::chrono::microseconds delay)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        work([&](int n) { (void)!::write(fds[1], &n, sizeof n); });
        ::_exit(0);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    std::set<int> reported;
    int n = 0;
    while (::read(fds[0], &n, sizeof n) == sizeof n)
        reported.insert(n);
    ::close(fds[0]);
    return reported;
}

// Six rounds of a writer from `write(table, first number, done)` killed after a random delay
// of `minUs`..`maxUs`; after each the table is checked. Gives the numbers reported written.
std::set<int> killRounds(const std::string& path, bool exclusive, unsigned seed, int minUs, int maxUs,
                         const std::function<void(Cursor&, int, const std::function<void(int)>&)>& write)
{
    std::mt19937 rng(seed);
    std::set<int> reported;
    int next = 1;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int from = next;
        std::set<int> got = runAndKill(
            [&](const std::function<void(int)>& done) {
                auto t = openIndexed(path, exclusive);
                if (!t)
                    ::_exit(2);
                Cursor c(t);
                write(c, from, done);
            },
            std::chrono::microseconds(std::uniform_int_distribution<int>(minUs, maxUs)(rng)));
        reported.insert(got.begin(), got.end());
        const std::string wrong = check(path, reported, true);
        EXPECT_EQ(wrong, "");
        if (!wrong.empty())
            break;
        // Numbers go on past whatever the killed writer may have started: one number per
        // record, so past every number this round may have put in the table.
        auto t = openIndexed(path, false);
        if (!t)
            break;
        Result<std::uint32_t> count = t->recordCount();
        next = from + int(count ? *count : 0) + 2;
    }
    return reported;
}

TEST(Crash, SharedAppendsAndReplacesKilledAtRandomMoments)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    std::set<int> reported =
        killRounds(path, false, 13, 2000, 30000, [](Cursor& c, int from, const std::function<void(int)>& done) {
            for (int k = from;; ++k) {
                if (!writeRecord(c, k))
                    ::_exit(3);
                done(k);
                // Rename an earlier record: its name key moves.
                if (c.go(std::max<std::uint32_t>(1, c.recno() / 2)) && c.lockRecord()) {
                    Result<Value> kod = c.get("KOD");
                    if (kod && !kod->isNull())
                        (void)c.replace("NAZWA", name(int(kod->number()), true));
                    (void)c.unlockRecord();
                }
            }
        });
    EXPECT_GT(reported.size(), 6u);
}

// Entries of a tag as stored, the ones that lead to no record of that key included.
int storedEntries(Table& t, int tag)
{
    std::unique_ptr<TagWalker> w = t.index()->walker(tag);
    int n = 0;
    for (Result<std::uint32_t> r = w->first(); r && *r != 0; r = w->next())
        ++n;
    return n;
}

// A replace killed between its new keys and the record leaves keys that lead nowhere: cursors
// pass over them, and packing the table (it builds the index from the records) drops them.
TEST(Crash, KeysOfAReplaceCutShortAreDroppedWhenTheIndexIsBuiltAgain)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    {
        auto t = openIndexed(path, false);
        ASSERT_TRUE(t);
        Cursor c(t);
        ASSERT_TRUE(writeRecord(c, 1));
        ASSERT_TRUE(writeRecord(c, 2));
        // What the killed replace got done: record 1's new number is in the index, its
        // record still holds the old one.
        std::string before;
        ASSERT_TRUE(t->readRecord(1, before));
        std::string after = before;
        after.replace(t->fields()[0].offset, 8, "      99");
        ASSERT_TRUE(t->index()->insertNew(RecordView{&t->fields(), before.data(), t->recordLength(), 1},
                                          RecordView{&t->fields(), after.data(), t->recordLength(), 1}));
        EXPECT_EQ(storedEntries(*t, 1), 3);
        ASSERT_TRUE(c.setOrder(1));
        Result<bool> found = c.seek("      99", true);
        ASSERT_TRUE(found);
        EXPECT_FALSE(*found);
    }
    EXPECT_EQ(check(path, {1, 2}, false), "");

    auto t = openIndexed(path, true);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->pack());
    EXPECT_EQ(storedEntries(*t, 1), 2);
    EXPECT_EQ(storedEntries(*t, 2), 2);
    t.reset();
    EXPECT_EQ(check(path, {1, 2}, false), "");
}

TEST(Crash, ExclusiveWritesWithFlushesKilledAtRandomMoments)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    std::set<int> reported =
        killRounds(path, true, 7, 3000, 40000, [](Cursor& c, int from, const std::function<void(int)>& done) {
            std::vector<int> pending;
            for (int k = from;; ++k) {
                if (!writeRecord(c, k))
                    ::_exit(3);
                pending.push_back(k);
                if (pending.size() == 25) {
                    if (!c.flush())
                        ::_exit(4);
                    for (int p : pending)
                        done(p);
                    pending.clear();
                }
            }
        });
    EXPECT_FALSE(reported.empty());
}

TEST(Crash, PackKilledAtRandomMomentsIsAllOrNothing)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string path = makeTable(dir);
        std::set<int> kept;
        {
            auto t = openIndexed(path, true);
            ASSERT_TRUE(t);
            Cursor c(t);
            for (int k = 1; k <= 600; ++k) {
                ASSERT_TRUE(writeRecord(c, k));
                if (k % 3 == 0)
                    ASSERT_TRUE(c.deleteRecord());
                else
                    kept.insert(k);
            }
        }
        std::set<int> all;
        for (int k = 1; k <= 600; ++k)
            all.insert(k);
        std::set<int> got = runAndKill(
            [&](const std::function<void(int)>& done) {
                auto t = openIndexed(path, true);
                if (!t || !t->pack())
                    ::_exit(2);
                done(1);
                for (;;)
                    ::pause();
            },
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 12000)(rng)));
        auto t = openIndexed(path, false);
        ASSERT_TRUE(t);
        Result<std::uint32_t> count = t->recordCount();
        ASSERT_TRUE(count);
        // The pair before (deleted records included) or the pair after.
        ASSERT_TRUE(*count == 600 || *count == kept.size()) << *count;
        if (!got.empty()) {
            EXPECT_EQ(*count, kept.size());
        }
        t.reset();
        const std::string wrong = check(path, *count == 600 ? all : kept, false);
        ASSERT_EQ(wrong, "");
    }
}

// A writer killed after writing a record and before counting it: the next writable open
// drops the record (never reported written) and puts the end-of-file mark back; a read-only
// open, or one while another process holds the header (a writer at work), leaves the file.
TEST(Crash, ARecordPastTheCountIsDroppedByTheNextWritableOpen)
{
    struct Case {
        const char* what;
        OpenOptions options;
        bool heldElsewhere;
        bool cut;
    };
    const Case cases[] = {{"exclusive", {true, false}, false, true},
                          {"shared", {false, false}, false, true},
                          {"read-only", {false, true}, false, false},
                          {"shared while another process holds the header", {false, false}, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = makeTable(dir);
        std::uintmax_t counted = 0;
        std::uint32_t recordLength = 0;
        {
            auto t = openIndexed(path, false);
            ASSERT_TRUE(t);
            Cursor c(t);
            for (int kod : {1, 2})
                ASSERT_TRUE(writeRecord(c, kod));
            counted = t->headerLength() + 2u * t->recordLength();
            recordLength = t->recordLength();
        }
        int toChild[2], toParent[2];
        pid_t holder = -1;
        if (k.heldElsewhere) {
            ASSERT_EQ(::pipe(toChild), 0);
            ASSERT_EQ(::pipe(toParent), 0);
            holder = ::fork();
            if (holder == 0) {
                auto t = Table::open(path);
                char c = t && (*t)->lockFile() ? 'L' : 'E';
                (void)!::write(toParent[1], &c, 1);
                (void)!::read(toChild[0], &c, 1);
                ::_exit(0);
            }
            char got = 0;
            ASSERT_EQ(::read(toParent[0], &got, 1), 1);
            ASSERT_EQ(got, 'L');
        }
        {
            // The third record's bytes and its mark, the count still 2 (while held elsewhere: the
            // other process is writing them).
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(counted));
            const std::string record = " " + std::string(recordLength - 1, '7') + "\x1A";
            f.write(record.data(), std::streamsize(record.size()));
        }
        {
            auto t = Table::open(path, k.options);
            ASSERT_TRUE(t) << t.status().message();
            EXPECT_EQ(*(*t)->recordCount(), 2u);
        }
        EXPECT_EQ(std::filesystem::file_size(path), k.cut ? counted + 1 : counted + recordLength + 1);
        if (holder > 0) {
            (void)!::write(toChild[1], "G", 1);
            ::waitpid(holder, nullptr, 0);
            for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
                ::close(fd);
        }
        // The next writable open alone with the table cuts it; an append then writes record 3
        // with the mark after it.
        auto t = openIndexed(path, false);
        ASSERT_TRUE(t);
        EXPECT_EQ(std::filesystem::file_size(path), counted + 1);
        Cursor c(t);
        ASSERT_TRUE(writeRecord(c, 3));
        EXPECT_EQ(check(path, {1, 2, 3}, false), "");
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(counted + recordLength));
        EXPECT_EQ(in.get(), 0x1A);
    }
}

// ---------------------------------------------------------------- rows replaced together

// Two tables (in two folders) with rows 1..100; the replacement gives them rows 1001..1400.
class Replacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const std::string& path : paths) {
            auto t = openIndexed(path, false);
            ASSERT_TRUE(t);
            Cursor c(t);
            for (int kod = 1; kod <= 100; ++kod)
                ASSERT_TRUE(c.appendBlank() && c.replace("KOD", kod) && c.replace("NAZWA", name(kod, false)));
        }
    }
    static std::vector<std::vector<std::pair<int, Value>>> newRows(double firstKod = 1001)
    {
        std::vector<std::vector<std::pair<int, Value>>> rows;
        for (int k = 0; k < 400; ++k)
            rows.push_back({{0, Value(firstKod + k)}, {1, Value(name(1001 + k, true))}});
        return rows;
    }
    // Replaces both tables' rows, each table held under its file lock.
    using Rows = std::vector<std::vector<std::pair<int, Value>>>;
    Status replaceBoth(const std::function<Status()>& beforeCommit = {}, const Rows& first = newRows(),
                       const Rows& second = newRows())
    {
        std::vector<RowReplacement> set;
        for (const std::string& path : paths) {
            auto t = openIndexed(path, false);
            if (!t || !t->lockFile())
                return Status(Code::FileLocked, "not held");
            set.push_back({t, set.empty() ? first : second});
        }
        return replaceRowsTogether(set, beforeCommit);
    }
    // The numbers of a table's visible rows (the open settles what a crash left), and whether
    // every one seeks to its record by tag 1.
    std::set<int> visible(const std::string& path)
    {
        auto t = openIndexed(path, false);
        EXPECT_TRUE(t);
        std::set<int> out;
        if (!t)
            return out;
        Cursor c(t);
        for (Status s = c.goTop(); s && !c.eof(); s = c.skip())
            out.insert(int(c.get("KOD")->number()));
        EXPECT_TRUE(c.setOrder(1));
        for (int kod : out) {
            char key[16];
            std::snprintf(key, sizeof key, "%8d", kod);
            Result<bool> found = c.seek(key, true);
            EXPECT_TRUE(found && *found) << kod;
        }
        return out;
    }
    static std::set<int> range(int from, int to)
    {
        std::set<int> out;
        for (int k = from; k <= to; ++k)
            out.insert(k);
        return out;
    }
    bool marksLeft() const
    {
        return std::filesystem::exists(replacementMark(paths[0])) || std::filesystem::exists(replacementMark(paths[1]));
    }

    TempDir firstDir, secondDir;
    const std::vector<std::string> paths{makeTable(firstDir), makeTable(secondDir)};
};

TEST_F(Replacement, AValueThatDoesNotFitOrAFailingStepBeforeTheCommitChangesNothing)
{
    std::vector<std::vector<std::pair<int, Value>>> rows = newRows();
    rows[2][0].second = Value(1e15); // KOD is N8
    const Status s = replaceBoth({}, newRows(), rows);
    EXPECT_EQ(s.code(), Code::NumericOverflow);
    EXPECT_NE(s.message().find(paths[1]), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("row 3, field KOD"), std::string::npos) << s.message();
    for (const std::string& path : paths)
        EXPECT_EQ(visible(path), range(1, 100));
    EXPECT_FALSE(marksLeft());

    // The caller's own step fails after the rows are in: they stay hidden.
    EXPECT_FALSE(replaceBoth([] { return Status(Code::WriteFailed, "settings"); }));
    for (const std::string& path : paths)
        EXPECT_EQ(visible(path), range(1, 100));
    EXPECT_FALSE(marksLeft());

    ASSERT_TRUE(replaceBoth());
    for (const std::string& path : paths)
        EXPECT_EQ(visible(path), range(1001, 1400));
    EXPECT_FALSE(marksLeft());
}

// A disk that fails part way (full during the appends, or refusing the commit file's name)
// leaves both tables with their old rows, at once or at the next open.
TEST_F(Replacement, AFailingDiskBeforeTheCommitLeavesTheOldRows)
{
    struct Case {
        const char* what;
        std::int64_t writeBudget;
        int renameBudget;
    };
    for (const Case& k : {Case{"full during the appends", 30000, -1}, Case{"commit file not named", -1, 2}}) {
        SCOPED_TRACE(k.what);
        auto faulty = std::make_shared<FaultyFileSystem>(posixFileSystem());
        {
            std::vector<RowReplacement> set;
            for (const std::string& path : paths) {
                auto t = Table::open(path, {}, faulty);
                ASSERT_TRUE(t);
                ASSERT_TRUE(attachStructuralIndex(**t));
                ASSERT_TRUE((*t)->lockFile());
                set.push_back({*t, newRows()});
            }
            faulty->faults().writeBudget = k.writeBudget;
            faulty->faults().renameBudget = k.renameBudget;
            EXPECT_FALSE(replaceRowsTogether(set, {}, faulty));
        }
        faulty->faults() = Faults{};
        for (const std::string& path : paths)
            EXPECT_EQ(visible(path), range(1, 100));
        EXPECT_FALSE(marksLeft());
    }
}

// A mark made by hand cannot have the open read or remove a file that is not a commit file
// of a replacement, nor change rows.
TEST_F(Replacement, AMarkMadeByHandNamesNoOtherFile)
{
    const std::string victim = firstDir.file("WAZNY.TXT");
    const std::string named = firstDir.file("X.DBF.replaced.1.2");
    for (const std::string& path : {victim, named}) {
        std::ofstream(path) << "PRAC.DBF\n";
        std::ofstream(replacementMark(paths[0])) << "commit " << path << "\nbefore 0\nafter 100\n";
        EXPECT_EQ(visible(paths[0]), range(1, 100)) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

// A writer killed at random moments of the replacement: the next writable open of each table
// leaves both with their old rows or both with the new ones, and no mark behind.
TEST_F(Replacement, KilledAtRandomMomentsBothTablesKeepTheirOldRowsOrBothTakeTheNew)
{
    const auto oldRows = [] {
        std::vector<std::vector<std::pair<int, Value>>> rows;
        for (int kod = 1; kod <= 100; ++kod)
            rows.push_back({{0, Value(double(kod))}, {1, Value(name(kod, false))}});
        return rows;
    };
    // How long a whole replacement takes here sets the span of the kills.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(replaceBoth());
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

    std::mt19937 rng(17);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from rows 1..100 in the first table and 1..100 in the second.
        if (visible(paths[0]) != range(1, 100)) {
            ASSERT_TRUE(replaceBoth({}, oldRows(), oldRows()));
        }
        ASSERT_EQ(visible(paths[1]), range(1, 100));
        const std::set<int> before0 = range(1, 100);
        const std::set<int> before1 = range(1, 100);
        runAndKill(
            [&](const std::function<void(int)>& done) {
                if (!replaceBoth())
                    ::_exit(2);
                done(1);
                for (;;)
                    ::pause();
            },
            std::chrono::microseconds(std::uniform_int_distribution<long>(0, whole.count() * 5 / 4)(rng)));
        const std::set<int> after0 = visible(paths[0]);
        const std::set<int> after1 = visible(paths[1]);
        const bool old = after0 == before0 && after1 == before1;
        const bool taken = after0 == range(1001, 1400) && after1 == range(1001, 1400);
        EXPECT_TRUE(old || taken) << after0.size() << " and " << after1.size() << " rows";
        EXPECT_FALSE(marksLeft());
    }
}

TEST(Concurrency, FourProcessesAppendAndReplaceUnderLocks)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    constexpr int kWriters = 4, kEach = 400;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            auto t = openIndexed(path, false);
            if (!t)
                ::_exit(2);
            Cursor c(t);
            for (int i = 0; i < kEach; ++i) {
                const int k = w * 10000 + i + 1;
                Status s = writeRecord(c, k);
                if (!s) {
                    std::fprintf(stderr, "writer %d: %s\n", w, s.message().c_str());
                    ::_exit(3);
                }
                // A locked replace of the newest record, which another writer may have
                // appended a moment ago.
                Result<std::uint32_t> last = t->recordCount();
                Status r = last ? c.go(*last) : last.status();
                if (r)
                    r = c.lockRecord();
                if (r) {
                    Result<Value> old = c.get("KOD");
                    Result<Value> nm = c.get("NAZWA");
                    if (old && old->isNull()) {
                        // Not yet given its number by its writer, which overwrites this.
                        r = c.replace("NAZWA", "TMP");
                    } else if (old && nm) {
                        const int ko = int(old->number());
                        std::string n = nm->text();
                        n.erase(n.find_last_not_of(' ') + 1);
                        r = c.replace("NAZWA", name(ko, n.empty() || n[0] != 'X'));
                    }
                    (void)c.unlockRecord();
                    if (!r && r.code() != Code::RecordLocked) {
                        std::fprintf(stderr, "writer %d: %s\n", w, r.message().c_str());
                        ::_exit(4);
                    }
                }
                if (t->indexStatus().code() != Code::None) {
                    std::fprintf(stderr, "writer %d: %s\n", w, t->indexStatus().message().c_str());
                    ::_exit(5);
                }
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << WEXITSTATUS(st);
    }
    std::set<int> all;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i)
            all.insert(w * 10000 + i + 1);
    const std::string wrong = check(path, all, false);
    EXPECT_EQ(wrong, "");
}

} // namespace
} // namespace zep::store

namespace zep::store
{
namespace
{

// The entries of one tag as the index file holds them, stale ones included.
std::vector<std::pair<std::string, std::uint32_t>> fileEntries(const std::string& path,
                                                              const char* tag)
{
    std::vector<std::pair<std::string, std::uint32_t>> out;
    auto cdx = CdxFile::open(structuralIndexPath(path), true);
    if (!cdx)
        return out;
    auto c = (*cdx)->cursor(tag);
    for (auto r = c->first(); r && *r; r = c->next())
        out.emplace_back(c->key(), *r);
    return out;
}

TEST(FailingDisk, ASharedReplaceOfKeysIsReportedDoneOnlyWhenBothHalvesAreWritten)
{
    // The disk fills at every point of a replace that moves the record's entry in both tags.
    for (std::int64_t budget = 0;; budget += 9) {
        SCOPED_TRACE(budget);
        TempDir dir;
        const std::string path = makeTable(dir);
        auto fs = std::make_shared<FaultyFileSystem>(posixFileSystem());
        Status s;
        {
            auto t = Table::open(path, {false, false}, fs);
            ASSERT_TRUE(t);
            ASSERT_TRUE(attachStructuralIndex(**t, fs));
            Cursor c(*t);
            ASSERT_TRUE(writeRecord(c, 1));
            fs->faults().writeBudget = budget;
            s = c.replace({{0, Value(2)}, {1, Value(name(2, false))}});
            fs->faults().writeBudget = -1;
        }
        if (!s) {
            ASSERT_EQ(s.code(), Code::WriteFailed) << s.message();
            continue;
        }
        // Done: each tag holds the new key alone.
        char key[16];
        std::snprintf(key, sizeof key, "%8d", 2);
        EXPECT_EQ(fileEntries(path, "KOD"),
                  (std::vector<std::pair<std::string, std::uint32_t>>{{key, 1}}));
        std::string upper = name(2, false);
        upper.resize(20, ' ');
        EXPECT_EQ(fileEntries(path, "NAZWA"),
                  (std::vector<std::pair<std::string, std::uint32_t>>{{upper, 1}}));
        EXPECT_GT(budget, 1000); // two leaves were written at least
        break;
    }
}

TEST(SharedReads, ARecordReadAheadIsReadAgainBeforeItIsChanged)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    {
        auto t = openIndexed(path, true);
        ASSERT_TRUE(t);
        Cursor c(t);
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(writeRecord(c, k));
    }
    // Two work areas on the table, as two users would have it.
    auto mine = openIndexed(path, false);
    auto other = openIndexed(path, false);
    ASSERT_TRUE(mine && other);
    Cursor c(mine);
    ASSERT_TRUE(c.goTop());
    ASSERT_TRUE(c.skip()); // record 2, and 3 read with it
    Cursor o(other);
    ASSERT_TRUE(o.go(3));
    ASSERT_TRUE(o.replace("NAZWA", name(3, true)));
    ASSERT_TRUE(c.skip());
    ASSERT_EQ(c.recno(), 3u);
    ASSERT_TRUE(c.replace("UWAGI", memo(30)));
    ASSERT_TRUE(c.refresh());
    std::string n = c.get("NAZWA")->text();
    EXPECT_EQ(n.substr(0, n.find(' ')), name(3, true));
    EXPECT_EQ(c.get("UWAGI")->text(), memo(30));
}

} // namespace
} // namespace zep::store
