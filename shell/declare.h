#pragma once

#include "shared/lib/pubvars.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace zep {

// The public variables that the start-up and the suite initialisation declare, one function
// per family, each giving every variable of the family its start value (declaring it, or
// putting an already declared one back to its start value). Code that needs a family's
// defaults again (a settings window's "defaults", the exchange import) calls the same
// function. Families whose start value depends on the day take `today`.

// ---- The start-up's families ----

// `ver_nr`, `ver_dat`, `ver_sys`, `ver_opis`, `ap_name`, `ap_ver`, `ap_ver_data`, `glob_sys`,
// `max_typ`, `max_alg`, `max_mies`.
void declare_version(PublicVars& v = pub());
// `ap_name`, `ap_ver`, `ap_ver_data` alone (the menu and the suite initialisation set them).
void declare_program_name(PublicVars& v = pub());
// `glob_err` true, `glob_file` empty.
void declare_open_control(PublicVars& v = pub());
// Picker results: `glob_ktr`, `glob_dz`, `glob_zw`, `glob_st`, `glob_gm`, `glob_uz`,
// `glob_kod`, `glob_kal`, `glob_upd`, `glob_nazwa_1`..`glob_nazwa_4`, `glob_pesel`, `glob_akt`.
void declare_pickers(PublicVars& v = pub());
// The calculation context of a payroll list: `akt_rok` 0, `akt_mies` 0, `akt_list` four
// blanks, `akt_prac` 0.
void declare_calc_context(PublicVars& v = pub());
// `grf_od` "06:00", `grf_do` "22:00".
void declare_schedule_hours(PublicVars& v = pub());
// `sys_dir` empty, `cur_dir` the start folder, `p_main` empty until the data folder is known.
void declare_folders(const QString& startFolder, PublicVars& v = pub());
// `foa_adr1`..`foa_adr3` (FOA.MEM): placeholder lines of a fictitious served firm.
void declare_foa(PublicVars& v = pub());
// `main_adr`, `bri_adr` empty.
void declare_addresses(PublicVars& v = pub());
// The logged-in user (`has_*`), set by the login window.
void declare_login(PublicVars& v = pub());
// `mm_miesiac`, `mm_rok` (today), `mm_rok_rej` false (MIESIAC.MEM).
void declare_mm(const QDate& today, PublicVars& v = pub());
// `lun_pth` "c:\dekrety" (LUN.MEM).
void declare_lun(PublicVars& v = pub());
// `path_skladn` .. `path_par`, all empty (PATHS.MEM).
void declare_paths(PublicVars& v = pub());
// The 40 absence day types: `d_kt001`.. (40 blanks), `d_ks001`.. (3 blanks), `d_ta001`..,
// `d_tb001`.., `d_tc001`.. (one blank each) (typ_day.MEM).
void declare_typ_day(PublicVars& v = pub());
// `slp_1`..`slp_16`, `slp_dw`, `slp_z1`..`slp_z24`, `slp_d1`..`slp_d12`, all 0 (SLP.MEM).
void declare_slp(PublicVars& v = pub());
// `std_dni` 14, `std_prac` "230-0000", `std_deks` "c:\dekrety" (STD.MEM).
void declare_std(PublicVars& v = pub());
// The contract parameters `um_*` (UM.MEM).
void declare_um(PublicVars& v = pub());
// `vor_pth` empty (VOR.MEM).
void declare_vor(PublicVars& v = pub());
// The PIT-11 payer data `p11_*` (P11.MEM); `p11_od`, `p11_do` today.
void declare_p11(const QDate& today, PublicVars& v = pub());
// The PIT-11 box values `p34`..`p78` and the box definitions `p34_1`..`p78_5`, all 0
// (P11_2.MEM holds the definitions).
void declare_p11_2(PublicVars& v = pub());
// The declaration-file settings `plt_*` (PLATNIK.MEM).
void declare_plt(PublicVars& v = pub());
// `glob_lim` empty, `glob_rr` 0, `lp_fisk` 0, `skl_obce` false, and the receipt table
// `tb_fisk` (PublicArrays below: 150 rows of description, quantity, unit price, VAT rate).
void declare_lists(PublicVars& v = pub());
// The array `tab_skl` (PublicArrays below): the 34 PIT-11 box numbers, one column.
void declare_tab_skl();
// `kol_bad`, `skol_01r`..`skol_12b`, `kol_cz`, `kol_zi`, `kol_in`.
void declare_colours(PublicVars& v = pub());

// ---- The suite initialisation's families ----

