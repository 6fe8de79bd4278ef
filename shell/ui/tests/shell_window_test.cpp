/*
 * Exercises the program's menu window: its entries and hot keys, the ways to quit, the shutdown
 * after an unknown error, the status clock, the size limit and the stop file. The fixture gives
 * the window a quit handler and a start hook that merely record the call, so menu items can run
 * without ending the test program. Folder variables point to a temporary folder, where saved
 * settings and the stop file are looked for. Tool targets and hooks are shared by the whole
 * process, so tests that set them also clear them.
 */
#include "shell/ui/shell_window.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/environment.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shell/startup.h"
#include "shell/ui/info_prg.h"
#include "shell/ui/tool_targets.h"
#include "shared/ui/zep_window.h"
#include "testsupport/qt_app.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QPointer>
#include <QTimer>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace zep {
namespace {

class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pub().releaseAll();
        ASSERT_TRUE(m_tmp.isValid());
        pub().declare(QStringLiteral("p_main"), m_tmp.path());
        pub().declare(QStringLiteral("sys_dir"), m_tmp.path());
        pub().declare(QStringLiteral("line_biuro"), QStringLiteral("0"));
        // Takes the place of the real exit: the code is only noted and the test goes on.
        m_window.setQuitHandler([this](int code) { m_quit = code; });
        m_window.setStartHook([this] { ++m_starts; });
        m_window.buildMenu();
    }

    void TearDown() override
    {
        // Windows that a test left open are closed while the public variables still exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &m_window && w->isVisible())
                w->close();
        pub().releaseAll();
    }

    QAction* action(const QString& name) { return m_window.findChild<QAction*>(name); }

    void activate()
    {
        m_window.show();
        m_window.activateWindow();
        // Qt delivers window shortcuts only to the active window, so a key sent too early would be
        // lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // The application exists before the window member is built.
    struct App {
        App() { zep::testing::testApp(); }
    } m_app;
    ScopedScriptedDialogs m_dialogs;
    QTemporaryDir m_tmp;
    ShellWindow m_window;
    // Empty until a quit is requested, which keeps "never asked" apart from exit code 0.
    std::optional<int> m_quit;
    int m_starts = 0;
};

// The menu as the users know it: every pad and item with its prompt, access letter, hot key
// and status-bar text. Where several entries were given one hot key, the first keeps it.
struct MenuCase {
    const char* name;
    const char* popup; // the popup that holds the entry; nullptr for a pad
    const char* prompt;
    // Compared with its case as written in the prompt: bar_awaria has a small "a".
    char access;
    const char* hotKey; // the key in force; empty where an earlier entry holds it
    const char* status;
};

