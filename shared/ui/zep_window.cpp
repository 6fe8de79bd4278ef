/*
 * Implements the shared window base and the registry that finds open windows by name. Showing a
 * window places it, starts its timer and registers it; done() undoes the last two, whether the
 * close came from Esc, the close button or the timer. A user's close can be refused, and
 * closeNow() gets past that by raising m_closing while close() runs. The registry holds guarded
 * pointers and does not own the windows.
 */
#include "shared/ui/zep_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <optional>

namespace zep {

void WindowHandles::set(const QString& name, QWidget* window)
{
    m_handles[name.toLower()] = window;
}

void WindowHandles::clear(const QString& name, const QWidget* window)
{
    auto it = m_handles.find(name.toLower());
    if (it == m_handles.end())
        return;
    // An older instance may close after a newer one took the name; its entry must survive that.
    if (window && it->second.data() != window)
        return;
    m_handles.erase(it);
}

QWidget* WindowHandles::window(const QString& name) const
{
    auto it = m_handles.find(name.toLower());
    // The QPointer turns null when its window is destroyed, so a leftover entry also reads as no
    // window.
    return it == m_handles.end() ? nullptr : it->second.data();
}

bool WindowHandles::focus(const QString& name, const QString& child) const
{
    QWidget* w = window(name);
    if (!w)
        return false;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
    QWidget* target = child.isEmpty() ? nullptr : w->findChild<QWidget*>(child);
    (target ? target : w)->setFocus(Qt::OtherFocusReason);
    return true;
}

WindowHandles& handles()
{
    static WindowHandles registry;
    return registry;
}

ZepWindow::ZepWindow(QWidget* parent)
    : QDialog(parent)
{
}

ZepWindow::~ZepWindow()
{
    releaseHandle();
}

void ZepWindow::setAlwaysOnTop(bool on)
{
    // Qt hides a visible window when its flags change, so a call after showing would make it
    // vanish until shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

namespace {

// A window larger than its screen shrinks to it (never below its minimum size), so that no
// part of it opens off the screen. The screen's free area, or nothing without a screen.
std::optional<QRect> shrinkToScreen(QWidget& w)
{
    QScreen* s = w.screen();
    if (!s)
        return std::nullopt;
    const QRect area = s->availableGeometry();
    // Title bar and edges count too: an area of 1920 x 1040 with a 2 x 32 border leaves 1918 x
    // 1008 for the contents.
    const QSize border = w.frameGeometry().size() - w.size();
    const QSize room = area.size() - border;
    if (w.width() > room.width() || w.height() > room.height())
        w.resize(std::max(std::min(w.width(), room.width()), w.minimumWidth()),
                 std::max(std::min(w.height(), room.height()), w.minimumHeight()));
    return area;
}

} // namespace

void ZepWindow::centre()
{
    const std::optional<QRect> area = shrinkToScreen(*this);
    if (!area)
        return;
    const QRect frame = frameGeometry();
    QPoint at = area->center() - QPoint(frame.width() / 2, frame.height() / 2);
    // A window still larger than the area sticks out to the right and below, keeping its top left
    // corner in reach.
    at.setX(std::max(at.x(), area->left()));
    at.setY(std::max(at.y(), area->top()));
    move(at + (pos() - frame.topLeft()));
}

void ZepWindow::keepOnScreen()
{
    const std::optional<QRect> area = shrinkToScreen(*this);
    if (!area)
        return;
    const QRect frame = frameGeometry();
    QPoint at = frame.topLeft();
    // QRect::right() is the last column inside, hence the + 1. With columns 0 to 1919 and a frame
    // 300 wide, x = 1869 is pulled back to 1620. The left edge is applied last, so it wins when
    // the frame does not fit.
    at.setX(std::max(std::min(at.x(), area->right() + 1 - frame.width()), area->left()));
    at.setY(std::max(std::min(at.y(), area->bottom() + 1 - frame.height()), area->top()));
    move(at + (pos() - frame.topLeft()));
}

void ZepWindow::setAutoClose(int ms)
{
    if (ms <= 0) {
        delete m_autoClose;
        m_autoClose = nullptr;
        return;
    }
    // The timer is created and connected once; later calls change only its interval, and a visible
    // window starts counting afresh.
    if (!m_autoClose) {
        m_autoClose = new QTimer(this);
        m_autoClose->setSingleShot(true);
        connect(m_autoClose, &QTimer::timeout, this, &ZepWindow::closeNow);
    }
    m_autoClose->setInterval(ms);
    if (isVisible())
        m_autoClose->start();
}

void ZepWindow::closeNow()
{
    m_closing = true;
    close();
    m_closing = false;
}

void ZepWindow::setHandle(const QString& name)
{
    // Must come before the name changes, or the entry under the old name would stay behind.
    releaseHandle();
    m_handle = name;
    if (!m_handle.isEmpty())
        handles().set(m_handle, this);
}

void ZepWindow::releaseHandle()
{
    if (!m_handle.isEmpty())
        handles().clear(m_handle, this);
}

void ZepWindow::keyPressEvent(QKeyEvent* event)
{
    // Plain Esc must not reach QDialog, which would reject the dialog whatever the mode.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    bool closes = false;
    switch (m_esc) {
    case EscClose::Never:
        break;
    case EscClose::Always:
        closes = true;
        break;
    case EscClose::WindowFocused: {
        QWidget* f = focusWidget();
        closes = f == nullptr || f == this;
        break;
    }
    }
    // reject() goes to done() without asking closeEvent(), so the user's right to close has to be
    // tested here as well.
    if (closes && m_userClosable)
        reject();
    event->accept();
}

void ZepWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; they
    // must not move it or restart its timer.
    if (event->spontaneous())
        return;
    if (m_centred && !m_centredOnce) {
        // Centred on the first show only, so a reopened window keeps the place the user gave it.
        m_centredOnce = true;
        centre();
    } else if (!m_centred) {
        keepOnScreen();
        // Once more when the frame is known.
        QTimer::singleShot(0, this, [this] { keepOnScreen(); });
    }
    if (m_autoClose)
        m_autoClose->start();
    if (!m_handle.isEmpty())
        handles().set(m_handle, this);
}

void ZepWindow::closeEvent(QCloseEvent* event)
{
    // m_closing is true only inside closeNow(), which lets the timer close a window the user
    // cannot.
    if (!m_userClosable && !m_closing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ZepWindow::done(int result)
{
    if (m_autoClose)
        m_autoClose->stop();
    // Released before QDialog::done() emits its signals, so slots connected to finished() already
    // find the handle empty.
    releaseHandle();
    QDialog::done(result);
}

} // namespace zep
