/*
 * Finds, reads and rewrites the stop file, and turns its value into a countdown. tick() looks the
 * file up anew each time, reads the value and decides from it and from m_deadline. The deadline
 * lives in this object's memory; the file carries just the rounded minutes that other stations
 * read. startAllowed() uses the same lookup and reading but writes nothing.
 */
#include "shell/stop_sys.h"

#include "shared/lib/paths.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zep {

namespace {

// The two characters of a number of minutes as the stop file holds them.
QByteArray minutesText(int minutes)
{
    // Shorter numbers are padded but longer ones are not cut: 9 gives " 9", 100 gives "100", which
    // writeStopMinutes() turns down by its length.
    return QByteArray::number(minutes).rightJustified(2, ' ');
}

bool forceToDisk(QFile& file)
{
    // flush() hands Qt's data to the system; the call below then makes the system write it to the
    // disk.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

QString findStopFile(const QString& folder, const QString& code)
{
    const QString name = QStringLiteral("STOP.") + code;
    const QString here = findFile(folder, name);
    // A folder of that name does not count, so the search goes on to the root.
    if (QFileInfo(localPath(here)).isFile())
        return here;
    const QString root = findFile(driveRoot(folder), name);
    if (QFileInfo(localPath(root)).isFile())
        return root;
    return QString();
}

int stopValueOf(const QByteArray& firstBytes)
{
    // Two characters bound the result to -9..99: " 9" gives 9, "5x" gives 5, a lone "-" gives 0.
    const QByteArray head = firstBytes.left(2);
    int i = 0;
    while (i < head.size() && head[i] == ' ')
        ++i;
    bool negative = false;
    if (i < head.size() && (head[i] == '-' || head[i] == '+')) {
        negative = head[i] == '-';
        ++i;
    }
    int value = 0;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') {
        value = value * 10 + (head[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

int readStopValue(const QString& path)
{
    QFile file(localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return kStopUnreadable;
    const qint64 size = file.size();
    if (size < 1 || size > 126)
        return 0;
    return stopValueOf(file.read(size));
}

bool writeStopMinutes(const QString& path, int minutes)
{
    const QByteArray text = minutesText(minutes);
    if (text.size() != 2)
        return false;
    QFile file(localPath(path));
    // ReadWrite keeps the old content, and ExistingOnly keeps a file deleted since the lookup from
    // coming back.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return false;
    const bool ok = file.seek(0) && file.write(text) == text.size() && forceToDisk(file);
    file.close();
    return ok;
}

QString StopFileWatch::refusalText()
{
    return QStringLiteral("Przepraszam ale spróbuj ponownie za kilka minut...");
}

QString StopFileWatch::refusalTitle(int kod)
{
    return QStringLiteral("TRWA KRÓTKA PRZERWA TECHNICZNA (kod.%1)").arg(kod);
}

StopFileWatch::StopFileWatch(QString code, QString folder, Clock now)
    : m_code(std::move(code))
    , m_folder(std::move(folder))
    , m_now(std::move(now))
{
}

QDateTime StopFileWatch::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

bool StopFileWatch::startAllowed() const
{
    const QString path = findStopFile(m_folder, m_code);
    if (path.isEmpty())
        return true;
    const int v = readStopValue(path);
    // So 1 and -1 refuse the start, while 0, 2 and kStopUnreadable let it go on.
    return !(v < 2 && v != 0);
}

StopFileWatch::Tick StopFileWatch::tick()
{
    Tick t;
    const QString path = findStopFile(m_folder, m_code);
    if (path.isEmpty()) {
        m_deadline.reset();
        m_intervalMs = kIdleMs;
        t.clearWait = true;
        return t;
    }

    const int v = readStopValue(path);
    m_value = v;
    // Tested before the deadline, so a negative value ends a running countdown too.
    if (v < 0) {
        t.end = Tick::End::WithMessage;
        return t;
    }
    // The countdown does not start here but on a later tick, which reads the 20.
    if (v == 0) {
        writeStopMinutes(path, kDefaultMinutes);
        return t;
    }
    // The deadline is set once; later values in the file do not move it.
    if (v <= 98 && !m_deadline) {
        m_deadline = now().addSecs(qint64(v) * 60);
        m_intervalMs = kCountingMs;
        return t;
    }
    if (!m_deadline)
        return t; // 99 or more while idle: not a countdown

    const QDateTime n = now();
    // -1 is written before leaving, so that the other stations meet it on their next tick.
    if (n >= *m_deadline) {
        writeStopMinutes(path, -1);
        t.end = Tick::End::Silently;
        return t;
    }
    const qint64 s = n.secsTo(*m_deadline);
    // 1170 s left gives 1200 / 60 = 20, 1169 s gives 19.
    const qint64 m = (s + 30) / 60; // minutes left to the nearest whole minute
    t.waitText = QStringLiteral("Krótka przerwa techniczna, wyjdź z programu...  (pozostało minut: ") +
                 QString::number(m) + QStringLiteral(")   ") +
                 QString::number(s).rightJustified(8, QLatin1Char(' '));
    m_intervalMs = kCountingMs;
    // A 0 is not written, because it would be read as a fresh file and become 20 again.
    if (m >= 1 && m <= 98 && m != v)
        writeStopMinutes(path, int(m));
    return t;
}

} // namespace zep
