/*
 * Hosts the program's application window and turns menu choices into calls. buildMenu hands
 * sys_menu a callback to runMenu, whose branches open windows, run the maintenance passes or lead
 * to quit. The menu, the about box, the stop watcher and the maintenance hooks share quit as their
 * way out; it raises m_quitting, and until then closeEvent refuses to close the window. Tables are
 * reached through startupHooks, whose entries may be empty. The status bar and its clock follow
 * the shared environment, which applyEnvironment reads.
 */
#include "shell/ui/shell_window.h"

#include "shared/lib/version_gate.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/environment.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shell/startup.h"
#include "shell/ui/firm_adr.h"
#include "shell/ui/get_sys_dir.h"
#include "shell/ui/info_prg.h"
#include "shell/ui/not_yet.h"
#include "shell/ui/tool_targets.h"
#include "shell/ui/shell_vars.h"
#include "shell/ui/starter.h"
#include "shell/ui/stop_sys_window.h"
#include "shell/ui/user_list_window.h"
#include "shell/ui/has_og.h"
#include "shell/ui/imp_zep.h"
#include "shared/maintenance/check_sys.h"

#include <QEventLoop>
#include <QTimer>

#include "shared/ui/zep_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTime>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>

namespace zep {

ShellWindow::ShellWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("shell_window"));
    // A sizable, movable window without a close box: the menu ends the program.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinMaxButtonsHint);
    // The bar stays in the window (never moved to a desktop-wide menu), so that its hot keys,
    // shortcuts of this window, always work.
    menuBar()->setNativeMenuBar(false);
    statusBar()->setObjectName(QStringLiteral("status_bar"));
    statusBar()->setSizeGripEnabled(false);
    // min_width 750 - 300 and min_height 30 - 20, as the suite initialisation sets them.
    setMinimumSize(450, 10);
}

ShellWindow::~ShellWindow() = default;

void ShellWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

QString ShellWindow::caption() const
{
    return windowTitle();
}

void ShellWindow::setSize(int width, int height)
{
    resize(width, height);
}

void ShellWindow::setGeometry(const QRect& rect)
{
    // The qualified name is needed: a plain setGeometry(rect) would call this same function again
    // without end.
    QMainWindow::setGeometry(rect);
}

QRect ShellWindow::geometry() const
{
    return QMainWindow::geometry();
}

// The height comes first here, while setMaximumSize takes the width first: limitSize(600, 800)
// allows a window 800 wide and 600 high.
void ShellWindow::limitSize(int maxHeight, int maxWidth)
{
    // A window already smaller keeps its size; a larger one shrinks to the limit.
    setMaximumSize(maxWidth, maxHeight);
}

void ShellWindow::setVisible(bool visible)
{
    QMainWindow::setVisible(visible);
}

void ShellWindow::buildMenu()
{
    sys_menu(menuBar(), [this](MenuAction action) { runMenu(action); });
    // Comes second because sys_menu runs all_sets, and the status bar must show the settings that
    // call leaves in force.
    applyEnvironment();
}

void ShellWindow::applyEnvironment()
{
    const Environment& env = environment();
    statusBar()->setVisible(env.statusBar);
    // The label and the timer are made on the first call and reused later, so rebuilding the menu
    // adds no second clock.
    if (!m_clock) {
        m_clock = new QLabel(this);
        m_clock->setObjectName(QStringLiteral("status_clock"));
        statusBar()->addPermanentWidget(m_clock);
        m_clockTimer = new QTimer(this);
        m_clockTimer->setInterval(1000);
        // The format is read again at each tick instead of being captured, so a changed clock
        // setting shows within a second.
        connect(m_clockTimer, &QTimer::timeout, this, [this] {
            m_clock->setText(QTime::currentTime().toString(environment().timeFormat()));
        });
    }
    m_clock->setVisible(env.clockInStatusBar);
    if (env.clockInStatusBar) {
        m_clock->setText(QTime::currentTime().toString(env.timeFormat()));
        m_clockTimer->start();
    } else {
        m_clockTimer->stop();
    }
}

// Blocks until the dialog ends; an empty string tells the caller that it was not confirmed.
QString ShellWindow::askDataFolder(const QString& startFolder)
{
    get_sys_dir dialog(startFolder, false, this);
    dialog.exec();
    return dialog.confirmed() ? dialog.fieldText() : QString();
}

void ShellWindow::showSplash()
{
    // No pointer is kept: the splash window closes by its own timer and deletes itself on close.
    auto* splash = new starter(this);
    splash->show();
}

