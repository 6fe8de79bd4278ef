#include "shared/lib/polish.h"

#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>

namespace zep {

namespace {

// Code page 1250, bytes 0x80..0xFF; the undefined bytes as the C1 control of their number.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160,
    0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
    0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
    0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
    0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
    0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The byte of a character in code page 1250, or -1 when the page has none.
int cp1250Byte(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80)
        return u;
    for (int i = 0; i < 128; ++i)
        if (kCp1250High[i] == u)
            return 0x80 + i;
    return -1;
}

QChar cp1250Char(unsigned char b)
{
    return b < 0x80 ? QChar(char16_t(b)) : QChar(kCp1250High[b - 0x80]);
}

// The 18 letters in the order ę Ę ó Ó ą Ą ś Ś ł Ł ż Ż ź Ź ć Ć ń Ń.
using Letters = std::array<unsigned char, 18>;
constexpr Letters kWin = {234, 202, 243, 211, 185, 165, 156, 140, 179,
                          163, 191, 175, 159, 143, 230, 198, 241, 209};
constexpr Letters kLat = {169, 168, 162, 224, 165, 164, 152, 151, 136,
                          157, 190, 189, 171, 141, 134, 143, 228, 227};
constexpr Letters kMaz = {145, 144, 162, 163, 134, 143, 158, 152, 146,
                          156, 167, 161, 166, 160, 141, 149, 164, 165};
constexpr Letters kNpl = {'e', 'E', 'o', 'O', 'a', 'A', 's', 'S', 'l',
                          'L', 'z', 'Z', 'z', 'Z', 'c', 'C', 'n', 'N'};

QChar first(const QString& code)
{
    return code.isEmpty() ? QChar() : code.front();
}

const Letters& sourceList(const QString& source)
{
    const QChar c = first(source);
    if (c == u'W')
        return kWin;
    if (c == u'M')
        return kMaz;
    return kLat;
}

const Letters& targetList(const QString& target)
{
    const QChar c = first(target);
    if (c == u'W')
        return kWin;
    if (c == u'M')
        return kMaz;
    if (c == u'L')
        return kLat;
    return kNpl;
}

// The place of `b` in `list`, or -1. A list may hold a code twice (plain z, Z); the first
// place decides, which is the one the lists were built to be read by.
int placeOf(const Letters& list, int b)
{
    for (int i = 0; i < 18; ++i)
        if (list[std::size_t(i)] == b)
            return i;
    return -1;
}

bool blankOnly(const QString& text)
{
    for (QChar c : text)
        if (c != u' ')
            return false;
    return true;
}

} // namespace

QByteArray cp1250Bytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int b = cp1250Byte(ch);
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

QString cp1250Text(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(cp1250Char(static_cast<unsigned char>(b)));
    return out;
}

QString polishCodeList(const QString& codePage)
{
    QString out;
    for (unsigned char c : targetList(codePage))
        out += QStringLiteral("%1|").arg(int(c), 3, 10, QLatin1Char('0'));
    return out;
}

QString cnv_pl(const QString& text, const QString& source, const QString& target)
{
    if (blankOnly(text))
        return {};
    const Letters& from = sourceList(source);
    const Letters& to = targetList(target);
    QString out = text;
    for (QChar& ch : out) {
        const int place = placeOf(from, cp1250Byte(ch));
        if (place >= 0)
            ch = cp1250Char(to[std::size_t(place)]);
    }
    return out;
}

QByteArray cnv_pl(const QByteArray& text, const QString& source, const QString& target)
{
    bool blank = true;
    for (char c : text)
        blank = blank && c == ' ';
    if (blank)
        return {};
    const Letters& from = sourceList(source);
    const Letters& to = targetList(target);
    QByteArray out = text;
    for (char& c : out) {
        const int place = placeOf(from, static_cast<unsigned char>(c));
        if (place >= 0)
            c = char(to[std::size_t(place)]);
    }
    return out;
}

QString up_pl(const QString& text)
{
    QString out = text;
    for (QChar& ch : out)
        ch = ch.toUpper();
    return out;
}

