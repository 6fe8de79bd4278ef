/*
 * Holds the built-in table layouts and turns them into the forms that callers need. The layouts
 * are compile-time arrays of Row, and kList joins each table name with its alias and its array.
 * tables() copies that list once into TableDef objects that own their strings, and findTable
 * searches those copies, while def_bazy and def_baza read kList directly and hand out text. A
 * field's place in its array settles its byte offset, so the order of the rows is part of the
 * record format. parseFieldText goes the other way, from a definition text back to a FieldDef.
 */
#include "shared/schema/tables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <span>

#include "shared/schema/names.h"

namespace zep::schema {

namespace {

using Internal::sameLetters;

// One field as written in the definitions below.
struct Row {
    // Points to a string literal, so it stays valid for the whole run and toFields can copy it at
    // any time.
    const char* name;
    char type;
    int width;
    // Decimals lie within the width and add no bytes to the record: KWOTA of LUN, N 16,2, takes 16
    // bytes.
    int decimals;
};

// The zero in decimals makes text() leave out the fourth part, so KOD of KODY reads KOD,C,4.
constexpr Row C(const char* name, int width) { return {name, 'C', width, 0}; }
// Without a third argument the number is whole: KASA with width 2 gives the text KASA,N,2, while
// KWOTA with 12 and 2 gives KWOTA,N,12,2.
constexpr Row N(const char* name, int width, int decimals = 0)
{
    return {name, 'N', width, decimals};
}
// The width is fixed here so that no row can give a date another length; DATA_UR reads
// DATA_UR,D,8.
constexpr Row D(const char* name) { return {name, 'D', 8, 0}; }
constexpr Row T(const char* name) { return {name, 'T', 8, 0}; }
// The 0 is what the definition text shows, as in INF_DOD,M,0. The bytes in the record come from
// storedLength, not from this width.
constexpr Row M(const char* name) { return {name, 'M', 0, 0}; }

// Users. PASWORD is wide enough for the marked text of a salted password hash (under 128
// characters) as well as for the 12-character plain passwords of older data.
constexpr Row kKody[] = {
    C("KOD", 4),         C("IMIE", 12),      C("NAZWISKO", 25),  N("STATUS", 1),
    C("SERWIS", 8),      C("RODZAJ", 5),     N("KASA", 2),       C("MAGAZYN", 200),
    C("PASWORD", 128),   N("NR_PRAC", 4),    N("NR_DOR", 4),     N("RABAT_T", 2),
    N("RABAT_U", 2),     C("ACC_MOD", 30),   C("KATALOG", 40),   C("INFO", 200),
    C("FOLDER", 200),    C("GAQ_USER", 100), C("GAQ_PASS", 100), T("LOG_IN"),
    T("LOG_OUT"),        C("FOLDER_PRT", 200),
};

// KOD is a number here but characters in TYPY_KL, both 2 wide, so a field's type has to be taken
// from its own table and not from its name.
constexpr Row kStrefy[] = {N("KOD", 2), C("NAZWA", 40)};
constexpr Row kTypyPl[] = {C("SYMBOL", 3), C("NAZWA", 40)};
constexpr Row kTypyKl[] = {C("KOD", 2), C("NAZWA", 40)};
// A record of this table, as of the two below, is 2 bytes long: the deletion byte and the one
// character.
constexpr Row kDummy[] = {C("DUMMY", 1)};
constexpr Row kDummyU[] = {C("DUMMY", 1)};
constexpr Row kDummyP[] = {C("DUMMY", 1)};

// Departments.
constexpr Row kDzialy[] = {
    C("KOD", 7),       C("NAZWA", 15),  C("NAZWA_1", 50), C("NAZWA_2", 50), D("DATA_REJ"),
    T("TIME_REJ"),     C("USER_REJ", 4), T("TIME_UPD"),   C("USER_UPD", 4), C("KONTO", 15),
};

// Calendar months: one record per year, month, kind ("F" firm, "P" personal) and person.
constexpr Row kFreeDay[] = {
    N("ROK", 4), N("MIESIAC", 2), C("BLOKADA", 1),
    C("D_01", 1), C("D_02", 1), C("D_03", 1), C("D_04", 1), C("D_05", 1), C("D_06", 1),
    C("D_07", 1), C("D_08", 1), C("D_09", 1), C("D_10", 1), C("D_11", 1), C("D_12", 1),
    C("D_13", 1), C("D_14", 1), C("D_15", 1), C("D_16", 1), C("D_17", 1), C("D_18", 1),
    C("D_19", 1), C("D_20", 1), C("D_21", 1), C("D_22", 1), C("D_23", 1), C("D_24", 1),
    C("D_25", 1), C("D_26", 1), C("D_27", 1), C("D_28", 1), C("D_29", 1), C("D_30", 1),
    C("D_31", 1),
    C("T_01", 50), C("T_02", 50), C("T_03", 50), C("T_04", 50), C("T_05", 50), C("T_06", 50),
    C("T_07", 50), C("T_08", 50), C("T_09", 50), C("T_10", 50), C("T_11", 50), C("T_12", 50),
    C("T_13", 50), C("T_14", 50), C("T_15", 50), C("T_16", 50), C("T_17", 50), C("T_18", 50),
    C("T_19", 50), C("T_20", 50), C("T_21", 50), C("T_22", 50), C("T_23", 50), C("T_24", 50),
    C("T_25", 50), C("T_26", 50), C("T_27", 50), C("T_28", 50), C("T_29", 50), C("T_30", 50),
    C("T_31", 50),
    C("T_00", 50),
    C("OD_01", 5), C("DO_01", 5), C("OD_02", 5), C("DO_02", 5), C("OD_03", 5), C("DO_03", 5),
    C("OD_04", 5), C("DO_04", 5), C("OD_05", 5), C("DO_05", 5), C("OD_06", 5), C("DO_06", 5),
    C("OD_07", 5), C("DO_07", 5), C("OD_08", 5), C("DO_08", 5), C("OD_09", 5), C("DO_09", 5),
    C("OD_10", 5), C("DO_10", 5), C("OD_11", 5), C("DO_11", 5), C("OD_12", 5), C("DO_12", 5),
    C("OD_13", 5), C("DO_13", 5), C("OD_14", 5), C("DO_14", 5), C("OD_15", 5), C("DO_15", 5),
    C("OD_16", 5), C("DO_16", 5), C("OD_17", 5), C("DO_17", 5), C("OD_18", 5), C("DO_18", 5),
    C("OD_19", 5), C("DO_19", 5), C("OD_20", 5), C("DO_20", 5), C("OD_21", 5), C("DO_21", 5),
    C("OD_22", 5), C("DO_22", 5), C("OD_23", 5), C("DO_23", 5), C("OD_24", 5), C("DO_24", 5),
    C("OD_25", 5), C("DO_25", 5), C("OD_26", 5), C("DO_26", 5), C("OD_27", 5), C("DO_27", 5),
    C("OD_28", 5), C("DO_28", 5), C("OD_29", 5), C("DO_29", 5), C("OD_30", 5), C("DO_30", 5),
    C("OD_31", 5), C("DO_31", 5),
    C("TYP_GRAF", 1), N("KOD", 8),
};

// Ledger postings in the layout of the suite's accounting program.
constexpr Row kLun[] = {
    C("SYMBOL", 2),     C("DOKUMENT", 12),   D("Z_DNIA"),        D("DATA_PLAT"),
    C("SYMBOL_K", 2),   C("DOKUMENT_K", 12), D("Z_DNIA_K"),      N("KWOTA", 16, 2),
    N("ILOSC", 16, 3),  N("CENA", 16, 3),    C("WALUTA", 3),     C("KONTO", 15),
    C("RODZAJ", 1),     C("RODZAJ_2", 1),    C("STRONA", 2),     C("OPIS", 25),
    C("OPIS_2", 25),    C("SYSTEM", 3),      N("MAGAZYN", 3),    N("NUM_EWID", 6),
    D("DATA_DOK"),      N("ROK", 4),         N("MIESIAC", 2),    N("STANOWISKO", 2),
    N("POZYCJA", 6),    N("ZAPIS", 4),       D("DATA"),          N("NUMER", 6),
    C("WSKAZNIK", 3),   C("STAT_ROZ", 1),    C("KAT_1", 7),      C("KAT_2", 7),
};

// Employees and the persons of civil-law contracts; the one table with a memo.
constexpr Row kPrac[] = {
    N("KOD", 6),          C("NAZWA", 15),       C("NAZWISKO", 30),    C("IMIE", 15),
    C("IMIE_2", 15),      C("IMIE_O", 15),      C("IMIE_M", 15),      C("NAZWISKO_M", 30),
    C("MIEJSCE_UR", 20),  D("DATA_UR"),         C("PESEL", 11),       C("NIP", 13),
    C("KOD_POCZT", 6),    C("MIASTO", 20),      C("ADRES", 40),       C("ADRES_D", 7),
    C("ADRES_M", 4),      C("KOD_POCZT2", 6),   C("MIASTO2", 20),     C("ADRES2", 40),
    C("ADRES2_D", 7),     C("ADRES2_M", 4),     C("DZIAL", 7),        C("GRUPA", 2),
    C("KATEGORIA", 2),    N("URZAD", 4),        N("BANK", 4),         N("FUNDUSZ", 4),
    C("KONTO", 64),       D("DATA_ZAT"),        D("TERMIN_ZAT"),      C("FORMA", 1),
    C("INFO_1", 50),      C("INFO_2", 50),      C("INFO_3", 50),      C("INFO_4", 50),
    C("TEST_1", 1),       C("STATUS", 3),       C("ETAT_1", 1),       C("ETAT_2", 1),
    C("STAWKA", 1),       D("DATA_ZWOL"),       C("POWOD", 60),       C("SPOSOB", 60),
    C("KOD_ZAW", 11),     C("STANOWISKO", 11),  C("TECZKA", 10),      C("GMINA", 11),
    C("P_WAR_SZCZ", 9),   C("DOWOD", 12),       C("KOD_UBEZP", 6),    D("LAST_BAD"),
    D("NEXT_BAD"),        C("ZPCHR", 1),        C("WOJEWODZ", 25),    C("SYNT_1", 3),
    C("KONTO_1", 6),      C("SYNT_2", 3),       C("KONTO_2", 6),      C("SYNT_3", 3),
    C("KONTO_3", 6),      C("SYNT_4", 3),       C("KONTO_4", 6),      C("SYNT_5", 3),
    C("KONTO_5", 6),      N("DNI_1", 3),        N("LIMIT_1", 4),      N("LIMIT_1A", 4),
    N("DNI_2", 3),        N("LIMIT_2", 4),      N("LIMIT_2A", 4),     N("DNI_3", 3),
    N("LIMIT_3", 4),      N("LIMIT_3A", 4),     N("DNI_4", 3),        N("LIMIT_4", 4),
    N("LIMIT_4A", 4),     N("DNI_5", 3),        N("LIMIT_5", 4),      N("LIMIT_5A", 4),
    C("KOD_KARTY", 8),    C("PIC_PLK", 120),    C("RODZ_PRAC", 1),    T("TIME_REJ"),
    C("USER_REJ", 4),     T("TIME_UPD"),        C("USER_UPD", 4),     M("INF_DOD"),
    C("TELEFON", 20),     C("KOMORKA", 20),     C("PLAN", 1),         C("EMAIL", 60),
    C("STAT_ACC", 1),     C("KOD_ST_NOM", 3),   C("KOD_ST_NAD", 3),   C("KONTO_LUN", 15),
};

// KOD has the same type and width, N 4, as the BANK fields of PRAC, URZAD and FUNDUSZE.
constexpr Row kBank[] = {N("KOD", 4), C("NAZWA", 15), C("NAZWA_1", 30), C("NAZWA_2", 30)};

// Tax offices.
constexpr Row kUrzad[] = {
    N("KOD", 4),       C("NAZWA", 15),   C("NAZWA_1", 30), C("NAZWA_2", 30),
    C("NAZWA_3", 30),  C("NAZWA_4", 30), N("BANK", 4),     C("KONTO", 60),
};

// KOD_WYP and CENAR are defined alike here and in LISTA_WP, so a value of either fits both tables
// without being cut.
constexpr Row kWypos[] = {
    C("KOD_WYP", 6), C("NAZWA", 45), C("JEDN_MIARY", 4), N("CENAR", 14, 2),
};

// The record length comes to 1 + 4 + 6 + 6 + 14 + 8 + 8 + 4 = 51 bytes, and ILOSC starts at offset
// 11.
constexpr Row kListaWp[] = {
    N("GOSC", 4),    C("KOD_WYP", 6), N("ILOSC", 6, 1), N("CENAR", 14, 2),
    D("DATA_ON"),    D("DATA_OFF"),   C("USER", 4),
};

// Salary components, numbered by POZYCJA.
constexpr Row kSkladn[] = {
    N("POZYCJA", 3),   C("KOD", 6),       C("OPIS", 40),     C("NAZWA", 9),
    C("RODZAJ", 1),    C("TYP_ALG", 1),   N("NR_ALG", 3),    N("KWOTA", 12, 2),
    C("ZUS", 1),       C("PODATEK", 1),   C("DNI_WOL", 1),   C("REZERW", 1),
    C("JEDNOSTKA", 6), C("WYDRUK", 1),    C("WYNIK", 1),     C("WYPLATA", 1),
    C("KOD_ZUS", 2),   C("ZEROWANY", 1),  C("KONTO", 15),    C("STRONA", 2),
    C("ZNAK", 1),      C("KONTO_2", 15),
};

// Contracts of the old DOS version.
constexpr Row kUmowy[] = {
    N("KOD", 4),             D("DATA"),               N("KWOTA", 12, 2),
    N("PODSTAWA", 12, 2),    N("ZALICZKA", 12, 2),    N("WYPLATA", 12, 2),
    D("DATA_WYPL"),          N("PROC_UZYSK", 5, 1),   N("PROC_PODAT", 5, 1),
    C("TRESC_01", 60),       C("TRESC_02", 60),       C("TRESC_03", 60),
    C("TRESC_04", 60),       C("TRESC_05", 60),       C("TRESC_06", 60),
    C("TRESC_07", 60),       C("REPREZENT", 60),      C("RODZAJ", 1),
    D("TERMIN"),             C("DUMMY", 1),
};

// Absences: one record per calendar month that an absence touches.
constexpr Row kPrzerwy[] = {
    N("KOD", 6),       D("DATA_OD"),    D("DATA_DO"),    C("RODZAJ", 1),
    N("DNI", 4),       C("STATUS", 1),  N("KOD_DW", 3),  N("ROK", 4),
    N("MIESIAC", 2),   N("DLUGOSC", 2), C("KOD_SWIAD", 3),
};

// Four pairs of PULAP and PROCENT stand between ROK and UZYSK. Each pair takes 22 bytes, so
// PULAP_1 starts at offset 5, PULAP_2 at 27, and the record is 109 bytes long.
constexpr Row kTabela[] = {
    N("ROK", 4),
    N("PULAP_1", 16, 2), N("PROCENT_1", 6, 2), N("PULAP_2", 16, 2), N("PROCENT_2", 6, 2),
    N("PULAP_3", 16, 2), N("PROCENT_3", 6, 2), N("PULAP_4", 16, 2), N("PROCENT_4", 6, 2),
    N("UZYSK", 16, 2),
};

// Template headers: SZABL_S (components), SZABL_P (employees) and SZABL_L.
constexpr Row kSzabl[] = {
    C("SYMBOL", 4), C("NAZWA", 30),   N("ILOSC", 4),    C("STATUS", 1),
    N("STRONA", 2), N("ALGORYTM", 4), N("PARAMETR", 4),
};

// Template items: SZABL_SL, SZABL_PL and SZABL_LL.
constexpr Row kSzablItems[] = {C("SYMBOL", 4), N("KOD", 4), N("ILOSC", 4), N("POZYCJA", 4)};

// Headers of the open payroll lists.
constexpr Row kListyPl[] = {
    C("SYMBOL", 4),    C("NAZWA", 30),    N("ROK", 4),       N("MIESIAC", 2),
    N("ILOSC", 4),     C("STATUS", 1),    C("SZABL_S", 4),   C("SZABL_P", 4),
    D("DATA_REJ"),     C("GODZINA", 8),   D("DATA_ZAM"),     N("ALGORYTM", 4),
    N("PARAMETR", 4),  N("STRONA", 2),    C("ZBIOROWKA", 1), D("DATA_L"),
};

// Values of the open payroll lists.
constexpr Row kListySk[] = {
    N("ROK", 4),         N("MIESIAC", 2),     C("SYMBOL", 4),   N("POZ_P", 4),
    N("KOD_P", 4),       N("POZ_S", 4),       N("KOD_S", 4),    N("KWOTA", 10, 2),
    N("WARTOSC", 10, 2), D("DATA_REJ"),       C("GODZINA", 8),  C("ZUS", 1),
    C("PODATEK", 1),     C("RODZAJ", 1),
};

// Headers of the closed payroll lists: the fields of LISTY_PL in another order, with the
// closing stamp.
constexpr Row kArchLst[] = {
    C("SYMBOL", 4),    C("NAZWA", 30),    N("ILOSC", 4),     C("STATUS", 1),
    N("ROK", 4),       N("MIESIAC", 2),   C("SZABL_S", 4),   C("SZABL_P", 4),
    D("DATA_REJ"),     C("GODZINA", 8),   D("DATA_ZAM"),     N("ALGORYTM", 4),
    N("PARAMETR", 4),  N("STRONA", 2),    C("ZBIOROWKA", 1), D("DATA"),
    C("GODZ", 8),      N("NUM_EWID", 6),  D("DATA_L"),
};

// Values of the closed payroll lists: LISTY_SK with the closing stamp of their list.
constexpr Row kArchSkl[] = {
    N("ROK", 4),         N("MIESIAC", 2),     C("SYMBOL", 4),   N("POZ_P", 4),
    N("KOD_P", 4),       N("POZ_S", 4),       N("KOD_S", 4),    N("KWOTA", 10, 2),
    N("WARTOSC", 10, 2), D("DATA_REJ"),       C("GODZINA", 8),  C("ZUS", 1),
    C("PODATEK", 1),     C("RODZAJ", 1),      D("DATA"),        C("GODZ", 8),
    N("NUM_EWID", 6),
};

// Occupations, positions and municipalities: one layout, a definition each.
constexpr Row kZawod[] = {C("KOD_ZAW", 11), C("NAZWA", 15), C("OPIS_1", 50), C("OPIS_2", 50)};
// The first field has a different name in each of the three tables, so one array could not serve
// them all, even though each of their records takes 127 bytes.
constexpr Row kStanowis[] = {
    C("KOD_STAN", 11), C("NAZWA", 15), C("OPIS_1", 50), C("OPIS_2", 50),
};
constexpr Row kGminy[] = {C("KOD_GMIN", 11), C("NAZWA", 15), C("OPIS_1", 50), C("OPIS_2", 50)};

constexpr Row kHistZat[] = {
    N("KOD", 4),        D("DATA_OD"),       D("DATA_DO"),       C("NAZWA_1", 40),
    C("NAZWA_2", 40),   C("NAZWA_3", 40),   C("NAZWA_4", 40),   C("CHARAKTER", 40),
};

// The first three fields are those of HIST_ZAT, so KOD, DATA_OD and DATA_DO sit at offsets 1, 5
// and 13 in both tables; from offset 21 on the two layouts differ.
constexpr Row kHistLok[] = {
    N("KOD", 4),           D("DATA_OD"),          D("DATA_DO"),       C("DZIAL", 4),
    C("CHARAKTER", 40),    N("PLACA_ZAS", 12, 2), N("PREMIA", 12, 2), N("DOD_FUN", 12, 2),
    C("ETAT_1", 1),        C("ETAT_2", 1),        C("UWAGI_1", 50),   C("UWAGI_2", 50),
};

// Payroll formulas: ALGORYTM and the five sets ALG_0001 to ALG_0005.
constexpr Row kAlgorytm[] = {
    N("KOD", 3), C("NAZWA", 40), C("ALGORYTM", 254), N("WARTOSC", 19, 5),
};

// Numeric parameters of the formulas: PARAMETR and the sets PAR_0001 to PAR_0005.
constexpr Row kParametr[] = {N("KOD", 3), C("NAZWA", 40), N("WARTOSC", 14, 6)};

// Standing component values of each employee.
constexpr Row kPracSkl[] = {
    N("KOD", 4),  N("SKLADNIK", 3), C("RODZAJ", 1),
    D("DATA_OD"), D("DATA_DO"),     N("WARTOSC", 14, 4),
};

// Day totals: one record per employee, year and month.
constexpr Row kUklDni[] = {
    N("KOD", 6), N("ROK", 4), N("MIESIAC", 2), C("STATUS", 1), N("DNI_000", 4),
    N("DNI_001", 4), N("DNI_002", 4), N("DNI_003", 4), N("DNI_004", 4), N("DNI_005", 4),
    N("DNI_006", 4), N("DNI_007", 4), N("DNI_008", 4), N("DNI_009", 4), N("DNI_010", 4),
    N("DNI_011", 4), N("DNI_012", 4), N("DNI_013", 4), N("DNI_014", 4), N("DNI_015", 4),
    N("DNI_016", 4), N("DNI_017", 4), N("DNI_018", 4), N("DNI_019", 4), N("DNI_020", 4),
    N("DNI_021", 4), N("DNI_022", 4), N("DNI_023", 4), N("DNI_024", 4), N("DNI_025", 4),
    N("DNI_026", 4), N("DNI_027", 4), N("DNI_028", 4), N("DNI_029", 4), N("DNI_030", 4),
    N("DNI_031", 4), N("DNI_032", 4), N("DNI_033", 4), N("DNI_034", 4), N("DNI_035", 4),
    N("DNI_036", 4), N("DNI_037", 4), N("DNI_038", 4), N("DNI_039", 4), N("DNI_040", 4),
};

// Pension funds of the old DOS version: the layout of URZAD.
constexpr Row kFundusze[] = {
    N("KOD", 4),       C("NAZWA", 15),   C("NAZWA_1", 30), C("NAZWA_2", 30),
    C("NAZWA_3", 30),  C("NAZWA_4", 30), N("BANK", 4),     C("KONTO", 60),
};

// Leave limits: one record per employee, day type and year.
constexpr Row kLimity[] = {N("KOD", 6), N("DNI", 4), N("DNI_NOM", 4), N("KOD_DW", 3), N("ROK", 4)};

// Civil-law contracts.
constexpr Row kUmZlec[] = {
    N("NUM_EWID", 6),       D("DATA"),              T("TIME_REJ"),
    T("TIME_UPD"),          C("USER", 4),           C("USER_UPD", 4),
    C("TYP", 1),            N("KONTRAHENT", 6),     C("UMOWA", 20),
    D("Z_DNIA"),            D("DATA_OD"),           D("DATA_DO"),
    C("STATUS", 1),         C("RODZAJ_Z", 3),       C("RODZAJ_I", 3),
    C("TRESC", 250),        N("NUMER", 6),          D("DATA_LP"),
    N("WARTOSC", 12, 2),    N("UB_EME", 12, 2),     N("UB_EME_P", 5, 2),
    N("UB_REN", 12, 2),     N("UB_REN_P", 5, 2),    N("UB_CHO", 12, 2),
    N("UB_CHO_P", 5, 2),    N("UB_ZDRP", 12, 2),    N("UB_ZDRP_P", 5, 2),
    N("UB_ZDRN", 12, 2),    N("UB_ZDRN_P", 5, 2),   N("UB_EME2", 12, 2),
    N("UB_EME2_P", 5, 2),   N("UB_REN2", 12, 2),    N("UB_REN2_P", 5, 2),
    N("UB_WYP", 12, 2),     N("UB_WYP_P", 5, 2),    N("FP", 12, 2),
    N("FP_P", 5, 2),        N("FGS", 12, 2),        N("FGS_P", 5, 2),
    N("KOSZT_U", 12, 2),    N("KOSZT_U_P", 5, 2),   N("PODATEK", 12, 2),
    N("PODATEK_P", 5, 2),   N("WYPLATA", 12, 2),    N("ZAPLACONO", 12, 2),
    D("DNIA"),              C("PODSTAWA", 10),      T("DATA_REJ"),
    C("GODZINA", 8),        C("KOD_NUMER", 3),      D("DATA_DEK"),
    D("DATA_ZDJ"),          C("KLUCZ", 20),         C("DUMMY", 1),
};

// Contract payroll lists.
constexpr Row kUmListy[] = {N("NUM_EWID", 6), D("DATA_LP"), T("TIME_REJ"), N("NUMER", 6)};

// One line of the table list. The entry owns nothing, which lets several tables point at one array
// and keeps the whole list a compile-time constant.
struct ListEntry {
    // Has to be in capitals and unique within the list, because entryNamed compares letter for
    // letter and stops at the first match.
    const char* name;
    const char* alias; // "" when no window opens the table
    // Views an array with static storage, so the span cannot outlive its rows, and it carries the
    // number of fields with it.
    std::span<const Row> fields;
};

// The table list, in the order of creation, verification and reindexing. Tables that share
// a definition name the same array.
constexpr ListEntry kList[] = {
    {"KODY", "KODY", kKody},
    {"STREFY", "", kStrefy},
    {"TYPY_PL", "", kTypyPl},
    {"TYPY_KL", "", kTypyKl},
    {"DUMMY", "", kDummy},
    {"DUMMY_U", "", kDummyU},
    {"DUMMY_P", "", kDummyP},
    {"DZIALY", "DZ", kDzialy},
    {"FREE_DAY", "DAY", kFreeDay},
    {"LUN", "LUN", kLun},
    {"PRAC", "PRAC", kPrac},
    {"BANK", "", kBank},
    {"URZAD", "URZ", kUrzad},
    {"WYPOS", "", kWypos},
    {"LISTA_WP", "", kListaWp},
    {"SKLADN", "SKL", kSkladn},
    {"UMOWY", "", kUmowy},
    {"PRZERWY", "PRW", kPrzerwy},
    {"TABELA", "", kTabela},
    {"SZABL_S", "SZ_S", kSzabl},
    {"SZABL_P", "SZ_P", kSzabl},
    {"SZABL_L", "SZ_L", kSzabl},
    {"SZABL_SL", "SZ_SL", kSzablItems},
    {"SZABL_PL", "SZ_PL", kSzablItems},
    {"SZABL_LL", "SZ_LL", kSzablItems},
    {"LISTY_PL", "LST", kListyPl},
    {"LISTY_SK", "LSS", kListySk},
    {"ARCH_LST", "A_LST", kArchLst},
    {"ARCH_SKL", "A_SKL", kArchSkl},
    {"ZAWOD", "ZW", kZawod},
    {"HIST_ZAT", "", kHistZat},
    {"HIST_LOK", "", kHistLok},
    {"ALGORYTM", "", kAlgorytm},
    {"PARAMETR", "", kParametr},
    {"PRAC_SKL", "PSKL", kPracSkl},
    {"UKL_DNI", "UDN", kUklDni},
    {"STANOWIS", "ST", kStanowis},
    {"GMINY", "GM", kGminy},
    {"FUNDUSZE", "", kFundusze},
    {"LIMITY", "LIM", kLimity},
    {"UM_ZLEC", "UMZ", kUmZlec},
    {"UM_LISTY", "UML", kUmListy},
    {"ALG_0001", "ALG", kAlgorytm},
    {"ALG_0002", "ALG", kAlgorytm},
    {"ALG_0003", "ALG", kAlgorytm},
    {"ALG_0004", "ALG", kAlgorytm},
    {"ALG_0005", "ALG", kAlgorytm},
    {"PAR_0001", "PAR", kParametr},
    {"PAR_0002", "PAR", kParametr},
    {"PAR_0003", "PAR", kParametr},
    {"PAR_0004", "PAR", kParametr},
    {"PAR_0005", "PAR", kParametr},
};
// Adding or removing a table without changing kTableCount in the header stops the build here. Only
// the count is checked, not the names or their order.
static_assert(std::size(kList) == kTableCount);

// Copies the rows into FieldDef values that own their names. The written order must be kept, since
// layout() derives every offset from it.
std::vector<FieldDef> toFields(std::span<const Row> rows)
{
    std::vector<FieldDef> fields;
    fields.reserve(rows.size());
    for (const Row& r : rows)
        fields.push_back({r.name, r.type, r.width, r.decimals});
    return fields;
}

// Searches the list from the top and compares the characters, not the pointers, with letter case
// counting. The result points into kList and so stays valid for the whole run; nullptr means that
// no entry has this name.
const ListEntry* entryNamed(std::string_view name)
{
    for (const ListEntry& e : kList)
        if (name == e.name)
            return &e;
    return nullptr;
}

// The definition that serves `name`, matched exactly as the table list spells it. The
// template tables share theirs through the list; the formula and parameter definitions
// serve any name of their prefix, also one of a set the list does not hold.
const ListEntry* definitionOf(std::string_view name)
{
    // The prefix is tested before the list is searched, so ALG_0003 and the unlisted ALG_0009 both
    // get the definition of ALGORYTM. The name ALGORYTM itself has an O in fourth place, not an
    // underscore, and is found by the plain search at the end. Small letters match neither way:
    // alg_0001 gives nullptr.
    if (name.starts_with("ALG_"))
        return entryNamed("ALGORYTM");
    // PARAMETR likewise misses its own prefix, having an A in fourth place, and falls through to
    // the plain search.
    if (name.starts_with("PAR_"))
        return entryNamed("PARAMETR");
    return entryNamed(name);
}

// True for one or more decimal digits and nothing else. A sign is refused too, which matters
// because from_chars in toInt would accept a leading minus and let a negative width through.
bool allDigits(std::string_view s)
{
    // The empty string needs its own test, since all_of is true for an empty range. The character
    // is taken as unsigned because isdigit is undefined for negative values, which a plain char
    // above 127 can be.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
}

// Converts without exceptions and reports failure by its result. A number too large for int, such
// as 99999999999, gives false and leaves out as it was; leading zeros are accepted, so 012 gives
// 12.
bool toInt(const std::string& digits, int& out)
{
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, out);
    // Both tests are needed: the error code catches empty or overflowing input, and the pointer
    // catches text left over after the number.
    return ec == std::errc() && ptr == end;
}

} // namespace

