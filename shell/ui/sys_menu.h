#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QMenuBar;

namespace zep {

// What a menu entry runs.
enum class MenuAction {
    None,        // a pad or an item that opens a popup, or a separator line
    Start,       // main_zep: login and the main window
    QuitNow,     // quit at once, nothing saved
    SysInfo,     // SYS_INFO: the about box
    FirmAdr,     // firm_adr: the served-firm address
    SysKody,     // SYS_KODY: the user list editor
    CheckSys1,   // CHECK_SYS 1: index files
    CheckSys2,   // CHECK_SYS 2: structure verification
    CheckSys3,   // CHECK_SYS 3: verification after a failure
    CheckSys4,   // CHECK_SYS 4: import of the DOS version's data
    CommLine,    // comm_line: the command window
    Game1,       // game1: biorhythms
    Game2,       // game2: affinities
    KoniecPracy, // koniec_pracy "FULL": save the window's place and size, quit
};

// One pad, popup item or separator of the system menu. The prompt carries '&' before its
// access letter. A hot key that an earlier entry of the bar already holds is left empty
// (a shortcut given twice in one window would reach neither entry).
struct SysMenuEntry {
    QString name;   // object name of the entry's QAction
    QString prompt; // empty for a separator line
    QKeySequence hotKey;
    QString status; // status-bar text while highlighted
    MenuAction action = MenuAction::None;
    std::vector<SysMenuEntry> popup; // the entries a pad or an item opens

    bool separator() const { return prompt.isEmpty(); }
};

// The system menu as data: three pads, left to right, with their popups. Prompts and
// status-bar texts take `ap_name` and `ap_ver`.
std::vector<SysMenuEntry> sys_menu_table(const QString& apName, const QString& apVer);

// sys_menu: sets `ap_name`, `ap_ver` and `ap_ver_data`, removes what the bar holds and builds
// the three pads on `bar`; choosing an entry (by mouse, access letter or hot key) calls `run`
// with its action. The hot keys are shortcuts of the bar's window named after the entry with
// "_key" ("bar_info_key"), so that their text does not stand beside the prompts; a pad's hot
// key is Alt with its access letter, which the bar provides itself.
void sys_menu(QMenuBar* bar, const std::function<void(MenuAction)>& run);

} // namespace zep
