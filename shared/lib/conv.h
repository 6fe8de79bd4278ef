#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zep {

// The conversions with which keys, file names, printouts and declaration fields are built.
// They depend only on their arguments and on the environment: dates as text are yyyy.mm.dd,
// times 24-hour. Payroll formulas and report layouts call them by name, so each keeps its
// name and a plain signature. Numbers are rounded decimal-exactly (rounding.h).

// ---- Numbers ----

// xBase STR(): `value` rounded to `decimals` and right-aligned in `width` with leading
// blanks. When the text is too long only because of its decimals, fewer decimals are shown
// (none and no point at the last); when the whole part with its sign does not fit, the text
// is `width` asterisks. Empty text for a width below 1.
QString str(double value, int width = 10, int decimals = 0);

// `value` as `str` writes it, every leading blank turned into "0" up to the first other
// character: 7 in 4 gives 0007, 1.5 in 5 with 2 decimals 01.50, -5 in 3 gives 0-5, and a
// value too wide gives asterisks (12345 in 4: ****).
QString strzero(double value, int width, int decimals = 0);

// As many blanks as `picture` has characters when `value` is 0, else `value` through the
// display mask `picture`: 9 and # hold digits, "." the decimal point, "," a thousands mark
// (a blank while no digit stands to its left), every other character is copied. A value whose
// whole part does not fit gives the mask's length in asterisks.
QString transzero(double value, const QString& picture);
// xBase TRANSFORM() of a number: as transzero, but 0 goes through the mask too.
QString transform(double value, const QString& picture);

// `str(amount, width, decimals)` without blanks, a comma in place of the decimal point
// (1234.5 in 8 with 2 decimals: 1234,50). With 0 decimals there is no point and the whole
// number stays as it is; a value too wide stays asterisks.
QString kw_krop(double amount, int width, int decimals);

// xBase VAL(): the number that `text` begins with (after leading blanks: an optional sign,
// digits, one point and further digits); 0 when it begins with no number.
double val(const QString& text);

// The number that the trimmed `text` reads as after its first comma has become a point:
// "12,5" gives 12.5, reading stops at the first character that cannot continue the number,
// text that does not begin with a number gives 0.
double vals(const QString& text);

// The unsigned number whose bytes, least significant first, are the text's code page 1250
// bytes: "AB" gives 65 + 66 * 256 = 16961. Exact up to 6 characters.
double CharToBin(const QString& text);

// ---- Dates ----

// Days of `month` (1..12) of `year`, leap years as the calendar has them; 0 outside 1..12.
int dni_mies(int year, int month);

// "STYCZEŃ" .. "GRUDZIEŃ" for 1..12, empty text for any other month.
QString mies(int month);

// The weekday's Polish name in lower case padded to 12 characters ("niedziela" ..
// "sobota"); `dzien_de` the German one ("Sonntag" .. "Samstag", "Donerstag" as the printed
// forms always had it). 12 blanks for the empty date.
QString dzien(const QDate& date);
QString dzien_de(const QDate& date);

// The date as yyyy.mm.dd, the empty date as "    .  .  " (blanks for the digits).
QString dtoc(const QDate& date);

QString dat6(const QDate& date);     // yymmdd; 6 blanks for the empty date
QString dat8pl(const QDate& date);   // DDMMYYYY; 8 blanks for empty and before 1410.07.15
QString dat8(const QDate& date);     // YYYYMMDD; as dat8pl
QString sdat(const QDate& date);     // yy.mm.dd
QString datpl(const QDate& date);    // dd.mm.yyyy
QString datplk(const QDate& date);   // dd-mm-yyyy
QString usdat(const QDate& date);    // mm.dd.yyyy
QString usdat2(const QDate& date);   // dd/mm/yyyy
QString dat_kres(const QDate& date); // yyyy-mm-dd
// The formats without a floor give the empty date their shape with blanks for the digits.

// The last two digits of the year; 0 for the empty date.
int rto2(const QDate& date);

// The date-time spelt by 14 digits yyyymmddhhmmss; a null QDateTime when they spell none.
// The value is a wall-clock date-time (held as UTC, so that every clock time exists).
QDateTime ctot1(const QString& text);

// The date on which the program was started (`glob_dzis`, set by the suite initialisation;
// the registry throws PublicVars::UndeclaredVariable before it is declared).
QDate sdate();

// ---- Times ----

// Hours, as a fraction, from the first time of day to the second: negative when the second
// is earlier.
double count_godz(double h1, double m1, double s1, double h2, double m2, double s2);

// The end, as hh:mm, of a stretch of `minutes` from `start` (hh:mm) in the day schedule of
// 06:00 to 22:00: a start holding a blank counts as 06:00, a start hour above 21 as 6 and
// start minutes above 59 as 0; an end hour above 22 gives "06:00". 08:10 + 20 is 08:30,
// 21:30 + 120 is 06:00, 23:15 + 30 is 06:45.
QString new_godz(const QString& start, int minutes);

// "godzin: H minut: M" of the distance between two date-times (whole hours and the whole
// minutes left), preceded by "po terminie - " when `second` is later than `first`.
QString dif_time(const QDateTime& first, const QDateTime& second);

// ---- Text ----

// One of two values, both worked out by the caller before the choice. `if` is a keyword
// here, so the procedure is spelt `if_`; formulas reach it by the name "if".
template <typename T>
T if_(bool condition, const T& whenTrue, const T& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

// Only the ASCII digits and letters of `text`, in their order, padded with blanks or cut to
// exactly 13 characters: "123-456-78-90" gives "1234567890   ".
QString cnv_nip(const QString& text);

QString fill_space(const QString& text); // every blank turned into "_"
QString cnv_kres(const QString& text);   // every "|" turned into a carriage return

// `text` without its trailing blanks and dots, keeping at least one character:
// "Sp. z o.o. " gives "Sp. z o.o", "." stays ".".
QString no_krop(const QString& text);

// True when `text` without trailing blanks is not empty and holds only ASCII digits and
// letters (a leading or inner blank gives false).
bool test_dos(const QString& text);

} // namespace zep
