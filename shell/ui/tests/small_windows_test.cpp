/*
 * Drives the shell's small windows through their real widgets: the data folder dialog, the splash,
 * the about box and the served firm's address. The fixture gives each test two temporary folders
 * and a fresh set of public variables, and a window is judged by its labels, by those variables
 * and by the .MEM files it leaves. A modal window is handled by queueing an action with onModal
 * before the call that opens it, because that call returns only once the window is closed. The
 * windows' own timers are fired by hand, so their intervals of several seconds are not waited out.
 */
#include "shell/ui/firm_adr.h"
#include "shell/ui/get_sys_dir.h"
#include "shell/ui/info_prg.h"
#include "shell/ui/shell_window.h"
#include "shell/ui/starter.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "testsupport/qt_app.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zep {
namespace {

// The value a settings file holds for a text variable; nullopt when the file does not
// restore.
std::optional<QString> memText(const QString& path, const QString& name)
{
    // A separate set of variables keeps the restore away from pub(), so a test compares what the
    // file holds and not what is still in memory. The marker "<unset>" differs from an empty text,
    // and so does nullopt; a test that expects QString() therefore passes only when the file
    // restored and really gave an empty value.
    PublicVars vars;
    vars.declare(name, QStringLiteral("<unset>"));
    if (restoreMem(path, name, vars).outcome != MemOutcome::Restored)
        return std::nullopt;
    return vars.text(name);
}

// Presses and releases the mouse on the button as a user would, so a disabled button does not
// react. The ASSERT leaves only this helper: the test is marked as failed, but its caller goes on.
void click(QWidget* window, const char* button)
{
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Runs `act` on the modal window that the next exec() opens.
void onModal(std::function<void(QWidget*)> act)
{
    // The timer fires only when an event loop turns, which here is the one exec() starts; by then
    // the dialog is the active modal window. So the call must come before the statement that opens
    // the dialog. `act` is captured by copy because this function has returned long before it
    // runs, and `act` has to close the window or exec() never comes back.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

// Keeps the start folder and the data folder apart, so that a test can tell in which of the two a
// window wrote its WIN_ZEP.MEM.
class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        // The public variables belong to the whole process; without this a value left by an
        // earlier test would still be there.
        pub().releaseAll();
        ASSERT_TRUE(m_start.isValid());
        ASSERT_TRUE(m_data.isValid());
        // The current folder is also shared by the process, so it is remembered here for TearDown
        // to put back.
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_data.path()); // the data folder is current after the start-up
        pub().declare(QStringLiteral("ap_name"), QStringLiteral("Belton-ZEP"));
        pub().declare(QStringLiteral("ap_ver"), QStringLiteral("v.1.13"));
        pub().declare(QStringLiteral("ap_ver_data"), QStringLiteral("2017.03.14"));
        pub().declare(QStringLiteral("glob_sys"), QStringLiteral("ZEP"));
        // Empty means that no data folder is known yet. The tests that need a known one set it
        // themselves, and the cancelling test takes the empty text as proof that nothing changed.
        pub().declare(QStringLiteral("sys_dir"), QString());
        pub().declare(QStringLiteral("cur_dir"), m_start.path());
        pub().declare(QStringLiteral("p_main"), m_data.path());
    }

    void TearDown() override
    {
        // The temporary folders are deleted with the members, after TearDown. Leaving the data
        // folder first matters because some platforms refuse to remove a folder that is current.
        QDir::setCurrent(m_oldCurrent);
        pub().releaseAll();
    }

    QString startMem() const { return m_start.filePath(QStringLiteral("WIN_ZEP.MEM")); }
    QString dataMem() const { return m_data.filePath(QStringLiteral("WIN_ZEP.MEM")); }

    // Stands in for the message and folder dialogs: it records what would have been shown and
    // hands out the folders queued in it, so no test blocks on a real dialog.
    ScopedScriptedDialogs m_dialogs;
    QTemporaryDir m_start;
    QTemporaryDir m_data;
    QString m_oldCurrent;
};

