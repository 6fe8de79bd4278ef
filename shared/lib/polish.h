#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zep {

// Texts of the program are code page 1250 on disk and QString (Unicode) in memory; each
// character of a QString stands for one code page 1250 byte. Text that came from the DOS
// version holds code page 852 or Mazovia bytes read as if they were 1250, so its "letters"
// are what those bytes mean in 1250 until it is recoded.

// Code page 1250 bytes of `text`. A character that the page cannot hold becomes "?"; the five
// bytes that the page leaves undefined are carried by the C1 controls U+0081, U+0083,
// U+0088, U+0090 and U+0098, so bytes read with `cp1250Text` come back unchanged.
QByteArray cp1250Bytes(const QString& text);
// The same, but nothing when a character has no place in the page (no "?" stands in).
std::optional<QByteArray> cp1250BytesExact(const QString& text);
// `bytes` read as code page 1250 (undefined bytes as the C1 control of the same number).
QString cp1250Text(const QByteArray& bytes);

// The letter list of a code page, as the suite initialisation keeps it in `s_win`, `s_lat`,
// `s_maz` and `s_npl`: the codes of the 18 Polish letters in the order ę Ę ó Ó ą Ą ś Ś ł Ł
// ż Ż ź Ź ć Ć ń Ń, each as three decimal digits followed by "|" (72 characters). `codePage`
// is read as `cnv_pl` reads a target: "W" 1250, "M" Mazovia, "L" 852, anything else plain.
QString polishCodeList(const QString& codePage);

// Recodes the 18 Polish letters of `text` from the code page `source` to `target` ("W" code
// page 1250, "L" code page 852, "M" Mazovia, "N" plain letters, judged by the first
// character). A source other than "W" or "M" is read as 852 ("N" included); a target other
// than "W", "M" or "L" gives plain letters. Every other character stays; the length is kept.
// Empty text, or text of blanks only, gives empty text.
// This form works on the code page 1250 reading of the text: 852 and Mazovia letters are the
// 1250 characters of their bytes, both in and out.
QString cnv_pl(const QString& text, const QString& source, const QString& target);
// The same on bytes: for printers and files that want 852, Mazovia or plain bytes
// (`cnv_pl(cp1250Bytes(text), "W", "L")`) and for raw bytes of DOS tables.
QByteArray cnv_pl(const QByteArray& text, const QString& source, const QString& target);

// `text` in capitals, the Polish letters included; the length is kept.
QString up_pl(const QString& text);

// `amount` in Polish words, as printed after the figure: "złotych jeden tysiąc dwieście
// trzydzieści cztery/groszy pięćdziesiąt". `currency` counts as the zloty when it is a piece
// of "PLN|ZLP|ZL | ZL" (PLN, ZLP, "ZL ", " ZL", ZL ...); the text then begins with "złotych",
// otherwise with the currency as passed. A negative amount adds "_minus" to that word; zero
// gives " zero" after it. The amount is taken to 2 decimals (sign and zero judged on that);
// digits above the billions are not spoken.
// The short form is used when `shortForm` is "T" or when LANG.GER stands in the data folder
// (the current folder): the amount with 2 decimals, each digit of its whole part as its word
// followed by " * " (a minus as "-"), then " * ", the two decimal digits, " /100 " and the
// currency: -120.5 gives "-jeden * dwa * zero *  * 50 /100 ZL ". Its digit words are the
// public variables `dr_zam_0`..`dr_zam_9`, read through the registry, which refuses them
// (throws PublicVars::UndeclaredVariable) while nobody declares them.
QString slownie(double amount, const QString& currency = QStringLiteral("ZL "),
                const QString& shortForm = QString());

// The words of one group of three digits, 1 to 999 (the last three digits of the whole part
// of `number`); empty text for 0. `form` receives the form that the group asks of the noun
// after it: 1 singular ("tysiąc"), 2 after two to four ("tysiące"), 3 after five and more
// ("tysięcy"), 0 for an empty group.
QString slowo(double number, int& form);
QString slowo(double number);

// The place of the German counterpart of `slownie`; it spells nothing and gives empty text.
QString wortlich(double amount);

} // namespace zep