// Alt+P, for example, is in force for bar_indeksy, so bar_powinowactwa, with the same access
// letter, has no key. Entries may hang below other items: bar_rozrywka lies in the popup of
// bar_weryfikacja and holds two of its own.
const MenuCase kMenu[] = {
    {"pad_system", nullptr, "System Belton-ZEP ", 'S', "Alt+S",
     "Rozpoczęcie pracy z programem Belton-ZEP v.1.13"},
    {"pad_narzedzia", nullptr, "Narzędzia pomocnicze", 'N', "Alt+N",
     "Opcje pomocnicze możliwe do wykonania bez uruchomienia systemu"},
    {"pad_koniec", nullptr, "Koniec", 'K', "Alt+K",
     "Koniec pracy - powrót do systemu operacyjnego"},

    {"bar_start", "pad_system", "1 - START - ZEP", 'Z', "",
     "Uruchomienie programu Belton-ZEP v.1.13 (kadry i płace)"},
    {"bar_zakonczenie", "pad_system", "Zakończenie pracy", 'Z', "Alt+Z",
     "Wyjście z programu  Belton-ZEP v.1.13 - powrót do Windows"},

    {"bar_info", "pad_narzedzia", "Informacje o programie", 'I', "Alt+I", ""},
    {"bar_firm_adr", "pad_narzedzia", "Adres firmy obsługiwanej", 'A', "Alt+A", ""},
    {"bar_weryfikacja", "pad_narzedzia", "Weryfikacja struktury programu", 'W', "Alt+W",
     "Sprawdzenie wewnętrznej struktury przechowywanych informacji"},
    {"bar_kody", "pad_narzedzia", "Kody dostępu", 'K', "",
     "Wprowadzanie indywidualnych haseł dostępu do programu"},

    {"bar_indeksy", "bar_weryfikacja", "Pliki indeksowe", 'P', "Alt+P", ""},
    {"bar_struktura", "bar_weryfikacja", "Struktura baz danych", 'S', "", ""},
    {"bar_awaria", "bar_weryfikacja", "Porządkowanie po awarii", 'a', "", ""},
    {"bar_import", "bar_weryfikacja", "Import danych z  systemu ZEP (DOS)", 'I', "", ""},
    {"bar_wiersz", "bar_weryfikacja", "Wiersz  polecenia", 'c', "Alt+C", ""},
    {"bar_rozrywka", "bar_weryfikacja", "Rozrywka", 'R', "Alt+R", ""},

    {"bar_biorytmy", "bar_rozrywka", "Biorytmy", 'B', "Alt+B", ""},
    {"bar_powinowactwa", "bar_rozrywka", "Powinowactwa", 'P', "", ""},

    {"bar_koniec_pracy", "pad_koniec", "Zakończenie pracy programu", 'Z', "", ""},
};

// Gives the letter after the first ampersand, so "&Koniec" yields "K". Without an ampersand, or
// with one at the very end, the result is a null character that matches no expected letter.
QChar accessLetter(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text[at + 1] : QChar();
}

