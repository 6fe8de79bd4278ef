/*
 * Turns EAN-8 and EAN-13 codes into strings of dark and light modules and paints such a string as
 * a JPEG held in memory. The generators first complete the code with its check digit, publish it
 * in a public variable, then join the digit patterns between the guard bars. The drawing step sees
 * just the pattern, so it tells the two kinds of code apart by length.
 */
#include "tools/barcodes.h"

#include "shared/lib/pubvars.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace zep {
namespace {

// Seven modules for each digit, indexed by the digit's value; the left half draws from this set
// and, in EAN-13, from the next one too.
constexpr std::array<const char*, 10> kL{"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr std::array<const char*, 10> kG{"0100111", "0110011", "0011011", "0100001", "0011101",
                                         "0111001", "0000101", "0010001", "0001001", "0010111"};
constexpr std::array<const char*, 10> kR{"1110010", "1100110", "1101100", "1000010", "1011100",
                                         "1001110", "1010000", "1000100", "1001000", "1110100"};
// Which of the digits 2 to 7 of an EAN-13 code use the G set, by the first digit.
constexpr std::array<const char*, 10> kParity{"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                              "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// The result is always 0 to 9, so it can index the pattern tables without a range check.
int digitAt(const QString& code, qsizetype i)
{
    const QChar c = code[i];
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

QString checkDigit(const QString& body)
{
    // Positions are counted from 1, so index 0 adds to `odd`.
    int odd = 0;
    int even = 0;
    for (qsizetype i = 0; i < body.size(); ++i)
        ((i % 2 == 0) ? odd : even) += digitAt(body, i);
    // The weight of 3 falls on the last digit of the body in both lengths. 590123412345 gives 17 +
    // 3 * 22 = 83, so the check digit is 7; 9638507 gives 3 * 24 + 14 = 86, so it is 4.
    const int weighted = body.size() == 12 ? odd + 3 * even : 3 * odd + even;
    const int m = weighted % 10;
    return QString::number(m == 0 ? 0 : 10 - m);
}

QString complete(const QString& code, int bodyLength)
{
    // Callers have already limited the length to the body or the body plus one, so a code that is
    // not `bodyLength` long is whole.
    const QString full = code.size() == bodyLength ? code + k_sum(code) : code;
    pub().set(QStringLiteral("glob_bar"), full);
    return full;
}

} // namespace

QString k_sum(const QString& code)
{
    if (code.size() != 7 && code.size() != 12)
        return QStringLiteral("!");
    return checkDigit(code);
}

bool check_ean(const QString& code)
{
    if (code.size() != 8 && code.size() != 13)
        return false;
    return checkDigit(code.left(code.size() - 1)) == code.right(1);
}

QString gen_ean8(const QString& code)
{
    if (code.size() != 7 && code.size() != 8)
        return QString();
    const QString full = complete(code, 7);
    // 3 + 4 * 7 + 5 + 4 * 7 + 3 modules make 67.
    QString p = QStringLiteral("101");
    for (int i = 0; i < 4; ++i)
        p += QString::fromLatin1(kL[static_cast<std::size_t>(digitAt(full, i))]);
    p += QStringLiteral("01010");
    for (int i = 4; i < 8; ++i)
        p += QString::fromLatin1(kR[static_cast<std::size_t>(digitAt(full, i))]);
    return p + QStringLiteral("101");
}

QString gen_ean13(const QString& code)
{
    if (code.size() != 12 && code.size() != 13)
        return QString();
    const QString full = complete(code, 12);
    // The first digit has no bars of its own; it is carried by the choice of set for the next six,
    // for example LGGLLG for 5.
    const char* parity = kParity[static_cast<std::size_t>(digitAt(full, 0))];
    QString p = QStringLiteral("101");
    for (int i = 1; i < 7; ++i) {
        const auto d = static_cast<std::size_t>(digitAt(full, i));
        p += QString::fromLatin1(parity[i - 1] == 'G' ? kG[d] : kL[d]);
    }
    p += QStringLiteral("01010");
    for (int i = 7; i < 13; ++i)
        p += QString::fromLatin1(kR[static_cast<std::size_t>(digitAt(full, i))]);
    return p + QStringLiteral("101");
}

QByteArray draw_ean(const QString& pattern, int moduleWidth, double heightFactor, bool)
{
    const int w = std::max(moduleWidth, 1);
    const double h = heightFactor < 1 ? 0.5 : heightFactor;
    // The patterns have 67 or 95 modules, so 90 separates them.
    const bool ean8 = pattern.size() < 90;
    const int modules = ean8 ? 67 : 95;
    // Fractional heights are rounded to whole pixels.
    QImage image((10 + modules + 10 + 1) * w, static_cast<int>(std::lround(10 + 55 * h + 10)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Module numbers start at 1: the centre guard of EAN-8 follows 3 + 28 modules and so begins at
    // 32, that of EAN-13 follows 3 + 42 and begins at 46.
    const auto guard = [&](int i) {
        if (ean8)
            return i <= 3 || (i >= 32 && i <= 36) || i >= 65;
        return i <= 3 || (i >= 46 && i <= 50) || i >= 93;
    };
    // The smaller bound keeps a short pattern from being read past its end; an empty one gives a
    // blank image.
    for (int i = 1; i <= std::min<int>(modules, static_cast<int>(pattern.size())); ++i) {
        if (pattern[i - 1] != u'1')
            continue;
        const double height = (guard(i) ? 55 : 50) * h;
        painter.fillRect(QRectF((10 + i) * w, 10, w, height), Qt::black);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

} // namespace zep
