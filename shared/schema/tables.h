#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/field.h"

// The tables of the container ZEP.DBC as the program defines them. Structure verification
// creates and converts every table from these definitions; nothing else describes the
// layout of the data folder's tables.

namespace zep::schema {

// One field as its definition gives it. `width` is the definition's width: 8 for D and T,
// 0 for a memo (the record then holds the memo's block number, see storedLength).
struct FieldDef {
    std::string name; // upper case, at most 10 characters
    char type = 'C';  // C, N, D, T or M
    int width = 0;
    int decimals = 0;

    // Bytes the field takes in a record: the width, or 4 for a memo reference.
    int storedLength() const;
    // The definition text "NAME,T,W" or, for a number with decimals, "NAME,T,W,D".
    std::string text() const;

    bool operator==(const FieldDef&) const = default;
};

// The field as a table header describes it, placed at `offset` (1 is the first field, the
// deletion byte being at 0).
store::FieldDesc toFieldDesc(const FieldDef& field, std::uint32_t offset);

struct TableDef {
    std::string name;  // as the table list gives it: "PRAC", "ALG_0003"
    std::string alias; // the name the running program opens it under; empty when no window
                       // opens it ("ALG" and "PAR" for the sets, one open at a time)
    std::vector<FieldDef> fields;

    // The deletion byte plus every field's stored length.
    int recordLength() const;
    bool hasMemo() const;
    // The field of that name, whatever its letter case; nullptr when the table has none.
    const FieldDef* field(std::string_view name) const;
    // The header layout: fields in order with their offsets.
    std::vector<store::FieldDesc> layout() const;
};

inline constexpr int kTableCount = 52;

// The 52 tables in the order of creation, verification, re-adding and reindexing.
const std::vector<TableDef>& tables();

// The table list: the 52 names in the same order.
std::vector<std::string> def_bazy();

// The field texts of one table ("KWOTA,N,12,2"), in field order; empty for a name without a
// definition. Names are matched exactly (capitals). One definition serves SZABL_S, SZABL_P
// and SZABL_L; one serves SZABL_SL, SZABL_PL and SZABL_LL; ALGORYTM's serves every name that
// begins with "ALG_", PARAMETR's every name that begins with "PAR_".
std::vector<std::string> def_baza(std::string_view name);

// The table of the list with that name, whatever its letter case; nullptr for any other.
const TableDef* findTable(std::string_view name);

// Reads one definition text as structure verification does: the text is split at every
// comma and every point, blanks anywhere are dropped; the first part is the name, the second
// the type, the third the width, and all further parts together the decimals (0 when there
// are none). Gives nothing when the name, the type or the width is missing, or when the width
// or the decimals are not digits.
std::optional<FieldDef> parseFieldText(std::string_view text);

} // namespace zep::schema
