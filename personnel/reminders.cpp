/*
 * Builds the reminder text by walking the whole register once and testing two dates of each
 * employee, and writes such lines out as a file. The two steps share no state; the lines pass
 * between them only as a list.
 */
#include "personnel/reminders.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/polish.h"

#include <QSaveFile>

namespace zep::personnel {

namespace {

bool withinHorizon(const QDate& date, const QDate& today, int days)
{
    if (!date.isValid())
        return false;
    const qint64 ahead = today.daysTo(date);
    // Both ends are excluded: on 1 March with 7 days, 2 to 7 March are listed, 1 and 8 March are
    // not.
    return ahead > 0 && ahead < days;
}

} // namespace

QStringList reminderLines(store::Cursor& prac, int days, const QDate& today)
{
    QStringList lines;
    lines << QStringLiteral("Terminy przypadające w ciągu najbliższych: ") + QString::number(days) +
                 QStringLiteral(" dni")
          << QString();

    const RegisterPlace place = rememberPlace(prac);
    (void)prac.setOrder(orderNazwa());
    for ((void)prac.goTop(); !prac.eof(); (void)prac.skip()) {
        const QString who = trimmedOf(prac, "NAZWISKO") + u' ' + trimmedOf(prac, "IMIE");
        const QDate end = dateOf(prac, "TERMIN_ZAT");
        if (withinHorizon(end, today, days))
            lines << who + QStringLiteral(" - termin zakończenia umowy: ") + dtoc(end);
        const QDate exam = dateOf(prac, "NEXT_BAD");
        if (withinHorizon(exam, today, days))
            lines << who + QStringLiteral(" - badania lekarskie: ") + dtoc(exam);
    }
    if (place.recno != 0)
        (void)prac.go(place.recno);
    return lines;
}

bool writeReminderFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1250Bytes(line) + "\r\n";
    // QSaveFile writes to a temporary file and puts it in place only on commit, so each early
    // return leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace zep::personnel
