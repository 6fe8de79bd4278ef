// Payroll lists worked on by two workstations at once, and by a workstation killed in the
// middle of its work: each other workstation is a child process with a session of its own
// on the same data folder, so the locks between them are the operating system's.

#include "payroll/list_close.h"
#include "payroll/list_prep.h"
#include "payroll/list_records.h"
#include "payroll/tests/calc_fixture.h"

#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/record_fields.h"
#include "shared/store/cdx_index.h"
#include "shared/store/faulty_fs.h"

#include <QDateTime>

#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

constexpr int kEmployees = 30;
constexpr int kComponents = 4;
const QDateTime kMarch15(QDate(2017, 3, 15), QTime(9, 30, 5));

// A second workstation: `work` runs in a child process on a session of its own, and talks
// with the test through one byte at a time. The child ends when `work` returns.
class Workstation {
public:
    using Work = std::function<char(store::Session&, Workstation&)>;

    // `budget`: the bytes the child may write before its disk stops taking any, as if the
    // machine stopped there (the child is then killed by the test).
    Workstation(const QString& folder, const Work& work, std::int64_t budget = kUnlimited)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_toParent) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            auto disk = std::make_shared<store::FaultyFileSystem>(store::posixFileSystem());
            disk->faults().writeBudget = budget;
            store::Session session(disk);
            for (const auto& [table, alias] : testing::CalcFolder::kTables) {
                store::AreaOptions options;
                options.alias = alias;
                auto area = session.open((folder + u'/' + QLatin1String(table) + QStringLiteral(".DBF")).toStdString(),
                                         options);
                if (!area || !store::attachStructuralIndex(session.cursor(alias)->table()))
                    ::_exit(2);
            }
            tell(work(session, *this));
            const std::int64_t written = budget - disk->faults().writeBudget;
            (void)!::write(m_toParent[1], &written, sizeof written);
            (void)await(); // until the test lets it go, or kills it
            ::_exit(0);
        }
    }
    ~Workstation()
    {
        if (m_pid > 0)
            kill();
        for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
            if (fd >= 0)
                ::close(fd);
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    // In the child: a byte to the test; the next byte from it.
    void tell(char c) { (void)!::write(m_toParent[1], &c, 1); }
    char await()
    {
        char c = 0;
        return ::read(m_toChild[0], &c, 1) == 1 ? c : 0;
    }
    // In the test: the next byte from the child (0 when it ended); a byte to it.
    char heard()
    {
        char c = 0;
        return ::read(m_toParent[0], &c, 1) == 1 ? c : 0;
    }
    void answer(char c) { (void)!::write(m_toChild[1], &c, 1); }
    // After the child's outcome: the bytes it wrote.
    std::int64_t written()
    {
        if (m_written < 0 && ::read(m_toParent[0], &m_written, sizeof m_written) != sizeof m_written)
            m_written = -1;
        return m_written;
    }
    static constexpr std::int64_t kUnlimited = std::int64_t(1) << 50;
    // The child is killed as a power cut would stop it.
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
    bool ended()
    {
        (void)written();
        answer('E');
        int status = 0;
        const bool done = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = 0;
        return done;
    }

private:
    int m_toChild[2] = {-1, -1};
    int m_toParent[2] = {-1, -1};
    pid_t m_pid = 0;
    std::int64_t m_written = -1;
};