QLineEdit* folderField(QWidget* w)
{
    return w->findChild<QLineEdit*>(QStringLiteral("tx_folder"));
}

TEST_F(SmallWindowsTest, DataFolderDialogProposesDaneUnderTheStartFolder)
{
    // The separator is added only where it is missing: a folder without one gets "/dane", while
    // "c:\belton\" already ends in a backslash and becomes "c:\belton\dane", not
    // "c:\belton\\dane".
    struct Case {
        QString folder;
        QString proposed;
    } cases[] = {
        {m_start.path(), m_start.path() + QStringLiteral("/dane")},
        {QStringLiteral("c:\\belton\\"), QStringLiteral("c:\\belton\\dane")},
    };
    for (const Case& c : cases) {
        get_sys_dir dialog(c.folder);
        EXPECT_EQ(folderField(&dialog)->text(), c.proposed);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parametry początkowe"));
    }

    // With sys_dir filled and the second argument true, the field shows the known folder in place
    // of the start folder's "dane", and it cannot be edited.
    pub().set(QStringLiteral("sys_dir"), QStringLiteral("d:\\kadry"));
    get_sys_dir known(m_start.path(), true);
    EXPECT_EQ(folderField(&known)->text(), QStringLiteral("d:\\kadry"));
    EXPECT_TRUE(folderField(&known)->isReadOnly());
}

