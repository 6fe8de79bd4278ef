/*
 * Turns numbers, dates, times and short texts into texts of a fixed width or pattern, and reads
 * some of them back. `str` settles rounding, width and overflow, and `strzero` and `kw_krop` only
 * rework its text, while `transform` fills a display mask by its own rules. The numeric date
 * formats are each a call of `datePattern`, so the empty date is handled there, and `dat8` and
 * `dat8pl` put `beforeFloor` in front of it. `vals` and `new_godz` read their numbers through
 * `val`. `sdate` takes its value from the registry of public variables.
 */
#include "shared/lib/conv.h"

#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"

#include <cmath>
#include <cstdlib>

namespace zep {

namespace {

// The 2 is a least width, not a limit: 7 gives 07, while 123 would come out whole.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString fourDigits(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Compares with the ASCII range because `QChar::isDigit` also accepts digits of other scripts,
// which `val` could not narrow to a `char` unchanged.
bool asciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool asciiAlnum(QChar c)
{
    return asciiDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The date's parts in the order that `order` names them ('y' four digits, 'Y' the last two,
// 'm', 'd'), joined by `sep`; the empty date gives the same shape in blanks.
QString datePattern(const QDate& date, const char* order, QChar sep)
{
    QString out;
    for (const char* p = order; *p; ++p) {
        // A null `sep` means no separator: "Ymd" gives 240305 for 5 March 2024, and 24.03.05 when
        // `sep` is a dot.
        if (p != order && sep != QChar())
            out += sep;
        QString part;
        switch (*p) {
        case 'y': part = date.isValid() ? fourDigits(date.year()) : QStringLiteral("    "); break;
        case 'Y':
            part = date.isValid() ? fourDigits(date.year()).right(2) : QStringLiteral("  ");
            break;
        case 'm': part = date.isValid() ? twoDigits(date.month()) : QStringLiteral("  "); break;
        default: part = date.isValid() ? twoDigits(date.day()) : QStringLiteral("  "); break;
        }
        out += part;
    }
    return out;
}

// Before this day the declaration formats know no date.
bool beforeFloor(const QDate& date)
{
    // The limit day itself passes, the day before it does not.
    return !date.isValid() || date < QDate(1410, 7, 15);
}

// Calendar days and clock times are counted apart, so time zones and clock changes do not enter:
// 23:30 to 00:15 of the next day is 86400 - 83700 = 2700 seconds.
qint64 wallSecs(const QDateTime& from, const QDateTime& to)
{
    return from.date().daysTo(to.date()) * 86400 + from.time().secsTo(to.time());
}

} // namespace

// ---- Numbers ----

QString str(double value, int width, int decimals)
{
    if (width < 1)
        return {};
    // NaN and the infinities have no digits to show and fall through to the asterisks.
    if (std::isfinite(value)) {
        // Each pass rounds the original value again instead of cutting the longer text, so the
        // whole part may grow on the way: 9.996 in width 4 with 3 decimals tries 9.996, then
        // 10.00, and settles on 10.0.
        for (int dec = decimals > 0 ? decimals : 0; dec >= 0; --dec) {
            const QString text = decimalText(value, dec);
            if (text.size() <= width)
                return text.rightJustified(width, u' ');
        }
    }
    return QString(width, u'*');
}

QString strzero(double value, int width, int decimals)
{
    QString text = str(value, width, decimals);
    for (QChar& c : text) {
        if (c != u' ')
            break;
        c = u'0';
    }
    return text;
}

QString transzero(double value, const QString& picture)
{
    // Tests the value before rounding, so 0.001 through "9.99" is shown as 0.00 and not as blanks.
    if (value == 0)
        return QString(picture.size(), u' ');
    return transform(value, picture);
}

QString transform(double value, const QString& picture)
{

    const auto isDigitPlace = [](QChar c) { return c == u'9' || c == u'#'; };
    const qsizetype point = picture.indexOf(u'.');
    // With no point in the mask the whole part runs to its end, and the loop over the decimals
    // below has nothing to do.
    const qsizetype wholeEnd = point < 0 ? picture.size() : point;
    int wholePlaces = 0;
    int decimals = 0;
    for (qsizetype i = 0; i < picture.size(); ++i)
        if (isDigitPlace(picture[i]))
            ++(i < wholeEnd ? wholePlaces : decimals);

    // Rounding comes before the whole digits are counted, because it can add one: 9.99 in "9.9"
    // becomes 10.0, needs two whole places and gives "***".
    const QString figure = decimalText(value, decimals);
    const bool negative = figure.startsWith(u'-');
    const QString unsignedFigure = negative ? figure.mid(1) : figure;
    const qsizetype figPoint = unsignedFigure.indexOf(u'.');
    const QString whole = figPoint < 0 ? unsignedFigure : unsignedFigure.left(figPoint);
    const QString fraction = figPoint < 0 ? QString() : unsignedFigure.mid(figPoint + 1);
    // The minus sign needs a digit place of its own, and commas do not count as places: -12 does
    // not fit "99".
    if (whole.size() + (negative ? 1 : 0) > wholePlaces)
        return QString(picture.size(), u'*');

    QString out = picture;
    // Whole part, filled from the point leftwards; the minus sign takes the first free place
    // left of the digits, and a thousands mark shows only with a digit on its left.
    qsizetype next = whole.size() - 1;
    // Starts as true for a number without a minus, so the sign branch is never taken for it.
    bool signPlaced = !negative;
    // -123 in "9,999": 3, 2 and 1 fill the last three places, the comma has no digit left for its
    // left side and takes the minus, and the first place turns blank, giving " -123".
    for (qsizetype i = wholeEnd - 1; i >= 0; --i) {
        const QChar c = picture[i];
        if (!isDigitPlace(c) && c != u',')
            continue;
        if (isDigitPlace(c) && next >= 0) {
            out[i] = whole[next--];
        } else if (c == u',' && next >= 0) {
            out[i] = u',';
        } else if (!signPlaced) {
            out[i] = u'-';
            signPlaced = true;
        } else {
            out[i] = u' ';
        }
    }
    // Decimal part, from the point rightwards.
    qsizetype taken = 0;
    // Reads one digit of `fraction` for each place, which relies on `decimalText` having written
    // exactly `decimals` of them.
    for (qsizetype i = wholeEnd + 1; i < picture.size(); ++i)
        if (isDigitPlace(picture[i]))
            out[i] = fraction[taken++];
    return out;
}

QString kw_krop(double amount, int width, int decimals)
{
    QString text = str(amount, width, decimals);
    text.remove(u' ');
    text.replace(u'.', u',');
    return text;
}

// Copies only the characters that may form a plain decimal number and leaves the conversion to
// `strtod`, which therefore never sees an exponent or a hexadecimal prefix: "1e5" gives 1 and
// "0x10" gives 0.
double val(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QByteArray number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number.append(char(text[i++].unicode()));
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (asciiDigit(c)) {
            digits = true;
            number.append(char(c.unicode()));
        } else if (c == u'.' && !point) {
            point = true;
            number.append('.');
        } else {
            break;
        }
    }
    // A lone sign or point has been copied by now but is no number.
    if (!digits)
        return 0;
    return std::strtod(number.constData(), nullptr);
}

double vals(const QString& text)
{
    QString t = text.trimmed();
    // Later commas stay and end the reading: "1,234,5" becomes "1.234,5" and gives 1.234.
    const qsizetype comma = t.indexOf(u',');
    if (comma >= 0)
        t[comma] = u'.';
    return val(t);
}

double CharToBin(const QString& text)
{
    const QByteArray bytes = cp1250Bytes(text);
    double sum = 0;
    double weight = 1;
    for (char b : bytes) {
        // Without the cast, bytes from 128 up would count as negative where `char` is signed.
        sum += static_cast<unsigned char>(b) * weight;
        weight *= 256;
    }
    return sum;
}

// ---- Dates ----

int dni_mies(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    // The day before the first of the next month: December looks at January of next year.
    const QDate next = month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1);
    // For February 2024 one day back from 1 March gives 29. A year that `QDate` does not have,
    // such as 0, ends as 0 days.
    return next.isValid() ? next.addDays(-1).day() : 0;
}