// `fisk_ek` .. `hftpsession`: the shared library's variables; `fk_naz` by the day.
void declare_library(const QDate& today, PublicVars& v = pub());
// `scr_h` 60, `scr_w` 750, `scr_t` 100, `scr_l` 10, `scr_800` true (SCR.MEM), `min_width`
// 750, `min_height` 30, `first` true.
void declare_scr(PublicVars& v = pub());
// `glob_err` true, `glob_dzis` today, `stat_kor` empty, `glob_rep` false, `glob_elp` 0,
// `sys_info` empty, `glob_ecrm` "N", `rep_this` false.
void declare_error_control(const QDate& today, PublicVars& v = pub());
// `glob_vat_a`..`glob_vat_c`, `glob_vat_lista` by the day and the LANG.GER marker; the
// invoice breakdown `vat_tr_lp`, `vat_tr_typ`, `vat_sum_*` and the arrays `vat_stopka`,
// `vat_tr`.
void declare_vat(const QDate& today, bool langGer, PublicVars& v = pub());
// The installation identity, empty: `line_adr1`..`line_adr3`, `line_biuro`, `line_haslo`,
// and `last_open` 0.
void declare_identity(PublicVars& v = pub());
// Variables declared for the suite's other programs that nothing in this program reads:
// `pol_form`, `glob_sn`, `glob_rab_kw`, `glob_delay`, `col_*`, `adf_1`..`adf_3`, and the
// maker's contact lines of the about box `autor_1`..`autor_3` (name, e-mail, telephone) with
// `autor_www`.
void declare_suite_extras(PublicVars& v = pub());
// `kk_numer` (13 blanks), `kk_regon`, `kk_pesel`, `kk_konto_1`..`kk_konto_3` (40 blanks)
// (KONTO.MEM).
void declare_konto(PublicVars& v = pub());
// `tabk_b1`..`tabk_b3` "NBP", "Bank nr 2", "Bank nr 3" (TAB_KUR.MEM).
void declare_tabk(PublicVars& v = pub());
// The letter tables of `cnv_pl` (`s_npl`, `s_win`, `s_lat`, `s_maz`), `pri_prn` "W",
// `pd_wdrv` false, `pd_tppl` "L".
void declare_letters(PublicVars& v = pub());
// `letters` (the 62 characters of a user's location), the CRM texts `op_kat1`..`op_kat12`,
// `kt_kat1`..`kt_kat15`, and `nzw_1`..`nzw_11` empty.
void declare_crm(PublicVars& v = pub());

// xBase's RGB(): red + 256 * green + 65536 * blue.
constexpr double rgb(int red, int green, int blue)
{
    return red + 256.0 * green + 65536.0 * blue;
}

// The 34 PIT-11 box numbers in their fixed order (the content of `tab_skl`).
const std::array<int, 34>& tab_skl_boxes();

// `glob_lim` from `slp_d1`..`slp_d12`: each one that is not 0, in that order, as its number in
// three digits with leading zeros followed by "|".
QString build_glob_lim(const PublicVars& v = pub());

// ---- Public arrays ----

// The program's public arrays (`tab_skl`, `tb_fisk`, `vat_stopka`, `vat_tr`): rows by
// columns of typed cells, indexes from 1 as in xBase. A cell keeps the type of its start
// value; writing another type, or outside the array, is refused. Names are case-blind.
class PublicArrays {
public:
    // Declares `name` with `rows` rows, each row filled from `rowStart` (one value per
    // column), replacing an array of that name.
    void declare(const QString& name, int rows, const std::vector<PubValue>& rowStart);
    bool declared(const QString& name) const;
    void release(const QString& name);
    int rows(const QString& name) const;    // 0 when undeclared
    int columns(const QString& name) const; // 0 when undeclared

    // nullptr when the array is undeclared or the cell is outside it.
    const PubValue* find(const QString& name, int row, int column = 1) const;
    // Throws PublicVars::UndeclaredVariable when `find` would give nullptr.
    PubValue value(const QString& name, int row, int column = 1) const;
    bool set(const QString& name, int row, int column, const PubValue& value);

private:
    struct Array {
        int rows = 0;
        int columns = 0;
        std::vector<PubValue> cells; // row by row
    };
    std::map<QString, Array> m_arrays;
};

PublicArrays& pubArrays();

// ---- Settings files restored by the start-up ----

// Where a settings file of the start-up lives.
enum class SettingsFolder {
    Data,   // the data folder
    TypDay, // the folder `path_tday`; empty means the data folder
};

// One settings file of the start-up: its name, the pattern of its family, its folder, how its
// family is declared, and whether a missing file is written with the start values.
struct StartupSettings {
    QString file;
    QString pattern;
    SettingsFolder folder;
    std::function<void(PublicVars&, const QDate&)> declare;
    bool writtenWhenMissing;
};

// The settings files in the order the start-up restores them: VERSION.MEM, MIESIAC.MEM,
// LUN.MEM, PATHS.MEM, typ_day.MEM, SLP.MEM, STD.MEM, UM.MEM, VOR.MEM, P11.MEM, P11_2.MEM,
// PLATNIK.MEM.
const std::vector<StartupSettings>& startup_settings();

} // namespace zep