// Thirty employees on the gross pay and contribution payroll, each with a bonus of their own.
class ListWorkstations : public testing::CalcFolder {
protected:
    void SetUp() override
    {
        CalcFolder::SetUp();
        grossAndContribution();
        addRecord(cursor("SZ_S"), {{"SYMBOL", text("0001")}});
        addRecord(cursor("SZ_P"), {{"SYMBOL", text("0001")}});
        for (int k = 1; k <= kComponents; ++k)
            addRecord(cursor("SZ_SL"), {{"SYMBOL", text("0001")}, {"POZYCJA", k}, {"KOD", k}});
        for (int e = 1; e <= kEmployees; ++e) {
            addRecord(cursor("PRAC"), {{"KOD", e}, {"NAZWISKO", text("Pracownik")}});
            addRecord(cursor("SZ_PL"), {{"SYMBOL", text("0001")}, {"POZYCJA", e}, {"KOD", e}});
            standing(e, 3, 10.0 * e);
        }
        ASSERT_TRUE(dod_kal_m(session(), 2017, 3, QStringLiteral("F"), 0));
        ASSERT_TRUE(session().flushAll());
    }

    static ListForm march(int set = 1) { return marchList("LP03", set); }
    static OpenList lp03() { return {2017, 3, QStringLiteral("LP03")}; }

    // The run's hooks; `progress` is told of every employee begun.
    static RunHooks hooks(std::function<void(int)> progress = {})
    {
        RunHooks h;
        h.openSets = [](int, int) { return true; };
        h.progress = [progress](int done, int, const QString&) {
            if (progress)
                progress(done);
        };
        return h;
    }
    static char outcome(RunOutcome r) { return r == RunOutcome::Done ? 'D' : 'F'; }
    static char outcome(MoveResult r) { return r == MoveResult::Done ? 'D' : 'F'; }

    // A run of LP03 in another workstation that stops at its `at`-th employee until the
    // test answers; `set` names the set in its header.
    std::unique_ptr<Workstation> runElsewhere(bool newList, int at, int set = 1)
    {
        return std::make_unique<Workstation>(folder.path(), [=](store::Session& s, Workstation& w) {
            return outcome(calculateList(s, march(set), newList, 2017, kMarch15, hooks([&](int done) {
                if (done == at) {
                    w.tell('H');
                    (void)w.await();
                }
            })));
        });
    }

    // What every list of the folder holds, open and closed, read afresh from the files.
    struct ListState {
        QString status;
        int ilosc = 0;
        int set = 0;
        std::map<std::pair<int, int>, double> values; // (employee, component)
        int rows = 0;
    };
    struct Folder {
        std::vector<ListState> open;
        std::vector<ListState> closed;
        int strayOpenRows = 0;   // open rows of no open header
        int strayClosedRows = 0; // archived rows of no archived header
    };
    Folder look()
    {
        Folder f;
        store::Session s;
        for (const auto& [table, alias] : kTables) {
            store::AreaOptions options;
            options.alias = alias;
            EXPECT_TRUE(s.open(folder.file(std::string(table) + ".DBF"), options));
        }
        auto walk = [&](const char* alias, const std::function<void(store::Cursor&)>& each) {
            store::Cursor& c = *s.cursor(alias);
            for ((void)c.goTop(); !c.eof(); (void)c.skip())
                each(c);
        };
        std::map<QString, std::size_t> openByKey;
        std::map<std::tuple<QDate, QString, int>, std::size_t> closedByStamp;
        walk("LST", [&](store::Cursor& c) {
            openByKey[str(numberOf(c, "ROK"), 4) + str(numberOf(c, "MIESIAC"), 2) + textOf(c, "SYMBOL")] = f.open.size();
            f.open.push_back({trimmedOf(c, "STATUS"), int(numberOf(c, "ILOSC")), int(numberOf(c, "ALGORYTM")), {}, 0});
        });
        walk("A_LST", [&](store::Cursor& c) {
            closedByStamp[{dateOf(c, "DATA"), textOf(c, "GODZ"), int(numberOf(c, "NUM_EWID"))}] = f.closed.size();
            f.closed.push_back({trimmedOf(c, "STATUS"), int(numberOf(c, "ILOSC")), int(numberOf(c, "ALGORYTM")), {}, 0});
        });
        auto row = [](ListState& l, store::Cursor& c) {
            ++l.rows;
            l.values[{int(numberOf(c, "KOD_P")), int(numberOf(c, "KOD_S"))}] = numberOf(c, "WARTOSC");
        };
        walk("LSS", [&](store::Cursor& c) {
            auto it = openByKey.find(str(numberOf(c, "ROK"), 4) + str(numberOf(c, "MIESIAC"), 2) + textOf(c, "SYMBOL"));
            if (it == openByKey.end())
                ++f.strayOpenRows;
            else
                row(f.open[it->second], c);
        });
        walk("A_SKL", [&](store::Cursor& c) {
            auto it = closedByStamp.find({dateOf(c, "DATA"), textOf(c, "GODZ"), int(numberOf(c, "NUM_EWID"))});
            if (it == closedByStamp.end())
                ++f.strayClosedRows;
            else
                row(f.closed[it->second], c);
        });
        return f;
    }