// Offsets and record lengths must be built from this value and not from width. INF_DOD in PRAC has
// width 0, and counting it as 0 would put TELEFON, the field after it, at the same offset.
int FieldDef::storedLength() const { return type == 'M' ? 4 : width; }

// parseFieldText reads this text back to an equal FieldDef, provided that the name holds no comma,
// point or blank.
std::string FieldDef::text() const
{
    // The chain starts with the string, so the comma and the type letter are appended as
    // characters; a comma added to the letter first would be integer arithmetic.
    std::string t = name + ',' + type + ',' + std::to_string(width);
    // Zero decimals are left out, and the parser takes a missing fourth part as 0, so nothing is
    // lost.
    if (decimals > 0)
        t += ',' + std::to_string(decimals);
    return t;
}

// Takes the offset as given and does not check it against the neighbouring fields; layout() is
// what keeps the offsets of a table contiguous.
store::FieldDesc toFieldDesc(const FieldDef& field, std::uint32_t offset)
{
    store::FieldDesc d;
    d.name = field.name;
    d.type = field.type;
    d.offset = offset;
    // The length is kept in one byte, so no stored length may exceed 255. The widest field defined
    // here, ALGORYTM with 254, still fits, whereas 300 would turn into 44.
    d.length = static_cast<std::uint8_t>(field.storedLength());
    d.decimals = static_cast<std::uint8_t>(field.decimals);
    return d;
}

