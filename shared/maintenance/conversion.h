#pragma once

#include "shared/store/field.h"
#include "shared/store/value.h"

#include <optional>
#include <vector>

// Carrying a table's records into another layout of the same table, field by field by name.
// A value is carried only when the new field holds it unchanged: text that would be cut, a
// number that would be rounded or would overflow, text that is not a number or a date for a
// number or date field, a time of day that a date field cannot hold - none of these fit, and
// the conversion that meets one must stop rather than lose it.

namespace zep::maintenance {

// The value a field laid out as `to` takes for `value`, read from a field laid out as `from`;
// nullopt when it does not fit. An empty value (blank text, blank number, empty date) always
// fits and gives the empty value of the new type. Text of a C field is taken without its
// trailing blanks; widths count the bytes of code page 1250.
//   C/M -> C/M  the text (C: at most the new width)
//   N   -> N    the number, when the new width and decimals write it without rounding
//   N   -> C    the number as the old field wrote it, without the leading blanks
//   C   -> N    the text when it is a number as a whole, written as above
//   D   -> C    yyyy.mm.dd;  C -> D  yyyy.mm.dd or yyyymmdd of a real day
//   D  <-> T    the day at midnight; a T value with a time of day does not fit a D field
//   T   -> C    yyyy.mm.dd hh:mm:ss (whole seconds only)
//   L   -> L;   any other pair fits only when empty.
std::optional<store::Value> carryValue(const store::Value& value, const store::FieldDesc& from,
                                       const store::FieldDesc& to);

// Whether a value is empty: blank text, a blank number, an empty date or date and time.
bool isEmptyValue(const store::Value& value);

// Whether a table laid out as `stored` already has the layout `defined`: the same fields in
// the same order with the same names (ignoring case), types, widths and decimals (a memo
// field's reference width is the engine's own). System fields of the header are not counted.
bool sameLayout(const std::vector<store::FieldDesc>& stored,
                const std::vector<store::FieldDesc>& defined);

} // namespace zep::maintenance