    // A list whole as the calculation with parameter `base` makes it.
    static void expectWhole(const ListState& l, double base)
    {
        EXPECT_EQ(l.ilosc, kEmployees);
        EXPECT_EQ(l.rows, kEmployees * kComponents);
        for (int e = 1; e <= kEmployees; ++e) {
            const double gross = base + 10.0 * e;
            EXPECT_DOUBLE_EQ(l.values.at({e, 1}), gross) << e;
            EXPECT_DOUBLE_EQ(l.values.at({e, 2}), std::round(gross * 13.71) / 100.0) << e;
            EXPECT_DOUBLE_EQ(l.values.at({e, 3}), 10.0 * e) << e;
            EXPECT_DOUBLE_EQ(l.values.at({e, 4}), 150.0) << e;
        }
    }

    // What the payroll lists window does when it opens.
    void openListsWindow()
    {
        (void)settleInterruptedMoves(session());
        (void)finishInterruptedRuns(session(), 2017, kMarch15, hooks());
    }
};

TEST_F(ListWorkstations, AListBeingCalculatedElsewhereCannotBeChangedOrCalculatedWithAnotherSet)
{
    for (const bool newList : {true, false}) {
        SCOPED_TRACE(newList ? "a new list" : "an existing list");
        if (!newList) {
            ASSERT_EQ(calculateList(session(), march(), true, 2017, kMarch15, hooks()), RunOutcome::Done);
        }
        // The other workstation's user is named in the refusals.
        if (!pub().declared(QStringLiteral("has_user")))
            pub().declare(QStringLiteral("has_user"), QString());
        pub().set(QStringLiteral("has_user"), QStringLiteral("KOWA"));
        auto other = runElsewhere(newList, 5);
        ASSERT_EQ(other->heard(), 'H');
        pub().set(QStringLiteral("has_user"), QStringLiteral("NOWA"));
        shown.shown.clear();
        EXPECT_EQ(closeList(session(), lp03(), kMarch15), MoveResult::Refused);
        EXPECT_EQ(deleteOpenList(session(), lp03()), MoveResult::Refused);
        EXPECT_EQ(removeEmployee(session(), lp03(), 1), MoveResult::Refused);
        EXPECT_EQ(calculateList(session(), march(2), false, 2017, kMarch15, hooks()), RunOutcome::Refused);
        const QStringList told = shown.messages();
        ASSERT_EQ(told.size(), 4);
        for (const QString& m : told)
            EXPECT_TRUE(m.startsWith(QStringLiteral("Ta lista płac jest właśnie naliczana na innym stanowisku (użytkownik KOWA, komputer ")))
                << m.toStdString();
        other->answer('G');
        EXPECT_EQ(other->heard(), 'D');
        EXPECT_TRUE(other->ended());

        const Folder f = look();
        ASSERT_EQ(f.open.size(), 1u);
        EXPECT_EQ(f.open[0].status, "N");
        EXPECT_EQ(f.open[0].set, 1);
        expectWhole(f.open[0], 3000);
        EXPECT_TRUE(f.closed.empty());
        EXPECT_EQ(f.strayOpenRows, 0);
        ASSERT_EQ(deleteOpenList(session(), lp03()), MoveResult::Done);
    }
}

