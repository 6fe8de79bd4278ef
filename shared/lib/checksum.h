#pragma once

#include <QByteArray>
#include <QString>

namespace zep {

// Checks and encoders for texts exchanged with other programs, devices and services.
// Text is taken as its code page 1250 bytes wherever bytes count (see polish.h).

// True when the control-sum file `fileName` (a path as settings write it, through the path
// layer) carries a control-sum trailer that matches its counted lines. Lines end with CR LF
// and are read up to 250 characters. Counted are, in mode "T", the lines whose first 6
// characters are not all blank, in any other mode those whose first 6 characters read as a
// number other than 0. A counted line whose characters 8 to 13 are "C_SUM=" is the trailer
// (the last one wins): its characters 1 to 6 give the number of lines, 14 to 25 the sum of
// the byte codes of those lines without their trailing blanks, CR and LF. A file that cannot
// be read, or that has no trailer (an empty file among them), is not correct.
bool check_c_sum(const QString& fileName, const QString& mode = QStringLiteral("N"));

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final XOR) of the text's
// bytes, in upper-case hexadecimal without leading zeros, "00" for 0: "123456789" gives
// "31C3", "abc" gives "9DD6".
QString sum_16(const QString& text);

// The text's bytes encoded in UTF-8 as if each byte were the ISO 8859-1 character of the
// same number (the bytes are not recoded from 1250 first): below 128 copied, others as
// two bytes.
QByteArray utf8encode(const QString& text);

// The text with & < > ' " \ / replaced by "&amp;" "&lt;" "&gt;" "&apos;" "&quot;" "&bsol;"
// "&sol;".
QString s_xml(const QString& text);

// Up to nine digits of the text, taken from its end towards its beginning.
QString trans_9(const QString& text);

// The digits 0 to 9 of the text, in their order.
QString only_dig(const QString& text);

// `number` right-aligned in `width` with `decimals` (as `str` writes it), leading blanks cut,
// the decimal point turned into a comma: 1234.5 in 10 with 2 decimals gives "1234,50". With
// 0 decimals there is no point and the whole number stays as written.
QString val_coma(double number, int width, int decimals);

// The trimmed text with its Polish letters made plain, keeping only a-z, A-Z, 0-9, the blank
// and , / ! ? .: "Łódź, ul. Żółta 5/7" gives "Lodz, ul. Zolta 5/7".
QString only_pl(const QString& text);

} // namespace zep
