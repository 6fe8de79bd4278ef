#pragma once

#include <QRect>
#include <QString>

#include <functional>

namespace zep {

// The version and date of this program, as the version gate knows them. The data folder's
// VERSION.MEM records the version that last verified its tables and structures.
inline constexpr char16_t kVerNr[] = u"v.1.13";
inline constexpr char16_t kVerDat[] = u"2017.03.14";

// The version gate, run each time the work is started. Empties `ver_nr` and `ver_dat` and
// restores VERSION.MEM of the data folder over them (all its `ver_*` variables); a missing or
// damaged file leaves them empty.
// - The first six characters of `ver_nr` are not "v.1.13" (a shorter or empty number counts
//   as different): the message "NOWA WERSJA PROGRAMU " + `ap_name`, closing after 10 seconds,
//   sends the user to structure verification; false, the file untouched, `ver_nr` and
//   `ver_dat` as read.
// - Otherwise, when the trimmed `ver_dat` does not begin with "2017.03.14", `ver_nr` and
//   `ver_dat` become this version's and every `ver_*` variable is saved to VERSION.MEM without
//   a message; a failed write is reported, and the work may start all the same. True.
bool check_ver();

// What the orderly end needs of the application; the start-up wires the real window and
// application, tests record. Unset members are skipped.
struct EndOfWork {
    std::function<QRect()> geometry;   // the application window's place and size now
    std::function<void()> closeAll;    // end the event loop, close all tables and windows
    std::function<void()> quit;        // release all variables and end the program
};

// Ends the program in order (`koniec_pracy`; the mode is ignored): takes the application
// window's height, width, top and left into `scr_h`, `scr_w`, `scr_t` and `scr_l` (declaring
// them, and `scr_800` true, when the start-up has not), closes everything, saves every
// `scr_*` variable to SCR.MEM of the data folder, so that the next start places the window
// there, and quits. A failed write is reported before the program ends.
void koniec_pracy(const QString& mode, const EndOfWork& end);

} // namespace zep
