/*
 * Checks the table list and the tag list against figures and texts written out a second time here,
 * so a change to either list has to be made in both places. The Tables tests compare names,
 * aliases, fields, record layout and the reading of definition texts. The Tags tests check
 * numbering and names, then measure the keys twice: with readKey, a small parser of its own, and
 * with the store's KeyExpr. For sample values, record builds the bytes of a stored record and
 * keyOf runs the tag's key over them, which ties table layout, tag key and key evaluation
 * together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/keyexpr.h"

using namespace zep::schema;

namespace {

// Takes its argument by value and changes that copy, so callers can pass a field or tag name
// straight from the lists.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Lets the tests use a table without a null check: a missing one throws, which GoogleTest reports
// as a failure of the running test with the table's name, instead of a null dereference.
const TableDef& table(const std::string& name)
{
    const TableDef* t = findTable(name);
    if (!t)
        throw std::runtime_error("no table " + name);
    return *t;
}

std::vector<std::string> fieldNames(const TableDef& t, std::size_t count)
{
    std::vector<std::string> names;
    // Stops at the end of the table as well as at count, so a table with too few fields gives a
    // shorter list and fails the comparison rather than being read out of bounds.
    for (std::size_t i = 0; i < count && i < t.fields.size(); ++i)
        names.push_back(t.fields[i].name);
    return names;
}

// Reads a tag key as the index compiles it: parts joined by "+", each a text field as
// stored, upper(text field), str(number field, width), dtoc(date field) or ttoc(date-time
// field). Gives the key's width, or nothing (with the reason) when a part names no field of
// the table or does not fit its field's type.
struct KeyReading {
    // Set only after the whole key has been read; while it is empty, problem tells why.
    std::optional<int> width;
    std::string problem;
};

// Walks the key once from left to right, with pos as the cursor shared by the lambdas. For
// "str(rok,4)+symbol" it reads "str", the field, the comma, "4" and the bracket, adds 4, steps
// over the plus, then adds the width of SYMBOL.
KeyReading readKey(const TableDef& t, const std::string& key)
{
    KeyReading r;
    int width = 0;
    std::size_t pos = 0;
    // Takes letters, digits and underscores from pos on and leaves pos at the first other
    // character. The result is empty when there is none, and the same lambda reads function names,
    // field names and widths.
    auto ident = [&]() {
        std::string s;
        while (pos < key.size() &&
               (std::isalnum(static_cast<unsigned char>(key[pos])) || key[pos] == '_'))
            s += key[pos++];
        return s;
    };
    // Returns a copy of r whose width is still empty, so a failure halfway never hands out the sum
    // reached so far.
    auto fail = [&](const std::string& why) {
        r.problem = why;
        return r;
    };
    while (pos < key.size()) {
        std::string word = ident();
        if (word.empty())
            return fail("expected a name at " + std::to_string(pos));
        // An opening bracket right after the word makes it a function name; otherwise the word is
        // itself a field.
        if (pos < key.size() && key[pos] == '(') {
            ++pos;
            // The keys write functions in both cases, str and STR, dtoc and DTOC, so the name is
            // compared in capitals.
            const std::string fn = upper(word);
            // Keys name fields in lower case while the tables hold them in capitals, so this
            // lookup relies on field() accepting either.
            const FieldDef* f = t.field(ident());
            if (!f)
                return fail("unknown field inside " + word);
            if (fn == "STR") {
                if (f->type != 'N' || pos >= key.size() || key[pos] != ',')
                    return fail("str() needs a number field and a width");
                ++pos;
                std::string digits = ident();
                // all_of is true for an empty range, so the emptiness test is needed to keep
                // "str(kod,)" from reaching stoi, which throws on an empty text.
                const bool number = !digits.empty() &&
                                    std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
                                        return std::isdigit(c) != 0;
                                    });
                if (!number)
                    return fail("str() width is not a number");
                // The width asked for in str() counts, not the field's own: arch_s2 takes KOD_P, a
                // field of 4, with str(kod_p,6) and so adds 6.
                width += std::stoi(digits);
            } else if (fn == "DTOC") {
                if (f->type != 'D')
                    return fail("dtoc() of a field that is not a date");
                // Length of yyyy.mm.dd, although the field itself takes 8 bytes in the record.
                width += 10;
            } else if (fn == "TTOC") {
                if (f->type != 'T')
                    return fail("ttoc() of a field that is not a date-time");
                // Ten characters of date, one blank and eight of hh:mm:ss.
                width += 19;
            } else if (fn == "UPPER") {
                if (f->type != 'C')
                    return fail("upper() of a field that is not text");
                width += f->width;
            } else {
                return fail("unknown function " + word);
            }
            // Shared by the four functions: each branch above leaves pos just behind its last
            // argument, so the bracket must stand here.
            if (pos >= key.size() || key[pos] != ')')
                return fail("missing )");
            ++pos;
        } else {
            const FieldDef* f = t.field(word);
            if (!f)
                return fail("unknown field " + word);
            if (f->type != 'C')
                return fail("bare field " + word + " is not text");
            width += f->width;
        }
        if (pos < key.size()) {
            if (key[pos] != '+')
                return fail("expected + at " + std::to_string(pos));
            ++pos;
        }
    }
    r.width = width;
    return r;
}

// A stored record of `t`: blanks, with the given fields written as the table stores them
// (numbers right-aligned, texts blank-padded).
using Values = std::vector<std::pair<std::string, std::string>>;

// Builds the record from t.layout(), so a wrong offset there shows up as a wrong key. Names are
// compared exactly and must be in capitals; a name the table lacks is passed over and its value
// does not appear. Each value must fit its field, since the padding is an unsigned difference.
std::string record(const TableDef& t, const Values& values)
{
    // The first byte belongs to no field: it is the deletion mark, and a blank there means a
    // record that is not deleted.
    std::string rec(static_cast<std::size_t>(t.recordLength()), ' ');
    for (const auto& f : t.layout())
        for (const auto& [name, value] : values)
            if (name == f.name) {
                // Blanks in front of a number: "12" in a field of 4 gives 2, so the text starts
                // two bytes after the field's offset. Texts start at the offset itself and keep
                // their blanks behind.
                const std::size_t pad = f.length - value.size();
                rec.replace(f.offset + (f.type == 'N' ? pad : 0), value.size(), value);
            }
    return rec;
}

// Gives the key that the tag's expression makes from rec. A failure comes back as text in place of
// the key, so the caller's comparison fails and prints the reason.
std::string keyOf(const TagDef& tag, const std::string& rec)
{
    const TableDef& t = table(tag.table);
    const auto layout = t.layout();
    auto expr = zep::store::KeyExpr::compile(tag.key, layout);
    if (!expr)
        return "compile: " + expr.status().message();
    // The view holds the address of layout and a pointer to the bytes of rec, so both must outlive
    // the evaluate call; that is why layout is a local variable and not a temporary.
    zep::store::RecordView view{&layout, rec.data(), static_cast<std::uint32_t>(rec.size()), 1};
    std::string key;
    const auto st = expr->evaluate(view, key);
    return st ? key : "evaluate: " + st.message();
}

} // namespace

TEST(Tables, ListHoldsTheFiftyTwoTablesInCreationOrder)
{
    const std::vector<std::string> expected = {
        "KODY",     "STREFY",   "TYPY_PL",  "TYPY_KL",  "DUMMY",    "DUMMY_U",  "DUMMY_P",
        "DZIALY",   "FREE_DAY", "LUN",      "PRAC",     "BANK",     "URZAD",    "WYPOS",
        "LISTA_WP", "SKLADN",   "UMOWY",    "PRZERWY",  "TABELA",   "SZABL_S",  "SZABL_P",
        "SZABL_L",  "SZABL_SL", "SZABL_PL", "SZABL_LL", "LISTY_PL", "LISTY_SK", "ARCH_LST",
        "ARCH_SKL", "ZAWOD",    "HIST_ZAT", "HIST_LOK", "ALGORYTM", "PARAMETR", "PRAC_SKL",
        "UKL_DNI",  "STANOWIS", "GMINY",    "FUNDUSZE", "LIMITY",   "UM_ZLEC",  "UM_LISTY",
        "ALG_0001", "ALG_0002", "ALG_0003", "ALG_0004", "ALG_0005", "PAR_0001", "PAR_0002",
        "PAR_0003", "PAR_0004", "PAR_0005",
    };
    EXPECT_EQ(def_bazy(), expected);
    // An ASSERT rather than an EXPECT, because the loop below indexes tables() by the length of
    // expected.
    ASSERT_EQ(tables().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(tables()[i].name, expected[i]);
}

// Each table with its alias and the list numbers of its tags, as the table list gives them.
TEST(Tables, AliasesAndTagsMatchTheTableList)
{
    struct Case {
        const char* table;
        const char* alias;
        std::vector<int> tags;
    };
    // Aliases are not unique: the five ALG_ tables share "ALG" and the five PAR_ tables share
    // "PAR". Tags follow their own order, not that of the tables: FREE_DAY stands before PRAC
    // here, yet its tag 12 comes after PRAC's 4 to 9.
    const std::vector<Case> cases = {
        {"KODY", "KODY", {1}},
        {"STREFY", "", {}},
        {"TYPY_PL", "", {}},
        {"TYPY_KL", "", {}},
        {"DUMMY", "", {}},
        {"DUMMY_U", "", {}},
        {"DUMMY_P", "", {}},
        {"DZIALY", "DZ", {2, 3}},
        {"FREE_DAY", "DAY", {12}},
        {"LUN", "LUN", {}},
        {"PRAC", "PRAC", {4, 5, 6, 7, 8, 9}},
        {"BANK", "", {}},
        {"URZAD", "URZ", {10, 11}},
        {"WYPOS", "", {18}},
        {"LISTA_WP", "", {19}},
        {"SKLADN", "SKL", {20, 21, 22}},
        {"UMOWY", "", {23, 24}},
        {"PRZERWY", "PRW", {14, 15}},
        {"TABELA", "", {25}},
        {"SZABL_S", "SZ_S", {26, 27}},
        {"SZABL_P", "SZ_P", {29, 30}},
        {"SZABL_L", "SZ_L", {32, 33}},
        {"SZABL_SL", "SZ_SL", {28}},
        {"SZABL_PL", "SZ_PL", {31}},
        {"SZABL_LL", "SZ_LL", {34}},
        {"LISTY_PL", "LST", {35, 36}},
        {"LISTY_SK", "LSS", {37}},
        {"ARCH_LST", "A_LST", {38, 39}},
        {"ARCH_SKL", "A_SKL", {40, 41}},
        {"ZAWOD", "ZW", {42, 43}},
        {"HIST_ZAT", "", {48}},
        {"HIST_LOK", "", {49}},
        {"ALGORYTM", "", {}},
        {"PARAMETR", "", {}},
        {"PRAC_SKL", "PSKL", {51, 52}},
        {"UKL_DNI", "UDN", {13}},
        {"STANOWIS", "ST", {44, 45}},
        {"GMINY", "GM", {46, 47}},
        {"FUNDUSZE", "", {16, 17}},
        {"LIMITY", "LIM", {50}},
        {"UM_ZLEC", "UMZ", {73, 74, 75, 76, 77}},
        {"UM_LISTY", "UML", {}},
        {"ALG_0001", "ALG", {53, 54}},
        {"ALG_0002", "ALG", {57, 58}},
        {"ALG_0003", "ALG", {61, 62}},
        {"ALG_0004", "ALG", {65, 66}},
        {"ALG_0005", "ALG", {69, 70}},
        {"PAR_0001", "PAR", {55, 56}},
        {"PAR_0002", "PAR", {59, 60}},
        {"PAR_0003", "PAR", {63, 64}},
        {"PAR_0004", "PAR", {67, 68}},
        {"PAR_0005", "PAR", {71, 72}},
    };
    ASSERT_EQ(cases.size(), tables().size());
    std::size_t tagged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(table(c.table).alias, c.alias);
        // Comparing whole lists of numbers catches a missing tag, an extra one and a changed order
        // alike; a table without tags must give an empty list.
        std::vector<int> listNos;
        for (const TagDef* t : tagsOf(c.table))
            listNos.push_back(t->listNo);
        EXPECT_EQ(listNos, c.tags);
        tagged += c.tags.empty() ? 0 : 1;
    }
    // 52 tables less the 11 with an empty tag list above.
    EXPECT_EQ(tagged, 41u);
    EXPECT_EQ(inde_dbf_bis().size(), 77u);
}

TEST(Tables, FieldCountsAndRecordLengthsAreThoseStated)
{
    struct Case {
        const char* table;
        std::size_t fields;
        int recordLength; // 0: not stated
    };
    const std::vector<Case> cases = {
        {"PRAC", 96, 0},     {"FREE_DAY", 130, 0}, {"UKL_DNI", 45, 0}, {"KODY", 22, 0},
        {"DZIALY", 10, 170}, {"URZAD", 8, 0},      {"PRZERWY", 11, 0}, {"LIMITY", 5, 22},
        {"ZAWOD", 4, 0},     {"STANOWIS", 4, 0},   {"GMINY", 4, 0},    {"LISTY_PL", 16, 0},
        {"ARCH_LST", 19, 0}, {"LISTY_SK", 14, 0},  {"ARCH_SKL", 17, 0}, {"UM_ZLEC", 54, 0},
        {"UMOWY", 20, 0},    {"SKLADN", 22, 0},    {"LUN", 32, 0},     {"UM_LISTY", 4, 0},
        {"PRAC_SKL", 6, 0},  {"SZABL_S", 7, 0},    {"SZABL_SL", 4, 0}, {"ALGORYTM", 4, 0},
        {"PARAMETR", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(table(c.table).fields.size(), c.fields);
        // Zero marks a length that is not stated, so the comparison is made for DZIALY and LIMITY
        // alone.
        if (c.recordLength) {
            EXPECT_EQ(table(c.table).recordLength(), c.recordLength);
        }
    }
}

TEST(Tables, FieldsAreOnesTheEngineWrites)
{
    for (const TableDef& t : tables()) {
        SCOPED_TRACE(t.name);
        // Started anew for each table, as the same field name may occur in several tables but not
        // twice in one.
        std::set<std::string> seen;
        for (const FieldDef& f : t.fields) {
            SCOPED_TRACE(f.name);
            EXPECT_FALSE(f.name.empty());
            EXPECT_LE(f.name.size(), 10u);
            EXPECT_EQ(f.name, upper(f.name));
            // insert reports false in second when the name is already there, which is how a
            // repeated field is found.
            EXPECT_TRUE(seen.insert(f.name).second) << "field twice";
            switch (f.type) {
            case 'C':
                EXPECT_GE(f.width, 1);
                EXPECT_LE(f.width, 254);
                EXPECT_EQ(f.decimals, 0);
                break;
            case 'N':
                EXPECT_GE(f.width, 1);
                EXPECT_LE(f.width, 20);
                // A number without decimals needs no point, so the limit is applied to the others:
                // N,12,2 leaves 9 digits before the point.
                if (f.decimals > 0) {
                    EXPECT_LE(f.decimals, f.width - 2); // room for the point and a digit
                }
                break;
            case 'D':
            case 'T':
                EXPECT_EQ(f.width, 8);
                EXPECT_EQ(f.decimals, 0);
                break;
            case 'M':
                // The definition gives a memo no width of its own; the layout test expects 4 bytes
                // for it in the record.
                EXPECT_EQ(f.width, 0);
                break;
            default:
                ADD_FAILURE() << "type " << f.type;
            }
        }
        EXPECT_LE(t.fields.size(), 200u); // the definition array of the verification
    }
}

TEST(Tables, OnlyPracHasAMemo)
{
    for (const TableDef& t : tables())
        EXPECT_EQ(t.hasMemo(), t.name == "PRAC") << t.name;
    const FieldDef* memo = table("PRAC").field("INF_DOD");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->type, 'M');
}

TEST(Tables, LayoutPlacesFieldsAfterTheDeletionByte)
{
    for (const TableDef& t : tables()) {
        SCOPED_TRACE(t.name);
        const auto layout = t.layout();
        ASSERT_EQ(layout.size(), t.fields.size());
        // Byte 0 is the deletion mark, so the first field starts at 1. The loop keeps its own
        // running sum and compares each offset with it, which would reveal a gap or an overlap.
        std::uint32_t offset = 1;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            EXPECT_EQ(layout[i].name, t.fields[i].name);
            EXPECT_EQ(layout[i].type, t.fields[i].type);
            EXPECT_EQ(layout[i].offset, offset);
            EXPECT_EQ(layout[i].decimals, t.fields[i].decimals);
            EXPECT_EQ(layout[i].length, t.fields[i].type == 'M' ? 4 : t.fields[i].width);
            offset += layout[i].length;
        }
        // After the last field the sum is the full record length, deletion byte included.
        EXPECT_EQ(static_cast<int>(offset), t.recordLength());
    }
    const auto dz = table("DZIALY").layout();
    EXPECT_EQ(dz.back().name, "KONTO");
    // With the record length of 170 stated for DZIALY, an offset of 155 leaves 15 bytes for this
    // last field.
    EXPECT_EQ(dz.back().offset, 155u);
}

TEST(Tables, StatedFieldFacts)
{
    EXPECT_EQ(fieldNames(table("LISTY_PL"), 6),
              (std::vector<std::string>{"SYMBOL", "NAZWA", "ROK", "MIESIAC", "ILOSC", "STATUS"}));
    EXPECT_EQ(fieldNames(table("ARCH_LST"), 6),
              (std::vector<std::string>{"SYMBOL", "NAZWA", "ILOSC", "STATUS", "ROK", "MIESIAC"}));

    // Closed list values: the open list's fields in the same order, then the closing stamp.
    const TableDef& sk = table("LISTY_SK");
    const TableDef& askl = table("ARCH_SKL");
    // Must hold before the lines below: std::equal reads as many fields from askl as sk has, and
    // the indexes 14 to 16 need the three extra ones.
    ASSERT_EQ(askl.fields.size(), sk.fields.size() + 3);
    EXPECT_TRUE(std::equal(sk.fields.begin(), sk.fields.end(), askl.fields.begin()));
    EXPECT_EQ(askl.fields[14], (FieldDef{"DATA", 'D', 8, 0}));
    EXPECT_EQ(askl.fields[15], (FieldDef{"GODZ", 'C', 8, 0}));
    EXPECT_EQ(askl.fields[16], (FieldDef{"NUM_EWID", 'N', 6, 0}));

    struct Case {
        const char* table;
        FieldDef field;
    };
    // A field name does not fix its type or width: PODSTAWA is text in UM_ZLEC and a number in
    // UMOWY, and KOD is 6 wide in PRAC but 8 in FREE_DAY.
    const std::vector<Case> cases = {
        {"LISTY_SK", {"KOD_P", 'N', 4, 0}},      {"PRAC", {"KOD", 'N', 6, 0}},
        {"UM_ZLEC", {"PODSTAWA", 'C', 10, 0}},   {"UMOWY", {"PODSTAWA", 'N', 12, 2}},
        {"FREE_DAY", {"KOD", 'N', 8, 0}},        {"LIMITY", {"KOD", 'N', 6, 0}},
        {"UKL_DNI", {"KOD", 'N', 6, 0}},         {"PRAC_SKL", {"WARTOSC", 'N', 14, 4}},
        {"ALGORYTM", {"ALGORYTM", 'C', 254, 0}}, {"ALGORYTM", {"WARTOSC", 'N', 19, 5}},
        {"PARAMETR", {"WARTOSC", 'N', 14, 6}},   {"UM_ZLEC", {"DATA_REJ", 'T', 8, 0}},
        {"SKLADN", {"KWOTA", 'N', 12, 2}},       {"LUN", {"ILOSC", 'N', 16, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field.name);
        const FieldDef* f = table(c.table).field(c.field.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(*f, c.field);
    }
    EXPECT_EQ(table("UM_ZLEC").fields.back().name, "DUMMY");
    EXPECT_EQ(table("PRAC").fields.back().name, "KONTO_LUN");
    // Indexes count from 0, so this is the 66th field. Inserting a field earlier in the table
    // would shift it and fail here.
    EXPECT_EQ(table("FREE_DAY").fields[65].name, "T_00");
    EXPECT_EQ(table("FREE_DAY").fields[127].name, "DO_31");
    EXPECT_GE(table("KODY").field("PASWORD")->width, 12);
    for (const char* name : {"ZAWOD", "STANOWIS", "GMINY"})
        EXPECT_EQ(table(name).field("DATA_REJ"), nullptr) << name;
}

TEST(Tables, SharedDefinitionsServeEveryName)
{
    struct Case {
        const char* name;
        const char* sameAs;
    };
    const std::vector<Case> cases = {
        {"SZABL_P", "SZABL_S"},  {"SZABL_L", "SZABL_S"},   {"SZABL_PL", "SZABL_SL"},
        {"SZABL_LL", "SZABL_SL"}, {"ALG_0001", "ALGORYTM"}, {"ALG_0003", "ALGORYTM"},
        {"ALG_0005", "ALGORYTM"}, {"PAR_0002", "PARAMETR"}, {"PAR_0005", "PARAMETR"},
        {"ALG_9999", "ALGORYTM"}, {"PAR_X", "PARAMETR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, two unknown names would pass the next comparison, since both give an empty
        // definition.
        EXPECT_FALSE(def_baza(c.sameAs).empty());
        EXPECT_EQ(def_baza(c.name), def_baza(c.sameAs));
        // ALG_9999 and PAR_X have a definition through their prefix without being in the table
        // list, so there may be no table to compare.
        if (const TableDef* t = findTable(c.name)) {
            EXPECT_EQ(t->fields, table(c.sameAs).fields);
        }
    }
    EXPECT_EQ(def_baza("ALGORYTM"),
              (std::vector<std::string>{"KOD,N,3", "NAZWA,C,40", "ALGORYTM,C,254",
                                        "WARTOSC,N,19,5"}));
}

TEST(Tables, NamesWithoutADefinition)
{
    // def_baza is exact about letter case, so "prac" has no definition, while findTable below
    // accepts it. "ALG" and "PAR0001" show that the shared definitions need the underscore after
    // the prefix.
    for (const char* name : {"", "NIEMA", "prac", "ALG", "PAR0001", "SZABL_X", "AKUKU"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(def_baza(name).empty());
    }
    EXPECT_EQ(findTable("NIEMA"), nullptr);
    EXPECT_EQ(findTable("ALG_0009"), nullptr);
    ASSERT_NE(findTable("prac"), nullptr);
    EXPECT_EQ(findTable("prac")->name, "PRAC");
    EXPECT_EQ(findTable("Free_Day")->name, "FREE_DAY");
}

TEST(Tables, DefinitionTextsReadBackAsTheirFields)
{
    // Round trip: each text from def_baza, put through parseFieldText, must give the same field
    // that tables() holds, in the same position.
    for (const TableDef& t : tables()) {
        SCOPED_TRACE(t.name);
        const std::vector<std::string> texts = def_baza(t.name);
        ASSERT_EQ(texts.size(), t.fields.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto f = parseFieldText(texts[i]);
            // Stops the test before the optional is dereferenced, and prints the text that could
            // not be read.
            ASSERT_TRUE(f) << texts[i];
            EXPECT_EQ(*f, t.fields[i]);
        }
    }
}

TEST(Tables, ReadingADefinitionText)
{
    struct Case {
        const char* text;
        std::optional<FieldDef> field;
    };
    // Blanks are dropped even inside a name, a point separates like a comma, and a missing or
    // empty decimals part counts as 0. A missing width, an empty name or type, a figure that is
    // not a number and one too large for a 32-bit int give no field at all.
    const std::vector<Case> cases = {
        {"KWOTA,N,12,2", FieldDef{"KWOTA", 'N', 12, 2}},
        {" KWOTA , N , 12 , 2 ", FieldDef{"KWOTA", 'N', 12, 2}},
        {"KWOTA,N,12.2", FieldDef{"KWOTA", 'N', 12, 2}},
        {"KOD,C,4", FieldDef{"KOD", 'C', 4, 0}},
        {"K OD, C,4 ", FieldDef{"KOD", 'C', 4, 0}},
        {"KOD,C,4,", FieldDef{"KOD", 'C', 4, 0}},
        {"INF_DOD,M,0", FieldDef{"INF_DOD", 'M', 0, 0}},
        {"X,N,5,1,2", FieldDef{"X", 'N', 5, 12}}, // further parts make one figure
        {"KOD,C", std::nullopt},
        {"KOD", std::nullopt},
        {",C,4", std::nullopt},
        {"KOD,,4", std::nullopt},
        {"KOD,C,X", std::nullopt},
        {"KOD,N,5,X", std::nullopt},
        {"KOD,C,99999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFieldText(c.text), c.field);
    }
}

TEST(Tags, NumbersFollowTheListWithinEachTable)
{
    const auto& tags = inde_dbf_bis();
    ASSERT_EQ(tags.size(), 77u);
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(tags[i].tag);
        EXPECT_EQ(tags[i].listNo, static_cast<int>(i) + 1);
        // A new map entry starts at 0, so the first tag of a table is expected to be 1 and the
        // next 2: DZIALY's rows 2 and 3 must have the numbers 1 and 2, without gaps.
        EXPECT_EQ(tags[i].number, ++seen[tags[i].table]);
        EXPECT_EQ(tagNumber(tags[i].table, tags[i].tag), tags[i].number);
        EXPECT_NE(findTable(tags[i].table), nullptr);
        EXPECT_FALSE(tags[i].unique);
        EXPECT_FALSE(tags[i].descending);
        EXPECT_TRUE(tags[i].forExpression.empty());
    }
}

TEST(Tags, NamesAreUniqueAcrossTheContainer)
{
    std::set<std::string> names;
    for (const TagDef& t : inde_dbf_bis()) {
        // Compared in capitals because findTag ignores letter case: two names differing in case
        // alone would leave the second out of its reach.
        EXPECT_TRUE(names.insert(upper(t.tag)).second) << t.tag;
        EXPECT_LE(t.tag.size(), 10u) << t.tag; // the index file's tag directory
        // Compares addresses, so findTag must return the list's own element and not a copy or an
        // earlier tag.
        EXPECT_EQ(findTag(upper(t.tag)), &t);
    }
}

TEST(Tags, KeysNameFieldsOfTheirTableAndHaveTheStatedWidth)
{
    for (const TagDef& t : inde_dbf_bis()) {
        SCOPED_TRACE(t.tag + ": " + t.key);
        const KeyReading r = readKey(table(t.table), t.key);
        // The width exists only when the key was read to its end; otherwise the reason from
        // readKey is printed and the test stops.
        ASSERT_TRUE(r.width) << r.problem;
        EXPECT_EQ(*r.width, t.keyWidth);
        EXPECT_LE(t.keyWidth, 240); // longest key a compound index takes
    }
}

TEST(Tags, KeysCompileAgainstTheTableLayout)
{
    for (const TagDef& t : inde_dbf_bis()) {
        SCOPED_TRACE(t.tag + ": " + t.key);
        // The same keys again, now through the store's own compiler: its key length must agree
        // with the stated width, which the test above compares with readKey's sum.
        auto expr = zep::store::KeyExpr::compile(t.key, table(t.table).layout());
        ASSERT_TRUE(expr) << expr.status().message();
        EXPECT_TRUE(expr->characterKey());
        EXPECT_EQ(expr->keyLength(), t.keyWidth);
    }
}

TEST(Tags, StatedKeys)
{
    struct Case {
        const char* tag;
        Values values;
        const char* key;
    };
    // The first key is made of "2017", " 3", "LP03", "  12", "   5" and " 100", 22 characters
    // without separators. A stored date 20170331 appears as 2017.03.31, and KOD_P "12" takes 4
    // characters in arch_s1 but 6 in arch_s2.
    const std::vector<Case> cases = {
        {"listy_sk",
         {{"ROK", "2017"}, {"MIESIAC", "3"}, {"SYMBOL", "LP03"}, {"KOD_P", "12"},
          {"POZ_S", "5"}, {"KOD_S", "100"}},
         "2017 3LP03  12   5 100"},
        {"free_day", {{"ROK", "2017"}, {"MIESIAC", "3"}, {"TYP_GRAF", "F"}, {"KOD", "0"}},
         "2017 3F       0"},
        {"free_day", {{"ROK", "2017"}, {"MIESIAC", "3"}, {"TYP_GRAF", "P"}, {"KOD", "12"}},
         "2017 3P      12"},
        {"arch_s1",
         {{"DATA", "20170331"}, {"GODZ", "12:05:00"}, {"NUM_EWID", "7"}, {"KOD_P", "12"}},
         "2017.03.3112:05:00     7  12"},
        {"arch_s2", {{"ROK", "2017"}, {"KOD_P", "12"}}, "2017    12"},
        {"lim1", {{"KOD", "12"}, {"KOD_DW", "1"}, {"ROK", "2017"}}, "    12  12017"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const TagDef* tag = findTag(c.tag);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(keyOf(*tag, record(table(tag->table), c.values)), c.key);
    }
}

TEST(Tags, StatedOrders)
{
    struct Case {
        const char* table;
        int number;
        const char* tag;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"PRAC", 1, "prac1", "str(kod,6)"},
        {"PRAC", 2, "prac2", "upper(nazwa)"},
        {"PRAC", 5, "prac5", "pesel"},
        {"ARCH_SKL", 1, "arch_s1", "dtoc(data)+godz+str(num_ewid,6)+str(kod_p,4)"},
        {"ARCH_SKL", 2, "arch_s2", "str(rok,4)+str(kod_p,6)"},
        {"UM_ZLEC", 1, "um_zl1", "str(num_ewid,6)+TTOC(time_rej)"},
        {"ALG_0003", 2, "al2_0003", "nazwa"},
        {"PAR_0005", 1, "pr1_0005", "str(kod,3)"},
        {"SZABL_LL", 1, "szabl_ll", "symbol+str(kod,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto tags = tagsOf(c.table);
        // Numbers start at 1 and the vector at 0, so tag n is element n - 1; this check keeps that
        // index within the list.
        ASSERT_GE(static_cast<int>(tags.size()), c.number);
        EXPECT_EQ(tags[c.number - 1]->tag, c.tag);
        EXPECT_EQ(tags[c.number - 1]->key, c.key);
    }
    EXPECT_EQ(tagsOf("prac").size(), 6u);
    EXPECT_EQ(tagNumber("Prac", "PRAC5"), 5);
    // "pesel" is the key of prac5 and not a tag name, so it has no number. In the next line the
    // tag exists, but in another table.
    EXPECT_EQ(tagNumber("PRAC", "pesel"), 0);
    EXPECT_EQ(tagNumber("DZIALY", "prac1"), 0);
    EXPECT_TRUE(tagsOf("LUN").empty());
    EXPECT_EQ(findTag("nie_ma"), nullptr);
}