TEST_F(ListWorkstations, AClosedListCannotBeReopenedOntoAListBeingMadeElsewhere)
{
    ASSERT_EQ(calculateList(session(), march(), true, 2017, kMarch15, hooks()), RunOutcome::Done);
    ASSERT_EQ(closeList(session(), lp03(), kMarch15), MoveResult::Done);
    auto other = runElsewhere(true, 3); // a new LP03 takes the closed one's symbol
    ASSERT_EQ(other->heard(), 'H');
    store::Cursor& a = cursor("A_LST");
    ASSERT_TRUE(a.goTop());
    shown.shown.clear();
    EXPECT_EQ(reopenList(session(), {dateOf(a, "DATA"), textOf(a, "GODZ"), int(numberOf(a, "NUM_EWID"))}),
              MoveResult::Refused);
    EXPECT_EQ(shown.messages().size(), 1);
    other->answer('G');
    EXPECT_EQ(other->heard(), 'D');
    EXPECT_TRUE(other->ended());
    const Folder f = look();
    ASSERT_EQ(f.open.size(), 1u);
    ASSERT_EQ(f.closed.size(), 1u);
    expectWhole(f.open[0], 3000);
    expectWhole(f.closed[0], 3000);
}

TEST_F(ListWorkstations, TwoRunsOfOneListWithDifferentSetsOneWins)
{
    auto first = runElsewhere(true, 2, 1);
    ASSERT_EQ(first->heard(), 'H');
    // A second workstation's run of the same list with set 2, as a new list or as a
    // recalculation, is refused with a message.
    for (const bool newList : {true, false}) {
        Workstation second(folder.path(), [newList](store::Session& s, Workstation&) {
            ScopedScriptedDialogs quiet;
            const RunOutcome r = calculateList(s, march(2), newList, 2017, kMarch15, hooks());
            const QString expected = newList ? QStringLiteral("Lista o takim symbolu już w tym miesiącu istnieje...")
                                             : QStringLiteral("Ta lista płac jest właśnie naliczana na innym stanowisku");
            return r == RunOutcome::Refused && quiet.messages().size() == 1 && quiet.messages()[0].startsWith(expected)
                       ? 'R'
                       : 'X';
        });
        EXPECT_EQ(second.heard(), 'R') << newList;
        EXPECT_TRUE(second.ended());
    }
    first->answer('G');
    EXPECT_EQ(first->heard(), 'D');
    EXPECT_TRUE(first->ended());
    const Folder f = look();
    ASSERT_EQ(f.open.size(), 1u);
    EXPECT_EQ(f.open[0].set, 1);
    expectWhole(f.open[0], 3000);
}

// Killed as it begins employee `at` of a new-list run and of a recalculation
// with a new base pay: after the window opens, the list is as before the run or whole.
TEST_F(ListWorkstations, ARunKilledAnywhereLeavesAWholeListAfterTheWindowOpens)
{
    for (const bool newList : {true, false}) {
        for (const int at : {1, 2, 11, kEmployees}) {
            SCOPED_TRACE(::testing::Message() << (newList ? "new list" : "recalculation") << ", killed at " << at);
            if (!newList) {
                ASSERT_EQ(calculateList(session(), march(), true, 2017, kMarch15, hooks()), RunOutcome::Done);
            }
            store::Cursor& par = cursor("PAR");
            ASSERT_TRUE(par.goTop());
            ASSERT_TRUE(par.replace("WARTOSC", newList ? 3000.0 : 4000.0));
            ASSERT_TRUE(session().flushAll());
            {
                Workstation other(folder.path(), [&](store::Session& s, Workstation& w) {
                    return outcome(calculateList(s, march(), newList, 2017, kMarch15, hooks([&](int done) {
                        if (done == at) {
                            w.tell('H');
                            (void)w.await(); // killed here
                        }
                    })));
                });
                ASSERT_EQ(other.heard(), 'H');
                other.kill();
            }
            shown.shown.clear();
            openListsWindow();
            const Folder f = look();
            EXPECT_EQ(f.strayOpenRows, 0);
            ASSERT_EQ(f.open.size(), 1u);
            EXPECT_EQ(f.open[0].status, "N");
            expectWhole(f.open[0], newList ? 3000 : 4000);
            ASSERT_EQ(shown.messages().size(), 1);
            EXPECT_TRUE(shown.messages()[0].contains(QStringLiteral("zostało przerwane"))) << shown.messages()[0].toStdString();
            ASSERT_EQ(deleteOpenList(session(), lp03()), MoveResult::Done);
            ASSERT_TRUE(par.goTop());
            ASSERT_TRUE(par.replace("WARTOSC", 3000.0));
        }
    }
}

