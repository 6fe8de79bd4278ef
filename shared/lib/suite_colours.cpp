/*
 * Turns colour numbers and font settings held in the public variables into ready values, and
 * chooses display colours for tasks. INIT_KOLOR and INIT_FONT work in the same order: declare
 * start values, restore a memory file over them, then build further variables from what is held by
 * then. The results stay in pub(), the state shared with the callers. line_kol and fun_crmk look
 * their variables up at each call, so later changes show at once, while fun_kol_stat depends on
 * its arguments alone.
 */
#include "shared/lib/suite_colours.h"

#include "shared/lib/conv.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace zep {
namespace {

// Red sits in the lowest byte: (206, 204, 187) gives 206 + 52224 + 12255232 = 12307662. The parts
// are not checked here, so callers pass 0 to 255.
constexpr double rgbOf(int r, int g, int b)
{
    return r + 256.0 * g + 65536.0 * b;
}

// Entry 1 stands at index 0. The kol_ variables hold positions in this table, so moving an entry
// changes the colour that a saved number shows.
constexpr std::array<std::array<int, 3>, 16> kPalette{{
    {255, 255, 255}, {0, 0, 0},     {64, 64, 64},  {192, 192, 192}, {255, 0, 0},   {128, 0, 0},
    {255, 255, 0},   {128, 128, 0}, {0, 255, 0},   {0, 128, 0},     {0, 255, 255}, {0, 128, 128},
    {0, 0, 255},     {0, 0, 128},   {255, 0, 255}, {128, 0, 128},
}};

std::array<int, 3> paletteOf(int number)
{
    // The number can come from a restored file, so it is checked before the subtraction: 0 would
    // otherwise become a huge unsigned index.
    if (number < 1 || number > 16)
        return {255, 255, 255};
    return kPalette[static_cast<std::size_t>(number - 1)];
}

double paletteRgb(int number)
{
    const auto c = paletteOf(number);
    return rgbOf(c[0], c[1], c[2]);
}

// A variable that is already declared keeps its value; `start` counts only for a new one.
void declareIfMissing(const QString& name, const PubValue& start)
{
    if (!pub().declared(name))
        pub().declare(name, start);
}

} // namespace

QString check_kolor(int number)
{
    const auto c = paletteOf(number);
    return QStringLiteral("%1,%2,%3").arg(c[0]).arg(c[1]).arg(c[2]);
}

void INIT_KOLOR()
{
    PublicVars& v = pub();
    // Each row is a text number and a background number: {2, 7} is black on yellow, {2, 5} black
    // on red, {1, 9} white on green.
    const int starts[3][2] = {{2, 7}, {2, 5}, {1, 9}};
    for (int i = 0; i < 3; ++i) {
        v.declare(QStringLiteral("kol_txt%1").arg(i + 1), static_cast<double>(starts[i][0]));
        v.declare(QStringLiteral("kol_bck%1").arg(i + 1), static_cast<double>(starts[i][1]));
    }
    // Two digits padded with zero give wyn_01 to wyn_10.
    for (int i = 1; i <= 10; ++i)
        declareIfMissing(QStringLiteral("wyn_%1").arg(i, 2, 10, QLatin1Char('0')), QString());
    // The restore stands after the start values, so that saved ones win, and before the reads
    // below, which must see them.
    const QString file = findFile(QDir::currentPath(), QStringLiteral("COLORS.MEM"));
    restoreMem(file, QStringLiteral("kol_*"), v);
    restoreMem(file, QStringLiteral("wyn_*"), v);

    // The cast drops a fraction: 2.9 counts as colour 2.
    const int t1 = static_cast<int>(numberOr(QStringLiteral("kol_txt1")));
    const int b1 = static_cast<int>(numberOr(QStringLiteral("kol_bck1")));
    const int t2 = static_cast<int>(numberOr(QStringLiteral("kol_txt2")));
    const int b2 = static_cast<int>(numberOr(QStringLiteral("kol_bck2")));
    // Set after the restore, so the derived text replaces a saved wyn_02. With the start pair 2
    // and 7 it is "0,0,0,255,255,0".
    v.set(QStringLiteral("wyn_02"), check_kolor(t1) + QStringLiteral(",") + check_kolor(b1));
    v.set(QStringLiteral("wyn_06"), check_kolor(t2) + QStringLiteral(",") + check_kolor(b2));
    // The colour scheme itself has no counterpart in Qt's styles: the windows read the
    // colours below.
    declareIfMissing(QStringLiteral("col_back"), 0.0);
    declareIfMissing(QStringLiteral("col_fore"), 0.0);
    declareIfMissing(QStringLiteral("col_sort"), 0.0);
    declareIfMissing(QStringLiteral("col_fczyt"), 0.0);
    declareIfMissing(QStringLiteral("col_bczyt"), 0.0);
    // Background 7 gives 255 + 256 * 255 = 65535.
    v.set(QStringLiteral("col_back"), paletteRgb(b1));
    v.set(QStringLiteral("col_fore"), paletteRgb(t1));
    v.set(QStringLiteral("col_sort"), rgbOf(206, 204, 187));
    v.set(QStringLiteral("col_fczyt"), paletteRgb(t2));
    v.set(QStringLiteral("col_bczyt"), paletteRgb(b2));
}

