#pragma once

#include "shell/stop_sys.h"

#include <QObject>

#include <functional>

class QTimer;

namespace zep {

// The invisible stop-file watcher: polls the stop file on a timer (30 seconds, 5 while
// counting down), shows the count-down in the wait window without stopping the program, and
// ends the program when the time is up or the file says so. `quit` ends the program.
class stop_sys final : public QObject {
    Q_OBJECT
public:
    stop_sys(const QString& code, const QString& folder, std::function<void(int)> quit,
             StopFileWatch::Clock now = {}, QObject* parent = nullptr);

    // At opening: refuses the start (the "(kod.1)" message, then quit) while the file holds
    // a value below 2 other than 0; otherwise starts polling. False when refused.
    bool open();

    // One poll; the timer runs it, tests call it with their own clock.
    void tick();

    QTimer* timer() const { return m_timer; }
    const StopFileWatch& watch() const { return m_watch; }

    // Pushes the program's buffered data to disk after each poll (the data store sets it).
    void setFlush(std::function<void()> flush) { m_flush = std::move(flush); }

private:
    void end(bool withMessage);

    StopFileWatch m_watch;
    std::function<void(int)> m_quit;
    std::function<void()> m_flush;
    QTimer* m_timer = nullptr;
    bool m_waitShown = false;
    bool m_ended = false;
};

} // namespace zep
