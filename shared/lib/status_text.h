#pragma once

#include "shared/store/status.h"

#include <QString>

namespace zep {

// A failed store status as a user reads it, in Polish: what went wrong, by the status's code,
// followed in parentheses by what its message names (the field, the record, the number that
// did not fit and its width, the file). The engine's own message is English and is never
// shown; the text begins with a small letter, to follow a prefix. Empty for success.
// "liczba nie mieści się w polu (pole KWOTA, liczba 9999999999, szerokość 6, plik "X.DBF")"
QString statusText(const store::Status& status);

} // namespace zep