TEST_F(SmallWindowsTest, DataFolderDialogTexts)
{
    get_sys_dir dialog(m_start.path());
    auto text = [&](const char* name) {
        return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(text("lbl_head"), QStringLiteral("Określ folder roboczy systemu Belton-ZEP"));
    EXPECT_EQ(text("lbl_folder"),
              QStringLiteral("Określ położenie foldera roboczego programu WIN_ZEP"));
    EXPECT_EQ(text("lbl_note"), QStringLiteral("Podane informacje możesz później zmienić w opcji "
                                               "\"narzędzia pomocnicze\", \"informacje o programie\""));
}

TEST_F(SmallWindowsTest, GotoweWritesWinZepMemIntoTheFolderGiven)
{
    ShellWindow shell;
    onModal([](QWidget* dialog) {
        folderField(dialog)->setText(QStringLiteral("/srv/kadry/dane"));
        click(dialog, "bt_ok");
    });
    // The folder typed comes back in three ways that must agree: the returned value, the public
    // variable and the file in the start folder. It is taken as typed, in place of the proposal.
    EXPECT_EQ(shell.askDataFolder(m_start.path()), QStringLiteral("/srv/kadry/dane"));
    EXPECT_EQ(pub().text(QStringLiteral("sys_dir")), QStringLiteral("/srv/kadry/dane"));
    EXPECT_EQ(memText(startMem(), QStringLiteral("sys_dir")), QStringLiteral("/srv/kadry/dane"));
    // The data folder is the current one, so a file written under a bare name would turn up here.
    EXPECT_FALSE(QFile::exists(dataMem()));
}

TEST_F(SmallWindowsTest, GotoweWithAnEmptyFieldRecordsAnEmptyFolder)
{
    // No ShellWindow and no exec() take part, which shows that the dialog's own button handler
    // writes the file. An empty field is accepted as it is; the dialog does not fall back to its
    // proposal.
    get_sys_dir dialog(m_start.path());
    folderField(&dialog)->clear();
    click(&dialog, "bt_ok");
    EXPECT_TRUE(dialog.confirmed());
    EXPECT_EQ(memText(startMem(), QStringLiteral("sys_dir")), QString());
}

TEST_F(SmallWindowsTest, RezygnacjaChangesNothing)
{
    ShellWindow shell;
    onModal([](QWidget* dialog) { click(dialog, "bt_end"); });
    EXPECT_EQ(shell.askDataFolder(m_start.path()), QString());
    EXPECT_EQ(pub().text(QStringLiteral("sys_dir")), QString());
    // An accepted empty field also leaves sys_dir empty, so the absence of the file is what tells
    // a cancel from it.
    EXPECT_FALSE(QFile::exists(startMem()));
}

TEST_F(SmallWindowsTest, BrowseReplacesTheFieldAndCancellingEmptiesIt)
{
    get_sys_dir dialog(m_start.path());
    // One folder is queued for two clicks: the first click takes it, and the second finds none
    // left, which counts as cancelling.
    m_dialogs.folders.push_back(QStringLiteral("/mnt/dane"));
    click(&dialog, "bt_browse");
    EXPECT_EQ(folderField(&dialog)->text(), QStringLiteral("/mnt/dane"));
    EXPECT_EQ(m_dialogs.shown.back().kind, Shown::Kind::Folder);
    // For a folder dialog the recorded text is the folder where browsing starts, here the proposal
    // that stood in the field.
    EXPECT_EQ(m_dialogs.shown.back().text, m_start.path() + QStringLiteral("/dane")); // start

    click(&dialog, "bt_browse"); // cancelled
    EXPECT_EQ(folderField(&dialog)->text(), QString());
}

TEST_F(SmallWindowsTest, SplashShowsTheVersionMovesAndClosesByItself)
{
    // The fixture does not declare these four, so they must exist before the splash is built and
    // fills its labels.
    pub().declare(QStringLiteral("ver_sys"), QStringLiteral("ZEP"));
    pub().declare(QStringLiteral("ver_opis"), QStringLiteral("Davod o rezuv"));
    pub().declare(QStringLiteral("ver_nr"), QStringLiteral("v.1.13"));
    pub().declare(QStringLiteral("ver_dat"), QStringLiteral("2017.03.14"));

    // The splash deletes itself, so the test must not own it; QPointer turns null at that moment
    // and makes the deletion visible.
    QPointer<starter> splash = new starter;
    splash->show();
    EXPECT_TRUE(handles().isWindow(QStringLiteral("spl_obj")));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Each text is shown by two labels whose names differ in the last digit: "lbl_sys" gives
    // lbl_sys1 and lbl_sys2.
    for (const char* set : {"1", "2"}) {
        auto label = [&](const char* n) {
            return splash->findChild<QLabel*>(QString::fromLatin1(n) + QLatin1String(set));
        };
        EXPECT_EQ(label("lbl_sys")->text(), QStringLiteral("ZEP"));
        EXPECT_EQ(label("lbl_opis")->text(), QStringLiteral("Davod o rezuv"));
        EXPECT_EQ(label("lbl_ver")->text(), QStringLiteral("v.1.13"));
        EXPECT_EQ(label("lbl_dat")->text(), QStringLiteral("2017.03.14"));
    }
    EXPECT_FALSE(splash->close()); // not by the user

    QLabel* code = splash->findChild<QLabel*>(QStringLiteral("lbl_sys1"));
    QLabel* desc = splash->findChild<QLabel*>(QStringLiteral("lbl_opis1"));
    // Both new places are measured from here, so it must be read before the timer fires. With the
    // description at (40, 200), one step puts the code at (40, 175) and the description at (40,
    // 300).
    const QPoint descBefore = desc->pos();
    EXPECT_EQ(splash->moveTimer()->interval(), 5000);
    // Emits the signal by its name, which runs the connected handler at once.
    QMetaObject::invokeMethod(splash->moveTimer(), "timeout");
    EXPECT_EQ(code->pos(), QPoint(descBefore.x(), descBefore.y() - 25));
    EXPECT_EQ(desc->pos(), descBefore + QPoint(0, 100));

    EXPECT_EQ(splash->autoCloseTimer()->interval(), 7000);
    QMetaObject::invokeMethod(splash->autoCloseTimer(), "timeout");
    EXPECT_FALSE(handles().isWindow(QStringLiteral("spl_obj")));
    // The window is unregistered as soon as it closes, but the object waits for a deferred delete
    // event. No event loop runs here, so the event has to be delivered by hand before the pointer
    // can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

// setUrlHandler calls the slot by its name through the meta-object. That is why this class needs
// Q_OBJECT, and why the .moc file is included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(SmallWindowsTest, AboutBoxShowsItsTextsOpensTheLinkAndClosesByItself)
{
    // The values are chosen to differ from what the box shows: the folder appears in small
    // letters, and the firm's name loses the spaces around it.
    pub().set(QStringLiteral("sys_dir"), QStringLiteral("C:\\Belton\\DANE"));
    pub().declare(QStringLiteral("line_adr1"), QStringLiteral("  Firma Testowa  "));
    pub().declare(QStringLiteral("line_adr2"), QStringLiteral("ul. Długa 1"));
    pub().declare(QStringLiteral("line_adr3"), QStringLiteral("00-001 Warszawa"));
    UrlCatcher catcher;
    // Links of this scheme now go to the catcher and no browser is started.
    QDesktopServices::setUrlHandler(info_prg::makerPage().scheme(), &catcher, "open");

    QPointer<info_prg> box = new info_prg(QStringLiteral("DAVOD o REZUV"));
    box->show();
    auto text = [&](const char* n) { return box->findChild<QLabel*>(QString::fromLatin1(n))->text(); };
    EXPECT_EQ(text("lbl_heading"), QStringLiteral("DAVOD o REZUV"));
    EXPECT_EQ(text("lbl_program"), QStringLiteral("Belton-ZEP v.1.13 2017.03.14"));
    EXPECT_EQ(text("lbl_sys_dir"), QStringLiteral("c:\\belton\\dane"));
    EXPECT_EQ(text("lbl_adr1"), QStringLiteral("Firma Testowa"));
    EXPECT_EQ(text("lbl_adr3"), QStringLiteral("00-001 Warszawa"));

    click(box, "bt_www");
    // Comes before the ASSERT, which may leave the test early; the handler must not stay
    // registered once the catcher is gone.
    QDesktopServices::unsetUrlHandler(info_prg::makerPage().scheme());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], info_prg::makerPage());

    EXPECT_EQ(box->autoCloseTimer()->interval(), 10000);
    EXPECT_TRUE(box->autoCloseTimer()->isActive());
    QMetaObject::invokeMethod(box->autoCloseTimer(), "timeout");
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(SmallWindowsTest, ChangeThenRezygnacjaRewritesTheStartFolderFileAndQuits)
{
    pub().set(QStringLiteral("sys_dir"), QStringLiteral("/srv/stare"));
    int quits = 0;
    auto* box = new info_prg(QStringLiteral("DAVOD o REZUV"));
    // Counts the request to quit in place of ending the test process.
    box->setQuit([&] { ++quits; });
    box->show();
    onModal([](QWidget* dialog) { click(dialog, "bt_end"); });
    click(box, "bt_zmien");
    EXPECT_EQ(quits, 1);
    // Cancelling here still writes the file, with the old folder, and still quits; the same button
    // in a dialog opened by askDataFolder writes nothing. No file existed before, so the text can
    // only come from this click.
    EXPECT_EQ(memText(startMem(), QStringLiteral("sys_dir")), QStringLiteral("/srv/stare"));
    EXPECT_FALSE(QFile::exists(dataMem()));
    // Runs the deletions posted so far while `quits`, which the callback refers to, is still in
    // scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SmallWindowsTest, ChangeThenGotoweWritesBothFiles)
{
    pub().set(QStringLiteral("sys_dir"), QStringLiteral("/srv/stare"));
    int quits = 0;
    auto* box = new info_prg(QStringLiteral("DAVOD o REZUV"));
    box->setQuit([&] { ++quits; });
    box->show();
    onModal([](QWidget* dialog) {
        folderField(dialog)->setText(QStringLiteral("/srv/nowe"));
        click(dialog, "bt_ok");
    });
    click(box, "bt_zmien");
    EXPECT_EQ(quits, 1);
    // The second file lands in the data folder in use so far, not under the new "/srv/nowe"; both
    // files name the new one.
    EXPECT_EQ(memText(dataMem(), QStringLiteral("sys_dir")), QStringLiteral("/srv/nowe"));
    EXPECT_EQ(memText(startMem(), QStringLiteral("sys_dir")), QStringLiteral("/srv/nowe"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SmallWindowsTest, ServedFirmAddressRefusedOutsideOfficeMode)
{
    // "0" and an empty value are refused alike. No action is queued for a modal window because
    // run() is expected to return after the message alone.
    for (const QString& biuro : {QStringLiteral("0"), QString()}) {
        m_dialogs.shown.clear();
        pub().declare(QStringLiteral("line_biuro"), biuro);
        firm_adr::run();
        ASSERT_EQ(m_dialogs.shown.size(), 1u);
        EXPECT_EQ(m_dialogs.shown[0].text,
                  QStringLiteral("Opcja dostępna jedynie w trybie 'biuro rachunkowe'..."));
        EXPECT_EQ(m_dialogs.shown[0].title, QStringLiteral("Nic z tego..."));
        EXPECT_EQ(m_dialogs.shown[0].timeoutMs, 5000);
    }
}

TEST_F(SmallWindowsTest, ServedFirmAddressSavedToFoaMem)
{
    pub().declare(QStringLiteral("line_biuro"), QStringLiteral("1"));
    pub().declare(QStringLiteral("foa_adr1"), QStringLiteral("Firma przykładowa"));
    pub().declare(QStringLiteral("foa_adr2"), QStringLiteral("ul. Krótka 2"));
    pub().declare(QStringLiteral("foa_adr3"), QStringLiteral("00-002 Kraków"));
    const QString foa = m_data.filePath(QStringLiteral("FOA.MEM"));

    // First pass: the text is changed but the window is left with bt_end, so neither the file nor
    // the variable may take the new name.
    onModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(),
                  QStringLiteral("NAZWA OBSŁUGIWANEJ FIRMY  (tryb pracy 'biuro rachunkowe')"));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        auto* first = w->findChild<QLineEdit*>(QStringLiteral("tx_adr1"));
        EXPECT_EQ(first->text(), QStringLiteral("Firma przykładowa"));
        EXPECT_EQ(first->maxLength(), 200);
        first->setText(QStringLiteral("Nowa firma"));
        click(w, "bt_end");
    });
    firm_adr::run();
    EXPECT_FALSE(QFile::exists(foa));
    EXPECT_EQ(pub().text(QStringLiteral("foa_adr1")), QStringLiteral("Firma przykładowa"));

    // Second pass, this time saved. The three fields cover a changed, an untouched and a cleared
    // text: the untouched one is written with its old value and the cleared one as empty, not
    // skipped.
    onModal([](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("tx_adr1"))->setText(QStringLiteral("Nowa firma"));
        w->findChild<QLineEdit*>(QStringLiteral("tx_adr3"))->clear();
        click(w, "bt_zapisz");
    });
    firm_adr::run();
    EXPECT_EQ(memText(foa, QStringLiteral("foa_adr1")), QStringLiteral("Nowa firma"));
    EXPECT_EQ(memText(foa, QStringLiteral("foa_adr2")), QStringLiteral("ul. Krótka 2"));
    EXPECT_EQ(memText(foa, QStringLiteral("foa_adr3")), QString());
}

TEST_F(SmallWindowsTest, ServedFirmAddressEscClosesOnlyFromTheWindowItself)
{
    pub().declare(QStringLiteral("line_biuro"), QStringLiteral("1"));
    firm_adr w;
    w.show();
    // Keyboard focus needs a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* field = w.findChild<QLineEdit*>(QStringLiteral("tx_adr1"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // With ClickFocus the Tab key does not stop at this button; it takes the focus only from the
    // mouse.
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("bt_end"))->focusPolicy(), Qt::ClickFocus);
}

} // namespace
} // namespace zep

#include "small_windows_test.moc"
