/*
 * Holds the index tags as a compile-time array and answers lookups over it. The first call to
 * inde_dbf_bis copies the rows into a static vector of TagDef; the three lookups scan that vector
 * from the front and compare names through sameLetters. The pointers handed out by tagsOf and
 * findTag lead into this vector, which does not change once built, so callers may keep them while
 * the program runs and must not delete them. Row order carries meaning: it is the creation order,
 * and tagsOf passes it on unchanged.
 */
#include "shared/schema/tags.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "shared/schema/names.h"

namespace zep::schema {

namespace {

using Internal::sameLetters;

// One tag as plain literals, which lets the array be constexpr and its length be checked during
// the build. TagDef has std::string members and is filled from the rows at run time.
struct Row {
    int listNo;
    const char* table;
    // Counted from 1 within the table, not over the whole list: PRAC's rows 4 to 9 have the
    // numbers 1 to 6.
    int number;
    const char* tag;
    // Parts of fixed width let keys be compared character by character: month 3 becomes " 3" and
    // sorts before "12", because a blank is lower than any digit.
    const char* key;
    // Sum of the widths of the key's parts, to be kept in step with the key by hand:
    // str(num_ewid,6) plus a 19-character date-time gives the 25 of um_zl1. A bare or upper() part
    // counts with its field's full width, so widening such a field in the table changes this
    // figure too.
    int width;
};

// Keys: str(f,n) a number right-aligned in n characters; dtoc(f) a date as yyyy.mm.dd and
// ttoc(f) a date-time as yyyy.mm.dd hh:mm:ss (the environment sets both forms); upper(f) a
// text in capitals; a bare name a text field as stored.
//
// The sets' tags are created set by set: both tags of ALG_000n, then both of PAR_000n.
constexpr Row kTags[] = {
    {1, "KODY", 1, "kody", "kod", 4},
    {2, "DZIALY", 1, "dzialy1", "kod", 7},
    {3, "DZIALY", 2, "dzialy2", "nazwa", 15},
    {4, "PRAC", 1, "prac1", "str(kod,6)", 6},
    {5, "PRAC", 2, "prac2", "upper(nazwa)", 15},
    {6, "PRAC", 3, "prac3", "grupa", 2},
    {7, "PRAC", 4, "prac4", "dzial+nazwa", 22},
    {8, "PRAC", 5, "prac5", "pesel", 11},
    {9, "PRAC", 6, "prac6", "konto", 64},
    {10, "URZAD", 1, "urzad1", "str(kod,4)", 4},
    {11, "URZAD", 2, "urzad2", "upper(nazwa)", 15},
    {12, "FREE_DAY", 1, "free_day", "str(rok,4)+str(miesiac,2)+typ_graf+STR(kod,8)", 15},
    {13, "UKL_DNI", 1, "ukl_dni", "str(kod,4)+str(rok,4)+str(miesiac,2)", 10},
    {14, "PRZERWY", 1, "przerwy1", "str(rok,4)+str(miesiac,2)+str(kod,4)+dtoc(data_od)", 20},
    {15, "PRZERWY", 2, "przerwy2", "str(kod,4)+str(rok,4)+str(miesiac,2)+dtoc(data_od)", 20},
    {16, "FUNDUSZE", 1, "fund1", "str(kod,4)", 4},
    {17, "FUNDUSZE", 2, "fund2", "nazwa", 15},
    {18, "WYPOS", 1, "wypos", "kod_wyp", 6},
    {19, "LISTA_WP", 1, "lista_wp", "str(gosc,4)", 4},
    {20, "SKLADN", 1, "skladn1", "str(pozycja,3)", 3},
    {21, "SKLADN", 2, "skladn2", "kod", 6},
    {22, "SKLADN", 3, "skladn3", "opis", 40},
    {23, "UMOWY", 1, "umowy1", "str(kod,4)+dtoc(data)", 14},
    {24, "UMOWY", 2, "umowy2", "dtoc(data)", 10},
    {25, "TABELA", 1, "tabela", "str(rok,4)", 4},
    {26, "SZABL_S", 1, "szabl_s1", "symbol", 4},
    {27, "SZABL_S", 2, "szabl_s2", "nazwa", 30},
    {28, "SZABL_SL", 1, "szabl_sl", "symbol+str(pozycja,4)+str(kod,4)", 12},
    {29, "SZABL_P", 1, "szabl_p1", "symbol", 4},
    {30, "SZABL_P", 2, "szabl_p2", "nazwa", 30},
    {31, "SZABL_PL", 1, "szabl_pl", "symbol+str(pozycja,4)+str(kod,4)", 12},
    {32, "SZABL_L", 1, "szabl_l1", "symbol", 4},
    {33, "SZABL_L", 2, "szabl_l2", "nazwa", 30},
    {34, "SZABL_LL", 1, "szabl_ll", "symbol+str(kod,4)", 8},
    {35, "LISTY_PL", 1, "listy_p1", "str(rok,4)+str(miesiac,2)+symbol", 10},
    {36, "LISTY_PL", 2, "listy_p2", "status+str(rok,4)+str(miesiac,2)+symbol", 11},
    {37, "LISTY_SK", 1, "listy_sk",
     "str(rok,4)+str(miesiac,2)+symbol+str(kod_p,4)+str(poz_s,4)+str(kod_s,4)", 22},
    {38, "ARCH_LST", 1, "arch_l1", "dtoc(data)+godz+str(num_ewid,6)", 24},
    {39, "ARCH_LST", 2, "arch_l2", "status+str(rok,4)+str(miesiac,2)+symbol", 11},
    {40, "ARCH_SKL", 1, "arch_s1", "dtoc(data)+godz+str(num_ewid,6)+str(kod_p,4)", 28},
    {41, "ARCH_SKL", 2, "arch_s2", "str(rok,4)+str(kod_p,6)", 10},
    {42, "ZAWOD", 1, "zawod1", "kod_zaw", 11},
    {43, "ZAWOD", 2, "zawod2", "nazwa", 15},
    {44, "STANOWIS", 1, "stan1", "kod_stan", 11},
    {45, "STANOWIS", 2, "stan2", "nazwa", 15},
    {46, "GMINY", 1, "gminy1", "kod_gmin", 11},
    {47, "GMINY", 2, "gminy2", "nazwa", 15},
    {48, "HIST_ZAT", 1, "hist_zat", "str(kod,4)", 4},
    {49, "HIST_LOK", 1, "hist_lok", "str(kod,4)", 4},
    {50, "LIMITY", 1, "lim1", "str(kod,6)+STR(kod_dw,3)+STR(rok,4)", 13},
    {51, "PRAC_SKL", 1, "prac_sk1", "str(kod,4)+str(skladnik,3)", 7},
    {52, "PRAC_SKL", 2, "prac_sk2", "str(skladnik,3)+str(kod,4)", 7},
    {53, "ALG_0001", 1, "al1_0001", "str(kod,3)", 3},
    {54, "ALG_0001", 2, "al2_0001", "nazwa", 40},
    {55, "PAR_0001", 1, "pr1_0001", "str(kod,3)", 3},
    {56, "PAR_0001", 2, "pr2_0001", "nazwa", 40},
    {57, "ALG_0002", 1, "al1_0002", "str(kod,3)", 3},
    {58, "ALG_0002", 2, "al2_0002", "nazwa", 40},
    {59, "PAR_0002", 1, "pr1_0002", "str(kod,3)", 3},
    {60, "PAR_0002", 2, "pr2_0002", "nazwa", 40},
    {61, "ALG_0003", 1, "al1_0003", "str(kod,3)", 3},
    {62, "ALG_0003", 2, "al2_0003", "nazwa", 40},
    {63, "PAR_0003", 1, "pr1_0003", "str(kod,3)", 3},
    {64, "PAR_0003", 2, "pr2_0003", "nazwa", 40},
    {65, "ALG_0004", 1, "al1_0004", "str(kod,3)", 3},
    {66, "ALG_0004", 2, "al2_0004", "nazwa", 40},
    {67, "PAR_0004", 1, "pr1_0004", "str(kod,3)", 3},
    {68, "PAR_0004", 2, "pr2_0004", "nazwa", 40},
    {69, "ALG_0005", 1, "al1_0005", "str(kod,3)", 3},
    {70, "ALG_0005", 2, "al2_0005", "nazwa", 40},
    {71, "PAR_0005", 1, "pr1_0005", "str(kod,3)", 3},
    {72, "PAR_0005", 2, "pr2_0005", "nazwa", 40},
    {73, "UM_ZLEC", 1, "um_zl1", "str(num_ewid,6)+TTOC(time_rej)", 25},
    {74, "UM_ZLEC", 2, "um_zl2", "STR(kontrahent,6)+DTOC(z_dnia)", 16},
    {75, "UM_ZLEC", 3, "um_zl3", "umowa+STR(kontrahent,6)", 26},
    {76, "UM_ZLEC", 4, "um_zl4", "status+DTOC(z_dnia)+STR(kontrahent,6)", 17},
    {77, "UM_ZLEC", 5, "um_zl5", "podstawa+DTOC(dnia)+STR(kontrahent,6)", 26},
};
// Adding or removing a row without changing kTagCount in the header stops the build here. The
// check counts rows; it does not notice a wrong listNo, number or width.
static_assert(std::size(kTags) == kTagCount);

} // namespace

const std::vector<TagDef>& inde_dbf_bis()
{
    // Built during the first call; the language makes other threads that arrive meanwhile wait for
    // it. Later calls return the same vector, so element addresses stay the same.
    static const std::vector<TagDef> all = [] {
        std::vector<TagDef> v;
        v.reserve(std::size(kTags));
        // The rows have no columns for unique, descending and forExpression, so these keep the
        // defaults of TagDef.
        for (const Row& r : kTags) {
            TagDef t;
            t.listNo = r.listNo;
            t.table = r.table;
            t.number = r.number;
            t.tag = r.tag;
            t.key = r.key;
            t.keyWidth = r.width;
            v.push_back(std::move(t));
        }
        return v;
    }();
    return all;
}

// Both names have to match, so a tag of another table gives 0: "prac1" is not found within
// "DZIALY".
int tagNumber(std::string_view table, std::string_view tag)
{
    for (const TagDef& t : inde_dbf_bis())
        if (sameLetters(t.table, table) && sameLetters(t.tag, tag))
            return t.number;
    return 0;
}

// Does no sorting: the result is in number order because the rows of a table stand in that order
// in kTags.
std::vector<const TagDef*> tagsOf(std::string_view table)
{
    std::vector<const TagDef*> out;
    for (const TagDef& t : inde_dbf_bis())
        if (sameLetters(t.table, table))
            out.push_back(&t);
    return out;
}

// Needs no table because tag names are unique across the list; with a duplicate, the earlier row
// would win.
const TagDef* findTag(std::string_view tag)
{
    for (const TagDef& t : inde_dbf_bis())
        if (sameLetters(t.tag, tag))
            return &t;
    return nullptr;
}

} // namespace zep::schema
