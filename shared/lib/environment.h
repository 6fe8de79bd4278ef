#pragma once

#include <QString>

namespace zep {

// The run-time environment every part of the program takes for granted. `all_sets` applies it.
// What a user sees of it is applied by the application window (the status bar and its clock,
// on the 24-hour clock). The other settings describe how this program works anyway, so
// nothing else reads them: dates are always yyyy.mm.dd (conv.h), files are replaced without
// asking, tables open shared unless exclusive use is asked for, a text box is left only by
// Enter, Tab or a move, the engine hides deleted records and allows several record locks, all
// windows share one set of work areas, tables without a code-page mark read as code page 1250
// and program texts are Unicode, and there is no resource file, command echo or query progress.
struct Environment {
    bool statusBar = false;          // the application window shows its status bar
    bool clockInStatusBar = false;   // ... with the clock in it
    bool hours24 = false;            // times on the 24-hour clock
    QString dateFormat = QStringLiteral("MM/dd/yy"); // Qt format of every date as text
    QChar dateMark = u'/';           // the separator between year, month and day
    bool century = false;            // four-digit years
    bool safety = true;              // ask before overwriting files or emptying tables
    bool exclusive = true;           // tables open exclusively unless shared is asked for
    bool confirm = false;            // a full text box is left only by Enter, Tab or a move
    bool deletedHidden = false;      // deleted records hidden from commands, queries, windows
    bool multiLocks = false;         // several record locks at once
    bool oneSessionForAll = false;   // one shared set of open tables for every window
    bool askForCodePage = true;      // ask for a code page when a table has no mark
    int codePage = 0;                // the program's and the platform's working code page
    bool resourceFile = true;        // keep a per-user resource file of the toolkit
    bool talk = true;                // echo command results
    bool queryProgress = true;       // show the progress of queries
    int decimals = 7;                // at least this many decimals when a number becomes text
                                     // without a format of its own, for the whole run

    QString timeFormat() const
    {
        return hours24 ? QStringLiteral("HH:mm:ss") : QStringLiteral("hh:mm:ss AP");
    }
};

// The environment in force (the runtime's defaults until `all_sets` runs).
const Environment& environment();

// For the start-up, which fixes the decimals of number-to-text for the whole run (never fewer
// than 7: smaller values are raised to 7).
void setDecimals(int decimals);

// Applies the program's environment: status bar with the clock, 24-hour clock, dates
// yyyy.mm.dd, no overwrite prompts, tables shared, Enter needed to leave a text box, deleted
// records hidden, several record locks, one shared set of open tables, no code-page prompt,
// code page 1250, no resource file, no echo or query progress; declares `err_info` public and
// empty. Safe to run again (the suite initialisation, the menu and START do).
void all_sets();

} // namespace zep
