#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Colours and fonts of the suite's windows and the display colours of its task (CRM) windows.
// Colours are xBase RGB numbers: red + 256 * green + 65536 * blue.

namespace zep {

// The palette text of colour `number` ("255,0,0" for 5); any other number "255,255,255".
QString check_kolor(int number);

// The colour pairs of the suite's windows. Starts from text 2 on background 7, text 2 on
// background 5 and text 1 on background 9 (`kol_txt1`/`kol_bck1` .. `kol_txt3`/`kol_bck3`),
// restores COLORS.MEM of the data folder over them and over `wyn_01`..`wyn_10`, then sets
// `wyn_02` and `wyn_06` to the first and second pair's palette texts, `col_back`, `col_fore`
// to the first pair, `col_sort` to 206,204,187 and `col_fczyt`, `col_bczyt` to the second
// pair. Declares the variables it sets when nobody has.
void INIT_KOLOR();

// The two fonts of the suite's menus ("Arial" 14 in `fon_b`/`fon_sb`, "Arial" 18 in
// `fon_p`/`fon_sp`), FONTY.MEM restored over them, and the texts `men_akt_1`, `men_akt_2`
// built from them: the name in double quotes, a comma and the size in two characters.
// Gives the empty text.
QString INIT_FONT();

// The colour of the suite's line colour `n` ("1".."9") from `kol_<n>r`, `kol_<n>g`,
// `kol_<n>b` (each held to 0..255; an undeclared one counts 0); any other text light grey
// (240, 240, 240).
double line_kol(const QString& n);

// " [", the category number in two characters, "]  " and its name from `op_kat1`..`op_kat12`
// for 1 to 10; any other number "niezdefiniowana".
QString fun_crmk(int category);

// The display colour of a task by its status, due date and time, and system code.
double fun_kol_stat(const QString& status, const QDate& date, const QString& time, const QString& system,
                    const QDateTime& now = QDateTime::currentDateTime());

} // namespace zep
