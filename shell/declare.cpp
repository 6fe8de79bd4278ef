/*
 * Gives the program's public variables their start values, one function per family, and keeps the
 * public arrays in a store of their own with typed cells. Calling a family's function again puts
 * its variables back to the start values, so values restored from a settings file must be read
 * after the declaration, not before. `startup_settings` ties file names and name patterns to these
 * functions, in the order of restoring. Arrays go to the one shared `pubArrays()`, even when the
 * variables go to another store passed as `v`. The box list behind `tab_skl` also names the box
 * variables, so the two families stay in step.
 */
#include "shell/declare.h"

#include "shared/lib/conv.h"
#include "shared/lib/polish.h"

namespace zep {

namespace {

const QString kVersion = QStringLiteral("v.1.13");
const QString kVersionDate = QStringLiteral("2017.03.14");

QString blanks(int n)
{
    return QString(n, u' ');
}

// Pads with zeros to three digits, so 7 gives "007" and 40 gives "040"; a number above 999 would
// keep all its digits.
QString num3(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Declares `prefix`1 .. `prefix``count` (or with a suffix after the number) with `start`.
void declareNumbered(PublicVars& v, const QString& prefix, int count, const PubValue& start,
                     const QString& suffix = QString())
{
    // Numbers are written without leading zeros: prefix "slp_d" and count 12 give `slp_d1` to
    // `slp_d12`. A count of 0 or less declares nothing.
    for (int i = 1; i <= count; ++i)
        v.declare(prefix + QString::number(i) + suffix, start);
}

} // namespace

void declare_program_name(PublicVars& v)
{
    v.declare(QStringLiteral("ap_name"), QStringLiteral("Belton-ZEP"));
    v.declare(QStringLiteral("ap_ver"), kVersion);
    v.declare(QStringLiteral("ap_ver_data"), kVersionDate);
}

void declare_version(PublicVars& v)
{
    v.declare(QStringLiteral("ver_nr"), kVersion);
    v.declare(QStringLiteral("ver_dat"), kVersionDate);
    v.declare(QStringLiteral("ver_sys"), QStringLiteral("ZEP"));
    v.declare(QStringLiteral("ver_opis"), QStringLiteral("Davod o rezuv"));
    // Shares the `ap_*` values with the separate function, so both ways of declaring them give the
    // same name and version.
    declare_program_name(v);
    v.declare(QStringLiteral("glob_sys"), QStringLiteral("ZEP"));
    // `declare_typ_day` counts to its own literal 40 and does not read this variable, so a change
    // here does not alter how many day types are declared.
    v.declare(QStringLiteral("max_typ"), 40.0);
    v.declare(QStringLiteral("max_alg"), 5.0);
    v.declare(QStringLiteral("max_mies"), 60.0);
}

void declare_open_control(PublicVars& v)
{
    // `declare_error_control` declares this variable too, with the same start value, so the order
    // of the two calls does not matter for it.
    v.declare(QStringLiteral("glob_err"), true);
    v.declare(QStringLiteral("glob_file"), QString());
}

void declare_pickers(PublicVars& v)
{
    v.declare(QStringLiteral("glob_ktr"), 0.0);
    for (const char* name : {"glob_dz", "glob_zw", "glob_st", "glob_gm"})
        v.declare(QString::fromLatin1(name), QString());
    v.declare(QStringLiteral("glob_uz"), 0.0);
    v.declare(QStringLiteral("glob_kod"), QString());
    v.declare(QStringLiteral("glob_kal"), 0.0);
    v.declare(QStringLiteral("glob_upd"), QString());
    declareNumbered(v, QStringLiteral("glob_nazwa_"), 4, QString());
    v.declare(QStringLiteral("glob_pesel"), QString());
    v.declare(QStringLiteral("glob_akt"), QString());
}

void declare_calc_context(PublicVars& v)
{
    v.declare(QStringLiteral("akt_rok"), 0.0);
    v.declare(QStringLiteral("akt_mies"), 0.0);
    v.declare(QStringLiteral("akt_list"), blanks(4));
    v.declare(QStringLiteral("akt_prac"), 0.0);
}

void declare_schedule_hours(PublicVars& v)
{
    v.declare(QStringLiteral("grf_od"), QStringLiteral("06:00"));
    v.declare(QStringLiteral("grf_do"), QStringLiteral("22:00"));
}

// `p_main` goes back to empty on every call, so a call made after the data folder is known loses
// that folder.
void declare_folders(const QString& startFolder, PublicVars& v)
{
    v.declare(QStringLiteral("sys_dir"), QString());
    v.declare(QStringLiteral("cur_dir"), startFolder);
    v.declare(QStringLiteral("p_main"), QString());
}

void declare_foa(PublicVars& v)
{
    v.declare(QStringLiteral("foa_adr1"), QStringLiteral("Firma Przykładowa Sp. z o.o."));
    v.declare(QStringLiteral("foa_adr2"), QStringLiteral("ul. Przykładowa 1"));
    v.declare(QStringLiteral("foa_adr3"), QStringLiteral("00-000 Miasto"));
}

void declare_addresses(PublicVars& v)
{
    v.declare(QStringLiteral("main_adr"), QString());
    v.declare(QStringLiteral("bri_adr"), QString());
}

void declare_login(PublicVars& v)
{
    // The login window sets the user's names, rights and number before anything reads them.
    for (const char* name : {"has_imie", "has_nazwisko", "has_status", "has_user"})
        v.declare(QString::fromLatin1(name), QString());
    v.declare(QStringLiteral("has_prac"), 0.0);
    v.declare(QStringLiteral("has_kasa"), 1.0);
    v.declare(QStringLiteral("has_etat"), 100.0);
    v.declare(QStringLiteral("has_serwis"), QString());
    v.declare(QStringLiteral("has_magazyn"), QString());
    // Declared without a value, which xBase makes false.
    v.declare(QStringLiteral("has_rabat_t"), false);
    v.declare(QStringLiteral("has_rabat_u"), false);
    v.declare(QStringLiteral("has_folder"), QStringLiteral("c:\\"));
    v.declare(QStringLiteral("has_fol_prt"), QString());
}

void declare_mm(const QDate& today, PublicVars& v)
{
    // `month()` and `year()` give int, while numbers are kept as double here, hence the casts. A
    // `today` of 14 March 2017 gives 3 and 2017.
    v.declare(QStringLiteral("mm_miesiac"), double(today.month()));
    v.declare(QStringLiteral("mm_rok"), double(today.year()));
    v.declare(QStringLiteral("mm_rok_rej"), false);
}

void declare_lun(PublicVars& v)
{
    v.declare(QStringLiteral("lun_pth"), QStringLiteral("c:\\dekrety"));
}

// An empty `path_tday` is a valid setting, not a missing one: typ_day.MEM is then looked for in
// the data folder.
void declare_paths(PublicVars& v)
{
    for (const char* name : {"path_skladn", "path_szabls", "path_urzad", "path_stanow",
                             "path_zawod", "path_gminy", "path_tday", "path_alg", "path_par"})
        v.declare(QString::fromLatin1(name), QString());
}

void declare_typ_day(PublicVars& v)
{
    // Each pass declares the five variables of one day type under a common three-digit number: for
    // 7 these are `d_kt007`, `d_ks007`, `d_ta007`, `d_tb007` and `d_tc007`. The loop makes 200
    // variables, and the pattern `d_*` of typ_day.MEM covers them.
    for (int i = 1; i <= 40; ++i) {
        const QString n = num3(i);
        v.declare(QStringLiteral("d_kt") + n, blanks(40));
        v.declare(QStringLiteral("d_ks") + n, blanks(3));
        v.declare(QStringLiteral("d_ta") + n, blanks(1));
        v.declare(QStringLiteral("d_tb") + n, blanks(1));
        v.declare(QStringLiteral("d_tc") + n, blanks(1));
    }
}

void declare_slp(PublicVars& v)
{
    // The families share the prefix `slp_`, so the one pattern `slp_*` takes all 53 variables to
    // SLP.MEM. The letter after the prefix keeps them apart: `slp_1`, `slp_z1` and `slp_d1` are
    // three variables.
    declareNumbered(v, QStringLiteral("slp_"), 16, 0.0);
    v.declare(QStringLiteral("slp_dw"), 0.0);
    declareNumbered(v, QStringLiteral("slp_z"), 24, 0.0);
    declareNumbered(v, QStringLiteral("slp_d"), 12, 0.0);
}

void declare_std(PublicVars& v)
{
    v.declare(QStringLiteral("std_dni"), 14.0);
    v.declare(QStringLiteral("std_prac"), QStringLiteral("230-0000"));
    // Starts with the same folder as `lun_pth`, but the two are separate variables kept in
    // different files, STD.MEM and LUN.MEM; changing one leaves the other as it was.
    v.declare(QStringLiteral("std_deks"), QStringLiteral("c:\\dekrety"));
}

void declare_um(PublicVars& v)
{
    // The pair's second member is double, so the whole number 19 is stored as the same type as the
    // fractional rates.
    const std::pair<const char*, double> rates[] = {
        {"um_ub_eme", 9.76}, {"um_ub_ren", 6.50}, {"um_ub_cho", 2.45}, {"um_ub_zdrp", 7.75},
        {"um_ub_zdrn", 0.75}, {"um_zal", 19},      {"um_eme", 9.76},    {"um_ren", 6.50},
        {"um_wyp", 1.20},    {"um_fp", 2.45},      {"um_fgs", 0.15}};
    for (const auto& [name, rate] : rates)
        v.declare(QString::fromLatin1(name), rate);
    for (const char* name : {"um_knt_ub_eme", "um_knt_ub_ren", "um_knt_ub_cho", "um_knt_zdrp",
                             "um_knt_zdrn", "um_knt_brt", "um_knt_pod"})
        v.declare(QString::fromLatin1(name), QStringLiteral("000-0000-000000"));
    v.declare(QStringLiteral("um_osoba"), QStringLiteral("Jan Kowalski"));
    // Each of the five numbers gets a code, a name, a percentage and eleven shares, with the
    // number at the end of the name, as in `um_s_ub_eme1` and `um_proc1`. The shares start at 0,
    // so a kind has none until UM.MEM or the user sets them.
    for (int kind = 1; kind <= 5; ++kind) {
        const QString k = QString::number(kind);
        v.declare(QStringLiteral("um_kod") + k, blanks(3));
        v.declare(QStringLiteral("um_naz") + k, QString());
        v.declare(QStringLiteral("um_proc") + k, 20.0);
        for (const char* share : {"um_s_ub_eme", "um_s_ub_ren", "um_s_ub_cho", "um_s_zdrp",
                                  "um_s_zdrn", "um_s_eme", "um_s_ren", "um_s_wyp", "um_s_fp",
                                  "um_s_fgs", "um_s_zal"})
            v.declare(QString::fromLatin1(share) + k, 0.0);
    }
    // A second numbered group, independent of the one above: the extra "k" in `um_kkod1` keeps it
    // apart from `um_kod1`.
    for (int cls = 1; cls <= 12; ++cls) {
        const QString c = QString::number(cls);
        v.declare(QStringLiteral("um_kkod") + c, blanks(3));
        v.declare(QStringLiteral("um_knaz") + c, QString());
        v.declare(QStringLiteral("um_kkon") + c, QString());
    }
}

void declare_vor(PublicVars& v)
{
    v.declare(QStringLiteral("vor_pth"), QString());
}

void declare_p11(const QDate& today, PublicVars& v)
{
    for (const char* name : {"p11_pthk", "p11_pthf", "p11_nip", "p11_kraj", "p11_wojew",
                             "p11_gmina", "p11_ulica", "p11_powiat", "p11_kodp", "p11_poczta",
                             "p11_imie", "p11_nazwisko", "p11_dom", "p11_lok", "p11_miasto"})
        v.declare(QString::fromLatin1(name), QString());
    // Both ends of the period start on the same day, taken from the caller and not from the clock,
    // so a restore of P11.MEM has to follow to bring back a saved period.
    v.declare(QStringLiteral("p11_od"), today);
    v.declare(QStringLiteral("p11_do"), today);
    v.declare(QStringLiteral("p11_koszt"), 1.0);
    v.declare(QStringLiteral("p11_pitr"), 1.0);
}

void declare_p11_2(PublicVars& v)
{
    for (int box : tab_skl_boxes()) {
        const QString b = QStringLiteral("p") + QString::number(box);
        v.declare(b, 0.0);
        declareNumbered(v, b + QStringLiteral("_"), 5, 0.0);
    }
}

void declare_plt(PublicVars& v)
{
    v.declare(QStringLiteral("plt_plk"), QStringLiteral("FIRMA000"));
    v.declare(QStringLiteral("plt_pth"), QStringLiteral("c:\\pliki_kdu"));
    for (const char* name : {"plt_er",  "plt_cw",  "plt_uz",  "plt_keu", "plt_kru", "plt_kuz",
                             "plt_kuc", "plt_kep", "plt_krp", "plt_kuw", "plt_kob", "plt_kro",
                             "plt_kwy", "plt_kpi", "plt_dni", "plt_fgs", "plt_fpr", "plt_cho",
                             "plt_chd", "plt_iro", "plt_iwy", "plt_ipi", "plt_wlc", "plt_zpc"})
        v.declare(QString::fromLatin1(name), 0.0);
    v.declare(QStringLiteral("plt_skw"), 1.62);
    v.declare(QStringLiteral("plt_ilrn"), 11.0);
    for (const char* name :
         {"plt_skrot", "plt_dow", "plt_nip", "plt_regon", "plt_pesel", "plt_wim", "plt_wnaz"})
        v.declare(QString::fromLatin1(name), QString());
    // A null date keeps the variable's type a date while it holds no day yet.
    v.declare(QStringLiteral("plt_ur"), QDate());
    v.declare(QStringLiteral("plt_rodz"), QStringLiteral("1"));
}

// Besides the variables, this replaces `tb_fisk` with a fresh table, so a second call drops any
// receipt lines already in it. `glob_lim` starts empty here; `build_glob_lim` computes its text
// from `slp_d1` to `slp_d12`.
void declare_lists(PublicVars& v)
{
    v.declare(QStringLiteral("glob_lim"), QString());
    v.declare(QStringLiteral("glob_rr"), 0.0);
    v.declare(QStringLiteral("lp_fisk"), 0.0);
    v.declare(QStringLiteral("skl_obce"), false);

    // Receipt lines: description, quantity, unit price, VAT rate.
    pubArrays().declare(QStringLiteral("tb_fisk"), 150, {QString(), 0.0, 0.0, 0.0});
}

void declare_tab_skl()
{
    PublicArrays& a = pubArrays();
    a.declare(QStringLiteral("tab_skl"), int(tab_skl_boxes().size()), {0.0});
    // Array rows count from 1 and the box list from 0, hence `i + 1`: row 1 holds 34 and row 3
    // holds 37. The cast to double is needed because `set` refuses a value whose type differs from
    // the cell's start value.
    for (int i = 0; i < int(tab_skl_boxes().size()); ++i)
        a.set(QStringLiteral("tab_skl"), i + 1, 1, double(tab_skl_boxes()[i]));
}

void declare_colours(PublicVars& v)
{
    // `rgb` packs the three parts into one number, here 100 + 256 * 100 + 65536 * 90 = 5923940.
    v.declare(QStringLiteral("kol_bad"), rgb(100, 100, 90));
    static const int months[12][3] = {{29, 215, 254}, {19, 154, 186},  {183, 234, 149},
                                      {118, 215, 53}, {60, 115, 23},   {252, 245, 160},
                                      {248, 232, 33}, {165, 153, 5},   {255, 198, 187},
                                      {254, 102, 75}, {211, 33, 1},    {165, 238, 254}};
    // The month colours are kept as three separate parts instead of one packed number. The month
    // is written in two digits, so the first row becomes `skol_01r` 29, `skol_01g` 215 and
    // `skol_01b` 254.
    for (int m = 0; m < 12; ++m) {
        const QString base =
            QStringLiteral("skol_%1").arg(m + 1, 2, 10, QLatin1Char('0'));
        v.declare(base + u'r', double(months[m][0]));
        v.declare(base + u'g', double(months[m][1]));
        v.declare(base + u'b', double(months[m][2]));
    }
    v.declare(QStringLiteral("kol_cz"), rgb(230, 170, 170));
    v.declare(QStringLiteral("kol_zi"), rgb(180, 240, 160));
    v.declare(QStringLiteral("kol_in"), rgb(150, 150, 250));
}

void declare_library(const QDate& today, PublicVars& v)
{
    v.declare(QStringLiteral("fisk_ek"), false);
    v.declare(QStringLiteral("glob_line"), QString());
    v.declare(QStringLiteral("glob_er_ops"), QString());
    v.declare(QStringLiteral("glob_out"), true);
    v.declare(QStringLiteral("glob_bar"), QString());
    v.declare(QStringLiteral("glob_lang"), QStringLiteral("PL"));
    // The limit is strict: 31 December 2012 still gives "Faktura VAT", 1 January 2013 gives
    // "Faktura". The choice follows the `today` passed in and is not made again later for an
    // invoice of another date.
    v.declare(QStringLiteral("fk_naz"), today < QDate(2013, 1, 1) ? QStringLiteral("Faktura VAT")
                                                                  : QStringLiteral("Faktura"));
    v.declare(QStringLiteral("fk_dec"), QStringLiteral("X"));
    v.declare(QStringLiteral("glob_open"), QStringLiteral("SELECT"));
    // Handles of the FTP client, declared without a value (false in xBase).
    v.declare(QStringLiteral("hopen"), false);
    v.declare(QStringLiteral("hftpsession"), false);
}

void declare_scr(PublicVars& v)
{
    v.declare(QStringLiteral("scr_h"), 60.0);
    v.declare(QStringLiteral("scr_w"), 750.0);
    v.declare(QStringLiteral("scr_t"), 100.0);
    // Lies below the smallest left edge that `scr_geometry` allows, so with this start value the
    // window is placed at 20.
    v.declare(QStringLiteral("scr_l"), 10.0);
    v.declare(QStringLiteral("scr_800"), true);
    v.declare(QStringLiteral("min_width"), 750.0);
    v.declare(QStringLiteral("min_height"), 30.0);
    v.declare(QStringLiteral("first"), true);
}

void declare_error_control(const QDate& today, PublicVars& v)
{
    v.declare(QStringLiteral("glob_err"), true);
    v.declare(QStringLiteral("glob_dzis"), today);
    v.declare(QStringLiteral("stat_kor"), QString());
    v.declare(QStringLiteral("glob_rep"), false);
    v.declare(QStringLiteral("glob_elp"), 0.0);
    v.declare(QStringLiteral("sys_info"), QString());
    v.declare(QStringLiteral("glob_ecrm"), QStringLiteral("N"));
    v.declare(QStringLiteral("rep_this"), false);
}

void declare_vat(const QDate& today, bool langGer, PublicVars& v)
{
    // These rates hold for days before 2011 and are replaced below. Both the single rates and the
    // list are built from the same three numbers, so they cannot disagree.
    int a = 22, b = 7, c = 3;
    QString tail = QStringLiteral("00,-1,-2");
    if (today >= QDate(2011, 1, 1)) {
        a = 23;
        b = 8;
        c = 5;
    }
    if (langGer) { // the marker wins over the date
        a = 19;
        b = 7;
        c = 0;
        // The third rate is 0 here and already puts "00" into the list, so the tail leaves it out;
        // the other tail would list it twice. The result is "19,07,00,-1,-2", against
        // "23,08,05,00,-1,-2" for a day from 2011 on.
        tail = QStringLiteral("-1,-2");
    }
    v.declare(QStringLiteral("glob_vat_a"), double(a));
    v.declare(QStringLiteral("glob_vat_b"), double(b));
    v.declare(QStringLiteral("glob_vat_c"), double(c));
    // Rates are padded to two digits in the list, so `glob_vat_b` is the number 8 while its entry
    // reads "08". Code that looks a rate up in the list must pad it the same way.
    v.declare(QStringLiteral("glob_vat_lista"), strzero(a, 2) + u',' + strzero(b, 2) + u',' +
                                                    strzero(c, 2) + u',' + tail);

    // The invoice breakdown is reset along with the rates: the arrays are replaced and the sums go
    // back to 0, so a call in the middle of an invoice loses what was gathered.
    PublicArrays& arrays = pubArrays();
    arrays.declare(QStringLiteral("vat_stopka"), 10, {QString(), 0.0, 0.0});
    arrays.declare(QStringLiteral("vat_tr"), 1, {0.0, 0.0, 0.0});
    v.declare(QStringLiteral("vat_tr_lp"), 0.0);
    v.declare(QStringLiteral("vat_tr_typ"), QStringLiteral("N"));
    v.declare(QStringLiteral("vat_sum_netto"), 0.0);
    v.declare(QStringLiteral("vat_sum_vat"), 0.0);
    v.declare(QStringLiteral("vat_sum_brutto"), 0.0);
}

void declare_identity(PublicVars& v)
{
    for (const char* name : {"line_adr1", "line_adr2", "line_adr3", "line_biuro", "line_haslo"})
        v.declare(QString::fromLatin1(name), QString());
    v.declare(QStringLiteral("last_open"), 0.0);
}

void declare_suite_extras(PublicVars& v)
{
    v.declare(QStringLiteral("pol_form"), false);
    v.declare(QStringLiteral("glob_sn"), 4.0);
    v.declare(QStringLiteral("glob_rab_kw"), 0.0);
    v.declare(QStringLiteral("glob_delay"), 1.0);
    v.declare(QStringLiteral("col_back"), rgb(214, 214, 214));
    v.declare(QStringLiteral("col_fore"), rgb(0, 0, 0));
    v.declare(QStringLiteral("col_sort"), rgb(206, 204, 187));
    v.declare(QStringLiteral("col_fczyt"), rgb(0, 0, 0));
    // Red is the lowest part of the packed number, so this pure red is stored as 255.
    v.declare(QStringLiteral("col_bczyt"), rgb(255, 0, 0));
    v.declare(QStringLiteral("adf_1"), QStringLiteral("Firma obsługiwana"));
    v.declare(QStringLiteral("adf_2"), QStringLiteral("ulica i numer"));
    v.declare(QStringLiteral("adf_3"), QStringLiteral("kod pocztowy i miejscowość"));
    v.declare(QStringLiteral("autor_1"), QStringLiteral("TALMOR"));
    v.declare(QStringLiteral("autor_2"), QStringLiteral("biuro@talmor.example"));
    v.declare(QStringLiteral("autor_3"), QStringLiteral("tel. +48 00 000 00 00"));
    v.declare(QStringLiteral("autor_www"),
              QStringLiteral("www.talmor.example   biuro@talmor.example"));
}

void declare_konto(PublicVars& v)
{
    v.declare(QStringLiteral("kk_numer"), blanks(13));
    for (const char* name :
         {"kk_regon", "kk_pesel", "kk_konto_1", "kk_konto_2", "kk_konto_3"})
        v.declare(QString::fromLatin1(name), blanks(40));
}

void declare_tabk(PublicVars& v)
{
    v.declare(QStringLiteral("tabk_b1"), QStringLiteral("NBP"));
    v.declare(QStringLiteral("tabk_b2"), QStringLiteral("Bank nr 2"));
    v.declare(QStringLiteral("tabk_b3"), QStringLiteral("Bank nr 3"));
}

void declare_letters(PublicVars& v)
{
    // The letter tables come from the shared `polishCodeList` instead of being repeated here, so a
    // change to that list reaches these variables at the next declaration.
    v.declare(QStringLiteral("s_npl"), polishCodeList(QStringLiteral("N")));
    v.declare(QStringLiteral("s_win"), polishCodeList(QStringLiteral("W")));
    v.declare(QStringLiteral("s_lat"), polishCodeList(QStringLiteral("L")));
    v.declare(QStringLiteral("s_maz"), polishCodeList(QStringLiteral("M")));
    v.declare(QStringLiteral("pri_prn"), QStringLiteral("W"));
    v.declare(QStringLiteral("pd_wdrv"), false);
    v.declare(QStringLiteral("pd_tppl"), QStringLiteral("L"));
}

void declare_crm(PublicVars& v)
{
    v.declare(QStringLiteral("letters"),
              QStringLiteral("1234567890qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM"));
    // The position in the table is the number in the variable's name: "umowa" is fourth and
    // becomes `op_kat4`. Inserting a text in the middle renumbers all that follow, so new ones
    // belong at the end.
    static const char* const categories[] = {
        "follow-up (po sprzed.)", "kontakt", "oferta", "umowa", "REKLAMACJA",
        "jazda testowa", "wizyta w serwisie", "sprzedaż ", "wydanie pojazdu",
        "stracona sprzedaż", "inne", "wpłata zaliczki"};
    int i = 0;
    // The texts hold Polish letters in UTF-8, so they are read with `fromUtf8`; `fromLatin1`,
    // which serves for the plain ASCII names, would garble them.
    for (const char* text : categories)
        v.declare(QStringLiteral("op_kat") + QString::number(++i), QString::fromUtf8(text));
    static const char* const kinds[] = {
        "rozmowa handlowa", "u klienta (wizyta)", "u nas (wizyta)",
        "kontakt po jeździe próbnej", "kontakt po ofercie", "kontakt po zdarzeniu - inne",
        "akcja serwisowa (zawiadomienie)", "mailing", "korespondencja", "ankieta",
        "impreza (zaproszenie)", "dni otwarte", "monit", "podziękowanie za zamówienie",
        "podziękowanie za zakup"};
    // The counter is shared with the loop above and must start over, or the first name would be
    // `kt_kat13` instead of `kt_kat1`.
    i = 0;
    for (const char* text : kinds)
        v.declare(QStringLiteral("kt_kat") + QString::number(++i), QString::fromUtf8(text));
    declareNumbered(v, QStringLiteral("nzw_"), 11, QString());
}

const std::array<int, 34>& tab_skl_boxes()
{
    // The list has gaps, such as 36 and 41, so a box number cannot be worked out from its
    // position. The order fixes the rows of `tab_skl`, and the length fixes that array's size.
    // Adding a box also means changing the 34 in the return type, here and in the header.
    static const std::array<int, 34> boxes = {34, 35, 37, 38, 39, 40, 42, 43, 45, 46, 48, 49,
                                              51, 52, 53, 55, 56, 57, 59, 60, 61, 63, 64, 65,
                                              67, 68, 69, 71, 72, 74, 75, 76, 77, 78};
    return boxes;
}

// With `slp_d1` 3, `slp_d2` 0 and `slp_d3` 12, and the rest 0, the result is "003|012|". The bar
// follows each number, including the last, and a number set twice appears twice. All zeros give an
// empty text. The result is returned and not stored, so the caller must assign it to `glob_lim`.
QString build_glob_lim(const PublicVars& v)
{
    QString lim;
    for (int i = 1; i <= 12; ++i) {
        const double type = v.number(QStringLiteral("slp_d") + QString::number(i));
        if (type != 0)
            lim += strzero(type, 3) + u'|';
    }
    return lim;
}

// ---- PublicArrays ----

void PublicArrays::declare(const QString& name, int rows, const std::vector<PubValue>& rowStart)
{
    Array a;
    // A negative count becomes 0. The array then counts as declared but has no cells, so `find`
    // gives nullptr for every index.
    a.rows = rows < 0 ? 0 : rows;
    a.columns = int(rowStart.size());
    a.cells.reserve(size_t(a.rows) * rowStart.size());
    for (int r = 0; r < a.rows; ++r)
        a.cells.insert(a.cells.end(), rowStart.begin(), rowStart.end());
    // The new array is built completely before it takes the old one's place. Replacing it frees
    // the old cells, so a pointer obtained earlier from `find` must not be used afterwards. The
    // lower-case key is what makes names case-blind; the other methods lower the name in the same
    // way.
    m_arrays[name.toLower()] = std::move(a);
}

bool PublicArrays::declared(const QString& name) const
{
    // Tells an array with no rows from an undeclared one, which `rows` cannot do because it gives
    // 0 for both.
    return m_arrays.count(name.toLower()) != 0;
}

void PublicArrays::release(const QString& name)
{
    // Releasing an undeclared name does nothing. For a declared one, pointers from `find` become
    // invalid.
    m_arrays.erase(name.toLower());
}

int PublicArrays::rows(const QString& name) const
{
    auto it = m_arrays.find(name.toLower());
    return it == m_arrays.end() ? 0 : it->second.rows;
}

int PublicArrays::columns(const QString& name) const
{
    auto it = m_arrays.find(name.toLower());
    return it == m_arrays.end() ? 0 : it->second.columns;
}

const PubValue* PublicArrays::find(const QString& name, int row, int column) const
{
    auto it = m_arrays.find(name.toLower());
    if (it == m_arrays.end())
        return nullptr;
    const Array& a = it->second;
    // The range test must come before the casts to `size_t` below, where row 0 would turn into a
    // huge index.
    if (row < 1 || row > a.rows || column < 1 || column > a.columns)
        return nullptr;
    // Cells lie row by row and indexes start at 1. In `tb_fisk`, with four columns, row 2 and
    // column 3 give (2 - 1) * 4 + (3 - 1) = 6, the seventh cell.
    return &a.cells[size_t(row - 1) * size_t(a.columns) + size_t(column - 1)];
}

PubValue PublicArrays::value(const QString& name, int row, int column) const
{
    const PubValue* cell = find(name, row, column);
    // The message names the cell as it was asked for, such as "tb_fisk(151,1)". Use `find` where a
    // missing cell is a normal case. The value returned is a copy, so a later `set` does not
    // change it.
    if (!cell)
        throw PublicVars::UndeclaredVariable(
            QStringLiteral("%1(%2,%3)").arg(name).arg(row).arg(column).toStdString());
    return *cell;
}

bool PublicArrays::set(const QString& name, int row, int column, const PubValue& value)
{
    // Reuses the lookup and range test of `find`. Dropping const is allowed here because `set` is
    // not a const method and the cell belongs to this object.
    auto* cell = const_cast<PubValue*>(find(name, row, column));
    // `index()` tells which type each value holds at the moment. A text offered to a numeric cell
    // gives false and leaves the cell as it was, and so does an index outside the array; the
    // caller cannot tell these cases apart from the result.
    if (!cell || cell->index() != value.index())
        return false;
    *cell = value;
    return true;
}

PublicArrays& pubArrays()
{
    // Created at the first call and shared by every caller until the program ends.
    static PublicArrays arrays;
    return arrays;
}

// ---- The start-up's settings files ----

const std::vector<StartupSettings>& startup_settings()
{
    using F = SettingsFolder;
    // Fits a function that takes just the variable store to the table's two-argument form by
    // ignoring the day. The function pointer is captured by value, so the entry stays valid after
    // this local lambda is gone.
    auto plain = [](void (*fn)(PublicVars&)) {
        return [fn](PublicVars& v, const QDate&) { fn(v); };
    };
    // The order matters: PATHS.MEM must come before typ_day.MEM, whose folder depends on
    // `path_tday`. The table is built once, yet the day is an argument of each entry's function
    // and not captured, so later calls can still use a new date.
    static const std::vector<StartupSettings> files = {
        {QStringLiteral("VERSION.MEM"), QStringLiteral("ver_*"), F::Data,
         [](PublicVars& v, const QDate&) {
             // Declares just the two values that change with a version, although `ver_*` also
             // covers `ver_sys` and `ver_opis`. Calling `declare_version` here would also put back
             // variables outside this file's pattern, such as `glob_sys` and `max_typ`.
             v.declare(QStringLiteral("ver_nr"), kVersion);
             v.declare(QStringLiteral("ver_dat"), kVersionDate);
         },
         false},
        {QStringLiteral("MIESIAC.MEM"), QStringLiteral("mm_*"), F::Data,
         [](PublicVars& v, const QDate& today) { declare_mm(today, v); }, false},
        {QStringLiteral("LUN.MEM"), QStringLiteral("lun_*"), F::Data, plain(declare_lun), false},
        {QStringLiteral("PATHS.MEM"), QStringLiteral("path_*"), F::Data, plain(declare_paths),
         true},
        {QStringLiteral("typ_day.MEM"), QStringLiteral("d_*"), F::TypDay, plain(declare_typ_day),
         true},
        {QStringLiteral("SLP.MEM"), QStringLiteral("slp_*"), F::Data, plain(declare_slp), true},
        {QStringLiteral("STD.MEM"), QStringLiteral("std_*"), F::Data, plain(declare_std), true},
        {QStringLiteral("UM.MEM"), QStringLiteral("um_*"), F::Data, plain(declare_um), false},
        {QStringLiteral("VOR.MEM"), QStringLiteral("vor_*"), F::Data, plain(declare_vor), true},
        {QStringLiteral("P11.MEM"), QStringLiteral("p11_*"), F::Data,
         [](PublicVars& v, const QDate& today) { declare_p11(today, v); }, false},
        // The file holds the box definitions: every five-character name "p", two characters,
        // "_" and one character.
        {QStringLiteral("P11_2.MEM"), QStringLiteral("p??_?"), F::Data, plain(declare_p11_2),
         false},
        {QStringLiteral("PLATNIK.MEM"), QStringLiteral("plt_*"), F::Data, plain(declare_plt),
         true},
    };
    return files;
}

} // namespace zep
