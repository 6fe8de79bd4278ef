/*
 * Runs the tool windows in-process and checks them through child widgets found by object name,
 * through the files they write and through table records. The windows take their input from shared
 * state: public variables, suite hooks, the dialog port, the drives root and the work areas. Tests
 * set up what they need before creating a window and put it back at the end, because that state
 * outlives a test. Timers are restarted with a zero interval and settle() lets them fire, so no
 * test waits for real time.
 */
#include "tools/ui/com_line.h"
#include "tools/ui/command_phrase_window.h"
#include "shell/identity.h"
#include "tools/ui/comm_lib.h"
#include "tools/ui/crm_old.h"
#include "tools/ui/games_windows.h"
#include "tools/ui/opc_num.h"
#include "tools/ui/ustaw_druk.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/suite_launchers.h"
#include "shared/lib/table_access.h"
#include "shared/store/table.h"
#include "testsupport/qt_app.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace zep {
namespace {

// Several passes, because handling one event may post another, such as a timeout that leads to a
// close. It does not wait for timers that still have time to run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(Games, AffinityAndBiorhythmAtOpening)
{
    zep::testing::testApp();
    games2 pow;
    const char* captions[] = {"lab_fiz", "lab_psy", "lab_int"};
    const char* bars[] = {"sh_fiz", "sh_psy", "sh_int"};
    const int percents[] = {13, 29, 39};
    // The widths are shares of the full bar of 936 pixels, taken before the percentage is rounded:
    // 267 of 936 is 28.5 %, shown as 29, whereas 29 % of 936 would be 271.
    const int widths[] = {122, 267, 369};
    for (int c = 0; c < 3; ++c) {
        // The number is padded to three places, so 13 is expected as " -  13 %" with two spaces
        // before it, and 100 fills the field.
        EXPECT_TRUE(pow.findChild<QLabel*>(QString::fromLatin1(captions[c]))
                        ->text()
                        .endsWith(QStringLiteral(" - %1 %").arg(percents[c], 3)))
            << captions[c];
        EXPECT_EQ(pow.findChild<QFrame*>(QString::fromLatin1(bars[c]))->width(), widths[c]) << bars[c];
    }
    const QDate born(1980, 5, 17);
    // Two equal birth dates must give full affinity: 100 % and the full bar width.
    pow.draw_pow(born, born);
    EXPECT_TRUE(pow.findChild<QLabel*>(QStringLiteral("lab_int"))->text().endsWith(QStringLiteral(" - 100 %")));
    EXPECT_EQ(pow.findChild<QFrame*>(QStringLiteral("sh_int"))->width(), 936);

    // Born today, seen today: the chosen day's three dots sit on the axis.
    games1 bio;
    const QWidget* axis = bio.chart()->findChild<QWidget*>(QStringLiteral("lin"));
    ASSERT_NE(axis, nullptr);
    QString chosen;
    // Ticks are named `obd` and three digits; the chosen day's tick is the one 60 pixels high. Its
    // digits also end the names of that day's three dots, so they are cut off here and reused
    // below.
    for (const QWidget* tick : bio.chart()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^obd\\d{3}$"))))
        if (tick->height() == 60)
            chosen = tick->objectName().mid(3);
    ASSERT_FALSE(chosen.isEmpty());
    for (const char* dot : {"obf", "obp", "obi"})
        EXPECT_EQ(bio.chart()->findChild<QWidget*>(QString::fromLatin1(dot) + chosen)->y(), axis->y()) << dot;
    // A birth after the day changes nothing.
    const QWidget* before = bio.chart()->findChild<QWidget*>(QStringLiteral("obf") + chosen);
    bio.draw_bio(QDate::currentDate().addDays(1), QDate::currentDate());
    // Compared by address: the very same dot object must still be there under that name.
    EXPECT_EQ(bio.chart()->findChild<QWidget*>(QStringLiteral("obf") + chosen), before);
}

TEST(ShortInfo, ClosesByItsTimer)
{
    zep::testing::testApp();
    comm_lib::short_info info(QStringLiteral("Gotowe"));
    info.show();
    // Read before start(0) below, which overwrites the interval.
    EXPECT_EQ(info.timer()->interval(), 6000);
    EXPECT_TRUE(info.timer()->isActive());
    info.timer()->start(0);
    settle();
    EXPECT_FALSE(info.isVisible());
}

TEST(UstawDruk, PrinterListRoundTrip)
{
    zep::testing::testApp();
    QTemporaryDir root;
    // Must come before the first suiteFolder() call, so that the list is written under the
    // temporary directory and not in a real installation.
    setDrivesRoot(root.path());
    ASSERT_TRUE(QDir().mkpath(suiteFolder()));
    // One slot with a printer and one with an empty name, which the window shows as a ticked box,
    // meaning the choice is made before printing.
    ASSERT_TRUE(writePrinterList(suiteFolder(), {{QStringLiteral("DUV"), 1, QStringLiteral("HP LaserJet")},
                                                 {QStringLiteral("TAZ"), 2, QString()}}));
    {
        // The window lives in its own block, so it is gone before the file is read back.
        ustaw_druk_window w;
        EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txt_DUV_1"))->text(), QStringLiteral("HP LaserJet"));
        EXPECT_FALSE(w.findChild<QCheckBox*>(QStringLiteral("chk_DUV_1"))->isChecked());
        EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("chk_TAZ_2"))->isChecked());
        // Replaces the system print dialog, which would wait for a user.
        w.setPrinterChooser([] { return std::optional<QString>(QStringLiteral("Epson LX")); });
        // Slot YOL 3 is not in the file, so its box starts ticked and its button disabled.
        // Unticking comes first, because click() does nothing on a disabled button.
        w.findChild<QCheckBox*>(QStringLiteral("chk_YOL_3"))->setChecked(false);
        w.findChild<QPushButton*>(QStringLiteral("bt_YOL_3"))->click();
        w.findChild<QPushButton*>(QStringLiteral("bt_save1"))->click();
    }
    const std::vector<PrinterSlot> rows = readPrinterList(suiteFolder());
    // Saving writes a row for every slot of the window, not just the two that were in the file: 7
    // for DUV, 5 each for TAZ and GIB, 4 each for YOL and PUN.
    EXPECT_EQ(rows.size(), 25u);
    // "(none)" tells a missing row from a row whose printer is empty; the check of TAZ 2 depends
    // on that difference.
    auto printer = [&rows](const char* program, int slot) {
        for (const PrinterSlot& r : rows)
            if (r.program == QLatin1String(program) && r.slot == slot)
                return r.printer;
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(printer("DUV", 1), QStringLiteral("HP LaserJet"));
    EXPECT_EQ(printer("YOL", 3), QStringLiteral("Epson LX"));
    EXPECT_EQ(printer("TAZ", 2), QString());
    setDrivesRoot(QString());
}

TEST(ComLine, TheAdministratorSetsAMissingPhrase)
{
    zep::testing::testApp();
    QTemporaryDir start;
    // The window checks the typed identifier against this hash. The cases type "admn" for "ADMN",
    // so case must not matter.
    pub().declare(QStringLiteral("line_haslo"), hashAdminId(QStringLiteral("ADMN")));
    ScopedScriptedDialogs port;
    // The refusals are, in turn, a wrong administrator, two different phrases and an empty phrase.
    // All cases share one folder and each refusal expects no stored hash, so the accepted case has
    // to stay last.
    struct Case {
        const char* admin;
        const char* first;
        const char* second;
        bool stored;
    } cases[] = {{"XXXX", "Klucz", "Klucz", false}, {"admn", "Klucz", "Klon", false}, {"admn", "", "", false},
                 {"admn", "Klucz", "Klucz", true}};
    for (const Case& c : cases) {
        command_phrase_window w(start.path());
        w.findChild<QLineEdit*>(QStringLiteral("pole_admin"))->setText(QString::fromLatin1(c.admin));
        w.findChild<QLineEdit*>(QStringLiteral("pole_haslo1"))->setText(QString::fromLatin1(c.first));
        w.findChild<QLineEdit*>(QStringLiteral("pole_haslo2"))->setText(QString::fromLatin1(c.second));
        w.findChild<QPushButton*>(QStringLiteral("bt_ok"))->click();
        EXPECT_EQ(w.stored(), c.stored) << c.admin << c.first << c.second;
        EXPECT_EQ(commandPhraseHash(start.path()).isEmpty(), !c.stored);
    }
    // Stored as "Klucz" and checked as "klucz": case does not count for the phrase either.
    EXPECT_TRUE(checkPassPhrase(QStringLiteral("klucz"), commandPhraseHash(start.path())));
    pub().releaseAll();
}

TEST(ComLine, OpensForWhoeverGivesThePhrase)
{
    zep::testing::testApp();
    QTemporaryDir start;
    pub().declare(QStringLiteral("cur_dir"), start.path());
    pub().declare(QStringLiteral("has_status"), QString());
    ScopedScriptedDialogs messages;
    QString typed;
    QString caption;
    // Stands in for the phrase prompt: it answers with `typed` and keeps the caption, which also
    // shows whether the prompt was used at all.
    suiteHooks().tak_nie = [&](const QString& c, const QString& hash) {
        caption = c;
        return checkPassPhrase(typed, hash);
    };
    struct Case {
        const char* rights; // nobody logged in, any operator, the administrator
        const char* phrase;
        bool accepted;
    };
    // Case is ignored and text after the phrase is allowed, so "Kasztan i dalej" passes. A
    // shortened phrase, an empty one or one with a character in front fails. The rights make no
    // difference: the administrator is refused without the phrase as well.
    const Case cases[] = {{"", "kasztan", true},   {"DS", "KASZTAN", true},  {"A", "Kasztan i dalej", true},
                          {"", "KASZTA", false},   {"A", "", false},         {"DS", "xkasztan", false}};
    // The rights and the typed phrase are set before the window is created, because the
    // constructor already decides whether to accept.
    auto open = [&](const Case& c) {
        pub().set(QStringLiteral("has_status"), QString::fromLatin1(c.rights));
        typed = QString::fromLatin1(c.phrase);
        auto w = std::make_unique<com_line>();
        EXPECT_EQ(w->accepted(), c.accepted) << c.rights << " " << c.phrase;
        EXPECT_EQ(w->marker(), c.accepted ? QStringLiteral("OK") : QStringLiteral("END"));
        return w;
    };
    // No phrase set in the installation: the administrator is asked for one; declined, the
    // window opens for nobody and says why.
    int asked = 0;
    // Returning false means that no phrase was set.
    com_line::phraseSetter = [&](const QString&) {
        ++asked;
        return false;
    };
    open(Case{"", "kasztan", false});
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_TRUE(messages.messages().last().startsWith(QStringLiteral("Wiersz polecenia nie ma ustalonego hasła")));
    EXPECT_TRUE(caption.isEmpty()); // nothing to compare with: not asked
    // This setter stores the phrase and reports success, after which the same window goes on to
    // ask for it.
    com_line::phraseSetter = [](const QString& folder) { return writeCommandPhrase(folder, QStringLiteral("Kasztan")); };
    open(cases[0]); // set by the administrator, then given
    com_line::phraseSetter = [](const QString&) { return false; };
    // The count is taken once a phrase exists, so any message added by the cases below would show
    // up as a difference.
    const auto shownBefore = messages.messages().size();
    for (const Case& c : cases) {
        std::unique_ptr<com_line> w = open(c);
        w->show();
        // A refused window may be told to show but must not be visible once events have run.
        settle();
        EXPECT_EQ(w->isVisible(), c.accepted);
    }
    EXPECT_EQ(messages.messages().size(), shownBefore); // a phrase is set: no notice
    EXPECT_EQ(caption, QStringLiteral("Obsługa wiersza polecenia"));

    // Accepted: each line in the log with its result, the history growing after each run.
    std::unique_ptr<com_line> w = open(cases[0]);
    auto* line = w->findChild<QComboBox*>(QStringLiteral("pole_line"));
    auto* log = w->findChild<QPlainTextEdit*>(QStringLiteral("line_old"));
    // A new window's history is one empty entry. The first run takes its place, so two runs leave
    // two entries and not three.
    EXPECT_EQ(w->tb_line(), QStringList{QString()});
    line->setEditText(QStringLiteral("? 6*7"));
    w->execute();
    // Selecting the entry puts its text back into the edit line. Running it again adds a second,
    // equal entry: repeats are not merged.
    line->setCurrentIndex(0); // picked from the history
    w->execute();
    EXPECT_EQ(w->tb_line(), (QStringList{QStringLiteral("? 6*7"), QStringLiteral("? 6*7")}));
    EXPECT_EQ(w->lp(), 2);
    EXPECT_EQ(line->count(), 2);
    EXPECT_EQ(log->toPlainText(), QStringLiteral("? 6*7\n42\n? 6*7\n42"));

    // The menu item is refused while the main window is open, without touching the tables.
    int opened = 0;
    suiteHooks().com_line = [&opened] { ++opened; };
    ScriptedDialogs port;
    // The port is a local object, so setDialogs(nullptr) has to follow before it goes out of
    // scope.
    setDialogs(&port);
    {
        // The widget is destroyed at the end of this block, after which the handle no longer holds
        // an open window and the second call gets through.
        QWidget main;
        main.show();
        handles().set(QStringLiteral("main_obj"), &main);
        wiersz_polecenia();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(port.shown.size(), 1u);
    }
    wiersz_polecenia();
    EXPECT_EQ(opened, 1);
    setDialogs(nullptr);
    // The hooks hold lambdas that refer to locals of this test, so they must not outlive it.
    suiteHooks() = SuiteHooks();
    pub().releaseAll();
}

TEST(CommLib, TheOlderCommandWindow)
{
    zep::testing::testApp();
    QTemporaryDir start;
    pub().declare(QStringLiteral("cur_dir"), start.path());
    ASSERT_TRUE(writeCommandPhrase(start.path(), QStringLiteral("Kasztan")));
    ScopedScriptedDialogs messages;
    QString typed;
    suiteHooks().tak_nie = [&](const QString& caption, const QString& hash) {
        EXPECT_EQ(caption, QStringLiteral("Obsługa wiersza polecenia"));
        return checkPassPhrase(typed, hash);
    };
    int opened = 0;
    // Stands in for opening a table: it counts the calls and always fails, so a USE command has to
    // log an error.
    const auto opener = [&opened](const QString&, const QString&) {
        ++opened;
        return false;
    };
    // "kasztanowiec" is accepted because it begins with the stored phrase "Kasztan"; "KASZTA" is
    // one letter short.
    for (const auto& [phrase, accepted] : std::vector<std::pair<const char*, bool>>{
             {"KASZTA", false}, {"", false}, {"kasztanowiec", true}}) {
        SCOPED_TRACE(phrase);
        typed = QString::fromLatin1(phrase);
        comm_lib::comm_line w(nullptr, opener);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Wiersz poleceń"));
        EXPECT_EQ(w.marker(), accepted ? QStringLiteral("OK") : QStringLiteral("END"));
        w.show();
        settle();
        EXPECT_EQ(w.isVisible(), accepted);
        // A refused window has nothing more to check; the commands below need an accepted one.
        if (!accepted)
            continue;
        // Each line enters the log before it runs; the text box is emptied and has the focus.
        auto* line = w.findChild<QLineEdit*>(QStringLiteral("pole_line"));
        auto* log = w.findChild<QPlainTextEdit*>(QStringLiteral("line_old"));
        ASSERT_NE(line, nullptr);
        ASSERT_NE(log, nullptr);
        EXPECT_TRUE(log->isReadOnly());
        line->setText(QStringLiteral("? 2+3"));
        w.findChild<QPushButton*>(QStringLiteral("bt_ok"))->click();
        line->setText(QStringLiteral("USE PRAC"));
        // The first line was run by the button, this one by a direct call, so both ways are
        // covered.
        w.execute();
        // Only USE reaches the opener; the expression "? 2+3" does not.
        EXPECT_EQ(opened, 1);
        // Each command is followed by its result: 5 for the sum, then a line beginning with "*** "
        // for the failed USE.
        EXPECT_TRUE(log->toPlainText().startsWith(QStringLiteral("? 2+3\n5\nUSE PRAC\n*** "))) << log->toPlainText().toStdString();
        EXPECT_TRUE(line->text().isEmpty());
        EXPECT_FALSE(w.findChild<QComboBox*>()); // no history
        w.findChild<QPushButton*>(QStringLiteral("bt_end"))->click();
        EXPECT_FALSE(w.isVisible());
    }
    suiteHooks() = SuiteHooks();
    pub().releaseAll();
}

TEST(OpcNum, TimerKeepsTypedNumberAndSaveWritesEveryCounter)
{
    zep::testing::testApp();
    QTemporaryDir data;
    // `p_main` points the data folder at the temporary directory, so the window's num_par.mem is
    // the same file as `file`.
    pub().declare(QStringLiteral("p_main"), data.path());
    // A counter the window does not show; finding it in the file later proves that saving covers
    // the whole `enum_` group.
    pub().declare(QStringLiteral("enum_fv"), 17.0);
    const QString file = QDir(data.path()).filePath(QStringLiteral("num_par.mem"));
    {
        opc_num w; // no file yet: 0
        w.show();
        EXPECT_EQ(w.numberBox()->text(), QStringLiteral("0"));
        EXPECT_EQ(w.timer()->interval(), 20000);
        // Restarting with 0 makes the 20-second timer fire in settle(). The interval is checked
        // first, because this call changes it.
        w.timer()->start(0);
        settle();
        EXPECT_FALSE(w.isVisible()); // nothing typed: it closes
    }
    {
        opc_num w;
        w.show();
        w.numberBox()->setText(QStringLiteral("123"));
        w.timer()->start(0);
        settle();
        EXPECT_TRUE(w.isVisible()); // the typed number is not thrown away
        // The timeout alone writes nothing; the file appears only with save().
        EXPECT_FALSE(QFile::exists(file));
        w.save();
        EXPECT_FALSE(w.isVisible());
    }
    // A separate set of variables, so that the values checked come from the file and not from
    // pub(). They start at 0, which differs from the expected 123 and 17.
    PublicVars read;
    read.declare(QStringLiteral("enum_ot"), 0.0);
    read.declare(QStringLiteral("enum_fv"), 0.0);
    EXPECT_EQ(restoreMem(file, QStringLiteral("enum_*"), read).outcome, MemOutcome::Restored);
    EXPECT_EQ(read.number(QStringLiteral("enum_ot")), 123);
    EXPECT_EQ(read.number(QStringLiteral("enum_fv")), 17);
    EXPECT_EQ(pub().number(QStringLiteral("enum_ot")), 123);
    pub().releaseAll();
}

TEST(CrmOld, ClosesOnlyAnOpenTask)
{
    zep::testing::testApp();
    QTemporaryDir dir;
    store::TableSpec tableDef;
    tableDef.fields = {{"STATUS", 'C', 0, 3, 0, 0},    {"TIME_REJ", 'T', 0, 8, 0, 0},  {"KTR_OPIS", 'C', 0, 60, 0, 0},
                   {"TRESC", 'C', 0, 60, 0, 0},    {"USER_KON", 'C', 0, 4, 0, 0},  {"TIME_KON", 'T', 0, 8, 0, 0},
                   {"TRESC_KON", 'C', 0, 60, 0, 0}, {"TIME_UPD", 'T', 0, 8, 0, 0}, {"STAMP_UPD", 'C', 0, 14, 0, 0},
                   {"JAK_OUT", 'C', 0, 1, 0, 0},   {"POZIOM", 'C', 0, 1, 0, 0}};
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("CRM.DBF")).toStdString();
    ASSERT_TRUE(store::Table::create(path, tableDef));
    store::AreaOptions options;
    options.alias = "CRM";
    // crm_old is given just a record number and works on the table open under this alias, so the
    // table has to be open before any window is created.
    ASSERT_TRUE(workAreas().open(path, options));
    store::Cursor& crm = *workAreas().cursor("CRM");
    // Record 1 is the open task and record 2 the closed one; the windows below are created by
    // these numbers.
    for (const char* status : {"NEW", "OLD"}) {
        ASSERT_TRUE(crm.appendBlank());
        ASSERT_TRUE(crm.replace("STATUS", std::string(status)));
        ASSERT_TRUE(crm.replace("TIME_REJ", toStoreDateTime(QDateTime(QDate(2016, 2, 28), QTime(10, 0)))));
        ASSERT_TRUE(crm.replace("TRESC", std::string("Oferta na serwis")));
    }
    pub().declare(QStringLiteral("has_user"), QStringLiteral("JK01"));

