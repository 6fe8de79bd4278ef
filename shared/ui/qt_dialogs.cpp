/*
 * Shows the program's modal messages, a floating wait note and a folder chooser through Qt
 * widgets. A message is described by one number whose bit groups select the buttons, the icon and
 * the default button, and the button pressed is translated back into an Answer. A message can also
 * close itself after a timeout, after which key events are dropped for a short time. The wait note
 * is a single label, created on first use and then reused, with one timer that hides it.
 */
#include "shared/ui/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace zep {

namespace {

// Messages separate their lines with CR, as the data and the runtime's texts do.
QString displayText(QString text)
{
    // The pairs must go first; otherwise each CR LF would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

std::vector<QMessageBox::StandardButton> buttonsOf(int type)
{
    using B = QMessageBox;
    // The low four bits choose the buttons. For 308 (4 + 48 + 256) that is 4, Yes and No; iconOf
    // takes 48, a warning, and message() takes 256 as index 1, making No the default. Unlisted
    // values give a lone Ok, so the list is never empty.
    switch (type & 0x0F) {
    case 1: return {B::Ok, B::Cancel};
    case 2: return {B::Abort, B::Retry, B::Ignore};
    case 3: return {B::Yes, B::No, B::Cancel};
    case 4: return {B::Yes, B::No};
    case 5: return {B::Retry, B::Cancel};
    default: return {B::Ok};
    }
}

QMessageBox::Icon iconOf(int type)
{
    switch (type & 0xF0) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

Answer answerOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Ignore: return Answer::Ignore;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QWidget* parentWindow()
{
    // This is null while no window of the application is active; the dialogs then open without a
    // parent.
    return QApplication::activeWindow();
}

// After a message closed itself, the keys that the user pressed to close it must not reach the
// window below (where they would press its focused button): they are dropped for a moment.
class SwallowKeys final : public QObject {
public:
    explicit SwallowKeys(int ms) : QObject(QCoreApplication::instance())
    {
        // Installed on the application object, the filter sees the key events of all its widgets,
        // not just those of one window. Mouse input still passes. The object deletes itself when
        // the time is up, which also removes the filter.
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(ms, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

QtDialogs::QtDialogs()
{
    m_waitTimer.setSingleShot(true);
    QObject::connect(&m_waitTimer, &QTimer::timeout, [this] { waitClear(); });
}

QtDialogs::~QtDialogs()
{
    // The label is created without a parent, so no other widget deletes it.
    delete m_wait.data();
}

QString QtDialogs::defaultTitle()
{
    return QStringLiteral("Belton-ZEP");
}

Answer QtDialogs::message(const QString& text, const QString& title, int type, int timeoutMs)
{
    QMessageBox box(iconOf(type), title.isEmpty() ? defaultTitle() : title, displayText(text),
                    QMessageBox::NoButton, parentWindow());
    box.setTextFormat(Qt::PlainText);
    const std::vector<QMessageBox::StandardButton> buttons = buttonsOf(type);
    std::vector<QPushButton*> pushButtons;
    for (QMessageBox::StandardButton b : buttons)
        pushButtons.push_back(box.addButton(b));
    // Two bits can give an index up to 3, so it is limited to the last button: 0x200 on a Yes/No
    // box selects No.
    const size_t defaultIndex = std::min<size_t>(size_t((type & 0x300) >> 8), buttons.size() - 1);
    box.setDefaultButton(pushButtons[defaultIndex]);

    bool timedOut = false;
    QTimer timer;
    if (timeoutMs > 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &box, [&] {
            // The flag is set before the box is ended, since exec() returning does not by itself
            // tell a timeout from a user's choice. The lambda may capture locals by reference
            // because it runs only while exec() is waiting here.
            timedOut = true;
            box.done(0);
        });
        timer.start(timeoutMs);
    }
    box.exec();
    if (timedOut) {
        new SwallowKeys(QtDialogs::kKeysAfterTimeoutMs);
        return Answer::TimedOut;
    }
    QAbstractButton* clicked = box.clickedButton();
    // A box ended without a clicked button answers with its only button if it has just one,
    // otherwise with Cancel, even when no Cancel button was offered.
    if (!clicked)
        return buttons.size() == 1 ? answerOf(buttons.front()) : Answer::Cancel;
    return answerOf(box.standardButton(clicked));
}

void QtDialogs::wait(const QString& text, int timeoutMs)
{
    if (!m_wait) {
        m_wait = new QLabel;
        m_wait->setObjectName(QStringLiteral("wait_window"));
        // The note floats above other windows without taking the focus, so typing goes on where it
        // was.
        m_wait->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus);
        m_wait->setAttribute(Qt::WA_ShowWithoutActivating);
        m_wait->setTextFormat(Qt::PlainText);
        m_wait->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_wait->setMargin(8);
        m_wait->setAutoFillBackground(true);
        m_wait->setBackgroundRole(QPalette::ToolTipBase);
        m_wait->setForegroundRole(QPalette::ToolTipText);
    }
    m_wait->setText(displayText(text));
    m_wait->adjustSize();

    QRect area;
    // The note goes to the top right corner of the active window, or of the primary screen when
    // there is none. It must not be placed relative to itself.
    if (QWidget* w = parentWindow(); w && w != m_wait)
        area = w->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = 10;
    // The width used here is valid only after adjustSize(). With a right edge of 1919 and a width
    // of 200, x becomes 1709.
    m_wait->move(area.right() - m_wait->width() - margin, area.top() + margin);
    m_wait->show();
    m_wait->raise();
    // Shown at once even when the caller goes on working without returning to the event loop.
    m_wait->repaint();

    // A new text restarts the countdown. Without a timeout, a timer left from an earlier text is
    // stopped, so that it cannot hide this one.
    if (timeoutMs > 0)
        m_waitTimer.start(timeoutMs);
    else
        m_waitTimer.stop();
}

void QtDialogs::waitClear()
{
    m_waitTimer.stop();
    if (m_wait)
        m_wait->hide();
}

QWidget* QtDialogs::waitWindow() const
{
    // A hidden label is kept for reuse but reported as no window.
    return m_wait && m_wait->isVisible() ? m_wait.data() : nullptr;
}

QString QtDialogs::chooseFolder(const QString& title, const QString& startFolder)
{
    // A proposed folder that does not exist yet cannot be chosen in the chooser: it opens in
    // the nearest folder that exists, where the new one can be made or another chosen.
    QString start = QDir::cleanPath(startFolder);
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        // Each pass drops the last path component. A root is its own parent, so the comparison
        // ends the loop when even the root is not there.
        const QString up = QFileInfo(start).path();
        if (up == start)
            break;
        start = up;
    }
    // The result is an empty string when the user cancels.
    return QFileDialog::getExistingDirectory(parentWindow(), title, start);
}

} // namespace zep