void ShellWindow::startStopWatcher(const QString& code)
{
    m_stop = new stop_sys(code, QDir::currentPath(), [this](int c) { quit(c); }, {}, this);
    // Each poll writes the program's buffered data to disk, so that a workstation told to
    // stop loses nothing.
    m_stop->setFlush([] {
        // Looked up at each poll, so a hook set after the watcher has started still counts; an
        // empty one is skipped.
        if (const auto& flush = startupHooks().flushAllTables)
            flush();
    });
    // A refused start has already reached quit(0) when open returns, so its result needs no check
    // here.
    m_stop->open();
}

void ShellWindow::quit(int code)
{
    // Raised before the exit begins, so that a close event arriving on the way out is accepted. A
    // handler set by setQuitHandler then replaces the exit below.
    m_quitting = true;
    if (m_quit) {
        m_quit(code);
        return;
    }
    // Level 0 means that no event loop runs in this thread, and a direct exit would have no
    // effect.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(code);
    } else {
        // Asked to leave before the event loop runs (a start refused): the loop ends as soon
        // as it begins.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
            Qt::QueuedConnection);
    }
}

void ShellWindow::releaseAll()
{
    // Closing a modal window ends its own event loop; windows that delete themselves on close
    // go, the others are left to their owners.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w == this || !w->isVisible())
            continue;
        // A ZepWindow can be set to refuse the user's close, as the splash window is, so it gets
        // closeNow; other windows get Qt's ordinary close.
        if (auto* window = qobject_cast<ZepWindow*>(w))
            window->closeNow();
        else
            w->close();
    }
    // Polling ends too, since the timer is a child of the watcher. The QPointer becomes null, so
    // stopWatcher() returns null afterwards and a second releaseAll deletes nothing here.
    delete m_stop;
    menuBar()->clear();
    menuBar()->setEnabled(false);
}

void ShellWindow::closeEvent(QCloseEvent* event)
{
    if (m_quitting)
        event->accept();
    else
        event->ignore();
}

void ShellWindow::koniec_pracy()
{
    // The zep:: prefix selects the free function; without it the name would mean this member,
    // which takes no arguments.
    zep::koniec_pracy(QStringLiteral("FULL"),
                      {[this] { return geometry(); },
                       [] {
                           if (const auto& close = startupHooks().closeAllTables)
                               close();
                       },
                       [this] { quit(0); }});
}

void ShellWindow::runCheckSys(int option)
{
    CheckSysHooks hooks;
    hooks.folder = dataFolder();
    hooks.mainWindowOpen = [] { return handles().isWindow(QStringLiteral("main_obj")); };
    hooks.askAdministrator = [this] { return has_og::ask({}, this); };
    hooks.closeAll = [] {
        if (const auto& close = startupHooks().closeAllTables)
            close();
    };
    hooks.quit = [this] { quit(0); };
    hooks.importDos = [this] { imp_ZEP::imp_dat(this); };
    // The passes pause between steps; the wait window keeps being drawn meanwhile.
    hooks.pause = [](int ms) {
        // This nested loop handles painting and timers but holds back mouse and keyboard input, so
        // the user cannot choose another menu entry during a pause. Held input is delivered later,
        // not lost. With the loop as receiver, the single shot cannot fire after the loop is gone.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    CHECK_SYS(option, hooks);
}

void ShellWindow::runMenu(MenuAction action)
{
    switch (action) {
    case MenuAction::None:
        return;
    case MenuAction::Start:
        if (m_start)
            m_start();
        else
            not_yet(QStringLiteral("Logowanie i okno główne programu"));
        return;
    case MenuAction::QuitNow:
        quit(0);
        return;
    case MenuAction::SysInfo: {
        // The box is modeless, so runMenu returns while it is still open. Its quit callback is set
        // before it is shown, because changing the data folder there ends the program.
        auto* box = new info_prg(QStringLiteral("DAVOD o REZUV"), this);
        box->setQuit([this] { quit(0); });
        box->show();
        return;
    }
    case MenuAction::FirmAdr:
        firm_adr::run(this);
        return;
    case MenuAction::SysKody:
        show_user_list();
        return;
    case MenuAction::CheckSys1:
        runCheckSys(1);
        return;
    case MenuAction::CheckSys2:
        runCheckSys(2);
        return;
    case MenuAction::CheckSys3:
        runCheckSys(3);
        return;
    case MenuAction::CheckSys4:
        runCheckSys(4);
        return;
    case MenuAction::CommLine:
        if (const auto& open = shellToolTargets().wiersz_polecenia)
            open();
        else
            not_yet(QStringLiteral("Wiersz polecenia"));
        return;
    case MenuAction::Game1:
        if (const auto& open = shellToolTargets().game1)
            open();
        else
            not_yet(QStringLiteral("Biorytmy"));
        return;
    case MenuAction::Game2:
        if (const auto& open = shellToolTargets().game2)
            open();
        else
            not_yet(QStringLiteral("Powinowactwa"));
        return;
    case MenuAction::KoniecPracy:
        koniec_pracy();
        return;
    }
}

} // namespace zep
