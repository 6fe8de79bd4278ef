// Two real processes on one table: exclusive opens, record and file locks, and each seeing
// the other's writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "shared/store/cursor.h"
#include "shared/store/session.h"
#include "shared/store/tests/test_dir.h"

namespace zep::store
{
namespace
{

using testing::TempDir;

// A table still open when the program ends, as one held by a static is: it is closed by this
// object's destructor, which runs after the program's other statics are gone. Its locks must
// still be released cleanly; a table that cannot then be opened exclusively again makes the
// test program exit with 3 (a damaged heap makes it abort).
struct HeldUntilExit {
    std::unique_ptr<TempDir> dir;
    std::shared_ptr<FileSystem> fs;
    std::string path;
    std::shared_ptr<Table> table;
    std::shared_ptr<Table> second;

    ~HeldUntilExit()
    {
        if (!table)
            return;
        table.reset();
        second.reset();
        Result<std::shared_ptr<Table>> again = Table::open(path, OpenOptions{true, false}, fs);
        if (!again)
            std::_Exit(3);
    }
};
HeldUntilExit heldUntilExit;

// A forked process running `body`, with a pipe each way for stepping both in turn. The
// body's result is the child's exit code: 0 when all its checks held, else the number of
// the first that failed. Fork before opening any table, so that the child starts with no
// open file of the parent.
class Peer
{
public:
    explicit Peer(const std::function<int(Peer&)>& body)
    {
        if (::pipe(m_down) != 0 || ::pipe(m_up) != 0)
            std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            m_child = true;
            ::close(m_down[1]);
            ::close(m_up[0]);
            int rc = body(*this);
            ::_exit(rc);
        }
        ::close(m_down[0]);
        ::close(m_up[1]);
    }
    ~Peer()
    {
        if (m_pid > 0)
            (void)finish();
    }
    void send(char c = '.') { (void)!::write(m_child ? m_up[1] : m_down[1], &c, 1); }
    char receive()
    {
        char c = 0;
        if (::read(m_child ? m_down[0] : m_up[0], &c, 1) != 1)
            return 0;
        return c;
    }
    int finish()
    {
        int status = 0;
        ::close(m_down[1]);
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }

private:
    int m_down[2] = {-1, -1};
    int m_up[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_child = false;
};

class TwoProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file("PRAC.DBF");
        TableSpec desc;
        desc.fields = {
            {"KOD", 'N', 0, 6, 0, 0}, {"NAZWISKO", 'C', 0, 20, 0, 0}, {"UWAGI", 'M', 0, 4, 0, 0}};
        ASSERT_TRUE(Table::create(path, desc));
        Result<std::shared_ptr<Table>> t = Table::open(path);
        ASSERT_TRUE(t);
        Cursor c(*t);
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("KOD", double(i)));
        }
    }
    TempDir dir;
    std::string path;
};

TEST_F(TwoProcesses, AnExclusiveOpenExcludesEveryOtherOpen)
{
    Peer peer([&](Peer& p) {
        Session s;
        if (!s.open(path, {true, ""}))
            return 1;
        p.send();
        p.receive(); // the parent has tried
        s.closeAll();
        p.send();
        p.receive(); // the parent holds it shared now
        if (s.open(path, {true, ""}).status().code() != Code::FileAccessDenied)
            return 2;
        if (!s.open(path))
            return 3; // shared beside shared
        return 0;
    });
    ASSERT_EQ(peer.receive(), '.');
    Session s;
    EXPECT_EQ(s.open(path).status().code(), Code::FileAccessDenied);
    EXPECT_EQ(s.open(path, {true, ""}).status().code(), Code::FileAccessDenied);
    peer.send();
    peer.receive();
    ASSERT_TRUE(s.open(path));
    peer.send();
    EXPECT_EQ(peer.finish(), 0);
}

