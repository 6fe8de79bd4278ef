#pragma once

#include <QString>

// Product sets, replacement chains and product codes, over the calling program's tables:
// `CN` and `CNZ` the product catalogue (tag 1 INDEKS, tag 2 KOD_PROD), `ZS` set composition
// (tag 1 INDEKS), `K_TCH` the set's label lines, `ZAMIEN` replacements (tag 1 KOD_PROD),
// `ZMN_TMP` the replacement tree (tag 1 KOD_PROD) and `ZMN` the reachable codes (tag 1
// KOD_PROD in capitals).

namespace zep {

// Appends the members of set `index` to `K_TCH` (running number, catalogue data, quantities
// for `sets` sets, the internal code "9999" + the member's number in 8 digits); with `images`
// "YES" gives every line of `K_TCH` its EAN-13 code, bar pattern and a bar image, written
// into the folder `doks` of the start folder (created when missing). Nothing happens when
// `K_TCH` is not open. The selected work area is given back.
void def_k_tch(double index, double sets, const QString& images = QStringLiteral("YES"));

// The folder of the bar images of def_k_tch: `doks` in the start folder `cur_dir` (the current
// folder while none is set).
QString barImageFolder();

// Appends to `ZMN_TMP` the replacements of `code` and theirs, depth first, at most ten levels
// (the depth counter `glob_level`).
void get_in_z(const QString& code);

// Adds `code` and everything that replaces it to `ZMN`, letter case ignored; false only when
// the depth limit of 100 (the counter `glob_lp`) is passed.
bool dod_zam(const QString& code);

// The product's name from `CN`: by its number, else by its code; empty when not found.
QString pok_zn(double index, const QString& code);

// The producer's product number `code` in the layout of `producer` (`ind_u_t1`..`ind_u_t12`
// keys, `ind_u_u1`..`ind_u_u12` layouts: "X" takes the next character, "-", "." and "/" are
// copied, a blank ends the layout).
QString cnv_prod(const QString& code, const QString& producer = QString());

// The marking shape of a tyre code: "1", "2", "3" or empty text.
QString typ_ozn(const QString& code);

} // namespace zep
