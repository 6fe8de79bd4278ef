#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zep {

// The maintenance stop: an administrator creates the stop file "STOP." + system code
// ("STOP.ZEP") in the data folder, or in the root of its drive, and every running copy of the
// program counts down and leaves. The file's first two characters are the minutes left; an
// empty (or zero) file is turned into "20" by the first station that sees it, and "-1" is
// written by the first station whose time is up, which sends the others out and keeps new
// starts away until the file is deleted. There is no lock: each write is two characters at
// the start of the file, forced to disk.

// Value of the stop file when it was found but could not be opened (another station writing).
inline constexpr int kStopUnreadable = 9999;

// The stop file for `code` in `folder`, else in the root of that folder's drive; an empty
// text when there is none.
QString findStopFile(const QString& folder, const QString& code);

// The file's value: the number its first two characters begin with (leading blanks and a
// minus sign allowed, 0 when they do not begin with a number), read only from files of 1 to
// 126 bytes (0 for an empty or a longer file); kStopUnreadable when it cannot be opened.
int readStopValue(const QString& path);

// The value of a text as the stop file's first two characters give it (see readStopValue).
int stopValueOf(const QByteArray& firstBytes);

// Writes the two characters of `minutes` (right-aligned: " 9", "20", "-1") over the start of
// the existing file, leaving the rest as it is, and forces them to disk. False when the file
// cannot be opened or the write fails; the file is never created here.
bool writeStopMinutes(const QString& path, int minutes);

// The watcher's state machine. It knows no timer and no window: the caller runs tick() on
// its timer (intervalMs() after each tick) and carries out what the tick asks for.
class StopFileWatch {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kIdleMs = 30000;
    static constexpr int kCountingMs = 5000;
    static constexpr int kDefaultMinutes = 20;

    // The text of the refusals; the title ends with "(kod.1)" at the start, "(kod.3)" when a
    // negative value is met during the run.
    static QString refusalText();
    static QString refusalTitle(int kod);

    struct Tick {
        enum class End { None, WithMessage, Silently } end = End::None;
        std::optional<QString> waitText; // the wait window to show now
        bool clearWait = false;          // the wait window goes away
    };

    // `folder` is where the stop file is looked for first (the data folder); `now` the clock
    // (QDateTime::currentDateTime when empty).
    StopFileWatch(QString code, QString folder, Clock now = {});

    // At opening: false when a stop file holds a value below 2 other than 0 (the start is
    // refused with refusalTitle(1)).
    bool startAllowed() const;

    // One poll of the file; see Tick for what the caller does next.
    Tick tick();

    int intervalMs() const { return m_intervalMs; }
    std::optional<QDateTime> deadline() const { return m_deadline; }
    int lastValue() const { return m_value; }
    QString code() const { return m_code; }

private:
    QDateTime now() const;

    QString m_code;
    QString m_folder;
    Clock m_now;
    int m_value = 0;
    std::optional<QDateTime> m_deadline;
    int m_intervalMs = kIdleMs;
};

} // namespace zep
