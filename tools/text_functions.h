#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Small text, number and date functions shared by the suite's programs. Each takes its
// arguments by value and returns a new value.

namespace zep {

// Every character that is not a digit, a Latin letter, one of ",.-()" or one of `extra` turned
// into "_" (blanks too); the length stays. An `extra` beginning with "N" adds nothing.
QString only_asc(const QString& text, const QString& extra = QString());
QString del_space(const QString& text);
// Every `sought` replaced by `replacement`, each position of the text examined once.
QString rep_znak(const QString& text, QChar sought, QChar replacement);
// Leading blanks turned into "0"; an all-blank text stays as it is.
QString add_zero(const QString& text);
// The lines (split at CR LF, CR or LF) without the blank lines at the end, each followed by
// CR; empty text when all are blank.
QString del_ch13(const QString& text);
// Only digits, Latin letters, the blank and = _ / \ | [ ] { } ( ) ! # $ % & ^ * - + , . ' @ `,
// trimmed at the end and padded with blanks to the length of `text`.
QString check_letters(const QString& text);

// Only the digits; nine digits get "48" in front.
QString to_tel(const QString& text);
// The last nine digits of the text in their order (all of them when fewer).
QString cnv_kom(const QString& text);

// `value` rounded to the larger of `decimals` and the decimals it needs when written with
// four (0 to 4), as text with that many decimals: 2.5, 2 gives "2.50"; 1.23456, 0 "1.2346".
QString round_spec(double value, int decimals);
// dd.mm.yyyy
QString dtogr(const QDate& date);
// "/" and the suffix; empty text for an empty suffix.
QString fk_dop(const QString& suffix);
// False when all three date-times are empty or any non-empty one falls before `date`.
bool test_first_c(const QDateTime& a, const QDateTime& b, const QDateTime& c, const QDate& date);
// False when the number that belongs to `kind` ("O" o, "D" d, "C" c, "M" m, any other i) is 0.
bool check_rodzaj(const QString& kind, double o, double d, double c, double m, double i);

// The reversible scrambling of a short text into 4 x `length` digits, and back.
QString szyfr_c(const QString& text, int length);
QString deszyfr_c(const QString& digits, int length);

// Nothing to prepare here: the serial-port test below calls the system directly.
void decl();
// "Ok" when the serial port can be opened, else "Error ", the system's error number, ". " and
// its message. The port is COM1 ... (the system's ttyS0 ...) or a serial device of /dev such as
// /dev/ttyUSB0; any other name or file, or a device that is no serial line, is refused with the
// error of a device that is not a terminal.
QString TestPort(const QString& port);
// The system's message for an error number, at most 500 characters; "[]" when it has none.
QString GetErrorMessage(int error);

} // namespace zep
