#pragma once

#include <QString>

#include <functional>

// The maintenance options of the system menu. The menu passes what the logic cannot reach by
// itself: whether the main window is open, the administrator prompt, the closing of the
// program's open tables, the import window and the end of the program.

namespace zep {

struct CheckSysHooks {
    QString folder;                         // the data folder; empty: the current folder
    std::function<bool()> mainWindowOpen;   // the main window's handle holds a window
    std::function<bool()> askAdministrator; // the administrator prompt (has_og); true: granted
    std::function<void()> closeAll;         // close what the caller keeps open besides the
                                            // work areas and containers (always closed)
    std::function<void()> importDos;        // option 4; unset: imp_dat()
    std::function<void()> quit;             // end the event loop, close and release, quit
    std::function<void(int ms)> pause;      // pauses of the passes; unset: the thread sleeps
};

enum class CheckSysOutcome {
    Refused,   // the main window was open, or the administrator identifier was refused
    LeftEarly, // the reindex found the container missing or not exclusive: back to the menu
    Ended,     // the option ran and the program was ended
};

// The maintenance dispatcher: 1 "Pliki indeksowe" (rebuild the existing tags), 2 "Struktura
// baz danych" (structure verification), 3 "Porządkowanie po awarii" (the same after closing
// all databases twice), 4 the import of the DOS version's data; any other number does
// nothing but end the program like the others. With the main window open it only says
// "Pozamykaj najpierw aktywne okna programu a potem spróbuj ponownie..." ("Operacja
// niedostępna"); a refused administrator identifier returns without a message. Every option
// that runs ends the program: with "Operacja zakończona, uruchom program ponownie..."
// ("Gotowe...", 10 s), or, when five verification passes still found faults, with a message
// that says so and no VERSION.MEM. `glob_open` is "SELECT" while an option runs.
CheckSysOutcome CHECK_SYS(int option, const CheckSysHooks& hooks);

// The about box with the heading "DAVOD o REZUV"; `openAbout` opens the window (info_prg).
void SYS_INFO(const std::function<void(const QString& heading)>& openAbout);

// The import of the DOS version's data; not in this version yet: it says so.
void imp_dat();

// The texts of the options' messages.
namespace check_sys_text {
inline constexpr char16_t kFinished[] = u"Operacja zakończona, uruchom program ponownie...";
inline constexpr char16_t kFinishedTitle[] = u"Gotowe...";
inline constexpr char16_t kCloseWindows[] =
    u"Pozamykaj najpierw aktywne okna programu a potem spróbuj ponownie...";
inline constexpr char16_t kCloseWindowsTitle[] = u"Operacja niedostępna";
inline constexpr char16_t kUseVerification[] = u"Skorzystaj z opcji 'weryfikacja struktur'";
inline constexpr char16_t kNoContainerTitle[] = u"Ta opcja nie wystarczy - 1";
inline constexpr char16_t kNotExclusiveTitle[] = u"Ta opcja niestety nie wystarczy - 2";
inline constexpr char16_t kIncompleteTitle[] = u"Ta opcja niestety nie wystarczyła";
inline constexpr char16_t kVerifyFailed[] =
    u"Weryfikacja struktur nie powiodła się - po 5 próbach w bazie danych nadal są błędy."
    u"\nWersja danych nie została zapisana: uruchom program ponownie i powtórz weryfikację "
    u"struktur...";
inline constexpr char16_t kVerifyFailedTitle[] = u"UWAGA";
} // namespace check_sys_text

} // namespace zep