    {
        // Record number 0 stands for no task: the title is the plain one and there is nothing to
        // save.
        crm_old none(0);
        EXPECT_EQ(none.windowTitle(), QStringLiteral("Zapis"));
        EXPECT_FALSE(none.save());
    }
    {
        crm_old closed(2); // closed at another workstation already
        closed.show();
        EXPECT_FALSE(closed.save());
        EXPECT_TRUE(closed.isVisible());
    }
    crm_old w(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zadanie z dnia: 2016.02.28 10:00:00"));
    EXPECT_EQ(w.findChild<QPlainTextEdit*>(QStringLiteral("tresc"))->toPlainText(), QStringLiteral("Oferta na serwis"));
    // The fixed clock carries 450 milliseconds on purpose: STAMP_UPD must still end at the
    // seconds, 20160301090507.
    w.setClock([] { return QDateTime(QDate(2016, 3, 1), QTime(9, 5, 7, 450)); });
    w.show();
    EXPECT_TRUE(w.save());
    EXPECT_FALSE(w.isVisible());
    // The cursor is placed on the record again before reading, since the fields come from its
    // current record.
    ASSERT_TRUE(crm.go(1));
    EXPECT_EQ(trimmedOf(crm, "STATUS"), QStringLiteral("OLD"));
    EXPECT_EQ(textOf(crm, "STAMP_UPD"), QStringLiteral("20160301090507"));
    EXPECT_EQ(textOf(crm, "JAK_OUT"), QStringLiteral("1"));
    EXPECT_EQ(textOf(crm, "POZIOM"), QStringLiteral("3"));
    EXPECT_EQ(trimmedOf(crm, "TRESC_KON"), QString());
    EXPECT_EQ(trimmedOf(crm, "USER_KON"), QStringLiteral("JK01"));
    EXPECT_EQ(dateTimeOf(crm, "TIME_UPD"), dateTimeOf(crm, "TIME_KON"));
    // The refused save of the closed task must have left its record without a stamp or a closing
    // note.
    ASSERT_TRUE(crm.go(2));
    EXPECT_EQ(trimmedOf(crm, "TRESC_KON"), QString());
    EXPECT_TRUE(textOf(crm, "STAMP_UPD").trimmed().isEmpty());
    (void)workAreas().closeAll();
    pub().releaseAll();
}

} // namespace
} // namespace zep
