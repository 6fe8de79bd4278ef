#include "contracts/ui/install.h"
#include "payroll/formula_functions.h"
#include "payroll/ui/report_targets.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/table_access.h"
#include "shared/lib/table_repair.h"
#include "shared/lib/version_gate.h"
#include "shared/ui/qt_dialogs.h"
#include "shared/ui/tak_nie.h"
#include "shared/ui/zep_application.h"
#include "shared/ui/zep_window.h"
#include "shell/comm_ini.h"
#include "shell/startup.h"
#include "personnel/ui/absence_windows.h"
#include "personnel/ui/main_zep.h"
#include "personnel/ui/personnel_targets.h"
#include "personnel/ui/kalend.h"
#include "personnel/ui/work_parameter_targets.h"
#include "payroll/ui/payroll_lists_window.h"
#include "shell/ui/get_user.h"
#include "shell/ui/identity_window.h"
#include "shell/ui/shell_window.h"
#include "shell/ui/tool_targets.h"
#include "tools/ftp_client.h"
#include "tools/ui/com_line.h"
#include "tools/ui/games_windows.h"
#include "tools/ui/joq_help.h"
#include "tools/ui/tools_targets.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

int main(int argc, char* argv[])
{
    zep::ZepApplication app(argc, argv);
    // Qt's own texts (Tak/Nie, the folder chooser) in Polish.
    (void)app.loadPolishTranslations();
    // Their month and day names and number formats in Polish too, whatever the system locale.
    zep::ZepApplication::usePolishLocale();
    // The application window cannot be closed by the user; the program ends only by quitting.
    app.setQuitOnLastWindowClosed(false);

    zep::QtDialogs port;
    zep::setDialogs(&port);
    // Formulas are checked in the algorithm window before any list is calculated.
    zep::payroll::registerProgramFunctions();
    // The windows that the main window and the menu open, from the libraries that have them.
    zep::installPersonnelTargets();
    zep::installAbsenceTargets();
    zep::installCalendarTargets();
    zep::installWorkParameterTargets();
    zep::payroll::installReportTargets();
    zep::contracts::installContractTargets();
    zep::installSharedUiHooks();
    zep::installFtpHooks();
    zep::installToolsTargets();
    zep::payroll::installPayrollListsTargets();
    // The tools' windows that the shell's menu and windows open.
    zep::ShellToolTargets& tools = zep::shellToolTargets();
    tools.wiersz_polecenia = &zep::wiersz_polecenia;
    tools.game1 = &zep::game1;
    tools.game2 = &zep::game2;
    tools.joq_help = [](const QString& key) { zep::joq_help::open(key); };

    zep::ShellWindow window;
    bool quitting = false;
    int exitCode = 0;
    window.setQuitHandler([&quitting, &exitCode](int code) {
        quitting = true;
        exitCode = code;
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(code);
    });
    window.setStartHook([] { zep::main_zep(); });

    zep::StartupHooks& hooks = zep::startupHooks();
    hooks.closeAllTables = [] {
        (void)zep::workAreas().closeAll();
        zep::databases().closeAll();
    };
    hooks.flushAllTables = [] {
        const zep::store::Status s = zep::workAreas().flushAll();
        if (!s)
            zep::reportStatus(s);
    };
    hooks.mainWindowOpen = [] { return zep::handles().isWindow(QStringLiteral("main_obj")); };
    hooks.focusMainWindow = [] {
        zep::handles().focus(QStringLiteral("main_obj"), QStringLiteral("bt_end"));
    };
    // START after the environment: the version gate, the login (nobody logged in ends the
    // program), then the shared tables and the main window.
    hooks.mainZepRest = [&window] {
        if (!zep::check_ver())
            return;
        if (!zep::run_login(&window)) {
            window.quit(0);
            return;
        }
        window.setCaption(zep::work_caption());
        zep::open_main_zep();
    };

    zep::ErrHooks& err = zep::errHooks();
    static zep::StoreTableRepairer repairer;
    err.repairer = &repairer;
    err.quit = [&window] { window.quit(0); };
    err.endEventLoop = [] {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    };
    err.closeAll = [] {
        if (zep::startupHooks().closeAllTables)
            zep::startupHooks().closeAllTables();
    };
    // After the catch-all nothing can work on: the windows and the menu go, and the program
    // ends (its message has told the user to start it again).
    err.releaseAll = [&window] {
        window.releaseAll();
        window.quit(1);
    };

    // The start folder lives among the user's data (or where an option or the environment
    // says), never beside the executable.
    const QString startFolder = zep::startFolderFor(QCoreApplication::arguments());
    if (startFolder.isEmpty()) {
        port.message(QStringLiteral("Nie mogę utworzyć foldera programu w folderze danych "
                                    "użytkownika. Wskaż go opcją --start-folder FOLDER."),
                     QStringLiteral("Belton-ZEP"));
        return 1;
    }
    zep::win_zep startup(window, startFolder, port);
    zep::QtIdentityPrompt identityPrompt;
    startup.setIdentityPrompt(&identityPrompt);
    bool started = false;
    try {
        started = startup.start();
    } catch (const std::exception& e) {
        // The start runs before the event loop, where ZepApplication cannot catch.
        zep::handleError(zep::toZepError(e));
    }
    if (!started)
        return quitting ? exitCode : 1;

    // The main loop: the wait for events ends when event processing is stopped (the error
    // handler's reset) or on the way to quitting; only quitting leaves the loop.
    while (!quitting) {
        startup.beforeWait();
        app.exec();
    }
    zep::setDialogs(nullptr);
    return exitCode;
}
