/*
 * Turns birth dates into positions on biorhythm curves. uklad and affinity both ask cyclePeriod
 * for the length first and return 0 when it gives none, so neither divides by zero. Neither calls
 * bioDatesValid, which is a separate check.
 */
#include "tools/games.h"

#include <cmath>
#include <numbers>

namespace zep {

int cyclePeriod(const QString& code)
{
    if (code == QStringLiteral("F"))
        return 23;
    if (code == QStringLiteral("P"))
        return 28;
    if (code == QStringLiteral("I"))
        return 33;
    return 0;
}

double uklad(const QDate& birth, const QDate& day, const QString& code)
{
    const int period = cyclePeriod(code);
    if (period == 0)
        return 0;
    const qint64 days = birth.daysTo(day);
    // The curve continues backwards for days before the birth.
    qint64 phase = days % period;
    // The remainder takes the sign of days: -1 % 23 is -1, which becomes phase 22.
    if (phase < 0)
        phase += period;
    return -150.0 * std::sin(2 * std::numbers::pi * static_cast<double>(phase) / period);
}

double affinity(const QDate& birth1, const QDate& birth2, const QString& code, const QDate& today)
{
    const int p = cyclePeriod(code);
    if (p == 0)
        return 0;
    const auto phaseOf = [&](const QDate& birth) {
        const double days = static_cast<double>(birth.daysTo(today));
        const double x = days / p;
        return (x - std::floor(x)) * p;
    };
    const double a = phaseOf(birth1);
    const double b = phaseOf(birth2);
    const double half = p / 2.0;
    double distance = std::abs(a - b);
    // On different sides of the half period the shorter way may lead through the cycle's start:
    // with p = 23 and phases 22 and 1 the distance is 2, not 21, giving about 82.6 percent.
    if ((a <= half) != (b <= half)) {
        const double fromStart = (a > half ? p - a : a) + (b > half ? p - b : b);
        distance = std::min(distance, fromStart);
    }
    return 100.0 - distance / half * 100.0;
}

bool bioDatesValid(const QDate& birth, const QDate& day, const QDate& today)
{
    const QDate low(1410, 7, 15);
    const QDate high(2099, 12, 31);
    if (!birth.isValid() || !day.isValid())
        return false;
    return birth > low && birth < high && birth <= today && day > low && day < high && day >= birth;
}

} // namespace zep
