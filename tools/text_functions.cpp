/*
 * Cleans, pads, converts and checks short texts, numbers and dates, and probes serial ports. No
 * changing state is kept between calls, and edits are made on a copy, so the caller's text stays
 * as it was. szyfr_c and deszyfr_c are a pair that must share the same constant, position offset
 * and group width. TestPort turns a refusal into text through GetErrorMessage.
 */
#include "tools/text_functions.h"

#include "shared/lib/checksum.h"
#include "shared/lib/conv.h"
#include "shared/lib/fiscal.h"
#include "shared/lib/polish.h"
#include "shared/lib/rounding.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zep {
namespace {

// Tests plain ASCII ranges, so an accented letter such as ą fails and is treated as foreign by
// only_asc and check_letters.
bool isLatinOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The scramble constant: large enough that no group of a code page 1250 text goes negative.
// Characters are taken by their code page 1250 codes, as the suite's other programs store them.
constexpr int kScramble = 7919;

} // namespace

QString only_asc(const QString& text, const QString& extra)
{
    const QString allowedExtra = extra.startsWith(u'N') ? QString() : extra;
    QString out = text;
    for (QChar& c : out)
        if (!isLatinOrDigit(c) && !QStringLiteral(",.-()").contains(c) && !allowedExtra.contains(c))
            c = u'_';
    return out;
}

QString del_space(const QString& text)
{
    return del_znak(text, u' ');
}

QString rep_znak(const QString& text, QChar sought, QChar replacement)
{
    QString out = text;
    for (QChar& c : out)
        if (c == sought)
            c = replacement;
    return out;
}

QString add_zero(const QString& text)
{
    if (text.trimmed().isEmpty())
        return text;
    QString out = text;
    for (QChar& c : out) {
        if (c != u' ')
            break;
        c = u'0';
    }
    return out;
}

QString del_ch13(const QString& text)
{
    QString t = text;
    // CR LF has to be folded before the lone CR; in the other order one CR LF would become two
    // line breaks and add a blank line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString& l : lines)
        out += l + u'\r';
    return out;
}

QString check_letters(const QString& text)
{
    static const QString allowed = QStringLiteral(" =_/\\|[]{}()!#$%&^*-+,.'@`");
    QString out;
    for (const QChar c : text)
        if (isLatinOrDigit(c) || allowed.contains(c))
            out += c;
    while (out.endsWith(u' '))
        out.chop(1);
    return out.leftJustified(text.size(), u' ');
}

QString to_tel(const QString& text)
{
    const QString digits = only_dig(text);
    return digits.size() == 9 ? QStringLiteral("48") + digits : digits;
}

QString cnv_kom(const QString& text)
{
    return trans_9(trans_9(text));
}

QString round_spec(double value, int decimals)
{
    const QString four = decimalText(value, 4);
    // The tests run from four zeros down to one, because a longer run also matches the shorter
    // endings. 2.5 is written "2.5000", which ends in three zeros and needs 1 decimal; with
    // `decimals` 2 the larger wins.
    int needed = 4;
    if (four.endsWith(QStringLiteral("0000")))
        needed = 0;
    else if (four.endsWith(QStringLiteral("000")))
        needed = 1;
    else if (four.endsWith(QStringLiteral("00")))
        needed = 2;
    else if (four.endsWith(u'0'))
        needed = 3;
    return decimalText(value, std::max(needed, decimals));
}

QString dtogr(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("  .  .    ");
}

QString fk_dop(const QString& suffix)
{
    return suffix.trimmed().isEmpty() ? QString() : QStringLiteral("/") + suffix;
}

bool test_first_c(const QDateTime& a, const QDateTime& b, const QDateTime& c, const QDate& date)
{
    if (!a.isValid() && !b.isValid() && !c.isValid())
        return false;
    // Only the day is compared, and strictly, so any time on `date` itself passes; empty
    // date-times are skipped.
    for (const QDateTime& t : {a, b, c})
        if (t.isValid() && t.date() < date)
            return false;
    return true;
}

bool check_rodzaj(const QString& kind, double o, double d, double c, double m, double i)
{
    const QString k = kind.trimmed().toUpper();
    double n = i;
    if (k == QStringLiteral("O"))
        n = o;
    else if (k == QStringLiteral("D"))
        n = d;
    else if (k == QStringLiteral("C"))
        n = c;
    else if (k == QStringLiteral("M"))
        n = m;
    return n != 0;
}

QString szyfr_c(const QString& text, int length)
{
    QString out;
    // The position is subtracted as well, so equal characters give different groups: "AA" (code
    // 65) gives 7853 and 7852. Positions past the end count as code 0, so a third group would be
    // 7916.
    for (int i = 1; i <= length; ++i) {
        const int code =
            i <= text.size() ? static_cast<unsigned char>(cp1250Bytes(QString(text[i - 1])).at(0)) : 0;
        out += strzero(kScramble - i - code, 4);
    }
    return out;
}

QString deszyfr_c(const QString& digits, int length)
{
    QString out;
    for (int i = 1; i <= length; ++i) {
        bool ok = false;
        // Undoes szyfr_c: 7853 at position 1 gives 7919 - 7853 - 1 = 65. A missing or unreadable
        // group, or a code outside 0 to 255, becomes a blank.
        const int n = digits.mid((i - 1) * 4, 4).toInt(&ok);
        const int code = kScramble - n - i;
        out += ok && code >= 0 && code <= 255 ? cp1250Text(QByteArray(1, static_cast<char>(code))) : QStringLiteral(" ");
    }
    return out;
}

void decl()
{
}

QString TestPort(const QString& port)
{
    const auto error = [](int number) {
        return QStringLiteral("Error ") + QString::number(number) + QStringLiteral(". ") + GetErrorMessage(number);
    };
    QString device = port.trimmed();
    // COM1 is the first serial port; otherwise only a serial device of /dev is named (ttyS0,
    // ttyUSB0, ttyACM0 ...), never another file, a console or a pseudo-terminal.
    if (device.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        // "COM3" gives n = 3 and so /dev/ttyS2; a missing, non-numeric or non-positive number ends
        // as ENOENT.
        bool ok = false;
        const int n = device.mid(3).toInt(&ok);
        if (!ok || n <= 0)
            return error(ENOENT);
        device = QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    static const QRegularExpression serialName(QStringLiteral("^/dev/tty[A-Z][A-Za-z]*[0-9]+$"));
    if (!serialName.match(device).hasMatch())
        return error(ENOTTY);
    // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the port from becoming
    // the controlling terminal, and O_NOFOLLOW refuses a symbolic link as the last path part.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return error(errno);
    struct stat info {};
    termios settings {};
    // The error is kept here because close() may change errno. tcgetattr fails on a character
    // device that is no terminal, giving ENOTTY.
    int refused = 0;
    if (::fstat(fd, &info) != 0)
        refused = errno;
    else if (!S_ISCHR(info.st_mode) || ::tcgetattr(fd, &settings) != 0)
        refused = ENOTTY;
    ::close(fd);
    return refused ? error(refused) : QStringLiteral("Ok");
}

QString GetErrorMessage(int error)
{
    const char* text = std::strerror(error);
    if (!text || !*text)
        return QStringLiteral("[]");
    // Copied at once, since a later strerror call may overwrite the buffer it returned.
    QString s = QString::fromLocal8Bit(text).left(500);
    s.remove(QStringLiteral("\r\n"));
    return s;
}

} // namespace zep