QString INIT_FONT()
{
    PublicVars& v = pub();
    v.declare(QStringLiteral("fon_b"), QStringLiteral("Arial"));
    v.declare(QStringLiteral("fon_sb"), 14.0);
    v.declare(QStringLiteral("fon_p"), QStringLiteral("Arial"));
    v.declare(QStringLiteral("fon_sp"), 18.0);
    restoreMem(findFile(QDir::currentPath(), QStringLiteral("FONTY.MEM")), QStringLiteral("fon_*"), v);
    // The name is trimmed so that padding does not end up inside the quotes; the start values give
    // "Arial",14 for the first font.
    const auto font = [&](const char* name, const char* size) {
        return QStringLiteral("\"") + textOr(QString::fromLatin1(name)).trimmed() + QStringLiteral("\",")
            + str(numberOr(QString::fromLatin1(size)), 2);
    };
    declareIfMissing(QStringLiteral("men_akt_1"), QString());
    declareIfMissing(QStringLiteral("men_akt_2"), QString());
    v.set(QStringLiteral("men_akt_1"), font("fon_b", "fon_sb"));
    v.set(QStringLiteral("men_akt_2"), font("fon_p", "fon_sp"));
    return QString();
}

double line_kol(const QString& n)
{
    // The digit becomes part of a variable name, "3" reading kol_3r, kol_3g and kol_3b, so other
    // text is turned away first.
    if (n.size() != 1 || n[0] < u'1' || n[0] > u'9')
        return rgbOf(240, 240, 240);
    const auto part = [&](const char* c) {
        const double x = numberOr(QStringLiteral("kol_") + n + QString::fromLatin1(c));
        // Out-of-range parts are held at the limits, since 300 would carry over into the next
        // colour's byte.
        return std::clamp(static_cast<int>(x), 0, 255);
    };
    return rgbOf(part("r"), part("g"), part("b"));
}

QString fun_crmk(int category)
{
    if (category < 1 || category > 10)
        return QStringLiteral("niezdefiniowana");
    return QStringLiteral(" [") + str(category, 2) + QStringLiteral("]  ")
        + textOr(QStringLiteral("op_kat") + QString::number(category));
}

double fun_kol_stat(const QString& status, const QDate& date, const QString& time, const QString& system,
                    const QDateTime& now)
{
    // Status is compared trimmed and in capitals, so " new" counts as NEW.
    const QString s = status.trimmed().toUpper();
    if (s == QStringLiteral("NEW")) {
        const QDate today = now.date();
        if (date < today)
            return rgbOf(255, 0, 0);
        if (date > today)
            return rgbOf(0, 255, 0);
        const QString nowText = now.time().toString(QStringLiteral("HH:mm:ss"));
        // Compared as text, which works because the hours, minutes and seconds have leading zeros.
        // The clock is cut to the length of the given time: "09:30" is still yellow at 09:30:15
        // and turns at 09:31. A blank time compares equal and stays yellow.
        if (time.trimmed() < nowText.left(time.trimmed().size()))
            return rgbOf(192, 128, 0);
        return rgbOf(255, 255, 0);
    }
    if (s == QStringLiteral("AKT"))
        return rgbOf(0, 255, 255);
    if (s == QStringLiteral("DEL"))
        return rgbOf(192, 192, 192);
    const QString sys = system.trimmed().toUpper();
    // The empty test is needed because contains() finds an empty text in any string.
    if (!sys.isEmpty() && QStringLiteral("GIB,TAZ").contains(sys))
        return rgbOf(255, 255, 255);
    return rgbOf(240, 240, 240);
}

} // namespace zep
