/*
 * Lets StopFileWatch decide and carries out its verdicts: open refuses a start or begins polling,
 * and tick shows or clears the wait text, adjusts the timer and flushes. Both endings set m_ended,
 * after which tick does nothing.
 */
#include "shell/ui/stop_sys_window.h"

#include "shared/lib/dialog_port.h"

#include <QTimer>

namespace zep {

stop_sys::stop_sys(const QString& code, const QString& folder, std::function<void(int)> quit,
                   StopFileWatch::Clock now, QObject* parent)
    : QObject(parent)
    , m_watch(code, folder, std::move(now))
    , m_quit(std::move(quit))
{
    setObjectName(QStringLiteral("stop_sys"));
    m_timer = new QTimer(this);
    m_timer->setInterval(m_watch.intervalMs());
    connect(m_timer, &QTimer::timeout, this, &stop_sys::tick);
}

bool stop_sys::open()
{
    if (!m_watch.startAllowed()) {
        dialogs().message(StopFileWatch::refusalText(), StopFileWatch::refusalTitle(1), 0, 5000);
        m_ended = true;
        if (m_quit)
            m_quit(0);
        return false;
    }
    m_timer->start(m_watch.intervalMs());
    return true;
}

void stop_sys::tick()
{
    if (m_ended)
        return;
    const StopFileWatch::Tick t = m_watch.tick();
    if (t.end != StopFileWatch::Tick::End::None) {
        end(t.end == StopFileWatch::Tick::End::WithMessage);
        return;
    }
    // Clears only a wait text that this watcher put up, so one shown by other code is left alone.
    if (t.clearWait && m_waitShown) {
        dialogs().waitClear();
        m_waitShown = false;
    }
    if (t.waitText) {
        dialogs().wait(*t.waitText);
        m_waitShown = true;
    }
    // The timer is restarted only when the pace changed, say from 30 to 5 seconds, or when it is
    // stopped; restarting it otherwise would begin the period anew.
    if (m_timer->interval() != m_watch.intervalMs() || !m_timer->isActive())
        m_timer->start(m_watch.intervalMs());
    if (m_flush)
        m_flush();
}

void stop_sys::end(bool withMessage)
{
    // Raised before the message and the quit call, so that a tick arriving during either returns
    // at once.
    m_ended = true;
    m_timer->stop();
    if (m_waitShown) {
        dialogs().waitClear();
        m_waitShown = false;
    }
    if (withMessage)
        dialogs().message(StopFileWatch::refusalText(), StopFileWatch::refusalTitle(3), 0, 5000);
    if (m_quit)
        m_quit(0);
}

} // namespace zep