QString slowo(double number, int& form)
{
    static const char16_t* const hundreds[] = {
        u"sto", u"dwieście", u"trzysta", u"czterysta", u"pięćset",
        u"sześćset", u"siedemset", u"osiemset", u"dziewięćset"};
    static const char16_t* const teens[] = {
        u"jedenaście", u"dwanaście", u"trzynaście", u"czternaście", u"piętnaście",
        u"szesnaście", u"siedemnaście", u"osiemnaście", u"dziewiętnaście"};
    static const char16_t* const tens[] = {
        u"dziesięć", u"dwadzieścia", u"trzydzieści", u"czterdzieści", u"pięćdziesiąt",
        u"sześćdziesiąt", u"siedemdziesiąt", u"osiemdziesiąt", u"dziewięćdziesiąt"};
    static const char16_t* const units[] = {
        u"jeden", u"dwa", u"trzy", u"cztery", u"pięć", u"sześć", u"siedem", u"osiem",
        u"dziewięć"};

    form = 0;
    const double whole = std::trunc(std::fabs(number));
    const int group = int(std::fmod(whole, 1000.0));
    const int h = group / 100;
    const int t = group / 10 % 10;
    const int u = group % 10;

    QStringList words;
    if (h != 0) {
        words << QString::fromUtf16(hundreds[h - 1]);
        form = 3;
    }
    if (t == 1 && u != 0) {
        words << QString::fromUtf16(teens[u - 1]);
        form = 3;
        return words.join(u' ');
    }
    if (t != 0) {
        words << QString::fromUtf16(tens[t - 1]);
        form = 3;
    }
    if (u != 0) {
        words << QString::fromUtf16(units[u - 1]);
        if (u == 1)
            form = group == 1 ? 1 : 3;
        else
            form = u <= 4 ? 2 : 3;
    }
    return words.join(u' ');
}

QString slowo(double number)
{
    int form = 0;
    return slowo(number, form);
}

namespace {

QString shortWords(double amount, const QString& currency)
{
    const QString figure = decimalText(amount, 2);
    QString out;
    for (QChar c : figure) {
        if (c == u'.')
            break;
        if (c == u'-')
            out += u'-';
        else if (c.isDigit())
            out += pub().text(QStringLiteral("dr_zam_") + c) + QStringLiteral(" * ");
    }
    out += QStringLiteral(" * ") + figure.mid(figure.indexOf(u'.') + 1) +
           QStringLiteral(" /100 ") + currency;
    return out;
}

} // namespace

QString slownie(double amount, const QString& currency, const QString& shortForm)
{
    if (shortForm == QStringLiteral("T") ||
        QFileInfo::exists(findFile(QDir::currentPath(), QStringLiteral("LANG.GER"))))
        return shortWords(amount, currency);

    // xBase's $ operator: an empty text is no piece of another.
    const bool zloty = !currency.isEmpty() &&
                       QStringLiteral("PLN|ZLP|ZL | ZL").contains(currency);
    const double rounded = roundDecimal(amount, 2);
    QString out = zloty ? QStringLiteral("złotych") : currency;
    if (rounded < 0)
        out += QStringLiteral("_minus");
    if (rounded == 0)
        return out + QStringLiteral(" zero");

    // The figure to 2 decimals, read as digits, so that no binary fraction creeps in.
    const QString figure = decimalText(std::fabs(rounded), 2);
    const qsizetype point = figure.indexOf(u'.');
    QString whole = figure.left(point);
    if (whole.size() > 12)
        whole = whole.right(12);
    whole = whole.rightJustified(12, u'0');
    const int grosze = figure.mid(point + 1).toInt();

    static const char16_t* const nouns[3][3] = {
        {u"miliard", u"miliardy", u"miliardów"},
        {u"milion", u"miliony", u"milionów"},
        {u"tysiąc", u"tysiące", u"tysięcy"},
    };
    for (int g = 0; g < 4; ++g) {
        const int group = whole.mid(g * 3, 3).toInt();
        if (group == 0)
            continue;
        int form = 0;
        out += u' ' + slowo(group, form);
        if (g < 3 && form > 0)
            out += u' ' + QString::fromUtf16(nouns[g][form - 1]);
    }
    if (grosze != 0) {
        out += u'/';
        if (zloty)
            out += QStringLiteral("groszy");
        out += u' ' + slowo(grosze);
    }
    return out;
}

QString wortlich(double)
{
    return {};
}

} // namespace zep