TEST_F(ShellWindowTest, MenuHoldsEveryPadAndItemAsGiven)
{
    for (const MenuCase& c : kMenu) {
        SCOPED_TRACE(c.name);
        QAction* a = action(QString::fromLatin1(c.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(QString(a->text()).remove(QLatin1Char('&')), QString::fromUtf8(c.prompt));
        EXPECT_EQ(accessLetter(a->text()), QLatin1Char(c.access));
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(c.status));
        // An empty text gives an empty sequence, which stands for "no key" in the comparisons
        // below.
        const QKeySequence key = QKeySequence::fromString(QString::fromLatin1(c.hotKey));
        if (c.popup) {
            EXPECT_TRUE(a->shortcut().isEmpty()); // the key's text is not shown in the menu
            // The key of an item lives in a separate shortcut object named after the entry with
            // "_key" added.
            auto* shortcut = m_window.findChild<QShortcut*>(QString::fromLatin1(c.name) + "_key");
            // An item without a shortcut object counts as having an empty key, so both kinds of
            // entry pass through one check.
            EXPECT_EQ(shortcut ? shortcut->key() : QKeySequence(), key);
            // The first object an action was added to is the popup that holds it.
            const QObjectList holders = a->associatedObjects();
            ASSERT_FALSE(holders.isEmpty());
            EXPECT_EQ(holders.first()->objectName(), QString::fromLatin1(c.popup) + "_popup");
        } else {
            // A pad's hot key is its access letter on the bar.
            EXPECT_EQ(QKeySequence::mnemonic(a->text()), key);
        }
    }
}

TEST_F(ShellWindowTest, BarHoldsThreePadsAndTheStartMenuItsSeparator)
{
    const QList<QAction*> pads = m_window.menuBar()->actions();
    ASSERT_EQ(pads.size(), 3);
    EXPECT_EQ(pads[0]->objectName(), QStringLiteral("pad_system"));
    EXPECT_EQ(pads[1]->objectName(), QStringLiteral("pad_narzedzia"));
    EXPECT_EQ(pads[2]->objectName(), QStringLiteral("pad_koniec"));
    // Two items with the separator between them.
    const QList<QAction*> start = pads[0]->menu()->actions();
    ASSERT_EQ(start.size(), 3);
    EXPECT_TRUE(start[1]->isSeparator());

    // Built again, the bar is not doubled.
    m_window.buildMenu();
    EXPECT_EQ(m_window.menuBar()->actions().size(), 3);
}

TEST_F(ShellWindowTest, HotKeysRunTheirItems)
{
    int commandLine = 0;
    shellToolTargets().wiersz_polecenia = [&commandLine] { ++commandLine; };
    activate();
    // A bare widget registered under main_obj is enough to count as the open main window; it is
    // never shown.
    QWidget mainWindow;
    handles().set(QStringLiteral("main_obj"), &mainWindow);
    struct Case {
        Qt::Key key;
        const char* message; // the start of the message shown; nullptr: none
        const char* popup;   // a popup that opens; nullptr: none
    } cases[] = {
        {Qt::Key_A, "Opcja dostępna jedynie w trybie 'biuro rachunkowe'...", nullptr},
        // With the main window open the maintenance items only say so.
        {Qt::Key_P, "Pozamykaj najpierw aktywne okna programu a potem spróbuj ponownie...",
         nullptr},
        // The command window's item runs its target (which refuses while the main window is
        // open).
        {Qt::Key_C, nullptr, nullptr},
        {Qt::Key_W, nullptr, "bar_weryfikacja_popup"},
        {Qt::Key_R, nullptr, "bar_rozrywka_popup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Each key starts with an empty list, so one message means that this key caused it.
        m_dialogs.shown.clear();
        QTest::keyClick(&m_window, c.key, Qt::AltModifier);
        if (c.message) {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_TRUE(m_dialogs.messages()[0].startsWith(QString::fromUtf8(c.message)))
                << m_dialogs.messages()[0].toStdString();
        } else {
            EXPECT_TRUE(m_dialogs.shown.empty());
        }
        if (c.popup) {
            auto* menu = m_window.findChild<QMenu*>(QString::fromLatin1(c.popup));
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(menu->isVisible());
            menu->close();
            // An open popup takes the keyboard, so the window has to be active again before the
            // next key is sent.
            activate();
        }
    }
    EXPECT_FALSE(m_quit);
    // Alt+C shows neither message nor popup, so only this counter proves that it reached its
    // target.
    EXPECT_EQ(commandLine, 1);
    // The target refers to a local counter and must be gone before the test returns.
    shellToolTargets() = ShellToolTargets();

    QTest::keyClick(&m_window, Qt::Key_I, Qt::AltModifier);
    // The box is open although the key event has already returned, so it does not block the
    // window.
    auto* box = m_window.findChild<info_prg*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    box->close();

    activate();
    // Alt+Z belongs to bar_zakonczenie, which quits without writing SCR.MEM. The item that saves
    // is bar_koniec_pracy.
    QTest::keyClick(&m_window, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(m_quit, 0);
    EXPECT_FALSE(QFile::exists(m_tmp.filePath(QStringLiteral("SCR.MEM")))); // nothing saved
}

TEST_F(ShellWindowTest, StartRunsTheHookAndWithoutOneSaysItIsNotThere)
{
    action(QStringLiteral("bar_start"))->trigger();
    EXPECT_EQ(m_starts, 1);
    EXPECT_TRUE(m_dialogs.shown.empty());

    // An empty function counts as no hook, and the item answers with a message instead.
    m_window.setStartHook({});
    action(QStringLiteral("bar_start"))->trigger();
    EXPECT_EQ(m_dialogs.messages().size(), 1);
}

TEST_F(ShellWindowTest, ToolItemsOpenTheirTargetsAndWithoutOneSayItIsNotThere)
{
    QStringList opened;
    const char* items[] = {"bar_wiersz", "bar_biorytmy", "bar_powinowactwa"};
    // The first round gives each item a target, the second leaves them all empty.
    for (bool set : {true, false}) {
        ShellToolTargets& t = shellToolTargets();
        t = ShellToolTargets();
        if (set) {
            t.wiersz_polecenia = [&] { opened << QStringLiteral("bar_wiersz"); };
            t.game1 = [&] { opened << QStringLiteral("bar_biorytmy"); };
            t.game2 = [&] { opened << QStringLiteral("bar_powinowactwa"); };
        }
        for (const char* item : items) {
            SCOPED_TRACE(item);
            m_dialogs.shown.clear();
            opened.clear();
            ASSERT_NE(action(QString::fromLatin1(item)), nullptr);
            action(QString::fromLatin1(item))->trigger();
            // The list must hold this item alone, so an item wired to another's target would fail.
            EXPECT_EQ(opened, set ? QStringList{QString::fromLatin1(item)} : QStringList());
            EXPECT_EQ(m_dialogs.messages().size(), set ? 0 : 1);
        }
    }
    shellToolTargets() = ShellToolTargets();
}

TEST_F(ShellWindowTest, EndOfWorkSavesThePlaceAndSizeThenQuits)
{
    m_window.setGeometry(QRect(120, 140, 700, 45));
    m_window.show();
    // Read back after showing, since the platform may adjust the requested place and size.
    const QRect g = m_window.geometry();
    int closes = 0;
    startupHooks().closeAllTables = [&] { ++closes; };
    action(QStringLiteral("bar_koniec_pracy"))->trigger();
    // The hook counts in a local variable, so it is removed as soon as the item has run.
    startupHooks().closeAllTables = {};
    EXPECT_EQ(m_quit, 0);
    EXPECT_EQ(closes, 1);

    // A separate set of variables, so the values can only come from the file. They start at zero,
    // and the mask scr_* selects what is restored.
    PublicVars read;
    for (const char* n : {"scr_h", "scr_w", "scr_t", "scr_l"})
        read.declare(QString::fromLatin1(n), 0.0);
    const MemRestoreResult r =
        restoreMem(m_tmp.filePath(QStringLiteral("SCR.MEM")), QStringLiteral("scr_*"), read);
    ASSERT_EQ(r.outcome, MemOutcome::Restored) << r.message.toStdString();
    EXPECT_EQ(read.number(QStringLiteral("scr_h")), g.height());
    EXPECT_EQ(read.number(QStringLiteral("scr_w")), g.width());
    EXPECT_EQ(read.number(QStringLiteral("scr_t")), g.top());
    EXPECT_EQ(read.number(QStringLiteral("scr_l")), g.left());
}

// An error no row knows, raised while a modal window runs over a modeless one that the user
// may not close: both close, the menu goes, nothing is left to work on the closed tables.
TEST_F(ShellWindowTest, CatchAllClosesEveryWindowAndTheMenu)
{
    installErrHandle();
    // Connects the error handler to this window; without it the handler would have no way to clear
    // the menu here.
    errHooks().releaseAll = [this] { m_window.releaseAll(); };
    m_window.show();
    // Made with new because WA_DeleteOnClose deletes it on closing. From then on only the guarded
    // pointer may be asked about it.
    auto* modeless = new ZepWindow(&m_window);
    modeless->setAttribute(Qt::WA_DeleteOnClose);
    modeless->setUserClosable(false);
    modeless->show();
    QPointer<ZepWindow> kept = modeless;
    ZepWindow modal(&m_window);
    // Raised from the event loop of modal.exec(), so the handler runs while the modal window is
    // open.
    QTimer::singleShot(0, &modal, [] { (void)P_ErrHandle(9999, QStringLiteral("boom"), {}, {}, 0); });
    // If the handler fails to close the window, this ends the wait after 3000 ms and the limit of
    // 2000 ms below reports it. The timer is tied to the window and dies with it, so it cannot
    // fire later on a destroyed object.
    QTimer::singleShot(3000, &modal, [&modal] { modal.closeNow(); }); // the test's own way out
    QElapsedTimer clock;
    clock.start();
    modal.exec();
    EXPECT_LT(clock.elapsed(), 2000) << "the modal window closed by the handler";
    // Deletion on close is only posted as an event. With no loop running here, it has to be
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(m_window.menuBar()->actions().isEmpty());
    // The shell window itself stays, with an empty menu.
    EXPECT_TRUE(m_window.isVisible());
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, QStringLiteral("Uruchom program ponownie..."));
    // The hook captures the fixture and must not outlive it.
    errHooks() = ErrHooks();
}

TEST_F(ShellWindowTest, StatusBarShowsTheClockOnceTheEnvironmentIsSet)
{
    all_sets();
    // SetUp built the menu before the environment was set, so it is built once more.
    m_window.buildMenu();
    m_window.show();
    auto* clock = m_window.findChild<QLabel*>(QStringLiteral("status_clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isVisible());
    // A 24-hour time with leading zeros, from 00:00:00 to 23:59:59; the two alternatives for the
    // hour rule out 24 to 29.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"))
                    .match(clock->text())
                    .hasMatch())
        << clock->text().toStdString();
}

TEST_F(ShellWindowTest, WindowCannotBeClosedByTheUser)
{
    m_window.show();
    EXPECT_FALSE(m_window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // close() returns false when the window refuses the close event, so a call from code is turned
    // down just like one from the user.
    EXPECT_FALSE(m_window.close());
    EXPECT_TRUE(m_window.isVisible());
}

TEST_F(ShellWindowTest, LimitKeepsSmallerSizes)
{
    m_window.setCaption(QStringLiteral("Belton-ZEP   v.1.13   2017.03.14"));
    EXPECT_EQ(m_window.caption(), QStringLiteral("Belton-ZEP   v.1.13   2017.03.14"));

    m_window.setGeometry(QRect(20, 100, 750, 60));
    // Height comes first, then width: of 750 by 60, only the height is over its limit of 50.
    m_window.limitSize(50, 800);
    EXPECT_EQ(m_window.geometry().width(), 750); // narrower than the limit: kept
    EXPECT_LE(m_window.geometry().height(), 50);

    // The limit stays in force for later changes: 1000 is brought down to 800 at most.
    m_window.setGeometry(QRect(20, 100, 1000, 40));
    EXPECT_LE(m_window.geometry().width(), 800);
}

TEST_F(ShellWindowTest, StopWatcherLooksInTheCurrentFolderAndRefusesTheStart)
{
    QFile stop(m_tmp.filePath(QStringLiteral("STOP.ZEP")));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.write("-1");
    // Closed first, so the content is on disk when the watcher reads it.
    stop.close();
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is changed just for this one call and
    // put back.
    QDir::setCurrent(m_tmp.path());
    m_window.startStopWatcher(QStringLiteral("ZEP"));
    QDir::setCurrent(previous);

    // The message and the quit are there as soon as the call returns: the first look happens at
    // once, without waiting for a timer.
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, QStringLiteral("TRWA KRÓTKA PRZERWA TECHNICZNA (kod.1)"));
    EXPECT_EQ(m_quit, 0);
}

TEST_F(ShellWindowTest, QuitBeforeTheEventLoopEndsTheLoopAsSoonAsItRuns)
{
    ShellWindow window; // no quit handler: the real way out
    window.show();
    // Qt ignores a request to exit while no event loop is running, so the window has to keep code
    // 3 until exec() starts.
    window.quit(3);
    EXPECT_EQ(QApplication::exec(), 3);
    // The same call is refused while the program is working, as WindowCannotBeClosedByTheUser
    // shows.
    EXPECT_TRUE(window.close()); // on the way out the window may close
}

} // namespace
} // namespace zep
