/*
 * Checks a text file against the count and byte sum in its own trailer line, and holds small text
 * helpers for checksums, encoding, escaping and filtering. The file check works on raw bytes,
 * while sum_16 and utf8encode first turn their text into code page 1250, so their results depend
 * on those bytes and not on Unicode values. The helpers keep no state between calls, apart from
 * the CRC table that sum_16 builds once.
 */
#include "shared/lib/checksum.h"

#include "shared/lib/conv.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"

#include <QFile>

#include <array>

namespace zep {

namespace {

bool blankBytes(const QByteArray& bytes)
{
    for (char c : bytes)
        if (c != ' ')
            return false;
    return true;
}

// Each entry is the CRC of one byte, highest bit first, with polynomial 0x1021. For i = 1 seven
// shifts bring 0x0100 to 0x8000, and the eighth drops the top bit and leaves 0x1021.
std::array<quint16, 256> crc16Table()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        table[std::size_t(i)] = crc;
    }
    return table;
}

} // namespace

bool check_c_sum(const QString& fileName, const QString& mode)
{
    QFile file(localPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    const bool modeT = mode.startsWith(u'T');

    qint64 count = 0;
    qint64 sum = 0;
    qint64 declaredCount = 0;
    qint64 declaredSum = 0;
    bool trailer = false;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Bytes after the 250th are ignored, in the sum as well.
        line.truncate(250);
        const QByteArray head = line.left(6);
        // Mode T counts a line whose first six bytes are not all blank; otherwise they must read
        // as a number other than 0. An empty line is not counted in either mode.
        const bool counted = modeT ? !blankBytes(head)
                                   : val(QString::fromLatin1(head)) != 0;
        if (!counted)
            continue;
        // Trailing blanks are cut before summing, so padding at the end of a line does not change
        // the result.
        while (line.endsWith(' '))
            line.chop(1);
        // In "000003 C_SUM=000000000450" the first six characters declare 3 lines and the twelve
        // after the mark a sum of 450. The trailer itself enters neither total.
        if (line.mid(7, 6) == "C_SUM=") {
            trailer = true;
            declaredCount = qint64(val(QString::fromLatin1(head)));
            declaredSum = qint64(val(QString::fromLatin1(line.mid(13, 12))));
            continue;
        }
        ++count;
        // The cast keeps bytes from 128 up positive where char is signed.
        for (char c : line)
            if (c != '\r' && c != '\n')
                sum += static_cast<unsigned char>(c);
    }
    // Without a trailer there is nothing to check the lines against: an empty or cut-off
    // file must not pass for a correct one.
    return trailer && count == declaredCount && sum == declaredSum;
}

QString sum_16(const QString& text)
{
    static const std::array<quint16, 256> table = crc16Table();
    // Starting from 0, "123456789" gives "31C3".
    quint16 crc = 0;
    for (char c : cp1250Bytes(text))
        crc = quint16((crc << 8) ^ table[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    if (crc == 0)
        return QStringLiteral("00");
    // No leading zeros are added, so 0x0A3F comes out as "A3F" and the length varies.
    return QString::number(crc, 16).toUpper();
}

QByteArray utf8encode(const QString& text)
{
    QByteArray out;
    for (char c : cp1250Bytes(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128) {
            out.append(char(b));
        } else {
            // The code page byte itself serves as the code point, so B9 becomes the pair C2 B9.
            out.append(char(0xC0 | (b >> 6)));
            out.append(char(0x80 | (b & 63)));
        }
    }
    return out;
}

QString s_xml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input: the "&" of an inserted "&lt;" is not escaped again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\\': out += QStringLiteral("&bsol;"); break;
        case u'/': out += QStringLiteral("&sol;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString trans_9(const QString& text)
{
    QString out;
    // Walks from the end, so the last nine digits come out in reverse: "12-345" gives "54321".
    for (qsizetype i = text.size() - 1; i >= 0 && out.size() < 9; --i)
        if (text[i] >= u'0' && text[i] <= u'9')
            out += text[i];
    return out;
}

QString only_dig(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

QString val_coma(double number, int width, int decimals)
{
    // 1234.5 with width 10 and 2 decimals is padded on the left at first and ends as "1234,50".
    QString text = str(number, width, decimals);
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == u' ')
        ++lead;
    text.remove(0, lead);
    text.replace(u'.', u',');
    return text;
}

QString only_pl(const QString& text)
{
    // Has to run before the filter, which keeps only unaccented Latin letters and would drop an
    // accented one instead of replacing it.
    const QString plain = cnv_pl(text.trimmed(), QStringLiteral("W"), QStringLiteral("N"));
    QString out;
    for (QChar c : plain) {
        // Characters not listed vanish without a blank in their place: "a-b" becomes "ab".
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u' ' || c == u',' || c == u'/' ||
                          c == u'!' || c == u'?' || c == u'.';
        if (keep)
            out += c;
    }
    return out;
}

} // namespace zep