QString mies(int month)
{
    static const char16_t* const names[] = {
        u"STYCZEŃ", u"LUTY",     u"MARZEC",      u"KWIECIEŃ", u"MAJ",      u"CZERWIEC",
        u"LIPIEC",  u"SIERPIEŃ", u"WRZESIEŃ",    u"PAŹDZIERNIK", u"LISTOPAD", u"GRUDZIEŃ"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(names[month - 1]);
}

QString dzien(const QDate& date)
{
    static const char16_t* const names[] = {u"niedziela", u"poniedziałek", u"wtorek",
                                            u"środa",     u"czwartek",     u"piątek",
                                            u"sobota"};
    if (!date.isValid())
        return QString(12, u' ');
    // `dayOfWeek` runs from 1 for Monday to 7 for Sunday; the remainder moves Sunday to 0, where
    // the table begins.
    return QString::fromUtf16(names[date.dayOfWeek() % 7]).leftJustified(12, u' ');
}

QString dzien_de(const QDate& date)
{
    static const char* const names[] = {"Sonntag",   "Montag",  "Dienstag", "Mittwoch",
                                        "Donerstag", "Freitag", "Samstag"};
    if (!date.isValid())
        return QString(12, u' ');
    return QString::fromLatin1(names[date.dayOfWeek() % 7]).leftJustified(12, u' ');
}

QString dtoc(const QDate& date)
{
    return datePattern(date, "ymd", u'.');
}

QString dat6(const QDate& date)
{
    return datePattern(date, "Ymd", QChar());
}

QString dat8pl(const QDate& date)
{
    return beforeFloor(date) ? QString(8, u' ') : datePattern(date, "dmy", QChar());
}

QString dat8(const QDate& date)
{
    return beforeFloor(date) ? QString(8, u' ') : datePattern(date, "ymd", QChar());
}

QString sdat(const QDate& date)
{
    return datePattern(date, "Ymd", u'.');
}

QString datpl(const QDate& date)
{
    return datePattern(date, "dmy", u'.');
}

QString datplk(const QDate& date)
{
    return datePattern(date, "dmy", u'-');
}

QString usdat(const QDate& date)
{
    return datePattern(date, "mdy", u'.');
}

QString usdat2(const QDate& date)
{
    return datePattern(date, "dmy", u'/');
}

QString dat_kres(const QDate& date)
{
    return datePattern(date, "ymd", u'-');
}

int rto2(const QDate& date)
{
    return date.isValid() ? date.year() % 100 : 0;
}

QDateTime ctot1(const QString& text)
{
    if (text.size() < 14)
        return {};
    // Every character is checked first because `toInt` would also accept a sign or blanks within a
    // part. Characters after the fourteenth are ignored.
    for (int i = 0; i < 14; ++i)
        if (!asciiDigit(text[i]))
            return {};
    const auto num = [&](int from, int len) { return text.mid(from, len).toInt(); };
    const QDate date(num(0, 4), num(4, 2), num(6, 2));
    const QTime time(num(8, 2), num(10, 2), num(12, 2));
    // Fourteen digits may still name no real moment, such as 30 February or hour 25.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDate sdate()
{
    return pub().date(QStringLiteral("glob_dzis"));
}

// ---- Times ----

double count_godz(double h1, double m1, double s1, double h2, double m2, double s2)
{
    // Both times belong to the same day and nothing wraps at midnight: 22:00 to 06:00 gives -16.
    return ((h2 * 3600 + m2 * 60 + s2) - (h1 * 3600 + m1 * 60 + s1)) / 3600;
}

QString new_godz(const QString& start, int minutes)
{
    const QString from = start.contains(u' ') ? QStringLiteral("06:00") : start;
    // `val` stops at the colon, so a start written "8:30" still gives hour 8.
    int hour = int(val(from.left(2)));
    if (hour > 21)
        hour = 6;
    int minute = int(val(from.right(2)));
    if (minute > 59)
        minute = 0;

    int hours = minutes / 60;
    // Both parts are below 60, so one carry is enough: 08:50 + 20 makes 70, that is 10 minutes and
    // one more hour, 09:10.
    int rest = minutes % 60 + minute;
    if (rest >= 60) {
        rest -= 60;
        ++hours;
    }
    hours += hour;
    // Only the hour is compared, so ends up to 22:59 are returned as they are.
    if (hours > 22)
        return QStringLiteral("06:00");
    return twoDigits(hours) + u':' + twoDigits(rest);
}

QString dif_time(const QDateTime& first, const QDateTime& second)
{
    const qint64 secs = wallSecs(first, second);
    const qint64 dist = secs < 0 ? -secs : secs;
    // Equal moments count as not late. The seconds left over are dropped: 5400 seconds late gives
    // "po terminie - godzin: 1 minut: 30".
    QString out = secs > 0 ? QStringLiteral("po terminie - ") : QString();
    out += QStringLiteral("godzin: %1 minut: %2").arg(dist / 3600).arg(dist % 3600 / 60);
    return out;
}

// ---- Text ----

QString cnv_nip(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (asciiAlnum(c))
            out += c;
    // The last argument makes `leftJustified` cut longer texts as well as pad shorter ones.
    return out.leftJustified(13, u' ', true);
}

QString fill_space(const QString& text)
{
    QString out = text;
    out.replace(u' ', u'_');
    return out;
}

QString cnv_kres(const QString& text)
{
    QString out = text;
    out.replace(u'|', QChar(13));
    return out;
}

QString no_krop(const QString& text)
{
    QString out = text;
    while (out.size() > 1 && (out.back() == u' ' || out.back() == u'.'))
        out.chop(1);
    return out;
}

bool test_dos(const QString& text)
{
    QString t = text;
    // Strips blanks only, so a trailing tab or line end makes the test below fail.
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!asciiAlnum(c))
            return false;
    return true;
}

} // namespace zep
