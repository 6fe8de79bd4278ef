/*
 * Exercises the routines that open tables, append and change records, test locks, build paths and
 * delete files by mask, against real tables in a temporary folder. The fixture makes that folder
 * current, and the routines report through shared state: the selected work area, public variables
 * such as glob_elp and rep_this, and recorded dialogs. The tests therefore set a known state
 * before a call and read it back afterwards. Locks are tested against a forked second process that
 * holds a record until its object is destroyed.
 */
#include "shared/lib/table_access.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include "shared/store/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace zep;

namespace {

std::vector<store::FieldDesc> kodyFields()
{
    return {{"KOD", 'C', 0, 4, 0, 0}, {"NAZWA", 'C', 0, 20, 0, 0}};
}

// A failed ASSERT in a void helper leaves only the helper, so the calling test runs on and fails
// later on the missing file.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A data folder with the container ZEP (tables KODY with one tag and PRAC), made the current
// folder as the start-up makes it; the program's public variables as the start-up leaves them.
struct TableAccess : ::testing::Test {
    QTemporaryDir dir;
    QString savedCwd = QDir::currentPath();
    ScopedScriptedDialogs shown;
    int catchAlls = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The container is created and opened by the bare name ZEP, which resolves against the
        // current folder.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        pub().releaseAll();
        installErrHandle();
        pub().declare("glob_open", QStringLiteral("NOSELECT"));
        errHooks() = ErrHooks();
        // Set after the hooks are reset, since the reset would drop it. It counts how often the
        // error handler gets as far as closing everything.
        errHooks().closeAll = [this] { ++catchAlls; };
        ASSERT_TRUE(store::Database::create("ZEP"));
        auto db = store::Database::open("ZEP");
        ASSERT_TRUE(db);
        ASSERT_TRUE((*db)->addTable("KODY", kodyFields(), {{"kody", "KOD", "", false}}));
        ASSERT_TRUE((*db)->addTable("PRAC", {{"KOD", 'N', 0, 6, 0, 0}}, {{"prac1", "STR(KOD,6)", "", false}}));
    }
    void TearDown() override
    {
        (void)workAreas().closeAll();
        (void)workAreas().select(1);
        databases().closeAll();
        // The closeAll hook captures this fixture, so it must be gone before the fixture is
        // destroyed.
        errHooks() = ErrHooks();
        removeErrHandle();
        pub().releaseAll();
        // The saved folder is restored while the temporary one still exists, because the dir
        // member is destroyed only after TearDown.
        QDir::setCurrent(savedCwd);
    }
    QString selectedAlias() const { return QString::fromStdString(workAreas().aliasOf(workAreas().selected())); }
    void setSelectMode(bool on) { pub().set("glob_open", on ? QStringLiteral("SELECT") : QStringLiteral("NOSELECT")); }
};

