#pragma once

#include "shared/lib/dialog_port.h"
#include "shell/identity.h"
#include "shell/shell_ui.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace zep {

// What the start-up and `main_zep` reach in the parts of the program built above the shell's
// logic (the tables, the main window). Every hook has a harmless default, so the start-up
// runs on its own; the application replaces them.
struct StartupHooks {
    // Closes every open table and database. Default: nothing (no table is open).
    std::function<void()> closeAllTables;
    // Writes every open table's buffered changes to disk. Default: nothing.
    std::function<void()> flushAllTables;
    // Whether `main_obj` holds the open main window. Default: false. The window handles
    // themselves live in the window layer's handle registry, not among the public variables.
    std::function<bool()> mainWindowOpen;
    // Gives the focus to the open main window's button "Koniec pracy" (`bt_end`).
    std::function<void()> focusMainWindow;
    // The rest of `main_zep` after the environment: the version gate, the login and the main
    // window. Default: a notice that this part is not in the program yet.
    std::function<void()> mainZepRest;
};
StartupHooks& startupHooks();

// The program's own folder (the start folder: WIN_ZEP.MEM, the installation identity and the
// proposed data folder "dane"), never the folder of the executable: the folder given by the
// command-line option `--start-folder FOLDER` (or `--start-folder=FOLDER`), else by the
// environment variable ZEP_START_FOLDER, else the user's data folder of the program
// (~/.local/share/zep by default on Linux). Made absolute and created when missing; empty
// when it cannot be created.
QString startFolderFor(const QStringList& arguments);

// The main program: the start-up sequence up to the main loop. `startFolder` is the program's
// own folder (the start folder, where WIN_ZEP.MEM and the installation identity live); the
// messages go through `port`.
class win_zep {
public:
    win_zep(ShellUi& ui, const QString& startFolder, DialogPort& port);

    // Asks a fresh installation for its identity (none: nothing is asked).
    void setIdentityPrompt(IdentityPrompt* prompt) { m_identity = prompt; }
    // The workstation's date for the start values that depend on it (today by default).
    void setToday(const QDate& today) { m_today = today; }

    // Steps 1 to 13: declarations, data folder, settings files, caption, stop-file watcher.
    // False when the program quits on the way (no data folder, a data folder that cannot be
    // made or entered, a failure after which the global error handler ended the work):
    // ShellUi::quit has then been called and the event loop must not start.
    bool start();

    // The main loop's step before each wait for events: all tables are closed while the main
    // window is not open.
    void beforeWait();

private:
    bool findDataFolder();
    bool restoreStartupSettings();
    void stop(int code);

    ShellUi& m_ui;
    QString m_startFolder;
    DialogPort& m_port;
    IdentityPrompt* m_identity = nullptr;
    QDate m_today = QDate::currentDate();
};

// The START item of the menu: focuses the open main window, or applies the environment and
// runs the rest (StartupHooks::mainZepRest).
void main_zep();

} // namespace zep