int TableDef::recordLength() const
{
    // Starts at 1 for the deletion byte, so a table without fields would still count one byte.
    // STREFY gives 1 + 2 + 40 = 43.
    int length = 1;
    for (const FieldDef& f : fields)
        length += f.storedLength();
    return length;
}

// Worked out from the fields on each call, so it follows any change to them; of the tables defined
// here it is true for PRAC alone.
bool TableDef::hasMemo() const
{
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) {
        return f.type == 'M';
    });
}

// Returns the first match as a pointer into fields. It becomes invalid when that vector is changed
// or the TableDef is destroyed, so it should not be kept longer than the table.
const FieldDef* TableDef::field(std::string_view fieldName) const
{
    for (const FieldDef& f : fields)
        if (sameLetters(f.name, fieldName))
            return &f;
    return nullptr;
}

// Places the fields one after another with no gaps. For STREFY, KOD gets offset 1 and NAZWA offset
// 3, and the running offset ends at 43, the same value as recordLength().
std::vector<store::FieldDesc> TableDef::layout() const
{
    std::vector<store::FieldDesc> out;
    out.reserve(fields.size());
    std::uint32_t offset = 1;
    for (const FieldDef& f : fields) {
        out.push_back(toFieldDesc(f, offset));
        // Advances by the stored length that toFieldDesc has just written into the entry, so that
        // the next field begins right where this one ends.
        offset += static_cast<std::uint32_t>(f.storedLength());
    }
    return out;
}