// Each case starts with PRAC open and selected, so the alias found afterwards tells whether the
// call switched areas, left the old one alone or closed it. A missing table leaves PRAC selected
// under NOSELECT but an empty area under SELECT, while a missing container fails with no message
// and leaves PRAC selected.
TEST_F(TableAccess, OpenDbcCases)
{
    struct Case {
        const char* what;
        bool selectMode;
        const char* container;
        const char* file;
        bool result;
        const char* selected;    // alias of the selected work area afterwards ("" empty)
        QStringList messages;    // texts shown
    };
    const Case cases[] = {
        {"container table", false, "ZEP", "kody", true, "KODY", {}},
        {"container table, SELECT", true, "ZEP", "kody", true, "KODY", {}},
        {"missing container", false, "BRAK", "kody", false, "PRAC", {}},
        {"missing table", false, "ZEP", "nie_ma", false, "PRAC", {"Brak pliku: nie_ma"}},
        {"missing table, SELECT closes the selected area", true, "ZEP", "nie_ma", false, "",
         {"Brak pliku: nie_ma"}},
        {"no container", false, "", "prac", true, "PRAC", {}},
    };
    for (const Case& c : cases) {
        (void)workAreas().closeAll();
        shown.shown.clear();
        // The previous case may have left SELECT on, and the preparatory open has to run the same
        // way for all cases.
        setSelectMode(false);
        ASSERT_TRUE(open_dbc("ZEP", "prac", "S", "PRAC")); // what the selected area held before
        setSelectMode(c.selectMode);
        // A value other than 0 shows both outcomes: success resets glob_elp to 0, failure leaves
        // the 3.
        pub().set("glob_elp", 3.0);
        // Cases that succeed pass an empty alias, so the expected KODY or PRAC must come from the
        // file name. Failing ones ask for X, which must not turn up as the selected alias.
        EXPECT_EQ(open_dbc(c.container, c.file, "S", c.result ? QString() : QStringLiteral("X")), c.result) << c.what;
        EXPECT_EQ(selectedAlias(), QString::fromLatin1(c.selected)) << c.what;
        EXPECT_EQ(shown.messages(), c.messages) << c.what;
        EXPECT_EQ(pub().number("glob_elp"), c.result ? 0.0 : 3.0) << c.what;
        if (!c.messages.isEmpty()) {
            EXPECT_EQ(shown.shown.back().title, "Błąd wywołania...");
            EXPECT_EQ(shown.shown.back().timeoutMs, 100);
        }
    }
    // The shell's own call: true, KODY selected, glob_elp 0, the structural index attached.
    (void)workAreas().closeAll();
    setSelectMode(false);
    ASSERT_TRUE(open_dbc("ZEP", "kody", "S", "KODY"));
    EXPECT_EQ(selectedAlias(), "KODY");
    EXPECT_EQ(pub().text("err_info"), "KODY");
    ASSERT_NE(workAreas().current()->table().index(), nullptr);
    // The index is attached but no tag is in force: order 0 until an index argument sets one.
    EXPECT_EQ(workAreas().current()->order(), 0);
    // Index arguments set tag 1.
    ASSERT_TRUE(open_dbc("ZEP", "prac", "S", "", "", "", {"prac1"}));
    EXPECT_EQ(workAreas().current()->order(), 1);
    // NOSELECT reopens an open alias in a new place, so it stays open once.
    ASSERT_TRUE(open_dbc("ZEP", "kody", "S", "KODY"));
    EXPECT_EQ(selectedAlias(), "KODY");
}

