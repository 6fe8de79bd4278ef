/*
 * Runs whole program starts against temporary folders and checks what they leave behind. A test
 * prepares settings files or queues a folder answer, calls runStart, and then looks at the
 * variables in pub(), the files on disk, the scripted messages and what RecordingShell noted.
 * Preparation has to come before runStart, which empties the variables and builds a new win_zep
 * each time, so only files and hooks carry over from one start to the next. The last tests call
 * main_zep and beforeWait directly, without a start.
 */
#include "shell/startup.h"

#include "shared/lib/version_gate.h"
#include "shared/maintenance/maintenance.h"
#include "shell/declare.h"
#include "shell/open_all.h"
#include "shared/lib/table_access.h"
#include "shell/tests/startup_fixture.h"

#include <QFileInfo>

namespace zep::testing {
namespace {

// Compared with whole messages, not searched for inside them, so the lone apostrophe belongs to
// the expected text.
const QString kWarning = QStringLiteral("Skorzystaj z opcji 'weryfikacja struktur");

TEST_F(StartupTest, FirstStartWritesTheMissingSettingsFilesWithTheirStartValues)
{
    RecordingShell shell;
    ScopedScriptedDialogs port;
    // There is no WIN_ZEP.MEM yet, so the start has to ask. SetUp makes just the start folder;
    // creating the chosen data folder is left to the start itself.
    port.folders.push_back(dataFolder);

    ASSERT_TRUE(runStart(shell, port));

    EXPECT_EQ(shell.askedFolders, QStringList{startFolder});
    // The start makes the data folder the current folder of the process, which is why the fixture
    // restores the old one after each test.
    EXPECT_EQ(QDir::current(), QDir(dataFolder));
    EXPECT_EQ(pub().text(QStringLiteral("p_main")), dataFolder);
    EXPECT_EQ(pub().text(QStringLiteral("cur_dir")), startFolder);
    // MIESIAC.MEM and VERSION.MEM are not among the files a first start writes. The sort is
    // case-sensitive, which puts typ_day.MEM last.
    EXPECT_EQ(filesIn(dataFolder),
              (QStringList{"PATHS.MEM", "PLATNIK.MEM", "SLP.MEM", "STD.MEM", "TAB_KUR.MEM",
                           "VOR.MEM", "typ_day.MEM"}));

    // One variable of one settings file. The count is the size of the whole family and is checked
    // twice, in the file and among the declared variables, so a variable that is declared but not
    // saved makes the test fail.
    struct Case {
        const char* file;
        const char* pattern;
        int count;
        const char* name;
        PubValue value;
    };
    // Start values keep their type and width: d_kt040 is 40 blanks and not an empty text, and
    // plt_ur is an invalid date and not a missing variable.
    const Case cases[] = {
        {"TAB_KUR.MEM", "tabk_*", 3, "tabk_b1", QStringLiteral("NBP")},
        {"PATHS.MEM", "path_*", 9, "path_tday", QString()},
        {"typ_day.MEM", "d_*", 200, "d_kt040", QString(40, u' ')},
        {"typ_day.MEM", "d_*", 200, "d_ks001", QString(3, u' ')},
        {"SLP.MEM", "slp_*", 53, "slp_d12", 0.0},
        {"STD.MEM", "std_*", 3, "std_prac", QStringLiteral("230-0000")},
        {"STD.MEM", "std_*", 3, "std_dni", 14.0},
        {"VOR.MEM", "vor_*", 1, "vor_pth", QString()},
        {"PLATNIK.MEM", "plt_*", 37, "plt_skw", 1.62},
        {"PLATNIK.MEM", "plt_*", 37, "plt_rodz", QStringLiteral("1")},
        {"PLATNIK.MEM", "plt_*", 37, "plt_ur", QDate()},
        {"PLATNIK.MEM", "plt_*", 37, "plt_pth", QStringLiteral("c:\\pliki_kdu")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.name);
        // readMem returns an empty map for a missing or unreadable file, so that case shows up
        // below as a count of 0.
        const auto vars = readMem(dataFolder + u'/' + QLatin1String(c.file));
        EXPECT_EQ(int(vars.size()), c.count);
        EXPECT_EQ(int(pub().names(QLatin1String(c.pattern)).size()), c.count);
        ASSERT_TRUE(vars.count(QLatin1String(c.name)));
        EXPECT_EQ(vars.at(QLatin1String(c.name)), c.value);
    }

    // The calculation context and the formula description start empty.
    EXPECT_EQ(pub().number(QStringLiteral("akt_rok")), 0);
    EXPECT_EQ(pub().number(QStringLiteral("akt_mies")), 0);
    // Four blanks, not an empty text: code that compares akt_list has to allow for the width.
    EXPECT_EQ(pub().text(QStringLiteral("akt_list")), QStringLiteral("    "));
    EXPECT_EQ(pub().number(QStringLiteral("akt_prac")), 0);
    EXPECT_EQ(pub().text(QStringLiteral("glob_er_ops")), QString());
    EXPECT_EQ(pub().text(QStringLiteral("glob_open")), QStringLiteral("NOSELECT"));
    // Without MIESIAC.MEM the month comes from the day given to the start; runStart defaults to 20
    // March 2017, hence 2017 and 3.
    EXPECT_EQ(pub().number(QStringLiteral("mm_rok")), 2017);
    EXPECT_EQ(pub().number(QStringLiteral("mm_miesiac")), 3);

    // No database yet: no splash, and the short warning about the container.
    EXPECT_EQ(shell.splashes, 0);
    // Compares the complete list, so a second message of whatever kind would fail here too.
    ASSERT_EQ(port.messages(), QStringList{kWarning});
    EXPECT_EQ(port.shown.back().title, QStringLiteral("UWAGA"));
    EXPECT_EQ(port.shown.back().timeoutMs, 2000);

    EXPECT_EQ(shell.menus, 1);
    EXPECT_EQ(shell.watcher, QStringLiteral("ZEP"));
    EXPECT_FALSE(shell.quitCode);
    EXPECT_TRUE(shell.visible);
    EXPECT_EQ(shell.captions.front(), QStringLiteral("Belton-ZEP   v.1.13   2017.03.14"));
    EXPECT_TRUE(shell.captions.contains(QStringLiteral("Testowanie systemu - C Z E K A J ...")));
    // No identity yet: the firm lines are empty.
    EXPECT_EQ(shell.caption(), QStringLiteral("(Belton-ZEP v.1.13)") + QString(9, u' '));
    ASSERT_FALSE(shell.limits.empty());
    // limitSize takes the height first, so this is a height of 50 and a width of 800, the reverse
    // of setSize.
    EXPECT_EQ(shell.limits.back(), (std::pair<int, int>{50, 800}));
}

TEST_F(StartupTest, SecondStartRestoresTheSettingsAndRewritesNone)
{
    {
        // The first start creates the settings files and WIN_ZEP.MEM. The block ends the life of
        // its scripted dialogs before the second start installs others.
        RecordingShell shell;
        ScopedScriptedDialogs port;
        port.folders.push_back(dataFolder);
        ASSERT_TRUE(runStart(shell, port));
    }
    // Replaces the complete file with two variables. std_prac is left out on purpose, to see what
    // happens to a variable that the file lacks.
    writeMem(dataFolder + QStringLiteral("/STD.MEM"),
             {{QStringLiteral("std_dni"), 30.0}, {QStringLiteral("std_deks"), QStringLiteral("d:\\lp")}});
    // These two values feed glob_lim, checked below.
    writeMem(dataFolder + QStringLiteral("/SLP.MEM"),
             {{QStringLiteral("slp_d3"), 7.0}, {QStringLiteral("slp_d5"), 12.0}});
    writeMem(dataFolder + QStringLiteral("/TAB_KUR.MEM"),
             {{QStringLiteral("tabk_b2"), QStringLiteral("Bank Śląski")}});
    writeMem(dataFolder + QStringLiteral("/MIESIAC.MEM"),
             {{QStringLiteral("mm_rok"), 2016.0}, {QStringLiteral("mm_miesiac"), 11.0}});
    // Raw bytes are kept because a decoded comparison would miss a rewrite with equal values. The
    // lambda's QFile closes on return, before the start opens the same file.
    const QByteArray slpBefore = [&] {
        QFile f(dataFolder + QStringLiteral("/SLP.MEM"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    RecordingShell shell;
    ScopedScriptedDialogs port;
    // No folder is queued this time: the start has to find it in WIN_ZEP.MEM.
    ASSERT_TRUE(runStart(shell, port));

    EXPECT_TRUE(shell.askedFolders.isEmpty());
    EXPECT_EQ(pub().number(QStringLiteral("std_dni")), 30);
    EXPECT_EQ(pub().text(QStringLiteral("std_deks")), QStringLiteral("d:\\lp"));
    // A variable that the file lacks keeps its start value.
    EXPECT_EQ(pub().text(QStringLiteral("std_prac")), QStringLiteral("230-0000"));
    // Built from the SLP.MEM values: slp_d3 = 7 gives "007|" and slp_d5 = 12 gives "012|".
    // Variables left at their start value add nothing.
    EXPECT_EQ(pub().text(QStringLiteral("glob_lim")), QStringLiteral("007|012|"));
    EXPECT_EQ(pub().text(QStringLiteral("tabk_b1")), QStringLiteral("NBP"));
    EXPECT_EQ(pub().text(QStringLiteral("tabk_b2")), QStringLiteral("Bank Śląski"));
    // The stored month wins over the day passed to the start, which would give 2017 and 3.
    EXPECT_EQ(pub().number(QStringLiteral("mm_rok")), 2016);
    EXPECT_EQ(pub().number(QStringLiteral("mm_miesiac")), 11);

    // Files that exist are only read.
    QFile f(dataFolder + QStringLiteral("/SLP.MEM"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), slpBefore);
    // The family has three variables and the prepared file one. A start that filled in the missing
    // ones would leave 3 here.
    EXPECT_EQ(readMem(dataFolder + QStringLiteral("/TAB_KUR.MEM")).size(), 1u);
    EXPECT_EQ(readMem(dataFolder + QStringLiteral("/MIESIAC.MEM")).size(), 2u);
}

TEST_F(StartupTest, DayTypesLiveInTheFolderOfPathTday)
{
    // Lies beside the start folder, not below it, so a file found here cannot come from the data
    // folder.
    const QString other = m_tmp.filePath(QStringLiteral("wspolne"));
    ASSERT_TRUE(QDir().mkpath(other));
    knownDataFolder(dataFolder);
    // PATHS.MEM has to be read before the day types are looked for, because path_tday decides
    // where typ_day.MEM is read or created.
    writeMem(dataFolder + QStringLiteral("/PATHS.MEM"), {{QStringLiteral("path_tday"), other}});

    {
        RecordingShell shell;
        ScopedScriptedDialogs port;
        ASSERT_TRUE(runStart(shell, port));
    }
    EXPECT_FALSE(QFileInfo::exists(dataFolder + QStringLiteral("/typ_day.MEM")));
    ASSERT_TRUE(QFileInfo::exists(other + QStringLiteral("/typ_day.MEM")));
    EXPECT_EQ(readMem(other + QStringLiteral("/typ_day.MEM")).size(), 200u);

    // Leaves a single variable in the file. It comes back with its own 18 characters, not padded
    // to 40, while d_kt002 keeps its 40 blanks.
    writeMem(other + QStringLiteral("/typ_day.MEM"),
             {{QStringLiteral("d_kt001"), QStringLiteral("Urlop wypoczynkowy")}});
    RecordingShell shell;
    ScopedScriptedDialogs port;
    ASSERT_TRUE(runStart(shell, port));
    EXPECT_EQ(pub().text(QStringLiteral("d_kt001")), QStringLiteral("Urlop wypoczynkowy"));
    EXPECT_EQ(pub().text(QStringLiteral("d_kt002")), QString(40, u' '));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + QStringLiteral("/typ_day.MEM")));
}

TEST_F(StartupTest, ASettingsFileSetsOnlyDeclaredVariablesOfItsFamily)
{
    knownDataFolder(dataFolder);
    // One variable for each outcome: std_dni is declared and of the std_ family, so it is taken;
    // std_obce has the right prefix but is not declared; has_status and glob_sys belong to other
    // families and keep their values.
    writeMem(dataFolder + QStringLiteral("/STD.MEM"),
             {{QStringLiteral("std_dni"), 21.0},
              {QStringLiteral("std_obce"), QStringLiteral("x")},
              {QStringLiteral("has_status"), QStringLiteral("A")},
              {QStringLiteral("glob_sys"), QStringLiteral("XYZ")}});

    RecordingShell shell;
    ScopedScriptedDialogs port;
    ASSERT_TRUE(runStart(shell, port));

    EXPECT_EQ(pub().number(QStringLiteral("std_dni")), 21);
    EXPECT_FALSE(pub().declared(QStringLiteral("std_obce")));
    EXPECT_EQ(pub().text(QStringLiteral("has_status")), QString());
    EXPECT_EQ(pub().text(QStringLiteral("glob_sys")), QStringLiteral("ZEP"));
}

TEST_F(StartupTest, WithoutADataFolderTheProgramQuitsAndWritesNothing)
{
    RecordingShell shell;
    ScopedScriptedDialogs port; // the dialog is cancelled

    EXPECT_FALSE(runStart(shell, port));

    ASSERT_EQ(port.messages(), QStringList{QStringLiteral("Wcisnij ENTER...")});
    EXPECT_EQ(port.shown.back().title,
              QStringLiteral("Niezdefiniowany folder podstawowy systemu WIN_ZEP"));
    // Checks that quit was called at all; the exit code itself is left open.
    ASSERT_TRUE(shell.quitCode);
    EXPECT_TRUE(shell.visible);
    EXPECT_TRUE(filesIn(startFolder).isEmpty());
    // Not even an empty data folder may remain after a cancelled dialog.
    EXPECT_TRUE(QDir(startFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(shell.watcher.isEmpty());
}

TEST_F(StartupTest, AnEmptyFolderInWinZepMemAsksAgain)
{
    // The file exists and can be read, but an empty sys_dir counts as no folder, so the dialog
    // opens as at a first start.
    writeMem(startFolder + QStringLiteral("/WIN_ZEP.MEM"), {{QStringLiteral("sys_dir"), QString()}});
    RecordingShell shell;
    ScopedScriptedDialogs port;
    port.folders.push_back(dataFolder);

    ASSERT_TRUE(runStart(shell, port));
    EXPECT_EQ(shell.askedFolders.size(), 1);
    // RecordingShell writes this value when the folder is chosen; the check is that the start
    // leaves it in place.
    EXPECT_EQ(readMem(startFolder + QStringLiteral("/WIN_ZEP.MEM")).at(QStringLiteral("sys_dir")),
              PubValue(dataFolder));
}

TEST_F(StartupTest, VersionMemOfAnotherVersionReplacesOnlyTheRecordedVersion)
{
    knownDataFolder(dataFolder);
    const QString version = dataFolder + QStringLiteral("/VERSION.MEM");
    // ver_nr and ver_dat are the recorded version, ap_ver and ap_ver_data the program's own.
    // Differing values make it visible if one pair overwrites the other.
    writeMem(version, {{QStringLiteral("ver_nr"), QStringLiteral("v.1.12")},
                       {QStringLiteral("ver_dat"), QStringLiteral("2016.11.30")}});
    QFile f(version);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed so that the start meets a free file, and so that the same QFile can be opened again
    // below.
    f.close();

    RecordingShell shell;
    ScopedScriptedDialogs port;
    ASSERT_TRUE(runStart(shell, port));

    EXPECT_EQ(pub().text(QStringLiteral("ver_nr")), QStringLiteral("v.1.12"));
    EXPECT_EQ(pub().text(QStringLiteral("ver_dat")), QStringLiteral("2016.11.30"));
    EXPECT_EQ(pub().text(QStringLiteral("ap_ver")), QStringLiteral("v.1.13"));
    EXPECT_EQ(pub().text(QStringLiteral("ap_ver_data")), QStringLiteral("2017.03.14"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A plain start reads VERSION.MEM and leaves an old version standing in it.
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(StartupTest, ContainerFilesDecideTheSplashAndTheWarning)
{
    struct Case {
        QStringList present;
        bool splash;
        bool warning;
    };
    // The splash depends on ZEP.DBC alone, while the warning goes away when the three files are
    // there together. With ZEP.DCX and ZEP.DCT but no ZEP.DBC there is a warning and no splash.
    // The last row shows that lower-case names count as well.
    const Case cases[] = {
        {{}, false, true},
        {{"ZEP.DBC"}, true, true},
        {{"ZEP.DBC", "ZEP.DCX"}, true, true},
        {{"ZEP.DCX", "ZEP.DCT"}, false, true},
        {{"zep.dbc", "zep.dcx", "zep.dct"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present.join(u',').toStdString());
        // The container files and settings of the case before would otherwise decide this one too.
        QDir(dataFolder).removeRecursively();
        knownDataFolder(dataFolder);
        for (const QString& name : c.present) {
            // Opening for writing creates an empty file: for the splash and the warning it is
            // enough that the file exists.
            QFile file(dataFolder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        int closed = 0;
        // The hook refers to a counter of this round, so it has to be set anew before each start;
        // TearDown removes the last one.
        startupHooks().closeAllTables = [&closed] { ++closed; };
        RecordingShell shell;
        ScopedScriptedDialogs port;
        ASSERT_TRUE(runStart(shell, port));
        EXPECT_EQ(shell.splashes, c.splash ? 1 : 0);
        EXPECT_EQ(port.messages().contains(kWarning), c.warning);
        // Tables are closed exactly once in a start, with or without a container.
        EXPECT_EQ(closed, 1);
        // The start goes on in any case.
        EXPECT_EQ(shell.watcher, QStringLiteral("ZEP"));
    }
}

TEST_F(StartupTest, OfficeModeCaptionsAndAddresses)
{
    // mainAdr and initCaption show whom the work is for, briAdr the office itself when it works
    // for another firm. The list foa needs three entries or none, since the loop reads indexes 0
    // to 2.
    struct Case {
        const char* biuro;
        QStringList foa; // FOA.MEM lines; empty list: no file
        const char* mainAdr;
        const char* briAdr;
        const char* initCaption;
        const char* caption;
    };
    // Row 1: no office, so the identity is the main address. Row 2: an office with a client in
    // FOA.MEM; the client becomes main_adr and the identity moves to bri_adr. Row 3: an office
    // whose FOA.MEM holds blanks, which counts as no client, so the identity is main_adr again.
    // The final caption names the identity in each row; the client appears in the earlier one.
    const Case cases[] = {
        {"0", {}, "Zakład Ślusarski ul. Długa 5 00-950 Łódź", "",
         "(Belton-ZEP v.1.13) (Zakład Ślusarski ul. Długa 5 00-950 Łódź)",
         "(Belton-ZEP v.1.13)  Zakład Ślusarski     ul. Długa 5 00-950 Łódź "},
        {"1", {"Piekarnia Bułka", "ul. Krótka 1", "Kraków"},
         "Piekarnia Bułka ul. Krótka 1 Kraków", "Zakład Ślusarski ul. Długa 5 00-950 Łódź",
         "(Belton-ZEP v.1.13 biuro rachunkowe) (Piekarnia Bułka ul. Krótka 1 Kraków)",
         "(Belton-ZEP v.1.13)  Zakład Ślusarski     ul. Długa 5 00-950 Łódź  - biuro "
         "rachunkowe"},
        {"1", {"  ", "", " "}, "Zakład Ślusarski ul. Długa 5 00-950 Łódź", "",
         "(Belton-ZEP v.1.13 biuro rachunkowe) (Zakład Ślusarski ul. Długa 5 00-950 Łódź)",
         "(Belton-ZEP v.1.13)  Zakład Ślusarski     ul. Długa 5 00-950 Łódź  - biuro "
         "rachunkowe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QDir(dataFolder).removeRecursively();
        knownDataFolder(dataFolder);
        ScriptedIdentityPrompt prompt;
        // The name ends with a blank on purpose: main_adr has a single blank between name and
        // street, so the parts are trimmed before they are joined.
        prompt.answers.push_back({QStringLiteral("Zakład Ślusarski "),
                                  QStringLiteral("ul. Długa 5"), QStringLiteral("00-950 Łódź"),
                                  QLatin1String(c.biuro) == QLatin1String("1"),
                                  QStringLiteral("AB12")});
        // The start folder is not wiped between cases, so the identity file is removed here to
        // have the prompt asked again. In the first round there is nothing to remove, and the
        // result is ignored.
        QFile::remove(startFolder + u'/' + QLatin1String(kIdentityFile));
        if (!c.foa.isEmpty())
            writeMem(dataFolder + QStringLiteral("/FOA.MEM"),
                     {{QStringLiteral("foa_adr1"), c.foa[0]},
                      {QStringLiteral("foa_adr2"), c.foa[1]},
                      {QStringLiteral("foa_adr3"), c.foa[2]}});
        RecordingShell shell;
        ScopedScriptedDialogs port;
        ASSERT_TRUE(runStart(shell, port, &prompt));
        EXPECT_EQ(pub().text(QStringLiteral("main_adr")), QString::fromUtf8(c.mainAdr));
        EXPECT_EQ(pub().text(QStringLiteral("bri_adr")), QString::fromUtf8(c.briAdr));
        // This caption is replaced before the start ends, so it is searched for in the recorded
        // list, while the next check takes the last one set.
        EXPECT_TRUE(shell.captions.contains(QString::fromUtf8(c.initCaption)));
        EXPECT_EQ(shell.caption(), QString::fromUtf8(c.caption));
    }
}

TEST_F(StartupTest, ADamagedSettingsFileGoesToTheErrorHandlerAndIsKept)
{
    knownDataFolder(dataFolder);
    const QByteArray garbage("\x01\x02 not a settings file");
    {
        // The inner block closes the file, so the bytes are on disk before the start reads them.
        QFile f(dataFolder + QStringLiteral("/SLP.MEM"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    RecordingShell shell;
    ScopedScriptedDialogs port;

    EXPECT_FALSE(runStart(shell, port));

    ASSERT_TRUE(shell.quitCode);
    ASSERT_FALSE(port.shown.empty());
    EXPECT_TRUE(port.messages().join(u'\n').contains(QStringLiteral("SLP.MEM")));
    QFile f(dataFolder + QStringLiteral("/SLP.MEM"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The damaged file has to stay byte for byte; writing start values over it would destroy what
    // could still be recovered.
    EXPECT_EQ(f.readAll(), garbage);
    // STD.MEM comes after SLP.MEM in the start, so its absence shows that the start stopped at the
    // damaged file.
    EXPECT_FALSE(QFileInfo::exists(dataFolder + QStringLiteral("/STD.MEM")));
    // Handling the error may have removed the handler, and it is shared by the whole process, so
    // it is put back for whatever runs next.
    if (!errHandleInstalled())
        installErrHandle();
}

// "dane" as typed at the first start is a folder of the start folder, for every step that
// follows: the verification, the version gate, the user table and the end of work.
TEST_F(StartupTest, ARelativeDataFolderIsTheSameFolderForEveryStep)
{
    RecordingShell shell;
    ScopedScriptedDialogs port;
    // A relative answer is the difficult case: once the data folder is the current folder,
    // resolving "dane" again would lead to dane/dane.
    port.folders.push_back(QStringLiteral("dane"));
    ASSERT_TRUE(runStart(shell, port));
    // The variable keeps the text as typed, so a later step cannot simply join it to the current
    // folder.
    EXPECT_EQ(pub().text(QStringLiteral("sys_dir")), QStringLiteral("dane"));
    EXPECT_EQ(QDir::current(), QDir(dataFolder));

    // The verification leaves VERSION.MEM in the data folder, where the version gate is to find it
    // next.
    Maintenance verification({QString(), [](int) {}, {}});
    ASSERT_TRUE(verification.wer_struc());
    verification.closeAll();
    ASSERT_TRUE(QFileInfo::exists(dataFolder + QStringLiteral("/VERSION.MEM")));

    // Drops the messages of the start, so that a failure of check_ver prints just its own.
    port.shown.clear();
    EXPECT_TRUE(check_ver()) << port.messages().join(u'|').toStdString();
    EXPECT_TRUE(openUserTable());
    (void)workAreas().closeAll();
    // Work areas are closed first and the databases behind them afterwards.
    databases().closeAll();

    koniec_pracy(QString(), EndOfWork{[] { return QRect(1, 2, 300, 400); }, {}, {}});
    EXPECT_TRUE(QFileInfo::exists(dataFolder + QStringLiteral("/SCR.MEM")));
    // A step that resolved the relative name against the current folder would have created this
    // second "dane".
    EXPECT_FALSE(QFileInfo::exists(dataFolder + QStringLiteral("/dane")));
}

TEST_F(StartupTest, ADataFolderThatCannotBeMadeStopsTheStart)
{
    // A file where the data folder should be.
    QFile blocker(startFolder + QStringLiteral("/plik"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Written directly because knownDataFolder would try to create the folder and fail: a path
    // cannot continue below a regular file.
    writeMem(startFolder + QStringLiteral("/WIN_ZEP.MEM"),
             {{QStringLiteral("sys_dir"), startFolder + QStringLiteral("/plik/dane")}});

    RecordingShell shell;
    ScopedScriptedDialogs port;
    EXPECT_FALSE(runStart(shell, port));
    EXPECT_TRUE(shell.quitCode);
    // The two files prepared above and nothing else: the failed start leaves no settings in the
    // start folder.
    EXPECT_EQ(filesIn(startFolder), (QStringList{"WIN_ZEP.MEM", "plik"}));
    if (!errHandleInstalled())
        installErrHandle();
}

TEST_F(StartupTest, MainZepFocusesAnOpenMainWindowOrRunsTheRest)
{
    ScopedScriptedDialogs port;
    pub().releaseAll();
    // Stands in for a start: the variables were just released, and this declares the version ones
    // again before main_zep runs.
    declare_version();

    main_zep(); // nothing behind START yet: a notice
    EXPECT_EQ(port.messages().size(), 1);

    int focused = 0, rest = 0;
    bool open = true;
    // The hooks hold references to the locals above, so changing open later changes the answer
    // without setting the hook again.
    startupHooks().mainWindowOpen = [&open] { return open; };
    startupHooks().focusMainWindow = [&focused] { ++focused; };
    startupHooks().mainZepRest = [&rest] { ++rest; };
    main_zep();
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(rest, 0);
    open = false;
    main_zep();
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(rest, 1);
    // Still the one notice from the call without hooks.
    EXPECT_EQ(port.messages().size(), 1);
}

TEST_F(StartupTest, TheMainLoopClosesTablesOnlyWhileTheMainWindowIsClosed)
{
    RecordingShell shell;
    ScopedScriptedDialogs port;
    win_zep w(shell, startFolder, port);
    int closed = 0;
    bool open = false;
    startupHooks().closeAllTables = [&closed] { ++closed; };
    startupHooks().mainWindowOpen = [&open] { return open; };
    // The window counts as closed here, so this call closes the tables; the next one finds it open
    // and must leave them alone. Together that makes 1.
    w.beforeWait();
    open = true;
    w.beforeWait();
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace zep::testing