// Builds the list on the first call and returns the same object afterwards, so references and
// pointers into it stay valid until the program ends.
const std::vector<TableDef>& tables()
{
    // Initialisation of a local static runs once even when several threads make the first call
    // together, and the const keeps the list unchanged from then on.
    static const std::vector<TableDef> all = [] {
        std::vector<TableDef> v;
        v.reserve(std::size(kList));
        // Tables that share an array get separate copies of its fields here, so SZABL_S and
        // SZABL_P have equal but distinct field vectors.
        for (const ListEntry& e : kList)
            v.push_back({e.name, e.alias, toFields(e.fields)});
        return v;
    }();
    return all;
}

// Reads the names from kList without building tables(), and gives the caller a fresh vector of its
// own.
std::vector<std::string> def_bazy()
{
    std::vector<std::string> names;
    names.reserve(std::size(kList));
    for (const ListEntry& e : kList)
        names.emplace_back(e.name);
    return names;
}

// Goes by definition and not by membership in the list: ALG_0009 yields the four texts of
// ALGORYTM, although findTable gives nullptr for it. For PAR_0001 the result is KOD,N,3 then
// NAZWA,C,40 then WARTOSC,N,14,6.
std::vector<std::string> def_baza(std::string_view name)
{
    std::vector<std::string> texts;
    const ListEntry* def = definitionOf(name);
    // An unknown name is no error here; the caller has to test for an empty result.
    if (!def)
        return texts;
    // The temporary vector from toFields is bound by the range for and lives until the loop ends.
    for (const FieldDef& f : toFields(def->fields))
        texts.push_back(f.text());
    return texts;
}