TEST_F(TwoProcesses, ARecordLockedByOneCannotBeLockedOrChangedByTheOther)
{
    Peer peer([&](Peer& p) {
        p.receive(); // the parent holds records 1 and 3
        Session s;
        if (!s.open(path))
            return 1;
        Cursor* c = s.current();
        if (!c->go(1) || c->lockRecord().code() != Code::RecordLocked)
            return 2;
        if (!c->go(2) || !c->lockRecord())
            return 3; // another record is free
        if (!c->go(3) || c->replace("NAZWISKO", "x").code() != Code::RecordLocked)
            return 4;
        if (c->lockFile().code() != Code::FileLocked)
            return 5;
        if (!c->appendBlank())
            return 6; // record locks do not stop an append
        if (!c->table().unlockRecord(2))
            return 12;
        p.send();
        p.receive(); // the parent released record 1 by closing one of its two tables
        if (!c->go(1) || c->lockRecord().code() != Code::RecordLocked)
            return 7; // the other still holds it
        p.send();
        p.receive(); // the parent took and dropped a file lock; it still holds record 3
        if (!c->go(3) || c->lockRecord().code() != Code::RecordLocked)
            return 8;
        if (!c->go(4) || !c->lockRecord())
            return 9;
        p.send();
        p.receive(); // the parent closed everything
        if (!c->go(1) || !c->lockRecord())
            return 10;
        if (!c->go(3) || !c->replace("NAZWISKO", "zmiana"))
            return 11;
        return 0;
    });
    // Two table objects of this process hold record 1; a third lock is on record 3.
    Session a, b;
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(b.open(path));
    Cursor* ca = a.current();
    Cursor* cb = b.current();
    ASSERT_TRUE(ca->go(1));
    ASSERT_TRUE(ca->lockRecord());
    ASSERT_TRUE(ca->go(3));
    ASSERT_TRUE(ca->lockRecord());
    ASSERT_TRUE(cb->go(1));
    ASSERT_TRUE(cb->lockRecord());
    peer.send();
    ASSERT_EQ(peer.receive(), '.');
    ASSERT_TRUE(b.closeAll());
    peer.send();
    ASSERT_EQ(peer.receive(), '.');
    ASSERT_TRUE(ca->table().unlockRecord(1));
    ASSERT_TRUE(ca->lockFile());
    ASSERT_TRUE(ca->unlockFile());
    peer.send();
    ASSERT_EQ(peer.receive(), '.');
    ASSERT_TRUE(a.closeAll());
    peer.send();
    EXPECT_EQ(peer.finish(), 0);
}

TEST_F(TwoProcesses, AFileLockStopsTheOthersAppend)
{
    Peer peer([&](Peer& p) {
        Session s;
        if (!s.open(path) || !s.current()->lockFile())
            return 1;
        p.send();
        p.receive();
        return 0;
    });
    ASSERT_EQ(peer.receive(), '.');
    Session s;
    ASSERT_TRUE(s.open(path));
    EXPECT_EQ(s.current()->appendBlank().code(), Code::FileLocked);
    EXPECT_EQ(s.current()->lockRecord().code(), Code::RecordLocked);
    peer.send();
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_TRUE(s.current()->appendBlank());
}

TEST_F(TwoProcesses, AKeyIsHeldByOneHolderAndGoesWithADeadProcess)
{
    constexpr std::uint64_t kList = 0x0E1000004C503033ull; // far beyond every record byte
    Peer peer([&](Peer& p) {
        Session s;
        if (!s.open(path) || !s.current()->table().lockKey(kList))
            return 1;
        p.send();
        p.receive();
        ::kill(::getpid(), SIGKILL); // dies holding it
        return 2;
    });
    ASSERT_EQ(peer.receive(), '.');
    Session a, b;
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(b.open(path));
    Table& t = a.current()->table();
    EXPECT_EQ(t.lockKey(kList).code(), Code::RecordLocked);
    EXPECT_TRUE(*t.keyHeldElsewhere(kList));
    EXPECT_TRUE(t.lockKey(kList + 1)); // another key is free
    // The key conflicts with no record or file lock.
    EXPECT_TRUE(a.current()->lockFile());
    EXPECT_TRUE(a.current()->unlockFile());
    peer.send();
    EXPECT_EQ(peer.finish(), 100);
    ASSERT_TRUE(t.lockKey(kList));
    EXPECT_FALSE(*t.keyHeldElsewhere(kList));
    // Within the process too, one holder at a time.
    EXPECT_EQ(b.current()->table().lockKey(kList).code(), Code::RecordLocked);
    EXPECT_TRUE(*b.current()->table().keyHeldElsewhere(kList));
    ASSERT_TRUE(t.unlockKey(kList));
    EXPECT_TRUE(b.current()->table().lockKey(kList));
}

