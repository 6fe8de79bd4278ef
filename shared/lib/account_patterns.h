#pragma once

#include <QString>

// Ledger accounts (15 characters, NNN-NNNN-NNNNNN: synthetic account, second and third level)
// and code patterns, where "?" stands for any character and "???-????-??????" for any account.

namespace zep {

// True when each of the first `length` characters of `pattern` is "?" or equals the text's
// character at that place (a place past the end of the text is a blank).
bool comp_str(const QString& text, const QString& pattern, int length);
// The same rule for codes.
bool por_kod(const QString& code, const QString& pattern, int length);
// The account with "-" at positions 4 and 9 and every other blank of its first 15 characters
// turned into "0".
QString fill_knt(const QString& account);
// Whether the account matches the pattern; `strict` also asks for the level the pattern's
// length names (3: a synthetic account alone; 8: a second-level account).
bool test_zgod(const QString& account, const QString& pattern, bool strict = false);
// Passes the include patterns a and b (either, when both are given; the one given, when only
// one is) and matches neither exclude pattern c nor d. An empty pattern or one equal to
// "???-????-??????" imposes nothing.
bool test_zgod4(const QString& account, const QString& a, const QString& b, const QString& c,
                const QString& d);

} // namespace zep