// Applies no prefix rule, unlike def_baza: alg_0003 is found because it is in the list, while
// ALG_0009 is not. The pointer refers to the lasting list of tables() and need not be released.
const TableDef* findTable(std::string_view name)
{
    for (const TableDef& t : tables())
        if (sameLetters(t.name, name))
            return &t;
    return nullptr;
}

// Splits first and checks afterwards, so a refused text yields nullopt and never a partly filled
// field. The texts KWOTA,N,12,2 and KWOTA, N, 12.2 both give the name KWOTA, type N, width 12 and
// 2 decimals.
std::optional<FieldDef> parseFieldText(std::string_view text)
{
    // One empty part exists from the start, so back() is valid for the very first character, and
    // an empty text ends with a single part and is refused below.
    std::vector<std::string> parts(1);
    // Each separator opens a new part even when nothing follows it. KOD,,4 therefore has an empty
    // type and is refused, while KOD,N,4 with a trailing comma gets an empty fourth part and
    // passes with 0 decimals. Only the blank is dropped; a tab stays in its part.
    for (char c : text) {
        if (c == ',' || c == '.')
            parts.emplace_back();
        else if (c != ' ')
            parts.back() += c;
    }
    // The count is tested first because the other tests index the parts. The type has to be
    // exactly one character, but which one is not checked, and its letter case is kept.
    if (parts.size() < 3 || parts[0].empty() || parts[1].size() != 1 || !allDigits(parts[2]))
        return std::nullopt;
    // Further parts are joined as text and not added up: a fourth part 1 and a fifth part 5 give
    // 15 decimals.
    std::string decimals;
    for (std::size_t i = 3; i < parts.size(); ++i)
        decimals += parts[i];
    // Empty decimals are allowed and mean 0, so only text that is present has to consist of
    // digits.
    if (!decimals.empty() && !allDigits(decimals))
        return std::nullopt;
    // The decimals start at 0 from the member's default and keep that value when the text gives
    // none.
    FieldDef f;
    f.name = parts[0];
    f.type = parts[1][0];
    // The parts are known to be digits by now, so a conversion can fail only on a number too large
    // for int. Empty decimals skip the conversion, because from_chars reports an error for empty
    // input.
    if (!toInt(parts[2], f.width) || (!decimals.empty() && !toInt(decimals, f.decimals)))
        return std::nullopt;
    return f;
}

} // namespace zep::schema