// A closing and a reopening stopped at a varied point of what they write (the disk takes
// nothing more from there, and the process is killed): after the window opens, the list is
// wholly open or wholly closed, no row is left over, and it moves on again.
TEST_F(ListWorkstations, AMoveKilledAnywhereLeavesTheListWholeOnOneSide)
{
    ASSERT_EQ(calculateList(session(), march(), true, 2017, kMarch15, hooks()), RunOutcome::Done);
    int moves = 0;
    auto move = [&](bool closing, std::int64_t budget) {
        ++moves;
        auto work = [closing, second = moves](store::Session& s, Workstation&) {
            if (closing)
                return outcome(closeList(s, lp03(), kMarch15.addSecs(second % 2)));
            store::Cursor& a = *s.cursor("A_LST");
            (void)a.goTop();
            return outcome(reopenList(s, {dateOf(a, "DATA"), textOf(a, "GODZ"), int(numberOf(a, "NUM_EWID"))}));
        };
        Workstation other(folder.path(), work, budget);
        const char result = other.heard();
        const std::int64_t written = other.written();
        if (budget == Workstation::kUnlimited) {
            EXPECT_EQ(result, 'D');
            EXPECT_TRUE(other.ended());
        } else {
            other.kill();
        }
        return written;
    };
    // The bytes of a whole closing and a whole reopening.
    const std::int64_t closing = move(true, Workstation::kUnlimited);
    const std::int64_t reopening = move(false, Workstation::kUnlimited);
    ASSERT_GT(closing, 0);
    ASSERT_GT(reopening, 0);
    for (const double part : {0.0, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.999}) {
        for (int side = 0; side < 2; ++side) { // from where the list stands, then back
            const Folder before = look();
            const bool isOpen = before.open.size() == 1;
            SCOPED_TRACE(::testing::Message() << (isOpen ? "closing" : "reopening") << " stopped at " << part);
            move(isOpen, std::int64_t(part * double(isOpen ? closing : reopening)));
            openListsWindow();
            const Folder f = look();
            EXPECT_EQ(f.strayOpenRows, 0);
            EXPECT_EQ(f.strayClosedRows, 0);
            ASSERT_EQ(f.open.size() + f.closed.size(), 1u);
            const ListState& l = f.open.empty() ? f.closed[0] : f.open[0];
            EXPECT_EQ(l.status, f.open.empty() ? "" : "N");
            expectWhole(l, 3000);
        }
    }
    // Whatever was left, the list moves on, a retry in the same second included.
    if (look().open.empty()) {
        store::Cursor& a = cursor("A_LST");
        ASSERT_TRUE(a.goTop());
        ASSERT_EQ(reopenList(session(), {dateOf(a, "DATA"), textOf(a, "GODZ"), int(numberOf(a, "NUM_EWID"))}),
                  MoveResult::Done);
    }
    EXPECT_EQ(closeList(session(), lp03(), kMarch15), MoveResult::Done);
    expectWhole(look().closed.back(), 3000);
}

} // namespace
} // namespace zep::payroll
