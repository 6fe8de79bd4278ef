/*
 * Turns time texts into seconds and builds the distances in seconds and hours on that one parser,
 * so its clamping and limits apply to them all. The month colours come from the public registry;
 * the pattern match and the day-kind toggle depend on their arguments alone.
 */
#include "shared/lib/timefun.h"

#include "shared/lib/conv.h"
#include "shared/lib/pubvars.h"

namespace zep {

double timetosec(const QString& time)
{
    double parts[3] = {0, 0, 0};
    if (time.contains(u':')) {
        // Read between the colons, so that a one-digit hour ("8:30") keeps its minutes.
        const QStringList fields = time.split(u':');
        // Fields that are absent keep their 0, so "8:30" has 0 seconds; fields after the third are
        // ignored.
        for (int i = 0; i < 3 && i < fields.size(); ++i)
            parts[i] = val(fields[i]);
    } else {
        // Padded or cut to exactly 8 characters, so "10" reads as hour 10 with blank minutes and
        // seconds.
        const QString t = time.leftJustified(8, u' ', true);
        parts[0] = val(t.mid(0, 2));
        parts[1] = val(t.mid(3, 2));
        parts[2] = val(t.mid(6, 2));
    }
    for (double& p : parts)
        if (p < 0)
            p = 0;
    if (parts[0] > 24 || parts[1] > 60 || parts[2] > 60)
        return 0;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

double licz_czas(const QString& t1, const QString& t2)
{
    const double secs = timetosec(t2) - timetosec(t1);
    return secs < 0 ? 0 : secs;
}

double licz_time(const QDateTime& d1, const QDateTime& d2)
{
    qint64 days = d1.date().daysTo(d2.date());
    if (days < 0)
        days = 0;
    const auto clock = [](const QDateTime& d) {
        return d.time().isValid() ? d.time().toString(QStringLiteral("HH:mm:ss")) : QString();
    };
    // From 22:00 to 06:00 the next day: 86400 + 21600 - 79200 = 28800.
    return double(days) * 86400 + timetosec(clock(d2)) - timetosec(clock(d1));
}

double licz_godz(const QDateTime& d1, const QDateTime& d2)
{
    return licz_time(d1, d2) / 3600;
}

double fun_kol_mies(int month)
{
    if (month >= 1 && month <= 12)
        return pub().number(QStringLiteral("kol_") + strzero(month, 2));
    return pub().number(QStringLiteral("kol_bad"));
}

bool test_ukl(const QString& text, const QString& pattern)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i >= pattern.size())
            return false;
        if (pattern[i] != u'?' && pattern[i] != text[i])
            return false;
    }
    return true;
}

QString toggledDayKind(const QString& kind)
{
    return kind == QStringLiteral("W") ? QStringLiteral("R") : QStringLiteral("W");
}

} // namespace zep
