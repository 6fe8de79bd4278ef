/*
 * Moves Polish text between Unicode, code page 1250 and other letter codes, and spells amounts out
 * in Polish words. The four letter lists share one order, so converting means finding a byte's
 * place in one list and taking the code at the same place in another; reordering a single list
 * would swap letters. An amount is rounded, turned into decimal text and cut into groups of three
 * digits; slowo() words each group and reports which form of the noun must follow.
 */
#include "shared/lib/polish.h"

#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"
#include "shared/store/codepage.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace zep {

namespace {

// The 18 letters in the order ę Ę ó Ó ą Ą ś Ś ł Ł ż Ż ź Ź ć Ć ń Ń.
using Letters = std::array<unsigned char, 18>;
constexpr Letters kWin = {234, 202, 243, 211, 185, 165, 156, 140, 179,
                          163, 191, 175, 159, 143, 230, 198, 241, 209};
constexpr Letters kLat = {169, 168, 162, 224, 165, 164, 152, 151, 136,
                          157, 190, 189, 171, 141, 134, 143, 228, 227};
constexpr Letters kMaz = {145, 144, 162, 163, 134, 143, 158, 152, 146,
                          156, 167, 161, 166, 160, 141, 149, 164, 165};
// Used only as a target. "ż" and "ź" both become "z" here, so this conversion cannot be undone.
constexpr Letters kNpl = {'e', 'E', 'o', 'O', 'a', 'A', 's', 'S', 'l',
                          'L', 'z', 'Z', 'z', 'Z', 'c', 'C', 'n', 'N'};

// Only the first character of a code name counts, and the lists are chosen by capital letters.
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
    // An unknown or empty source falls back to `kLat`, whereas an unknown target falls back to the
    // plain letters of `kNpl`.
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

std::optional<QByteArray> cp1250BytesExact(const QString& text)
{
    // Code page 1250 holds no character outside the basic plane; a surrogate would not
    // survive the trip through UTF-8 unchanged, so it is refused here.
    for (QChar ch : text)
        if (ch.isSurrogate())
            return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    store::Result<std::string> bytes = store::encode(
        store::CodePage::Cp1250, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

QByteArray cp1250Bytes(const QString& text)
{
    // The whole text is tried at once; the slower pass, one character at a time, runs only when
    // something in it does not fit.
    if (std::optional<QByteArray> exact = cp1250BytesExact(text))
        return *exact;
    // One byte a character, "?" for each the page cannot hold.
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const std::optional<QByteArray> one = cp1250BytesExact(QString(ch));
        out.append(one ? one->front() : '?');
    }
    return out;
}

QString cp1250Text(const QByteArray& bytes)
{
    const std::string utf8 = store::decode(
        store::CodePage::Cp1250, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString polishCodeList(const QString& codePage)
{
    QString out;
    // Codes are padded to three digits: "Z", code 90, is listed as "090|".
    for (unsigned char c : targetList(codePage))
        out += QStringLiteral("%1|").arg(int(c), 3, 10, QLatin1Char('0'));
    return out;
}

QString cnv_pl(const QString& text, const QString& source, const QString& target)
{
    // A text of blanks comes back empty, not as the same number of blanks.
    if (blankOnly(text))
        return {};
    const Letters& from = sourceList(source);
    const Letters& to = targetList(target);
    // The target codes are read as code page 1250 characters, so the result is a text that stands
    // for bytes. From "W" to "L", "ę" (234) is at place 0, takes code 169 and appears as "©".
    const QString toText = cp1250Text(QByteArray(reinterpret_cast<const char*>(to.data()),
                                                 qsizetype(to.size())));
    // One byte a character; a character the page cannot hold is "?", which no list holds.
    const QByteArray bytes = cp1250Bytes(text);
    // Starting from a copy leaves characters outside the source list as they were, even those that
    // turned into "?" in `bytes`.
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int place = placeOf(from, static_cast<unsigned char>(bytes[i]));
        if (place >= 0)
            out[i] = toText[place];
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
    // Works on the bytes directly, with no trip through Unicode; codes not in the source list stay
    // unchanged.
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
    // Going character by character keeps the length: "ß" stays as it is, where QString::toUpper()
    // would make it "SS".
    for (QChar& ch : out)
        ch = ch.toUpper();
    return out;
}

// Words the last three digits of the whole part and sets `form` for the noun that follows: 0 for
// nothing to say, 1 for exactly one, 2 for a last digit of 2 to 4 outside the teens, 3 otherwise.
// So 22 gives 2, while 12 and 21 give 3.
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
    // Sign, fraction and thousands are dropped: -1234.56 leaves 234. Callers have to word those
    // themselves.
    const int group = int(std::fmod(whole, 1000.0));
    const int h = group / 100;
    const int t = group / 10 % 10;
    const int u = group % 10;

    QStringList words;
    if (h != 0) {
        words << QString::fromUtf16(hundreds[h - 1]);
        form = 3;
    }
    // 11 to 19 are single words and end the group here; 10 has no unit digit and goes on to the
    // tens.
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
        // Compares the whole group, not just the digit: 1 takes "tysiąc", but 21 and 101 take
        // "tysięcy".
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
        // Spells digit by digit, taking each word from the public variable "dr_zam_" plus the
        // digit. A figure of 12.50 gives the words for 1 and 2, then "50 /100" and the currency.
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
    // The short form is chosen by the argument or by the mere presence of LANG.GER in the current
    // folder, whatever the case of its name.
    if (shortForm == QStringLiteral("T") ||
        QFileInfo::exists(findFile(QDir::currentPath(), QStringLiteral("LANG.GER"))))
        return shortWords(amount, currency);

    // xBase's $ operator: an empty text is no piece of another.
    const bool zloty = !currency.isEmpty() &&
                       QStringLiteral("PLN|ZLP|ZL | ZL").contains(currency);
    // Rounding comes before the tests of sign and zero, so -0.001 is worded as zero and without
    // "_minus".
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
    // Padding gives exactly four groups, from milliards down to units: 1234 becomes
    // "000000001234", read as 0, 0, 1 and 234.
    whole = whole.rightJustified(12, u'0');
    const int grosze = figure.mid(point + 1).toInt();

    static const char16_t* const nouns[3][3] = {
        {u"miliard", u"miliardy", u"miliardów"},
        {u"milion", u"miliony", u"milionów"},
        {u"tysiąc", u"tysiące", u"tysięcy"},
    };
    for (int g = 0; g < 4; ++g) {
        const int group = whole.mid(g * 3, 3).toInt();
        // An empty group adds neither words nor a noun. For 1234 the third group gives "jeden
        // tysiąc" and the last "dwieście trzydzieści cztery".
        if (group == 0)
            continue;
        int form = 0;
        out += u' ' + slowo(group, form);
        // The last group has no noun and `nouns` has no row for it, so `g < 3` also guards the
        // index; forms count from 1, columns from 0.
        if (g < 3 && form > 0)
            out += u' ' + QString::fromUtf16(nouns[g][form - 1]);
    }
    // The hundredths follow a slash, with "groszy" only for złoty: 0.50 gives "złotych/groszy
    // pięćdziesiąt", with no word for the missing whole part.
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
