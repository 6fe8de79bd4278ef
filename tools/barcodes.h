#pragma once

#include <QByteArray>
#include <QString>

// EAN-8 and EAN-13 codes: check digits, bar patterns ("1" a dark module, "0" a light one) and
// bar images.

namespace zep {

// The check digit of a 7- or 12-digit body, "!" for any other length (a character that is
// not a digit counts as 0).
QString k_sum(const QString& code);
// True when the code has 8 or 13 characters and ends with its check digit.
bool check_ean(const QString& code);
// The 67-module EAN-8 / 95-module EAN-13 pattern of a code with or without its check digit
// (a missing one is appended, a present one kept unchecked); `glob_bar` gets the whole code.
// Empty text, `glob_bar` unchanged, for a code of another length.
QString gen_ean8(const QString& code);
QString gen_ean13(const QString& code);
// The JPEG bytes (quality 80) of the bars of `pattern`: modules `moduleWidth` pixels wide
// (at least 1), bars 50 x `heightFactor` (at least 0.5) high, guard bars 5 x `heightFactor`
// longer, a white margin of 10 around. `digits` is accepted and changes nothing. The image is
// encoded in memory: no file is left anywhere.
QByteArray draw_ean(const QString& pattern, int moduleWidth, double heightFactor, bool digits = false);

} // namespace zep