TEST_F(TwoProcesses, ARunOfRecordsIsWrittenOnlyWhenNoneIsHeldElsewhere)
{
    Peer peer([&](Peer& p) {
        Session s;
        if (!s.open(path) || !s.current()->go(3) || !s.current()->lockRecord())
            return 1;
        p.send();
        p.receive();
        return 0;
    });
    ASSERT_EQ(peer.receive(), '.');
    Session s;
    ASSERT_TRUE(s.open(path));
    Table& t = s.current()->table();
    auto run = [&](std::uint32_t first, std::uint32_t n, const char* name) {
        std::string before, after, one;
        for (std::uint32_t r = first; r < first + n; ++r) {
            EXPECT_TRUE(t.readRecord(r, one));
            before += one;
            EXPECT_TRUE(t.encodeField(one, t.fieldIndex("NAZWISKO"), Value(std::string(name))));
            after += one;
        }
        return t.writeRecords(first, before, after);
    };
    auto name = [&](std::uint32_t r) {
        std::string one;
        EXPECT_TRUE(t.readRecord(r, one));
        std::string text = t.decodeField(one, t.fieldIndex("NAZWISKO"))->text();
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(run(2, 3, "x").code(), Code::RecordLocked);
    EXPECT_EQ(name(2), "");
    ASSERT_TRUE(run(1, 2, "ab"));
    EXPECT_EQ(name(1), "ab");
    EXPECT_EQ(name(2), "ab");
    // The run's locks are gone with the write: the other process may lock them.
    peer.send();
    EXPECT_EQ(peer.finish(), 0);
    ASSERT_TRUE(run(1, 4, "all"));
    EXPECT_EQ(name(4), "all");
    // Appended as one: the records with their fields, counted together.
    std::string records;
    for (int k = 0; k < 3; ++k) {
        std::string one = t.blankRecord();
        ASSERT_TRUE(t.encodeField(one, t.fieldIndex("KOD"), Value(double(10 + k))));
        records += one;
    }
    EXPECT_EQ(*t.appendRecords(records), 5u);
    EXPECT_EQ(*t.recordCount(), 7u);
    std::string last;
    ASSERT_TRUE(t.readRecord(7, last));
    EXPECT_EQ(t.decodeField(last, t.fieldIndex("KOD"))->number(), 12);
}

TEST_F(TwoProcesses, EachSeesTheOthersFlushedWrites)
{
    Peer peer([&](Peer& p) {
        p.receive(); // the parent has the table open and stands on record 1
        Session s;
        if (!s.open(path))
            return 1;
        Cursor* c = s.current();
        if (!c->replace("NAZWISKO", "Wiśniewska") || !c->replace("UWAGI", "notatka"))
            return 2;
        if (!c->appendBlank() || !c->replace("KOD", 5.0) || !c->flush())
            return 3;
        p.send();
        p.receive(); // the parent appended too
        if (*c->recordCount() != 6 || !c->go(6) || c->get("KOD")->number() != 6.0)
            return 4;
        return 0;
    });
    Session s;
    ASSERT_TRUE(s.open(path));
    Cursor* c = s.current();
    ASSERT_TRUE(c->goTop());
    peer.send();
    ASSERT_EQ(peer.receive(), '.');
    // The record as read when the cursor came to it, until it moves or is read again.
    EXPECT_NE(c->get("NAZWISKO")->text().substr(0, 11), "Wiśniewska");
    ASSERT_TRUE(c->refresh());
    EXPECT_EQ(c->get("NAZWISKO")->text().substr(0, 11), "Wiśniewska");
    EXPECT_EQ(c->get("UWAGI")->text(), "notatka");
    EXPECT_EQ(*c->recordCount(), 5u);
    ASSERT_TRUE(c->skip(4));
    EXPECT_FALSE(c->eof());
    EXPECT_EQ(c->get("KOD")->number(), 5.0);
    // The count is read afresh under the header lock: the new record goes after the other's.
    ASSERT_TRUE(c->appendBlank());
    EXPECT_EQ(c->recno(), 6u);
    ASSERT_TRUE(c->replace("KOD", 6.0));
    ASSERT_TRUE(c->flush());
    peer.send();
    EXPECT_EQ(peer.finish(), 0);
}

TEST(ProgramEnd, ATableHeldByAStaticKeepsItsLocksUntilTheProgramEnds)
{
    heldUntilExit.dir = std::make_unique<TempDir>();
    heldUntilExit.fs = posixFileSystem();
    heldUntilExit.path = heldUntilExit.dir->file("KONTA.DBF");
    TableSpec def;
    def.fields = {{"KOD", 'N', 0, 6, 0, 0}};
    ASSERT_TRUE(Table::create(heldUntilExit.path, def));
    Result<std::shared_ptr<Table>> t = Table::open(heldUntilExit.path);
    ASSERT_TRUE(t);
    Result<std::shared_ptr<Table>> u = Table::open(heldUntilExit.path);
    ASSERT_TRUE(u);
    Cursor c(*t);
    ASSERT_TRUE(c.appendBlank());
    ASSERT_TRUE(c.appendBlank());
    ASSERT_TRUE((*t)->lockRecord(1));
    ASSERT_TRUE((*u)->lockRecord(2));
    ASSERT_TRUE((*u)->lockFile());
    heldUntilExit.table = *t;
    heldUntilExit.second = *u;
    // Held in this process: no exclusive open now; the static's destructor tries again.
    EXPECT_EQ(Table::open(heldUntilExit.path, OpenOptions{true, false}).status().code(),
              Code::FileInUse);
}

} // namespace
} // namespace zep::store