// KODY stays open in area 1 while the calls are made from area 2. Asking for the same file in the
// same mode succeeds and moves to area 1; another file (prac) or another mode (E) under that alias
// returns false and stays in area 2.
TEST_F(TableAccess, AliasClashInSelectModeCountsOnlyForTheSameTableAndMode)
{
    setSelectMode(true);
    ASSERT_TRUE(workAreas().select(1));
    ASSERT_TRUE(open_dbc("ZEP", "kody", "S", "KODY"));
    struct Case {
        const char* file;
        const char* mode;
        bool result;
    };
    const Case cases[] = {{"kody", "S", true}, {"prac", "S", false}, {"kody", "E", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(workAreas().select(2));
        EXPECT_EQ(open_dbc("ZEP", c.file, c.mode, "KODY"), c.result) << c.file << c.mode;
        EXPECT_EQ(workAreas().selected(), c.result ? 1 : 2) << c.file << c.mode;
        EXPECT_EQ(workAreas().areaOf("KODY"), 1);
    }
}

TEST_F(TableAccess, OpenDbfDerivesTheAliasFromTheFileName)
{
    // Maps drive letters to folders under this root, so c:\raporty becomes drives/c/raporty in the
    // temporary folder.
    setDrivesRoot(dir.path() + "/drives");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/drives/c/raporty"));
    store::TableSpec def;
    def.fields = kodyFields();
    ASSERT_TRUE(store::Table::create((dir.path() + "/drives/c/raporty/LIST_PRC.DBF").toStdString(), def));
    // The name has no extension, yet LIST_PRC.DBF must be found, and the empty alias argument
    // makes the alias LIST_PRC.
    ASSERT_TRUE(open_dbf("c:\\raporty\\LIST_PRC", "E", ""));
    EXPECT_EQ(selectedAlias(), "LIST_PRC");
    EXPECT_TRUE(workAreas().current()->table().exclusive());
    EXPECT_TRUE(shown.shown.empty());

    // Starts at false so that the failed open can be seen to set it. That open shows no dialog and
    // leaves LIST_PRC selected.
    pub().set("rep_this", false);
    EXPECT_FALSE(open_dbf("c:\\raporty\\BRAK"));
    EXPECT_TRUE(pub().logical("rep_this"));
    EXPECT_TRUE(shown.shown.empty());
    EXPECT_EQ(selectedAlias(), "LIST_PRC");
    // TearDown does not reset this root, so the test clears it itself.
    setDrivesRoot(QString());
}

TEST_F(TableAccess, PathAndNameRoutines)
{
    struct Case {
        QString in, out;
    };
    // Blank input stays empty; otherwise the outer spaces go and the path ends in exactly one
    // backslash, so "c:\" gains no second one.
    const Case folders[] = {{"", ""}, {"   ", ""}, {"  c:\\dane  ", "c:\\dane\\"}, {"c:\\", "c:\\"}, {"dane\\", "dane\\"}};
    for (const Case& c : folders)
        EXPECT_EQ(fun_pth(c.in), c.out) << c.in.toStdString();
    // The part after the last backslash, trimmed; a path that ends in a backslash gives an empty
    // name.
    const Case names[] = {{"c:\\dane\\prac.dbf  ", "prac.dbf"}, {"  c:\\a\\b.txt  ", "b.txt"}, {"prac", "prac"}, {"c:\\dane\\", ""}};
    for (const Case& c : names)
        EXPECT_EQ(ind_end(c.in), c.out) << c.in.toStdString();
    // A drive colon also ends the path part, so "D:PRAC" gives PRAC. Letter case is kept: "kody"
    // stays lower case.
    const Case aliases[] = {{"C:\\DANE\\PRAC", "PRAC"}, {"D:PRAC", "PRAC"}, {"kody", "kody"},
                            {"c:\\raporty\\LIST_PRC", "LIST_PRC"}};
    for (const Case& c : aliases)
        EXPECT_EQ(derivedAlias(c.in), c.out) << c.in.toStdString();
}

TEST_F(TableAccess, AppBlAppendsABlankCurrentRecord)
{
    ASSERT_TRUE(open_dbc("ZEP", "kody", "S", "KODY"));
    EXPECT_FALSE(replace("NAZWA", store::Value("x"))); // at the end of the file: nothing to change
    EXPECT_TRUE(shown.shown.empty());
    // Two calls on an empty table must give two records and leave the second current; the argument
    // of the second call has no effect on the result.
    app_bl();
    app_bl("ignored");
    store::Cursor* c = workAreas().current();
    EXPECT_EQ(c->recno(), 2u);
    EXPECT_EQ(*c->recordCount(), 2u);
    EXPECT_EQ(c->get("NAZWA")->text(), std::string(20, ' '));
    EXPECT_TRUE(replace("NAZWA", store::Value("Kowalski")));
    EXPECT_TRUE(shown.shown.empty());

    // No table in the selected work area: the handler's catch-all.
    ASSERT_TRUE(workAreas().select(9));
    app_bl();
    EXPECT_EQ(catchAlls, 1);
    ASSERT_FALSE(shown.shown.empty());
    EXPECT_EQ(shown.shown.back().title, "Uruchom program ponownie...");
}

// Runs a second process that locks record 1 of `table` until the returned release is called.
class OtherWorkstation {
public:
    // The child reports on m_ready and then waits on m_release. The constructor returns only after
    // reading that report, so the lock is already held, or known to have failed, when the test
    // goes on.
    explicit OtherWorkstation(const std::string& table)
    {
        if (pipe(m_ready) != 0 || pipe(m_release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            char c = 'x';
            auto t = store::Table::open(table);
            const bool locked = t && (*t)->lockRecord(1);
            if (write(m_ready[1], locked ? "1" : "0", 1) != 1)
                _exit(2);
            // Blocks with the table still open, which keeps the record locked until the destructor
            // writes its byte.
            if (read(m_release[0], &c, 1) < 0)
                _exit(3);
            // Leaves without returning into the test body, where the child would run the fixture's
            // TearDown on the shared folder.
            _exit(0);
        }
        // Starts as '0', so a read that brings nothing counts as not locked.
        char c = '0';
        m_locked = read(m_ready[0], &c, 1) == 1 && c == '1';
    }
    ~OtherWorkstation()
    {
        if (m_pid > 0) {
            if (write(m_release[1], "x", 1) != 1) {
            }
            int status = 0;
            // Waits for the child to end, so its lock is gone before the next statement of the
            // test runs.
            waitpid(m_pid, &status, 0);
        }
        for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
            if (fd >= 0)
                close(fd);
    }
    bool locked() const { return m_locked; }

private:
    // -1 marks an end that was not opened, which the destructor skips.
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_locked = false;
};

TEST_F(TableAccess, RecordLockedElsewhereIsRefusedAndAChangeToItReported)
{
    ASSERT_TRUE(open_dbc("ZEP", "kody", "S", "KODY"));
    app_bl();
    app_bl();
    // app_bl left record 2 current, so the text goes there and record 1 stays blank, which the
    // later check for 20 spaces relies on.
    ASSERT_TRUE(replace("NAZWA", store::Value("drugi")));
    {
        OtherWorkstation other(QDir(dir.path()).filePath("KODY.DBF").toStdString());
        ASSERT_TRUE(other.locked());
        store::Cursor* c = workAreas().current();
        ASSERT_TRUE(c->go(1));
        shown.shown.clear();
        EXPECT_FALSE(rec_lock());
        // One record locked by another process is enough to refuse a lock on the whole file.
        EXPECT_FALSE(FILE_LOCK());
        EXPECT_TRUE(shown.shown.empty()); // a lock test is silent
        EXPECT_TRUE(pub().logical("glob_err"));

        // Unlike the lock tests, a refused change tells the user, with one message, and leaves the
        // field as it was.
        EXPECT_FALSE(replace("NAZWA", store::Value("zmiana")));
        ASSERT_EQ(shown.messages().size(), 1);
        EXPECT_TRUE(shown.messages().front().startsWith("Rekord jest właśnie zmieniany"));
        EXPECT_EQ(c->get("NAZWA")->text(), std::string(20, ' '));

        // The other process holds only record 1, so record 2 can still be locked and changed.
        ASSERT_TRUE(c->go(2));
        EXPECT_TRUE(rec_lock());
        EXPECT_TRUE(replace("NAZWA", store::Value("mój")));
        EXPECT_TRUE(c->unlockAll());
    }
    // The block above has ended and with it the other process, so the same locks now succeed.
    ASSERT_TRUE(workAreas().current()->go(1));
    EXPECT_TRUE(rec_lock());
    EXPECT_TRUE(FILE_LOCK());
}

TEST_F(TableAccess, DelFilesErasesOnlyInsideItsFolder)
{
    const QString work = dir.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    for (const char* f : {"/work/a.FSK", "/work/b.fsk", "/work/c.txt", "/work/sub/d.FSK", "/e.FSK"})
        touch(dir.path() + QString::fromLatin1(f));
    // Masks with a backslash, slash or colon, and the empty mask, must delete nothing. e.FSK and
    // sub/d.FSK are the files that the parent and subfolder masks would reach.
    const char* refused[] = {"..\\*.FSK", "sub\\*.FSK", "../*.FSK", "c:*.FSK", ""};
    for (const char* mask : refused)
        del_files(work, mask);
    EXPECT_TRUE(QFile::exists(work + "/a.FSK"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/e.FSK"));
    EXPECT_TRUE(QFile::exists(work + "/sub/d.FSK"));

    // Spaces round the folder are ignored and the mask matches in either letter case, so b.fsk
    // goes too. Subfolders are not entered: sub/d.FSK stays.
    del_files("  " + work + "  ", "*.FSK");
    EXPECT_FALSE(QFile::exists(work + "/a.FSK"));
    EXPECT_FALSE(QFile::exists(work + "/b.fsk"));
    EXPECT_TRUE(QFile::exists(work + "/c.txt"));
    EXPECT_TRUE(QFile::exists(work + "/sub/d.FSK"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/e.FSK"));
    EXPECT_TRUE(QDir(work + "/sub").exists());
}

} // namespace
